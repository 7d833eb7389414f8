#include "editor/LargePictures.h"

#include "app/ParallelWork.h"
#include "editor/CoinPictures.h"

#include <atomic>
#include <csetjmp>
#include <cstring>
#include <png.h>
#include <QBuffer>
#include <QImageReader>
#include <QTransform>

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
    if (depth != 16)
        png_error(d->png, "Not a picture of 16 bits a channel");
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

// Decodes every pass of every row into the picture's lines (an interlaced
// file's later passes fill in the rows its earlier ones began); false on an
// error (in d->message) or when the work was asked to stop (d->stopped).
bool readRows(Decoding *d, unsigned char *bits, qsizetype bytesPerLine, const std::atomic_bool *stop)
{
    if (setjmp(png_jmpbuf(d->png)))
        return false;
    for (int pass = 0; pass < d->passes; ++pass) {
        for (png_uint_32 y = 0; y < d->height; ++y) {
            if (stop && y % RowsBetweenLooks == 0 && stop->load(std::memory_order_relaxed)) {
                d->stopped = true;
                return false;
            }
            png_read_row(d->png, bits + qsizetype(y) * bytesPerLine, nullptr);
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

} // namespace

namespace LargePictures {

qint64 mostBytes()
{
    return CoinPictures::MaxMegapixels * 1000 * 1000 * 4;
}

QString tooLargeReason(const QSize &size, int bytesPerPixel)
{
    if (!size.isValid() || size.isEmpty())
        return QString();
    const qint64 pixels = qint64(size.width()) * size.height();
    const QString dimensions = QStringLiteral("%1 by %2 pixels").arg(size.width()).arg(size.height());
    if (pixels > CoinPictures::MaxMegapixels * 1000 * 1000)
        return QStringLiteral("The picture is %1 (%2 megapixels), more than the %3 megapixels a picture may have")
            .arg(dimensions, QString::number(double(pixels) / 1e6, 'f', 1))
            .arg(CoinPictures::MaxMegapixels);
    const qint64 bytes = pixels * qMax(1, bytesPerPixel);
    if (bytes > mostBytes())
        return QStringLiteral("The picture is %1: read whole it would take %2 MB, more than the %3 MB a picture "
                              "may take")
            .arg(dimensions)
            .arg((bytes + 999999) / 1000000)
            .arg(mostBytes() / 1000000);
    return QString();
}

QString failureReason(const QByteArray &bytes, const QString &readerReason)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    const QString tooLarge = tooLargeReason(size, (bits + 7) / 8);
    return tooLarge.isEmpty() ? readerReason : tooLarge;
}

bool isSixteenBitPng(const QByteArray &bytes)
{
    // The signature, then the header chunk: its length (13), "IHDR", the
    // width, the height and the bit depth.
    static const char head[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    const qsizetype headLength = sizeof head - 1;
    return bytes.size() > headLength + 8 && std::memcmp(bytes.constData(), head, size_t(headLength)) == 0 &&
           quint8(bytes.at(headLength + 8)) == 16;
}

QImage readSixteenBitPng(const QByteArray &bytes, const QSize &size, QString *reason)
{
    const auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QImage();
    };
    Decoding d;
    d.data = reinterpret_cast<const unsigned char *>(bytes.constData());
    d.size = size_t(bytes.size());
    const PngReader reader(d);
    if (!reader.ready())
        return fail(QStringLiteral("There was not enough memory to read the picture"));
    if (!readHeader(&d))
        return fail(QStringLiteral("The picture's file is damaged (%1)").arg(QString::fromLatin1(d.message)));
    const QSize own(int(qMin<png_uint_32>(d.width, INT_MAX)), int(qMin<png_uint_32>(d.height, INT_MAX)));
    const int bytesPerPixel = d.format == QImage::Format_Grayscale8 ? 1 : 4;
    const QString tooLarge = tooLargeReason(own, bytesPerPixel);
    if (!tooLarge.isEmpty())
        return fail(tooLarge);
    QImage picture(own, d.format);
    if (picture.isNull())
        return fail(QStringLiteral("There was not enough memory to read the picture"));
    if (d.rowBytes > size_t(picture.bytesPerLine()) || d.rowBytes < size_t(own.width()) * size_t(bytesPerPixel))
        return fail(QStringLiteral("The picture's rows are not as its header tells"));
    if (!readRows(&d, picture.bits(), picture.bytesPerLine(), ParallelWork::stopFlag())) {
        if (d.stopped)
            return QImage();
        return fail(QStringLiteral("The picture's file is damaged (%1)").arg(QString::fromLatin1(d.message)));
    }
    const QImageIOHandler::Transformations transformation = orientation(bytes);
    const bool quarter = transformation & QImageIOHandler::TransformationRotate90;
    // Scaled before it is turned: the smaller picture is the one turned.
    if (size.isValid() && !size.isEmpty()) {
        const QSize unturned = quarter ? size.transposed() : size;
        if (unturned != own)
            picture = CoinPictures::scaledPicture(picture, unturned);
    }
    return turned(std::move(picture), transformation);
}

} // namespace LargePictures
