// The main list's formats (money, share of finds, category and coin-type
// names) and its row painting.
#include "mainwindow/ListFormats.h"
#include "mainwindow/RowPainter.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QtMath>

namespace {

// Fill colour of every blank canvas. A pixel still this colour after painting was not drawn on,
// which is how rowsBeyondTheLastStayUntouched and the margin comparisons catch stray or missing
// drawing.
const QColor Sentinel(1, 2, 3);
// Alternate colour used unless a test passes its own. Odd rows with no tag start their gradient at
// it (239,255,239) and end 25 lower in each channel (214,230,214).
const QColor DefaultAlt(239, 255, 239);

// Gives a colour as "r,g,b", the same text the tags use, so a failure shows readable channel
// values; alpha is left out.
QString rgb(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// QImage::pixel takes device pixel coordinates, so on images with a device pixel ratio this reads
// single device pixels, not logical ones.
QString rgbAt(const QImage &img, int x, int y)
{
    return rgb(QColor(img.pixel(x, y)));
}

// RGB32 has no alpha channel, so whole-image and pixel comparisons involve only red, green and
// blue.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Sentinel);
    return img;
}

// Paints one cell with the code under test at the origin of a fresh w by h canvas, as row `row` of
// rowCount rows.
QImage render(int w, int h, int row, int rowCount, const QString &tag, const QColor &alt = DefaultAlt)
{
    QImage img = blank(w, h);
    QPainter p(&img);
    paintRowBackground(p, w, h, row, rowCount, tag, alt);
    return img;
}

// The background drawn the slow, plain way: H + 1 lines, then the four border lines.
void referenceBackground(QPainter &g, int W, int H, int row, int rowCount, const QString &tag, const QColor &alt)
{
    // Uses the same colour choice as the code under test, so only the drawing is checked against
    // it. For a row at or past rowCount it returns false and the cell stays blank.
    QColor top, bottom;
    if (!RowPainter::rowGradientColors(row, rowCount, tag, alt, &top, &bottom))
        return;
    // Without antialiasing each line covers whole pixels, which the pixel-exact comparisons need.
    g.setRenderHint(QPainter::Antialiasing, false);
    // Runs from y = H up to y = 0, so the first line lies just below the cell. Each line mixes the
    // colours with weights a for the top and b for the bottom, and a + b is 1.
    for (int y = H; y >= 0; --y) {
        // Example with H = 20: y = 10 gives a = b = 0.5, so channels 253 and 237 give 245. y = 19
        // gives a = 0.05 and b = 0.95, and 12.65 + 225.15 = 237.8 is cut to 237.
        const double a = double(H - y) / H, b = double(y) / H;
        g.setPen(QColor(int(top.red() * a + bottom.red() * b), int(top.green() * a + bottom.green() * b),
                        int(top.blue() * a + bottom.blue() * b)));
        g.drawLine(0, y, W, y);
    }
    // Dark bottom and right edges come first, at y = H - 1 and x = W - 1, over the gradient.
    g.setPen(QColor(153, 153, 153));
    g.drawLine(0, H - 1, W, H - 1);
    g.drawLine(W - 1, 0, W - 1, H);
    // Light top and left edges come last, so they win at the two corners they share with the dark
    // edges, (0, H - 1) and (W - 1, 0).
    g.setPen(QColor(240, 240, 240));
    g.drawLine(0, 0, W, 0);
    g.drawLine(0, 0, 0, H);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table of rows, and the
// slot of the same name runs once per row, reading its values with QFETCH. The first group of
// tests checks the text of list cells: money, share of finds, category and coin-type names. The
// rest paint into QImages and compare them pixel by pixel with plain drawing: row backgrounds,
// kept background pictures at several device pixel ratios, images drawn in bands or from device
// copies, and the coin-type name with its baseline.
class TestListFormats : public QObject {
    Q_OBJECT
private slots:
    void moneyDisplay_data();
    void moneyDisplay();
    void percentDisplay_data();
    void percentDisplay();
    void categoryName_data();
    void categoryName();
    void searchTypeIndex2Name_data();
    void searchTypeIndex2Name();
    void coinTypePaintName_data();
    void coinTypePaintName();

    // From here on every test paints into QImages and compares colours, either exact pixels or
    // whole images.
    void gradientColours_data();
    void gradientColours();
    void evenRowPixelsAndBorders();
    void oddRowAndOwnColourPixels();
    void redChannelDipsOnSomeLinesOf66();
    void whiteAndEmptyTagsAlternate();
    void rowsBeyondTheLastStayUntouched();
    void altColourBottomClampsAtZero();
    void shortOrOddTags();
    void sameAsLineByLineDrawing_data();
    void sameAsLineByLineDrawing();
    void aScreenOfRowsMatchesTheReference();
    void keptBackgroundsStayRightPastTheirLimit();
    void scaledPainterDrawsTheCell();
    void keptAtTheDevicePixelRatio_data();
    void keptAtTheDevicePixelRatio();
    void imagesDrawnInBandsAsAWhole_data();
    void imagesDrawnInBandsAsAWhole();
    void picturesDrawnFromDeviceCopies_data();
    void picturesDrawnFromDeviceCopies();
    void coinTypeNameBaseline_data();
    void coinTypeNameBaseline();
    void coinTypeNamePainting();
};

void TestListFormats::moneyDisplay_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dollar");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("1234.5") << "1234.5" << false << "1,234.50";
    // These rows show the rule. The leading number of the stored text is read and the rest
    // ignored; no number gives 0. The value is rounded to two decimals, grouped by thousands with
    // commas, and "$" goes before any minus sign.
    QTest::newRow("1234.5 $") << "1234.5" << true << "$1,234.50";
    QTest::newRow("empty") << "" << false << "0.00";
    QTest::newRow("empty $") << "" << true << "$0.00";
    QTest::newRow("-5") << "-5" << false << "-5.00";
    QTest::newRow("-5 $") << "-5" << true << "$-5.00";
    // Reading stops at the comma, so "1,234" is 1 and shows 1.00. "$5" does not start with a
    // number, so it shows 0.00.
    QTest::newRow("comma inside") << "1,234" << false << "1.00";
    QTest::newRow("dollar stored") << "$5" << false << "0.00";
    QTest::newRow("text") << "abc" << false << "0.00";
    QTest::newRow("0") << "0" << false << "0.00";
    QTest::newRow("0.5") << "0.5" << false << "0.50";
    QTest::newRow(".25") << ".25" << false << "0.25";
    QTest::newRow("999") << "999" << false << "999.00";
    QTest::newRow("1000") << "1000" << false << "1,000.00";
    QTest::newRow("million") << "1234567.891" << false << "1,234,567.89";
    QTest::newRow("-1234.5") << "-1234.5" << false << "-1,234.50";
    QTest::newRow("rounds up") << "2.678" << false << "2.68";
    QTest::newRow("trailing text") << "12.5 USD" << false << "12.50";
    // -0.001 rounds to zero and shows without a minus sign.
    QTest::newRow("tiny negative") << "-0.001" << false << "0.00";
    // clang-format on
}

void TestListFormats::moneyDisplay()
{
    QFETCH(QString, stored);
    QFETCH(bool, dollar);
    QFETCH(QString, shown);
    QCOMPARE(MoneyDisplay(stored, dollar), shown);
}

void TestListFormats::percentDisplay_data()
{
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("found 0") << "0" << "10" << "0%";
    // found and searched are each cut to a whole number before dividing: 3.9 counts as 3, 1.9 as 1
    // and 0.5 as 0. A found of 0, or a searched of 0 or less after cutting, gives "0%" with no
    // decimals.
    QTest::newRow("found 0 of 0") << "0" << "0" << "0%";
    QTest::newRow("found empty") << "" << "7" << "0%";
    // Other shares are found * 100 / searched with up to three decimals and at least one. So 1/3
    // is 33.333%, 1/16 is 6.25% and 1/2 is 50.0%.
    QTest::newRow("1/3") << "1" << "3" << "33.333%";
    QTest::newRow("2/3") << "2" << "3" << "66.667%";
    QTest::newRow("1/2") << "1" << "2" << "50.0%";
    QTest::newRow("3/3") << "3" << "3" << "100.0%";
    QTest::newRow("5/4") << "5" << "4" << "125.0%";
    // Below 1% the leading zero is dropped: 0.1 shows as ".1%".
    QTest::newRow("1/1000") << "1" << "1000" << ".1%";
    QTest::newRow("1/8") << "1" << "8" << "12.5%";
    QTest::newRow("1/16") << "1" << "16" << "6.25%";
    QTest::newRow("searched 3.9") << "3" << "3.9" << "100.0%";
    QTest::newRow("found 1.9") << "1.9" << "2" << "50.0%";
    QTest::newRow("found 0.5 is 0") << "0.5" << "2" << "0%";
    QTest::newRow("searched 0 is no infinity") << "3" << "0" << "0%";
    QTest::newRow("searched empty") << "3" << "" << "0%";
    QTest::newRow("searched -1") << "3" << "-1" << "0%";
    QTest::newRow("searched -1077, found 11602") << "11602" << "-1077" << "0%";
    QTest::newRow("searched -0.5 is 0") << "1" << "-0.5" << "0%";
    // 100 / 1e20 rounds to zero but, with a searched count above zero, still shows one decimal as
    // ".0%".
    QTest::newRow("searched huge") << "1" << "99999999999999999999" << ".0%";
    QTest::newRow("found huge") << "1000000" << "1" << "100000000.0%";
    // A negative found is not handled like a negative searched: -3 of 10 gives -30.0%.
    QTest::newRow("found negative keeps its sign") << "-3" << "10" << "-30.0%";
    // clang-format on
}

void TestListFormats::percentDisplay()
{
    QFETCH(QString, found);
    QFETCH(QString, searched);
    QFETCH(QString, shown);
    QCOMPARE(PercentDisplay(found, searched), shown);
}

void TestListFormats::categoryName_data()
{
    // catIndex is read like the other cells: the leading number, cut toward zero. So 2.9 and "2
    // coins" are 2, and -0.5 is 0.
    QTest::addColumn<QString>("catIndex");
    QTest::addColumn<QString>("name");
    // Four categories: 0 (empty), 1 to 3.
    // clang-format off
    QTest::newRow("empty") << "" << "";
    // Index 0 and text with no number both pick the first entry of the list, here an empty name.
    // Any index past the last entry, or below 0, gives "Unknown".
    QTest::newRow("0") << "0" << "";
    QTest::newRow("1") << "1" << "Cents";
    QTest::newRow("3 last") << "3" << "Dimes";
    QTest::newRow("4 above") << "4" << "Unknown";
    QTest::newRow("74 above") << "74" << "Unknown";
    QTest::newRow("2.9 truncated") << "2.9" << "Nickels";
    QTest::newRow("3.5 truncated to last") << "3.5" << "Dimes";
    QTest::newRow("text") << "abc" << "";
    QTest::newRow("leading number") << "2 coins" << "Nickels";
    QTest::newRow("-1") << "-1" << "Unknown";
    QTest::newRow("-0.5 is 0") << "-0.5" << "";
    QTest::newRow("huge") << "1e300" << "Unknown";
    // clang-format on
}

void TestListFormats::categoryName()
{
    QFETCH(QString, catIndex);
    QFETCH(QString, name);
    // Four names, so the valid indexes are 0 to 3.
    const QStringList types{QString(), QStringLiteral("Cents"), QStringLiteral("Nickels"), QStringLiteral("Dimes")};
    QCOMPARE(CategoryName(catIndex, types), name);
    // With no category at all, every number is above the last one.
    QCOMPARE(CategoryName(catIndex, QStringList()), QStringLiteral("Unknown"));
}

void TestListFormats::searchTypeIndex2Name_data()
{
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("0") << qint64(0) << "Unknown";
    QTest::newRow("1") << qint64(1) << "Penny";
    QTest::newRow("2") << qint64(2) << "Nickel";
    QTest::newRow("3") << qint64(3) << "Dime";
    QTest::newRow("4") << qint64(4) << "Quarter";
    QTest::newRow("5") << qint64(5) << "Half Dollar";
    QTest::newRow("6") << qint64(6) << "Dollar";
    QTest::newRow("7") << qint64(7) << "";
    QTest::newRow("-1") << qint64(-1) << "";
    QTest::newRow("huge") << (qint64(1) << 40) << "";
    // clang-format on
}

void TestListFormats::searchTypeIndex2Name()
{
    QFETCH(qint64, index);
    QFETCH(QString, name);
    QCOMPARE(SearchTypeIndex2Name(index), name);
}

void TestListFormats::coinTypePaintName_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("empty") << "" << "Unknown";
    QTest::newRow("0") << "0" << "Unknown";
    QTest::newRow("1") << "1" << "Penny";
    QTest::newRow("2") << "2" << "Nickel";
    QTest::newRow("3") << "3" << "Dime";
    QTest::newRow("4") << "4" << "Quarter";
    QTest::newRow("5") << "5" << "Half Dollar";
    QTest::newRow("6") << "6" << "Dollar";
    QTest::newRow("7") << "7" << "Other";
    QTest::newRow("7.0") << "7.0" << "Other";
    // 8 and above, negatives and non-whole values such as 2.5 give no name at all.
    QTest::newRow("8") << "8" << "";
    QTest::newRow("9") << "9" << "";
    QTest::newRow("2.5") << "2.5" << "";
    QTest::newRow("-1") << "-1" << "";
    QTest::newRow("text") << "Dime" << "Unknown"; // no number: 0
    // clang-format on
}

