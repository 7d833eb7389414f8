// The printed pages: templates, text fitting, page breaks and the text sizes
// of the collection's cells on a recording page; whole printouts drawn into
// PDF files and pictures with QPainter.
#include "app/Categories.h"
#include "mainwindow/MainListModel.h"
#include "PdfPages.h"
#include "printing/PainterPage.h"
#include "printing/Printouts.h"
#include "RecordingPage.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <QFile>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Kind = RecordingPage::Kind;

namespace {

// Rows made in the test: each a list of ten cells.
class TableRows : public PrintRows {
public:
    QList<QStringList> rows;
    int count() const override { return int(rows.size()); }
    // at(row) needs a row from 0 to count() - 1, while value(column) gives an empty QString for a
    // column past the row's end.
    QString cell(int row, int column) const override { return rows.at(row).value(column); }
    void add(const QStringList &cells)
    {
        QStringList ten = cells;
        // Rows shorter than ten cells, such as the four-cell rows of the wish and search tests,
        // get empty cells appended, so column 9 (the comment) can always be read; longer lists are
        // kept whole.
        while (ten.size() < 10)
            ten << QString();
        rows << ten;
    }
};

// A collection row: category, year, mint, quantity, grade, cost, value, comments.
QStringList coinRow(const QString &category, const QString &comment = QString(),
                    const QString &mint = QStringLiteral("D"), const QString &grade = QStringLiteral("MS"),
                    const QString &cost = QStringLiteral("$1.00"), const QString &value = QStringLiteral("$2.00"))
{
    // Ten cells: 0 category, 1 year, 2 mint mark, 3 quantity, 4 grade, 5 cost, 6 value, then a
    // single blank in cells 7 and 8, and the comment in cell 9. The collection tests read the
    // drawn texts in the order 0 to 6, then 9.
    return {category,
            QStringLiteral("1950"),
            mint,
            QStringLiteral("1"),
            grade,
            cost,
            value,
            QStringLiteral(" "),
            QStringLiteral(" "),
            comment};
}

// Gives every row a unique text, "row i", in textColumn, so a test can find that row's drawn text
// with onlyText and check its page and baseline. The year and the comment cells are filled so the
// other columns are not empty.
TableRows numberedRows(int count, int textColumn = 0)
{
    TableRows rows;
    for (int i = 0; i < count; ++i) {
        // Ten empty strings, so indexes 1, 9 and any textColumn up to 9 can be assigned directly.
        QStringList cells(10);
        cells[textColumn] = QStringLiteral("row %1").arg(i);
        cells[1] = QStringLiteral("1900");
        cells[9] = QStringLiteral("c%1").arg(i);
        rows.add(cells);
    }
    return rows;
}

// Vertical lines (equal x ends) on one page, in the order they were drawn; the column lines of a
// template.
QList<double> lineXs(const RecordingPage &page, int onPage = 0)
{
    QList<double> xs;
    for (const auto &op : page.of(Kind::Line, onPage))
        if (op.x1 == op.x2)
            xs << op.x1;
    return xs;
}

// Horizontal lines (equal y ends): the template's rules and the lines drawn under collection rows.
QList<double> ruleYs(const RecordingPage &page, int onPage = 0)
{
    QList<double> ys;
    for (const auto &op : page.of(Kind::Line, onPage))
        if (op.y1 == op.y2)
            ys << op.y1;
    return ys;
}

bool near(double a, double b)
{
    // Line and heading positions such as 140.76 (612 * 23 / 100) are fractional products, so they
    // are compared with a tolerance instead of exactly.
    return qAbs(a - b) < 1e-6;
}

// The cut of the text the slow, obvious way: one character at a time from the end.
QString cutOneByOne(int width, PrintPage &page, QString text)
{
    // Measures the whole text once per removed character, roughly n measurements for an
    // n-character text. This is the reference that FitText2Width's result must match.
    while (!text.isEmpty() && page.textWidth(text) > width)
        text.chop(1);
    return text;
}

// A Letter page without margins, the page of the worked numbers.
void letterWithoutMargins(QPdfWriter &writer)
{
    // With zero margins the painted area is the whole 612 by 792 point page, the size that
    // printoutsToPdf checks for and that the worked numbers in the tests assume.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
}

// A narrow cell as printed: the text drawn, and the lines of its column.
struct PrintedCell {
    RecordingPage::Op text;
    // The x of the vertical lines on the cell's left and right, taken from the printout's sorted
    // column lines.
    double left = 0, right = 0;
    // Whether the text lies between the lines: a line at x covers x to x + 1.
    bool withinRules() const { return text.x1 >= left + 1 - 1e-9 && text.x1 + text.width <= right + 1e-9; }
    // Builds the failure message for QVERIFY2, with the text, its size, the span it covers and the
    // two line positions.
    QString describe() const
    {
        return QStringLiteral("\"%1\" at %2 points covers %3 to %4; its column's lines are at %5 and %6")
            .arg(text.text)
            .arg(text.size)
            .arg(text.x1)
            .arg(text.x1 + text.width)
            .arg(left)
            .arg(right);
    }
};

// The cells of narrow columns in each printout: the collection's mint mark,
// grade, cost and value, the wish list's year and mint mark, the search
// list's counts.
QList<int> narrowCells(const QString &list)
{
    // The cell numbers match the rows built for each list. A collection row puts mint mark, grade,
    // cost and value at 2, 4, 5 and 6, while wish and search rows put their two narrow cells at 1
    // and 2. Any other list name gets {1, 2}.
    if (list == QLatin1String("collection"))
        return {2, 4, 5, 6};
    return {1, 2};
}

// Prints one row in the list ("collection", "wish" or "search") on the page
// and returns its narrow cells by cell number.
QMap<int, PrintedCell> printNarrowCells(RecordingPage &page, const QString &list, const QStringList &row)
{
    TableRows table;
    table.add(row);
    // Nine-entry out parameters. DrawGrid fills them with column percentages and truncated line
    // positions (see collectionTemplate).
    QList<int> widths(9, 0), pixels(9, 0);
    // The wish and search templates draw four headings and the collection template draws eight.
    // The single row's texts come after them in the recorded text list.
    int headings = 4;
    if (list == QLatin1String("collection")) {
        Printouts::printCollectionList(page, table, widths, pixels);
        headings = 8;
    } else if (list == QLatin1String("wish")) {
        Printouts::printWishList(page, table);
    } else {
        Printouts::printSearchList(page, table);
    }
    QList<double> lines = lineXs(page);
    // Sorting puts the column lines in left-to-right order, so index c - 1 and index c bound cell
    // c. Every narrow cell number is at least 1, so c - 1 is never negative.
    std::sort(lines.begin(), lines.end());
    const auto texts = page.of(Kind::Text);
    QMap<int, PrintedCell> cells;
    // The row's texts follow the headings in the order of their cells, and
    // cell c lies in the column between the lines c - 1 and c (0-based).
    for (int c : narrowCells(list))
        if (headings + c < texts.size() && c < lines.size())
            cells.insert(c, PrintedCell{texts.at(headings + c), lines.at(c - 1), lines.at(c)});
    // Keyed by cell number, so a caller looks up the cell it changed without knowing the drawing
    // order.
    return cells;
}

} // namespace

// Qt Test runs each private slot as one test. A slot named x_data adds the rows (QTest::addColumn,
// newRow or addRow) that x then reads one by one with QFETCH.
class TestPrintouts : public QObject {
    Q_OBJECT
private slots:
    void blankFormTemplate_data();
    void blankFormTemplate();
    void collectionTemplate_data();
    void collectionTemplate();
    void collectionLinePositionsTruncate_data();
    void collectionLinePositionsTruncate();
    void bandListTemplates_data();
    void bandListTemplates();

    void fitText_data();
    void fitText();
    void fitTextMeasuresLogarithmically();
    void fitTextMatchesTheCharacterByCharacterCut();

    void bandListPageBreaks_data();
    void bandListPageBreaks();
    void wishRowPlacement();
    void searchRowPlacement();

    void collectionPageBreaks_data();
    void collectionPageBreaks();
    void collectionCellSizesAndPlaces_data();
    void collectionCellSizesAndPlaces();
    void collectionAmounts_data();
    void collectionAmounts();
    void collectionCategoryIsCut();
    void narrowCellsShrinkThenCut_data();
    void narrowCellsShrinkThenCut();
    void narrowCellsStayWithinTheirRules_data();
    void narrowCellsStayWithinTheirRules();
    void collectionComments_data();
    void collectionComments();
    void collectionRowIsNeverSplit();
    void collectionCommentTallerThanAPage();

    void listModelRowsInShownOrder();

