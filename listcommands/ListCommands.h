#pragma once
// The commands on the rows of the main list, without widgets: which items
// the contextual menu offers, the coin summary's text, the row-colour text,
// and the changes of many rows (each one transaction through CoinStore).
#include "app/CoinStore.h"
#include "app/ViewType.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace ListCommands {

// Texts of the contextual menu's items ("-" is a separator).
namespace Item {
inline const QString AddNewCoin = QStringLiteral("Add New Coin");
inline const QString AddNewSearch = QStringLiteral("Add New Search");
inline const QString EditRow = QStringLiteral("Edit Row");
inline const QString EditCell = QStringLiteral("Edit Cell");
inline const QString Hide = QStringLiteral("Hide");
inline const QString Separator = QStringLiteral("-");
inline const QString Delete = QStringLiteral("Delete");
inline const QString ViewFront = QStringLiteral("View Front Picture");
inline const QString ViewBack = QStringLiteral("View Back Picture");
inline const QString MoveToCollection = QStringLiteral("Move to Collection");
} // namespace Item

// What the contextual menu depends on.
struct MenuState {
    bool listEnabled = true;
    int view = ViewType::Collection;
    bool rowSelected = false;
    bool picturesShown = false; // the "Show Pictures" box visible and on
    int clickedColumn = 0;      // column of the last cell click
};

// The items of the contextual menu, in order; empty: no menu.
QStringList contextMenuItems(const MenuState &state);

// The columns whose cells may be edited in place, for the menu's state.
QList<int> editableColumns(const MenuState &state);

// The command that a chosen item's text names (letter case aside), as one
// of the Item texts; empty when it names none.
QString commandOf(const QString &itemText);

// The stored column and value of an edited cell of a view's list; an
// empty column when that cell is not edited in place. Money cells lose
// every "$" and ",".
struct CellWrite {
    QString column;
    QString value;
};
CellWrite cellWrite(int view, int listColumn, const QString &cellText);

// "255,128,0": the stored form of a row colour.
QString rowColorText(const QColor &color);

// One row of the collection list as shown: quantity, cost and value cells.
struct SummaryRow {
    QString quantity;
    QString cost;
    QString value;
};

// The summary of the rows: coin count, recorded cost and value, each line
// ended by a carriage return.
QString summaryText(const QList<SummaryRow> &rows);

// "$12,345.00": an amount with grouping and two decimals.
QString dollarText(double amount);

// Adds amount to Searched of every SearchStats row of the coin type: all
// of them, or none.
StoreResult increaseSearched(CoinDatabase &db, int coinType, qint64 amount);

// The confirmation of deleting the selected rows of a view.
struct DeleteQuestion {
    QString message;
    QString actionText;
    QString cancelText;
};
DeleteQuestion deleteSelectionQuestion(int view);

} // namespace ListCommands