void TestListFormats::coinTypePaintName()
{
    QFETCH(QString, cell);
    QFETCH(QString, name);
    QCOMPARE(CoinTypePaintName(cell), name);
}

void TestListFormats::gradientColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QColor>("alt");
    QTest::addColumn<int>("height");
    QTest::addColumn<QStringList>("lines"); // lines 0, 10, 19
    // clang-format off
    QTest::newRow("even row 0") << 0 << "" << DefaultAlt << 20 << QStringList{"253,254,255", "245,246,247", "237,238,239"};
    QTest::newRow("even row 4") << 4 << "" << DefaultAlt << 20 << QStringList{"253,254,255", "245,246,247", "237,238,239"};
    QTest::newRow("odd row 1") << 1 << "" << DefaultAlt << 20 << QStringList{"239,255,239", "226,242,226", "215,231,215"};
    QTest::newRow("own red") << 0 << "255,0,0" << DefaultAlt << 20 << QStringList{"255,255,255", "255,127,127", "255,12,12"};
    QTest::newRow("own red odd row") << 3 << "255,0,0" << DefaultAlt << 20 << QStringList{"255,255,255", "255,127,127", "255,12,12"};
    // A white tag counts as no tag, so its rows alternate like untagged ones.
    QTest::newRow("white tag even") << 2 << "255,255,255" << DefaultAlt << 20 << QStringList{"253,254,255", "245,246,247", "237,238,239"};
    QTest::newRow("white tag odd") << 5 << "255,255,255" << DefaultAlt << 20 << QStringList{"239,255,239", "226,242,226", "215,231,215"};
    // clang-format on
}