    void printoutsToPdf_data();
    void printoutsToPdf();
    void pdfThatCannotBeWrittenFails();
    void picturePagesDrawOnTheDotGrid();
    void painterPageWrapsWithinTheWidth_data();
    void painterPageWrapsWithinTheWidth();
    void painterPageDrawsLineEndsAsBlanks();
};

// ------------------------------------------------------------- templates

void TestPrintouts::blankFormTemplate_data()
{
    // One row per page size: the expected vertical line positions, heading x positions, count of
    // horizontal rules and the y of the last rule.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QList<double>>("columnLines");
    QTest::addColumn<QList<double>>("headingXs");
    QTest::addColumn<int>("rules");
    QTest::addColumn<double>("lastRule");

    // The expected step is the page width divided by 8 and truncated: 612 / 8 = 76.5 gives 76, and
    // 63 / 8 = 7.875 gives 7. Each heading sits 3 points right of the line before it, and the
    // first heading sits at 3.
    const QList<double> letterLines{76, 152, 228, 304, 380, 456, 532};
    const QList<double> letterHeadings{3, 79, 155, 231, 307, 383, 459, 535};
    // clang-format off
    QTest::newRow("Letter width, height 720: last rule on the border") << 612 << 720 << letterLines << letterHeadings << 37 << 720.0;
    // Rules fall on multiples of 20 up to the height. At 734 the last one is at 720 (734 / 20 =
    // 36.7), so there are 37 rules, the same as at 720, and a 14-point band is left below.
    QTest::newRow("height 734: a 14-point band at the bottom") << 612 << 734 << letterLines << letterHeadings << 37 << 720.0;
    // At 792 the rules run from 0 to 780, which is 40 rules.
    QTest::newRow("height 792") << 612 << 792 << letterLines << letterHeadings << 40 << 780.0;
    QTest::newRow("63 wide: steps of 7, six lines") << 63 << 100 << QList<double>{7, 14, 21, 28, 35, 42} << QList<double>{3, 10, 17, 24, 31, 38, 45, 52} << 6 << 100.0;
    // At width 0 the step is 0, so there are no column lines and all eight headings stand at 3.
    // The height of 40 still gives rules at 0, 20 and 40.
    QTest::newRow("0 wide: no column line") << 0 << 40 << QList<double>{} << QList<double>(8, 3) << 3 << 40.0;
    // clang-format on
}

void TestPrintouts::blankFormTemplate()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QList<double>, columnLines);
    QFETCH(QList<double>, headingXs);
    QFETCH(int, rules);
    QFETCH(double, lastRule);

    RecordingPage page(width, height);
    Printouts::printBlankForm(page);
    // The blank form never starts a second page, whatever the height.
    QCOMPARE(page.pages, 1);

    // Band first, grey; then the black border over it.
    QCOMPARE(page.ops.first().kind, Kind::Fill);
    // The band is light grey, spans the full width and is 20 points high. Being the first op, it
    // lies under the border and rules drawn after it.
    QCOMPARE(page.ops.first().color, QColor(200, 200, 200));
    QCOMPARE(page.ops.first().x2, double(width));
    QCOMPARE(page.ops.first().y2, 20.0);
    const auto rects = page.of(Kind::Rect);
    QCOMPARE(rects.size(), 1);
    QCOMPARE(rects.first().color, QColor(Qt::black));
    QCOMPARE(rects.first().x2, double(width));
    QCOMPARE(rects.first().y2, double(height));

    const QList<double> ys = ruleYs(page);
    QCOMPARE(ys.size(), rules);
    QCOMPARE(ys.first(), 0.0);
    QCOMPARE(ys.last(), lastRule);
    // Every horizontal rule ends at width - 1; on Letter that is 611, the last column of points
    // that the right border covers in picturePagesDrawOnTheDotGrid.
    for (const auto &op : page.of(Kind::Line))
        if (op.y1 == op.y2)
            QCOMPARE(op.x2, double(width - 1));
    QCOMPARE(lineXs(page), columnLines);

    const auto texts = page.of(Kind::Text);
    QCOMPARE(texts.size(), 8);
    const QStringList headings{"Category", "Year", "Mint", "Quantity", "Grade", "Cost", "Value", "Comments"};
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(texts.at(k).text, headings.at(k));
        QCOMPARE(texts.at(k).x1, headingXs.at(k));
        // Heading baseline 16 falls inside the 20-point band; headings are drawn at 10 points.
        QCOMPARE(texts.at(k).y1, 16.0);
        QCOMPARE(texts.at(k).size, 10.0);
        QCOMPARE(texts.at(k).color, QColor(Qt::black));
    }
    // The headings' 10-point size does not stay on the page: afterwards it is back at 12, the size
    // these pages start at.
    QCOMPARE(page.textSize(), 12.0);
}

void TestPrintouts::collectionTemplate_data()
{
    QTest::addColumn<bool>("rules");
    // With rules the 734-high page gets horizontal lines at 0, 20 up to 720, which is 37. The
    // collection printout itself draws none, because it puts its own line under each row.
    QTest::addColumn<int>("horizontalLines");
    // clang-format off
    QTest::newRow("collection printout: no rules") << false << 0;
    QTest::newRow("collection layout with rules") << true << 37;
    // clang-format on
}

void TestPrintouts::collectionTemplate()
{
    QFETCH(bool, rules);
    QFETCH(int, horizontalLines);

    RecordingPage page(612, 734);
    page.setTextSize(14); // whatever the caller had comes back
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::DrawGrid(page, 1, rules, widths, pixels);

    // The widths are the columns' shares of the page in percent (23 + 7 + 6 + 7 + 8 + 9 + 9 + 31 =
    // 100). Each pixels entry is the running total times the width over 100, truncated: 612 * 23 /
    // 100 = 140.76 gives 140, and 612 * 30 / 100 = 183.6 gives 183.
    QCOMPARE(widths, (QList<int>{0, 23, 7, 6, 7, 8, 9, 9, 31}));
    QCOMPARE(pixels, (QList<int>{0, 140, 183, 220, 263, 312, 367, 422, 0}));
    // The lines themselves are drawn at the untruncated products. Only the pixels entries are
    // truncated.
    const QList<double> expectedLines{140.76, 183.6, 220.32, 263.16, 312.12, 367.2, 422.28};
    const QList<double> xs = lineXs(page);
    QCOMPARE(xs.size(), 7);
    for (int k = 0; k < 7; ++k)
        QVERIFY2(near(xs.at(k), expectedLines.at(k)), qPrintable(QString::number(xs.at(k))));
    // Column lines run the page's full height, here 734.
    for (const auto &op : page.of(Kind::Line))
        if (op.x1 == op.x2)
            QCOMPARE(op.y2, 734.0);
    QCOMPARE(ruleYs(page).size(), horizontalLines);
    QCOMPARE(page.of(Kind::Rect).size(), 1);

    const QStringList headings{"Category", "Year", "Mint", "Count", "Grade", "Cost", "Value", "Comments"};
    // Each heading is 3 points right of its column's line (140.76 + 3 = 143.76); the first is at
    // 3.
    const QList<double> headingXs{3, 143.76, 186.6, 223.32, 266.16, 315.12, 370.2, 425.28};
    const auto texts = page.of(Kind::Text);
    QCOMPARE(texts.size(), 8);
    for (int k = 0; k < 8; ++k) {
        QCOMPARE(texts.at(k).text, headings.at(k));
        QVERIFY2(near(texts.at(k).x1, headingXs.at(k)), qPrintable(QString::number(texts.at(k).x1)));
        QCOMPARE(texts.at(k).y1, 16.0);
        QCOMPARE(texts.at(k).size, 10.0);
    }
    // The 14 set before the call is restored, not reset to a default.
    QCOMPARE(page.textSize(), 14.0);
}

void TestPrintouts::collectionLinePositionsTruncate_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("pixels");
    // Whole-number products must not lose a point to rounding.
    // clang-format off
    QTest::newRow("100 wide") << 100 << QList<int>{0, 23, 30, 36, 43, 51, 60, 69, 0};
    QTest::newRow("1000 wide") << 1000 << QList<int>{0, 230, 300, 360, 430, 510, 600, 690, 0};
    // 792 * 23 / 100 = 182.16 gives 182, 792 * 30 / 100 = 237.6 gives 237, and 792 * 69 / 100 =
    // 546.48 gives 546.
    QTest::newRow("landscape Letter, 792 wide") << 792 << QList<int>{0, 182, 237, 285, 340, 403, 475, 546, 0};
    QTest::newRow("0 wide") << 0 << QList<int>(9, 0);
    // clang-format on
}

