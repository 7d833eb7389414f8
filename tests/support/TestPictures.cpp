/*
 * Makes picture files and the colours a test should see after loading them. stripes() gives the
 * expected ARGB image and stripesFile() the same stripes encoded as a PNG of a given colour type
 * and depth, or as a GIF; both take each row's ink through stripeOf(), inkOf() and colourOf(), so
 * expected colours carry the same depth rounding and palette limits as the file. pngOf() assembles
 * the chunks, gifOf() writes LZW data without compression, and deepPng() makes 16-bit noisy
 * gradients, optionally interlaced and with an EXIF orientation. pixelApart() and
 * furthestPixelApart() compare a decoded image with the expected one within a tolerance.
 */
#include "TestPictures.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>

namespace {

const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);

// The CRC-32 each PNG chunk ends with: reflected polynomial 0xEDB88320, started at all ones and
// inverted at the end, taken over the chunk type and data.
quint32 crc32Of(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores its lengths, sizes and CRCs most significant byte first.
void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The length counts the data only; the CRC covers the four type bytes and the data, so an empty
// IEND takes 12 bytes: length 0, type, CRC.
void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(out, crc32Of(typed));
}

// Rows from h/4 up to but not including 3h/4: for h = 16, rows 4 to 11.
bool inBand(const QSize &size, int y)
{
    return y >= size.height() / 4 && y < size.height() * 3 / 4;
}

// What a stripe is drawn with in a file of a kind: a 1-bit palette has no
// room for a background of its own.
TestPictures::Stripe inkOf(const TestPictures::PictureKind &kind, TestPictures::Stripe stripe)
{
    // A 1-bit palette holds 2 entries, indices 0 and 1, so the background's index 2 cannot appear
    // and its rows are drawn with the band.
    if (kind.colourType == 3 && kind.bitDepth == 1 && stripe == TestPictures::Stripe::Background)
        return TestPictures::Stripe::Band;
    return stripe;
}

// An ink's colour of 8 bits a channel in the kinds of colour.
QColor inkColour(TestPictures::Stripe ink)
{
    switch (ink) {
    case TestPictures::Stripe::Background:
        return QColor(0, 0, 0);
    case TestPictures::Stripe::Band:
        return QColor(40, 80, 200);
    case TestPictures::Stripe::OpaqueBand:
        return QColor(200, 150, 50);
    }
    return QColor();
}

// An ink's grey of 8 bits, before grey kinds take the nearest their depth holds.
int inkGrey(TestPictures::Stripe ink)
{
    switch (ink) {
    case TestPictures::Stripe::Background:
        return 0;
    case TestPictures::Stripe::Band:
        return 80;
    case TestPictures::Stripe::OpaqueBand:
        return 200;
    }
    return 0;
}

bool isGrey(const TestPictures::PictureKind &kind)
{
    return kind.colourType == 0 || kind.colourType == 4;
}

// The sample a grey kind keeps for an 8-bit grey `value`: the nearest its
// depth holds, but never 0 for a value that is not.
int greySample(int value, int bitDepth)
{
    // 16-bit samples spread 8-bit values by 257, so 255 becomes 65535 exactly and greyValue()
    // divides back. Below that the value is scaled to the depth's top sample with rounding: 80 at
    // 4 bits gives (80 * 15 + 127) / 255 = 5, while 80 at 1 bit rounds to 0 and is lifted to 1 so
    // it stays apart from the black background.
    if (bitDepth == 16)
        return value * 257;
    const int most = (1 << bitDepth) - 1;
    const int sample = (value * most + 127) / 255;
    return sample == 0 && value != 0 ? 1 : sample;
}

// The 8-bit grey a sample stands for.
int greyValue(int sample, int bitDepth)
{
    // Sample 5 at 4 bits gives 5 * 255 / 15 = 85, the grey expected for the band's 80.
    return bitDepth == 16 ? sample / 257 : sample * 255 / ((1 << bitDepth) - 1);
}

