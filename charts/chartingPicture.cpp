#include "charts/chartingPicture.h"

#include "app/Prompts.h"
#include "charts/NumberMask.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QtMath>

namespace {

// 72 dots per inch: a point of text is a pixel.
const int DotsPerMeter72 = 2835;

const QColor BandColor(100, 100, 100);
const int GradientTop[3] = {170, 204, 233};

// A computed position or size as a whole number, truncated toward zero.
// A result that is a whole number but for the last bits of a double (7 x
// (240 / 7) gives 239.99999999999997) counts as that whole number, so a bar
// of the largest value reaches the top grid line. Kept within the range
// that pixel positions can take.
qint64 Trunc(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double Limit = 1.0e9;
    if (x >= Limit)
        return qint64(Limit);
    if (x <= -Limit)
        return -qint64(Limit);
    const double nearest = std::round(x);
    if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x)))
        return qint64(nearest);
    return qint64(std::trunc(x));
}

int TruncInt(double x)
{
    return int(Trunc(x));
}

// A painter with every kind of antialiasing off.
void plain(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

QFont textFont(int pixelSize, bool bold)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A one-pixel line: a pen of width 0 or 1 is one pixel of the picture wide,
// whatever its device pixel ratio (a cosmetic pen would be one device pixel).
QPen linePen(const QColor &colour, qint64 width)
{
    return QPen(colour, width > 1 ? double(width) : 1.0);
}

// The row of pixels that a row of device pixels lies in (the one that holds
// its middle), at the picture's device pixel ratio; `shift` is where pixel
// row 0 starts, in device rows (see chartingPicture::m_plotShift).
int pixelRow(int deviceRow, qreal ratio, qreal shift = 0)
{
    return qFloor((deviceRow + 0.5 - shift) / ratio);
}

// Rows first to last of the picture, `height` pixels high, in the gradient
// from the light blue at the top to white at the bottom. Each device row
// takes the colour of the row of pixels it lies in, so every pixel has the
// colour it has at ratio 1.
void fillGradient(QImage &picture, int height, int first, qreal shift = 0)
{
    const qreal ratio = picture.devicePixelRatio();
    const double h = height;
    const int w = picture.width();
    for (int row = 0; row < picture.height(); ++row) {
        const int y = pixelRow(row, ratio, shift);
        if (y < first)
            continue;
        int part[3];
        for (int c = 0; c < 3; ++c)
            part[c] = TruncInt(255.0 * y / h + double(GradientTop[c]) * (h - y) / h);
        const QRgb colour = qRgb(part[0], part[1], part[2]);
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(row));
        std::fill(line, line + w, colour);
    }
}

// The positions where a whole character of the text ends.
QList<qsizetype> characterEnds(const QString &text)
{
    QList<qsizetype> ends;
    ends.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ends << i + 1;
    }
    return ends;
}

} // namespace

chartingPicture::chartingPicture(int width, int height, int, qreal devicePixelRatio)
    : m_ratio(devicePixelRatio > 0 ? devicePixelRatio : 1.0), m_width(width), m_height(height),
      m_own(newPicture(width, height)), m_ownFont(textFont(12, false)), m_plotFont(textFont(12, false)),
      m_random(QRandomGenerator::securelySeeded())
{
}

QImage chartingPicture::newPicture(qint64 width, qint64 height) const
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage picture(qCeil(double(width) * m_ratio), qCeil(double(height) * m_ratio), QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.setDevicePixelRatio(m_ratio);
    // A point is a pixel: r device pixels.
    picture.setDotsPerMeterX(qRound(DotsPerMeter72 * m_ratio));
    picture.setDotsPerMeterY(qRound(DotsPerMeter72 * m_ratio));
    picture.fill(Qt::white);
    return picture;
}

// ------------------------------------------------------------------ values

void chartingPicture::addColoredValue(double value, const QString &caption, const QColor &color, const QString &tag)
{
    values << value;
    captions << caption;
    yTag << tag;
    valueR << color.red();
    valueG << color.green();
    valueB << color.blue();
}

void chartingPicture::addValue(double value, const QString &caption)
{
    values << value;
    captions << caption;
    // An empty tag keeps the tags in step with the values.
    yTag << QString();
    valueR << Trunc(m_random.generateDouble() * 255);
    valueG << Trunc(m_random.generateDouble() * 255);
    valueB << Trunc(m_random.generateDouble() * 255);
}

