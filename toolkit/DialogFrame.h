#pragma once
// What our dialogs share: a content area of a fixed
// size whose controls sit at given pixel positions, the edit dialogs' menu
// bar above it, the 12-pixel text of labels and fields, and the red labels
// of the entries a save checks.
#include <QFont>

class QDialog;
class QLabel;
class QMenuBar;
class QWidget;

namespace DialogFrame {

// Gives the dialog a content area of width x height pixels (returned; the
// controls go there) and, when one is given, the menu bar above it (the
// edit dialogs' bar, made over the dialog). The dialog cannot be resized.
QWidget *build(QDialog *dialog, int width, int height, QMenuBar *menuBar = nullptr);

// The system font at 12 pixels.
QFont textFont();

// A one-line label of the given text and place, in the 12-pixel font.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height,
              bool red = false);

} // namespace DialogFrame