int alphaOf(const TestPictures::PictureKind &kind, TestPictures::Stripe ink)
{
    switch (ink) {
    case TestPictures::Stripe::Background:
        // The background is transparent only when the kind's transparency() holds, the band half
        // transparent (128) only when halfTransparency() holds; the opaque band is always 255.
        return kind.transparency() ? 0 : 255;
    case TestPictures::Stripe::Band:
        return kind.halfTransparency() ? 128 : 255;
    case TestPictures::Stripe::OpaqueBand:
        return 255;
    }
    return 255;
}

// The ink's colour in a file of the kind, non-premultiplied, alpha included.
QColor colourOf(const TestPictures::PictureKind &kind, TestPictures::Stripe ink)
{
    // Grey kinds go through greySample() and back, so the expected grey is the one the file can
    // hold, not the 8-bit ink.
    QColor c = inkColour(ink);
    if (isGrey(kind)) {
        const int grey = greyValue(greySample(inkGrey(ink), kind.bitDepth), kind.bitDepth);
        c = QColor(grey, grey, grey);
    }
    c.setAlpha(alphaOf(kind, ink));
    return c;
}

// The palette index of an ink (palettes and GIF): the band, the opaque
// band, then the background.
int indexOf(TestPictures::Stripe ink)
{
    // This order matches the inks list in stripesFile(), which builds palettes and the GIF table
    // in that order, so entry i there is index i here.
    switch (ink) {
    case TestPictures::Stripe::Band:
        return 0;
    case TestPictures::Stripe::OpaqueBand:
        return 1;
    case TestPictures::Stripe::Background:
        return 2;
    }
    return 0;
}

// Samples of fewer than 8 bits packed into bytes, most significant first.
struct BitPacker {
    // bits is the sample width (1, 2, 4, 8 or 16); byte collects narrow samples until filled
    // reaches 8.
    QByteArray &out;
    int bits;
    int filled = 0;
    int byte = 0;
    void add(int sample)
    {
        if (bits == 16) {
            out.append(char(sample >> 8));
            out.append(char(sample & 0xFF));
            return;
        }
        if (bits == 8) {
            out.append(char(sample));
            return;
        }
        // At 2 bits, samples 1, 0, 3, 2 shift in as 01 00 11 10, giving the byte 0x4E.
        byte = (byte << bits) | sample;
        filled += bits;
        if (filled == 8) {
            out.append(char(byte));
            byte = filled = 0;
        }
    }
    void endRow()
    {
        // A short last byte is shifted so its samples sit in the high bits with zeros below:
        // one-bit samples 1, 0, 1 become 0xA0.
        if (filled > 0)
            out.append(char(byte << (8 - filled)));
        // Reset so the next row starts on a byte boundary, as each PNG scanline does.
        byte = filled = 0;
    }
};

} // namespace

namespace TestPictures {

QByteArray gifOf(const QImage &indexed, int transparent)
{
    // Width and height are written as 16-bit little-endian values here and in the image
    // descriptor.
    QByteArray out("GIF89a");
    const auto put16 = [&out](int v) {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    };
    put16(indexed.width());
    put16(indexed.height());
    out.append(char(0xF7)); // a table of 256 colours
    out.append(char(0));    // background colour
    out.append(char(0));    // pixel aspect
    // The global table always has 256 entries; indices past the image's own table are black.
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb rgb = table.value(i, qRgb(0, 0, 0));
        out.append(char(qRed(rgb)));
        out.append(char(qGreen(rgb)));
        out.append(char(qBlue(rgb)));
    }
    out.append("\x21\xF9\x04\x01", 4); // graphic control: a transparent colour
    put16(0);
    out.append(char(transparent));
    out.append(char(0));
    out.append(',');
    put16(0);
    put16(0);
    put16(indexed.width());
    put16(indexed.height());
    out.append(char(0));
    out.append(char(8)); // codes of 8 bits at least
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    // Each code is 9 bits, added least significant first above the waiting bits; whole bytes move
    // to codes as soon as 8 bits wait, so at most 7 stay behind.
    const auto code = [&](int value) {
        bits |= quint32(value) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            codes.append(char(bits & 0xFF));
    };
    const int clear = 256, end = 257;
    int sinceClear = 0;
    code(clear);
    for (int y = 0; y < indexed.height(); ++y) {
        for (int x = 0; x < indexed.width(); ++x) {
            code(indexed.pixelIndex(x, y));
            // Each pixel goes out as its own literal code, never a string; a decoder still adds
            // one table entry per code, and a clear every 250 codes keeps its table below 512
            // entries so 9 bits stay enough.
            if (++sinceClear == 250) {
                code(clear);
                sinceClear = 0;
            }
        }
    }
    code(end);
    // The last bits, fewer than 8, fill one final byte with zeros above them.
    if (count > 0)
        codes.append(char(bits & 0xFF));
    // The data goes in sub-blocks of at most 255 bytes, each after its length: 600 bytes become
    // blocks of 255, 255 and 90.
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const qsizetype n = qMin<qsizetype>(255, codes.size() - i);
        out.append(char(n));
        out.append(codes.constData() + i, n);
    }
    // A block of length 0 ends the image data and ';' ends the file.
    out.append(char(0));
    out.append(';');
    return out;
}

