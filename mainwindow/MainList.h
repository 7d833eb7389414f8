#pragma once
// The state of the main list: which view it shows and with which filter,
// its fills, the rows kept from the last whole-collection fill (and the rule
// that keeps or drops them), view switching, row look-ups, and what follows
// when one coin changed. No widgets: the window shows what this decides.
//
// A fill waits at most CoinDatabase::FillWaitMs for another program's lock. One that
// cannot read (the database in use, an input/output error) keeps the rows
// shown, or shows the kept rows of the whole collection when those were
// asked for; a view switch then waits too. The user is told once, and the
// list is filled as soon as a check in the background finds the database
// free again (every RetryMs). A read that fails for any other reason (a
// damaged page, a missing column) is named once, with the file and
// SQLite's reason: the rows shown stay, and a view switch does not happen,
// so no list ever shows one view's rows under another's title.
#include "app/CoinStore.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/MainListModel.h"

#include <functional>
#include <optional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class CoinDatabase;
class QTimer;
class RecordSet;
class ThumbnailScheduler;

class MainList : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 500;
    // A list of up to this many rows stays shown while the whole collection
    // is read again (a failed read then leaves it); a longer one is let go
    // of before the read.
    static constexpr int KeepShownWhileReadingRows = 20000;

    // The list fills the model, starting on the collection; it listens to
    // stored changes from here on.
    explicit MainList(MainListModel *model, QObject *parent = nullptr);
    ~MainList() override;

    MainListModel *model() const { return m_model; }
    // The thumbnails to forget when a coin changes (none by default).
    void setThumbnails(ThumbnailScheduler *thumbnails) { m_thumbs = thumbnails; }

    // The view shown (ViewType, Module1::gViewType): written here only.
    int view() const;
    // The row of the filter chosen: 0 "All", then the categories, then the
    // groupings. Read from `source` at each fill (the window's filter menu).
    int filterRow() const;
    void setFilterRowSource(std::function<int()> source) { m_filterRow = std::move(source); }
    // Reads the groupings of the open database and gives the filter's row
    // texts; the groupings' categories are kept for the fills.
    QStringList loadFilterRows();
    QStringList groupCats() const { return m_groupCats; }

    // Fills the list with the rows of a view read from the open database
    // (hidden rows come back); fill(view()) fills the view shown again.
    // False when the change gate kept the list as it was.
    bool fill(int view);
    // Another filter row was chosen: the collection or wish list shown is
    // filled again (the search statistics have no filter). False when the
    // change gate kept the list as it was, or when the read failed for a
    // reason other than another program's lock (named to the user): the
    // filter of its rows is then still shownFilterRow(). A read that waits
    // for the lock is true: the new filter's rows come once it is free.
    bool filterChanged();
    // The filter row that the rows shown were read with.
    int shownFilterRow() const { return m_shownFilterRow; }
    // Asked before anything fills or switches the list (an edit of a cell
    // ends there, while its row is still shown): false keeps the view, the
    // filter and the rows as they are (an edit that could not be stored
    // stays open on its row).
    void setChangeGate(std::function<bool()> gate) { m_gate = std::move(gate); }
    // Shows another view (ViewType; any other number does nothing): its
    // rows are read, then the window gets aboutToSwitch, the list is filled,
    // then switched. While the database is in use the switch waits (unless
    // the kept rows of the whole collection were asked for), and is made
    // once it is free; a read that fails otherwise leaves the view shown.
    void switchTo(int view);
    // Whether a list that could not be read waits for the database.
    bool waitingForDatabase() const { return m_waiting; }

    // Reads one listed coin again into its row; a coin that is not listed
    // (or no longer stored) fills the collection again.
    void updateCoinRow(const QString &rowId);
    // Writes a coin's record over its row (its category stays).
    void setCoinRow(int row, const RecordSet &record);
    // The row listing the RowID, or -1.
    int rowOf(const QString &rowId) const;
    // A coin was stored changed: its thumbnails are read again when next
    // painted, and its row, if listed, is painted again.
    void coinChanged(const QString &rowId);

    // The state of the rows kept from the last "All" fill, seen from db.
    enum class KeptRows {
        None,    // none, or kept from another file, categories or money format
        Changed, // the database changed since in a way they do not show
        Added,   // they hold but for the coins added since (a fill reads those alone)
        Hold,    // they show what the database holds
    };
    // With askChanges false, what was stored since is not asked (it cannot
    // be while another program holds the database), and never gives Changed.
    KeptRows keptRows(CoinDatabase &db, bool askChanges = true) const;
    // A database was opened: nothing kept from before is shown again.
    void databaseOpened() { forgetKeptRows(); }
    // The database was compacted, which may renumber its rows: the kept
    // rows go, and a list of coins shown is read again.
    void databaseCompacted();
    // Forgets the kept rows: the next fill reads every row (the bench and
    // the tests measure and check real reads with it).
    void forgetKeptRows() { m_kept = Kept(); }
    // The rule for a stored change: the kept rows stay when they were true
    // just before it and it leaves them as they were read (a new row colour,
    // a change to another list); otherwise they go.
    void noteStoredChange(const StoreChange &change);

signals:
    void aboutToSwitch(int view);
    void switched(int view);

private:
    // Whether the list may change now (the change gate).
    bool mayChange() const { return !m_gate || m_gate(); }
    enum class Read { Done, Failed, InUse };
    // What a read of a list gives: the rows the list shows from now on
    // (always, when it was Done); none when the rows shown stay.
    struct Fill {
        Read read = Read::Done;
        std::optional<QVector<MainListModel::Row>> rows;
        QString failure; // what the user is told of a Failed read
    };
    static Read failureOf(const CoinDatabase &db);
    // The fill of a read that failed on db: none of its rows.
    static Fill failedFill(const CoinDatabase &db);
    // The reads leave the list as it is; show() puts their rows in it.
    Fill readCollection();
    Fill readWishList();
    Fill readSearches();
    Fill readView(int view);
    void show(Fill &fill);
    // fill(): how the read went; none when the change gate kept the list.
    std::optional<Read> fillView(int view);
    // After a fill: a list the database was in use for is tried again later
    // (the user is told when the waiting begins); a failed read is named;
    // any other end stops the waiting.
    void settle(Read read, const QString &failure = QString());
    void settle(const Fill &fill) { settle(fill.read, fill.failure); }
    void setView(int view);
    void checkInBackground();
    void databaseChecked(bool free);

    MainListModel *m_model;
    QTimer *m_retry;
    bool m_waiting = false;
    int m_pendingView = 0; // a switch asked for while the database was in use
    ThumbnailScheduler *m_thumbs = nullptr;
    std::function<int()> m_filterRow;
    std::function<bool()> m_gate;
    int m_shownFilterRow = 0;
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
        // The coins added since, when there are any.
        std::optional<AddedRows> added;
    } m_kept;
};
