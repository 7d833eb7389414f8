#pragma once
// A slow copy of the rule by which a list cell drops characters of no width.
#include <QString>
#include <QStringView>

namespace HiddenRuns {

// The text with every run of characters of no width (nonspacing and
// enclosing marks, format characters that the direction rules pass over, and
// direction marks that repeat the one before them in the run) cut to its
// first ListCells::KeptNoWidth code points, one code point at a time. A half
// of a pair of surrogates at the end (where a read stopped) is left out.
QString cut(QString text);

// Whether a code point takes no room and leaves the direction as it is: a
// nonspacing or enclosing mark, or a format character that the direction
// rules pass over.
bool hasNoWidth(char32_t c);

// Whether a code point is a direction mark: a format character of a strong
// direction, common to all scripts or Arabic (no format character of
// another script, such as a Syriac or Egyptian sign).
bool isDirectionMark(char32_t c);

// Whether the code point at unit `at` of `text` takes no room where it
// stands: it has no width, or it is a direction mark whose nearest direction
// mark before it, with only code points of no width between them, is the
// same mark (found by looking back from it).
bool takesNoRoomAt(QStringView text, qsizetype at);

} // namespace HiddenRuns
