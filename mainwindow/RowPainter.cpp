#include "mainwindow/RowPainter.h"

#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QtMath>

#include <cmath>

namespace {

bool wholeNumber(qreal v)
{
    return v == std::floor(v) && std::fabs(v) < 1e9;
}

} // namespace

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

bool drawsPixelForPixel(const QPainter &p)
{
    if (p.transform().type() > QTransform::TxTranslate || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver || !p.device())
        return false;
    const qreal ratio = p.device()->devicePixelRatio();
    const QTransform device = p.deviceTransform();
    return ratio > 0 && device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           wholeNumber(device.dx()) && wholeNumber(device.dy());
}

bool isOpaque(const QImage &image, const QRect &area)
{
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace RowPainter

namespace {

// What the kept cell backgrounds may take; a cell larger than a quarter of
// it is drawn each time.
constexpr qsizetype MaxCachedBackgroundBytes = 8 * 1024 * 1024;

thread_local int keptPictures = 0;

using RowPainter::drawsPixelForPixel;

// The device pixels that drawing a cell's background puts down, at the
// device pixel ratio they were drawn at: `offset` is where the picture's
// top-left pixel goes, in device pixels from the cell's origin (the border
// lines reach over the cell's edges at a ratio of 2). Null when the
// drawing cannot be kept so (a pixel not opaque, an origin between pixels):
// the cell is drawn each time then.
struct KeptBackground {
    QImage image;
    QPoint offset;
};

struct BackgroundKey {
    int width;
    int height;
    QRgb top;
    QRgb bottom;
    qreal ratio;
    bool operator==(const BackgroundKey &o) const
    {
        return width == o.width && height == o.height && top == o.top && bottom == o.bottom && ratio == o.ratio;
    }
};

size_t qHash(const BackgroundKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.width, k.height, k.top, k.bottom, k.ratio);
}

KeptBackground drawBackground(int width, int height, const QColor &top, const QColor &bottom, qreal ratio)
{
    // Drawn on a transparent canvas with room around the cell, then cut to
    // the pixels the drawing touched.
    constexpr int Margin = 4;
    QImage canvas(qCeil((width + 1 + 2 * Margin) * ratio), qCeil((height + 1 + 2 * Margin) * ratio),
                  QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    QPointF origin;
    {
        QPainter ip(&canvas);
        ip.translate(Margin, Margin);
        origin = ip.deviceTransform().map(QPointF(0, 0));
        RowPainter::drawCellBackground(ip, width, height, top, bottom);
    }
    if (!wholeNumber(origin.x()) || !wholeNumber(origin.y()))
        return {};
    int left = canvas.width(), right = -1, upper = canvas.height(), lower = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            upper = qMin(upper, y);
            lower = qMax(lower, y);
        }
    }
    if (right < 0)
        return {};
    const QRect touched(QPoint(left, upper), QPoint(right, lower));
    if (!RowPainter::isOpaque(canvas, touched))
        return {}; // a hole: copying the picture would cover what is there
    KeptBackground kept;
    kept.image = canvas.copy(touched).convertToFormat(QImage::Format_RGB32);
    kept.image.setDevicePixelRatio(ratio);
    kept.offset = touched.topLeft() - origin.toPoint();
    return kept;
}

// The background of a cell as its device pixels, every one opaque, kept per
// size, colours and device pixel ratio: a screen of rows has few distinct
// ones, and copying one is much cheaper than drawing its lines again.
const KeptBackground &cellBackground(int width, int height, const QColor &top, const QColor &bottom, qreal ratio)
{
    thread_local QHash<BackgroundKey, KeptBackground> cache;
    thread_local qsizetype cachedBytes = 0;

    const BackgroundKey key{width, height, top.rgb(), bottom.rgb(), ratio};
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();

    KeptBackground kept = drawBackground(width, height, top, bottom, ratio);
    if (cachedBytes + kept.image.sizeInBytes() > MaxCachedBackgroundBytes) {
        cache.clear();
        cachedBytes = 0;
    }
    cachedBytes += kept.image.sizeInBytes();
    if (!kept.image.isNull())
        ++keptPictures;
    return *cache.insert(key, std::move(kept));
}

thread_local int pictureCopies = 0;

struct PictureKey {
    qint64 image;
    qreal ratio;
    bool smooth;
    bool operator==(const PictureKey &o) const { return image == o.image && ratio == o.ratio && smooth == o.smooth; }
};

size_t qHash(const PictureKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.image, k.ratio, k.smooth);
}