void TestPrintouts::collectionLinePositionsTruncate()
{
    QFETCH(int, width);
    QFETCH(QList<int>, pixels);
    RecordingPage page(width, 500);
    QList<int> widths(9, 0), got(9, -1);
    // Cells 1 to 7 start at -1, so a cell DrawGrid failed to write would show up in the
    // comparison; cells 0 and 8 must come out as 0.
    got[0] = got[8] = 0;
    Printouts::DrawGrid(page, 1, false, widths, got);
    QCOMPARE(got, pixels);
}

void TestPrintouts::bandListTemplates_data()
{
    QTest::addColumn<bool>("wish");
    QTest::addColumn<QList<double>>("columnLines");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<double>>("headingXs");
    // clang-format off
    QTest::newRow("wish list") << true << QList<double>{100, 150, 200} << QStringList{"Category", "Year", "Mint", "Comments"} << QList<double>{3, 103, 153, 203};
    // Search list lines at 150, 210 and 260; the percentage column takes the rest of the width.
    QTest::newRow("search list") << false << QList<double>{150, 210, 260} << QStringList{"Description", "Searched", "Found", "Percentage"} << QList<double>{3, 153, 213, 263};
    // clang-format on
}

void TestPrintouts::bandListTemplates()
{
    QFETCH(bool, wish);
    QFETCH(QList<double>, columnLines);
    QFETCH(QStringList, headings);
    QFETCH(QList<double>, headingXs);

    RecordingPage page(612, 700);
    // With no rows the call draws the template alone: one band, one border, rules and headings on
    // a single page.
    TableRows none;
    if (wish)
        Printouts::printWishList(page, none);
    else
        Printouts::printSearchList(page, none);
    QCOMPARE(page.pages, 1);
    QCOMPARE(page.of(Kind::Fill).size(), 1);
    QCOMPARE(page.of(Kind::Fill).first().color, QColor(200, 200, 200));
    QCOMPARE(page.of(Kind::Rect).size(), 1);
    const QList<double> ys = ruleYs(page);
    QCOMPARE(ys.size(), 36); // 0, 20, ... 700
    QCOMPARE(ys.last(), 700.0);
    QCOMPARE(lineXs(page), columnLines);
    const auto texts = page.of(Kind::Text);
    QCOMPARE(texts.size(), 4);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(texts.at(k).text, headings.at(k));
        QCOMPARE(texts.at(k).x1, headingXs.at(k));
        QCOMPARE(texts.at(k).y1, 16.0);
        QCOMPARE(texts.at(k).size, 12.0); // the page's own size
        QCOMPARE(texts.at(k).color, QColor(Qt::black));
    }
}

// ----------------------------------------------------------- text fitting

void TestPrintouts::fitText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("fitted");
    // Characters are 6 points wide at 12 points.
    // clang-format off
    QTest::newRow("empty text") << QString() << 100 << QString();
    // Seven characters of 6 points are exactly 42, so the full text fits; at 41 only six fit (36).
    QTest::newRow("fits exactly") << QStringLiteral("Lincoln") << 42 << QStringLiteral("Lincoln");
    QTest::newRow("a point too narrow") << QStringLiteral("Lincoln") << 41 << QStringLiteral("Lincol");
    QTest::newRow("one character") << QStringLiteral("Lincoln") << 6 << QStringLiteral("L");
    // 5 points is less than one character, so nothing is left; widths of 0 and below give the same
    // result.
    QTest::newRow("not even one") << QStringLiteral("Lincoln") << 5 << QString();
    QTest::newRow("width 0") << QStringLiteral("Lincoln") << 0 << QString();
    QTest::newRow("width below 0") << QStringLiteral("Lincoln") << -20 << QString();
    // 600 / 6 = 100 characters out of 5000.
    QTest::newRow("huge text") << QString(5000, QLatin1Char('x')) << 600 << QString(100, QLatin1Char('x'));
    // 100 points hold 16 characters (96); the cut is made at the end only and no ellipsis is
    // added.
    QTest::newRow("no ellipsis, cut from the end only") << QStringLiteral("Currency - $10 (Silver Certificate)") << 100 << QStringLiteral("Currency - $10 (");
    // A surrogate pair counts two here but is one character: never halved.
    QTest::newRow("a character outside the BMP stays whole") << QStringLiteral("ab\U0001F600c") << 18 << QStringLiteral("ab");
    // 24 points hold four units, "Cafe". That would part the e from its combining accent, so the e
    // goes as well.
    QTest::newRow("a letter keeps its accent") << QStringLiteral("Cafe\u0301 au lait") << 24 << QStringLiteral("Caf");
    // clang-format on
}

void TestPrintouts::fitText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, fitted);
    RecordingPage page(612, 792);
    QCOMPARE(Printouts::FitText2Width(width, page, text), fitted);
    // FitText2Width only measures: the recording page has no ops afterwards.
    QVERIFY(page.ops.isEmpty()); // measures, draws nothing
}

void TestPrintouts::fitTextMeasuresLogarithmically()
{
    RecordingPage page(612, 792);
    const QString text(100000, QLatin1Char('m'));
    // 300 / 6 = 50 characters. Cutting one character at a time from the end would take about
    // 100000 measurements.
    QCOMPARE(Printouts::FitText2Width(300, page, text), QString(50, QLatin1Char('m')));
    // log2(100000) is under 17; the whole text is measured once more.
    QVERIFY2(page.measurements <= 19, qPrintable(QString::number(page.measurements)));
}

void TestPrintouts::fitTextMatchesTheCharacterByCharacterCut()
{
    // Real font measures at three sizes against the slow, obvious cut.
    PainterPage page(QSizeF(612, 792), 72);
    // A picture page at 72 dots per inch, so its font measures are the ones real drawing uses.
    QVERIFY(page.isActive());
    QStringList texts;
    QStringList categories;
    Categories::CreateCoinTypes(categories);
    texts << categories.mid(1);
    texts << QStringLiteral("Weak strike on the eagle's breast. Don't clean! Grandpa's coin.")
          << QStringLiteral("WWWWWWWWWWiiiiiiiiii") << QStringLiteral("1,234,567.89%")
          << QStringLiteral("Æble–øre “fine”") << QStringLiteral("    leading blanks") << QStringLiteral("x");
    int compared = 0;
    for (const double size : {8.0, 10.0, 12.0}) {
        page.setTextSize(size);
        for (const QString &text : texts) {
            // 38 widths from -1 to 258 in steps of 7, at each of three sizes and for each text.
            // That covers widths below zero, zero, and widths past the whole text.
            for (int width = -1; width <= 260; width += 7) {
                const QString fast = Printouts::FitText2Width(width, page, text);
                const QString slow = cutOneByOne(width, page, text);
                if (fast != slow)
                    QFAIL(qPrintable(QStringLiteral("%1 pt, width %2: \"%3\" cut to \"%4\", expected \"%5\"")
                                         .arg(size)
                                         .arg(width)
                                         .arg(text, fast, slow)));
                // Apart from the empty result, whatever comes back must fit the width.
                QVERIFY(page.textWidth(fast) <= width || fast.isEmpty());
                ++compared;
            }
        }
    }
    // Makes sure the loops really ran: CreateCoinTypes must have supplied enough categories to
    // pass a thousand comparisons.
    QVERIFY(compared > 1000);
}

// ------------------------------------------------ wish list and searches

void TestPrintouts::bandListPageBreaks_data()
{
    QTest::addColumn<bool>("wish");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");

    for (const bool wish : {true, false}) {
        const char *name = wish ? "wish" : "search";
        // clang-format off
        QTest::addRow("%s, empty list: the template alone", name) << wish << 700 << 0 << 32 << 1;
        // 700 high holds rows at baselines 36 to 656 (36 + 20 * 31) on one page.
        QTest::addRow("%s, 700 high, 32 rows: one page", name) << wish << 700 << 32 << 32 << 1;
        QTest::addRow("%s, 700 high, 33 rows: two pages", name) << wish << 700 << 33 << 32 << 2;
        // Exactly two full pages: no third page that holds only the template.
        QTest::addRow("%s, 700 high, 64 rows: no empty page at the end", name) << wish << 700 << 64 << 32 << 2;
        QTest::addRow("%s, Letter, 37 rows", name) << wish << 792 << 37 << 36 << 2;
        // Even a page too short for a row takes one row, so the printout advances and ends.
        QTest::addRow("%s, 60 high: still one row a page", name) << wish << 60 << 3 << 1 << 3;
        QTest::addRow("%s, 0 high", name) << wish << 0 << 2 << 1 << 2;
        // clang-format on
    }
}

