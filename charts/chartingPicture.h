#pragma once
// An off-screen chart of a list of numbers: a light-blue-to-white
// background, a dark title band, a frame, a horizontal grid with value
// labels at its left, and a bar, pie or line chart in the plot area.
//
// Make one with the size of the picture wanted, add the values (each with a
// colour and an x-axis tag, or with a random colour), set the chart type,
// the label mask, the title and the options, call drawChart() and draw
// image() where it belongs. Drawing is done at 72 dots per inch (a point is
// a pixel) without antialiasing, so every pixel is predictable.
//
// Sizes and positions are in pixels of the screen's own coordinates. For a
// screen of device pixel ratio r the picture holds r x r device pixels for
// each of them (image() carries the ratio): the layout is the same at every
// ratio, and text and shapes are drawn at the finer device pixels.
#include <optional>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPointF>
#include <QRandomGenerator>
#include <QRect>
#include <QStringList>
#include <QVariantMap>

class QPainter;

class chartingPicture {
public:
    enum ChartType : qint64 { Bar = 1, Pie = 2, Line = 3 };

    // width and height in pixels; depth is accepted for callers that name
    // one: the picture is always 32 bits deep. devicePixelRatio is that of
    // the screen or painter the picture is made for.
    chartingPicture(int width, int height, int depth = 32, qreal devicePixelRatio = 1);
    virtual ~chartingPicture() = default;
    chartingPicture(const chartingPicture &) = delete;
    chartingPicture &operator=(const chartingPicture &) = delete;

    // Values, in the order added.
    virtual void addColoredValue(double value, const QString &caption, const QColor &color, const QString &tag);
    // A value with a random colour (each part 0 to 254) and no tag.
    virtual void addValue(double value, const QString &caption);
    // Forgets every value with its caption, colour and tag; the extremes of
    // the scale (max, min) are kept, so a chart drawn again keeps its scale.
    virtual void clearValues();
    // Renders the chart afresh and puts it on the clipboard (through the
    // program's prompts).
    virtual void copyChart();
    // Renders the whole chart into the picture.
    virtual void drawChart();
    // Printing needs the print-support library: see charts/ChartPrinting.h.

    // Red and green 30 to 150, blue 30 to 200, drawn afresh at every call.
    QColor randomColor();
    // The text, or its longest beginning narrower than maxWidth followed by
    // "..." when the whole text is not narrower (measured with the picture's
    // own text settings); "" when maxWidth leaves no room at all.
    QString createEllipse(const QString &text, qint64 maxWidth) const;

    // The steps of drawChart, in the order it takes them.
    void setGradient();
    void drawHeader();
    void setYScale();
    void drawChartLines();
    void barChart();
    void createXAxisTags();
    void pieChart();
    void lineChart();

    // Where things go, from the properties as drawChart leaves them.
    struct GridLine {
        int y = 0;        // in the plot area
        double value = 0; // the grid value (undivided)
        QString label;    // what is written: the value / 10000 through yFormat
        int labelX = 0;   // left end of the label's baseline: the label ends 5 short of xOffset
    };
    QList<GridLine> gridLines() const;
    // One rectangle per value in the plot area (a negative value's bar hangs
    // below the base line); empty without values.
    QList<QRect> barRects() const;
    struct Tag {
        QString label;   // shortened to its room
        QPoint baseline; // left end of the baseline, in the plot area
        QColor color;
    };
    QList<Tag> xAxisTags() const;
    struct Slice {
        QRect box;          // the circle's bounding box
        int startAngle = 0; // QPainter::drawPie angles, in 1/16 degree
        int spanAngle = 0;
        QColor color;
    };
    // The pie's slices that have an area; empty when the truncated total is 0.
    QList<Slice> pieSlices() const;
    // The line chart's points, exact, in the plot area.
    QList<QPointF> linePoints() const;