QString PictureKind::name() const
{
    // For colour type 0, depth 16 with tRNS the name is "grey 16 with tRNS".
    if (isGif())
        return QStringLiteral("GIF with a transparent colour");
    QString type;
    switch (colourType) {
    case 0:
        type = QStringLiteral("grey");
        break;
    case 2:
        type = QStringLiteral("RGB");
        break;
    case 3:
        type = QStringLiteral("palette");
        break;
    case 4:
        type = QStringLiteral("grey and alpha");
        break;
    case 6:
        type = QStringLiteral("RGBA");
        break;
    }
    return QStringLiteral("%1 %2%3").arg(type).arg(bitDepth).arg(trns ? QStringLiteral(" with tRNS") : QString());
}

QList<PictureKind> everyPictureKind()
{
    QList<PictureKind> kinds;
    // tRNS goes only with grey, RGB and palette kinds, at each of their depths, so the list holds
    // 10 grey, 4 RGB, 8 palette, 2 grey-and-alpha and 2 RGBA kinds, then the GIF: 27 in all.
    const QList<std::pair<int, QList<int>>> depths = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    for (const auto &[colourType, bits] : depths)
        for (const bool trns : {false, true})
            if (!trns || colourType == 0 || colourType == 2 || colourType == 3)
                for (const int depth : bits)
                    kinds.append(PictureKind{colourType, depth, trns});
    kinds.append(PictureKind{PictureKind::Gif, 8, true});
    return kinds;
}

Stripe stripeOf(const QSize &size, int y)
{
    const int h = size.height();
    // For h = 16, rows 4 to 7 are the band, 8 to 11 the opaque band, the rest background.
    if (y >= h / 4 && y < h / 2)
        return Stripe::Band;
    if (y >= h / 2 && y < h * 3 / 4)
        return Stripe::OpaqueBand;
    return Stripe::Background;
}

int middleOf(const QSize &size, Stripe stripe)
{
    // A row inside each stripe away from its edges: for h = 16, background row 2, band row 6,
    // opaque band row 10.
    const int h = size.height();
    switch (stripe) {
    case Stripe::Background:
        return h / 8;
    case Stripe::Band:
        return (h / 4 + h / 2) / 2;
    case Stripe::OpaqueBand:
        return (h / 2 + h * 3 / 4) / 2;
    }
    return 0;
}

QColor bandColour(const PictureKind &kind)
{
    return colourOf(kind, Stripe::Band);
}

