// The chart renderer: number masks, the scale and grid, bars and their
// tags, shortened tags, pie and line charts, the zero cases, the pixels of a
// rendered chart and copying it.
#include "charts/chartingPicture.h"
#include "charts/NumberMask.h"
#include "charts/SearchChart.h"
#include "mainwindow/ListFormats.h"
#include "ScriptedPrompts.h"

#include <algorithm>
#include <memory>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QtMath>

namespace {

const QColor Bar(180, 33, 25);
const QColor Band(100, 100, 100);
const QColor Red(200, 0, 0);
const QColor Blue(0, 0, 200);

// The device pixel ratios the pixel tests draw their charts at, named here
// rather than taken from the screen the tests run on: whole and fractional
// ones, where a pixel's edges lie between device pixels.
const QList<qreal> Ratios{1.0, 1.25, 1.5, 2.0};

QByteArray ratioName(qreal ratio)
{
    return "ratio " + QByteArray::number(ratio);
}

// A "ratio" column with a row per ratio.
void ratioRows()
{
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : Ratios)
        QTest::newRow(ratioName(ratio).constData()) << ratio;
}

QString rgb(const QColor &c)
{
    return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}
// The colour of the picture's pixel (x, y): the device pixel under its
// centre (the pixel itself at ratio 1).
QColor colourAt(const QImage &img, int x, int y)
{
    const qreal ratio = img.devicePixelRatio();
    return QColor(img.pixel(int((x + 0.5) * ratio), int((y + 0.5) * ratio)));
}
QString rgbAt(const QImage &img, int x, int y)
{
    return rgb(colourAt(img, x, y));
}
// Whether any device pixel of the picture's pixel (x, y) has the colour:
// at a fractional ratio a stroke one device pixel wide may miss the device
// pixel under the centre. A device pixel belongs to the pixel that holds
// its middle.
bool anyDevicePixel(const QImage &img, int x, int y, const QColor &colour)
{
    const qreal ratio = img.devicePixelRatio();
    const auto first = [ratio](int pixel) { return qCeil(pixel * ratio - 0.5); };
    for (int dy = first(y); dy < first(y + 1) && dy < img.height(); ++dy)
        for (int dx = first(x); dx < first(x + 1) && dx < img.width(); ++dx)
            if (QColor(img.pixel(dx, dy)) == colour)
                return true;
    return false;
}

// The picture's size in pixels, whatever its device pixel ratio.
QRect pixelRect(const QImage &img)
{
    return QRect(QPoint(0, 0), (QSizeF(img.size()) / img.devicePixelRatio()).toSize());
}

// The plot area lies at (5, 29) of the picture.
QString plotAt(const chartingPicture &chart, int x, int y)
{
    return rgbAt(chart.image(), x + 5, y + 29);
}

// How many pixels of the colour a rectangle of the picture holds.
int countColour(const QImage &img, const QRect &area, const QColor &colour)
{
    int n = 0;
    const QRect r = area.intersected(pixelRect(img));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += colourAt(img, x, y) == colour ? 1 : 0;
    return n;
}

std::unique_ptr<chartingPicture> searchChart(const QList<double> &percents, QSize size = QSize(586, 300),
                                             qreal ratio = 1)
{
    QList<SearchChart::Row> rows;
    for (const double p : percents)
        rows << SearchChart::Row{QString::number(p) + QLatin1Char('%'),
                                 QStringLiteral("Search %1").arg(rows.size() + 1)};
    return SearchChart::draw(size, rows, ratio);
}

// The slow cut: one character at a time from the end.
QString linearEllipse(const chartingPicture &chart, const QString &text, int room)
{
    if (chart.textWidth(text) < room)
        return text;
    QString left = text;
    while (!left.isEmpty()) {
        left.chop(left.size() >= 2 && left.at(left.size() - 1).isLowSurrogate() ? 2 : 1);
        if (chart.textWidth(left) < room)
            return left + QStringLiteral("...");
    }
    return QStringLiteral("...");
}

} // namespace

class TestChartingPicture : public QObject {
    Q_OBJECT
private slots:
    void numberMask_data();
    void numberMask();
    void percentMaskAgreesWithTheListsShare();

    void scale_data();
    void scale();
    void gridOfTheWorkedExample_data();
    void gridOfTheWorkedExample();
    void gridLabelsLieInsideRightAligned_data();
    void gridLabelsLieInsideRightAligned();
    void barRects_data();
    void barRects();
    void barsOfTheWorkedExample();
    void pixelsOfTheWorkedExample_data();
    void pixelsOfTheWorkedExample();
    void equalValuesGiveFullBars_data();
    void equalValuesGiveFullBars();
    void zeroChartsDrawNoBars_data();
    void zeroChartsDrawNoBars();
    void valueLabelsInsideAndAboveBars_data();
    void valueLabelsInsideAndAboveBars();
    void tags_data();
    void tags();
    void tagsAreShortenedToTheirRoom();
    void ellipse_data();
    void ellipse();
    void ellipseAgreesWithTheCharacterByCharacterCut();
    void smallPictures_data();
    void smallPictures();
    void clearValuesForgetsTagsKeepsScale();
    void randomColours();

    void pieSlices_data();
    void pieSlices();
    void piePixels_data();
    void piePixels();
    void pieOfNothingDrawsNothing_data();
    void pieOfNothingDrawsNothing();
    void linePoints();
    void linePixels_data();
    void linePixels();
    void lineOfZeros();

    void copyChartPutsThePictureOnTheClipboard_data();
    void copyChartPutsThePictureOnTheClipboard();

    void drawnAtTheDevicePixelRatio_data();
    void drawnAtTheDevicePixelRatio();

    void searchChartValues_data();
    void searchChartValues();
};

// ------------------------------------------------------------ number masks

