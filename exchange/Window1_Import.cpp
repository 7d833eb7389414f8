// The main window's import command: the coin import wizard, shown modally.
// The wizard stores the coins and shows the collection itself.
#include "mainwindow/Window1.h"

#include "exchange/frmImport.h"

void Window1::addImportHandlers()
{
    registerMenuHandler(QStringLiteral("mnuImportCoins"), [this] { return _mnuImportCoins_Action(); });
}

bool Window1::_mnuImportCoins_Action()
{
    frmImport::instance()->ShowModal();
    return false;
}
