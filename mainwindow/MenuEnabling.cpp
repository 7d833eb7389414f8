#include "mainwindow/MenuEnabling.h"

MenuEnabling MenuEnabling::compute(int viewType, int listIndex, bool didHide)
{
    MenuEnabling e;
    const bool selected = listIndex >= 0;

    // Items that only make sense for the collection.
    e.coinCount = viewType == 1;
    e.selectionRowColor = viewType == 1;
    e.defaultColumnWidths = viewType == 1;

    // The chart shows search statistics.
    e.searchChart = viewType == 3;

    e.hideSelection = selected;
    e.unhideAll = didHide;

    // Search rows have no category to change.
    e.deleteItem = selected;
    e.changeType = selected && viewType != 3;

    if (viewType == 1 || viewType == 2)
        e.deleteText = QStringLiteral("Delete Coin(s)");
    else if (viewType == 3)
        e.deleteText = QStringLiteral("Delete Searches");
    return e;
}