void TestChartingPicture::numberMask_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");
    const QString grid = QStringLiteral("#.##%");
    // clang-format off
    QTest::newRow("a share, no dangling point") << 0.3 << grid << "30%";
    QTest::newRow("zero share") << 0.0 << grid << "0%";
    QTest::newRow("one decimal") << 0.225 << grid << "22.5%";
    QTest::newRow("rounded to two decimals") << 0.123456 << grid << "12.35%";
    QTest::newRow("rounds up to a whole") << 0.999999 << grid << "100%";
    QTest::newRow("undivided grid value") << 3000.0 << grid << "300000%";
    QTest::newRow("too small to show") << 0.00004 << grid << "0%";
    QTest::newRow("below one percent") << 0.003 << grid << ".3%";
    QTest::newRow("negative") << -0.3 << grid << "-30%";
    QTest::newRow("negative that rounds to zero") << -0.00001 << grid << "0%";
    QTest::newRow("huge") << 1e13 << grid << "1000000000000000%";
    QTest::newRow("money") << 1234.5 << "###,##0.00" << "1,234.50";
    QTest::newRow("money below one") << 0.5 << "###,##0.00" << "0.50";
    QTest::newRow("grouped millions") << 1234567.0 << "#,###" << "1,234,567";
    QTest::newRow("required decimal") << 12.0 << "###.0##%" << "1200.0%";
    QTest::newRow("required digits") << 7.0 << "000" << "007";
    QTest::newRow("no integer digit") << 0.5 << ".##" << ".5";
    QTest::newRow("literal sign") << 5.0 << "\\$#" << "$5";
    QTest::newRow("text after") << 5.0 << "# coins" << "5 coins";
    QTest::newRow("empty mask") << 7.0 << "" << "7";
    // clang-format on
}

void TestChartingPicture::numberMask()
{
    QFETCH(double, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(NumberMask::format(value, mask), expected);
}

void TestChartingPicture::percentMaskAgreesWithTheListsShare()
{
    // The list writes shares with its own fast code; the mask must agree.
    const QList<QPair<int, int>> pairs{{1, 3}, {1, 2},     {1, 1},      {1, 1000}, {5, 7},  {2, 3},
                                       {7, 9}, {123, 456}, {999, 1000}, {3, 8},    {250, 3}};
    for (const auto &p : pairs) {
        const QString found = QString::number(p.first), searched = QString::number(p.second);
        QCOMPARE(NumberMask::format(double(p.first) / p.second, QStringLiteral("###.0##%")),
                 PercentDisplay(found, searched));
    }
}

// ------------------------------------------------------------ scale and grid

void TestChartingPicture::scale_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("min");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("yscale");
    QTest::addColumn<QList<double>>("gridValues");

    // 586 x 300: a plot area 266 high, a grid 240 high.
    // clang-format off
    QTest::newRow("worked example") << QList<double>{1250, 3000} << 3000.0 << 0.0 << 4 << 0.08 << QList<double>{3000, 2250, 1500, 750, 0};
    QTest::newRow("no values") << QList<double>{} << 0.0 << 0.0 << 1 << 0.0 << QList<double>{0, 0};
    QTest::newRow("every value 0") << QList<double>{0, 0, 0} << 0.0 << 0.0 << 1 << 0.0 << QList<double>{0, 0};
    QTest::newRow("one value 2.5") << QList<double>{2.5} << 2.5 << 0.0 << 2 << 96.0 << QList<double>{2.5, 1.25, 0};
    QTest::newRow("below 1") << QList<double>{0.4, 0.7} << 0.7 << 0.0 << 1 << 240 / 0.7 << QList<double>{0.7, 0};
    QTest::newRow("range exactly 4") << QList<double>{4} << 4.0 << 0.0 << 4 << 60.0 << QList<double>{4, 3, 2, 1, 0};
    QTest::newRow("range 3.99") << QList<double>{3.99} << 3.99 << 0.0 << 3 << 240 / 3.99 << QList<double>{3.99, 2.66, 1.33, 0};
    QTest::newRow("equal values") << QList<double>{7, 7} << 7.0 << 0.0 << 4 << 240 / 7.0 << QList<double>{7, 5.25, 3.5, 1.75, 0};
    QTest::newRow("negative widens the range") << QList<double>{-2, 6} << 6.0 << -2.0 << 4 << 30.0 << QList<double>{6, 4.5, 3, 1.5, 0};
    QTest::newRow("only negative") << QList<double>{-5} << 0.0 << -5.0 << 4 << 48.0 << QList<double>{0, 0, 0, 0, 0};
    QTest::newRow("huge") << QList<double>{1e12} << 1e12 << 0.0 << 4 << 240 / 1e12 << QList<double>{1e12, 7.5e11, 5e11, 2.5e11, 0};
    // clang-format on
}

void TestChartingPicture::scale()
{
    QFETCH(QList<double>, values);
    QFETCH(double, max);
    QFETCH(double, min);
    QFETCH(int, lines);
    QFETCH(double, yscale);
    QFETCH(QList<double>, gridValues);

    chartingPicture chart(586, 300);
    for (const double v : values)
        chart.addColoredValue(v, QString(), Bar, QStringLiteral("t"));
    chart.chartType = chartingPicture::Bar;
    chart.yFormat = QStringLiteral("#.##%");
    chart.drawChart();

    QCOMPARE(chart.chartPicture.size(), QSize(576, 266));
    QCOMPARE(chart.max, max);
    QCOMPARE(chart.min, min);
    QCOMPARE(chart.numberOfLines, qint64(lines));
    QCOMPARE(chart.yscale, yscale);
    QCOMPARE(chart.interval, 240.0 / lines);
    QCOMPARE(chart.topOfChart, qint64(10));
    QCOMPARE(chart.bottomOfChart, qint64(250));
    QVERIFY(chart.xOffset > 5);
    QCOMPARE(chart.chartWidth, 576.0 - double(chart.xOffset));

    const QList<chartingPicture::GridLine> grid = chart.gridLines();
    QCOMPARE(grid.size(), gridValues.size());
    for (int i = 0; i < grid.size(); ++i) {
        QCOMPARE(grid.at(i).value, gridValues.at(i));
        QCOMPARE(grid.at(i).y, int(10 + i * 240 / lines));
    }
}

void TestChartingPicture::gridOfTheWorkedExample_data()
{
    ratioRows();
}

