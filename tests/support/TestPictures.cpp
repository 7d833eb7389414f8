#include "TestPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <png.h>
#include <random>
#include <vector>

namespace {

const QByteArray Signature("\x89PNG\r\n\x1a\n", 8);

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

void appendBigEndian(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void appendChunk(QByteArray &out, const char *type, const QByteArray &data)
{
    appendBigEndian(out, quint32(data.size()));
    const QByteArray typed = QByteArray(type, 4) + data;
    out.append(typed);
    appendBigEndian(out, crc32Of(typed));
}

bool inBand(const QSize &size, int y)
{
    return y >= size.height() / 4 && y < size.height() * 3 / 4;
}

} // namespace

namespace TestPictures {

QByteArray pngFile(const QSize &size, int bitDepth, int colourType, const QByteArray &rows)
{
    QByteArray header;
    appendBigEndian(header, quint32(size.width()));
    appendBigEndian(header, quint32(size.height()));
    header.append(char(bitDepth));
    header.append(char(colourType));
    header.append(3, char(0)); // deflate, adaptive filtering, not interlaced
    QByteArray file = Signature;
    appendChunk(file, "IHDR", header);
    appendChunk(file, "IDAT", qCompress(rows).mid(4));
    appendChunk(file, "IEND", QByteArray());
    return file;
}

QColor bandColour(PngColours colours)
{
    return colours == PngColours::Rgba ? QColor(40, 80, 200) : QColor(80, 80, 80);
}

QColor bandOverWhite(PngColours colours)
{
    return colours == PngColours::Rgba ? QColor(147, 167, 227) : QColor(167, 167, 167);
}

QByteArray halfTransparentBand(const QSize &size, PngColours colours, int bits, const QColor &colour)
{
    const int alpha = 128;
    if (colours == PngColours::Rgba) {
        QImage image(size, bits == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QColor band = colour;
        band.setAlpha(alpha);
        for (int y = 0; y < size.height(); ++y)
            if (inBand(size, y))
                for (int x = 0; x < size.width(); ++x)
                    image.setPixelColor(x, y, band); // 16 bits: each value times 257
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "PNG");
        return writer.write(image) ? bytes : QByteArray();
    }
    QByteArray rows;
    const auto sample = [&rows, bits](int value) {
        if (bits == 16) {
            rows.append(char(value)); // value * 257: the same byte twice
            rows.append(char(value));
        } else {
            rows.append(char(value));
        }
    };
    for (int y = 0; y < size.height(); ++y) {
        rows.append(char(0));
        for (int x = 0; x < size.width(); ++x) {
            sample(inBand(size, y) ? colour.red() : 0);
            sample(inBand(size, y) ? alpha : 0);
        }
    }
    return pngFile(size, bits, 4, rows);
}

namespace {

void appendToBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void noFlush(png_structp) {}

// Writes the rows (16-bit samples, most significant byte first) through
// libpng; false on its error. Nothing with a destructor lives in this frame.
bool writePng(png_structp png, png_infop info, QByteArray *out, const QSize &size, int colourType, bool interlaced,
              const png_color_16 *transparent, const QByteArray *exif, std::vector<png_bytep> *rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendToBytes, noFlush);
    png_set_IHDR(png, info, png_uint_32(size.width()), png_uint_32(size.height()), 16, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (transparent)
        png_set_tRNS(png, info, nullptr, 0, transparent);
    if (exif)
        png_set_eXIf_1(png, info, png_uint_32(exif->size()),
                       reinterpret_cast<png_bytep>(const_cast<char *>(exif->constData())));
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

QByteArray deepPng(const QSize &size, DeepKind kind, bool interlaced, quint32 seed, int orientation)
{
    const bool colour = kind == DeepKind::Rgb || kind == DeepKind::RgbTransparentColour || kind == DeepKind::Rgba;
    const bool alpha = kind == DeepKind::GreyAlpha || kind == DeepKind::Rgba;
    const bool transparentColour = kind == DeepKind::GreyTransparentColour || kind == DeepKind::RgbTransparentColour;
    const int colourType = colour ? (alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB)
                                  : (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY);
    const int channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
    const int w = size.width(), h = size.height();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-1500, 1500);
    const auto clamp16 = [](int v) { return std::clamp(v, 0, 65535); };
    // The transparent colour: a value no gradient pixel is given below.
    png_color_16 transparent{};
    transparent.gray = transparent.red = 12345;
    transparent.green = 23456;
    transparent.blue = 34567;
    QByteArray pixels(qsizetype(w) * h * channels * 2, Qt::Uninitialized);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int samples[4] = {clamp16(x * 65535 / std::max(1, w - 1) + noise(random)),
                              clamp16(y * 65535 / std::max(1, h - 1) + noise(random)),
                              clamp16((x + y) * 65535 / std::max(1, w + h - 2) / 2 + 20000 + noise(random)), 65535};
            if (transparentColour && samples[0] == transparent.red)
                samples[0] += 1;
            const bool opaque = y < h / 2;
            if (alpha && !opaque)
                samples[3] = inBand(size, y) && y < h * 5 / 8
                                 ? 0x8080 + noise(random) / 100
                                 : clamp16(65535 - (y - h / 2) * 65535 / std::max(1, h / 2));
            const bool block = transparentColour && !opaque && x < w / 2;
            if (block) {
                samples[0] = transparent.red;
                samples[1] = transparent.green;
                samples[2] = transparent.blue;
            }
            int *out = samples;
            int ordered[4];
            if (!colour) {
                ordered[0] = block ? transparent.gray : samples[0];
                ordered[1] = samples[3];
                out = ordered;
            }
            char *at = pixels.data() + (qsizetype(y) * w + x) * channels * 2;
            const int shown = colour ? 3 : 1;
            for (int c = 0; c < channels; ++c) {
                const int v = c < shown ? out[c] : (colour ? samples[3] : out[1]);
                at[2 * c] = char(v >> 8);
                at[2 * c + 1] = char(v & 0xff);
            }
        }
    }
    std::vector<png_bytep> rows(size_t(std::max(1, h)));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(pixels.data() + qsizetype(y) * w * channels * 2);
    // An EXIF block of one entry, Orientation, in big-endian order.
    QByteArray exif;
    if (orientation) {
        exif = QByteArray::fromHex("4d4d002a00000008000101120003000000010000000000000000");
        exif[19] = char(orientation);
    }
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = png && info &&
                         writePng(png, info, &out, size, colourType, interlaced,
                                  transparentColour ? &transparent : nullptr, orientation ? &exif : nullptr, &rows);
    png_destroy_write_struct(&png, &info);
    return written ? out : QByteArray();
}

QString pngHeader(const QByteArray &file)
{
    // The signature, then IHDR: length, type, width, height, depth, colour type.
    if (!file.startsWith(Signature) || file.size() < 26 || file.mid(12, 4) != "IHDR")
        return QString();
    return QStringLiteral("%1-bit, colour type %2").arg(int(quint8(file.at(24)))).arg(int(quint8(file.at(25))));
}

QString furthestPixelApart(const QImage &seen, const QImage &wanted, int tolerance)
{
    if (seen.size() != wanted.size())
        return QStringLiteral("%1 by %2 pixels where %3 by %4 were wanted")
            .arg(seen.width())
            .arg(seen.height())
            .arg(wanted.width())
            .arg(wanted.height());
    const QImage a = seen.convertToFormat(QImage::Format_ARGB32);
    const QImage b = wanted.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    QPoint at;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            int off = std::abs(qAlpha(p) - qAlpha(q));
            if (qAlpha(q) > 0)
                off = std::max(
                    {off, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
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
