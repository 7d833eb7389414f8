#pragma once
// The painting of the main list's rows: the gradient background
// of every cell with its border lines, and the coin-type names of the search
// list. Core library: a QPainter on any device, (0,0) at the cell's top-left.
#include <QColor>
#include <QPointF>
#include <QString>

class QImage;
class QPainter;
class QRect;

namespace RowPainter {

inline const QColor EvenTop{253, 254, 255};
inline const QColor EvenBottom{237, 238, 239};
inline const QColor DarkBorder{153, 153, 153};
inline const QColor LightBorder{240, 240, 240};

// The top and bottom colours of a row's gradient (steps 2 and 3 of the
// background); false for a row beyond the last (nothing is drawn there).
// A tag with fewer than three parts counts the missing ones as 0; channels
// are kept within 0..255.
bool rowGradientColors(int row, int rowCount, const QString &tag1, const QColor &altGridColor, QColor *top,
                       QColor *bottom);

// The colour of gradient line y (0..height) in a cell of the given height:
// each channel top*((H-y)/H) + bottom*(y/H) in double, truncated.
QColor gradientLineColor(const QColor &top, const QColor &bottom, int y, int height);

// A cell's background in the given gradient colours, drawn as it is: the
// gradient lines (on a painter whose device pixels are the cell's own, as
// one stretched column of line colours: the same pixels), then the border
// lines.
void drawCellBackground(QPainter &p, int width, int height, const QColor &top, const QColor &bottom);

// Whether the painter puts an image's device pixels where they are, one for
// one: only a move by whole device pixels (on a device of any pixel ratio),
// no opacity, the usual composition.
bool drawsPixelForPixel(const QPainter &p);

// Whether every pixel of `area` of a 32-bit picture with alpha is opaque.
bool isOpaque(const QImage &image, const QRect &area);

// Draws an image at `at` as QPainter::drawImage does, in bands of at most
// BandDeviceLines lines of the device: Qt's raster painter hands a copy of
// more lines to its thread pool in parts, and waking those threads costs
// more than the copy. A row of 66 pixels, or a thumbnail of 64, has more at
// a device pixel ratio of 2. The pixels are those of one drawImage.
constexpr int BandDeviceLines = 90;
void drawImageInBands(QPainter &p, const QPointF &at, const QImage &image);

// Draws a picture at `at` with the pixels of QPainter::drawImage, from a
// copy of it made once at the device's size and in a format the painter
// copies without converting: a thumbnail of 64 pixels is 128 device pixels
// on a screen of ratio 2, and the placeholder of every coin not loaded yet
// is a picture of indexed colours. The copies are kept per picture and
// device pixel ratio (a few: the list shows one placeholder and the
// thumbnails in sight); a painter that does more than move by whole device
// pixels draws the picture itself.
void drawPicture(QPainter &p, const QPoint &at, const QImage &image);

// How many device-size copies of pictures this thread has made so far.
int devicePictureCopies();

// How many cell backgrounds this thread has drawn into kept pictures so
// far (the tests see the pictures kept and used).
int keptBackgroundPictures();

// The baseline of the coin-type name: trunc(TH + trunc((H - trunc(TH)) / 2)) - 2.
int coinTypeNameBaseline(double textHeight, int height);

} // namespace RowPainter

// The background of one cell of the main list:
// nothing for a row beyond the last; else the gradient lines y = H down to 0,
// each from (0,y) to (W,y), then the dark bottom and right border lines and
// the light top and left ones. Antialiasing is off. Where a device pixel is
// a pixel of the cell, the gradient is drawn as one stretched column of line
// colours (the same pixels as H + 1 lines). On
// a painter that only moves, the cell's finished device pixels are kept per
// size, colours and device pixel ratio, and copied.
void paintRowBackground(QPainter &p, int width, int height, int row, int rowCount, const QString &tag1,
                        const QColor &altGridColor);

// The name of the coin type in the coin-type cell of the search list, at x = 0 on the
// baseline coinTypeNameBaseline(TH, H), TH the height of the painter's font;
// one line, the painter's font and pen. Nothing for a text whose number is
// not exactly one of 0 to 7.
void paintCoinTypeName(QPainter &p, int height, const QString &cellText);
