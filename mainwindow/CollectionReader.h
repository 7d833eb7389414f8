#pragma once
// Reads the rows of the collection list. A large table is read by several
// threads at once, each with its own read-only connection over a range of
// SQLite's row numbers, and the rows are then put in the order the query's
// "ORDER BY CatIndex, Year" gives, comparing values the way SQLite does.
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainListModel.h"

#include <optional>
#include <QStringList>

class CoinDatabase;
class RecordSet;

namespace CollectionReader {

// Where the fields of a collection row stand in a record set (-1: absent).
struct CoinFields {
    int rowId = -1, catIndex = -1, year = -1, mint = -1, quantity = -1, grade = -1, cost = -1, estValue = -1,
        comments = -1, rowColor = -1, sqlRowid = -1;
    static CoinFields of(const RecordSet &record);
};

// The collection row of the current record: cells 0 to 9 and tags 0 and 1.
// Without a rowColor field, tag 1 is left pending (read for the rows in sight).
MainListModel::Row collectionRow(const RecordSet &record, const CoinFields &fields, const QStringList &coinTypes,
                                 bool dollarSign);

// A coin's record with the given columns: by SQLite's row number when the
// hint still holds that coin, else by its RowID. No row when there is no
// such coin; no value when the read failed (errorCode() of db tells why).
std::optional<RecordSet> selectCoin(CoinDatabase &db, const QString &columns, const QString &rowId, qint64 rowidHint);

// A coin's record with the columns of its list row (the row colour among them).
std::optional<RecordSet> selectListedCoin(CoinDatabase &db, const QString &rowId, qint64 rowidHint);

// No value when the query fails. threads = 0 picks a number for the machine.
std::optional<QVector<MainListModel::Row>> read(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                                bool dollarSign, int threads = 0);

// Below this many rows a single reader on the open connection is used.
constexpr qint64 ParallelThreshold = 4000;
// The page cache of each of the several readers.
constexpr int ReaderCacheKiB = 256;

} // namespace CollectionReader