// Device-size copies kept at most; a screen of the list shows a few dozen
// pictures, most of them the one placeholder.
constexpr qsizetype MaxPictureCopies = 64;

// The picture as the painter puts it down at `size` device pixels: drawn
// once as drawImage draws it, on a transparent canvas of the format a copy
// blends from without converting (every drawn pixel is the picture's own,
// or the picture's own over nothing).
QImage devicePicture(const QImage &image, const QSize &size, qreal ratio, bool smooth)
{
    const PictureKey key{image.cacheKey(), ratio, smooth};
    thread_local QHash<PictureKey, QImage> cache;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return it.value();
    QImage copy(size, image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    copy.fill(Qt::transparent);
    copy.setDevicePixelRatio(ratio);
    {
        QPainter cp(&copy);
        cp.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        cp.drawImage(QPointF(0, 0), image);
    }
    if (cache.size() >= MaxPictureCopies)
        cache.clear();
    ++pictureCopies;
    return *cache.insert(key, copy);
}

} // namespace

namespace RowPainter {

int keptBackgroundPictures()
{
    return keptPictures;
}

int devicePictureCopies()
{
    return pictureCopies;
}

void drawPicture(QPainter &p, const QPoint &at, const QImage &image)
{
    if (image.isNull())
        return;
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const qreal imageRatio = image.devicePixelRatio();
    const QImage::Format format = image.format();
    const bool copies = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
    if (copies && ratio == imageRatio) {
        drawImageInBands(p, at, image); // already a copy, pixel for pixel
        return;
    }
    const QPointF origin = p.deviceTransform().map(QPointF(at));
    const qreal width = image.width() * ratio / imageRatio;
    const qreal height = image.height() * ratio / imageRatio;
    if (!drawsPixelForPixel(p) || !wholeNumber(origin.x()) || !wholeNumber(origin.y()) || !wholeNumber(width) ||
        !wholeNumber(height) || width > 4096 || height > 4096) {
        drawImageInBands(p, at, image);
        return;
    }
    const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
    drawImageInBands(p, at, devicePicture(image, QSize(int(width), int(height)), ratio, smooth));
}

void drawImageInBands(QPainter &p, const QPointF &at, const QImage &image)
{
    const QTransform device = p.deviceTransform();
    const qreal imageRatio = image.devicePixelRatio();
    // Device lines to a line of the image, and lines of the image to a band.
    const qreal scale = device.m22() / imageRatio;
    int rows = scale > 0 ? int(BandDeviceLines / scale) : 0;
    while (rows > 0 && rows * scale != std::floor(rows * scale))
        --rows; // a band ends on a whole device line
    const QPointF origin = device.map(at);
    if (device.type() > QTransform::TxScale || rows < 1 || rows >= image.height() ||
        origin.y() != std::floor(origin.y())) {
        p.drawImage(at, image);
        return;
    }
    const qreal width = image.width() / imageRatio;
    for (int y = 0; y < image.height(); y += rows) {
        const int lines = qMin(rows, image.height() - y);
        p.drawImage(QRectF(at.x(), at.y() + y / imageRatio, width, lines / imageRatio), image,
                    QRectF(0, y, image.width(), lines));
    }
}

void drawCellBackground(QPainter &p, int width, int height, const QColor &top, const QColor &bottom)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (p.deviceTransform().type() <= QTransform::TxTranslate) {
        // Lines y = H .. 0 from x = 0 to x = W, one device pixel each: a
        // (W + 1) x (H + 1) area, the column of their colours stretched.
        p.drawImage(QRect(0, 0, width + 1, height + 1), gradientColumn(top, bottom, height));
    } else {
        // Finer device pixels (a screen of ratio 2) or a scale: a line is
        // more than a pixel high and reaches over its neighbours' edges,
        // which only the lines themselves give.
        for (int y = height; y >= 0; --y) {
            p.setPen(QPen(gradientLineColor(top, bottom, y, height)));
            p.drawLine(0, y, width, y);
        }
    }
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
    const qreal ratio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    const double bytes = (double(width) + 3) * (double(height) + 3) * ratio * ratio * 4;
    if (bytes <= MaxCachedBackgroundBytes / 4 && drawsPixelForPixel(p)) {
        const KeptBackground &kept = cellBackground(width, height, top, bottom, ratio);
        if (!kept.image.isNull()) {
            RowPainter::drawImageInBands(p, QPointF(kept.offset.x() / ratio, kept.offset.y() / ratio), kept.image);
            return;
        }
    }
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