void TestChartingPicture::gridOfTheWorkedExample()
{
    QFETCH(qreal, ratio);
    const auto chart = searchChart({12.5, 30}, QSize(586, 300), ratio);
    QCOMPARE(chart->values, (QList<double>{1250, 3000}));
    const QList<chartingPicture::GridLine> grid = chart->gridLines();
    QStringList labels;
    QList<int> ys;
    for (const auto &line : grid) {
        labels << line.label;
        ys << line.y;
    }
    QCOMPARE(labels, (QStringList{"30%", "22.5%", "15%", "7.5%", "0%"}));
    QCOMPARE(ys, (QList<int>{10, 70, 130, 190, 250}));
    // The label column is as wide as the widest label drawn, plus 5; each
    // label ends 5 short of the grid, the widest starts at the left edge.
    QCOMPARE(chart->xOffset, qint64(chart->plotTextWidth(QStringLiteral("22.5%")) + 5));
    QCOMPARE(grid.at(1).labelX, 0);
    for (const auto &line : grid)
        QCOMPARE(line.labelX, int(chart->xOffset) - chart->plotTextWidth(line.label) - 5);
    // Each grid line is drawn in black from the label column to 5 short of the right edge.
    for (const int y : ys) {
        QCOMPARE(plotAt(*chart, int(chart->xOffset), y), rgb(Qt::black));
        QCOMPARE(plotAt(*chart, 566, y), rgb(Qt::black));
        QVERIFY(plotAt(*chart, 573, y) != rgb(Qt::black));
    }
}

void TestChartingPicture::gridLabelsLieInsideRightAligned_data()
{
    QTest::addColumn<QList<double>>("percents");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");

    const QSize usual(586, 300);
    for (const qreal ratio : Ratios) {
        const auto row = [ratio](const char *name) -> QTestData & {
            return QTest::newRow(QByteArray(name + QByteArray(", ") + ratioName(ratio)).constData());
        };
        // clang-format off
        row("worked example") << QList<double>{12.5, 30} << usual << ratio;
        row("small shares") << QList<double>{3.37, 1.12} << usual << ratio;
        row("tiny") << QList<double>{0.01, 0.03, 0.02} << usual << ratio;
        row("one hundred") << QList<double>{100} << usual << ratio;
        row("huge") << QList<double>{123456789.87, 5} << usual << ratio;
        row("all zero") << QList<double>{0, 0} << usual << ratio;
        row("negative") << QList<double>{-5, 2} << usual << ratio;
        row("narrow picture") << QList<double>{33.33, 66.67} << QSize(60, 300) << ratio;
        // clang-format on
    }
}

void TestChartingPicture::gridLabelsLieInsideRightAligned()
{
    QFETCH(QList<double>, percents);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);

    const auto chart = searchChart(percents, size, ratio);
    const QList<chartingPicture::GridLine> grid = chart->gridLines();
    QVERIFY(!grid.isEmpty());
    // Measured here in the plot's own text: the system font at 9 pixels.
    QFont plotFont = QGuiApplication::font();
    plotFont.setPixelSize(9);
    const QFontMetrics metrics(plotFont);
    int widest = 0;
    for (const auto &line : grid)
        widest = qMax(widest, metrics.horizontalAdvance(line.label));
    QCOMPARE(chart->xOffset, qint64(widest + 5));

    const QImage &plot = chart->chartPicture;
    const QColor black(Qt::black);
    for (const auto &line : grid) {
        const int width = metrics.horizontalAdvance(line.label);
        // Inside the picture, and ending 5 short of the grid.
        QVERIFY2(line.labelX >= 0, qPrintable(line.label));
        QCOMPARE(line.labelX + width, int(chart->xOffset) - 5);
        // Its ink: the whole label, nothing cut at the left edge, ending
        // just before the gap to the grid line. A pixel is inked where any
        // of its device pixels is (a point of text is one device pixel
        // wide).
        const QRect band(0, line.y - 10, int(chart->xOffset), 17);
        int first = -1, last = -1;
        for (int x = 0; x < band.width(); ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if (anyDevicePixel(plot, x, y, black)) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        QVERIFY2(first >= 0, qPrintable(line.label));
        QVERIFY2(last < int(chart->xOffset) - 5 && last >= int(chart->xOffset) - 5 - 3, qPrintable(line.label));
        QVERIFY2(last - first + 1 >= width - 3, qPrintable(line.label));
        QVERIFY2(first >= line.labelX, qPrintable(line.label));
    }
}

// ------------------------------------------------------------------ bars

void TestChartingPicture::barRects_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<double>("chartWidth");
    QTest::addColumn<int>("xOffset");
    QTest::addColumn<double>("yscale");
    QTest::addColumn<QList<QRect>>("rects");

    // Base line at 250.
    // clang-format off
    QTest::newRow("four values, worked example") << QList<double>{1, 2, 3, 4} << 500.0 << 40 << 10.0
                                                 << QList<QRect>{QRect(49, 240, 62, 10), QRect(174, 230, 62, 20),
                                                                 QRect(299, 220, 62, 30), QRect(424, 210, 62, 40)};
    QTest::newRow("one value is half the width") << QList<double>{3} << 500.0 << 40 << 80.0 << QList<QRect>{QRect(50, 10, 250, 240)};
    QTest::newRow("zero has no height") << QList<double>{0, 5} << 400.0 << 30 << 48.0 << QList<QRect>{QRect(40, 250, 100, 0), QRect(240, 10, 100, 240)};
    QTest::newRow("negative hangs below the base line") << QList<double>{-2} << 100.0 << 0 << 10.0 << QList<QRect>{QRect(10, 250, 50, 20)};
    QTest::newRow("no values") << QList<double>{} << 500.0 << 40 << 1.0 << QList<QRect>{};
    QTest::newRow("narrow bars") << QList<double>{1, 1, 1, 1, 1} << 40.0 << 10 << 240.0
                                 << QList<QRect>{QRect(20, 10, 4, 240), QRect(28, 10, 4, 240), QRect(36, 10, 4, 240),
                                                 QRect(44, 10, 4, 240), QRect(52, 10, 4, 240)};
    // clang-format on
}

void TestChartingPicture::barRects()
{
    QFETCH(QList<double>, values);
    QFETCH(double, chartWidth);
    QFETCH(int, xOffset);
    QFETCH(double, yscale);
    QFETCH(QList<QRect>, rects);

    chartingPicture chart(586, 300);
    for (const double v : values)
        chart.addColoredValue(v, QString(), Bar, QString());
    chart.chartWidth = chartWidth;
    chart.xOffset = xOffset;
    chart.yscale = yscale;
    chart.bottomOfChart = 250;
    QCOMPARE(chart.barRects(), rects);
}

