#pragma once
// A one-pixel frame drawn on whole device pixels. A pen one pixel wide
// straddles two device pixels, or falls between them, wherever a pixel's
// edges lie between device pixels (ratios such as 1.25 and 1.5): a frame
// drawn so loses edges and doubles others. This one fills the outermost
// device pixels of the rectangle, as many on each side.
class QColor;
class QPainter;
class QRect;

namespace PixelFrame {

// Frames `rect` (in the painter's coordinates) inside its edges: lines as
// wide as the device pixels of one pixel, whole ones (at least one), on all
// four sides. A painter that turns or mirrors what it draws gets the plain
// rectangle of a one-pixel pen.
void draw(QPainter &painter, const QRect &rect, const QColor &color);

} // namespace PixelFrame