void TestListFormats::gradientColours()
{
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(QColor, alt);
    QFETCH(int, height);
    QFETCH(QStringList, lines);
    QColor top, bottom;
    // rowCount is row + 1, so the row is the last valid one and the call must return true.
    QVERIFY(RowPainter::rowGradientColors(row, row + 1, tag, alt, &top, &bottom));
    QCOMPARE(rgb(RowPainter::gradientLineColor(top, bottom, 0, height)), lines.at(0));
    QCOMPARE(rgb(RowPainter::gradientLineColor(top, bottom, 10, height)), lines.at(1));
    QCOMPARE(rgb(RowPainter::gradientLineColor(top, bottom, 19, height)), lines.at(2));
    // The painted cell shows line 10 at every interior x.
    const QImage img = render(40, height, row, row + 1, tag, alt);
    // x runs from 1 to 38, which skips the border columns 0 and 39.
    for (int x = 1; x < 39; ++x)
        QCOMPARE(rgbAt(img, x, 10), lines.at(1));
}

void TestListFormats::evenRowPixelsAndBorders()
{
    const int W = 30, H = 20;
    const QImage img = render(W, H, 0, 1, QString());
    QColor top, bottom;
    QVERIFY(RowPainter::rowGradientColors(0, 1, QString(), DefaultAlt, &top, &bottom));
    QCOMPARE(rgb(bottom), QStringLiteral("237,238,239"));
    // Only interior pixels are checked here; row 0, row H - 1 and the two side columns hold border
    // lines.
    for (int y = 1; y < H - 1; ++y)
        for (int x = 1; x < W - 1; ++x)
            QCOMPARE(rgbAt(img, x, y), rgb(RowPainter::gradientLineColor(top, bottom, y, H)));
    // The light top and left lines come last; the dark bottom and right ones
    // cover the gradient elsewhere on those edges.
    for (int x = 0; x < W; ++x) {
        QCOMPARE(rgbAt(img, x, 0), QStringLiteral("240,240,240"));
        QCOMPARE(rgbAt(img, x, H - 1), x == 0 ? QStringLiteral("240,240,240") : QStringLiteral("153,153,153"));
    }
    for (int y = 0; y < H; ++y) {
        QCOMPARE(rgbAt(img, 0, y), QStringLiteral("240,240,240"));
        QCOMPARE(rgbAt(img, W - 1, y), y == 0 ? QStringLiteral("240,240,240") : QStringLiteral("153,153,153"));
    }
}

