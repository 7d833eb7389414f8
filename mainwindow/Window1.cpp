#include "mainwindow/Window1.h"

#include "app/App.h"
#include "app/Module1.h"

namespace {
Window1 *g_window = nullptr;
}

Window1::Window1()
{
    setObjectName(QStringLiteral("Window1"));
    setWindowTitle(QStringLiteral("Tallomint - Collection"));
    resize(760, 445);
}

Window1::~Window1()
{
    if (g_window == this)
        g_window = nullptr;
}

Window1 *Window1::instance()
{
    if (!g_window) {
        g_window = new Window1();
        g_window->setAttribute(Qt::WA_DeleteOnClose, false);
        g_window->Event_Open();
    }
    return g_window;
}

bool Window1::exists() { return g_window != nullptr; }

void Window1::destroyInstance()
{
    delete g_window;
    g_window = nullptr;
}

void Window1::Event_Open()
{
    if (!Module1::isOpeningFromAppOpen)
        OpenDB();
}

void Window1::OpenDB()
{
    if (!Module1::CoinDB || !Module1::CoinDB->connect()) {
        Module1::ShowMessageBox(QStringLiteral("Error opening Coin Database."), MessageIcon::Stop);
        return;
    }
    Module1::Check4NeededTables();
    App::instance()->GetCoinTypesDB();
}