    // The picture (at its device pixel ratio) and the text it measures with.
    const QImage &image() const { return m_own; }
    qreal devicePixelRatio() const { return m_ratio; }
    // The picture's size in pixels: the device pixels divided by the ratio.
    int width() const { return m_own.isNull() ? 0 : m_width; }
    int height() const { return m_own.isNull() ? 0 : m_height; }
    int textWidth(const QString &text) const;
    int textHeight(const QString &text, int wrapWidth) const;
    // The width of a text in the plot area's text settings (the grid labels').
    int plotTextWidth(const QString &text) const;
    // How many times the chart was rendered.
    int drawCount() const { return m_drawCount; }

    // Properties.
    QStringList captions;                 // one per value; read by nothing
    QColor chartColor = Qt::black;        // read by nothing
    qint64 chartLineWidth = 0;            // pen of the grid and the line chart (0: one pixel)
    qint64 chartType = 0;                 // ChartType; anything else: no chart, grid only
    double interval = 0;                  // pixels between two grid lines
    double max = 0;                       // largest value seen (never reset)
    double min = 0;                       // smallest value seen (never reset)
    std::optional<QPageLayout> pageSetup; // page settings for printing
    QList<qint64> valueB;
    QList<qint64> valueG;
    QList<qint64> valueR;
    double yscale = 0; // pixels per unit of value
    QList<double> values;
    qint64 yOffset = 0;            // margin below the title band
    qint64 xOffset = 0;            // width of the label column left of the grid
    QString yFormat;               // mask of the grid and value labels
    qint64 headerHeight = 0;       // height of the title band
    QImage chartPicture;           // the plot area, at the picture's ratio
    double chartWidth = 0;         // width across which bars and points spread
    qint64 chartHeight = 0;        // height of the plot area
    bool showValues = false;       // write each value on its bar or point
    bool useRandomColors = false;  // bars in random colours
    qint64 topOfChart = 0;         // y of the top grid line in the plot area
    qint64 bottomOfChart = 0;      // y of the bottom grid line, the bars' base
    qint64 chartYMargin = 0;       // vertical margin of the grid, half above it
    QStringList yTag;              // x-axis tag of each value ("" for addValue)
    qint64 chartLabelHeight = 0;   // room below the grid for the tags
    bool forceNoEllipse = false;   // never shorten a tag
    qint64 numberOfLines = 0;      // grid intervals, 1 to 4
    QList<QVariantMap> tempData;   // read by nothing
    QColor titleColor = Qt::black; // grid lines and grid labels
    QString title;

private:
    // chartWidth / (2 n): each value has twice this across, its bar one
    // half and the gap to the next bar the other.
    double barRoom() const;
    // Whether the plot area exists (the picture is at least 11 x 35).
    bool hasPlotArea() const { return !chartPicture.isNull(); }
    // A picture of this size in pixels at the picture's ratio; null when
    // either side is not positive.
    QImage newPicture(qint64 width, qint64 height) const;
    // The plot area lies at `at` of the picture. Its picture is drawn on
    // the device pixels of the whole picture, so that a shape in it covers
    // the device pixels it would cover drawn on the whole picture, at any
    // ratio; drawChart copies those device pixels one for one.
    void placePlotArea(const QPoint &at);
    // A painter on the plot area's picture: plain, its pixels placed so.
    void beginPlot(QPainter &p) const;
    void copyPlotArea();

    qreal m_ratio = 1;
    int m_width = 0;
    int m_height = 0;
    QSize m_plotSize; // chartPicture's size in pixels
    // chartPicture's device pixel (0, 0) is the whole picture's device
    // pixel m_plotOrigin; the plot area's top-left corner lies m_plotShift
    // device pixels right of and below that pixel's (-0.5 < shift <= 0.5).
    QPoint m_plotOrigin;
    QPointF m_plotShift;
    QImage m_own;
    QFont m_ownFont;  // the own surface's text settings (drawHeader leaves 11, bold)
    QFont m_plotFont; // the plot area's text settings
    QRandomGenerator m_random;
    int m_drawCount = 0;
};