void TestListFormats::oddRowAndOwnColourPixels()
{
    QImage odd = render(25, 20, 1, 2, QString());
    QCOMPARE(rgbAt(odd, 12, 10), QStringLiteral("226,242,226"));
    // Pixel (23, 1) is the last interior column on the first interior line, so the gradient must
    // reach just inside the right border.
    QCOMPARE(rgbAt(odd, 23, 1),
             rgb(RowPainter::gradientLineColor(QColor(239, 255, 239), QColor(214, 230, 214), 1, 20)));
    QColor top, bottom;
    QVERIFY(RowPainter::rowGradientColors(1, 2, QString(), DefaultAlt, &top, &bottom));
    QCOMPARE(rgb(bottom), QStringLiteral("214,230,214"));
    QImage own = render(25, 20, 1, 2, QStringLiteral("255,0,0"));
    QCOMPARE(rgbAt(own, 12, 10), QStringLiteral("255,127,127"));
    QCOMPARE(rgbAt(own, 12, 18), rgb(RowPainter::gradientLineColor(Qt::white, Qt::red, 18, 20)));
}

void TestListFormats::redChannelDipsOnSomeLinesOf66()
{
    const int H = 66;
    const QList<int> dips{5, 13, 53, 61};
    for (int y = 0; y <= H; ++y) {
        const QColor c = RowPainter::gradientLineColor(QColor(255, 255, 255), QColor(255, 0, 0), y, H);
        QCOMPARE(c.red(), dips.contains(y) ? 254 : 255);
    }
    const QImage img = render(20, H, 0, 1, QStringLiteral("255,0,0"));
    for (int y = 1; y < H - 1; ++y)
        QCOMPARE(QColor(img.pixel(10, y)).red(), dips.contains(y) ? 254 : 255);
}

void TestListFormats::whiteAndEmptyTagsAlternate()
{
    for (const QString &tag : {QString(), QStringLiteral("255,255,255")}) {
        QCOMPARE(rgbAt(render(20, 20, 0, 4, tag), 10, 10), QStringLiteral("245,246,247"));
        QCOMPARE(rgbAt(render(20, 20, 1, 4, tag), 10, 10), QStringLiteral("226,242,226"));
        QCOMPARE(rgbAt(render(20, 20, 2, 4, tag), 10, 10), QStringLiteral("245,246,247"));
        QCOMPARE(rgbAt(render(20, 20, 3, 4, tag), 10, 10), QStringLiteral("226,242,226"));
    }
}

void TestListFormats::rowsBeyondTheLastStayUntouched()
{
    const QImage untouched = blank(30, 20);
    // A row equal to rowCount, a row past it, and a list of zero rows all leave every pixel as it
    // was.
    QCOMPARE(render(30, 20, 5, 5, QString()), untouched);
    QCOMPARE(render(30, 20, 9, 5, QStringLiteral("255,0,0")), untouched);
    QCOMPARE(render(30, 20, 0, 0, QString()), untouched);
    // With the row past the last, the call must return false even with null out pointers, so it
    // cannot write through them in that case.
    QVERIFY(!RowPainter::rowGradientColors(5, 5, QString(), DefaultAlt, nullptr, nullptr));
    // The last valid row, 4 of 5, does paint.
    QVERIFY(render(30, 20, 4, 5, QString()) != untouched);
}

void TestListFormats::altColourBottomClampsAtZero()
{
    QColor top, bottom;
    // The bottom is the alternate colour minus 25, clamped at 0: 20 gives 0, 30 gives 5 and 239
    // gives 214.
    QVERIFY(RowPainter::rowGradientColors(1, 3, QString(), QColor(20, 30, 239), &top, &bottom));
    QCOMPARE(rgb(top), QStringLiteral("20,30,239"));
    QCOMPARE(rgb(bottom), QStringLiteral("0,5,214"));
    // Row 0 ignores the alternate colour.
    QVERIFY(RowPainter::rowGradientColors(0, 3, QString(), QColor(20, 30, 239), &top, &bottom));
    QCOMPARE(rgb(top), QStringLiteral("253,254,255"));
}

