// The main window's share of the preferences: the Preferences command, and
// showing what the preferences dialog saved.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "mainwindow/ListBox1.h"
#include "preferences/frmPrefs.h"

#include <QComboBox>
#include <QSignalBlocker>

void Window1::addPreferencesHandlers()
{
    registerMenuHandler(QStringLiteral("mnuPrefs"), [this] { return _mnuPrefs_Action(); });
}

bool Window1::_mnuPrefs_Action()
{
    frmPrefs::instance()->ShowModal();
    return true;
}

void Window1::ShowSavedPreferences(bool filterChanged)
{
    if (filterChanged) {
        // The filter keeps its row number: a renamed category stays chosen
        // under its new name; a row that is gone gives "All".
        const int row = PopupMenu1->currentIndex();
        FillCatList();
        const QSignalBlocker blocker(PopupMenu1);
        PopupMenu1->setCurrentIndex(row >= 0 && row < PopupMenu1->count() ? row : 0);
    }
    // The new alternate colour shows in every view.
    ListBox1->viewport()->update();
    if (Module1::gViewType == ViewType::Collection)
        HandleListFilter();
    else if (Module1::gViewType == ViewType::WishList)
        FillWishListList();
}
