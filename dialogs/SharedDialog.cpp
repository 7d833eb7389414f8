/*
 * Returns the main window while one exists, otherwise null.
 */
#include "dialogs/SharedDialog.h"

#include "mainwindow/Window1.h"

QWidget *SharedDialogs::mainWindowOrNone()
{
    return Window1::exists() ? Window1::instance() : nullptr;
}