void TestListFormats::shortOrOddTags()
{
    QColor top, bottom;
    // Each comma-separated part of a tag is read as a leading number cut to a whole one, so " 20.9
    // " is 20 and "x" is 0. Tagged rows start from white.
    QVERIFY(RowPainter::rowGradientColors(0, 1, QStringLiteral("10, 20.9 ,x"), DefaultAlt, &top, &bottom));
    QCOMPARE(rgb(top), QStringLiteral("255,255,255"));
    QCOMPARE(rgb(bottom), QStringLiteral("10,20,0"));
    // Parts that are missing count as 0.
    QVERIFY(RowPainter::rowGradientColors(0, 1, QStringLiteral("100"), DefaultAlt, &top, &bottom));
    QCOMPARE(rgb(bottom), QStringLiteral("100,0,0"));
    // Parts are clamped to 0..255, so 300 gives 255 and -4 gives 0.
    QVERIFY(RowPainter::rowGradientColors(0, 1, QStringLiteral("300,-4,255"), DefaultAlt, &top, &bottom));
    QCOMPARE(rgb(bottom), QStringLiteral("255,0,255"));
}

void TestListFormats::sameAsLineByLineDrawing_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QColor>("alt");
    // clang-format off
    QTest::newRow("even 20") << 64 << 20 << 0 << "" << DefaultAlt;
    QTest::newRow("odd 20") << 135 << 20 << 1 << "" << DefaultAlt;
    QTest::newRow("odd 66") << 66 << 66 << 7 << "" << DefaultAlt;
    QTest::newRow("own 66") << 66 << 66 << 2 << "255,0,0" << DefaultAlt;
    QTest::newRow("own grey 33") << 50 << 33 << 2 << "128,64,200" << DefaultAlt;
    // A dark alternate colour makes the odd row's bottom clamp at 0 (see
    // altColourBottomClampsAtZero).
    QTest::newRow("odd dark alt") << 12 << 7 << 1 << "" << QColor(20, 30, 239);
    // A 1 by 1 cell has H = 1, so the reference draws two gradient lines and the border lines all
    // cross the same pixel.
    QTest::newRow("tiny 1x1") << 1 << 1 << 0 << "" << DefaultAlt;
    QTest::newRow("2x2") << 2 << 2 << 1 << "" << DefaultAlt;
    // Larger than the kept backgrounds may be: drawn each time.
    QTest::newRow("huge 1400x400") << 1400 << 400 << 3 << "10,200,30" << DefaultAlt;
    // clang-format on
}

void TestListFormats::sameAsLineByLineDrawing()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(QColor, alt);
    // On a larger canvas, offset, so that the pixels the lines put outside
    // the cell (x = W, y = H) are compared as well.
    QImage fast = blank(width + 12, height + 12);
    // QImage copies share pixels until one is written, so slow stays blank while fast is painted.
    QImage slow = fast;
    {
        QPainter p(&fast);
        p.translate(3, 5);
        paintRowBackground(p, width, height, row, row + 1, tag, alt);
    }
    {
        QPainter p(&slow);
        p.translate(3, 5);
        referenceBackground(p, width, height, row, row + 1, tag, alt);
    }
    // The first pixel that differs fails the test, naming its position and both colours.
    for (int y = 0; y < fast.height(); ++y)
        for (int x = 0; x < fast.width(); ++x)
            if (fast.pixel(x, y) != slow.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(rgbAt(fast, x, y), rgbAt(slow, x, y))));
}

void TestListFormats::aScreenOfRowsMatchesTheReference()
{
    // A full screen of cells: 10 columns by 40 rows of 66 pixels, every
    // third row with a colour of its own, drawn as the list draws them.
    QImage fast = blank(1000, 40 * 66);
    QImage slow = fast;
    QPainter pf(&fast);
    QPainter ps(&slow);
    for (int r = 0; r < 40; ++r) {
        // Rows 0, 3, 6 and so on carry the tag colour; the others alternate.
        const QString tag = r % 3 ? QString() : QStringLiteral("200,100,50");
        for (int c = 0; c < 10; ++c) {
            for (QPainter *p : {&pf, &ps}) {
                // Each cell is clipped to its 100 by 66 area before the origin moves there, so the
                // lines the drawing puts at x = 100 and y = 66 stay out of the next cell.
                // restore() clears the clip and the move after each cell.
                p->save();
                p->setClipRect(c * 100, r * 66, 100, 66);
                p->translate(c * 100, r * 66);
            }
            // rowCount is 40, so every row is valid and both sides alternate the same way.
            paintRowBackground(pf, 100, 66, r, 40, tag, DefaultAlt);
            referenceBackground(ps, 100, 66, r, 40, tag, DefaultAlt);
            pf.restore();
            ps.restore();
        }
    }
    // Both painters are ended before their images are read.
    pf.end();
    ps.end();
    for (int y = 0; y < fast.height(); ++y)
        for (int x = 0; x < fast.width(); ++x)
            if (fast.pixel(x, y) != slow.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(rgbAt(fast, x, y), rgbAt(slow, x, y))));
}

