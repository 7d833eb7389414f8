// The main window's side of the coin editor. The add button and the other
// ways of opening the editor go through Window1::HandelBevelButton2Push
// (listcommands/Window1_ListCommands.cpp), which opens the editor of the
// view shown.
#include "mainwindow/Window1.h"

void Window1::addEditorHandlers() {}
