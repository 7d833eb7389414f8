/*
 * Implements the point-based page surface with one QPainter, drawing either on a paged device or
 * into a white image per page. Both constructors set the page size in whole points and the
 * dots-per-point factors, then call begin(), which sets the font, render hints and a one-point
 * black pen. Every drawing call turns points into dots through dots(), and text measuring uses
 * font metrics cached per size. nextPage() asks the device for a new page or stores the current
 * picture and clears it; finish() ends painting and keeps the last picture.
 */
#include "printing/PainterPage.h"

#include <cmath>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QTextLayout>

namespace {
const double PointsPerInch = 72.0;

// The text with every kind of line end turned into the separator that text
// layout breaks at.
QString withLineSeparators(QString text)
{
    // The two-character line end is replaced first, so it yields one separator rather than two.
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// A text for one line: its line ends become blanks.
QString oneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
} // namespace

QFont PainterPage::defaultFont()
{
    QFont font(QGuiApplication::font().family());
    font.setPointSizeF(12);
    return font;
}

PainterPage::PainterPage(QPagedPaintDevice *device) : m_device(device), m_font(defaultFont())
{
    // The printable paint rectangle in points is truncated to whole points; a width of 595.3 gives
    // 595.
    const QRectF area = device->pageLayout().paintRect(QPageLayout::Point);
    m_width = int(area.width());
    m_height = int(area.height());
    // Dots per point: a logical resolution of 1200 dpi gives 1200 / 72, about 16.67.
    m_kx = device->logicalDpiX() / PointsPerInch;
    m_ky = device->logicalDpiY() / PointsPerInch;
    begin(device);
}

PainterPage::PainterPage(const QSizeF &pagePoints, int dpi) : m_font(defaultFont())
{
    m_width = int(pagePoints.width());
    m_height = int(pagePoints.height());
    m_kx = m_ky = dpi / PointsPerInch;
    // The picture is rounded up and at least one pixel each way; 612 by 792 points at 150 dpi
    // gives 1275 by 1650 pixels.
    m_current = QImage(qMax(1, int(std::ceil(pagePoints.width() * m_kx))),
                       qMax(1, int(std::ceil(pagePoints.height() * m_ky))), QImage::Format_RGB32);
    // 150 dpi divided by 0.0254 metres per inch rounds to 5906 dots per metre.
    const int dotsPerMeter = int(std::lround(dpi / 0.0254));
    m_current.setDotsPerMeterX(dotsPerMeter);
    m_current.setDotsPerMeterY(dotsPerMeter);
    m_current.fill(Qt::white);
    begin(&m_current);
}

void PainterPage::begin(QPaintDevice *device)
{
    // When painting cannot begin, m_pages stays 0 and isActive() reports false.
    if (!m_painter.begin(device))
        return;
    m_pages = 1;
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setFont(m_font);
    setColor(Qt::black);
}

PainterPage::~PainterPage()
{
    if (m_painter.isActive())
        m_painter.end();
    qDeleteAll(m_metrics);
}

bool PainterPage::finish()
{
    if (!m_painter.isActive())
        return false;
    const bool ended = m_painter.end();
    // In picture mode the page being drawn joins the finished ones only here.
    if (!m_device)
        m_done << m_current;
    return ended && !m_failed;
}

QList<QImage> PainterPage::pictures() const
{
    QList<QImage> all = m_done;
    // While painting goes on, the unfinished page is listed too.
    if (!m_device && m_painter.isActive())
        all << m_current;
    return all;
}

void PainterPage::setTextSize(double points)
{
    // A size of zero or less is ignored, and an unchanged size skips resetting the painter's font.
    if (points <= 0 || points == m_font.pointSizeF())
        return;
    m_font.setPointSizeF(points);
    m_painter.setFont(m_font);
}

void PainterPage::setColor(const QColor &color)
{
    m_color = color;
    QPen pen(color);
    pen.setWidthF(m_kx); // one point
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
}

void PainterPage::fillRect(double x, double y, double w, double h)
{
    m_painter.fillRect(QRectF(dots(x, y), dots(x + w, y + h)), m_color);
}

// Strokes are centred half a point inside their coordinates, so a line at y
// covers y to y + 1 and an outline stays within its rectangle, as on a grid
// of one-point dots.
void PainterPage::drawRect(double x, double y, double w, double h)
{
    if (w < 1 || h < 1)
        return;
    // With x 0 and w 10, the stroke centres lie at 0.5 and 9.5 points, so the one-point pen covers
    // 0 to 10.
    m_painter.drawRect(QRectF(dots(x + 0.5, y + 0.5), dots(x + w - 0.5, y + h - 0.5)));
}

void PainterPage::drawLine(double x1, double y1, double x2, double y2)
{
    m_painter.drawLine(dots(x1 + 0.5, y1 + 0.5), dots(x2 + 0.5, y2 + 0.5));
}

void PainterPage::drawText(const QString &text, double x, double y)
{
    if (!text.isEmpty())
        m_painter.drawText(dots(x, y), oneLine(text));
}

const QFontMetricsF &PainterPage::metrics()
{
    // The key is in thousandths of a point, so 10.5 points gives 10500; the metrics objects are
    // owned here and deleted by the destructor.
    const qint64 key = qRound64(m_font.pointSizeF() * 1000);
    QFontMetricsF *&fm = m_metrics[key];
    if (!fm)
        fm = new QFontMetricsF(m_font, m_painter.device());
    return *fm;
}

double PainterPage::textWidth(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // The metrics measure in device dots, so dividing by m_kx gives points.
    return metrics().horizontalAdvance(oneLine(text)) / m_kx;
}

double PainterPage::lineHeight()
{
    return metrics().lineSpacing() / m_ky;
}

QStringList PainterPage::wrapText(const QString &text, double width)
{
    const QString laid = withLineSeparators(text);
    QTextLayout layout(laid, m_font, m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width in points becomes dots, and a negative width becomes zero.
        line.setLineWidth(qMax(0.0, width * m_kx));
        QString part = laid.mid(line.textStart(), line.textLength());
        // Trailing blanks and the line separator are dropped, so the returned lines hold no line
        // ends.
        while (!part.isEmpty() && (part.back().isSpace() || part.back() == QChar::LineSeparator))
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
    // An empty text still yields one empty line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

void PainterPage::nextPage()
{
    if (!m_painter.isActive())
        return;
    if (m_device) {
        // A failed new page is remembered, so finish() returns false; the page count still grows.
        if (!m_device->newPage())
            m_failed = true;
    } else {
        m_done << m_current;
        // The same picture is cleared to white and reused for the next page.
        m_current.fill(Qt::white);
    }
    ++m_pages;
}
