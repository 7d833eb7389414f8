#pragma once
// Reads the rows of the wish list and of the search statistics (the
// collection's rows are CollectionReader's). A read that fails half way
// gives no rows, never part of the list.
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainListModel.h"

#include <optional>
#include <QStringList>

class CoinDatabase;

namespace ListReaders {

// The wish-list rows of a query; no value when the query fails.
std::optional<QVector<MainListModel::Row>> readWishList(CoinDatabase &db, const ListQuery &query,
                                                        const QStringList &coinTypes);

// The search-statistics rows; no value when the query fails.
std::optional<QVector<MainListModel::Row>> readSearches(CoinDatabase &db);

} // namespace ListReaders
