#pragma once
// The search record dialog's rules and its stored rows: the checks of a
// save, the row an add writes, the columns an edit changes, and loading a
// record.
#include "app/CoinStore.h"

#include <QString>

// What the user entered in the search record dialog.
struct SearchRecord {
    QString description;
    QString searched;
    QString found;
    int coinType = 0; // SearchTypeIndex 0 to 6; -1 when the popup shows none
};

// A record loaded for editing.
struct SearchLoad {
    enum Outcome { Found, NotFound, Failed } outcome = NotFound;
    SearchRecord record;
    QString message; // when Failed: the file and the cause (CoinStore::readFailureMessage)
};

namespace SearchRecords {

inline const QString DescriptionMessage = QStringLiteral("Please enter a search description.");
inline const QString QuantityMessage = QStringLiteral("Please enter a quantity between 0 and 2000000000.");
inline const QString NotFoundMessage = QStringLiteral("Error finding search to edit.");

// The coin types, SearchTypeIndex 0 ("Unknown") to 6 ("Dollar").
constexpr int CoinTypeCount = 7;

// The note a save shows for these values, or "" when they may be saved: the
// description must not be empty, and the leading numbers of the searched
// and found texts (0 when they have none) must lie between 0 and 2000000000.
QString check(const SearchRecord &record);

// The row an add writes: the new RowID and every value as text.
FieldValues newRecord(const SearchRecord &record, const QString &rowId);

// The columns an edit writes, every value as text; the coin type only when
// the popup shows one.
FieldValues changes(const SearchRecord &record);

// The popup row of a stored CoinType text: its leading number, truncated
// toward zero ("" is 0, "Unknown"); -1 when no coin type has that number.
int coinTypeRowOf(const QString &storedCoinType);

} // namespace SearchRecords

// Adds, changes and loads search records of one database.
class SearchStore {
public:
    explicit SearchStore(CoinDatabase &db) : m_db(db), m_store(db) {}
    // Adds the record under a new RowID.
    StoreResult add(const SearchRecord &record);
    // Changes the record of the RowID; notFound when there is none.
    StoreResult edit(const QString &rowId, const SearchRecord &record);
    // The record of the RowID, read for the dialog to show (CoinStore::readRow).
    SearchLoad load(const QString &rowId);

private:
    CoinDatabase &m_db;
    CoinStore m_store;
};