void chartingPicture::clearValues()
{
    values.clear();
    captions.clear();
    yTag.clear();
    valueR.clear();
    valueG.clear();
    valueB.clear();
}

QColor chartingPicture::randomColor()
{
    const int red = m_random.bounded(30, 151);
    const int green = m_random.bounded(30, 151);
    const int blue = m_random.bounded(30, 201);
    return QColor(red, green, blue);
}

// ------------------------------------------------------------------ text

int chartingPicture::textWidth(const QString &text) const
{
    const QFontMetrics metrics = m_own.isNull() ? QFontMetrics(m_ownFont) : QFontMetrics(m_ownFont, &m_own);
    return metrics.horizontalAdvance(text);
}

int chartingPicture::plotTextWidth(const QString &text) const
{
    const QFontMetrics metrics =
        chartPicture.isNull() ? QFontMetrics(m_plotFont) : QFontMetrics(m_plotFont, &chartPicture);
    return metrics.horizontalAdvance(text);
}

int chartingPicture::textHeight(const QString &text, int wrapWidth) const
{
    const QFontMetrics metrics = m_own.isNull() ? QFontMetrics(m_ownFont) : QFontMetrics(m_ownFont, &m_own);
    return metrics.boundingRect(QRect(0, 0, std::max(wrapWidth, 1), 1 << 20), Qt::TextWordWrap, text).height();
}

QString chartingPicture::createEllipse(const QString &text, qint64 maxWidth) const
{
    if (forceNoEllipse)
        return text;
    if (maxWidth <= 0)
        return QString(); // nothing, not even the empty text, is narrower than no room
    if (textWidth(text) < maxWidth)
        return text;
    // The longest beginning narrower than the room: widths grow with the
    // length, so the cut is found by halving (the empty beginning, 0 wide,
    // always fits).
    const QList<qsizetype> ends = characterEnds(text);
    qsizetype fits = 0;              // characters known to fit
    qsizetype tooMany = ends.size(); // characters known not to fit (the whole text)
    while (tooMany - fits > 1) {
        const qsizetype middle = (fits + tooMany) / 2;
        if (textWidth(text.left(ends.at(middle - 1))) < maxWidth)
            fits = middle;
        else
            tooMany = middle;
    }
    return (fits > 0 ? text.left(ends.at(fits - 1)) : QString()) + QStringLiteral("...");
}

// ------------------------------------------------------------------ drawing

void chartingPicture::drawChart()
{
    ++m_drawCount;
    yOffset = 10;
    headerHeight = 24;
    chartWidth = double(width()) - 10;
    chartHeight = qint64(height()) - yOffset - headerHeight;
    chartYMargin = 20;
    chartLabelHeight = 6;
    // Too small a picture has no plot area: background, band and frame only.
    chartPicture = newPicture(Trunc(chartWidth), chartHeight);
    m_plotSize = chartPicture.isNull() ? QSize() : QSize(TruncInt(chartWidth), int(chartHeight));
    placePlotArea(QPoint(5, int(headerHeight) + 5));
    if (m_own.isNull())
        return;

    setGradient();
    drawHeader();
    setYScale();
    if (!hasPlotArea())
        return;
    if (chartType != Pie)
        drawChartLines();
    if (chartType == Bar)
        barChart();
    else if (chartType == Pie)
        pieChart();
    else if (chartType == Line)
        lineChart();

    copyPlotArea();
}

void chartingPicture::placePlotArea(const QPoint &at)
{
    // The first device pixel whose middle lies in the plot area, and how
    // far the area's edge lies from that pixel's edge (at most half a
    // device pixel either way; none at a whole ratio).
    const auto first = [this](int pixels) { return qCeil(pixels * m_ratio - 0.5); };
    m_plotOrigin = QPoint(first(at.x()), first(at.y()));
    m_plotShift = QPointF(at.x() * m_ratio - m_plotOrigin.x(), at.y() * m_ratio - m_plotOrigin.y());
}

void chartingPicture::beginPlot(QPainter &p) const
{
    plain(p);
    p.translate(m_plotShift / m_ratio);
}

