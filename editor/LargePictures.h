#pragma once
// Pictures too large to be read whole, told in words with their size, and
// PNG files of 16 bits a channel decoded straight to 8 bits a channel, row
// by row, so that the 16-bit picture is never held in memory: Qt's own PNG
// reader decodes such a file whole at 8 bytes a pixel (a 6000 by 4000
// photograph takes 183 MiB) before the picture can be converted, which takes
// a second copy.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace LargePictures {

// The most memory a picture read whole may take: MaxMegapixels at 4 bytes a
// pixel (the picture readers' allocation limit is set from it).
qint64 mostBytes();

// Why a picture of `size` pixels (as its file tells) at `bytesPerPixel`
// cannot be read whole, in words with its size: more than
// CoinPictures::MaxMegapixels, or more memory than mostBytes(). "" when it
// can be.
QString tooLargeReason(const QSize &size, int bytesPerPixel);

// Why the picture in the bytes was not read: tooLargeReason() of the size
// and the pixel depth its header tells when that is not "", else
// `readerReason`.
QString failureReason(const QByteArray &bytes, const QString &readerReason);

// Whether the bytes begin as a PNG file of 16 bits a channel (from its
// header chunk alone).
bool isSixteenBitPng(const QByteArray &bytes);

// A PNG file of 16 bits a channel as Qt's reader and its conversion to
// 8 bits a channel give it (CoinPictures::eightBitsAChannel): grey as
// Grayscale8, RGB as RGB32, any with alpha or a transparent colour as
// ARGB32; each sample rounded exactly to 8 bits, no gamma applied,
// interlaced files too. Turned upright by the file's EXIF orientation, as
// the picture reader turns it, and, when `size` is valid and not empty, smoothly scaled to
// it (that size is the upright one). A null image when the file cannot be
// read (`reason` says why, with the size when it is too large), or when
// the work it runs in was asked to stop (ParallelWork::stopRequested()).
QImage readSixteenBitPng(const QByteArray &bytes, const QSize &size = QSize(), QString *reason = nullptr);

} // namespace LargePictures
