#include "editor/CoinPictures.h"

#include "app/FileTypes.h"
#include "editor/PngFiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace {

const int ThumbnailSide = 64;
const int LineLength = 76;
// The memory a picture decoded whole may take: MaxMegapixels at 4 bytes a
// pixel (Qt's own limit, 256 MB, refuses pictures above 64 megapixels).
const int AllocationLimitMiB = int(CoinPictures::MaxMegapixels * 1000 * 1000 * 4 / (1024 * 1024)) + 1;

// A reader over the bytes, turning pictures upright by their orientation.
struct MemoryReader {
    explicit MemoryReader(const QByteArray &bytes)
    {
        buffer.setData(bytes); // shared, not copied
        buffer.open(QIODevice::ReadOnly);
        // The limit is the picture readers' one global setting: set once,
        // before the first reader of any thread reads.
        static const bool limited = (QImageReader::setAllocationLimit(AllocationLimitMiB), true);
        Q_UNUSED(limited);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
    }
    // Whether the orientation turns the picture by a quarter.
    bool turned() { return reader.transformation() & QImageIOHandler::TransformationRotate90; }
    QBuffer buffer;
    QImageReader reader;
};

// A size in whole megabytes (of 1,000,000 bytes) where it is one, else in bytes.
QString sizeText(qint64 bytes)
{
    const qint64 mega = 1000 * 1000;
    return bytes % mega == 0 ? QStringLiteral("%1 MB").arg(bytes / mega) : QStringLiteral("%1 bytes").arg(bytes);
}

// The format a picture is scaled, blended and kept in: the format of its
// copy with 8 bits a channel, in 32 bits a pixel or 8-bit grey, the formats
// that Qt scales right. A picture of 32 bits a pixel with 8 bits a channel,
// or of 8-bit grey, keeps its own (so does Format_Invalid). A palette, mono
// or other picture of fewer bits a pixel is made 32 bits a pixel: with its
// alpha (`alpha`: it has an alpha channel, or a palette entry that is not
// opaque), premultiplied where it was, else opaque.
QImage::Format eightBitFormat(QImage::Format format, bool alpha)
{
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return format;
    case QImage::Format_Grayscale16:
        return QImage::Format_Grayscale8;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
        return QImage::Format_RGB32;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA32FPx4:
        return QImage::Format_ARGB32;
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB6666_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
    case QImage::Format_ARGB4444_Premultiplied:
    case QImage::Format_Alpha8:
        return QImage::Format_ARGB32_Premultiplied;
    default: // palette, mono, and 16 or 24 bits a pixel
        return alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
}

// Why the first bytes of a file are no picture that can be read, or "" when
// the picture reader takes them for the head of one of the kinds it reads.
QString notAPictureReason(const QByteArray &head)
{
    if (head.isEmpty())
        return QStringLiteral("The file is empty");
    MemoryReader r(head);
    return r.reader.canRead() ? QString() : r.reader.errorString();
}

// Why the bytes of a file that the picture reader refused (with `phrase`,
// the reader's own reason or a decoder's) hold no picture, in words that name
// the cause: the file ends early, its header is damaged, or its header tells
// a size that is impossible or too large (then `tooLarge`). Read from the
// file's own structure: the chunks of a PNG, the segments of a JPEG, the
// headers of a BMP. Any other file, or one whose structure is whole, is
// named damaged. The reader's phrase follows the words where it says more
// than that the read failed.
struct Damage {
    QString reason;
    bool tooLarge = false;
};

const char *const EndsEarly = "The picture's file is damaged (The file ends before its picture does)";

QString withPhrase(const char *words, const QString &phrase)
{
    static const QStringList saysNothing = {QStringLiteral("Unknown error"),
                                            QStringLiteral("Unable to read image data"),
                                            QStringLiteral("The file ends before its picture does")};
    const QString lead = QString::fromLatin1(words);
    return phrase.isEmpty() || saysNothing.contains(phrase) ? lead : QStringLiteral("%1 (%2)").arg(lead, phrase);
}

Damage endsEarly()
{
    return {QString::fromLatin1(EndsEarly)};
}

Damage damaged(const QString &phrase)
{
    return {withPhrase("The picture's file is damaged", phrase)};
}