void TestChartingPicture::barsOfTheWorkedExample()
{
    const auto chart = searchChart({12.5, 30});
    const QList<QRect> bars = chart->barRects();
    QCOMPARE(bars.size(), 2);
    // 1250 x 0.08 and 3000 x 0.08 pixels high, standing on the base line;
    // the larger reaches the top grid line.
    QCOMPARE(bars.at(0).height(), 100);
    QCOMPARE(bars.at(0).top(), 150);
    QCOMPARE(bars.at(1).height(), 240);
    QCOMPARE(bars.at(1).top(), 10);
    // Each as wide as a quarter of the width right of the label column, the
    // second twice that further on, the first about 10 right of the labels.
    const double w = (576.0 - double(chart->xOffset)) / 4;
    QCOMPARE(bars.at(0).width(), int(w));
    QVERIFY(qAbs(bars.at(1).left() - bars.at(0).left() - 2 * w) <= 1);
    QVERIFY(qAbs(bars.at(0).left() - (chart->xOffset + 10)) <= 1);
    QVERIFY(bars.at(1).right() < 576);
}

void TestChartingPicture::pixelsOfTheWorkedExample_data()
{
    ratioRows();
}

void TestChartingPicture::pixelsOfTheWorkedExample()
{
    QFETCH(qreal, ratio);
    const auto chart = searchChart({12.5, 30}, QSize(586, 300), ratio);
    const QImage &img = chart->image();
    QCOMPARE(pixelRect(img).size(), QSize(586, 300));
    QCOMPARE(img.devicePixelRatio(), ratio);

    // The background: light blue at the top of the picture, white at the bottom.
    QCOMPARE(rgbAt(img, 2, 100), QStringLiteral("198,221,240"));
    QCOMPARE(rgbAt(img, 2, 298), QStringLiteral("254,254,254"));
    // The title band, 24 high, and the frame around the whole picture.
    QCOMPARE(rgbAt(img, 500, 0), rgb(Band));
    QCOMPARE(rgbAt(img, 500, 23), rgb(Band));
    QVERIFY(rgbAt(img, 500, 24) != rgb(Band));
    QCOMPARE(rgbAt(img, 0, 150), rgb(Band));
    QCOMPARE(rgbAt(img, 585, 150), rgb(Band));
    QCOMPARE(rgbAt(img, 300, 299), rgb(Band));
    // The title is written in white in the band.
    QVERIFY(countColour(img, QRect(5, 0, 120, 24), Qt::white) > 20);
    // The plot area's own gradient, its top row in the starting blue.
    QCOMPARE(plotAt(*chart, 573, 0), QStringLiteral("170,204,233"));
    QCOMPARE(plotAt(*chart, 573, 100), QStringLiteral("201,223,241"));
    // Between the plot area and the frame: the picture's own gradient.
    QCOMPARE(rgbAt(img, 583, 129), QStringLiteral("206,225,242"));

    // Each bar filled in the bar colour, to its exact edges.
    for (const QRect &bar : chart->barRects()) {
        const QRect onPicture = bar.translated(5, 29);
        QCOMPARE(countColour(img, onPicture, Bar), bar.width() * bar.height());
        QVERIFY(rgbAt(img, onPicture.center().x(), onPicture.top() - 1) != rgb(Bar));
        QVERIFY(rgbAt(img, onPicture.left() - 1, onPicture.center().y()) != rgb(Bar));
        QVERIFY(rgbAt(img, onPicture.right() + 1, onPicture.center().y()) != rgb(Bar));
        QCOMPARE(rgbAt(img, onPicture.center().x(), onPicture.bottom() + 1), rgb(Qt::black)); // base line
    }
}

void TestChartingPicture::equalValuesGiveFullBars_data()
{
    QTest::addColumn<double>("percent");
    for (const double p : {7.0, 33.333, 0.1, 12.5, 99.999, 66.667, 14.286, 100.0, 0.11, 0.055, 0.228, 0.13})
        QTest::newRow(qPrintable(QString::number(p) + QLatin1Char('%'))) << p;
}

void TestChartingPicture::equalValuesGiveFullBars()
{
    QFETCH(double, percent);
    const auto chart = searchChart({percent, percent, percent});
    for (const QRect &bar : chart->barRects()) {
        QCOMPARE(bar.top(), 10);
        QCOMPARE(bar.bottom(), 249);
    }
}

void TestChartingPicture::zeroChartsDrawNoBars_data()
{
    QTest::addColumn<QList<double>>("percents");
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : Ratios) {
        const auto row = [ratio](const char *name) -> QTestData & {
            return QTest::newRow(QByteArray(name + QByteArray(", ") + ratioName(ratio)).constData());
        };
        // clang-format off
        row("no values") << QList<double>{} << ratio;
        row("one value 0") << QList<double>{0} << ratio;
        row("every value 0") << QList<double>{0, 0, 0, 0} << ratio;
        // clang-format on
    }
}

void TestChartingPicture::zeroChartsDrawNoBars()
{
    QFETCH(QList<double>, percents);
    QFETCH(qreal, ratio);
    const auto chart = searchChart(percents, QSize(586, 300), ratio);
    const QImage &img = chart->image();
    // Background, band, frame and grid as always.
    QCOMPARE(rgbAt(img, 500, 10), rgb(Band));
    QCOMPARE(rgbAt(img, 0, 150), rgb(Band));
    QCOMPARE(chart->numberOfLines, qint64(1));
    QCOMPARE(chart->yscale, 0.0);
    QCOMPARE(plotAt(*chart, 566, 10), rgb(Qt::black));
    QCOMPARE(plotAt(*chart, 566, 250), rgb(Qt::black));
    // No bar: nothing of the bar colour above the base line.
    QCOMPARE(countColour(img, QRect(5, 29, 576, 250), Bar), 0);
    for (const QRect &bar : chart->barRects())
        QCOMPARE(bar.height(), 0);
    // Each value keeps its tag under the base line.
    QCOMPARE(chart->xAxisTags().size(), percents.size());
    QCOMPARE(countColour(img, QRect(5, 29 + 251, 576, 15), Bar) > 0, !percents.isEmpty());
}

