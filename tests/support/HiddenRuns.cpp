#include "HiddenRuns.h"

#include "mainwindow/MainListModel.h"

namespace HiddenRuns {

QString cut(QString text)
{
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    QString kept;
    kept.reserve(text.size());
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
        const QChar::Category category = QChar::category(c);
        const QChar::Direction direction = QChar::direction(c);
        const bool noWidth = (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
                              category == QChar::Other_Format) &&
                             (direction == QChar::DirNSM || direction == QChar::DirBN);
        run = noWidth ? run + 1 : 0;
        if (run <= ListCells::KeptNoWidth) {
            kept += text.at(i);
            if (pair)
                kept += text.at(i + 1);
        }
        if (pair)
            ++i;
    }
    return kept;
}

} // namespace HiddenRuns
