#include "editor/PngFiles.h"

#include "app/ParallelWork.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <new>
#include <png.h>
#include <QBuffer>
#include <QImageReader>
#include <QTransform>
#include <vector>

namespace {

// Rows decoded between two looks at the stop flag.
const png_uint_32 RowsBetweenLooks = 64;

// One decoding, shared with libpng's callbacks. libpng reports an error by
// a long jump back to the function that set it up: only plain data lives
// here, and the functions that may be jumped out of hold no object with a
// destructor of its own.
struct Decoding {
    const unsigned char *data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    char message[200] = {};
    png_uint_32 width = 0, height = 0;
    int passes = 1;
    size_t rowBytes = 0;
    QImage::Format format = QImage::Format_Invalid;
    bool stopped = false;
};

void readData(png_structp png, png_bytep out, size_t length)
{
    auto *d = static_cast<Decoding *>(png_get_io_ptr(png));
    if (length > d->size - d->offset)
        png_error(png, "The file ends before its picture does");
    std::memcpy(out, d->data + d->offset, length);
    d->offset += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message)
{
    auto *d = static_cast<Decoding *>(png_get_error_ptr(png));
    std::strncpy(d->message, message ? message : "", sizeof d->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Reads the header and sets the transformations that give the 8-bit format
// of Qt's reading of the file converted by eightBitsAChannel(); false on an
// error (in d->message).
bool readHeader(Decoding *d)
{
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    png_read_info(d->png, d->info);
    int depth = 0, colourType = 0;
    png_get_IHDR(d->png, d->info, &d->width, &d->height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (depth != 16 && (depth != 8 || colourType == PNG_COLOR_TYPE_PALETTE))
        png_error(d->png, "Not a picture of 16 bits a channel, nor of 8 without a palette");
    const bool colour = colourType & PNG_COLOR_MASK_COLOR;
    const bool transparentColour = png_get_valid(d->png, d->info, PNG_INFO_tRNS);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparentColour;
    // Each sample rounded to the nearest of 8 bits (x * 255 / 65535), as
    // Qt converts 16-bit pixels to 8 bits; no gamma, as Qt applies none.
    png_set_scale_16(d->png);
    if (transparentColour)
        png_set_tRNS_to_alpha(d->png);
    if (!colour && !alpha) {
        d->format = QImage::Format_Grayscale8;
    } else {
        if (!colour)
            png_set_gray_to_rgb(d->png);
            // ARGB32 and RGB32 are 32-bit words 0xAARRGGBB: in memory B, G, R, A
            // on a little-endian machine, A, R, G, B on a big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(d->png);
        if (!alpha)
            png_set_filler(d->png, 0xffff, PNG_FILLER_AFTER);
#else
        if (alpha)
            png_set_swap_alpha(d->png);
        else
            png_set_filler(d->png, 0xffff, PNG_FILLER_BEFORE);
#endif
        d->format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
    d->passes = png_set_interlace_handling(d->png);
    png_read_update_info(d->png, d->info);
    d->rowBytes = png_get_rowbytes(d->png, d->info);
    return true;
}

// A picture reduced while it is decoded to the size of `reduced`: each of
// its pixels is the average of the part of the picture it covers, source
// pixels cut by its edges counted by the share they cover (premultiplied by
// their alpha, as Qt's smooth scaling averages them). In units where a
// source column is `reduced` columns wide, a reduced column is `width`
// wide (rows alike), so every share is a whole number.
struct Reduction {
    QImage reduced;                 // Grayscale8, RGB32 or ARGB32_Premultiplied
    int channels = 4;               // 1 for grey
    std::vector<quint64> across;    // a source row's sums, per reduced column and channel
    std::vector<quint64> current;   // the reduced row being made, per column and channel
    std::vector<quint64> next;      // the share of the row below it
    std::vector<unsigned char> row; // one decoded row
    quint64 width = 0, height = 0;  // of the source
};

// Adds row y (in reduction->row) to the one or two reduced rows it lies in;
// a reduced row whose last share came makes the reduced picture's row.
void addRow(Reduction *r, png_uint_32 y)
{
    const int outWidth = r->reduced.width();
    const quint64 outW = quint64(outWidth), outH = quint64(r->reduced.height());
    const int channels = r->channels;
    const bool alpha = r->reduced.format() == QImage::Format_ARGB32_Premultiplied;
    std::fill(r->across.begin(), r->across.end(), 0);
    quint64 *across = r->across.data();
    // Across: column c spans [c * outW, (c + 1) * outW); reduced column j
    // spans [j * width, (j + 1) * width).
    const int columns = int(r->width);
    for (int c = 0; c < columns; ++c) {
        quint64 values[4];
        if (channels == 1) {
            values[0] = r->row[size_t(c)];
        } else {
            QRgb p = reinterpret_cast<const QRgb *>(r->row.data())[c];
            if (alpha)
                p = qPremultiply(p);
            values[0] = quint64(qAlpha(p));
            values[1] = quint64(qRed(p));
            values[2] = quint64(qGreen(p));
            values[3] = quint64(qBlue(p));
        }
        const quint64 start = quint64(c) * outW, end = start + outW;
        const quint64 j = start / r->width;
        const quint64 boundary = (j + 1) * r->width;
        const quint64 first = end <= boundary ? outW : boundary - start;
        quint64 *at = across + j * quint64(channels);
        for (int k = 0; k < channels; ++k)
            at[k] += values[k] * first;
        if (first < outW && j + 1 < outW) {
            at += channels;
            for (int k = 0; k < channels; ++k)
                at[k] += values[k] * (outW - first);
        }
    }
    // Down: row y spans [y * outH, (y + 1) * outH).
    const quint64 start = quint64(y) * outH, end = start + outH;
    const quint64 j = start / r->height;
    const quint64 boundary = (j + 1) * r->height;
    const quint64 first = end <= boundary ? outH : boundary - start;
    const size_t values = r->across.size();
    for (size_t i = 0; i < values; ++i) {
        r->current[i] += across[i] * first;
        r->next[i] += across[i] * (outH - first);
    }
    if (end < boundary || j >= outH)
        return;
    // Row j is whole: each pixel's shares add up to width * height.
    const quint64 n = r->width * r->height;
    const auto average = [n](quint64 sum) { return int((sum + n / 2) / n); };
    unsigned char *out = r->reduced.scanLine(int(j));
    if (channels == 1) {
        for (int x = 0; x < outWidth; ++x)
            out[x] = static_cast<unsigned char>(average(r->current[size_t(x)]));
    } else {
        auto *pixels = reinterpret_cast<QRgb *>(out);
        for (int x = 0; x < outWidth; ++x) {
            const quint64 *at = r->current.data() + 4 * size_t(x);
            pixels[x] = qRgba(average(at[1]), average(at[2]), average(at[3]), alpha ? average(at[0]) : 255);
        }
    }
    r->current.swap(r->next);
    std::fill(r->next.begin(), r->next.end(), 0);
}

// Decodes every pass of every row into the picture's lines (an interlaced
// file's later passes fill in the rows its earlier ones began), or, with a
// reduction, each row into its row and then its block row; false on an
// error (in d->message) or when the work was asked to stop (d->stopped).
bool readRows(Decoding *d, unsigned char *bits, qsizetype bytesPerLine, Reduction *reduction,
              const std::atomic_bool *stop)
{
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    for (int pass = 0; pass < d->passes; ++pass) {
        for (png_uint_32 y = 0; y < d->height; ++y) {
            if (stop && y % RowsBetweenLooks == 0 && stop->load(std::memory_order_relaxed)) {
                d->stopped = true;
                return false;
            }
            if (reduction) {
                png_read_row(d->png, reduction->row.data(), nullptr);
                addRow(reduction, y);
            } else {
                png_read_row(d->png, bits + qsizetype(y) * bytesPerLine, nullptr);
            }
        }
    }
    png_read_end(d->png, nullptr);
    return true;
}

// libpng's structures, freed when this goes.
struct PngReader {
    explicit PngReader(Decoding &d) : decoding(d)
    {
        d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onError, onWarning);
        if (d.png)
            d.info = png_create_info_struct(d.png);
        if (d.png && d.info)
            png_set_read_fn(d.png, &d, readData);
    }
    ~PngReader() { png_destroy_read_struct(&decoding.png, &decoding.info, nullptr); }
    PngReader(const PngReader &) = delete;
    PngReader &operator=(const PngReader &) = delete;
    bool ready() const { return decoding.png && decoding.info; }
    Decoding &decoding;
};

// The orientation the picture reader reads from the file's header.
QImageIOHandler::Transformations orientation(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes); // shared, not copied
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.transformation();
}

// Turns the picture as the picture reader does: mirrored first, then turned
// a quarter clockwise.
QImage turned(QImage picture, QImageIOHandler::Transformations transformation)
{
    const bool mirror = transformation & QImageIOHandler::TransformationMirror;
    const bool flip = transformation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        picture.mirror(mirror, flip);
    if (transformation & QImageIOHandler::TransformationRotate90)
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

// The picture smoothly scaled to `size`, each side on its own. Its formats
// (Grayscale8, RGB32, ARGB32 and ARGB32_Premultiplied) are the ones Qt
// scales right: one with alpha is averaged premultiplied.
QImage smoothlyScaled(const QImage &picture, const QSize &size)
{
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

namespace PngFiles {

bool isSixteenBit(const QByteArray &bytes)
{
    // The signature, then the header chunk: its length (13), "IHDR", the
    // width, the height and the bit depth.
    static const char head[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    const qsizetype headLength = sizeof head - 1;
    return bytes.size() > headLength + 8 && std::memcmp(bytes.constData(), head, size_t(headLength)) == 0 &&
           quint8(bytes.at(headLength + 8)) == 16;
}

Decoded read(const QByteArray &bytes, const QSize &size, TooLarge tooLarge)
{
    Decoded decoded;
    const auto fail = [&decoded](const QString &why) {
        decoded.reason = why;
        return decoded;
    };
    Decoding d;
    d.data = reinterpret_cast<const unsigned char *>(bytes.constData());
    d.size = size_t(bytes.size());
    const PngReader reader(d);
    if (!reader.ready())
        return fail(QStringLiteral("There was not enough memory to read the picture"));
    const auto damaged = [&] {
        decoded.damaged = true;
        decoded.phrase = QString::fromLatin1(d.message);
        return fail(QStringLiteral("The picture's file is damaged (%1)").arg(decoded.phrase));
    };
    if (!readHeader(&d))
        return damaged();
    const QSize own(int(qMin<png_uint_32>(d.width, INT_MAX)), int(qMin<png_uint_32>(d.height, INT_MAX)));
    const int bytesPerPixel = d.format == QImage::Format_Grayscale8 ? 1 : 4;
    const QString refused = tooLarge ? tooLarge(own, bytesPerPixel) : QString();
    if (!refused.isEmpty()) {
        decoded.tooLarge = true;
        return fail(refused);
    }
    const QImageIOHandler::Transformations transformation = orientation(bytes);
    const bool quarter = transformation & QImageIOHandler::TransformationRotate90;
    const bool sized = size.isValid() && !size.isEmpty();
    const QSize unturned = quarter ? size.transposed() : size;
    // A picture read at less than half its size one way (or both) is
    // reduced that way while it is decoded, straight to the size asked for
    // (each reduced pixel the premultiplied average of what it covers), and
    // scaled the other way, if need be, from there: what is held is never
    // more than twice the size asked for each way, however large the file's
    // picture. Not an interlaced one, whose rows are whole only after the
    // last pass.
    Reduction reduction;
    QSize between = own;
    if (sized && d.passes == 1) {
        if (own.width() > 2 * unturned.width())
            between.setWidth(unturned.width());
        if (own.height() > 2 * unturned.height())
            between.setHeight(unturned.height());
    }
    const bool reducing = between != own;
    QImage picture;
    try {
        if (reducing) {
            const QImage::Format format =
                d.format == QImage::Format_ARGB32 ? QImage::Format_ARGB32_Premultiplied : d.format;
            reduction.reduced = QImage(between, format);
            reduction.channels = bytesPerPixel == 1 ? 1 : 4;
            reduction.width = quint64(own.width());
            reduction.height = quint64(own.height());
            const size_t values = size_t(between.width()) * size_t(reduction.channels);
            reduction.across.assign(values, 0);
            reduction.current.assign(values, 0);
            reduction.next.assign(values, 0);
            reduction.row.resize(d.rowBytes);
        } else {
            picture = QImage(own, d.format);
        }
    } catch (const std::bad_alloc &) {
    }
    if (reducing ? reduction.reduced.isNull() || reduction.row.size() != d.rowBytes : picture.isNull())
        return fail(QStringLiteral("There was not enough memory to read the picture"));
    if (d.rowBytes < size_t(own.width()) * size_t(bytesPerPixel) ||
        (!reducing && d.rowBytes > size_t(picture.bytesPerLine())))
        return fail(QStringLiteral("The picture's rows are not as its header tells"));
    if (!readRows(&d, reducing ? nullptr : picture.bits(), reducing ? 0 : picture.bytesPerLine(),
                  reducing ? &reduction : nullptr, ParallelWork::stopFlag())) {
        if (d.stopped)
            return decoded;
        return damaged();
    }
    // Scaled before it is turned: the smaller picture is the one turned.
    if (reducing) {
        picture = smoothlyScaled(reduction.reduced, unturned);
        // In the format the whole picture scaled has (Qt averages ARGB32
        // premultiplied too, and gives it back without).
        if (d.format == QImage::Format_ARGB32)
            picture.convertTo(QImage::Format_ARGB32);
    } else if (sized && unturned != picture.size()) {
        picture = smoothlyScaled(picture, unturned);
    }
    decoded.picture = turned(std::move(picture), transformation);
    return decoded;
}

} // namespace PngFiles