void TestPrintouts::bandListPageBreaks()
{
    QFETCH(bool, wish);
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(int, pages);

    RecordingPage page(612, height);
    const TableRows table = numberedRows(rows);
    if (wish)
        Printouts::printWishList(page, table);
    else
        Printouts::printSearchList(page, table);
    QCOMPARE(page.pages, pages);
    // The template is drawn again on each new page, so there is one grey band per page.
    QCOMPARE(page.of(Kind::Fill).size(), pages); // the template on every page
    for (int i = 0; i < rows; ++i) {
        const auto *op = page.onlyText(QStringLiteral("row %1").arg(i));
        QVERIFY2(op, qPrintable(QStringLiteral("row %1").arg(i)));
        QCOMPARE(op->page, i / perPage);
        // Row 33 on a 700-high page (i = 32): page 32 / 32 = 1, baseline 36 + 20 * 0 = 36, the top
        // row of page 2.
        QCOMPARE(op->y1, 36.0 + 20 * (i % perPage));
        QCOMPARE(op->x1, 3.0);
    }
}

void TestPrintouts::wishRowPlacement()
{
    RecordingPage page(612, 700);
    TableRows rows;
    const QString category = QStringLiteral("Currency - $1,000 (Gold Certificate)"); // 36 characters, 216 wide
    const QString comment(80, QLatin1Char('c'));                                     // 480 wide
    rows.add({category, QStringLiteral("1882"), QStringLiteral("Philadelphia"), QStringLiteral("x"), QString(),
              QString(), QString(), QString(), QString(), comment});
    Printouts::printWishList(page, rows);

    // The texts on page 0 at baseline 36, the first row: category, year, mint mark, comment.
    const QStringList row = page.textsAt(0, 36);
    QCOMPARE(row.size(), 4);
    QCOMPARE(row.at(0), category.left(16)); // 96 of at most 100
    QCOMPARE(row.at(1), QStringLiteral("1882"));
    QCOMPARE(row.at(2), QStringLiteral("Philadelphia")); // made smaller to stay before the line at 200
    QCOMPARE(row.at(3), comment.left(68));               // W - 200 = 412: 68 characters, 408 wide
    const auto texts = page.of(Kind::Text);
    // Index 4 onward: the four headings come first in the recorded text.
    QCOMPARE(texts.at(4).x1, 3.0);
    QCOMPARE(texts.at(5).x1, 103.0);
    QCOMPARE(texts.at(6).x1, 153.0);
    QCOMPARE(texts.at(7).x1, 203.0);
    // "1882" fits its column (24 of 47), so it keeps the page's 12 points.
    QCOMPARE(texts.at(5).size, 12.0);
    QCOMPARE(texts.at(6).size, 7.5);              // 12 characters of 3.75 points: 45 of at most 47
    QVERIFY(!page.onlyText(QStringLiteral("x"))); // other cells are not printed
}

void TestPrintouts::searchRowPlacement()
{
    RecordingPage page(612, 700);
    TableRows rows;
    const QString description(40, QLatin1Char('d')); // 240 wide
    rows.add({description, QStringLiteral("123456789012"), QStringLiteral("12345678"), QStringLiteral("0%"), QString(),
              QString(), QString(), QString(), QString(), QStringLiteral("3")});
    Printouts::printSearchList(page, rows);

    const QStringList row = page.textsAt(0, 36);
    QCOMPARE(row, (QStringList{description.left(25), QStringLiteral("123456789012"), QStringLiteral("12345678"),
                               QStringLiteral("0%")}));
    const auto texts = page.of(Kind::Text);
    QCOMPARE(texts.at(4).x1, 3.0);
    QCOMPARE(texts.at(5).x1, 153.0);
    QCOMPARE(texts.at(6).x1, 213.0);
    QCOMPARE(texts.at(7).x1, 263.0);
    // The counts are made smaller to stay before the lines at 210 and 260.
    QCOMPARE(texts.at(5).size, 9.5);              // 57 of at most 57
    // 8 characters at 11.5 points are 5.75 each: 46. At 12 they would be 48.
    QCOMPARE(texts.at(6).size, 11.5);             // 46 of at most 47
    QVERIFY(!page.onlyText(QStringLiteral("3"))); // the coin type is never printed

    // The percentage column is cut to W - 260.
    RecordingPage narrow(300, 700);
    TableRows wide;
    // A four-cell row, padded to ten by add. Its fourth cell is the percentage.
    wide.add({QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12.345678%")});
    Printouts::printSearchList(narrow, wide);
    // 300 - 260 = 40 points hold six 6-point characters (36), not seven (42). This column is cut
    // at the full size, not shrunk.
    QCOMPARE(narrow.textsAt(0, 36).last(), QStringLiteral("12.345")); // 40 points: six characters
}

// ------------------------------------------------------------ collection

void TestPrintouts::collectionPageBreaks_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pages");
    // clang-format off
    QTest::newRow("empty list: the template alone") << 734 << 0 << 34 << 1;
    // 734 high: baselines 36 to 696 (36 + 20 * 33), 34 rows.
    QTest::newRow("734 high: 34 rows on one page") << 734 << 34 << 34 << 1;
    QTest::newRow("734 high: the 35th row begins page 2") << 734 << 35 << 34 << 2;
    QTest::newRow("734 high: 68 rows, no empty page") << 734 << 68 << 34 << 2;
    // Letter holds 37 rows, baselines 36 to 756, so the 38th starts page 2.
    QTest::newRow("Letter: 37 rows a page") << 792 << 38 << 37 << 2;
    QTest::newRow("50 high: one row a page") << 50 << 3 << 1 << 3;
    // A 20-high page cannot hold a row's baseline of 36, yet each row still gets its own page.
    QTest::newRow("20 high: one row a page") << 20 << 2 << 1 << 2;
    // clang-format on
}

void TestPrintouts::collectionPageBreaks()
{
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(int, perPage);
    QFETCH(int, pages);

    RecordingPage page(612, height);
    TableRows table;
    for (int i = 0; i < rows; ++i)
        table.add(coinRow(QStringLiteral("row %1").arg(i)));
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);

    QCOMPARE(page.pages, pages);
    // One template, and so one grey band, per page.
    QCOMPARE(page.of(Kind::Fill).size(), pages);
    QCOMPARE(ruleYs(page, -1).size(), rows); // one line under each row, no rules
    for (int i = 0; i < rows; ++i) {
        const auto *op = page.onlyText(QStringLiteral("row %1").arg(i));
        QVERIFY(op);
        QCOMPARE(op->page, i / perPage);
        QCOMPARE(op->y1, 36.0 + 20 * (i % perPage));
    }
    // Under each one-line row, 4 points below its baseline, across the page.
    const auto lines = page.of(Kind::Line);
    int under = 0;
    for (const auto &op : lines) {
        if (op.y1 != op.y2)
            continue;
        // under counts lines across all pages, so under % perPage is the row's place on its page;
        // the first line is at 40, 4 below baseline 36.
        QCOMPARE(op.y1, 40.0 + 20 * (under % perPage));
        QCOMPARE(op.x1, 0.0);
        // The collection's row lines run to the full width (612), unlike the template rules, which
        // end at width - 1.
        QCOMPARE(op.x2, 612.0);
        ++under;
    }
    QCOMPARE(page.textSize(), 12.0);
}

void TestPrintouts::collectionCellSizesAndPlaces_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("x");
    // Letter width: lines after the columns at 140, 183, 220, 263, 312, 367, 422.
    // clang-format off
    QTest::newRow("year at P1 + 5") << 1 << QStringLiteral("1950") << 12.0 << 145.0;
    // The mint column runs from 183 to 220, centre 201.5. "CC" is 12 wide at 12 points: 201.5 - 6
    // = 195.5, truncated to 195.
    QTest::newRow("two-character mint mark: base size, centred") << 2 << QStringLiteral("CC") << 12.0 << 195.0;
    // Three characters drop to 10 points, 15 wide: 201.5 - 7.5 = 194.
    QTest::newRow("three-character mint mark: 2 points smaller") << 2 << QStringLiteral("CCC") << 10.0 << 194.0;
    // An empty text has no width, so it starts at the centre, 201.5 truncated to 201.
    QTest::newRow("empty mint mark") << 2 << QString() << 12.0 << 201.0;
    // P4 is 263: 263 - 2 - 12 (two characters at 6) = 249.
    QTest::newRow("quantity right-aligned 2 before P4") << 3 << QStringLiteral("12") << 12.0 << 249.0;
    // The grade column runs from 263 to 312, centre 287.5. Three characters at 12 points are 18
    // wide: 287.5 - 9 = 278.5, giving 278.
    QTest::newRow("three-character grade: base size") << 4 << QStringLiteral("MS6") << 12.0 << 278.0;
    // Four characters at 10 points are 20 wide: 287.5 - 10 = 277.5, giving 277.
    QTest::newRow("four-character grade: 2 points smaller") << 4 << QStringLiteral("MS-6") << 10.0 << 277.0;
    // P6 is 367: 367 - 1 - 36 (six characters at 6) = 330.
    QTest::newRow("cost right-aligned 1 before P6") << 5 << QStringLiteral("$99.00") << 12.0 << 330.0;
    // P7 is 422: 422 - 2 - 36 = 384.
    QTest::newRow("value right-aligned 2 before P7") << 6 << QStringLiteral("$99.00") << 12.0 << 384.0;
    // The comment starts at P7 + 2 = 424, at 8 points, on baseline 33 instead of the row's 36.
    QTest::newRow("one-line comment at 8 points, 3 above") << 9 << QStringLiteral("Nice luster") << 8.0 << 424.0;
    // clang-format on
}