void chartingPicture::copyPlotArea()
{
    // The device pixels whose middles lie in the plot area, one for one: at
    // a fractional ratio (the area at 5 x 1.5 = 7.5) a drawn picture would
    // land half a device pixel off.
    const auto count = [this](int pixels, qreal shift) { return qCeil(pixels * m_ratio + shift - 0.5); };
    const int columns =
        std::min({count(m_plotSize.width(), m_plotShift.x()), chartPicture.width(), m_own.width() - m_plotOrigin.x()});
    const int rows = std::min(
        {count(m_plotSize.height(), m_plotShift.y()), chartPicture.height(), m_own.height() - m_plotOrigin.y()});
    for (int row = 0; row < rows; ++row) {
        const auto *from = reinterpret_cast<const QRgb *>(chartPicture.constScanLine(row));
        auto *to = reinterpret_cast<QRgb *>(m_own.scanLine(m_plotOrigin.y() + row)) + m_plotOrigin.x();
        std::copy(from, from + columns, to);
    }
}

void chartingPicture::setGradient()
{
    if (!m_own.isNull())
        fillGradient(m_own, height(), int(headerHeight));
    if (hasPlotArea()) {
        fillGradient(chartPicture, m_plotSize.height(), 0, m_plotShift.y());
        // The top edge: every device row of the first pixel row.
        for (int row = 0; row < chartPicture.height() && pixelRow(row, m_ratio, m_plotShift.y()) == 0; ++row) {
            auto *top = reinterpret_cast<QRgb *>(chartPicture.scanLine(row));
            std::fill(top, top + chartPicture.width(), qRgb(GradientTop[0], GradientTop[1], GradientTop[2]));
        }
    }
}

void chartingPicture::drawHeader()
{
    if (m_own.isNull())
        return;
    QPainter p(&m_own);
    plain(p);
    p.fillRect(QRect(0, 0, width(), 24), BandColor);

    m_ownFont = textFont(11, true);
    p.setFont(m_ownFont);
    p.setPen(Qt::white);
    const QFontMetrics metrics(m_ownFont, &m_own);
    p.drawText(QPoint(5, metrics.height() + 2), title);

    // A one-pixel frame around the whole picture, filled rather than
    // outlined: a pen's outline lies half on either side of its line, so
    // at a device pixel ratio above 1 half of it would fall outside.
    const int w = width();
    const int h = height();
    p.fillRect(QRect(0, 0, w, 1), BandColor);
    p.fillRect(QRect(0, h - 1, w, 1), BandColor);
    p.fillRect(QRect(0, 0, 1, h), BandColor);
    p.fillRect(QRect(w - 1, 0, 1, h), BandColor);
}

void chartingPicture::setYScale()
{
    for (const double v : std::as_const(values)) {
        if (v > max)
            max = v;
        else if (v < min)
            min = v;
    }
    const double range = max - min;
    numberOfLines = range >= 4 ? 4 : std::max<qint64>(1, Trunc(range));
    const qint64 span = chartHeight - chartYMargin - chartLabelHeight;
    // With every value 0 (or none) there is no range: every bar has no
    // height and every point lies on the bottom grid line.
    yscale = range > 0 ? double(span) / range : 0.0;
    interval = double(span) / double(numberOfLines);
}

QList<chartingPicture::GridLine> chartingPicture::gridLines() const
{
    QList<GridLine> lines;
    if (numberOfLines <= 0)
        return lines;
    for (qint64 i = 0; i <= numberOfLines; ++i) {
        GridLine line;
        line.value = double(numberOfLines - i) * (max / double(numberOfLines));
        const double y = double(i) * interval + double(chartYMargin) / 2;
        line.y = TruncInt(y);
        line.label = NumberMask::format(line.value / 10000, yFormat);
        // Right-aligned 5 short of the grid, by the width of what is drawn;
        // never left of the picture.
        line.labelX = std::max(0, int(xOffset) - 5 - plotTextWidth(line.label));
        lines << line;
    }
    return lines;
}

void chartingPicture::drawChartLines()
{
    QPainter p(&chartPicture);
    beginPlot(p);
    p.setPen(linePen(titleColor, chartLineWidth));
    m_plotFont = textFont(9, false);
    p.setFont(m_plotFont);

    // The label column is as wide as the widest label, plus 5.
    int widest = 0;
    for (const GridLine &line : gridLines())
        widest = std::max(widest, plotTextWidth(line.label));
    xOffset = widest + 5;
    const QList<GridLine> lines = gridLines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const GridLine &line = lines.at(i);
        if (i == 0)
            topOfChart = line.y;
        if (i == lines.size() - 1)
            bottomOfChart = line.y;
        const double y = double(i) * interval + double(chartYMargin) / 2;
        p.drawText(QPoint(line.labelX, TruncInt(y + 4)), line.label);
        const QPoint from(int(xOffset), line.y);
        const QPoint to(m_plotSize.width() - 5, line.y);
        if (chartLineWidth > 1)
            p.drawLine(from, to);
        else // one pixel high on every device, both ends included
            p.fillRect(QRect(from, to).normalized(), titleColor);
    }
    chartWidth -= double(xOffset);
}

