/*
 * Reads the wish-list and search-statistics rows into list model rows, building each row's cells
 * with a ListCells::Maker. Both readers walk the whole record set first and then let finishRead
 * confirm it, so a read that fails at the end drops every row gathered so far.
 */
#include "mainwindow/ListReaders.h"
#include "app/CoinDatabase.h"
#include "mainwindow/ListFormats.h"

namespace ListReaders {

std::optional<QVector<MainListModel::Row>> readWishList(CoinDatabase &db, const ListQuery &query,
                                                        const QStringList &coinTypes)
{
    using namespace ListQueries;
    using Form = ListCells::Form;
    auto rs = db.select(query.sql, query.params);
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    ListCells::Maker cells;
    // Copies the field's bytes straight into the cell being built, then closes it as text under
    // the given cell index; the bytes must be appended before end is called.
    const auto field = [&rs, &cells](int cell, int column) {
        rs->appendField(column, cells.bytes());
        cells.end(cell, Form::Text);
    };
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        // The category is the only cell not copied: CategoryName turns the CatIndex text into a
        // name, so "3" becomes coinTypes[3].
        cells.text(MainListModel::Category, CategoryName(rs->field(wCatIndex), coinTypes));
        field(MainListModel::Year, wYear);
        field(MainListModel::Mint, wMint);
        field(MainListModel::Comments, wComments);
        field(ListCells::RowIdSlot, wRowID);
        row.cells = cells.take();
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

std::optional<QVector<MainListModel::Row>> readSearches(CoinDatabase &db)
{
    using namespace ListQueries;
    using Form = ListCells::Form;
    auto rs = db.select(searchQuery());
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    ListCells::Maker cells;
    const auto field = [&rs, &cells](int cell, int column) {
        rs->appendField(column, cells.bytes());
        cells.end(cell, Form::Text);
    };
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        field(MainListModel::Description, sDescription);
        field(MainListModel::Searched, sSearched);
        field(MainListModel::Found, sFound);
        // The share is computed here, not stored: found "1" of searched "3" shows "33.333%".
        cells.text(MainListModel::Percent, PercentDisplay(rs->field(sFound), rs->field(sSearched)));
        field(MainListModel::CoinType, sCoinType);
        field(ListCells::RowIdSlot, sRowID);
        row.cells = cells.take();
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

} // namespace ListReaders
