#pragma once
// The reads of pictures that the coin editor and the picture viewer run on
// a thread of their own (ParallelWork::runThenLetGo), so that the window
// answers while a large picture is read: the editor's read of a chosen file
// and its thumbnail, the viewer's read of a picture at the size it is shown
// at. Each takes its input by value and reaches nothing else. For tests, a
// gate that holds every read at its start.
#include "editor/CoinPictures.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace PictureReads {

// A picture file chosen for a side of a coin, as it was read.
struct Chosen {
    CoinPictures::PictureFile file; // the file's bytes, or why it was not read
    QImage thumbnail;               // null when the bytes are no picture that can be read
    QString reason;                 // then why: the picture reader's reason, or the size in words
    bool tooLarge = false;          // the picture is too large to be read
    bool read() const { return file.read() && !thumbnail.isNull(); }
};

// Reads the file (CoinPictures::readPictureFile) and makes its thumbnail
// (CoinPictures::makeThumbnail).
Chosen readChosen(const QString &path);

// What the user is told when the chosen file gave no thumbnail, naming the
// file; "" when it did.
QString failureMessage(const Chosen &chosen, const QString &path);

// A picture read for the viewer.
struct Viewed {
    QImage picture; // null when it could not be read
    QString reason;
    bool tooLarge = false;
    // A stored picture: what the user is told instead when the coin's row
    // could not be read, or holds no picture (then `noPicture`).
    QString message;
    bool noPicture = false;
};

// Reads the picture in the bytes at `size` (its own size when invalid).
Viewed readViewed(const QByteArray &bytes, const QSize &size);

// Reads a coin's stored picture (the text in `column` of the row with the
// RowID) from the coin database at `dbPath`, on a read-only connection of
// its own that waits for another program's lock at most
// CoinDatabase::FillWaitMs, then the picture in it, at the size that fits a
// screen of `screen` pixels (CoinPictures::fitToScreen()). A picture of
// hundreds of megabytes takes a while to read, even from the database.
Viewed readStored(const QString &dbPath, const QString &rowId, const QString &column, const QSize &screen);

// What the user is told when a stored picture could not be shown.
QString failureMessage(const Viewed &viewed);

// For tests only: a gate at the start of every read.
namespace Testing {
// From now on, every read waits at its start until the gate is opened.
void closeGate();
// Lets every read waiting at the gate go on, and the next ones pass.
void openGate();
// The reads waiting at the gate now.
int readsAtGate();
} // namespace Testing

} // namespace PictureReads
