#include "printing/Printouts.h"

#include "app/Module1.h"
#include "app/Money.h"
#include "mainwindow/MainListModel.h"
#include "printing/PrintPage.h"

#include <cmath>
#include <QTextBoundaryFinder>

// ------------------------------------------------------------------ rows

ListModelRows::ListModelRows(const MainListModel &model) : m_model(model) {}

ListModelRows::ListModelRows(const MainListModel &model, QVector<int> rows)
    : m_model(model), m_rows(std::move(rows)), m_all(false)
{
}

int ListModelRows::count() const
{
    return m_all ? m_model.ListCount() : int(m_rows.size());
}

QString ListModelRows::cell(int row, int column) const
{
    return m_model.Cell(m_all ? row : m_rows.at(row), column);
}

namespace Printouts {

const int CollectionPercent[9] = {0, 23, 7, 6, 7, 8, 9, 9, 31};

namespace {

const int Band = 20; // height of the heading band and of a ruled row
const int HeadingBaseline = 16;
const int FirstBaseline = 36;
const int Inset = 3; // from a column's left edge to its text
const QColor BandGrey(200, 200, 200);

// Band, border and, when asked, the rules every 20 points.
void drawFrame(PrintPage &page, bool rules)
{
    const int w = page.width();
    const int h = page.height();
    page.setColor(BandGrey);
    page.fillRect(0, 0, w, Band);
    page.setColor(Qt::black);
    page.drawRect(0, 0, w, h);
    if (rules)
        for (int y = 0; y <= h; y += Band)
            page.drawLine(0, y, w - 1, y);
}

struct FixedColumn {
    int left;
    const char *heading;
};

// A ruled page with four columns at fixed left edges (the wish list's and the
// search list's).
void drawFixedGrid(PrintPage &page, const FixedColumn (&columns)[4])
{
    drawFrame(page, true);
    const int h = page.height();
    for (int k = 1; k < 4; ++k)
        page.drawLine(columns[k].left, 0, columns[k].left, h);
    for (const FixedColumn &column : columns)
        page.drawText(QString::fromLatin1(column.heading), column.left + Inset, HeadingBaseline);
}

const FixedColumn WishColumns[4] = {{0, "Category"}, {100, "Year"}, {150, "Mint"}, {200, "Comments"}};
const FixedColumn SearchColumns[4] = {{0, "Description"}, {150, "Searched"}, {210, "Found"}, {260, "Percentage"}};

// Rows of one line each, one per band from baseline 36 on: the wish list and
// the search list. A page holds trunc(H / 20) - 3 rows (at least one); a new
// page begins only for a further row, so no empty page ends the job.
template <typename Template, typename DrawRow>
void printBandRows(PrintPage &page, const PrintRows &rows, Template drawTemplate, DrawRow drawRow)
{
    drawTemplate(page);
    const int perPage = qMax(1, page.height() / Band - 3);
    int c = 0;
    for (int i = 0; i < rows.count(); ++i) {
        if (++c > perPage) {
            c = 1;
            page.nextPage();
            drawTemplate(page);
        }
        drawRow(i, Band * c + HeadingBaseline);
    }
}

// The x of the line after column k (1 to 7) of the collection layout.
double collectionLine(int pageWidth, int k)
{
    int percent = 0;
    for (int i = 1; i <= k; ++i)
        percent += CollectionPercent[i];
    return double(pageWidth) * percent / 100.0;
}

// A narrow column of a printout: the x of the lines on its left and right.
// A line at x covers x to x + 1, so a text lies within the column when it
// begins at left + 1 or later and ends at right or sooner.
struct Column {
    double left;
    double right;
};

// The step by which a narrow cell's text is made smaller.
const double SizeStep = 0.5;

// Draws a cell of a narrow column with its baseline at y, placed by
// `place(width)` (the x of a text of that width). At `size` when it lies
// within the column there, so every cell that fits keeps its size and
// place; else at the largest smaller size, half a point at a time down to
// LeastTextSize, at which it does; else cut from its end at that least
// size (or at `size` when that is smaller still). The page's text size is
// left as it was.
template <typename Place>
void drawInColumn(PrintPage &page, const QString &text, double size, const Column &column, Place place, double y)
{
    const double before = page.textSize();
    double x = 0;
    auto within = [&](const QString &shown) {
        const double width = page.textWidth(shown);
        x = place(width);
        return x >= column.left + 1 && x + width <= column.right;
    };
    double at = size;
    page.setTextSize(at);
    QString shown = text;
    bool fits = within(shown);
    while (!fits && at > LeastTextSize) {
        at = qMax(LeastTextSize, at - SizeStep);
        page.setTextSize(at);
        fits = within(shown);
    }
    // The placing can cost a point or two of the column's room: cut to less
    // until the placed text lies within the column.
    for (int room = int(std::floor(column.right - column.left - 1)); !fits; --room) {
        shown = FitText2Width(room, page, text);
        fits = within(shown) || room <= 0;
    }
    page.drawText(shown, x, y);
    page.setTextSize(before);
}

// Draws cell text into column k (1 or 2) of a four-column ruled page, 3
// points right of its line, at the page's text size or smaller.
void drawNarrowCell(PrintPage &page, const FixedColumn (&columns)[4], int k, const QString &text, double y)
{
    const double left = columns[k].left;
    drawInColumn(
        page, text, page.textSize(), Column{left, double(columns[k + 1].left)}, [left](double) { return left + Inset; },
        y);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

void ensureNine(QList<int> &list)
{
    if (list.size() < 9)
        list.resize(9);
}

} // namespace

// ------------------------------------------------------------- templates

void DrawGrid(PrintPage &page, int mode, bool rules, QList<int> &columnWidths, QList<int> &columnPixels)
{
    const double callerSize = page.textSize();
    page.setTextSize(10);
    const bool collection = mode == 1;
    const int w = page.width();
    const int h = page.height();
    if (collection) {
        ensureNine(columnWidths);
        ensureNine(columnPixels);
        for (int k = 1; k <= 8; ++k)
            columnWidths[k] = CollectionPercent[k];
    }
    drawFrame(page, !collection || rules);

    if (collection) {
        for (int k = 1; k <= 7; ++k) {
            const double x = collectionLine(w, k);
            page.drawLine(x, 0, x, h);
            columnPixels[k] = int(x);
        }
        static const char *const headings[] = {"Category", "Year", "Mint",  "Count",
                                               "Grade",    "Cost", "Value", "Comments"};
        double left = 0;
        for (int k = 1; k <= 8; ++k) {
            page.drawText(QString::fromLatin1(headings[k - 1]), Inset + left, HeadingBaseline);
            left += double(w) * CollectionPercent[k] / 100.0;
        }
    } else {
        const int s = w / 8;
        if (s > 0)
            for (int x = s; x <= 8 * (s - 1); x += s)
                page.drawLine(x, 0, x, h);
        static const char *const headings[] = {"Category", "Year", "Mint",  "Quantity",
                                               "Grade",    "Cost", "Value", "Comments"};
        for (int k = 1; k <= 8; ++k)
            page.drawText(QString::fromLatin1(headings[k - 1]), (k - 1) * s + Inset, HeadingBaseline);
    }
    page.setTextSize(callerSize);
}

void DrawWishGrid(PrintPage &page)
{
    drawFixedGrid(page, WishColumns);
}

void drawsearchlist(PrintPage &page)
{
    drawFixedGrid(page, SearchColumns);
}

// ----------------------------------------------------------- text fitting

QString FitText2Width(int width, PrintPage &page, const QString &text)
{
    if (text.isEmpty() || double(width) >= page.textWidth(text))
        return text;
    if (width < 0)
        return QString();
    // The places a cut may fall: the start, and every boundary between two
    // characters as a reader sees them.
    QVector<int> ends{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        ends << int(at);
    // The widths of the beginnings grow with their length: find the longest
    // that fits by halving (the empty beginning always does).
    int lo = 0, hi = int(ends.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (page.textWidth(text.left(ends.at(mid))) <= double(width))
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(ends.at(lo));
}

// ------------------------------------------------------------- printouts

void printWishList(PrintPage &page, const PrintRows &rows)
{
    const int w = page.width();
    printBandRows(page, rows, DrawWishGrid, [&](int i, int y) {
        page.drawText(FitText2Width(100, page, rows.cell(i, MainListModel::Category)), 3, y);
        drawNarrowCell(page, WishColumns, 1, rows.cell(i, MainListModel::Year), y);
        drawNarrowCell(page, WishColumns, 2, rows.cell(i, MainListModel::Mint), y);
        page.drawText(FitText2Width(w - 200, page, rows.cell(i, MainListModel::Comments)), 203, y);
    });
}

void printSearchList(PrintPage &page, const PrintRows &rows)
{
    const int w = page.width();
    printBandRows(page, rows, drawsearchlist, [&](int i, int y) {
        page.drawText(FitText2Width(150, page, rows.cell(i, MainListModel::Description)), 3, y);
        drawNarrowCell(page, SearchColumns, 1, rows.cell(i, MainListModel::Searched), y);
        drawNarrowCell(page, SearchColumns, 2, rows.cell(i, MainListModel::Found), y);
        page.drawText(FitText2Width(w - 260, page, rows.cell(i, MainListModel::Percent)), 263, y);
    });
}

void printBlankForm(PrintPage &page)
{
    QList<int> untouchedWidths(9, 0), untouchedPixels(9, 0);
    DrawGrid(page, 0, true, untouchedWidths, untouchedPixels);
}

void printCollectionList(PrintPage &page, const PrintRows &rows, QList<int> &columnWidths, QList<int> &columnPixels)
{
    const double base = page.textSize();
    DrawGrid(page, 1, false, columnWidths, columnPixels);
    const int w = page.width();
    const int h = page.height();
    // The row that brings the count to n begins a new page.
    const int n = h / Band - 1;
    const int categoryWidth = int(double(w) * columnWidths.at(1) / 100.0);
    const double commentWidth = double(w) * columnWidths.at(8) / 100.0 - 4;
    const QList<int> &p = columnPixels;
    int y = FirstBaseline;
    int c = 0;

    auto beginPage = [&] {
        c = 1;
        page.nextPage();
        DrawGrid(page, 1, false, columnWidths, columnPixels);
        y = FirstBaseline;
    };
    // Column k (3 to 7) between the lines the template drew.
    auto column = [w](int k) { return Column{collectionLine(w, k - 1), collectionLine(w, k)}; };
    // Text whose size depends on the row is drawn at that size, then the
    // size goes back to the base.
    auto drawAt = [&](double size, const QString &text, auto placeX) {
        page.setTextSize(size);
        page.drawText(text, placeX(page.textWidth(text)), y);
        page.setTextSize(base);
    };

    for (int r = 0; r < rows.count(); ++r) {
        // The comment decides the row's height: one line, or wrapped to the
        // last column at 8 points.
        const QString comment = rows.cell(r, MainListModel::Comments);
        page.setTextSize(8);
        const bool wrapped = hasLineBreak(comment) || page.textWidth(comment) > commentWidth;
        const QStringList lines = wrapped ? page.wrapText(comment, commentWidth) : QStringList();
        const double lineStep = wrapped ? qMax(0.01, page.lineHeight()) : 0;
        page.setTextSize(base);
        auto fits = [&] { return wrapped ? y + lines.size() * lineStep + 2 < h : y + Band < h; };

        // A row that is not the first on its page and would not fit (or
        // would pass the row limit) begins the next page whole.
        ++c;
        if (c > 1 && (c >= n || h < y || !fits()))
            beginPage();

        const QString category = rows.cell(r, MainListModel::Category);
        page.drawText(FitText2Width(categoryWidth, page, category), 3, y);
        page.drawText(rows.cell(r, MainListModel::Year), p.at(1) + 5, y);

        const QString mint = rows.cell(r, MainListModel::Mint);
        drawInColumn(
            page, mint, mint.size() > 2 ? base - 2 : base, column(3),
            [&](double width) { return p.at(2) + std::trunc(((p.at(3) - p.at(2)) - width) / 2); }, y);
        drawAt(base, rows.cell(r, MainListModel::Quantity),
               [&](double width) { return std::trunc(p.at(4) - width - 2); });
        const QString grade = rows.cell(r, MainListModel::Grade);
        drawInColumn(
            page, grade, grade.size() > 3 ? base - 2 : base, column(5),
            [&](double width) { return p.at(4) + std::trunc(((p.at(5) - p.at(4)) - width) / 2); }, y);

        const QString cost = rows.cell(r, MainListModel::Cost);
        const double costAmount = Money::amountOf(cost);
        const double costSize = base - (costAmount > 99) - (costAmount > 999) - (costAmount > 9999);
        drawInColumn(
            page, cost, costSize, column(6), [&](double width) { return std::trunc((p.at(6) - 1) - width); }, y);

        const QString value = rows.cell(r, MainListModel::Value);
        const double valueAmount = Money::amountOf(value);
        const double valueSize = base - 2 * (valueAmount > 999) - (valueAmount > 9999);
        drawInColumn(
            page, value, valueSize, column(7), [&](double width) { return std::trunc((p.at(7) - 1) - width) - 1; }, y);

        page.setTextSize(8);
        if (!wrapped) {
            page.drawText(comment, p.at(7) + 2, y - 3);
            y += Band;
        } else {
            // The block's first baseline is 9 points above the row's. A
            // block taller than the page goes on at the top of the next.
            int first = 0;
            for (;;) {
                const int left = int(lines.size()) - first;
                int take = left;
                if (!(y + take * lineStep + 2 < h)) {
                    const double room = h - 2 - y;
                    take = int(std::floor(room / lineStep));
                    if (take * lineStep >= room)
                        --take;
                    take = qBound(1, take, left);
                }
                for (int i = 0; i < take; ++i)
                    page.drawText(lines.at(first + i), p.at(7) + 2, y - 9 + i * lineStep);
                first += take;
                if (first >= lines.size()) {
                    y = int(take * lineStep + y + 2);
                    break;
                }
                page.setTextSize(base);
                beginPage();
                page.setTextSize(8);
            }
        }
        page.setTextSize(base);
        page.drawLine(0, y - 16, w, y - 16);
    }
}

} // namespace Printouts