QColor bandOverWhite(const PictureKind &kind)
{
    const QColor c = bandColour(kind);
    // White under a colour of alpha a, rounded: the band (40, 80, 200) at alpha 128 gives red (40
    // * 128 + 255 * 127 + 127) / 255 = 147.
    const auto over = [a = c.alpha()](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
    return QColor(over(c.red()), over(c.green()), over(c.blue()));
}

QColor opaqueBandColour(const PictureKind &kind)
{
    return colourOf(kind, Stripe::OpaqueBand);
}

QColor edgeOverWhite(const PictureKind &kind)
{
    // A pixel half background and half band, averaged premultiplied and then put over white:
    // colour = premultiplied average + 255 - average alpha. For an opaque 8-bit RGB kind, red is
    // (0 + 40 * 255) / 2 / 255 = 20.
    const QColor background = colourOf(kind, inkOf(kind, Stripe::Background)), band = bandColour(kind);
    const double alpha = (background.alpha() + band.alpha()) / 2.0;
    const auto over = [&](int inBackground, int inBand) {
        const double premultiplied = (inBackground * background.alpha() + inBand * band.alpha()) / 2.0 / 255.0;
        return int(std::lround(premultiplied + 255.0 - alpha));
    };
    return QColor(over(background.red(), band.red()), over(background.green(), band.green()),
                  over(background.blue(), band.blue()));
}

QImage stripes(const PictureKind &kind, const QSize &size)
{
    // Rows are filled whole, so every pixel of a row has its stripe's colour.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y) {
        const QRgb c = colourOf(kind, inkOf(kind, stripeOf(size, y))).rgba();
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line, line + size.width(), c);
    }
    return image;
}

QByteArray stripesFile(const PictureKind &kind, const QSize &size)
{
    const QList<Stripe> inks = {Stripe::Band, Stripe::OpaqueBand, Stripe::Background};
    if (kind.isGif()) {
        // The colour table holds the band, the opaque band and the background at indices 0, 1 and
        // 2, and the background's index is made the transparent one.
        QImage indexed(size, QImage::Format_Indexed8);
        QList<QRgb> colours;
        for (const Stripe ink : inks)
            colours.append(colourOf(kind, ink).rgb());
        indexed.setColorTable(colours);
        for (int y = 0; y < size.height(); ++y)
            std::fill_n(indexed.scanLine(y), size.width(), uchar(indexOf(inkOf(kind, stripeOf(size, y)))));
        return gifOf(indexed, indexOf(Stripe::Background));
    }
    const int bits = kind.bitDepth;
    QByteArray rows;
    BitPacker packer{rows, bits};
    for (int y = 0; y < size.height(); ++y) {
        // Each scanline starts with filter type 0, none, so the rows are stored as drawn.
        rows.append(char(0));
        const Stripe ink = inkOf(kind, stripeOf(size, y));
        const QColor c = colourOf(kind, ink);
        // 8-bit channels are spread to 16 bits by 257, as in greySample().
        const auto value = [bits](int v) { return bits == 16 ? v * 257 : v; };
        for (int x = 0; x < size.width(); ++x) {
            switch (kind.colourType) {
            case 0:
                // Grey samples come from the 8-bit ink grey, not from c, so 1-, 2- and 4-bit
                // depths get greySample()'s rounding.
                packer.add(greySample(inkGrey(ink), bits));
                break;
            case 2:
                packer.add(value(c.red()));
                packer.add(value(c.green()));
                packer.add(value(c.blue()));
                break;
            case 3:
                packer.add(indexOf(ink));
                break;
            case 4:
                // For grey and alpha, the red of c is already the grey, since colourOf() made it
                // grey.
                packer.add(value(c.red()));
                packer.add(value(c.alpha()));
                break;
            case 6:
                packer.add(value(c.red()));
                packer.add(value(c.green()));
                packer.add(value(c.blue()));
                packer.add(value(c.alpha()));
                break;
            }
        }
        packer.endRow();
    }
    QByteArray palette, transparency;
    if (kind.colourType == 3) {
        // A palette gets one entry per ink its depth can index: 3 at 2 bits and above, 2 at 1 bit,
        // where the background is never drawn.
        const int entries = std::min<int>(inks.size(), 1 << bits);
        for (int i = 0; i < entries; ++i) {
            const QColor c = colourOf(kind, inks.at(i));
            palette.append(char(c.red()));
            palette.append(char(c.green()));
            palette.append(char(c.blue()));
            // With tRNS each palette entry carries its alpha, so the background entry is
            // transparent when the kind asks for it.
            if (kind.trns)
                transparency.append(char(c.alpha()));
        }
    } else if (kind.trns) { // the background's colour is transparent
        // A grey or RGB tRNS names the one colour drawn transparent, as 16-bit samples at every
        // depth; the background grey 0 stays 0 at any depth.
        const QColor c = colourOf(kind, Stripe::Background);
        const auto append16 = [&transparency](int v) {
            transparency.append(char(v >> 8));
            transparency.append(char(v & 0xFF));
        };
        if (kind.colourType == 0) {
            append16(greySample(inkGrey(Stripe::Background), bits));
        } else {
            append16(bits == 16 ? c.red() * 257 : c.red());
            append16(bits == 16 ? c.green() * 257 : c.green());
            append16(bits == 16 ? c.blue() * 257 : c.blue());
        }
    }
    return pngFile(size, bits, kind.colourType, rows, palette, transparency);
}