void TestPrintouts::collectionCellSizesAndPlaces()
{
    QFETCH(int, cell);
    QFETCH(QString, text);
    QFETCH(double, size);
    QFETCH(double, x);

    RecordingPage page(612, 792);
    TableRows table;
    QStringList cells = coinRow(QStringLiteral("Lincoln Cents"));
    cells[cell] = text;
    table.add(cells);
    // A second row with a one-line comment. It shows whether a size chosen for the first row is
    // carried over.
    table.add(coinRow(QStringLiteral("next"), QStringLiteral("n")));
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);

    // The row's texts after the eight headings, in the order drawn.
    const auto texts = page.of(Kind::Text);
    const int drawn[] = {0, 1, 2, 3, 4, 5, 6, 9};
    // The eight headings come first; then the row's cells in the order 0 to 6, then 9. The loop
    // counts how many are drawn before the chosen cell.
    int at = 8;
    for (int c : drawn) {
        if (c == cell)
            break;
        ++at;
    }
    const auto &op = texts.at(at);
    QCOMPARE(op.text, text);
    QCOMPARE(op.size, size);
    QCOMPARE(op.x1, x);
    QCOMPARE(op.y1, cell == 9 ? 33.0 : 36.0);
    // Whatever the row needed, the next row starts at the base size.
    const auto *nextCategory = page.onlyText(QStringLiteral("next"));
    QVERIFY(nextCategory);
    QCOMPARE(nextCategory->size, 12.0);
    // One-line row, so the next baseline is 36 + 20 = 56.
    QCOMPARE(nextCategory->y1, 56.0);
    QCOMPARE(page.textSize(), 12.0);
}

// Amounts that fit their columns at the sizes their thresholds give; wider
// ones are in narrowCellsShrinkThenCut.
void TestPrintouts::collectionAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("costSize");
    QTest::addColumn<double>("valueSize");
    // clang-format off
    QTest::newRow("99.00") << QStringLiteral("$99.00") << 12.0 << 12.0;
    QTest::newRow("99.50 exceeds 99") << QStringLiteral("$99.50") << 11.0 << 12.0;
    QTest::newRow("999.00 does not exceed 999") << QStringLiteral("$999.00") << 11.0 << 12.0;
    QTest::newRow("999.50") << QStringLiteral("$999.50") << 10.0 << 10.0;
    QTest::newRow("1,000.00") << QStringLiteral("$1,000.00") << 10.0 << 10.0;
    QTest::newRow("1,234.56") << QStringLiteral("$1,234.56") << 10.0 << 10.0;
    QTest::newRow("10,000.00 exceeds 9999") << QStringLiteral("$10,000.00") << 9.0 << 9.0;
    QTest::newRow("12,345.00 without the sign") << QStringLiteral("12,345.00") << 9.0 << 9.0;
    // 999,999 is still above 9999 and gets 9, three points below 12.
    QTest::newRow("six figures at 3 points smaller") << QStringLiteral("$999,999.00") << 9.0 << 9.0;
    // Text without a number counts as 0, and so do the empty text and negative amounts: all keep
    // 12.
    QTest::newRow("no number counts as 0") << QStringLiteral("ten") << 12.0 << 12.0;
    QTest::newRow("empty") << QString() << 12.0 << 12.0;
    QTest::newRow("below 0") << QStringLiteral("-$5,000") << 12.0 << 12.0;
    // clang-format on
}

void TestPrintouts::collectionAmounts()
{
    QFETCH(QString, text);
    QFETCH(double, costSize);
    QFETCH(double, valueSize);

    RecordingPage page(612, 792);
    TableRows table;
    QStringList cells = coinRow(QStringLiteral("Lincoln Cents"));
    cells[5] = text;
    cells[6] = text;
    table.add(cells);
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);
    const auto texts = page.of(Kind::Text);
    const auto &cost = texts.at(8 + 5);
    const auto &value = texts.at(8 + 6);
    QCOMPARE(cost.text, text); // drawn as the list shows it
    QCOMPARE(cost.size, costSize);
    QCOMPARE(value.size, valueSize);
    // The expected widths use RecordingPage::charWidth, each character half the size wide.
    const double costWidth = text.size() * RecordingPage::charWidth(costSize);
    const double valueWidth = text.size() * RecordingPage::charWidth(valueSize);
    // Cost ends at 366: "$99.50" at 11 points is 6 * 5.5 = 33, so 366 - 33 = 333.
    QCOMPARE(cost.x1, std::trunc(366 - costWidth));
    // Value ends at 421 and moves one more point left: "$99.00" at 12 is 36 wide, so trunc(421 -
    // 36) - 1 = 384, as in collectionCellSizesAndPlaces.
    QCOMPARE(value.x1, std::trunc(421 - valueWidth) - 1);
    QCOMPARE(page.textSize(), 12.0);
}

void TestPrintouts::collectionCategoryIsCut()
{
    RecordingPage page(612, 792);
    TableRows table;
    table.add(coinRow(QStringLiteral("Currency - $10,000 (Gold Certificate)"))); // 37 characters
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);
    // trunc(612 * 23 / 100) = 140: 23 characters of 6 points.
    const auto category = page.of(Kind::Text).at(8);
    QCOMPARE(category.text, QStringLiteral("Currency - $10,000 (Gol"));
    QCOMPARE(category.x1, 3.0);
    // The category column cuts its text at 12 points; it is not shrunk.
    QCOMPARE(category.size, 12.0);
}

void TestPrintouts::narrowCellsShrinkThenCut_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("size"); // the size drawn at
    QTest::addColumn<QString>("drawn");
    // Letter width, characters half the size wide. The room of each column
    // for its placing: mint mark 33, grade 45, cost 52, value 51 (collection);
    // year and mint mark 47 (wish list); searched 57, found 47 (searches).
    const QString huge = QStringLiteral("$123,456,789,012.00");
    // clang-format off
    QTest::newRow("mint mark that fits: its size") << "collection" << 2 << "CC" << 12.0 << "CC";
    // 11 characters at 6 points are exactly 33.
    QTest::newRow("long mint mark: just fits at the least size") << "collection" << 2 << "Carson City" << 6.0 << "Carson City";
    // "VDB VF-30" starts at 10, the four-or-more-character grade size: 9 * 5 = 45, exactly its
    // room.
    QTest::newRow("grade exactly as wide as its room: its size") << "collection" << 4 << "VDB VF-30" << 10.0 << "VDB VF-30";
    // 10 characters: 50 at 10 points is over 45, and 45 at 9 fits.
    QTest::newRow("grade over its room: smaller") << "collection" << 4 << "PR-70 DCAM" << 9.0 << "PR-70 DCAM";
    QTest::newRow("grade that needs the least size") << "collection" << 4 << "PR-70 DCAM CAC+" << 6.0 << "PR-70 DCAM CAC+";
    // One more character is 48 at the least size, over 45, so the text is cut back to 15
    // characters (45).
    QTest::newRow("grade below the least size: cut") << "collection" << 4 << "PR-70 DCAM CAC++" << 6.0 << "PR-70 DCAM CAC+";
    QTest::newRow("empty grade") << "collection" << 4 << "" << 12.0 << "";
    // The cost's threshold gives 10 points: 9 * 5 = 45, within 52.
    QTest::newRow("cost that fits: its size") << "collection" << 5 << "$1,234.56" << 10.0 << "$1,234.56";
    // 13 characters start at 9 (58.5, too wide) and shrink to 8: 13 * 4 = 52.
    QTest::newRow("cost made exactly as wide as its room") << "collection" << 5 << "$7,590,020.00" << 8.0 << "$7,590,020.00";
    QTest::newRow("empty cost") << "collection" << 5 << "" << 12.0 << "";
    // 19 characters at 6 points are 57, over 52; 17 of them are 51.
    QTest::newRow("huge cost: cut at the least size") << "collection" << 5 << huge << 6.0 << huge.left(17);
    // Above 99999 the value starts at 9: 11 * 4.5 = 49.5, within its 51.
    QTest::newRow("value that fits: its size") << "collection" << 6 << "$234,567.89" << 9.0 << "$234,567.89";
    QTest::newRow("huge value: cut at the least size") << "collection" << 6 << huge << 6.0 << huge.left(17);
    QTest::newRow("wish list: year that fits") << "wish" << 1 << "1882" << 12.0 << "1882";
    // 9 characters are 54 at 12 points. 47.25 at 10.5 is still over 47, and 45 at 10 fits: sizes
    // step by half a point.
    QTest::newRow("wish list: years") << "wish" << 1 << "1882-1885" << 10.0 << "1882-1885";
    QTest::newRow("wish list: empty year") << "wish" << 1 << "" << 12.0 << "";
    QTest::newRow("wish list: long mint mark") << "wish" << 2 << "Philadelphia" << 7.5 << "Philadelphia";
    QTest::newRow("searches: count made exactly as wide as its room") << "search" << 1 << "123456789012" << 9.5 << "123456789012";
    // 20 digits are 60 at 6 points, over 57; 19 digits are exactly 57.
    QTest::newRow("searches: huge count cut") << "search" << 1 << "12345678901234567890" << 6.0 << "1234567890123456789";
    QTest::newRow("searches: found count smaller") << "search" << 2 << "12345678" << 11.5 << "12345678";
    QTest::newRow("searches: found count that fits") << "search" << 2 << "0" << 12.0 << "0";
    // clang-format on
}

