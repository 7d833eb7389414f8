/*
 * Builds the enabling table for the main menu's list-dependent items from the view type, the
 * selected row and the hidden-rows flag, and picks the delete item's text for that view.
 */
#include "mainwindow/MenuEnabling.h"

#include "app/ViewType.h"

MenuEnabling MenuEnabling::compute(int viewType, int listIndex, bool didHide)
{
    MenuEnabling e;
    // A negative listIndex means no row is selected; -1 disables hiding, deleting and changing
    // type.
    const bool selected = listIndex >= 0;
    const bool collection = viewType == ViewType::Collection;
    // Each key must match an item's name exactly as written.
    e.items = {
        // Items that only make sense for the collection.
        {QStringLiteral("mnuCoinCount"), collection},
        {QStringLiteral("mnuSelectionRowColor"), collection},
        {QStringLiteral("mnuDefaultColumnWIdths"), collection},
        // The chart shows search statistics.
        {QStringLiteral("mnuSearchChart"), viewType == ViewType::Searches},
        {QStringLiteral("mnuHideSelection"), selected},
        {QStringLiteral("mnuUnhideAll"), didHide},
        {QStringLiteral("mnuDeleteCoins"), selected},
        // Search rows have no category to change.
        {QStringLiteral("mnuChangeType"), selected && viewType != ViewType::Searches},
    };
    // Any other view leaves deleteText empty, so the item keeps its current text.
    if (viewType == ViewType::Collection || viewType == ViewType::WishList)
        e.deleteText = QStringLiteral("Delete Coin(s)");
    else if (viewType == ViewType::Searches)
        e.deleteText = QStringLiteral("Delete Searches");
    return e;
}