QByteArray rgbaFile(const QImage &pixels)
{
    // Converting to ARGB32 first makes pixel() give non-premultiplied values; each row becomes
    // filter byte 0, then 8-bit R, G, B and A per pixel.
    const QImage image = pixels.convertToFormat(QImage::Format_ARGB32);
    QByteArray rows;
    for (int y = 0; y < image.height(); ++y) {
        rows.append(char(0));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            rows.append(char(qRed(c)));
            rows.append(char(qGreen(c)));
            rows.append(char(qBlue(c)));
            rows.append(char(qAlpha(c)));
        }
    }
    return pngFile(image.size(), 8, 6, rows);
}

namespace {

// A PNG file of the scanlines `rows` (each after its filter byte; in an
// interlaced file the seven passes one after another), with the palette,
// the tRNS chunk and the EXIF block where they are not empty.
QByteArray pngOf(const QSize &size, int bitDepth, int colourType, const QByteArray &rows, const QByteArray &palette,
                 const QByteArray &transparency, bool interlaced, const QByteArray &exif)
{
    QByteArray header;
    appendBigEndian(header, quint32(size.width()));
    appendBigEndian(header, quint32(size.height()));
    header.append(char(bitDepth));
    header.append(char(colourType));
    header.append(2, char(0));       // deflate, adaptive filtering
    header.append(char(interlaced)); // Adam7, or none
    // Chunks follow in the order PNG requires: IHDR, then PLTE, tRNS and eXIf when given, then one
    // IDAT and IEND.
    QByteArray file = Signature;
    appendChunk(file, "IHDR", header);
    if (!palette.isEmpty())
        appendChunk(file, "PLTE", palette);
    if (!transparency.isEmpty())
        appendChunk(file, "tRNS", transparency);
    if (!exif.isEmpty())
        appendChunk(file, "eXIf", exif);
    // qCompress() puts the uncompressed length in 4 bytes before its zlib stream; mid(4) leaves
    // just the zlib stream that IDAT holds.
    appendChunk(file, "IDAT", qCompress(rows).mid(4));
    appendChunk(file, "IEND", QByteArray());
    return file;
}

} // namespace

// The 14-byte file header and 40-byte info header, 54 bytes in all: the fields give a file size of
// 54, pixels at offset 54 and an info header of 40 bytes, and no pixel rows follow.
QByteArray bmpHeaders(const QSize &size)
{
    QByteArray bmp("BM");
    for (const quint32 field : {54u, 0u, 54u, 40u, quint32(size.width()), quint32(size.height())}) {
        char bytes[4];
        qToLittleEndian(field, bytes);
        bmp.append(bytes, 4);
    }
    return bmp + QByteArray::fromHex("01001800") + QByteArray(24, '\0');
}

QByteArray pngFile(const QSize &size, int bitDepth, int colourType, const QByteArray &rows, const QByteArray &palette,
                   const QByteArray &transparency)
{
    // A plain PNG: not interlaced and without EXIF.
    return pngOf(size, bitDepth, colourType, rows, palette, transparency, false, QByteArray());
}