void TestChartingPicture::valueLabelsInsideAndAboveBars_data()
{
    ratioRows();
}

void TestChartingPicture::valueLabelsInsideAndAboveBars()
{
    QFETCH(qreal, ratio);
    chartingPicture chart(586, 300, 32, ratio);
    chart.addColoredValue(3000, QString(), Bar, QStringLiteral("tall"));
    chart.addColoredValue(0, QString(), Bar, QStringLiteral("none"));
    chart.chartType = chartingPicture::Bar;
    chart.yFormat = QStringLiteral("#");
    chart.showValues = true;
    chart.drawChart();
    const QList<QRect> bars = chart.barRects();
    // The tall bar carries its value in white inside it; the empty one has
    // it in black above the base line.
    const QRect tall = bars.at(0).translated(5, 29);
    QVERIFY(countColour(chart.image(), tall, Qt::white) > 5);
    const QRect above(bars.at(1).left() + 5, 29 + 200, bars.at(1).width() + 8, 50);
    QVERIFY(countColour(chart.image(), above, Qt::black) > 5);

    chart.showValues = false;
    chart.drawChart();
    QCOMPARE(countColour(chart.image(), tall, Qt::white), 0);
}

// ------------------------------------------------------------------ tags

void TestChartingPicture::tags_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QList<int>>("xs");
    // Four values across 500 pixels right of a label column of 40: the
    // tags' room starts at 39, 164, 289 and 414; an empty tag of a bar
    // stands half a bar and 10 further on, one of a line point at the point.
    // clang-format off
    QTest::newRow("bar chart") << qint64(chartingPicture::Bar) << QList<int>{80, 205, 330, 455};
    QTest::newRow("line chart") << qint64(chartingPicture::Line) << QList<int>{39, 164, 289, 414};
    // clang-format on
}

void TestChartingPicture::tags()
{
    QFETCH(qint64, type);
    QFETCH(QList<int>, xs);
    chartingPicture chart(586, 300);
    chart.drawChart(); // makes the plot area, 266 high
    const QList<QColor> colours{Red, Blue, Bar, Qt::darkGreen};
    for (const QColor &c : colours)
        chart.addColoredValue(1, QString(), c, QString());
    chart.chartType = type;
    chart.chartWidth = 500;
    chart.xOffset = 40;
    const QList<chartingPicture::Tag> tags = chart.xAxisTags();
    QCOMPARE(tags.size(), 4);
    for (int k = 0; k < 4; ++k) {
        QCOMPARE(tags.at(k).baseline, QPoint(xs.at(k), 264));
        QCOMPARE(tags.at(k).color, colours.at(k));
    }

    // A tag moves left by part of its width: 2/5 for a bar, 1/3 for a point.
    chart.yTag[0] = QStringLiteral("Bank");
    const int w = chart.textWidth(QStringLiteral("Bank"));
    const int expected = type == chartingPicture::Bar ? int(39 + 31.25 - w / 2.5 + 10) : int(39 - w / 3.0);
    QCOMPARE(chart.xAxisTags().at(0).baseline.x(), expected);
}

void TestChartingPicture::tagsAreShortenedToTheirRoom()
{
    const auto chart = searchChart({10, 20, 30, 40, 50, 60});
    chart->yTag[2] = QStringLiteral("The long search through the jar of mixed coins");
    const int room = int(2 * chart->chartWidth / 12);
    const QList<chartingPicture::Tag> tags = chart->xAxisTags();
    QCOMPARE(tags.at(0).label, QStringLiteral("Search 1"));
    QVERIFY(tags.at(2).label.endsWith(QStringLiteral("...")));
    QVERIFY(chart->textWidth(tags.at(2).label.chopped(3)) < room);
    QVERIFY(chart->yTag.at(2).startsWith(tags.at(2).label.chopped(3)));
}

void TestChartingPicture::ellipse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("roomMinusWidth"); // the room, less the text's width
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("whole");
    // clang-format off
    QTest::newRow("narrower than the room") << "Penny roll" << 1 << false << true;
    QTest::newRow("exactly as wide") << "Penny roll" << 0 << false << false;
    QTest::newRow("wider") << "Penny roll" << -20 << false << false;
    QTest::newRow("wider, never shortened") << "Penny roll" << -20 << true << true;
    // clang-format on
}

void TestChartingPicture::ellipse()
{
    QFETCH(QString, text);
    QFETCH(int, roomMinusWidth);
    QFETCH(bool, force);
    QFETCH(bool, whole);
    chartingPicture chart(100, 100);
    chart.drawChart();
    chart.forceNoEllipse = force;
    const int room = chart.textWidth(text) + roomMinusWidth;
    const QString result = chart.createEllipse(text, room);
    if (whole) {
        QCOMPARE(result, text);
    } else {
        QVERIFY(result != text);
        QCOMPARE(result, room > 0 ? linearEllipse(chart, text, room) : QString());
    }
}

void TestChartingPicture::ellipseAgreesWithTheCharacterByCharacterCut()
{
    chartingPicture chart(100, 100);
    chart.drawChart(); // measures with the band's text settings
    const QStringList texts{QStringLiteral("Penny roll from the bank"),
                            QStringLiteral("AVAVAVAVAWAWA"),
                            QStringLiteral("iiiiiiiiiiiiiiii"),
                            QStringLiteral("W"),
                            QStringLiteral("Caf\u00e9 d\u00e9j\u00e0 vu"),
                            QStringLiteral("\u20ac\U0001D11E\U0001D11E\U0001D11Ex"),
                            QString(800, QLatin1Char('m'))};
    for (const QString &text : texts) {
        const int width = chart.textWidth(text);
        for (int room = 1; room <= width + 2; room += (width > 200 ? 37 : 1)) {
            const QString fast = chart.createEllipse(text, room);
            QCOMPARE(fast, linearEllipse(chart, text, room));
            // Never half a character.
            QVERIFY(fast.isEmpty() || !fast.at(fast.size() - 1).isHighSurrogate());
        }
        QCOMPARE(chart.createEllipse(text, 0), QString());
        QCOMPARE(chart.createEllipse(text, -5), QString());
    }
}

