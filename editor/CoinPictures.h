#pragma once
// A coin's pictures as the database keeps them, and reading picture files in
// memory: base64 text in lines of 76 characters, thumbnails of at most 64 by
// 64 pixels saved as JPEG, and pictures read at the size they are shown at,
// turned upright by their EXIF orientation. Also reading the file of a
// picture the user names.
#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

namespace CoinPictures {

// The stored text of a picture file's bytes: base64 in lines of 76
// characters, each ended by LF.
QString pictureText(const QByteArray &bytes);
// The bytes of a stored picture text; line ends of any kind are skipped.
QByteArray pictureBytes(const QByteArray &text);
inline QByteArray pictureBytes(const QString &text)
{
    return pictureBytes(text.toLatin1());
}

// The size of the picture in the bytes as it is shown (after its EXIF
// orientation); an invalid size when the bytes are no picture Qt can read.
// On failure `reason` (when given) says why in words that name the cause:
// the file ends early ("The picture's file is damaged (The file ends before
// its picture does)"), its header is damaged ("The picture's header is
// damaged"), its header tells an impossible size ("The picture's header
// tells an impossible size, 0 by 0 pixels") or one too large
// (tooLargeReason(), and then `tooLarge`), or else "The picture's file is
// damaged". The reader's own phrase follows in brackets where it says more
// than that the read failed (never Qt's "Unknown error" or "Unable to read
// image data").
QSize pictureSize(const QByteArray &bytes, QString *reason = nullptr, bool *tooLarge = nullptr);

// Reads the picture in the bytes, turned upright, at the given size (its own
// size when `size` is invalid), in its eightBitsAChannel() form; a null
// image when the bytes are no picture that can be read. Formats that can
// decode at a reduced size do so, so a large photo read small never needs
// the memory of its full size. A PNG file of 16 bits a channel, and one of
// 8 with alpha or a transparent colour read at a reduced size, is decoded
// row by row by libpng (PngFiles), averaged premultiplied while it is
// decoded: Qt's PNG reader, asked for a reduced size, averages such pixels
// without premultiplying them, and a transparent edge comes out too dark.
// No reduction averages pixels that are not premultiplied. Pictures of up
// to MaxMegapixels are read whole where their format cannot decode reduced,
// and so is one whose header tells a format that eightBitsAChannel()
// changes (a palette, mono) or tells nothing: it is scaled once it has its
// new format.
// On failure `reason` (when given) says why, in the words of
// pictureSize(), and `tooLarge` (when given) whether it is because the
// picture is too large (tooLargeReason()).
constexpr qint64 MaxMegapixels = 200;
QImage readPicture(const QByteArray &bytes, const QSize &size = QSize(), QString *reason = nullptr,
                   bool *tooLarge = nullptr);

// The most memory a picture read whole may take: MaxMegapixels at 4 bytes a
// pixel (the picture readers' allocation limit is set from it).
qint64 mostBytes();

// Why a picture of `size` pixels (as its file tells) at `bytesPerPixel`
// cannot be read whole, in words with its size: more than MaxMegapixels
// (the megapixels with as many decimals as show the excess: 200.02, or
// 200.000001 for a pixel more), or more memory than mostBytes() (the
// megabytes rounded up). "" when it can be.
QString tooLargeReason(const QSize &size, int bytesPerPixel);

// A picture in the format it is scaled, blended and stored in: of 8 bits a
// channel, in 32 bits a pixel or 8-bit grey. It converts both pictures of
// more than 8 bits a channel and palette and mono pictures. A picture of
// more than 8 bits a channel (16-bit, floating-point, 10-bit) in the
// format a copy of its file with 8 bits a channel reads as: RGBA as
// ARGB32, RGB as RGB32, grey as Grayscale8, premultiplied as
// ARGB32_Premultiplied. A palette or mono picture, or one of fewer than 32
// bits a pixel (but 8-bit grey), as ARGB32 when it has transparent or half
// transparent pixels (ARGB32_Premultiplied when it was premultiplied), else
// as RGB32. Other pictures (32 bits a pixel, 8-bit grey) as they are. Every
// picture is made so before it is scaled: Qt 6.4's smooth scaling to less
// than half the size halves the alpha of non-premultiplied 16-bit pixels
// and doubles their colour, and gives a palette or mono picture a palette
// of its own, dithered, its half transparency lost; a picture then scales,
// blends and stores as the 8-bit RGBA copy of its pixels.
QImage eightBitsAChannel(const QImage &picture);

// The picture smoothly scaled to `size`, each side on its own, from its
// eightBitsAChannel() form.
QImage scaledPicture(const QImage &picture, const QSize &size);

// The size of a thumbnail of a picture: each side cut to 64 on its own.
QSize thumbnailSize(const QSize &source);

// The picture drawn over white, scaled to `size`: opaque, 32 bits per pixel,
// its transparent and half-transparent parts blended with white at any depth
// (as its eightBitsAChannel() form is).
QImage overWhite(const QImage &picture, const QSize &size);

// The thumbnail of a picture file's bytes: the whole picture scaled into
// thumbnailSize(), over white (its transparent and half-transparent parts
// blended with white, at any depth), opaque, 32 bits per pixel. Null when the
// bytes are no picture that can be read (with the reader's reason in
// `reason`, and whether it is too large in `tooLarge`, as readPicture()).
QImage makeThumbnail(const QByteArray &fileBytes, QString *reason = nullptr, bool *tooLarge = nullptr);

// The thumbnail as stored: JPEG (the encoder's default quality) of the
// picture over white, blended as makeThumbnail() blends, in pictureText()
// form. Empty when it cannot be encoded.
QString thumbnailText(const QImage &thumbnail);

// A picture file that the user named, as it was read, or why it was not.
struct PictureFile {
    enum class Status { Read, CannotOpen, NotRegular, TooLarge, CannotRead, NotAPicture };
    Status status = Status::CannotOpen;
    QByteArray bytes; // Read: the whole file
    // CannotOpen, CannotRead: the system's reason; NotRegular: what the file
    // is; NotAPicture: the picture reader's reason.
    QString reason;
    qint64 limit = 0;     // the size above which the file was refused
    qint64 bytesRead = 0; // how many of the file's bytes were read

