#include "TestPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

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
