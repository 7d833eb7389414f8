#pragma once
// A slow copy of the rule by which a list cell drops characters of no width.
#include <QString>

namespace HiddenRuns {

// The text with every run of characters of no width (nonspacing and
// enclosing marks, and format characters that the direction rules pass
// over) cut to its first ListCells::KeptNoWidth code points, of which no
// more than ListCells::KeptMarks marks, one code point at a time. A half of a pair of surrogates at the end (where a
// read stopped) is left out.
QString cut(QString text);

// Whether a code point takes no room and leaves the direction as it is: a
// nonspacing or enclosing mark, or a format character that the direction
// rules pass over.
bool hasNoWidth(char32_t c);

} // namespace HiddenRuns
