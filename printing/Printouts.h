#pragma once
// The printed pages: the shown list of the collection, the wish list or the
// search statistics, and the blank coin form, drawn on any PrintPage. Only
// drawing happens here: the dialogs and the printer belong to the window.
//
// Every page carries a template: a grey heading band 20 points high, a black
// border round the printable area, column lines over the full height and the
// column headings at baseline 16. Wish-list, search and blank-form pages are
// ruled every 20 points, one row per band from baseline 36 on; collection
// pages are not ruled and draw a line under each row instead.
#include <QList>
#include <QString>
#include <QVector>

class MainListModel;
class PrintPage;

// The rows a printout reads: the texts of the main list's cells as shown.
class PrintRows {
public:
    virtual ~PrintRows() = default;
    virtual int count() const = 0;
    virtual QString cell(int row, int column) const = 0;
};

// Rows of the main list's model: all of them, or the given model rows in
// the given order (the rows the list shows).
class ListModelRows : public PrintRows {
public:
    explicit ListModelRows(const MainListModel &model);
    ListModelRows(const MainListModel &model, QVector<int> rows);
    int count() const override;
    QString cell(int row, int column) const override;

private:
    const MainListModel &m_model;
    QVector<int> m_rows;
    bool m_all = true;
};

namespace Printouts {

// The collection layout's column widths in percent of the page width
// (elements 1 to 8; element 0 is not used).
extern const int CollectionPercent[9];

// Draws the page template. Mode 1: the collection layout, eight columns of
// fixed percentages, ruled only when `rules` is set; it writes the
// percentages into `columnWidths` and the x of the line after each of
// columns 1 to 7 (truncated) into `columnPixels`. Any other mode: the blank
// form's eight equal columns, always ruled, leaving both lists alone. The
// text size is as it was before; the colour is black.
void DrawGrid(PrintPage &page, int mode, bool rules, QList<int> &columnWidths, QList<int> &columnPixels);

// The longest beginning of the text whose width on the page, at its current
// text size, is at most `width`: the whole text when it fits, "" when not
// even one character does. Characters are cut from the end, never in the
// middle of one (a letter with its accents, a pair of surrogates); no
// ellipsis is added. Costs a number of measurements logarithmic in the
// text's length.
QString FitText2Width(int width, PrintPage &page, const QString &text);

// The least text size of a narrow column's cell (the collection's mint
// mark, grade, cost and value, the wish list's year and mint mark, the
// search list's counts). A cell that does not lie within its column's lines
// at the size its printout gives is drawn smaller until it does, but not
// below this size; below it, it is cut from its end as FitText2Width cuts.
// Six points is about the smallest print an office printer gives that still
// reads without a magnifier, so an amount stays legible and no smear again.
constexpr double LeastTextSize = 6;

// The page templates of the wish list and of the search list.
void DrawWishGrid(PrintPage &page);
void drawsearchlist(PrintPage &page);

// The whole printouts, from the first page on. The collection keeps each
// row on one page; only a comment taller than a page goes on over the next.
void printCollectionList(PrintPage &page, const PrintRows &rows, QList<int> &columnWidths, QList<int> &columnPixels);
void printWishList(PrintPage &page, const PrintRows &rows);
void printSearchList(PrintPage &page, const PrintRows &rows);
// The blank coin form: one ruled page, no rows.
void printBlankForm(PrintPage &page);

} // namespace Printouts
