#pragma once
// The category filter's rows and the list queries they stand for. The list
// queries read only the columns the list shows, never the pictures, and
// carry every value as a bound parameter.
#include <QString>
#include <QStringList>
#include <QVariantList>

struct ListQuery {
    QString sql; // the whole statement
    QVariantList params;
    bool listsNothing = false; // a grouping without categories
    // Its parts: "SELECT <columns> FROM <table>", the condition ("" for
    // every row) and " ORDER BY CatIndex, Year".
    QString head;
    QString condition;
    QString tail;
};

namespace ListQueries {

enum class Table { Coins, WishList };

// Columns of the collection rows, in this order. The row colour is not
// among them: it is stored after the pictures, and reading it means walking
// every picture's pages, so it is read for the rows in sight only.
enum CoinColumn { cRowID, cCatIndex, cYear, cMint, cQuantity, cGrade, cCost, cEstValue, cComments };
// Columns of the wish-list rows, in this order.
enum WishColumn { wRowID, wCatIndex, wYear, wMint, wComments };
// Columns of the search rows, in this order.
enum SearchColumn { sRowID, sDescription, sSearched, sFound, sCoinType };

// The first paper-money category: "All Coins" lists the categories below it.
constexpr int FirstCurrencyCategory = 32;

// The filter rows: "All", "All Coins", "All Currency", each category, then
// "Group - " and each grouping's name.
QStringList filterRowTexts(const QStringList &coinTypes, const QStringList &groupNames);

// The category numbers a grouping's grpCats stands for: the first item
// always (a non-number counts as category 1), further items when they read
// as numbers. Empty when the grouping has no items.
QList<int> groupCategories(const QString &grpCats);

// The statement of a filter row. lastCategory is the last index of the
// category list; groupCats holds the grpCats of each group row in order.
ListQuery forFilterRow(Table table, int row, int lastCategory, const QStringList &groupCats);

QString searchQuery();

// True when a stored change to `table` that set only `columns` leaves every
// collection row as it was read: a change to another list, or one that set
// only columns the collection rows do not show (the row colour). Rows added
// or deleted (no columns named) change the rows.
bool leavesCollectionRows(const QString &table, const QStringList &columns);

} // namespace ListQueries
