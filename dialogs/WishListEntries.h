#pragma once
// The wish-list entry dialog's rules and its stored rows: the checks of a
// save, the row an add writes, the columns an edit changes, which digits of
// the year the next entry is likely to change, and loading an entry.
#include "app/CoinStore.h"

#include <optional>
#include <QString>

// What the user entered in the wish-list dialog.
struct WishListEntry {
    int categoryRow = -1; // popup row r is category r + 1; -1 when none is chosen
    QString year;
    QString mint;
    QString comments;
};

// A selection in a text: its first character and its length.
struct TextSelection {
    int start = 0;
    int length = 0;
    bool operator==(const TextSelection &o) const { return start == o.start && length == o.length; }
};

// An entry loaded for editing.
struct WishListLoad {
    enum Outcome { Found, NotFound, Failed } outcome = NotFound;
    WishListEntry entry;
    QString message; // when Failed: the file and the cause (CoinStore::readFailureMessage)
};

namespace WishListEntries {

inline const QString ChooseCategoryMessage = QStringLiteral("Please choose a category.");
inline const QString YearMessage = QStringLiteral("Please enter a year between 0 and 3000");
inline const QString NotFoundMessage = QStringLiteral("Error finding coin to edit.");

// The note a save shows for these values, or "" when they may be saved: a
// category must be chosen, and the year's leading number (0 when it has none)
// must lie between 0 and 3000.
QString check(const WishListEntry &entry);

// The digits of the year that change when it goes up by one: the last
// character, and before it every trailing "9", at most four characters in
// all ("1964" -> "4", "1969" -> "69", "1899" -> "899", "1999" -> "1999",
// "99" -> "99"). No selection for an empty text.
std::optional<TextSelection> SelectDate(const QString &year);

// The row an add writes: the new RowID, the category number as a number,
// the three texts exactly as typed.
FieldValues newRecord(const WishListEntry &entry, const QString &rowId);

// The columns an edit writes: the category only when the user chose one,
// then year, mint and comments as typed.
FieldValues changes(const WishListEntry &entry, bool categoryChosen);

// The popup row of a stored CatIndex text: its leading number minus 1,
// truncated toward zero; -1 (no row) when that is not a row of a popup of
// `rows` categories.
int categoryRowOf(const QString &storedCatIndex, int rows);

} // namespace WishListEntries

// Adds, changes and loads wish-list entries of one database.
class WishListStore {
public:
    explicit WishListStore(CoinDatabase &db) : m_db(db), m_store(db) {}
    // Adds the entry under a new RowID.
    StoreResult add(const WishListEntry &entry);
    // Changes the entry of the RowID; notFound when there is none.
    StoreResult edit(const QString &rowId, const WishListEntry &entry, bool categoryChosen);
    // The entry of the RowID, for a popup of `categoryRows` rows, read for
    // the dialog to show (CoinStore::readRow).
    WishListLoad load(const QString &rowId, int categoryRows);

private:
    CoinDatabase &m_db;
    CoinStore m_store;
};