Damage headerDamaged(const QString &phrase)
{
    return {withPhrase("The picture's header is damaged", phrase)};
}

// The size a header tells: impossible (no pixels, or a side beyond what a
// picture can have), too large (CoinPictures::tooLargeReason(), at 4 bytes a
// pixel, as every picture of up to 8 bits a channel is held at most), or
// neither (an empty reason).
Damage sizeDamage(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return {
            QStringLiteral("The picture's header tells an impossible size, %1 by %2 pixels").arg(width).arg(height)};
    const QString tooLarge = CoinPictures::tooLargeReason(QSize(int(width), int(height)), 4);
    return {tooLarge, !tooLarge.isEmpty()};
}

Damage pngDamage(const QByteArray &bytes, const QString &phrase)
{
    // The signature, then IHDR: its length (13), its type, 13 bytes, its CRC.
    const char *data = bytes.constData();
    const qsizetype headerEnd = 8 + 8 + 13 + 4;
    if (bytes.size() < headerEnd)
        return endsEarly();
    if (qFromBigEndian<quint32>(data + 8) != 13 || std::memcmp(data + 12, "IHDR", 4) != 0 ||
        qFromBigEndian<quint32>(data + 29) != ::crc32(0, reinterpret_cast<const Bytef *>(data + 12), 17))
        return headerDamaged(phrase);
    const Damage size = sizeDamage(qFromBigEndian<quint32>(data + 16), qFromBigEndian<quint32>(data + 20));
    if (!size.reason.isEmpty())
        return size;
    // Then the chunks, each whole, up to IEND.
    for (qsizetype at = headerEnd; at + 12 <= bytes.size();) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (std::memcmp(data + at + 4, "IEND", 4) == 0 || length > 0x7fffffffu)
            return damaged(phrase);
        at += 12 + qsizetype(length);
    }
    return endsEarly();
}

Damage jpegDamage(const QByteArray &bytes, const QString &phrase)
{
    // Segments after SOI: a marker (0xFF, its code), then, but for RSTn and
    // TEM, a length of two bytes that counts itself. The scan's data runs
    // from SOS to EOI.
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype at = 2;
    while (true) {
        const qsizetype marker0 = at;
        while (at < size && data[at] == 0xFF)
            ++at;
        if (at >= size)
            return endsEarly();
        if (at == marker0)
            return damaged(phrase);
        const uchar marker = data[at++];
        if (marker == 0xD9) // EOI before any picture
            return damaged(phrase);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue;
        if (at + 2 > size)
            return endsEarly();
        const qsizetype length = qFromBigEndian<quint16>(data + at);
        if (length < 2)
            return headerDamaged(phrase);
        if (at + length > size)
            return endsEarly();
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) {
            const Damage told =
                sizeDamage(qFromBigEndian<quint16>(data + at + 5), qFromBigEndian<quint16>(data + at + 3));
            if (!told.reason.isEmpty())
                return told;
        }
        at += length;
        if (marker == 0xDA) { // the scan: whole when EOI ends it
            for (qsizetype i = at; i + 1 < size; ++i)
                if (data[i] == 0xFF && data[i + 1] == 0xD9)
                    return damaged(phrase);
            return endsEarly();
        }
    }
}

Damage bmpDamage(const QByteArray &bytes, const QString &phrase)
{
    // The file header (14 bytes: "BM", the file's size, two words, where the
    // pixels begin), then the picture's header (its own size first: 12 in
    // the oldest kind, with sides of 16 bits; 40 or more, of 32 bits).
    const char *data = bytes.constData();
    if (bytes.size() < 18)
        return endsEarly();
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    if (headerSize < 12 || headerSize > 0xFFFF)
        return headerDamaged(phrase);
    if (bytes.size() < 14 + qsizetype(headerSize))
        return endsEarly();
    qint64 width = 0, height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
        bits = qFromLittleEndian<quint16>(data + 24);
    } else {
        if (headerSize < 20)
            return headerDamaged(phrase);
        width = qFromLittleEndian<qint32>(data + 18);
        height = std::abs(qint64(qFromLittleEndian<qint32>(data + 22))); // negative: top row first
        bits = qFromLittleEndian<quint16>(data + 28);
        compression = headerSize >= 24 ? qFromLittleEndian<quint32>(data + 30) : 0;
    }
    const Damage size = sizeDamage(width, height);
    if (!size.reason.isEmpty())
        return size;
    // Rows of uncompressed pixels (or bit fields) end on 4 bytes.
    if (compression == 0 || compression == 3) {
        const qint64 rows = (width * bits + 31) / 32 * 4 * height;
        if (qint64(qFromLittleEndian<quint32>(data + 10)) + rows > bytes.size())
            return endsEarly();
    }
    return damaged(phrase);
}