void TestPrintouts::narrowCellsShrinkThenCut()
{
    QFETCH(QString, list);
    QFETCH(int, cell);
    QFETCH(QString, text);
    QFETCH(double, size);
    QFETCH(QString, drawn);

    RecordingPage page(612, 792);
    QStringList row = list == QLatin1String("collection") ? coinRow(QStringLiteral("Lincoln Cents"))
                                                          : QStringList{QStringLiteral("a"), QStringLiteral("1950"),
                                                                        QStringLiteral("D"), QStringLiteral("1")};
    row[cell] = text;
    const QMap<int, PrintedCell> cells = printNarrowCells(page, list, row);
    QVERIFY(cells.contains(cell));
    const PrintedCell &printed = cells.value(cell);
    QCOMPARE(printed.text.text, drawn);
    QCOMPARE(printed.text.size, size);
    QVERIFY2(printed.withinRules(), qPrintable(printed.describe()));
    // Whatever size the cell needed, the page is back at 12 afterwards.
    QCOMPARE(page.textSize(), 12.0);
}

void TestPrintouts::narrowCellsStayWithinTheirRules_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<int>("cell");        // the cell looked at most closely
    QTest::addColumn<double>("ruleSize"); // the size its printout gives it
    QTest::addColumn<bool>("fits");       // whether it lies within its column at that size

    // Each helper varies only the narrow cells and keeps the other cells ordinary.
    auto coin = [](const QString &mint, const QString &grade, const QString &cost, const QString &value) {
        return coinRow(QStringLiteral("Lincoln Cents"), QStringLiteral("Nice luster"), mint, grade, cost, value);
    };
    auto wish = [](const QString &year, const QString &mint) {
        return QStringList{QStringLiteral("Morgan Dollars"), year, mint};
    };
    auto search = [](const QString &searched, const QString &found) {
        return QStringList{QStringLiteral("Wheat cents in change"), searched, found, QStringLiteral("1%")};
    };
    const QString huge = QStringLiteral("$123,456,789,012.00");
    const QString d = QStringLiteral("D"), ms = QStringLiteral("MS-65"), one = QStringLiteral("$1.00");
    // clang-format off
    QTest::newRow("an ordinary row keeps its sizes") << "collection" << coin("CC", ms, "$1,234.56", "$2,000.00") << 5 << 10.0 << true;
    // With real font widths this cost does not fit at its threshold size of 9, so it must come out
    // smaller.
    QTest::newRow("cost $7,590,020.00") << "collection" << coin(d, ms, "$7,590,020.00", one) << 5 << 9.0 << false;
    QTest::newRow("cost $123,456.78") << "collection" << coin(d, ms, "$123,456.78", one) << 5 << 9.0 << false;
    QTest::newRow("value $234,567.89 beside cost $123,456.78") << "collection" << coin(d, ms, "$123,456.78", "$234,567.89") << 6 << 9.0 << false;
    QTest::newRow("huge cost") << "collection" << coin(d, ms, huge, one) << 5 << 9.0 << false;
    QTest::newRow("huge value beside a huge cost") << "collection" << coin(d, ms, huge, huge) << 6 << 9.0 << false;
    // An empty cell keeps the base 12 and is drawn as it is.
    QTest::newRow("empty cost") << "collection" << coin(d, ms, "", one) << 5 << 12.0 << true;
    QTest::newRow("grade VDB VF-30") << "collection" << coin(d, "VDB VF-30", one, one) << 4 << 10.0 << false;
    QTest::newRow("grade PR-70 DCAM") << "collection" << coin(d, "PR-70 DCAM", one, one) << 4 << 10.0 << false;
    QTest::newRow("empty grade") << "collection" << coin(d, "", one, one) << 4 << 12.0 << true;
    QTest::newRow("mint mark CC") << "collection" << coin("CC", ms, one, one) << 2 << 12.0 << true;
    QTest::newRow("mint mark Carson City") << "collection" << coin("Carson City", ms, one, one) << 2 << 10.0 << false;
    QTest::newRow("wish list: a year") << "wish" << wish("1909", "S") << 1 << 12.0 << true;
    QTest::newRow("wish list: years") << "wish" << wish("1882-1885", "S") << 1 << 12.0 << false;
    QTest::newRow("wish list: mint mark Philadelphia") << "wish" << wish("1921", "Philadelphia") << 2 << 12.0 << false;
    QTest::newRow("searches: 250 searched, 3 found") << "search" << search("250", "3") << 1 << 12.0 << true;
    QTest::newRow("searches: searched 123456789012") << "search" << search("123456789012", "3") << 1 << 12.0 << false;
    QTest::newRow("searches: found 12345678") << "search" << search("250", "12345678") << 2 << 12.0 << false;
    QTest::newRow("searches: huge counts") << "search" << search("12345678901234567890", "12345678901234567890") << 2 << 12.0 << false;
    // clang-format on
}

// The widths of the page's default font, measured on a PDF page as a print
// job measures them.
void TestPrintouts::narrowCellsStayWithinTheirRules()
{
    QFETCH(QString, list);
    QFETCH(QStringList, row);
    QFETCH(int, cell);
    QFETCH(double, ruleSize);
    QFETCH(bool, fits);

    // The PDF is written only so that its page can supply font measures.
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("measures.pdf")));
    letterWithoutMargins(writer);
    PainterPage measures(&writer);
    QVERIFY(measures.isActive());
    // Records the ops as before, but with the PDF page supplying the text widths.
    RecordingPage page(612, 792, &measures);
    const QMap<int, PrintedCell> cells = printNarrowCells(page, list, row);
    // Printing is done, so the PDF page can be finished.
    measures.finish();

    // Every narrow cell of the list was found between its two lines.
    QCOMPARE(cells.size(), narrowCells(list).size());
    for (const PrintedCell &printed : cells)
        QVERIFY2(printed.withinRules(), qPrintable(printed.describe()));
    const PrintedCell &printed = cells.value(cell);
    const QString text = row.value(cell);
    if (fits) {
        QCOMPARE(printed.text.size, ruleSize);
        QCOMPARE(printed.text.text, text);
        return;
    }
    // A cell that did not fit is drawn smaller than its threshold size, but never below
    // LeastTextSize.
    QVERIFY2(printed.text.size < ruleSize, qPrintable(printed.describe()));
    QVERIFY2(printed.text.size >= Printouts::LeastTextSize, qPrintable(printed.describe()));
    // Whole, or cut from its end at the least size.
    if (printed.text.text != text) {
        QCOMPARE(printed.text.size, Printouts::LeastTextSize);
        // A cut text is always a leading part of the original, and only happens at the least size.
        QVERIFY2(text.startsWith(printed.text.text), qPrintable(printed.describe()));
    }
}

