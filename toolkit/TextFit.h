#pragma once
// Fitting the fixed places of a window's controls to the running font.
//
// The windows place their controls at fixed pixel positions and sizes. A
// label, button, check box or field whose text needs more room in the font
// the program runs with is widened (its left edge kept); the controls to its
// right on the same row move right by as much, a caption right above a moved
// control moves with it, and the box, page or window around them grows when
// its controls reach further than before. Whatever fits keeps its place.
#include <QHash>
#include <QString>
#include <QStringList>

class QWidget;

namespace TextFit {

// The largest amount the list shows: an amount field has room for it.
QString largestAmount();

// The width that the widget needs to show `text` whole in its own font and
// style, frame and margins included; 0 for a widget that is not a label,
// button, check box or one-line field, and for a label that wraps.
int neededWidth(const QWidget *widget, const QString &text);
// The same for the text the widget shows now.
int neededWidth(const QWidget *widget);

// Texts a control will show later besides the one it has now (the captions
// a button takes on opening, the largest amount of a field).
using LaterTexts = QHash<const QWidget *, QStringList>;

// Fits every control at a fixed place inside `window` (its boxes, pages and
// tab pages included) to its text and to its later texts, moving its
// neighbours and growing what holds them as said above. Called once, when
// the window's controls are made. Returns how much wider the window became.
int fit(QWidget *window, const LaterTexts &later = {});

} // namespace TextFit
