/*
 * Validates a search record's texts, builds the column values that an insert or an update writes,
 * and reads a stored row back into a record. check comes before add or edit. load maps the stored
 * CoinType text to a popup row, and a value that matches no row comes back as -1. If such a record
 * is saved unchanged, edit leaves the stored CoinType as it was.
 */
#include "dialogs/SearchRecords.h"

#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "dialogs/CoinAddition.h"

namespace C = CoinColumns;

namespace {
// Val takes the leading number, so "12abc" counts as 12 and a text with no number counts as 0.
// Fractions such as 0.5 pass as well.
bool isQuantity(const QString &text)
{
    const double n = Module1::Val(text);
    return n >= 0 && n <= 2000000000.0;
}
} // namespace

namespace SearchRecords {

QString check(const SearchRecord &record)
{
    if (record.description.isEmpty())
        return DescriptionMessage;
    if (!isQuantity(record.searched) || !isQuantity(record.found))
        return QuantityMessage;
    return QString();
}

FieldValues newRecord(const SearchRecord &record, const QString &rowId)
{
    return {{C::RowID, rowId},
            {C::Description, record.description},
            {C::Searched, record.searched},
            {C::Found, record.found},
            {C::CoinType, QString::number(record.coinType)}};
}

FieldValues changes(const SearchRecord &record)
{
    FieldValues values{{C::Description, record.description}, {C::Searched, record.searched}, {C::Found, record.found}};
    // A coinType of -1 means the popup shows no row. Leaving the column out keeps the stored value
    // instead of writing -1.
    if (record.coinType >= 0)
        values << qMakePair(C::CoinType, QVariant(QString::number(record.coinType)));
    return values;
}

int coinTypeRowOf(const QString &storedCoinType)
{
    // countOfText truncates toward zero, so "6.9" is row 6 and "-0.5" is row 0.
    const qint64 row = CoinAddition::countOfText(storedCoinType);
    return row >= 0 && row < CoinTypeCount ? int(row) : -1;
}

} // namespace SearchRecords

StoreResult SearchStore::add(const SearchRecord &record)
{
    return m_store.insert(CoinTables::SearchStats, SearchRecords::newRecord(record, Module1::CreateRowUID()));
}

StoreResult SearchStore::edit(const QString &rowId, const SearchRecord &record)
{
    return m_store.update(CoinTables::SearchStats, rowId, SearchRecords::changes(record));
}

SearchLoad SearchStore::load(const QString &rowId)
{
    SearchLoad result;
    auto rs = m_store.readRow(CoinTables::SearchStats, rowId, {C::Description, C::Searched, C::Found, C::CoinType});
    // A null result means the read failed. An empty result means the RowID has no row.
    if (!rs) {
        result.outcome = SearchLoad::Failed;
        result.message = CoinStore::readFailureMessage(m_db);
        return result;
    }
    if (rs->eof()) {
        result.outcome = SearchLoad::NotFound;
        return result;
    }
    result.outcome = SearchLoad::Found;
    result.record.description = rs->field(C::Description);
    result.record.searched = rs->field(C::Searched);
    result.record.found = rs->field(C::Found);
    result.record.coinType = SearchRecords::coinTypeRowOf(rs->field(C::CoinType));
    return result;
}