void TestListFormats::keptBackgroundsStayRightPastTheirLimit()
{
    // 300 cells of different colours and sizes, each 80 KB or more: far past
    // what the kept backgrounds may take, so they are dropped and made again
    // while painting; every cell, painted first and again, is as drawn plainly.
    for (int i = 0; i < 300; ++i) {
        // Widths run from 200 to 206 and heights from 100 to 104. At 4 bytes per RGB32 pixel the
        // smallest cell is 200 * 100 * 4 = 80,000 bytes.
        const int w = 200 + i % 7, h = 100 + i % 5;
        // The tag changes with i, so nearly every cell needs a background different from the one
        // before.
        const QString tag = QStringLiteral("%1,%2,%3").arg(i % 256).arg((i * 7) % 256).arg(255 - i % 200);
        QImage slow = blank(w + 4, h + 4);
        {
            QPainter p(&slow);
            p.translate(1, 2);
            referenceBackground(p, w, h, 0, 1, tag, DefaultAlt);
        }
        // Pass 1 may reuse a background kept from pass 0, or one made again after it was dropped.
        // Both passes must match the plain drawing.
        for (int pass = 0; pass < 2; ++pass) {
            QImage fast = blank(w + 4, h + 4);
            {
                QPainter p(&fast);
                p.translate(1, 2);
                paintRowBackground(p, w, h, 0, 1, tag, DefaultAlt);
            }
            if (fast != slow)
                QFAIL(qPrintable(QStringLiteral("cell %1 (%2x%3), pass %4 differs").arg(i).arg(w).arg(h).arg(pass)));
        }
    }
}

void TestListFormats::scaledPainterDrawsTheCell()
{
    // A painter that scales (a screen of device pixel ratio 2) gets the cell
    // drawn at its scale, not a copy of the cell's pixels stretched.
    QImage fast = blank(2 * 81 + 4, 2 * 41 + 4);
    QImage plain = fast;
    QColor top, bottom;
    QVERIFY(RowPainter::rowGradientColors(1, 2, QString(), DefaultAlt, &top, &bottom));
    // Two passes paint the same image, so the second may use whatever the first kept, and the
    // result must still equal direct drawing.
    for (int pass = 0; pass < 2; ++pass) {
        QPainter p(&fast);
        p.scale(2, 2);
        paintRowBackground(p, 80, 40, 1, 2, QString(), DefaultAlt);
    }
    {
        QPainter p(&plain);
        p.scale(2, 2);
        // The same colours drawn directly through the scaled painter, line by line.
        RowPainter::drawCellBackground(p, 80, 40, top, bottom);
    }
    QCOMPARE(fast, plain);
    // And that is not what the cell's own pixels give when stretched.
    const QImage cell = render(80, 40, 1, 2, QString());
    QImage stretched = blank(2 * 81 + 4, 2 * 41 + 4);
    {
        QPainter p(&stretched);
        p.scale(2, 2);
        p.drawImage(QPoint(0, 0), cell.copy(0, 0, 81, 41));
    }
    // Stretching turns each logical pixel into a 2 by 2 block, which differs from lines drawn at
    // the finer scale.
    QVERIFY(stretched != fast);
}

void TestListFormats::keptAtTheDevicePixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("kept"); // whether the kept picture serves the cell there
    // clang-format off
    QTest::newRow("ratio 1, even 20") << 1.0 << 64 << 20 << 0 << "" << true;
    QTest::newRow("ratio 2, even 20") << 2.0 << 64 << 20 << 0 << "" << true;
    QTest::newRow("ratio 2, odd 20") << 2.0 << 135 << 20 << 1 << "" << true;
    QTest::newRow("ratio 2, own 66") << 2.0 << 66 << 66 << 2 << "255,0,0" << true;
    QTest::newRow("ratio 2, tiny 1x1") << 2.0 << 1 << 1 << 0 << "" << true;
    QTest::newRow("ratio 3, odd 33") << 3.0 << 50 << 33 << 1 << "" << true;
    QTest::newRow("ratio 1.5, own 20") << 1.5 << 64 << 20 << 2 << "128,64,200" << true;
    QTest::newRow("ratio 1.5, odd 66") << 1.5 << 66 << 66 << 1 << "" << true;
    QTest::newRow("ratio 2, own 200 high") << 2.0 << 80 << 200 << 2 << "30,60,90" << true;
    QTest::newRow("ratio 1.25, even 21") << 1.25 << 40 << 21 << 0 << "" << true;
    // Larger than the kept backgrounds may be at this ratio: drawn each time.
    QTest::newRow("ratio 2, huge 700x400") << 2.0 << 700 << 400 << 3 << "10,200,30" << false;
    // clang-format on
}

void TestListFormats::keptAtTheDevicePixelRatio()
{
    // On a screen of device pixel ratio 2 (or 1.5) the list's cells are
    // painted through a painter that only moves, onto a device whose pixels
    // are finer: the kept picture is made at that ratio, and copied there
    // it gives the device pixels of drawing the lines one by one, wherever
    // the cell's origin falls on a whole device pixel.
    QFETCH(qreal, ratio);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, row);
    QFETCH(QString, tag);
    QFETCH(bool, kept);
    // The canvas is measured in device pixels: the cell plus a 14-pixel logical margin, times the
    // ratio, rounded up.
    const QSize canvas(qCeil((width + 14) * ratio), qCeil((height + 14) * ratio));
    // The counter is read first, so only the pictures made during this test are counted.
    const int madeBefore = RowPainter::keptBackgroundPictures();
    // Offsets whose device position is whole at every ratio of the table.
    for (const QPoint at : {QPoint(4, 4), QPoint(8, 12)}) {
        // Two offsets with two passes each make four paintings. When kept is true, exactly one
        // picture is made, so it is reused three times.
        for (int pass = 0; pass < 2; ++pass) {
            QImage fast(canvas, QImage::Format_RGB32);
            fast.fill(Sentinel);
            // With a device pixel ratio set, the painter works in logical units, so translate(at)
            // and the cell size are logical while the pixels are finer.
            fast.setDevicePixelRatio(ratio);
            QImage slow = fast;
            {
                QPainter p(&fast);
                p.translate(at);
                paintRowBackground(p, width, height, row, row + 1, tag, DefaultAlt);
            }
            {
                QPainter p(&slow);
                p.translate(at);
                referenceBackground(p, width, height, row, row + 1, tag, DefaultAlt);
            }
            // fast.width() and fast.height() are in device pixels, so every device pixel is
            // compared.
            for (int y = 0; y < fast.height(); ++y)
                for (int x = 0; x < fast.width(); ++x)
                    if (fast.pixel(x, y) != slow.pixel(x, y))
                        QFAIL(qPrintable(QStringLiteral("at %1,%2, pass %3, device pixel %4,%5: %6 instead of %7")
                                             .arg(at.x())
                                             .arg(at.y())
                                             .arg(pass)
                                             .arg(x)
                                             .arg(y)
                                             .arg(rgbAt(fast, x, y), rgbAt(slow, x, y))));
        }
    }
    // One picture kept for the cell (and reused), or none.
    QCOMPARE(RowPainter::keptBackgroundPictures() - madeBefore, kept ? 1 : 0);
}