void TestPrintouts::collectionComments_data()
{
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("nextBaseline");
    // Letter: the wrap width is 612 * 31 / 100 - 4 = 185.72; at 8 points a
    // character is 4 wide, so 46 fit on a line; lines are 10 apart.
    const QString fits(46, QLatin1Char('a'));
    // 47 characters at 4 points are 188, over 185.72, so the last one wraps.
    const QString over(47, QLatin1Char('b'));
    // clang-format off
    QTest::newRow("46 characters: one line, row 20 high") << fits << QStringList{fits} << 56.0;
    // Two lines: baselines 27 and 37. The next row's baseline is 36 + 20 + 2 = 58.
    QTest::newRow("47 characters: wrapped in two lines") << over << QStringList{over.left(46), over.mid(46)} << 58.0;
    QTest::newRow("a line break wraps a short comment") << QStringLiteral("one\ntwo") << QStringList{QStringLiteral("one"), QStringLiteral("two")} << 58.0;
    // 230 = 5 * 46, five full lines: the next baseline is 36 + 50 + 2 = 88.
    QTest::newRow("five lines") << QString(230, QLatin1Char('e')) << QStringList(5, QString(46, QLatin1Char('e'))) << 88.0;
    // The empty comment is drawn as one empty line at the one-line place.
    QTest::newRow("empty comment") << QString() << QStringList{QString()} << 56.0;
    // clang-format on
}

void TestPrintouts::collectionComments()
{
    QFETCH(QString, comment);
    QFETCH(QStringList, lines);
    QFETCH(double, nextBaseline);

    RecordingPage page(612, 792);
    TableRows table;
    table.add(coinRow(QStringLiteral("first"), comment));
    table.add(coinRow(QStringLiteral("second")));
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);

    QList<RecordingPage::Op> drawn;
    for (const auto &op : page.of(Kind::Text))
        if (op.x1 == 424 && op.y1 < nextBaseline - 10)
            drawn << op;
    if (lines.size() == 1) {
        // One line, 3 points above the baseline.
        QCOMPARE(drawn.size(), 1);
        QCOMPARE(drawn.first().text, lines.first());
        QCOMPARE(drawn.first().y1, 33.0);
    } else {
        QCOMPARE(drawn.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QCOMPARE(drawn.at(i).text, lines.at(i));
            QCOMPARE(drawn.at(i).y1, 27.0 + 10 * i); // first baseline 9 above the row's
            QCOMPARE(drawn.at(i).size, 8.0);
        }
    }
    QCOMPARE(page.onlyText(QStringLiteral("second"))->y1, nextBaseline);
    const QList<double> under = ruleYs(page);
    // The line under the first row sits 16 above the next baseline: 40 for a one-line row, and 42
    // for two lines, 5 below the last comment baseline of 37.
    QCOMPARE(under.first(), nextBaseline - 16);
    // None of these rows reach the bottom of a Letter page.
    QCOMPARE(page.pages, 1);
}

void TestPrintouts::collectionRowIsNeverSplit()
{
    // 33 one-line rows bring the baseline to 696; a row with a five-line
    // comment needs 52 more points and the page is 734 high: the whole row,
    // not only its comment, begins page 2.
    RecordingPage page(612, 734);
    TableRows table;
    for (int i = 0; i < 33; ++i)
        table.add(coinRow(QStringLiteral("row %1").arg(i)));
    // 230 characters wrap into five 46-character lines at 8 points.
    table.add(coinRow(QStringLiteral("tall"), QString(230, QLatin1Char('t')), QStringLiteral("S"),
                      QStringLiteral("VF-20"), QStringLiteral("$5.00"), QStringLiteral("$7.00")));
    table.add(coinRow(QStringLiteral("after")));
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);

    QCOMPARE(page.pages, 2);
    for (const QString &cell : {QStringLiteral("tall"), QStringLiteral("S"), QStringLiteral("VF-20"),
                                QStringLiteral("$5.00"), QStringLiteral("$7.00")}) {
        const auto *op = page.onlyText(cell);
        QVERIFY2(op, qPrintable(cell));
        // Page index 1 at baseline 36: the tall row's cells moved to the top of the second page
        // along with its comment.
        QCOMPARE(op->page, 1);
        QCOMPARE(op->y1, 36.0);
    }
    int commentLines = 0;
    for (const auto &op : page.of(Kind::Text, 1))
        if (op.text == QString(46, QLatin1Char('t'))) {
            // The comment lines keep their 27, 37, and so on placing on the new page.
            QCOMPARE(op.y1, 27.0 + 10 * commentLines);
            ++commentLines;
        }
    QCOMPARE(commentLines, 5);
    QCOMPARE(page.onlyText(QStringLiteral("after"))->page, 1);
    QCOMPARE(page.onlyText(QStringLiteral("after"))->y1, 88.0); // trunc(36 + 50 + 2)
    // Page 1 ends with the 33 rows and their lines, nothing of the tall row.
    QCOMPARE(ruleYs(page, 0).size(), 33);
    // The last row on page 1 has baseline 36 + 20 * 32 = 676, and its line is at 680.
    QCOMPARE(ruleYs(page, 0).last(), 680.0);
}

