/*
 * Checks a wish-list entry, builds the column values that an insert or an update writes, and reads
 * a stored row back into an entry. Popup row r is stored as CatIndex r + 1, and categoryRowOf
 * reverses this, so the popup and the stored number always stay one apart. SelectDate picks the
 * trailing digits of the year that change when it goes up by one.
 */
#include "dialogs/WishListEntries.h"

#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "dialogs/CoinAddition.h"

namespace C = CoinColumns;

namespace WishListEntries {

QString check(const WishListEntry &entry)
{
    if (entry.categoryRow < 0)
        return ChooseCategoryMessage;
    // A year with no leading number reads as 0 and passes. "1964abc" passes as 1964.
    const double year = Module1::Val(entry.year);
    if (year < 0 || year > 3000)
        return YearMessage;
    return QString();
}

std::optional<TextSelection> SelectDate(const QString &year)
{
    if (year.isEmpty())
        return std::nullopt;
    int nines = 0;
    // This counts the trailing nines. For "1899" it gives 2, so the selection is 3 characters long
    // and starts at index 1.
    while (nines < year.size() && year.at(year.size() - 1 - nines) == QLatin1Char('9'))
        ++nines;
    // The digit before the nines goes up too; a text of nines only has none,
    // so it is selected whole.
    const int length = qMin(qMin(nines + 1, 4), int(year.size()));
    return TextSelection{int(year.size()) - length, length};
}

FieldValues newRecord(const WishListEntry &entry, const QString &rowId)
{
    return {{C::RowID, rowId},
            {C::CatIndex, entry.categoryRow + 1},
            {C::Year, entry.year},
            {C::Mint, entry.mint},
            {C::Comments, entry.comments}};
}

FieldValues changes(const WishListEntry &entry, bool categoryChosen)
{
    FieldValues values;
    // When the user has not touched the popup, CatIndex is left out. This keeps a stored value
    // that matched no popup row.
    if (categoryChosen)
        values << qMakePair(C::CatIndex, QVariant(entry.categoryRow + 1));
    values << qMakePair(C::Year, QVariant(entry.year)) << qMakePair(C::Mint, QVariant(entry.mint))
           << qMakePair(C::Comments, QVariant(entry.comments));
    return values;
}

int categoryRowOf(const QString &storedCatIndex, int rows)
{
    // The 1 is subtracted before truncating. "3" gives row 2, "0" gives -1 (no row), and "1.5"
    // gives 0.5, which is row 0.
    const qint64 row = CoinAddition::countOf(Module1::Val(storedCatIndex) - 1);
    return row >= 0 && row < rows ? int(row) : -1;
}

} // namespace WishListEntries

StoreResult WishListStore::add(const WishListEntry &entry)
{
    return m_store.insert(CoinTables::WishList, WishListEntries::newRecord(entry, Module1::CreateRowUID()));
}

StoreResult WishListStore::edit(const QString &rowId, const WishListEntry &entry, bool categoryChosen)
{
    return m_store.update(CoinTables::WishList, rowId, WishListEntries::changes(entry, categoryChosen));
}

WishListLoad WishListStore::load(const QString &rowId, int categoryRows)
{
    WishListLoad result;
    auto rs = m_store.readRow(CoinTables::WishList, rowId, {C::CatIndex, C::Year, C::Mint, C::Comments});
    if (!rs) {
        result.outcome = WishListLoad::Failed;
        result.message = CoinStore::readFailureMessage(m_db);
        return result;
    }
    if (rs->eof()) {
        result.outcome = WishListLoad::NotFound;
        return result;
    }
    result.outcome = WishListLoad::Found;
    result.entry.categoryRow = WishListEntries::categoryRowOf(rs->field(C::CatIndex), categoryRows);
    result.entry.year = rs->field(C::Year);
    result.entry.mint = rs->field(C::Mint);
    result.entry.comments = rs->field(C::Comments);
    return result;
}
