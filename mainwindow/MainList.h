#pragma once
// The state of the main list: which view it shows and with which filter,
// its fills, the rows kept from the last whole-collection fill (and the rule
// that keeps or drops them), view switching, row look-ups, and what follows
// when one coin changed. No widgets: the window shows what this decides.
#include "mainwindow/MainListModel.h"

#include <functional>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <utility>

class CoinDatabase;
class RecordSet;
class ThumbnailScheduler;
struct StoreChange;

class MainList : public QObject {
    Q_OBJECT
public:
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
    void switchTo(int view);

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
    void aboutToSwitch(int view);
    void switched(int view);

private:
    MainListModel *m_model;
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
        QVector<MainListModel::Row> rows;
    } m_kept;
};
