#pragma once
// The tables and columns of a coin database, spelled as the schema spells
// them. Everything that reads or writes rows names them through here.
#include "app/ViewType.h"

#include <QString>

namespace CoinTables {
inline const QString Coins = QStringLiteral("Coins");
inline const QString WishList = QStringLiteral("WishList");
inline const QString SearchStats = QStringLiteral("SearchStats");
inline const QString CoinCats = QStringLiteral("CoinCats");
inline const QString Groupings = QStringLiteral("Groupings");

// The table a list view shows (ViewType); "" for any other number.
inline QString forView(int viewType)
{
    switch (viewType) {
    case ViewType::Collection:
        return Coins;
    case ViewType::WishList:
        return WishList;
    case ViewType::Searches:
        return SearchStats;
    default:
        return QString();
    }
}
} // namespace CoinTables

namespace CoinColumns {
// Every row of Coins, WishList and SearchStats carries its key here.
inline const QString RowID = QStringLiteral("RowID");

// Coins (and, for the first five, WishList).
inline const QString CatIndex = QStringLiteral("CatIndex");
inline const QString Mint = QStringLiteral("Mint");
inline const QString Year = QStringLiteral("Year");
inline const QString Comments = QStringLiteral("Comments");
inline const QString Cost = QStringLiteral("Cost");
inline const QString Quantity = QStringLiteral("Quantity");
inline const QString EstValue = QStringLiteral("EstValue");
inline const QString Grade = QStringLiteral("Grade");
inline const QString pBigFront = QStringLiteral("pBigFront");
inline const QString pBigBack = QStringLiteral("pBigBack");
inline const QString PhotoFront = QStringLiteral("PhotoFront");
inline const QString PhotoBack = QStringLiteral("PhotoBack");
inline const QString PhotoFrontvc = QStringLiteral("PhotoFrontvc");
inline const QString PhotoBackvc = QStringLiteral("PhotoBackvc");
// Declared "RowColor" by the schema; the program reads and writes it so.
inline const QString rowColor = QStringLiteral("rowColor");

// SearchStats.
inline const QString Description = QStringLiteral("Description");
inline const QString Searched = QStringLiteral("Searched");
inline const QString Found = QStringLiteral("Found");
inline const QString CoinType = QStringLiteral("CoinType");

// CoinCats and Groupings.
inline const QString CatName = QStringLiteral("CatName");
inline const QString grpName = QStringLiteral("grpName");
inline const QString grpCats = QStringLiteral("grpCats");
} // namespace CoinColumns
