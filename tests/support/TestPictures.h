#pragma once
// Pictures with half-transparent parts.
#include <QColor>
#include <QImage>
#include <QSize>

namespace TestPictures {

// A disc of `colour` on a transparent background (whose pixels are black
// where the format keeps a colour for them), in the given format: opaque
// inside, half transparent at its edge.
inline QImage discWithHalfTransparentEdge(const QSize &size, QImage::Format format, const QColor &colour)
{
    QImage image(size, format);
    image.fill(Qt::transparent);
    const double cx = size.width() / 2.0, cy = size.height() / 2.0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const double dx = (x + 0.5 - cx) / cx, dy = (y + 0.5 - cy) / cy;
            const double d = dx * dx + dy * dy;
            if (d < 1.0) {
                QColor c = colour;
                c.setAlpha(d < 0.6 ? 255 : 128);
                image.setPixelColor(x, y, c);
            }
        }
    }
    return image;
}

} // namespace TestPictures