double chartingPicture::barRoom() const
{
    return chartWidth / (2.0 * double(values.size()));
}

QList<QRect> chartingPicture::barRects() const
{
    QList<QRect> rects;
    if (values.isEmpty())
        return rects;
    rects.reserve(values.size());
    const double w = barRoom();
    const double first = double(Trunc(double(xOffset) + w + 10));
    const int baseLine = int(bottomOfChart);
    for (qsizetype k = 0; k < values.size(); ++k) {
        const int x = TruncInt(double(2 * k - 1) * w + first);
        const int bw = TruncInt(w);
        const int bh = TruncInt(values.at(k) * yscale);
        // A negative value hangs below the base line.
        rects << (bh >= 0 ? QRect(x, baseLine - bh, bw, bh) : QRect(x, baseLine, bw, -bh));
    }
    return rects;
}

void chartingPicture::barChart()
{
    if (values.isEmpty())
        return;
    QPainter p(&chartPicture);
    beginPlot(p);
    const QList<QRect> bars = barRects();
    for (qsizetype k = 0; k < bars.size(); ++k) {
        const QColor colour =
            useRandomColors ? randomColor() : QColor(int(valueR.at(k)), int(valueG.at(k)), int(valueB.at(k)));
        const QRect &bar = bars.at(k);
        const int bh = TruncInt(values.at(k) * yscale);
        const int top = int(bottomOfChart) - bh;
        p.fillRect(bar, colour);
        if (!showValues)
            continue;
        const QString t = NumberMask::format(values.at(k), yFormat);
        const int lx = TruncInt(bar.x() + bar.width() / 2.0 - textWidth(t) / 2.5);
        m_plotFont = textFont(9, false);
        p.setFont(m_plotFont);
        const int inside = textHeight(t, bar.width());
        if (bh > inside) {
            p.setPen(Qt::white);
            p.drawText(QPoint(lx, TruncInt(top + bh / 2.0 + inside / 2.5)), t);
        } else {
            p.setPen(Qt::black);
            const int baseline = TruncInt(top - textHeight(t, bar.width() + 8));
            const int ascent = QFontMetrics(m_plotFont, &chartPicture).ascent();
            p.drawText(QRect(lx, baseline - ascent, std::max(bar.width() + 8, 1), 1 << 16),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t);
        }
    }
    p.end();
    createXAxisTags();
}

QList<chartingPicture::Tag> chartingPicture::xAxisTags() const
{
    QList<Tag> tags;
    if (values.isEmpty() || !hasPlotArea())
        return tags;
    tags.reserve(values.size());
    const double w = barRoom();
    const double f = double(Trunc(double(xOffset) + w));
    const int y = m_plotSize.height() - 2;
    const qint64 room = Trunc(2 * w);
    for (qsizetype k = 0; k < values.size(); ++k) {
        Tag tag;
        tag.label = createEllipse(yTag.value(k), room);
        const double t = double(Trunc(double(2 * k - 1) * w + f));
        const int labelWidth = tag.label.isEmpty() ? 0 : textWidth(tag.label);
        const int x = chartType == Line ? TruncInt(t - labelWidth / 3.0) : TruncInt(t + w / 2 - labelWidth / 2.5 + 10);
        tag.baseline = QPoint(x, y);
        tag.color = QColor(int(valueR.at(k)), int(valueG.at(k)), int(valueB.at(k)));
        tags << tag;
    }
    return tags;
}

void chartingPicture::createXAxisTags()
{
    const QList<Tag> tags = xAxisTags();
    if (tags.isEmpty())
        return;
    QPainter p(&chartPicture);
    beginPlot(p);
    p.setFont(m_plotFont);
    for (const Tag &tag : tags) {
        if (tag.label.isEmpty())
            continue;
        p.setPen(tag.color);
        p.drawText(tag.baseline, tag.label);
    }
}