Damage damageOf(const QByteArray &bytes, const QString &phrase)
{
    if (bytes.isEmpty())
        return {QStringLiteral("The file is empty")};
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return pngDamage(bytes, phrase);
    if (bytes.startsWith("\xff\xd8"))
        return jpegDamage(bytes, phrase);
    if (bytes.startsWith("BM"))
        return bmpDamage(bytes, phrase);
    return damaged(phrase);
}

} // namespace

namespace CoinPictures {

// Drawn from premultiplied 32-bit pixels, whatever the picture's own format:
// the painter does not blend every format onto every other alike (a 16-bit
// picture drawn onto non-premultiplied 32 bits came out black where it is
// half transparent).
QImage overWhite(const QImage &picture, const QSize &size)
{
    QImage opaque(size, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size),
                          eightBitsAChannel(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return opaque;
}

QImage eightBitsAChannel(const QImage &picture)
{
    return picture.convertToFormat(eightBitFormat(picture.format(), picture.hasAlphaChannel()));
}

QImage scaledPicture(const QImage &picture, const QSize &size)
{
    return eightBitsAChannel(picture).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QString PictureFile::failureMessage(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    switch (status) {
    case Status::Read:
        return QString();
    case Status::CannotOpen:
        return FileTypes::failureMessage(QStringLiteral("The file \"%1\" could not be opened.").arg(name), path,
                                         reason);
    case Status::NotRegular:
    case Status::NotAPicture:
        return FileTypes::failureMessage(QStringLiteral("The file \"%1\" is not a picture that can be read.").arg(name),
                                         path, reason);
    case Status::TooLarge:
        return FileTypes::failureMessage(QStringLiteral("The file \"%1\" is too large to be a picture.").arg(name),
                                         path, QStringLiteral("Larger than %1").arg(sizeText(limit)));
    case Status::CannotRead:
        return FileTypes::failureMessage(QStringLiteral("The file \"%1\" could not be read.").arg(name), path, reason);
    }
    return QString();
}

PictureFile readPictureFile(const QString &path, qint64 limit)
{
    PictureFile result;
    result.limit = limit;
    const FileTypes::RegularFile file = FileTypes::openRegularFile(path);
    switch (file.outcome) {
    case FileTypes::RegularFile::Outcome::CannotOpen:
        result.reason = FileTypes::systemReason(file.error);
        return result;
    case FileTypes::RegularFile::Outcome::Failed:
        result.status = PictureFile::Status::CannotRead;
        result.reason = FileTypes::systemReason(file.error);
        return result;
    case FileTypes::RegularFile::Outcome::NotRegular:
        result.status = PictureFile::Status::NotRegular;
        result.reason = file.reason;
        return result;
    case FileTypes::RegularFile::Outcome::Open:
        break;
    }
    if (file.size > limit) {
        result.status = PictureFile::Status::TooLarge;
        return result;
    }
    // Reads until `bytes` is full or the file ends (then `got` is short of
    // its size); false on an error.
    QByteArray bytes;
    qint64 got = 0;
    const auto fill = [&](qint64 capacity) {
        bytes.resize(capacity);
        return FileTypes::readUntilFull(file.fd, bytes.data(), capacity, got);
    };
    const auto failed = [&] {
        result.status = PictureFile::Status::CannotRead;
        result.reason = FileTypes::systemReason(errno);
        result.bytesRead = got;
        return result;
    };
    // The head first: a file that is no picture is refused from it, however
    // large. One byte more than the limit is asked for, so a file that holds
    // more than its size told is seen.
    qint64 capacity = std::min<qint64>(limit + 1, PictureHeadBytes);
    if (!fill(capacity))
        return failed();
    if (got <= limit) {
        const QString notAPicture = notAPictureReason(QByteArray::fromRawData(bytes.constData(), got));
        if (!notAPicture.isEmpty()) {
            result.status = PictureFile::Status::NotAPicture;
            result.reason = notAPicture;
            result.bytesRead = got;
            return result;
        }
    }
    // Then the rest, into a buffer of one byte more than the size told (a
    // file that grew since is seen), which grows up to limit + 1 bytes,
    // never beyond.
    while (got == capacity && capacity <= limit) {
        capacity = std::min<qint64>(limit + 1, std::max<qint64>(file.size + 1, capacity * 2));
        if (!fill(capacity))
            return failed();
    }
    result.bytesRead = got;
    if (got > limit) {
        result.status = PictureFile::Status::TooLarge;
        return result;
    }
    bytes.resize(got);
    result.status = PictureFile::Status::Read;
    result.bytes = std::move(bytes);
    return result;
}

QString pictureText(const QByteArray &bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QByteArray text;
    text.reserve(base64.size() + base64.size() / LineLength + 1);
    for (qsizetype i = 0; i < base64.size(); i += LineLength) {
        text.append(base64.constData() + i, qMin<qsizetype>(LineLength, base64.size() - i));
        text.append('\n');
    }
    return QString::fromLatin1(text);
}

QByteArray pictureBytes(const QByteArray &text)
{
    // Characters outside the base64 alphabet (CR, LF, blanks) are skipped.
    return QByteArray::fromBase64(text);
}

QSize pictureSize(const QByteArray &bytes, QString *reason, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("The file is empty");
        return QSize();
    }
    MemoryReader r(bytes);
    const QSize size = r.reader.size();
    if (!size.isValid() || size.isEmpty()) {
        const Damage damage = damageOf(bytes, r.reader.errorString());
        if (reason)
            *reason = damage.reason;
        if (tooLarge)
            *tooLarge = damage.tooLarge;
        return QSize();
    }
    return r.turned() ? size.transposed() : size;
}

qint64 mostBytes()
{
    return MaxMegapixels * 1000 * 1000 * 4;
}

QString tooLargeReason(const QSize &size, int bytesPerPixel)
{
    if (!size.isValid() || size.isEmpty())
        return QString();
    const qint64 pixels = qint64(size.width()) * size.height();
    const QString dimensions = QStringLiteral("%1 by %2 pixels").arg(size.width()).arg(size.height());
    if (pixels > MaxMegapixels * 1000 * 1000) {
        // With as many decimals as show it above the limit (one at least; at
        // six, a pixel more shows).
        const auto inMegapixels = [](qint64 count, int decimals) {
            return QString::number(double(count) / 1e6, 'f', decimals);
        };
        int decimals = 1;
        while (decimals < 6 && inMegapixels(pixels, decimals) == inMegapixels(MaxMegapixels * 1000 * 1000, decimals))
            ++decimals;
        return QStringLiteral("The picture is %1 (%2 megapixels), more than the %3 megapixels a picture may have")
            .arg(dimensions, inMegapixels(pixels, decimals))
            .arg(MaxMegapixels);
    }
    const qint64 bytes = pixels * qMax(1, bytesPerPixel);
    if (bytes > mostBytes())
        return QStringLiteral("The picture is %1: read whole it would take %2 MB, more than the %3 MB a picture "
                              "may take")
            .arg(dimensions)
            .arg((bytes + 999999) / 1000000)
            .arg(mostBytes() / 1000000);
    return QString();
}

namespace {

// The PNG file in the bytes decoded by libpng (PngFiles::read()), as
// readPicture() reads it.
QImage decodedPng(const QByteArray &bytes, const QSize &size, QString *reason, bool *tooLarge)
{
    PngFiles::Decoded decoded = PngFiles::read(bytes, size, tooLargeReason);
    // A read asked to stop says nothing.
    if (decoded.picture.isNull() && (decoded.damaged || !decoded.reason.isEmpty())) {
        const Damage damage =
            decoded.damaged ? damageOf(bytes, decoded.phrase) : Damage{decoded.reason, decoded.tooLarge};
        if (reason)
            *reason = damage.reason;
        if (tooLarge)
            *tooLarge = damage.tooLarge;
    }
    return std::move(decoded.picture);
}

} // namespace

QImage readPicture(const QByteArray &bytes, const QSize &size, QString *reason, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    if (bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("The file is empty");
        return QImage();
    }
    if (PngFiles::isSixteenBit(bytes)) // decoded to 8 bits row by row
        return decodedPng(bytes, size, reason, tooLarge);
    MemoryReader r(bytes);
    const bool sized = size.isValid() && !size.isEmpty();
    const QImage::Format told = r.reader.imageFormat();
    // Qt's PNG reader would average a PNG file's pixels with alpha without
    // premultiplying them while it reduces the picture: such a file read
    // reduced is decoded row by row by libpng, averaged premultiplied.
    if (sized && told == QImage::Format_ARGB32 && r.reader.format() == "png")
        return decodedPng(bytes, size, reason, tooLarge);
    // The reader would scale a picture of more than 8 bits a channel before
    // it has 8, and a palette or mono picture as one: only one whose header
    // tells a format that scales right is read scaled.
    if (sized && told != QImage::Format_Invalid && eightBitFormat(told, true) == told) {
        // The reader scales before it turns the picture upright.
        r.reader.setScaledSize(r.turned() ? size.transposed() : size);
    }
    QImage image = r.reader.read();
    if (image.isNull()) {
        // Refused for its size as its header tells it (the reader's own
        // reason is then "Unable to read image data"): asked of a reader of
        // its own, as this one has failed.
        MemoryReader header(bytes);
        const QImage::Format format = header.reader.imageFormat();
        const bool known = format > QImage::Format_Invalid && format < QImage::NImageFormats;
        const int bits = known ? QImage::toPixelFormat(format).bitsPerPixel() : 32;
        const QSize unturned = header.reader.size();
        const QString tooLargeWords =
            tooLargeReason(header.turned() ? unturned.transposed() : unturned, (bits + 7) / 8);
        const Damage damage =
            tooLargeWords.isEmpty() ? damageOf(bytes, r.reader.errorString()) : Damage{tooLargeWords, true};
        if (tooLarge)
            *tooLarge = damage.tooLarge;
        if (reason)
            *reason = damage.reason;
        return image;
    }
    image.convertTo(eightBitFormat(image.format(), image.hasAlphaChannel())); // in place where it can be
    if (sized && image.size() != size)
        image = scaledPicture(image, size);
    return image;
}

QSize thumbnailSize(const QSize &source)
{
    return QSize(qMin(source.width(), ThumbnailSide), qMin(source.height(), ThumbnailSide));
}

QImage makeThumbnail(const QByteArray &fileBytes, QString *reason, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    const QSize source = pictureSize(fileBytes, reason, tooLarge);
    if (!source.isValid())
        return QImage();
    const QSize size = thumbnailSize(source);
    const QImage scaled = readPicture(fileBytes, size, reason, tooLarge);
    if (scaled.isNull())
        return QImage();
    // Transparent parts show white: the thumbnail is stored as JPEG.
    return overWhite(scaled, size);
}

QString thumbnailText(const QImage &thumbnail)
{
    if (thumbnail.isNull())
        return QString();
    const QImage opaque = overWhite(thumbnail, thumbnail.size());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    if (!writer.write(opaque))
        return QString();
    return pictureText(bytes);
}

QImage blankPicture()
{
    QImage blank(100, 100, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    return blank;
}

Fit fitToScreen(const QSize &picture, const QSize &screen)
{
    Fit fit;
    const int boundW = screen.width() - 60;
    const int boundH = screen.height() - 60;
    int w = qMax(1, picture.width());
    int h = qMax(1, picture.height());
    if (!(w <= boundW && h <= boundH)) {
        fit.reduced = true;
        // Both sides shrink together; a side that reached 1 pixel stays there.
        while (!(w < boundW && h < boundH) && (w > 1 || h > 1)) {
            w = qMax(1, int(qint64(w) * 95 / 100));
            h = qMax(1, int(qint64(h) * 95 / 100));
            ++fit.passes;
        }
    }
    fit.size = QSize(w, h);
    fit.topLeft = QPoint((screen.width() - w) / 2, (screen.height() - h) / 2);
    return fit;
}

} // namespace CoinPictures
