#include "editor/CoinPictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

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

} // namespace

namespace CoinPictures {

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
