#pragma once
// What the main window reads from and does to the open coin database: the
// groupings of the filter, compacting, the backup copy and the rows of the
// wish list and the search statistics. No widgets here.
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainListModel.h"

#include <optional>
#include <QStringList>

class CoinDatabase;

namespace WindowData {

// The groupings' names and their grpCats, in the table's order. Both empty
// when the table cannot be read (never half the groups).
struct Groupings {
    QStringList names;
    QStringList cats;
};
Groupings loadGroupings(CoinDatabase *db);

// Compacts the database. False, with the message for the user in failure,
// when that could not be done (the in-use message when another program
// held the file).
bool compact(CoinDatabase &db, QString *failure = nullptr);

// Copies the database file to target. The copy is written beside the target
// and renamed into place, so an existing file is replaced only by a complete
// copy. False when the copy could not be made (the target is then
// untouched), with the system's reason in `reason` when given.
bool copyDatabaseFile(const QString &source, const QString &target, QString *reason = nullptr);

// Whether target names the source file itself.
bool sameFile(const QString &source, const QString &target);

// The wish-list rows of a query; no value when the query fails.
std::optional<QVector<MainListModel::Row>> readWishList(CoinDatabase &db, const ListQuery &query,
                                                        const QStringList &coinTypes);

// The search-statistics rows; no value when the query fails.
std::optional<QVector<MainListModel::Row>> readSearches(CoinDatabase &db);

} // namespace WindowData
