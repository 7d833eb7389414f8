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
        row.cells[0] = CategoryName(rs->field(wCatIndex), coinTypes);
        row.cells[1] = rs->field(wYear);
        row.cells[2] = rs->field(wMint);
        row.cells[9] = rs->field(wComments);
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
        row.cells[0] = rs->field(sDescription);
        row.cells[1] = rs->field(sSearched);
        row.cells[2] = rs->field(sFound);
        row.cells[3] = PercentDisplay(row.cells[2], row.cells[1]);
        row.cells[9] = rs->field(sCoinType);
        row.tag0 = rs->field(sRowID);
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

} // namespace ListReaders