void TestPrintouts::collectionCommentTallerThanAPage()
{
    // 200 high: lines 10 apart from baseline 27 leave room for 16 lines a
    // page (36 + 160 + 2 < 200). A 40-line comment goes on over three pages.
    RecordingPage page(612, 200);
    TableRows table;
    table.add(coinRow(QStringLiteral("short")));
    QString comment;
    for (int i = 0; i < 40; ++i)
        comment += QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + QString(44, QLatin1Char('.'));
    table.add(coinRow(QStringLiteral("long"), comment));
    table.add(coinRow(QStringLiteral("after")));
    QList<int> widths(9, 0), pixels(9, 0);
    Printouts::printCollectionList(page, table, widths, pixels);

    // The long row begins a page of its own; its lines go on in order and
    // none runs off a page.
    QCOMPARE(page.onlyText(QStringLiteral("long"))->page, 1);
    int line = 0;
    for (const auto &op : page.of(Kind::Text)) {
        // Comment lines only: x 424 and 46 characters long. This leaves out the one-character
        // blanks and the other rows' texts.
        if (op.x1 != 424 || op.text.size() != 46)
            continue;
        QCOMPARE(op.text.left(2), QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0')));
        QCOMPARE(op.page, 1 + line / 16);
        QCOMPARE(op.y1, 27.0 + 10 * (line % 16));
        QVERIFY(op.y1 < 200);
        ++line;
    }
    QCOMPARE(line, 40);
    QCOMPARE(page.pages, 4); // 16 + 16 + 8 lines, then "after" fits below them
    const auto *after = page.onlyText(QStringLiteral("after"));
    QCOMPARE(after->page, 3);
    // The last 8 lines end at baseline 97 on page 3, and "after" follows at trunc(36 + 80 + 2).
    QCOMPARE(after->y1, 118.0); // trunc(36 + 80 + 2)
    // The row's line comes once, under the end of its comment.
    QCOMPARE(ruleYs(page, 1).size(), 0);
    QCOMPARE(ruleYs(page, 2).size(), 0);
    // 102 is 5 below the last comment baseline of 97, and 122 is 4 below "after"'s 118.
    QCOMPARE(ruleYs(page, 3), (QList<double>{102.0, 122.0}));
}

// ------------------------------------------------------------------ rows

void TestPrintouts::listModelRowsInShownOrder()
{
    MainListModel model;
    for (const char *name : {"a", "b", "c", "d"})
        model.AddRow(QString::fromLatin1(name));
    // Row 2, column 9: the comment of "c". The test reads it back through the rows, at its shown
    // position 1.
    model.SetCell(2, 9, QStringLiteral("comment c"));
    const ListModelRows all(model);
    QCOMPARE(all.count(), 4);
    QCOMPARE(all.cell(3, 0), QStringLiteral("d"));
    // Shows model rows 0 and 2 in the order given: shown row 1 is model row 2.
    const ListModelRows shown(model, {0, 2});
    QCOMPARE(shown.count(), 2);
    QCOMPARE(shown.cell(1, 0), QStringLiteral("c"));
    QCOMPARE(shown.cell(1, 9), QStringLiteral("comment c"));
    // An empty index list gives no rows, not the whole model.
    const ListModelRows none(model, {});
    QCOMPARE(none.count(), 0);

    RecordingPage page(612, 700);
    Printouts::printWishList(page, shown);
    // Shown row 0 ("a") prints at baseline 36 and shown row 1 ("c") at 56; "b" and "d" are not
    // printed.
    QCOMPARE(page.textsAt(0, 36).first(), QStringLiteral("a"));
    QCOMPARE(page.textsAt(0, 56).first(), QStringLiteral("c"));
    QVERIFY(!page.onlyText(QStringLiteral("b")));
    QVERIFY(!page.onlyText(QStringLiteral("d")));
}

// ------------------------------------------------------- real painting

void TestPrintouts::printoutsToPdf_data()
{
    QTest::addColumn<QString>("printout");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // Letter without margins: 36 rows a page in the ruled lists, 37 in the
    // collection (one-line comments).
    // clang-format off
    QTest::newRow("blank form") << "blank" << 0 << 1;
    QTest::newRow("empty collection") << "collection" << 0 << 1;
    QTest::newRow("collection, 37 rows") << "collection" << 37 << 1;
    QTest::newRow("collection, 38 rows") << "collection" << 38 << 2;
    // 37 rows a page: 27 full pages hold 999, and the 1000th starts page 28.
    QTest::newRow("collection, 1000 rows") << "collection" << 1000 << 28;
    QTest::newRow("wish list, 36 rows") << "wish" << 36 << 1;
    QTest::newRow("wish list, 37 rows") << "wish" << 37 << 2;
    QTest::newRow("searches, 0 rows") << "search" << 0 << 1;
    // 36 rows a page: 36 + 36 + 1.
    QTest::newRow("searches, 73 rows") << "search" << 73 << 3;
    // clang-format on
}

void TestPrintouts::printoutsToPdf()
{
    QFETCH(QString, printout);
    QFETCH(int, rows);
    QFETCH(int, pages);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    TableRows table;
    // Every row has a four-figure cost and a five-figure value, so the narrow cells shrink on real
    // pages too.
    for (int i = 0; i < rows; ++i)
        table.add(coinRow(QStringLiteral("Lincoln Cents %1").arg(i), QStringLiteral("Nice luster"), QStringLiteral("D"),
                          QStringLiteral("MS-65"), QStringLiteral("$1,234.50"), QStringLiteral("$12,000.00")));
    {
        // Inside its own block, so the writer and the page are gone before the file is opened
        // below.
        QPdfWriter writer(file);
        letterWithoutMargins(writer);
        PainterPage page(&writer);
        QVERIFY(page.isActive());
        // 612 by 792 points: Letter with the zero margins set just before.
        QCOMPARE(page.width(), 612);
        QCOMPARE(page.height(), 792);
        QList<int> widths(9, 0), pixels(9, 0);
        if (printout == QLatin1String("blank"))
            Printouts::printBlankForm(page);
        else if (printout == QLatin1String("collection"))
            Printouts::printCollectionList(page, table, widths, pixels);
        else if (printout == QLatin1String("wish"))
            Printouts::printWishList(page, table);
        else
            Printouts::printSearchList(page, table);
        // finish reports success; a page that never began painting returns false (see
        // pdfThatCannotBeWrittenFails).
        QVERIFY(page.finish());
        QCOMPARE(page.pageCount(), pages);
    }
    QCOMPARE(pdfPages(file), pages);
    // Every page is a Letter page.
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // One MediaBox of 612 by 792 per page. An optional ".0" suffix is accepted on each number.
    static const QRegularExpression letter(QStringLiteral("/MediaBox \\[0 0 612(\\.0+)? 792(\\.0+)?\\]"));
    int letters = 0;
    // The file is read as Latin-1, so its bytes map one to one to characters and the match runs
    // over the whole file.
    for (auto it = letter.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext(); it.next())
        ++letters;
    QCOMPARE(letters, pages);
}

void TestPrintouts::pdfThatCannotBeWrittenFails()
{
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("missing/folder/out.pdf")));
    // The folder does not exist, so QPainter::begin fails with this warning. Qt Test fails the
    // test if the expected message is not emitted.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    PainterPage page(&writer);
    QVERIFY(!page.isActive());
    // A page that never started cannot be finished successfully.
    QVERIFY(!page.finish());
}

void TestPrintouts::picturePagesDrawOnTheDotGrid()
{
    // At 72 dots per inch a point is a dot: the border covers the outermost
    // dots, a rule at y covers the dots of row y, the band those above 20.
    PainterPage page(QSizeF(612, 792), 72);
    QVERIFY(page.isActive());
    Printouts::printBlankForm(page);
    QVERIFY(page.finish());
    // One picture per page, and the blank form has one page.
    const QList<QImage> pictures = page.pictures();
    QCOMPARE(pictures.size(), 1);
    const QImage &image = pictures.first();
    QCOMPARE(image.size(), QSize(612, 792));
    auto at = [&image](int x, int y) { return QColor(image.pixel(x, y)); };
    QCOMPARE(at(0, 400), QColor(Qt::black));   // left border
    QCOMPARE(at(611, 400), QColor(Qt::black)); // right border
    QCOMPARE(at(40, 791), QColor(Qt::black));  // bottom border
    // Between the rules at 20 and 40 the page is left white.
    QCOMPARE(at(40, 30), QColor(Qt::white));   // inside a band
    QCOMPARE(at(40, 40), QColor(Qt::black));   // the rule at 40
    QCOMPARE(at(76, 30), QColor(Qt::black));   // the first column line
    // The column line at 76 covers dot 76 only, so dot 75 next to it stays white.
    QCOMPARE(at(75, 30), QColor(Qt::white));
    QCOMPARE(at(60, 10), QColor(200, 200, 200)); // the heading band, away from its text
    // The rule at 20 is drawn after the band, so it shows over the band's lower edge.
    QCOMPARE(at(60, 20), QColor(Qt::black));     // the rule under the band
}

void TestPrintouts::painterPageWrapsWithinTheWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("minLines");
    QTest::addColumn<QString>("joined"); // the lines joined by blanks
    const QString words = QStringLiteral("Small rim ding at 3 o'clock. Holder's scratched, coin is fine. Ex O'Brien "
                                         "collection. Rainbow toning, very pretty.");
    // clang-format off
    QTest::newRow("words at the comment column's width") << words << 185.72 << 3 << words;
    // The joined value is empty, so the test checks instead that all the characters survive the
    // breaks.
    QTest::newRow("a word wider than the width is broken") << QStringLiteral("Supercalifragilisticexpialidocious") << 40.0 << 3 << QString();
    // Each of "\r\n", "\r" and "\n" ends a line, giving four lines.
    QTest::newRow("line ends kept") << QStringLiteral("one\r\ntwo\rthree\nfour") << 185.72 << 4 << QStringLiteral("one two three four");
    QTest::newRow("empty text: one empty line") << QString() << 100.0 << 1 << QString();
    // At width 0 nothing fits, so each line takes a single character.
    QTest::newRow("width 0: a character a line") << QStringLiteral("abc") << 0.0 << 3 << QString();
    // clang-format on
}

void TestPrintouts::painterPageWrapsWithinTheWidth()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, minLines);
    QFETCH(QString, joined);
    // A 300-dot picture page at 8 points, so the wrapping is measured with that page's font.
    PainterPage page(QSizeF(612, 792), 300);
    page.setTextSize(8);
    const QStringList lines = page.wrapText(text, width);
    QVERIFY2(lines.size() >= minLines, qPrintable(lines.join(QLatin1Char('|'))));
    for (const QString &line : lines)
        if (line.size() > 1)
            QVERIFY2(page.textWidth(line) <= width + 0.01, qPrintable(line));
    if (!joined.isEmpty())
        QCOMPARE(lines.join(QLatin1Char(' ')), joined);
    else
        QCOMPARE(lines.join(QString()), QString(text).remove(QLatin1Char(' ')));
    // At 8 points a line must be taller than the text size and shorter than 12.
    QVERIFY(page.lineHeight() > 8 && page.lineHeight() < 12);
    page.finish();
}

void TestPrintouts::painterPageDrawsLineEndsAsBlanks()
{
    PainterPage page(QSizeF(612, 792), 72);
    // A "\n" measures as one blank, and so does a "\r\n" pair.
    QCOMPARE(page.textWidth(QStringLiteral("one\ntwo")), page.textWidth(QStringLiteral("one two")));
    QCOMPARE(page.textWidth(QStringLiteral("one\r\ntwo")), page.textWidth(QStringLiteral("one two")));
    // The width allows "one t", and the result keeps the original "\r\n" rather than a blank: the
    // pair is measured as one blank but stays in the text as it was.
    QCOMPARE(
        Printouts::FitText2Width(int(page.textWidth(QStringLiteral("one t"))) + 1, page, QStringLiteral("one\r\ntwo")),
        QStringLiteral("one\r\nt"));
    page.finish();
}

// Creates the application object Qt Test needs and runs the slots. The .moc include supplies the
// Q_OBJECT code for a class declared in this .cpp file.
QTEST_MAIN(TestPrintouts)
#include "tst_printouts.moc"
