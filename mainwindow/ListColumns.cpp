/*
 * Describes the main list's columns for one view: headings tied to cell numbers, width
 * expressions, picture width, money alignment, row height and whether the user may resize them.
 * of() starts from a default ListColumns and sets only what its view changes. Wish list and
 * searches keep 20-pixel rows, left-aligned money, an empty picture width and fixed borders. Any
 * other view number gives no value.
 */
#include "mainwindow/ListColumns.h"

#include "app/ViewType.h"
#include "mainwindow/MainListModel.h"

#include <QStringList>

const QString ListColumns::DefaultCollectionWidths = QStringLiteral("135,50,50,55,55,64,64,66,66,1*");
const QString ListColumns::PictureWidth = QStringLiteral("66");

namespace {
// Pairs each text with its position, so the first heading names cell 0.
QList<std::pair<int, QString>> numbered(const QStringList &texts)
{
    QList<std::pair<int, QString>> headings;
    for (int c = 0; c < texts.size(); ++c)
        headings.append({c, texts.at(c)});
    return headings;
}
} // namespace

std::optional<ListColumns> ListColumns::of(int view, bool pictures, const QString &collectionWidths)
{
    ListColumns columns;
    switch (view) {
    case ViewType::Collection:
        columns.headings = numbered({QStringLiteral("Category"), QStringLiteral("Year"), QStringLiteral("Mint"),
                                     QStringLiteral("Quantity"), QStringLiteral("Grade"), QStringLiteral("Cost"),
                                     QStringLiteral("Value"), QStringLiteral("Front"), QStringLiteral("Back"),
                                     QStringLiteral("Comments")});
        columns.widths = collectionWidths;
        // With pictures off, "0" hides both picture cells whatever collectionWidths says.
        columns.pictureWidth = pictures ? PictureWidth : QStringLiteral("0");
        columns.moneyAlignment = Qt::AlignRight | Qt::AlignVCenter;
        columns.rowHeight = pictures ? PictureRowHeight : TextRowHeight;
        columns.resizable = true;
        return columns;
    case ViewType::WishList:
        columns.headings = numbered(
            {QStringLiteral("Category"), QStringLiteral("Year"), QStringLiteral("Mint"), QStringLiteral("Comments")});
        // The comments live in the collection's comments cell, which takes the rest.
        columns.headings.append({MainListModel::Comments, QStringLiteral("Comments")});
        // Cells 3 to 8 are zero wide, so cells 0–2 keep fixed pixels and the tenth takes the rest.
        columns.widths = QStringLiteral("135,50,50,0,0,0,0,0,0,1*");
        return columns;
    case ViewType::Searches:
        columns.headings = numbered({QStringLiteral("Description"), QStringLiteral("Searched"), QStringLiteral("Found"),
                                     QStringLiteral("Percent"), QStringLiteral("Coin Type")});
        columns.headings.append({MainListModel::CoinType, QStringLiteral("Coin Type")});
        // Cells 4 to 8 are hidden; the tenth cell, "1*", fills what 125+70+70+70 pixels leave.
        columns.widths = QStringLiteral("125,70,70,70,0,0,0,0,0,1*");
        return columns;
    default:
        return std::nullopt;
    }
}
