#include "toolkit/PixelFrame.h"

#include <QPainter>
#include <QtMath>

namespace PixelFrame {

void draw(QPainter &painter, const QRect &rect, const QColor &color)
{
    const QTransform toDevice = painter.deviceTransform();
    if (toDevice.type() > QTransform::TxScale || toDevice.m11() <= 0 || toDevice.m22() <= 0) {
        painter.save();
        painter.setPen(QPen(color, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        painter.restore();
        return;
    }
    // The device pixels the rectangle covers: its edges rounded as the
    // clip of a widget is rounded, so the frame lies on the outermost
    // device pixels the widget shows.
    const QRectF onDevice = toDevice.mapRect(QRectF(rect));
    const int left = qRound(onDevice.left());
    const int top = qRound(onDevice.top());
    const int right = qRound(onDevice.right()); // past the last column
    const int bottom = qRound(onDevice.bottom());
    if (right <= left || bottom <= top)
        return;
    const int across = qMin(qMax(1, qFloor(toDevice.m11())), right - left);
    const int down = qMin(qMax(1, qFloor(toDevice.m22())), bottom - top);
    // Filled in device pixels: an aliased fill covers exactly these.
    const QTransform fromDevice = toDevice.inverted();
    const auto fill = [&](int x1, int y1, int x2, int y2) {
        painter.fillRect(fromDevice.mapRect(QRectF(QPointF(x1, y1), QPointF(x2, y2))), color);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    fill(left, top, right, top + down);
    fill(left, bottom - down, right, bottom);
    fill(left, top, left + across, bottom);
    fill(right - across, top, right, bottom);
    painter.restore();
}

} // namespace PixelFrame