void TestListFormats::imagesDrawnInBandsAsAWhole_data()
{
    QTest::addColumn<qreal>("ratio");      // the device's
    QTest::addColumn<qreal>("imageRatio"); // the image's
    // size is in the image's own pixels and at is in logical units of the device.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    // clang-format off
    QTest::newRow("thumbnail, ratio 1") << 1.0 << 1.0 << QSize(64, 64) << QPoint(3, 5);
    QTest::newRow("thumbnail, ratio 2") << 2.0 << 1.0 << QSize(64, 64) << QPoint(3, 5);
    // 4 * 1.5 = 6 and 6 * 1.5 = 9, so the image starts on a whole device pixel, as it does at
    // ratio 3 with 1 * 3 = 3.
    QTest::newRow("thumbnail, ratio 1.5") << 1.5 << 1.0 << QSize(64, 64) << QPoint(4, 6);
    QTest::newRow("thumbnail, ratio 3") << 3.0 << 1.0 << QSize(64, 64) << QPoint(1, 1);
    QTest::newRow("tall picture, ratio 1") << 1.0 << 1.0 << QSize(30, 200) << QPoint(0, 7);
    QTest::newRow("picture at ratio 2, ratio 2") << 2.0 << 2.0 << QSize(70, 301) << QPoint(2, 3);
    QTest::newRow("picture at ratio 1.5, ratio 1.5") << 1.5 << 1.5 << QSize(40, 250) << QPoint(2, 4);
    // An image one line high.
    QTest::newRow("one line") << 2.0 << 1.0 << QSize(64, 1) << QPoint(2, 2);
    // clang-format on
}

void TestListFormats::imagesDrawnInBandsAsAWhole()
{
    QFETCH(qreal, ratio);
    QFETCH(qreal, imageRatio);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    // A picture of distinct pixels: a band that lands a line off shows.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (y * 53) % 256, (x * y + 7) % 256));
    picture.setDevicePixelRatio(imageRatio);
    // The logical size is the image's pixels divided by its own ratio, for example 70 by 301 at 2
    // gives 35 by 150.5.
    const QSizeF logical = QSizeF(size) / imageRatio;
    QImage banded(qCeil((logical.width() + 10) * ratio), qCeil((logical.height() + 10) * ratio), QImage::Format_RGB32);
    banded.fill(Sentinel);
    banded.setDevicePixelRatio(ratio);
    QImage whole = banded;
    {
        QPainter p(&banded);
        // Drawing the image in bands must give exactly the device pixels of one drawImage call.
        RowPainter::drawImageInBands(p, at, picture);
    }
    {
        QPainter p(&whole);
        p.drawImage(at, picture);
    }
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (banded.pixel(x, y) != whole.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(rgbAt(banded, x, y), rgbAt(whole, x, y))));
}

void TestListFormats::picturesDrawnFromDeviceCopies_data()
{
    QTest::addColumn<qreal>("ratio"); // the device's
    QTest::addColumn<int>("format");  // the picture's QImage::Format
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("copies"); // device-size copies made for two paintings
    // clang-format off
    QTest::newRow("opaque, ratio 1") << 1.0 << int(QImage::Format_RGB32) << false << QPoint(3, 5) << 0;
    QTest::newRow("opaque, ratio 2") << 2.0 << int(QImage::Format_RGB32) << false << QPoint(3, 5) << 1;
    QTest::newRow("opaque, ratio 2, smooth") << 2.0 << int(QImage::Format_RGB32) << true << QPoint(3, 5) << 1;
    QTest::newRow("opaque, ratio 3") << 3.0 << int(QImage::Format_RGB32) << false << QPoint(1, 1) << 1;
    QTest::newRow("opaque, ratio 1.5, whole pixels") << 1.5 << int(QImage::Format_RGB32) << false << QPoint(4, 6) << 1;
    QTest::newRow("opaque, ratio 1.5, between pixels") << 1.5 << int(QImage::Format_RGB32) << false << QPoint(3, 5) << 0;
    QTest::newRow("see-through, ratio 1") << 1.0 << int(QImage::Format_ARGB32) << false << QPoint(3, 5) << 1;
    QTest::newRow("see-through, ratio 2") << 2.0 << int(QImage::Format_ARGB32) << false << QPoint(3, 5) << 1;
    QTest::newRow("premultiplied, ratio 2") << 2.0 << int(QImage::Format_ARGB32_Premultiplied) << false << QPoint(3, 5) << 1;
    QTest::newRow("indexed, ratio 1") << 1.0 << int(QImage::Format_Indexed8) << false << QPoint(3, 5) << 1;
    QTest::newRow("indexed, ratio 2") << 2.0 << int(QImage::Format_Indexed8) << false << QPoint(3, 5) << 1;
    QTest::newRow("indexed, ratio 1.5") << 1.5 << int(QImage::Format_Indexed8) << false << QPoint(4, 6) << 1;
    // clang-format on
}