    bool read() const { return status == Status::Read; }
    // What the user is told when the file was not read: the file's name and
    // why, then the file and the reason on a second line
    // (FileTypes::failureMessage); "" when it was read.
    QString failureMessage(const QString &path) const;
};

// More bytes than any photograph's file holds: a larger file is refused
// before any of it is read.
constexpr qint64 MaxPictureFileBytes = 250 * 1000 * 1000;

// The first bytes of a picture file, read before the rest: more than the
// picture reader needs to tell a picture's kind from its header.
constexpr qint64 PictureHeadBytes = 64 * 1024;

// Reads a picture file whole. It is opened without blocking (a named pipe
// without a writer does not hold the caller), and read (with blocking reads)
// only when it is a regular file (a named pipe, a device or a folder is
// refused unread) of at most `limit` bytes; one that grows past the limit as
// it is read is refused too, after at most limit + 1 bytes. A file that is
// empty, or whose first PictureHeadBytes the picture reader does not take for
// a picture of a kind it reads, is refused unread beyond them.
PictureFile readPictureFile(const QString &path, qint64 limit = MaxPictureFileBytes);

// The blank of a picture box: 100 by 100, filled white.
QImage blankPicture();

// How the picture viewer fits a picture of `picture` pixels on a screen of
// `screen` pixels, with a margin of 60 pixels each way: a picture within
// (screen - 60) in both directions keeps its size; a larger one has both
// sides multiplied by 0.95 (fractions dropped) until both are below those
// bounds. No side goes below 1 pixel. The window is then centred.
struct Fit {
    QSize size; // the window's (and shown picture's) size
    bool reduced = false;
    int passes = 0;
    QPoint topLeft; // where the window's content is placed
};
Fit fitToScreen(const QSize &picture, const QSize &screen);

} // namespace CoinPictures
