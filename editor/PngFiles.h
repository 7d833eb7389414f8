#pragma once
// PNG files decoded with libpng row by row straight to 8 bits a channel,
// and averaged premultiplied while they are decoded when they are read
// reduced, so that the whole picture is never held in memory. Files of 16
// bits a channel: Qt's own PNG reader decodes such a file whole at 8 bytes
// a pixel (a 6000 by 4000 photograph takes 183 MiB) before the picture can
// be converted, which takes a second copy. Files of 8 bits a channel with
// alpha or a transparent colour read reduced: Qt's reader, asked for a
// reduced size, averages their pixels while it decodes them without
// premultiplying them, so a transparent edge comes out too dark. The rules
// of which pictures are too large are the caller's (CoinPictures): this
// decoder knows nothing of them.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace PngFiles {

// Whether the bytes begin as a PNG file of 16 bits a channel (from its
// header chunk alone).
bool isSixteenBit(const QByteArray &bytes);

// Why a picture of `size` pixels, held at `bytesPerPixel`, is too large to
// be read; "" when it is not.
using TooLarge = QString (*)(const QSize &size, int bytesPerPixel);

// A decoded picture, or why there is none.
struct Decoded {
    QImage picture;        // null when the file was not read
    QString reason;        // then why (empty when the work was asked to stop)
    bool tooLarge = false; // the reason is `tooLarge`'s: the picture is too large
    bool damaged = false;  // the file is damaged: libpng's own phrase says how
    QString phrase;
};

// A PNG file of 16 bits a channel, or of 8 without a palette, as Qt's
// reader and its conversion to 8 bits a channel give it
// (CoinPictures::eightBitsAChannel): grey as Grayscale8, RGB as RGB32, any
// with alpha or a transparent colour as ARGB32; each sample rounded exactly
// to 8 bits, no gamma applied, interlaced files too (but a palette file is
// refused as damaged). Turned upright by the file's EXIF orientation, as
// the picture reader turns it, and, when `size` is valid and not empty,
// smoothly scaled to it (that size is the upright one), averaged
// premultiplied. Refused unread beyond its header when `tooLarge` says so
// of its size and the bytes a pixel of its 8-bit form. A null picture when
// the work it runs in was asked to stop (ParallelWork::stopRequested()).
Decoded read(const QByteArray &bytes, const QSize &size, TooLarge tooLarge);

} // namespace PngFiles