void TestListFormats::picturesDrawnFromDeviceCopies()
{
    QFETCH(qreal, ratio);
    QFETCH(int, format);
    QFETCH(bool, smooth);
    QFETCH(QPoint, at);
    QFETCH(int, copies);
    // A thumbnail of distinct pixels, some of them partly or wholly
    // transparent in the formats that have alpha; the indexed one has a
    // transparent colour in its table, as the list's placeholder may.
    QImage argb(64, 64, QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            argb.setPixel(x, y,
                          qRgba((x * 37 + y * 11) % 256, (y * 53) % 256, (x * y + 7) % 256, (x + y) % 5 * 60 + 15));
    QImage picture;
    if (format == QImage::Format_Indexed8) {
        picture = QImage(64, 64, QImage::Format_Indexed8);
        picture.setColorCount(16);
        for (int i = 0; i < 16; ++i)
            picture.setColor(i, i == 0 ? qRgba(0, 0, 0, 0) : qRgba(i * 16, 255 - i * 9, i * 5, i < 4 ? 128 : 255));
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, uint((x / 3 + y * 7) % 16));
    } else {
        // Converting to RGB32 drops alpha. The ARGB32 formats keep the partial transparency.
        picture = argb.convertToFormat(QImage::Format(format));
    }
    // Over a background of distinct pixels: a blend that differs shows.
    QImage whole(qCeil(80 * ratio), qCeil(80 * ratio), QImage::Format_RGB32);
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            whole.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x + y) % 256));
    whole.setDevicePixelRatio(ratio);
    // fromCopy and again share the unpainted background until each is drawn on.
    QImage fromCopy = whole;
    QImage again = whole;
    const int copiesBefore = RowPainter::devicePictureCopies();
    {
        QPainter p(&whole);
        // The same smoothing hint is set here and for drawPicture, so the two are compared like
        // for like.
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        p.drawImage(at, picture);
    }
    // Two paintings onto separate targets; the second one may use the device copy made by the
    // first.
    for (QImage *target : {&fromCopy, &again}) {
        QPainter p(target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        RowPainter::drawPicture(p, at, picture);
    }
    for (const QImage *drawn : {&fromCopy, &again})
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                if (drawn->pixel(x, y) != whole.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(rgbAt(*drawn, x, y), rgbAt(whole, x, y))));
    // The second painting reuses the copy the first one made.
    QCOMPARE(RowPainter::devicePictureCopies() - copiesBefore, copies);
}

void TestListFormats::coinTypeNameBaseline_data()
{
    // As the notes on the rows show, h = (height - trunc(textHeight)) / 2 in integers cut toward
    // zero, and the baseline is trunc(h + textHeight) - 2.
    QTest::addColumn<double>("textHeight");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("baseline");
    // clang-format off
    QTest::newRow("17.3 in 20") << 17.3 << 20 << 16; // t 17, h 1, trunc(18.3) - 2
    QTest::newRow("15 in 20") << 15.0 << 20 << 15; // h 2
    QTest::newRow("15.9 in 66") << 15.9 << 66 << 38; // h 25, trunc(40.9) - 2
    // Text taller than the cell makes h negative and puts the baseline past the cell's height.
    QTest::newRow("25.6 in 20") << 25.6 << 20 << 21; // h = trunc(-5 / 2) = -2
    // clang-format on
}

void TestListFormats::coinTypeNameBaseline()
{
    QFETCH(double, textHeight);
    QFETCH(int, height);
    QFETCH(int, baseline);
    QCOMPARE(RowPainter::coinTypeNameBaseline(textHeight, height), baseline);
}

void TestListFormats::coinTypeNamePainting()
{
    // Paints a cell's coin-type name with a black pen onto a 120 by 20 canvas, using 20 as the
    // cell height for the baseline.
    auto paintName = [](const QString &cell) {
        QImage img = blank(120, 20);
        QPainter p(&img);
        p.setPen(Qt::black);
        paintCoinTypeName(p, 20, cell);
        return img;
    };
    const QImage empty = blank(120, 20);
    // 3, 7 and an empty cell (shown as "Unknown") all draw text. 9 and 2.5 have empty names and
    // leave the canvas as it was.
    QVERIFY(paintName(QStringLiteral("3")) != empty);
    QVERIFY(paintName(QStringLiteral("7")) != empty);
    QVERIFY(paintName(QString()) != empty);
    QCOMPARE(paintName(QStringLiteral("9")), empty);
    QCOMPARE(paintName(QStringLiteral("2.5")), empty);
    // The same name as drawing it by hand at the baseline.
    QImage expected = blank(120, 20);
    {
        QPainter p(&expected);
        p.setPen(Qt::black);
        // The metrics come from the painter's font and device, so the text height matches what the
        // name painting measures.
        const QFontMetricsF fm(p.font(), p.device());
        // The name is drawn at x = 0, on the baseline from the same function.
        p.drawText(QPoint(0, RowPainter::coinTypeNameBaseline(fm.height(), 20)), QStringLiteral("Dime"));
    }
    QCOMPARE(paintName(QStringLiteral("3")), expected);
}

// QTEST_MAIN supplies main(), which runs every test slot. The included .moc file holds the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_MAIN(TestListFormats)
#include "tst_listformats.moc"
