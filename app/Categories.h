#pragma once
#include <QStringList>

class CoinDatabase;

namespace Categories {
// Appends the 73 default category names to the list.
void CreateCoinTypes(QStringList &names);
// Replaces categories 1..n of the list by the names of table CoinCats, in
// table order. False (list unchanged) when the table cannot be read.
bool LoadCoinTypes(CoinDatabase &db, QStringList &names);
// Coins are categories 1..31 of the default list, paper money 32..73.
constexpr int LastCoinCategory = 31;
} // namespace Categories