QByteArray deepPng(const QSize &size, DeepKind kind, bool interlaced, quint32 seed, int orientation)
{
    // Every kind is 16 bits a sample; the colour type follows from colour and alpha (grey 0, RGB
    // 2, grey and alpha 4, RGBA 6), and each channel takes two bytes.
    const bool colour = kind == DeepKind::Rgb || kind == DeepKind::RgbTransparentColour || kind == DeepKind::Rgba;
    const bool alpha = kind == DeepKind::GreyAlpha || kind == DeepKind::Rgba;
    const bool transparentColour = kind == DeepKind::GreyTransparentColour || kind == DeepKind::RgbTransparentColour;
    const int colourType = colour ? (alpha ? 6 : 2) : (alpha ? 4 : 0);
    const int channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
    const int w = size.width(), h = size.height();
    // A given seed gives the same noise, and so the same file, on every run.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-1500, 1500);
    const auto clamp16 = [](int v) { return std::clamp(v, 0, 65535); };
    // The transparent colour: a value no gradient pixel is given below.
    struct {
        int gray = 12345, red = 12345, green = 23456, blue = 34567;
    } const transparent;
    QByteArray pixels(qsizetype(w) * h * channels * 2, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red rises across, green down, and blue along the diagonal at half height plus 20000,
            // each with noise of up to 1500 either way, clamped to 0..65535; max(1, ...) keeps a
            // width or height of 1 from dividing by 0.
            int samples[4] = {clamp16(x * 65535 / std::max(1, w - 1) + noise(random)),
                              clamp16(y * 65535 / std::max(1, h - 1) + noise(random)),
                              clamp16((x + y) * 65535 / std::max(1, w + h - 2) / 2 + 20000 + noise(random)), 65535};
            // Grey and red share 12345, so moving samples[0] off it keeps gradient pixels off the
            // transparent colour for grey and RGB kinds alike; an RGB pixel would need all three
            // channels to match.
            if (transparentColour && samples[0] == transparent.red)
                samples[0] += 1;
            const bool opaque = y < h / 2;
            // The top half is opaque. Rows from h/2 up to 5h/8 get alpha near 0x8080 (noise/100
            // moves it by at most 15); lower rows fade from 65535 at h/2 toward 0 at h: for h =
            // 64, row 48 gets 65535 - 16 * 65535 / 32 = 32768.
            if (alpha && !opaque)
                samples[3] = inBand(size, y) && y < h * 5 / 8
                                 ? 0x8080 + noise(random) / 100
                                 : clamp16(65535 - (y - h / 2) * 65535 / std::max(1, h / 2));
            // Transparent-colour kinds paint their lower-left quarter with the transparent colour,
            // so that block alone matches the tRNS colour.
            const bool block = transparentColour && !opaque && x < w / 2;
            if (block) {
                samples[0] = transparent.red;
                samples[1] = transparent.green;
                samples[2] = transparent.blue;
            }
            int *out = samples;
            int ordered[4];
            // Grey kinds keep the red sample as their grey and take alpha as their second channel.
            if (!colour) {
                ordered[0] = block ? transparent.gray : samples[0];
                ordered[1] = samples[3];
                out = ordered;
            }
            char *at = pixels.data() + (qsizetype(y) * w + x) * channels * 2;
            const int shown = colour ? 3 : 1;
            for (int c = 0; c < channels; ++c) {
                // Channels past the shown ones carry alpha: samples[3] for colour, out[1] for
                // grey; each sample is written high byte first.
                const int v = c < shown ? out[c] : (colour ? samples[3] : out[1]);
                at[2 * c] = char(v >> 8);
                at[2 * c + 1] = char(v & 0xff);
            }
        }
    }
    // The scanlines, each after its filter byte (none). An interlaced file
    // holds the seven passes of Adam7 one after another, each the picture of
    // every step-th pixel across and down from its start; an empty pass has
    // no scanline.
    const qsizetype pixelBytes = qsizetype(channels) * 2;
    QByteArray rows;
    rows.reserve(pixels.size() + h * (interlaced ? 4 : 1));
    const auto addPass = [&](int startX, int startY, int stepX, int stepY) {
        // A pass whose start column is not inside the width yields no scanlines, as Adam7 leaves
        // them out: an image 4 pixels wide has no second pass, which starts at x = 4.
        for (int y = startY; y < h && startX < w; y += stepY) {
            rows.append(char(0));
            const char *row = pixels.constData() + qsizetype(y) * w * pixelBytes;
            // Step 1 copies the whole row at once.
            if (stepX == 1)
                rows.append(row, w * pixelBytes);
            else
                for (int x = startX; x < w; x += stepX)
                    rows.append(row + x * pixelBytes, pixelBytes);
        }
    };
    if (interlaced) {
        // Adam7's seven passes as start x, start y, step x, step y; the first takes pixel (0, 0)
        // of every 8 by 8 block.
        for (const auto &[x, y, stepX, stepY] :
             {std::array<int, 4>{0, 0, 8, 8}, std::array<int, 4>{4, 0, 8, 8}, std::array<int, 4>{0, 4, 4, 8},
              std::array<int, 4>{2, 0, 4, 4}, std::array<int, 4>{0, 2, 2, 4}, std::array<int, 4>{1, 0, 2, 2},
              std::array<int, 4>{0, 1, 1, 2}})
            addPass(x, y, stepX, stepY);
    } else {
        addPass(0, 0, 1, 1);
    }
    // The transparent colour, as the tRNS chunk of a file without a palette
    // gives it: one sample for grey, three for RGB.
    QByteArray transparency;
    if (transparentColour) {
        for (const int sample :
             colour ? QList<int>{transparent.red, transparent.green, transparent.blue} : QList<int>{transparent.gray}) {
            transparency.append(char(sample >> 8));
            transparency.append(char(sample & 0xff));
        }
    }
    // An EXIF block of one entry, Orientation, in big-endian order.
    QByteArray exif;
    if (orientation) {
        exif = QByteArray::fromHex("4d4d002a00000008000101120003000000010000000000000000");
        // Byte 19 of the block takes the orientation value; orientation 0 leaves the eXIf chunk
        // out.
        exif[19] = char(orientation);
    }
    return pngOf(size, 16, colourType, rows, QByteArray(), transparency, interlaced, exif);
}

