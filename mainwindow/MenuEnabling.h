#pragma once
// Which items of the main menu bar are enabled, and the delete item's text,
// for a view, a selection and the hidden-rows flag.
#include <QString>

struct MenuEnabling {
    bool coinCount = false;          // mnuCoinCount
    bool selectionRowColor = false;  // mnuSelectionRowColor
    bool defaultColumnWidths = false;// mnuDefaultColumnWIdths
    bool searchChart = false;        // mnuSearchChart
    bool hideSelection = false;      // mnuHideSelection
    bool unhideAll = false;          // mnuUnhideAll
    bool deleteItem = false;         // mnuDeleteCoins
    bool changeType = false;         // mnuChangeType
    QString deleteText;              // "" leaves the text as it is

    static MenuEnabling compute(int viewType, int listIndex, bool didHide);
};