// ------------------------------------------------------------ sizes

void TestChartingPicture::smallPictures_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("plotArea");
    // clang-format off
    QTest::newRow("nothing") << QSize(0, 0) << false;
    QTest::newRow("no width") << QSize(0, 300) << false;
    QTest::newRow("too narrow") << QSize(10, 300) << false;
    QTest::newRow("too low") << QSize(586, 34) << false;
    QTest::newRow("smallest plot area") << QSize(11, 35) << true;
    QTest::newRow("grid of no height") << QSize(586, 60) << true;
    QTest::newRow("negative") << QSize(-5, -5) << false;
    // clang-format on
}

void TestChartingPicture::smallPictures()
{
    QFETCH(QSize, size);
    QFETCH(bool, plotArea);
    for (const qint64 type : {1, 2, 3}) {
        const auto chart = searchChart({12.5, 30}, size);
        chart->chartType = type;
        chart->drawChart();
        QCOMPARE(!chart->chartPicture.isNull(), plotArea);
        QCOMPARE(chart->image().size(), size.isEmpty() ? QSize(0, 0) : size);
        QVERIFY(chart->drawCount() == 2);
    }
}

void TestChartingPicture::clearValuesForgetsTagsKeepsScale()
{
    chartingPicture chart(586, 300);
    chart.addColoredValue(3000, QStringLiteral("a"), Red, QStringLiteral("old"));
    chart.addValue(5, QStringLiteral("b"));
    QCOMPARE(chart.yTag, (QStringList{"old", ""}));
    chart.chartType = chartingPicture::Bar;
    chart.drawChart();
    chart.clearValues();
    QVERIFY(chart.values.isEmpty() && chart.captions.isEmpty() && chart.yTag.isEmpty());
    QVERIFY(chart.valueR.isEmpty() && chart.valueG.isEmpty() && chart.valueB.isEmpty());
    chart.addColoredValue(1500, QString(), Blue, QStringLiteral("new"));
    chart.drawChart();
    // The scale keeps the earlier largest value; the tag is the new one.
    QCOMPARE(chart.max, 3000.0);
    QCOMPARE(chart.barRects().at(0).height(), 120);
    QCOMPARE(chart.xAxisTags().at(0).label, QStringLiteral("new"));
    QCOMPARE(chart.xAxisTags().at(0).color, Blue);
}

void TestChartingPicture::randomColours()
{
    chartingPicture chart(10, 10);
    QSet<int> reds;
    for (int i = 0; i < 3000; ++i) {
        const QColor c = chart.randomColor();
        QVERIFY(c.red() >= 30 && c.red() <= 150);
        QVERIFY(c.green() >= 30 && c.green() <= 150);
        QVERIFY(c.blue() >= 30 && c.blue() <= 200);
        reds << c.red();
        chart.addValue(i, QString());
    }
    QVERIFY(reds.contains(30) && reds.contains(150));
    const qint64 lowest = *std::min_element(chart.valueR.begin(), chart.valueR.end());
    const qint64 highest = *std::max_element(chart.valueB.begin(), chart.valueB.end());
    QVERIFY(lowest >= 0 && lowest < 10);
    QVERIFY(highest <= 254 && highest > 240);
    QCOMPARE(chart.yTag.size(), chart.values.size());
}

// ------------------------------------------------------------------ pie

void TestChartingPicture::pieSlices_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QRect>("box");
    QTest::addColumn<QList<int>>("angles"); // start and span of each slice, in degrees

    // 586 x 300 gives a plot area of 576 x 266: a circle 266 across in the middle.
    const QRect wide(155, 0, 266, 266);
    // clang-format off
    QTest::newRow("one value fills the circle") << QSize(586, 300) << QList<double>{5} << wide << QList<int>{-90, 360};
    QTest::newRow("two halves, bottom through right to top first") << QSize(586, 300) << QList<double>{5, 5} << wide << QList<int>{-90, 180, 90, 180};
    QTest::newRow("fractions: truncated total and starts") << QSize(586, 300) << QList<double>{1.5, 1.5} << wide << QList<int>{-90, 270, 90, 270};
    QTest::newRow("zero and negative values have no slice") << QSize(586, 300) << QList<double>{3, 0, -1, 2} << wide << QList<int>{-90, 270, 90, 180};
    QTest::newRow("a tall area takes its width") << QSize(300, 600) << QList<double>{1, 3} << QRect(0, 138, 290, 290) << QList<int>{-90, 90, 0, 270};
    // clang-format on
}

void TestChartingPicture::pieSlices()
{
    QFETCH(QSize, size);
    QFETCH(QList<double>, values);
    QFETCH(QRect, box);
    QFETCH(QList<int>, angles);
    chartingPicture chart(size.width(), size.height());
    for (const double v : values)
        chart.addColoredValue(v, QString(), Red, QString());
    chart.chartType = chartingPicture::Pie;
    chart.drawChart();
    const QList<chartingPicture::Slice> slices = chart.pieSlices();
    QCOMPARE(slices.size() * 2, angles.size());
    for (int k = 0; k < slices.size(); ++k) {
        QCOMPARE(slices.at(k).box, box);
        QCOMPARE(slices.at(k).startAngle, angles.at(2 * k) * 16);
        QCOMPARE(slices.at(k).spanAngle, angles.at(2 * k + 1) * 16);
    }
}

void TestChartingPicture::piePixels_data()
{
    ratioRows();
}

void TestChartingPicture::piePixels()
{
    QFETCH(qreal, ratio);
    chartingPicture chart(586, 300, 32, ratio);
    chart.addColoredValue(5, QString(), Red, QStringLiteral("first"));
    chart.addColoredValue(5, QString(), Blue, QStringLiteral("second"));
    chart.chartType = chartingPicture::Pie;
    chart.drawChart();
    // The centre of the plot area is (288, 133); the circle is 266 across.
    QCOMPARE(plotAt(chart, 288 + 60, 133), rgb(Red));
    QCOMPARE(plotAt(chart, 288 + 120, 140), rgb(Red));
    QCOMPARE(plotAt(chart, 288 - 60, 133), rgb(Blue));
    QCOMPARE(plotAt(chart, 288 - 120, 120), rgb(Blue));
    QCOMPARE(plotAt(chart, 288 + 140, 133), QStringLiteral("212,229,244")); // outside: background
    // No grid, no tags: nothing black anywhere in the plot area.
    QCOMPARE(countColour(chart.image(), QRect(5, 29, 576, 266), Qt::black), 0);
}

