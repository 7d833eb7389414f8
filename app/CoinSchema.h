#pragma once
// The five tables of a coin database, as every copy of the program makes them.
#include <QString>

class CoinDatabase;

namespace CoinSchema {
extern const char *const CreateCoins;
extern const char *const CreateWishList;
extern const char *const CreateSearchStats;
extern const char *const CreateCoinCats;
extern const char *const CreateGroupings;        // for a new database
extern const char *const CreateGroupingsUpgrade; // when an opened database lacks the table

// Creates the five tables of a new database and fills CoinCats from the
// category list in memory. Throws PlatformError when a table cannot be made.
void CreateNewDatabaseTables(CoinDatabase &db);
} // namespace CoinSchema
