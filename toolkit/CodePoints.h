#pragma once
// The code points of a UTF-16 text, a pair of surrogates taken as one.
#include <QStringView>

// The code point that begins at unit `i` of `text`; `width` gets how many
// units it takes: 2 for a pair of surrogates, else 1 (a lone half of a pair
// is taken as it is).
inline char32_t codePointAt(QStringView text, qsizetype i, qsizetype *width)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *width = 1;
    return c.unicode();
}
