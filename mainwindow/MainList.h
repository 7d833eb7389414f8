#pragma once
// The state of the main list: which view it shows and with which filter,
// its fills, the rows kept from the last whole-collection fill (and the rule
// that keeps or drops them), view switching, row look-ups, and what follows
// when one coin changed. No widgets: the window shows what this decides.
//
// A fill waits at most FillWaitMs for another program's lock. One that
// cannot read (the database in use, an input/output error) keeps the rows
// shown, or shows the kept rows of the whole collection when those were
// asked for; a view switch then waits too. The user is told once, and the
// list is filled as soon as a check in the background finds the database
// free again (every RetryMs).
#include "mainwindow/CollectionReader.h"
#include "mainwindow/MainListModel.h"

#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class CoinDatabase;
class QTimer;
class RecordSet;
class ThumbnailScheduler;
struct StoreChange;

class MainList : public QObject {
    Q_OBJECT
public:
    static constexpr int FillWaitMs = 250;
    static constexpr int RetryMs = 500;

    // The list fills the model; it listens to stored changes from here on.
    explicit MainList(MainListModel *model, QObject *parent = nullptr);
    ~MainList() override;

    MainListModel *model() const { return m_model; }
    // The thumbnails to forget when a coin changes (none by default).
    void setThumbnails(ThumbnailScheduler *thumbnails) { m_thumbs = thumbnails; }

    // The view shown (ViewType).
    int view() const;
    // The row of the filter chosen: 0 "All", then the categories, then the
    // groupings. Read from `source` at each fill (the window's filter menu).
    int filterRow() const;
    void setFilterRowSource(std::function<int()> source) { m_filterRow = std::move(source); }
    // Reads the groupings of the open database and gives the filter's row
    // texts; the groupings' categories are kept for the fills.
    QStringList loadFilterRows();
    QStringList groupCats() const { return m_groupCats; }

    // Fills the list of a view from the open database.
    void fillCollection();
    void fillWishList();
    void fillSearches();
    // Fills the list of the view shown again (hidden rows come back).
    void refill();
    // Another filter row was chosen: the collection or wish list shown is
    // filled again (the search statistics have no filter).
    void filterChanged();
    // Shows another view (ViewType; any other number does nothing): the
    // window gets aboutToSwitch, then the list is filled, then switched.
    // While the database is in use the switch waits (unless the kept rows
    // of the whole collection were asked for), and is made once it is free.
    void switchTo(int view);
    // Whether a list that could not be read waits for the database.
    bool waitingForDatabase() const { return m_waiting; }

    // Reads one listed coin again into its row; a coin that is not listed
    // (or no longer stored) fills the collection again.
    void updateCoinRow(const QString &rowId);
    // Writes a coin's record over its row (cell 0, its category, stays).
    void setCoinRow(int row, const RecordSet &record);
    // The row listing the RowID, or -1.
    int rowOf(const QString &rowId) const;
    // A coin was stored changed: its thumbnails are read again when next
    // painted, and its row, if listed, is painted again.
    void coinChanged(const QString &rowId);

    // Whether the rows kept from the last "All" fill still show what the
    // database holds, with the current categories and money format.
    bool keptRowsHold(CoinDatabase &db);
    // Forgets the kept rows (a database opened or compacted).
    void forgetKeptRows() { m_kept = Kept(); }
    // The rule for a stored change: the kept rows stay when they were true
    // just before it and it leaves them as they were read (a new row colour,
    // a change to another list); otherwise they go.
    void noteStoredChange(const StoreChange &change);

signals:
    // Before anything that fills or switches the list (an edit of a cell
    // ends here, while its row is still shown).
    void aboutToChange();
    void aboutToSwitch(int view);
    void switched(int view);

private:
    enum class Read { Done, Failed, InUse };
    static Read failureOf(const CoinDatabase &db);
    Read readCollection();
    Read readWishList();
    Read readSearches();
    Read readView(int view);
    // After a fill: a list the database was in use for is tried again later
    // (the user is told when the waiting begins); any other end stops that.
    void settle(Read read);
    // Whether the kept rows are those of this file, categories and money
    // format (whatever was stored since, which cannot be asked while
    // another program holds the database).
    bool keptRowsMatch(const CoinDatabase &db) const;
    // Whether the kept rows still show what the database holds, but for the
    // coins added since (addedAfter), which are then read alone.
    bool keptRowsHoldButAdded(CoinDatabase &db);
    // The filter shows the whole collection.
    bool wholeCollectionAsked() const;
    void checkInBackground();
    void databaseChecked(bool free);

    MainListModel *m_model;
    QTimer *m_retry;
    bool m_waiting = false;
    int m_pendingView = 0; // a switch asked for while the database was in use
    ThumbnailScheduler *m_thumbs = nullptr;
    std::function<int()> m_filterRow;
    QStringList m_groupCats;
    // The rows of the last whole-collection fill, reused while nothing that
    // they show has changed (switching the filter back to "All" is instant).
    struct Kept {
        bool valid = false;
        QString file;
        std::pair<qint64, qint64> changes;
        bool dollarSign = false;
        QStringList coinTypes;
        CollectionReader::Listing listing; // the rows with the keys that order them
        // Coins were added since, every one with a larger row number than this (-1: none).
        qint64 addedAfter = -1;
    } m_kept;
};
