#include "mainwindow/MenuEnabling.h"

MenuEnabling MenuEnabling::compute(int viewType, int listIndex, bool didHide)
{
    MenuEnabling e;
    const bool selected = listIndex >= 0;
    const bool collection = viewType == 1;
    e.items = {
        // Items that only make sense for the collection.
        {QStringLiteral("mnuCoinCount"), collection},
        {QStringLiteral("mnuSelectionRowColor"), collection},
        {QStringLiteral("mnuDefaultColumnWIdths"), collection},
        // The chart shows search statistics.
        {QStringLiteral("mnuSearchChart"), viewType == 3},
        {QStringLiteral("mnuHideSelection"), selected},
        {QStringLiteral("mnuUnhideAll"), didHide},
        {QStringLiteral("mnuDeleteCoins"), selected},
        // Search rows have no category to change.
        {QStringLiteral("mnuChangeType"), selected && viewType != 3},
    };
    if (viewType == 1 || viewType == 2)
        e.deleteText = QStringLiteral("Delete Coin(s)");
    else if (viewType == 3)
        e.deleteText = QStringLiteral("Delete Searches");
    return e;
}
