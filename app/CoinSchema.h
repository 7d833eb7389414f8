#pragma once
// The five tables of a coin database, as every copy of the program makes
// them, and the upgrade that brings an older database up to them.
#include <optional>
#include <QString>
#include <QStringList>

class CoinDatabase;

namespace CoinSchema {
extern const char *const CreateCoins;
extern const char *const CreateWishList;
extern const char *const CreateSearchStats;
extern const char *const CreateCoinCats;
extern const char *const CreateGroupings;        // for a new database
extern const char *const CreateGroupingsUpgrade; // when an opened database lacks the table

// The indexes on RowID of Coins, WishList and SearchStats (the tables stay
// as they are; SQLite keeps an index beside its table).
extern const char *const RowIdIndexNames[3];
QStringList createRowIdIndexes();

// Creates the five tables of a new database, their RowID indexes, and fills
// CoinCats from the category list in memory, all in one transaction.
// Throws PlatformError (nothing written) when that fails.
void CreateNewDatabaseTables(CoinDatabase &db);
// The same with the given category names (index 0 unused).
void CreateNewDatabaseTables(CoinDatabase &db, const QStringList &coinTypes);

// True when the tables every coin database has are there: Coins, WishList
// and SearchStats (letter case ignored).
bool hasCoinTables(const QStringList &tableNames);

// What an opened coin database lacks of the current schema.
struct Upgrade {
    bool coinTables = true;       // false: not a coin database at all
    bool coinType = false;        // SearchStats.CoinType
    bool coinCats = false;        // the CoinCats table
    bool emptyCoinCats = false;   // CoinCats without a single row
    bool groupings = false;       // the Groupings table
    bool rowColor = false;        // Coins.RowColor
    bool keylessWishRows = false; // wish-list rows whose RowID is NULL
    bool rowIdIndexes = false;    // an index on RowID (never asked of a read-only file)
    bool any() const
    {
        return coinType || coinCats || emptyCoinCats || groupings || rowColor || keylessWishRows || rowIdIndexes;
    }
};

// Reads what the database lacks; writes nothing. No value when it cannot be
// read (the database's error tells why).
std::optional<Upgrade> neededUpgrade(CoinDatabase &db);

struct UpgradeResult {
    bool ok = true;
    bool changed = false; // something was written
    QString message;      // why it failed (and, when the file is not back as it was, what to keep)
};

// Brings a coin database up to the current schema: decides from a read-only
// look whether anything is due, and only then takes the write lock (BEGIN
// IMMEDIATE), decides again under it (another copy of the program may have
// done the work meanwhile) and makes every change in that one transaction.
// A missing CoinCats is made from categoryNames; one found empty gets the
// built-in names. A file without the coin tables is never written to.
// When a change fails, the transaction is rolled back, which lets the write
// lock go, and the file is then checked against its bytes taken under the
// lock before the first change: byte for byte as it was, and no journal
// beside it (the connection may be opened again on the way, to play the
// journal back). Another program that writes to the file between the
// rollback and the check makes it differ: that, like a file that could not
// be put back, is said after the reason (notPutBackAdvice). The database's
// error is the failure's either way.
UpgradeResult upgrade(CoinDatabase &db, const QStringList &categoryNames);

// What a failed upgrade says after its reason when the file is not back as
// it was: with its journal beside it, to keep the journal, which puts the
// file back at its next opening.
QString notPutBackAdvice(const QString &databaseFile, bool journalLeft);
} // namespace CoinSchema
