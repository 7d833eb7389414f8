#include "mainwindow/ListReaders.h"
#include "app/CoinDatabase.h"
#include "mainwindow/ListFormats.h"

namespace ListReaders {

std::optional<QVector<MainListModel::Row>> readWishList(CoinDatabase &db, const ListQuery &query,
                                                        const QStringList &coinTypes)
{
    using namespace ListQueries;
    auto rs = db.select(query.sql, query.params);
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        row.cells[MainListModel::Category] = CategoryName(rs->field(wCatIndex), coinTypes);
        row.cells[MainListModel::Year] = rs->field(wYear);
        row.cells[MainListModel::Mint] = rs->field(wMint);
        row.cells[MainListModel::Comments] = rs->field(wComments);
        row.tag0 = rs->field(wRowID);
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

std::optional<QVector<MainListModel::Row>> readSearches(CoinDatabase &db)
{
    using namespace ListQueries;
    auto rs = db.select(searchQuery());
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        row.cells[MainListModel::Description] = rs->field(sDescription);
        row.cells[MainListModel::Searched] = rs->field(sSearched);
        row.cells[MainListModel::Found] = rs->field(sFound);
        row.cells[MainListModel::Percent] =
            PercentDisplay(row.cells[MainListModel::Found], row.cells[MainListModel::Searched]);
        row.cells[MainListModel::CoinType] = rs->field(sCoinType);
        row.tag0 = rs->field(sRowID);
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

} // namespace ListReaders