// 8 signature bytes, then 4 of length and 4 of type, put width at byte 16, height at 20, depth at
// 24 and colour type at 25, giving for example "16-bit, colour type 2"; anything not starting that
// way gives "".
QString pngHeader(const QByteArray &file)
{
    // The signature, then IHDR: length, type, width, height, depth, colour type.
    if (!file.startsWith(Signature) || file.size() < 26 || file.mid(12, 4) != "IHDR")
        return QString();
    return QStringLiteral("%1-bit, colour type %2").arg(int(quint8(file.at(24)))).arg(int(quint8(file.at(25))));
}

int pixelApart(QRgb seen, QRgb wanted)
{
    const int off = std::abs(qAlpha(seen) - qAlpha(wanted));
    // When the wanted pixel is fully transparent only alpha counts, since its colour cannot be
    // seen.
    if (qAlpha(wanted) == 0)
        return off;
    // Otherwise the largest difference in any one channel.
    return std::max({off, std::abs(qRed(seen) - qRed(wanted)), std::abs(qGreen(seen) - qGreen(wanted)),
                     std::abs(qBlue(seen) - qBlue(wanted))});
}

QString furthestPixelApart(const QImage &seen, const QImage &wanted, int tolerance)
{
    if (seen.size() != wanted.size())
        return QStringLiteral("%1 by %2 pixels where %3 by %4 were wanted")
            .arg(seen.width())
            .arg(seen.height())
            .arg(wanted.width())
            .arg(wanted.height());
    // Both are converted to ARGB32 so pixel() gives non-premultiplied values whatever the source
    // format.
    const QImage a = seen.convertToFormat(QImage::Format_ARGB32);
    const QImage b = wanted.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int off = pixelApart(a.pixel(x, y), b.pixel(x, y));
            // Strictly greater keeps the first worst pixel in row order; when every pixel matches,
            // worst stays 0 and "" results.
            if (off > worst) {
                worst = off;
                at = QPoint(x, y);
            }
        }
    }
    if (worst <= tolerance)
        return QString();
    const auto rgba = [](QRgb c) {
        return QStringLiteral("(%1,%2,%3,%4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
    };
    return QStringLiteral("pixel (%1,%2) is %3 where %4 was wanted: %5 off")
        .arg(at.x())
        .arg(at.y())
        .arg(rgba(a.pixel(at)), rgba(b.pixel(at)))
        .arg(worst);
}

} // namespace TestPictures
