#include "mainwindow/RowPainter.h"

#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cmath>

namespace RowPainter {

namespace {

int channelOf(const QStringList &parts, int i)
{
    if (i >= parts.size())
        return 0;
    const double v = std::trunc(Module1::Val(parts.at(i)));
    if (!(v > 0.0))
        return 0;
    return v > 255.0 ? 255 : int(v);
}

// The column of line colours of a gradient: 1 pixel wide, height + 1 high.
// Kept per (height, top, bottom); the list paints few distinct ones.
QImage gradientColumn(const QColor &top, const QColor &bottom, int height)
{
    thread_local QHash<quint64, QImage> cache;
    const bool cacheable = height < 0x10000;
    const quint64 key =
        (quint64(height) << 48) | (quint64(top.rgb() & 0xFFFFFF) << 24) | quint64(bottom.rgb() & 0xFFFFFF);
    if (cacheable) {
        auto it = cache.constFind(key);
        if (it != cache.constEnd())
            return it.value();
    }
    QImage column(1, height + 1, QImage::Format_RGB32);
    for (int y = 0; y <= height; ++y)
        column.setPixel(0, y, gradientLineColor(top, bottom, y, height).rgb());
    if (cacheable) {
        if (cache.size() >= 512)
            cache.clear();
        cache.insert(key, column);
    }
    return column;
}

} // namespace

bool rowGradientColors(int row, int rowCount, const QString &tag1, const QColor &altGridColor, QColor *top,
                       QColor *bottom)
{
    if (row > rowCount - 1)
        return false;
    QColor t, b;
    if (!tag1.isEmpty() && tag1 != QLatin1String("255,255,255")) {
        const QStringList parts = tag1.split(QLatin1Char(','));
        t = QColor(255, 255, 255);
        b = QColor(channelOf(parts, 0), channelOf(parts, 1), channelOf(parts, 2));
    } else if (row % 2 == 0) {
        t = EvenTop;
        b = EvenBottom;
    } else {
        t = QColor(altGridColor.red(), altGridColor.green(), altGridColor.blue());
        b = QColor(qMax(0, t.red() - 25), qMax(0, t.green() - 25), qMax(0, t.blue() - 25));
    }
    if (top)
        *top = t;
    if (bottom)
        *bottom = b;
    return true;
}

QColor gradientLineColor(const QColor &top, const QColor &bottom, int y, int height)
{
    if (height <= 0)
        return top;
    const double upper = double(height - y) / double(height);
    const double lower = double(y) / double(height);
    auto channel = [&](int a, int b) {
        const int v = int(double(a) * upper + double(b) * lower);
        return qBound(0, v, 255);
    };
    return QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                  channel(top.blue(), bottom.blue()));
}

int coinTypeNameBaseline(double textHeight, int height)
{
    const int t = int(textHeight);
    const int h = (height - t) / 2; // C++ division truncates toward zero
    return int(textHeight + double(h)) - 2;
}

} // namespace RowPainter

namespace {

// What the kept cell backgrounds may take; a cell larger than a quarter of
// it is drawn each time.
constexpr qsizetype MaxCachedBackgroundBytes = 8 * 1024 * 1024;

// A painter that puts an image's pixels where they are, one for one: only
// a move, no opacity, the usual composition, on a device of ratio 1.
bool drawsPixelForPixel(const QPainter &p)
{
    return p.transform().type() <= QTransform::TxTranslate && p.opacity() == 1.0 &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver && p.device() &&
           p.device()->devicePixelRatio() == 1.0;
}

// The background of a cell as a picture of (W + 1) x (H + 1) pixels, every
// pixel opaque, kept per size and colours: a screen of rows has few distinct
// ones, and copying one is much cheaper than drawing its lines again.
QImage cellBackground(int width, int height, const QColor &top, const QColor &bottom)
{
    thread_local QHash<quint64, QHash<quint64, QImage>> cache; // by size, then by colours
    thread_local qsizetype cachedBytes = 0;

    const quint64 size = (quint64(quint32(width)) << 32) | quint32(height);
    const quint64 colors = (quint64(top.rgb() & 0xFFFFFF) << 24) | quint64(bottom.rgb() & 0xFFFFFF);
    QHash<quint64, QImage> &ofSize = cache[size];
    auto it = ofSize.constFind(colors);
    if (it != ofSize.constEnd())
        return it.value();

    QImage image(width + 1, height + 1, QImage::Format_RGB32);
    {
        QPainter ip(&image);
        RowPainter::drawCellBackground(ip, width, height, top, bottom);
    }
    if (cachedBytes + image.sizeInBytes() > MaxCachedBackgroundBytes) {
        cache.clear();
        cachedBytes = 0;
    }
    cache[size].insert(colors, image);
    cachedBytes += image.sizeInBytes();
    return image;
}

} // namespace

namespace RowPainter {

void drawCellBackground(QPainter &p, int width, int height, const QColor &top, const QColor &bottom)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Lines y = H .. 0 from x = 0 to x = W: a (W + 1) x (H + 1) area.
    p.drawImage(QRect(0, 0, width + 1, height + 1), gradientColumn(top, bottom, height));
    p.setPen(QPen(DarkBorder));
    p.drawLine(0, height - 1, width, height - 1);
    p.drawLine(width - 1, 0, width - 1, height);
    p.setPen(QPen(LightBorder));
    p.drawLine(0, 0, width, 0);
    p.drawLine(0, 0, 0, height);
    p.restore();
}

} // namespace RowPainter

void paintRowBackground(QPainter &p, int width, int height, int row, int rowCount, const QString &tag1,
                        const QColor &altGridColor)
{
    QColor top, bottom;
    if (!RowPainter::rowGradientColors(row, rowCount, tag1, altGridColor, &top, &bottom))
        return;
    if (width <= 0 || height <= 0)
        return;
    const qint64 bytes = (qint64(width) + 1) * (qint64(height) + 1) * 4;
    if (bytes <= MaxCachedBackgroundBytes / 4 && drawsPixelForPixel(p))
        p.drawImage(QPoint(0, 0), cellBackground(width, height, top, bottom));
    else
        RowPainter::drawCellBackground(p, width, height, top, bottom);
}

void paintCoinTypeName(QPainter &p, int height, const QString &cellText)
{
    const QString name = CoinTypePaintName(cellText);
    if (name.isEmpty())
        return;
    const QFontMetricsF fm = p.device() ? QFontMetricsF(p.font(), p.device()) : QFontMetricsF(p.font());
    const int y = RowPainter::coinTypeNameBaseline(fm.height(), height);
    p.drawText(QPoint(0, y), name);
}
