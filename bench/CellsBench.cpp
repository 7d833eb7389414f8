/*
 * Times how long the main list takes to paint a screenful of rows when each row's Comments cell
 * holds one long text, across seven kinds of text from plain letters to stacks of combining marks.
 * kinds builds the texts. run fills one ListBox1 with each kind in turn and times a first repaint
 * and an immediate second one. Each figure holds the medians over the rounds.
 */
#include "CellsBench.h"

#include "mainwindow/ListBox1.h"
#include "mainwindow/MainListModel.h"

#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <vector>

namespace CellsBench {

namespace {

struct Kind {
    const char *name;
    QString text;
};

QList<Kind> kinds()
{
    QString letters;
    while (letters.size() < 10000)
        letters += QStringLiteral("Morgan dollar, very fine, toned ");
    QString digits;
    for (int i = 0; digits.size() < 10000; ++i)
        digits += QString::number(1000 + i % 9000) + QLatin1Char(' ');
    QString emoji;
    // Cycles through U+1F600 to U+1F64F. Each emoji is a surrogate pair, so 20000 units hold 10000
    // emoji.
    for (char32_t c = 0x1F600; emoji.size() < 20000; c = c == 0x1F64F ? 0x1F600 : c + 1)
        emoji += QString::fromUcs4(&c, 1);
    QString marks = QStringLiteral("e");
    // One base letter followed by 20000 combining marks, drawn from the 79 code points U+0300 to
    // U+034E.
    for (int i = 0; i < 20000; ++i)
        marks += QChar(char16_t(0x0300 + i % 0x4f));
    QString zalgo;
    // 5500 letters, each carrying 40 marks, for 225500 units in all.
    for (int i = 0; i < 5500; ++i) {
        zalgo += QLatin1Char("Zalgo Mint "[i % 11]);
        for (int m = 0; m < 40; ++m)
            zalgo += QChar(char16_t(0x0300 + (7 * i + 13 * m) % 0x4f));
    }
    return {{"letters", letters.left(10000)},
            {"digits", digits.left(10000)},
            {"emoji", emoji},
            {"zero_width", QStringLiteral("Z") + QString(20000, QChar(0x200b)) + QStringLiteral("TAIL")},
            // Zero-width spaces, non-joiners, joiners and word joiners, each
            // four followed by a left-to-right mark.
            {"direction_marks", QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060\u200e").repeated(4000) +
                                    QStringLiteral("TAIL")},
            {"marks", marks},
            {"zalgo", zalgo}};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper middle for an even count; the result is 0 when there were no rounds.
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

QList<Figure> run(int rows, int rounds)
{
    ListBox1 list;
    list.resize(1000, 60 + 20 * rows);
    list.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    list.show();
    QApplication::processEvents();
    // Exactly `rows` rows of 20 pixels in sight.
    list.resize(1000, list.horizontalHeader()->height() + 2 * list.frameWidth() + 20 * rows);
    QApplication::processEvents();
    QList<Figure> figures;
    for (const Kind &kind : kinds()) {
        std::vector<double> first;
        std::vector<double> again;
        for (int round = 0; round < rounds; ++round) {
            // The rows are laid out, but not painted, before the clock starts.
            list.setUpdatesEnabled(false);
            list.DeleteAllRows();
            // Two rows more than fit, so the visible page is full of rows.
            for (int row = 0; row < rows + 2; ++row) {
                list.AddRow(QStringLiteral("Dollars %1").arg(round));
                list.SetCell(row, MainListModel::Comments, kind.text);
            }
            QApplication::processEvents();
            list.setUpdatesEnabled(true);
            QElapsedTimer clock;
            clock.start();
            // repaint paints at once instead of queueing the paint, so the clock covers the whole
            // paint.
            list.viewport()->repaint();
            first.push_back(double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            list.viewport()->repaint();
            again.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        // Each kind's figure carries the median first paint and the median second paint over
        // `rounds` rounds.
        figures.append({QString::fromLatin1(kind.name), median(first), median(again)});
    }
    return figures;
}

} // namespace CellsBench
