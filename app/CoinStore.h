#pragma once
// Stores the rows of the three lists (Coins, WishList, SearchStats): insert,
// update and delete by RowID. Values are always bound, never pasted into the
// SQL text. A change runs in one transaction and is committed before the
// call returns ok; when the caller already holds a transaction (an import
// that commits at its end), the change joins it instead.
#include "app/CoinDatabase.h"

#include <functional>
#include <optional>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

// Named column values of one row, in the order they are written.
using FieldValues = QList<QPair<QString, QVariant>>;

struct StoreResult {
    bool ok = true;
    // The database's message when !ok, or the program's own when the
    // change could not be made (a row no longer there).
    QString message;
    // Rows inserted, updated or deleted.
    qint64 rowsChanged = 0;
    // True when an update or delete found none of the rows it named.
    bool notFound = false;
    // True when another program's lock kept the change from being made
    // (message is then inUseMessage of the database's file).
    bool inUse = false;
    // True when the disk of the database's file had no room for the change
    // (message is then writeFailureMessage of the file and the system's reason).
    bool diskFull = false;
    // The message after the caller's own lead-in ("Nothing was deleted: "),
    // but the in-use message alone: it says all there is to say.
    QString messageAfter(const QString &lead) const { return inUse ? message : lead + message; }
};

// Rows that an insert added where SQLite numbered them: every one of them,
// and no other row, has a larger row number than `after`; without `after`,
// the table held no row before them (they are all it holds).
struct AddedRows {
    std::optional<qint64> after;
};

// A change that was stored, as the change observer hears of it.
struct StoreChange {
    QString file; // the database's file
    QString table;
    // The columns an update set; empty when rows were added or deleted.
    QStringList columns;
    // The database's change counts (CoinDatabase::changeCount) just before
    // the change and just after it was stored.
    std::pair<qint64, qint64> before;
    std::pair<qint64, qint64> after;
    // The rows added, when rows were added and it is known which they are.
    std::optional<AddedRows> added = std::nullopt;
};

class CoinStore {
public:
    explicit CoinStore(CoinDatabase &db) : m_db(db) {}

    // A change of this many rows or more may keep up to this much memory
    // of pages while it runs; it is given back when the change ends.
    static constexpr qsizetype LargeChangeRows = 1000;
    static constexpr int LargeChangePageCacheKiB = 64 * 1024;

    // What a change refused by another program's lock tells the user:
    // the file named, that nothing was changed, and to try again.
    static QString inUseMessage(const QString &file);
    // What a change that the file's disk refused tells the user: the file
    // named, and the system's reason ("No space left on device").
    static QString writeFailureMessage(const QString &file, const QString &reason);
    // The failure of the database's last statement as a result: the
    // in-use message when another program's lock refused it, the file and
    // the system's reason when its disk is full, else the database's own
    // message.
    static StoreResult failureOf(const CoinDatabase &db);

    // Adds one row.
    StoreResult insert(const QString &table, const FieldValues &values);
    // Adds many rows: all of them, or none.
    StoreResult insertMany(const QString &table, const QList<FieldValues> &rows);
    // Sets the named columns of one row. When no row has the RowID, nothing
    // changes and the result is !ok with notFound set (message empty: the
    // caller says what was missing in its own words).
    StoreResult update(const QString &table, const QString &rowId, const FieldValues &values);
    // Sets the same columns of every listed row: all of them, or none.
    StoreResult updateMany(const QString &table, const QStringList &rowIds, const FieldValues &values);
    // Sets each listed row's own values: all of them, or none.
    StoreResult updateEach(const QString &table, const QList<QPair<QString, FieldValues>> &changes);
    // Deletes the listed rows: all of them, or none. Rows already gone are
    // not an error.
    StoreResult remove(const QString &table, const QStringList &rowIds);
    // Deletes every row of the table (a table of few rows that is rewritten
    // whole, as the groupings are): all of them, or none.
    StoreResult clear(const QString &table);

    // The row with the RowID (the named columns, or every column when none
    // are named); an empty record set when there is none; no value when the
    // read failed (the database's error then tells why).
    std::optional<RecordSet> selectRow(const QString &table, const QString &rowId, const QStringList &columns = {});

    // The row with the RowID for a window or a form to show (the named
    // columns, or every column), read before it shows: another program's
    // lock is waited for at most waitMs. An empty record set when there is
    // no such row; no value when the read failed, readFailureMessage()
    // then names the file and the cause.
    std::optional<RecordSet> readRow(const QString &table, const QString &rowId, const QStringList &columns,
                                     int waitMs = CoinDatabase::FillWaitMs);
    // What a read refused or failed tells the user, after the window's own
    // lead-in where it has one: the file in use by another program, the
    // file damaged, or SQLite's reason why it could not be read.
    static QString readFailureMessage(const CoinDatabase &db);

    // Called after every change that was stored (the main window drops the
    // rows it keeps from its last fill, unless the change leaves them true).
    // Tests and windows may replace it.
    static void setChangeObserver(std::function<void(const StoreChange &)> observer);

private:
    template <typename Body>
    StoreResult inTransaction(const QString &table, const QStringList &columns, qsizetype rows, Body body,
                              bool adds = false);
    StoreResult failure() const { return failureOf(m_db); }
    bool updateRow(const QString &table, const QString &rowId, const FieldValues &values, qint64 &changed);

    CoinDatabase &m_db;
};