QList<chartingPicture::Slice> chartingPicture::pieSlices() const
{
    QList<Slice> slices;
    if (!hasPlotArea())
        return slices;
    qint64 total = 0;
    for (const double v : values)
        total = Trunc(double(total) + v);
    if (total == 0)
        return slices; // no whole unit to share out: no pie
    const int w = m_plotSize.width();
    const int h = m_plotSize.height();
    const int cx = TruncInt(w / 2.0);
    const int cy = TruncInt(h / 2.0);
    const int d = w < h ? w : h;
    const QRect box(cx - TruncInt(d / 2.0), cy - TruncInt(d / 2.0), d, d);
    // Angles run from the bottom of the circle counter-clockwise (bottom,
    // right, top, left); QPainter counts from three o'clock, also
    // counter-clockwise, in sixteenths of a degree.
    qint64 start = 0;
    for (qsizetype k = 0; k < values.size(); ++k) {
        const double v = values.at(k);
        if (v > 0) {
            Slice slice;
            slice.box = box;
            slice.startAngle = qRound((-90.0 + double(start) * 360.0 / double(total)) * 16.0);
            slice.spanAngle = qRound(v * 360.0 / double(total) * 16.0);
            slice.color = QColor(int(valueR.at(k)), int(valueG.at(k)), int(valueB.at(k)));
            slices << slice;
        }
        start = Trunc(v + double(start));
    }
    return slices;
}

void chartingPicture::pieChart()
{
    const QList<Slice> slices = pieSlices();
    if (slices.isEmpty())
        return;
    QPainter p(&chartPicture);
    beginPlot(p);
    p.setPen(Qt::NoPen);
    for (const Slice &slice : slices) {
        p.setBrush(slice.color);
        p.drawPie(slice.box, slice.startAngle, slice.spanAngle);
    }
}

QList<QPointF> chartingPicture::linePoints() const
{
    QList<QPointF> points;
    if (values.isEmpty())
        return points;
    points.reserve(values.size());
    const double step = chartWidth / double(values.size());
    const double bottom = double(chartHeight) - double(chartYMargin) / 2 - double(chartLabelHeight);
    for (qsizetype i = 0; i < values.size(); ++i)
        points << QPointF(double(i) * step + double(xOffset), bottom - (values.at(i) - min) * yscale);
    return points;
}

void chartingPicture::lineChart()
{
    const QList<QPointF> points = linePoints();
    {
        QPainter p(&chartPicture);
        beginPlot(p);
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF from(double(Trunc(points.at(i - 1).x())), double(Trunc(points.at(i - 1).y())));
            p.setPen(linePen(QColor(int(valueR.at(i)), int(valueG.at(i)), int(valueB.at(i))), chartLineWidth));
            p.drawLine(from, points.at(i));
        }
        m_plotFont = textFont(9, false);
        p.setFont(m_plotFont);
        for (qsizetype i = 0; i < points.size(); ++i) {
            const int px = TruncInt(points.at(i).x());
            const int py = TruncInt(points.at(i).y());
            p.setPen(Qt::NoPen);
            p.setBrush(randomColor());
            p.drawEllipse(QRect(px - 1, py - 2, 4, 4));
            if (!showValues)
                continue;
            const QString t = NumberMask::format(values.at(i), yFormat);
            const int w = textWidth(t);
            const int h = textHeight(t, m_plotSize.width());
            const int lx = TruncInt(px - w / 2.0);
            int ly = TruncInt(py - h * 1.5);
            if (ly < topOfChart)
                ly = TruncInt(ly + h * 1.5 * 4); // below the point instead
            p.setPen(Qt::black);
            p.drawText(QPoint(lx, ly), t);
        }
    }
    createXAxisTags();
}

// ------------------------------------------------------------------ output

void chartingPicture::copyChart()
{
    if (m_own.isNull())
        return; // no picture to copy
    drawChart();
    QImage copy(m_own.size(), QImage::Format_RGB32);
    copy.setDevicePixelRatio(m_ratio);
    copy.setDotsPerMeterX(m_own.dotsPerMeterX());
    copy.setDotsPerMeterY(m_own.dotsPerMeterY());
    {
        QPainter p(&copy);
        plain(p);
        p.drawImage(QPoint(0, 0), m_own);
    }
    Prompts::instance().setClipboardImage(copy);
}
