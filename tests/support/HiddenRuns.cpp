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

QString cut(QString text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    QString kept;
    kept.reserve(text.size());
    int run = 0;
    int marks = 0;
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width) {
        const char32_t c = codePointAt(text, i, &width);
        const bool mark = QChar::category(c) == QChar::Mark_NonSpacing || QChar::category(c) == QChar::Mark_Enclosing;
        bool keep = true;
        if (!hasNoWidth(c)) {
            run = 0;
            marks = 0;
        } else if (run == ListCells::KeptNoWidth || (mark && marks == ListCells::KeptMarks)) {
            keep = false;
        } else {
            ++run;
            marks += mark ? 1 : 0;
        }
        if (keep)
            kept += QStringView(text).sliced(i, width);
    }
    return kept;
}

} // namespace HiddenRuns
