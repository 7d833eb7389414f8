#pragma once
// Reads the rows of the collection list. A large table is read by several
// threads at once, each with its own read-only connection over a range of
// SQLite's row numbers, and the rows are then put in the order the query's
// "ORDER BY CatIndex, Year" gives, comparing values the way SQLite does.
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainListModel.h"

#include <QStringList>
#include <optional>

class CoinDatabase;

namespace CollectionReader {

// No value when the query fails. threads = 0 picks a number for the machine.
std::optional<QVector<MainListModel::Row>> read(CoinDatabase &db, const ListQuery &query,
                                                const QStringList &coinTypes, bool dollarSign, int threads = 0);

// Below this many rows a single reader on the open connection is used.
constexpr qint64 ParallelThreshold = 4000;

} // namespace CollectionReader