void TestChartingPicture::pieOfNothingDrawsNothing_data()
{
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<qreal>("ratio");
    for (const qreal ratio : Ratios) {
        const auto row = [ratio](const char *name) -> QTestData & {
            return QTest::newRow(QByteArray(name + QByteArray(", ") + ratioName(ratio)).constData());
        };
        // clang-format off
        row("no values") << QList<double>{} << ratio;
        row("every value 0") << QList<double>{0, 0} << ratio;
        row("values that truncate to 0") << QList<double>{0.5, 0.4} << ratio;
        row("values that cancel out") << QList<double>{4, -4} << ratio;
        // clang-format on
    }
}

void TestChartingPicture::pieOfNothingDrawsNothing()
{
    QFETCH(QList<double>, values);
    QFETCH(qreal, ratio);
    chartingPicture empty(586, 300, 32, ratio);
    empty.chartType = chartingPicture::Pie;
    empty.drawChart();
    chartingPicture chart(586, 300, 32, ratio);
    for (const double v : values)
        chart.addColoredValue(v, QString(), Red, QString());
    chart.chartType = chartingPicture::Pie;
    chart.drawChart();
    QVERIFY(chart.pieSlices().isEmpty());
    QCOMPARE(chart.image(), empty.image());
}

// ------------------------------------------------------------------ line

void TestChartingPicture::linePoints()
{
    chartingPicture chart(586, 300);
    for (const double v : {30.0, 10.0, 20.0})
        chart.addColoredValue(v, QString(), Red, QString());
    chart.chartType = chartingPicture::Line;
    chart.drawChart();
    // max 30 over a grid of 240: 8 pixels a unit; the bottom line at 250.
    const QList<QPointF> points = chart.linePoints();
    const double step = chart.chartWidth / 3;
    QCOMPARE(points.size(), 3);
    QCOMPARE(points.at(0), QPointF(double(chart.xOffset), 10.0));
    QCOMPARE(points.at(1), QPointF(step + double(chart.xOffset), 170.0));
    QCOMPARE(points.at(2), QPointF(2 * step + double(chart.xOffset), 90.0));
    QCOMPARE(qint64(points.at(0).y()), chart.topOfChart);

    chartingPicture one(586, 300);
    one.addColoredValue(7, QString(), Red, QStringLiteral("only"));
    one.chartType = chartingPicture::Line;
    one.drawChart();
    QCOMPARE(one.linePoints(), (QList<QPointF>{QPointF(double(one.xOffset), 10.0)}));
    QCOMPARE(one.xAxisTags().size(), 1);
}

void TestChartingPicture::linePixels_data()
{
    ratioRows();
}

void TestChartingPicture::linePixels()
{
    QFETCH(qreal, ratio);
    chartingPicture chart(586, 300, 32, ratio);
    chart.addColoredValue(30, QString(), Red, QString());
    chart.addColoredValue(10, QString(), Blue, QString());
    chart.chartType = chartingPicture::Line;
    chart.showValues = true;
    chart.yFormat = QStringLiteral("#");
    chart.drawChart();
    const QList<QPointF> points = chart.linePoints();
    // The line to the second point takes the second value's colour.
    const QPointF middle = (points.at(0) + points.at(1)) / 2;
    QVERIFY(countColour(chart.image(), QRect(int(middle.x()) + 5 - 1, int(middle.y()) + 29 - 1, 3, 3), Blue) > 0);
    QCOMPARE(countColour(chart.image(), QRect(5, 29, 576, 266), Red), 0);
    // A marker in a random colour sits on each point.
    for (const QPointF &p : points) {
        const QColor c = colourAt(chart.image(), int(p.x()) + 5, int(p.y()) + 29);
        QVERIFY2(c.red() >= 30 && c.red() <= 150 && c.blue() >= 30 && c.blue() <= 200, qPrintable(rgb(c)));
    }
    // The label of the top point would stand above the grid: it goes below
    // the point. Its pixels are the black ones that only a chart with
    // labels has.
    chartingPicture bare(586, 300, 32, ratio);
    bare.addColoredValue(30, QString(), Red, QString());
    bare.addColoredValue(10, QString(), Blue, QString());
    bare.chartType = chartingPicture::Line;
    bare.yFormat = QStringLiteral("#");
    bare.drawChart();
    const int px = int(points.at(0).x());
    int below = 0, above = 0;
    for (int y = 0; y < 266; ++y) {
        for (int x = qMax(0, px - 30); x < px + 30; ++x) {
            const bool label =
                colourAt(chart.chartPicture, x, y) == Qt::black && colourAt(bare.chartPicture, x, y) != Qt::black;
            (y > 10 ? below : above) += label ? 1 : 0;
        }
    }
    QCOMPARE(above, 0);
    QVERIFY(below > 5);
}

void TestChartingPicture::lineOfZeros()
{
    chartingPicture chart(586, 300);
    for (int i = 0; i < 3; ++i)
        chart.addColoredValue(0, QString(), Red, QString());
    chart.chartType = chartingPicture::Line;
    chart.drawChart();
    for (const QPointF &p : chart.linePoints())
        QCOMPARE(p.y(), 250.0);
}

// ------------------------------------------------------------------ copy

void TestChartingPicture::copyChartPutsThePictureOnTheClipboard_data()
{
    ratioRows();
}

void TestChartingPicture::copyChartPutsThePictureOnTheClipboard()
{
    QFETCH(qreal, ratio);
    ScriptedPrompts prompts;
    const auto chart = searchChart({12.5, 30}, QSize(640, 320), ratio);
    QCOMPARE(chart->drawCount(), 1);
    chart->copyChart();
    QCOMPARE(chart->drawCount(), 2);
    QCOMPARE(prompts.clipboardImages.size(), 1);
    const QImage copied = prompts.clipboardImages.first();
    // At the chart's device pixel ratio: as sharp as it is shown.
    QCOMPARE(copied.size(), QSize(640, 320) * ratio);
    QCOMPARE(copied.devicePixelRatio(), ratio);
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), chart->image().convertToFormat(QImage::Format_RGB32));

    chartingPicture none(0, 0);
    none.copyChart();
    QCOMPARE(prompts.clipboardImages.size(), 1);
    QVERIFY(prompts.allAnswered());
}

