// The main window's side of the coin editor: the add button under the
// collection opens the editor to add coins.
#include "app/Module1.h"
#include "editor/frmAddCoin.h"
#include "mainwindow/Window1.h"

#include <QToolButton>

void Window1::addEditorHandlers()
{
    connect(BevelButton2, &QToolButton::clicked, this, [] {
        if (Module1::gViewType != ViewType::Collection)
            return;
        Module1::AddEditMode = 1;
        frmAddCoin::ShowModal();
    });
}
