/*
 * Rebuilds, one code point at a time, the text a list cell keeps once long runs of characters of
 * no width are cut. cut walks the text and asks takesNoRoomAt about each code point, which judges
 * it with hasNoWidth and isDirectionMark and, for a direction mark, looks back through
 * codePointBefore. The look-back reads the uncut text, so a code point that cut drops still counts
 * when a later direction mark is judged.
 */
#include "HiddenRuns.h"

#include "mainwindow/MainListModel.h"
#include "toolkit/CodePoints.h"

namespace HiddenRuns {

bool hasNoWidth(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    const QChar::Direction direction = QChar::direction(c);
    return (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
            category == QChar::Other_Format) &&
           (direction == QChar::DirNSM || direction == QChar::DirBN);
}

bool isDirectionMark(char32_t c)
{
    const QChar::Direction direction = QChar::direction(c);
    const QChar::Script script = QChar::script(c);
    return QChar::category(c) == QChar::Other_Format &&
           (script == QChar::Script_Common || script == QChar::Script_Arabic) &&
           (direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL);
}

namespace {

// The code point that ends at unit `end` of `text`, and where it begins.
char32_t codePointBefore(QStringView text, qsizetype end, qsizetype *begin)
{
    *begin = end - 1;
    // A low surrogate right after a high one is the second half of a pair, so the code point
    // starts one unit earlier; a lone low surrogate stands as a code point of its own.
    if (*begin > 0 && text.at(*begin).isLowSurrogate() && text.at(*begin - 1).isHighSurrogate())
        --*begin;
    qsizetype width = 1;
    return codePointAt(text, *begin, &width);
}

} // namespace

bool takesNoRoomAt(QStringView text, qsizetype at)
{
    qsizetype width = 1;
    const char32_t c = codePointAt(text, at, &width);
    if (hasNoWidth(c))
        return true;
    if (!isDirectionMark(c))
        return false;
    // The walk passes only over code points of no width; reaching the start of the text with no
    // earlier direction mark means the mark takes room.
    for (qsizetype end = at; end > 0;) {
        const char32_t before = codePointBefore(text, end, &end);
        if (isDirectionMark(before))
            return before == c;
        if (!hasNoWidth(before))
            return false;
    }
    return false;
}

QString cut(QString text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    QString kept;
    kept.reserve(text.size());
    int run = 0;
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width) {
        codePointAt(text, i, &width);
        bool keep = true;
        // `run` counts the code points kept in the current run; once it reaches
        // ListCells::KeptNoWidth, every later one in that run is dropped until a code point that
        // takes room sets it back to 0.
        if (!takesNoRoomAt(text, i))
            run = 0;
        else if (run == ListCells::KeptNoWidth)
            keep = false;
        else
            ++run;
        if (keep)
            kept += QStringView(text).sliced(i, width);
    }
    return kept;
}

} // namespace HiddenRuns
