#include "toolkit/SharedDialog.h"

#include <QWidget>

namespace {
// Becomes null by itself when the main window is deleted, so no dangling parent is handed out.
QPointer<QWidget> g_mainWindow;
} // namespace

QWidget *SharedDialogs::mainWindowOrNone()
{
    return g_mainWindow.data();
}

void SharedDialogs::setMainWindow(QWidget *window)
{
    g_mainWindow = window;
}
