#pragma once
// Pictures with half-transparent parts, and their files: PNG of every colour
// type and bit depth, and GIF.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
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

// A PNG file of the given header fields whose pixels are `rows`: each row
// its filter byte (0, none) and then its pixels as the colour type and bit
// depth lay them out (samples of fewer than 8 bits packed from the most
// significant bit, each row ending on a whole byte; 16-bit samples most
// significant byte first). `palette` (three bytes an entry) becomes a PLTE
// chunk and `transparency` a tRNS chunk, each only when not empty. The
// rows are deflated by qCompress, whose zlib stream follows a 4-byte length
// of its own that is left out; one IDAT chunk holds the stream.
QByteArray pngFile(const QSize &size, int bitDepth, int colourType, const QByteArray &rows,
                   const QByteArray &palette = QByteArray(), const QByteArray &transparency = QByteArray());

// The headers of a BMP file of `size` pixels of 24 bits, and no pixels.
QByteArray bmpHeaders(const QSize &size);

// A GIF of an indexed picture of at most 256 colours, the colour `transparent`
// marked transparent. Its codes are written uncompressed: each colour is a
// code of 9 bits, and the code table is cleared before it grows to 10 bits.
QByteArray gifOf(const QImage &indexed, int transparent);

// A kind of picture file: a PNG of a colour type and bit depth that the PNG
// standard allows, with a tRNS chunk or without (where the colour type may
// have one), or a GIF with a transparent colour.
struct PictureKind {
    int colourType = 6; // PNG: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA; Gif: a GIF
    int bitDepth = 8;
    bool trns = false;
    static constexpr int Gif = -1;

    bool isGif() const { return colourType == Gif; }
    // Whether a pixel can be half transparent: an alpha channel, or a
    // palette with a tRNS chunk.
    bool halfTransparency() const { return colourType == 4 || colourType == 6 || (colourType == 3 && trns); }
    // Whether any pixel can be transparent.
    bool transparency() const { return halfTransparency() || trns || isGif(); }
    // As "palette 8 with tRNS", "grey 1", "RGBA 16", "GIF with a transparent colour".
    QString name() const;
};

// Every kind: grey 1, 2, 4, 8 and 16 bits, RGB 8 and 16, palette 1, 2, 4 and
// 8, each without and with tRNS; grey and alpha 8 and 16, RGBA 8 and 16;
// and the GIF.
QList<PictureKind> everyPictureKind();

// The stripes of the picture tests in a file of each kind: from the top a
// quarter of background, a quarter of the band (bandColour() at half
// opacity), a quarter of the opaque band, and a quarter of background. The
// background is transparent black where the kind can hold transparency,
// else opaque black; the band is opaque where the kind has no half
// transparency. Grey kinds draw the greys 0, 80 and 200, to the nearest
// value their depth holds (but no stripe black that is not background);
// a 1-bit palette has only the band's and the opaque band's colours, and
// its background is the band.
enum class Stripe { Background, Band, OpaqueBand };
Stripe stripeOf(const QSize &size, int y);
// The row in the middle of a stripe.
int middleOf(const QSize &size, Stripe stripe);
// The band's colour in a file of the kind (its alpha 128 where the kind has
// half transparency, else 255), that colour over white, and the opaque
// band's colour, worked out by hand.
QColor bandColour(const PictureKind &kind);
QColor bandOverWhite(const PictureKind &kind);
QColor opaqueBandColour(const PictureKind &kind);
// A pixel half of the background and half of the band, averaged as a
// reduction must average them (premultiplied: the colour of a transparent
// background counts for nothing), over white, worked out by hand.
QColor edgeOverWhite(const PictureKind &kind);
// Those pixels as the file holds them, non-premultiplied 8-bit RGBA: what
// every reading of the file must give.
QImage stripes(const PictureKind &kind, const QSize &size);
// The file of that kind holding stripes(kind, size), encoded by hand.
QByteArray stripesFile(const PictureKind &kind, const QSize &size);
// An 8-bit RGBA PNG file (colour type 6) of the pixels, encoded by hand.
QByteArray rgbaFile(const QImage &pixels);

// The bit depth and colour type of a PNG file's header (0: grey, 2: RGB,
// 3: palette, 4: grey with alpha, 6: RGBA), as "16-bit, colour type 6"; ""
// when it is no PNG.
QString pngHeader(const QByteArray &file);

// The kinds of PNG file of 16 bits a channel, by colour type and a
// transparent colour (a tRNS chunk).
enum class DeepKind { Grey, GreyTransparentColour, GreyAlpha, Rgb, RgbTransparentColour, Rgba };

// A PNG file of 16 bits a channel of that kind, encoded by hand, whose
// pixels look like a photograph's (smooth gradients with noise, from the
// seed). Its top half is opaque; below, the pixels of kinds with alpha grow
// more transparent downwards, with a band at half opacity across the
// middle; kinds with a transparent colour have a block of that colour.
// Interlaced (Adam7) when asked; with an EXIF orientation (1 to 8) when
// `orientation` is not 0.
QByteArray deepPng(const QSize &size, DeepKind kind, bool interlaced = false, quint32 seed = 1, int orientation = 0);

// How far apart two pixels are: the largest difference of their alpha, and
// of their colour channels unless `wanted` is fully transparent (its colour
// is then none).
int pixelApart(QRgb seen, QRgb wanted);

// Compares two pictures of one size, pixel by pixel, as non-premultiplied
// 8-bit RGBA: "" when each channel of each pixel of `seen` is within
// `tolerance` of `wanted`'s (but for the colour of a pixel that `wanted`
// holds fully transparent, which has none). Else the pixel furthest apart,
// either way, with both colours.
QString furthestPixelApart(const QImage &seen, const QImage &wanted, int tolerance);

} // namespace TestPictures

Q_DECLARE_METATYPE(TestPictures::PictureKind)