// ------------------------------------------------------------ device pixels

void TestChartingPicture::drawnAtTheDevicePixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qint64>("type");
    // clang-format off
    QTest::newRow("bar chart, ratio 1") << 1.0 << qint64(chartingPicture::Bar);
    QTest::newRow("bar chart, ratio 2") << 2.0 << qint64(chartingPicture::Bar);
    QTest::newRow("bar chart, ratio 1.5") << 1.5 << qint64(chartingPicture::Bar);
    QTest::newRow("bar chart, ratio 1.25") << 1.25 << qint64(chartingPicture::Bar);
    QTest::newRow("bar chart, ratio 3") << 3.0 << qint64(chartingPicture::Bar);
    QTest::newRow("pie chart, ratio 2") << 2.0 << qint64(chartingPicture::Pie);
    QTest::newRow("line chart, ratio 2") << 2.0 << qint64(chartingPicture::Line);
    // clang-format on
}

void TestChartingPicture::drawnAtTheDevicePixelRatio()
{
    // On a screen of device pixel ratio 2 (or 1.5) the chart is laid out as
    // at ratio 1, pixel for pixel, and drawn at the finer device pixels: its
    // text is no enlarged copy of the text at ratio 1.
    QFETCH(qreal, ratio);
    QFETCH(qint64, type);
    const auto draw = [type](qreal r) {
        auto chart = searchChart({12.5, 30, 7}, QSize(586, 300), r);
        chart->chartType = type;
        chart->drawChart();
        return chart;
    };
    const auto one = draw(1);
    const auto chart = draw(ratio);
    const QImage &img = chart->image();
    QCOMPARE(img.devicePixelRatio(), ratio);
    QCOMPARE(img.size(), QSize(qCeil(586 * ratio), qCeil(300 * ratio)));
    QCOMPARE(chart->width(), 586);
    QCOMPARE(chart->height(), 300);
    QCOMPARE(chart->chartPicture.devicePixelRatio(), ratio);
    QCOMPARE(chart->chartPicture.size(), QSize(qCeil(576 * ratio), qCeil(266 * ratio)));

    // The same layout.
    QCOMPARE(chart->xOffset, one->xOffset);
    QCOMPARE(chart->chartWidth, one->chartWidth);
    QCOMPARE(chart->barRects(), one->barRects());
    QCOMPARE(chart->linePoints(), one->linePoints());
    QCOMPARE(chart->pieSlices().size(), one->pieSlices().size());
    for (int k = 0; k < chart->pieSlices().size(); ++k) {
        QCOMPARE(chart->pieSlices().at(k).box, one->pieSlices().at(k).box);
        QCOMPARE(chart->pieSlices().at(k).spanAngle, one->pieSlices().at(k).spanAngle);
    }
    for (int k = 0; k < chart->xAxisTags().size(); ++k) {
        QCOMPARE(chart->xAxisTags().at(k).label, one->xAxisTags().at(k).label);
        QCOMPARE(chart->xAxisTags().at(k).baseline, one->xAxisTags().at(k).baseline);
    }
    for (int i = 0; i < chart->gridLines().size(); ++i) {
        QCOMPARE(chart->gridLines().at(i).y, one->gridLines().at(i).y);
        QCOMPARE(chart->gridLines().at(i).labelX, one->gridLines().at(i).labelX);
    }

    // Background, band, frame, grid lines and bars: every pixel as at ratio
    // 1, but for where text is written (the title, the grid labels and the
    // tags under the base line). Also where the plot area starts between
    // two device pixels (29 x 1.5): it lies where it is drawn.
    if (type == chartingPicture::Bar) {
        const QList<QRect> text{QRect(4, 0, chart->textWidth(chart->title) + 4, 24),
                                QRect(5, 29, int(chart->xOffset), 266), QRect(5, 29 + 251, 576, 15)};
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 586; ++x) {
                const QPoint at(x, y);
                if (std::any_of(text.begin(), text.end(), [at](const QRect &r) { return r.contains(at); }))
                    continue;
                if (colourAt(img, x, y) != QColor(one->image().pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(rgbAt(img, x, y), rgbAt(one->image(), x, y))));
            }
    }

    // Sharp: the title drawn at the device pixels is not the title of ratio
    // 1 enlarged.
    const QRect title(0, 0, img.width(), qCeil(24 * ratio));
    const QImage enlarged = one->image().scaled(img.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QCOMPARE(img.copy(title).convertToFormat(QImage::Format_RGB32) ==
                 enlarged.copy(title).convertToFormat(QImage::Format_RGB32),
             ratio == 1.0);
}

// ------------------------------------------------------------ search chart

void TestChartingPicture::searchChartValues_data()
{
    QTest::addColumn<QString>("percent");
    QTest::addColumn<double>("value");
    // clang-format off
    QTest::newRow("a share") << "12.5%" << 1250.0;
    QTest::newRow("nothing found") << "0%" << 0.0;
    QTest::newRow("below one percent") << ".1%" << 10.0;
    QTest::newRow("three decimals") << "33.333%" << 3333.3;
    QTest::newRow("no number") << "many" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("negative") << "-5%" << -500.0;
    // clang-format on
}

void TestChartingPicture::searchChartValues()
{
    QFETCH(QString, percent);
    QFETCH(double, value);
    const auto chart = SearchChart::draw(QSize(586, 300), {{percent, QStringLiteral("O'Hara's <b>roll</b>")}}, 1);
    QCOMPARE(chart->values.size(), 1);
    QCOMPARE(chart->values.first(), value);
    QCOMPARE(chart->yTag.first(), QStringLiteral("O'Hara's <b>roll</b>"));
    QCOMPARE(chart->captions.first(), QString());
    QCOMPARE(chart->xAxisTags().first().color, Bar);
    QCOMPARE(chart->title, QStringLiteral("Search Results"));
    QCOMPARE(chart->drawCount(), 1);
}

QTEST_MAIN(TestChartingPicture)
#include "tst_chartingpicture.moc"
