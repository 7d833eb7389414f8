#include "editor/CoinPictures.h"

#include "app/FileTypes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A file descriptor, closed when it goes.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// A size in whole megabytes (of 1,000,000 bytes) where it is one, else in bytes.
QString sizeText(qint64 bytes)
{
    const qint64 mega = 1000 * 1000;
    return bytes % mega == 0 ? QStringLiteral("%1 MB").arg(bytes / mega) : QStringLiteral("%1 bytes").arg(bytes);
}

// The first bytes read of a file whose size is not known beforehand.
constexpr qint64 FirstReadBytes = 64 * 1024;

} // namespace

namespace CoinPictures {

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
    // Without O_NONBLOCK, opening a named pipe waits for a writer; a regular
    // file reads the same with it. O_NOCTTY: a terminal named here never
    // becomes the program's own.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        result.reason = FileTypes::systemReason(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        result.status = PictureFile::Status::CannotRead;
        result.reason = FileTypes::systemReason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = PictureFile::Status::NotRegular;
        result.reason = FileTypes::kindOf(info.st_mode);
        return result;
    }
    if (info.st_size > limit) {
        result.status = PictureFile::Status::TooLarge;
        return result;
    }
    // One byte more than the size told is asked for, so a file that grew
    // since is seen; the buffer grows up to limit + 1 bytes, never beyond.
    QByteArray bytes;
    qint64 capacity = std::min<qint64>(limit + 1, std::max<qint64>(info.st_size + 1, FirstReadBytes));
    bytes.resize(capacity);
    qint64 got = 0;
    for (;;) {
        if (got == capacity) {
            if (capacity > limit)
                break;
            capacity = std::min<qint64>(limit + 1, capacity * 2);
            bytes.resize(capacity);
        }
        const ssize_t n = ::read(file.fd, bytes.data() + got, size_t(capacity - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.status = PictureFile::Status::CannotRead;
            result.reason = FileTypes::systemReason(errno);
            return result;
        }
        if (n == 0)
            break;
        got += n;
    }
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

QSize pictureSize(const QByteArray &bytes, QString *reason)
{
    if (bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("The file is empty");
        return QSize();
    }
    MemoryReader r(bytes);
    const QSize size = r.reader.size();
    if (!size.isValid() || size.isEmpty()) {
        if (reason)
            *reason = r.reader.errorString();
        return QSize();
    }
    return r.turned() ? size.transposed() : size;
}

QImage readPicture(const QByteArray &bytes, const QSize &size, QString *reason)
{
    if (bytes.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("The file is empty");
        return QImage();
    }
    MemoryReader r(bytes);
    if (size.isValid() && !size.isEmpty()) {
        // The reader scales before it turns the picture upright.
        r.reader.setScaledSize(r.turned() ? size.transposed() : size);
    }
    QImage image = r.reader.read();
    if (image.isNull() && reason)
        *reason = r.reader.errorString();
    if (!image.isNull() && size.isValid() && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize thumbnailSize(const QSize &source)
{
    return QSize(qMin(source.width(), ThumbnailSide), qMin(source.height(), ThumbnailSide));
}

QImage makeThumbnail(const QByteArray &fileBytes, QString *reason)
{
    const QSize source = pictureSize(fileBytes, reason);
    if (!source.isValid())
        return QImage();
    const QSize size = thumbnailSize(source);
    const QImage scaled = readPicture(fileBytes, size, reason);
    if (scaled.isNull())
        return QImage();
    // Transparent parts show white: the thumbnail is stored as JPEG.
    QImage thumbnail(size, QImage::Format_ARGB32);
    thumbnail.fill(Qt::white);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), scaled);
    return thumbnail;
}

QString thumbnailText(const QImage &thumbnail)
{
    if (thumbnail.isNull())
        return QString();
    QImage opaque(thumbnail.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    {
        QPainter painter(&opaque);
        painter.drawImage(0, 0, thumbnail);
    }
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
