#pragma once
// Pictures with half-transparent parts, and their PNG files at 8 and at 16
// bits a channel.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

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

// How a PNG file keeps its pixels' colours.
enum class PngColours { Rgba, GreyAlpha };

// The colour of the band that the picture tests draw in each kind of file
// (grey: (80,80,80)), and what that band at half opacity gives drawn over
// white, worked out by hand.
QColor bandColour(PngColours colours);
QColor bandOverWhite(PngColours colours);

// A PNG file of a band of `colour` at half opacity (alpha 128 of 255)
// across the middle half of its height, on a transparent background, with
// `bits` (8 or 16) a channel. At 16 bits each channel holds its 8-bit value
// times 257 (the alpha 0x8080), so both depths hold the same colours. RGBA
// files are written by Qt's PNG writer; Qt writes no grey with alpha, so
// those are encoded by pngFile(), their grey being `colour`'s red.
QByteArray halfTransparentBand(const QSize &size, PngColours colours, int bits, const QColor &colour);

// A PNG file of the given header fields whose pixels are `rows`: each row
// its filter byte (0, none) and then its pixels as the colour type and bit
// depth lay them out (16-bit samples most significant byte first). The
// rows are deflated by qCompress, whose zlib stream follows a 4-byte length
// of its own that is left out; one IDAT chunk holds the stream.
QByteArray pngFile(const QSize &size, int bitDepth, int colourType, const QByteArray &rows);

// The bit depth and colour type of a PNG file's header (2: RGB, 4: grey
// with alpha, 6: RGBA), as "16-bit, colour type 6"; "" when it is no PNG.
QString pngHeader(const QByteArray &file);

// The kinds of PNG file of 16 bits a channel, by colour type and a
// transparent colour (a tRNS chunk).
enum class DeepKind { Grey, GreyTransparentColour, GreyAlpha, Rgb, RgbTransparentColour, Rgba };

// A PNG file of 16 bits a channel of that kind, written by libpng, whose
// pixels look like a photograph's (smooth gradients with noise, from the
// seed). Its top half is opaque; below, the pixels of kinds with alpha grow
// more transparent downwards, with a band at half opacity across the
// middle; kinds with a transparent colour have a block of that colour.
// Interlaced (Adam7) when asked; with an EXIF orientation (1 to 8) when
// `orientation` is not 0.
QByteArray deepPng(const QSize &size, DeepKind kind, bool interlaced = false, quint32 seed = 1, int orientation = 0);

// Compares two pictures of one size, pixel by pixel, as non-premultiplied
// 8-bit RGBA: "" when each channel of each pixel of `seen` is within
// `tolerance` of `wanted`'s (but for the colour of a pixel that `wanted`
// holds fully transparent, which has none). Else the pixel furthest apart,
// either way, with both colours.
QString furthestPixelApart(const QImage &seen, const QImage &wanted, int tolerance);

} // namespace TestPictures
