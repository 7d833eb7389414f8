/*
 * Builds the category filter's row texts and the statement each filter row stands for, and tells
 * which stored changes leave the read collection rows as they were. forFilterRow maps a row index
 * onto a CatIndex condition and reads a grouping's categories through groupCategories, with every
 * value bound as a parameter. It keeps head, condition and tail apart and also joins them into
 * sql. leavesCollectionRows checks the changed columns against CollectionColumns, the same list
 * the collection statement reads.
 */
#include "mainwindow/ListQueries.h"
#include "app/CoinColumns.h"

#include "app/Module1.h"

#include <limits>

namespace ListQueries {

namespace {
const QChar FieldMark(0x00BB);

// In the order of CoinColumn.
const QStringList CollectionColumns = {CoinColumns::RowID, CoinColumns::CatIndex, CoinColumns::Year,
                                       CoinColumns::Mint,  CoinColumns::Quantity, CoinColumns::Grade,
                                       CoinColumns::Cost,  CoinColumns::EstValue, CoinColumns::Comments};

QString head(Table table)
{
    if (table == Table::Coins)
        return QStringLiteral("SELECT ") + CollectionColumns.join(QStringLiteral(", ")) + QStringLiteral(" FROM Coins");
    return QStringLiteral("SELECT RowID, CatIndex, Year, Mint, Comments FROM WishList");
}

const QString Tail = QStringLiteral(" ORDER BY CatIndex, Year");

} // namespace

QStringList filterRowTexts(const QStringList &coinTypes, const QStringList &groupNames)
{
    QStringList rows{QStringLiteral("All"), QStringLiteral("All Coins"), QStringLiteral("All Currency")};
    // Element 0 of coinTypes has no row of its own, so filter row 3 is coinTypes[1] and row k
    // stands for category k − 2.
    for (int i = 1; i < coinTypes.size(); ++i)
        rows << coinTypes.at(i);
    for (const QString &name : groupNames)
        rows << QStringLiteral("Group - ") + name;
    return rows;
}

QList<int> groupCategories(const QString &grpCats)
{
    QStringList items = grpCats.split(FieldMark);
    // The text behind the last mark is not an item.
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    QList<int> categories;
    for (int i = 0; i < items.size(); ++i) {
        if (i == 0 || Module1::ReadsAsNumber(items.at(i))) {
            // A number past the range of an int stays at its end.
            const int row = Module1::ClampInt(Module1::Val(items.at(i)));
            // Each item is one below its category: items "0" and "4" give categories 1 and 5.
            categories << (row < std::numeric_limits<int>::max() ? row + 1 : row);
        }
    }
    // A grouping of one blank item such as " " still gets category 1 from the first-item rule, so
    // it is treated as having no categories.
    if (categories.size() == 1 && items.size() == 1 && items.first().trimmed().isEmpty())
        categories.clear(); // nothing ticked
    return categories;
}

ListQuery forFilterRow(Table table, int row, int lastCategory, const QStringList &groupCats)
{
    ListQuery query;
    query.head = head(table);
    query.tail = Tail;
    if (row < 3) {
        if (row == 1) {
            query.condition = QStringLiteral("CatIndex < ?");
            query.params << FirstCurrencyCategory;
        } else if (row == 2) {
            query.condition = QStringLiteral("CatIndex >= ?");
            query.params << FirstCurrencyCategory;
        }
    } else if (row <= lastCategory + 2) {
        query.condition = QStringLiteral("CatIndex = ?");
        query.params << row - 2;
    } else {
        const QList<int> categories = groupCategories(groupCats.value(row - lastCategory - 3));
        QStringList terms;
        for (int category : categories) {
            terms << QStringLiteral("CatIndex = ?");
            query.params << category;
        }
        // A grouping without categories gets the condition "0", which keeps the statement valid
        // while matching no row; listsNothing lets callers tell this case apart.
        if (terms.isEmpty()) {
            query.listsNothing = true;
            terms << QStringLiteral("0");
        }
        query.condition = terms.join(QStringLiteral(" OR "));
    }
    query.sql = query.head;
    if (!query.condition.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + query.condition;
    query.sql += query.tail;
    return query;
}

QString searchQuery()
{
    return QStringLiteral("SELECT RowID, Description, Searched, Found, CoinType FROM SearchStats");
}

bool leavesCollectionRows(const QString &table, const QStringList &columns)
{
    if (table.compare(QLatin1String("Coins"), Qt::CaseInsensitive) != 0)
        return true;
    // No columns named means rows were added or deleted.
    if (columns.isEmpty())
        return false;
    for (const QString &column : columns) {
        if (CollectionColumns.contains(column.trimmed(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace ListQueries
