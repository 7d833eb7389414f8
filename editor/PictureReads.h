#pragma once
// The reads of pictures that the coin editor and the picture viewer run on
// a thread of their own (ParallelWork::runThenLetGo), so that the window
// answers while a large picture is read: the editor's read of a chosen file
// and its thumbnail, the viewer's read of a coin's stored picture at the
// size it is shown at. Each takes its input by value and owns all that it
// uses: the chosen file's read opens the file, the stored picture's read a
// connection of its own to the coin database; neither reaches the caller's
// objects. For tests, a gate that holds every read at a step, and counts of
// the steps the stored reads passed and the texts they held.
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

// What a stored picture's read tells first when the coin's row could not
// be read, or is not there.
inline const QString FindingFailed = QStringLiteral("Error finding picture.");

// A picture read for the viewer.
struct Viewed {
    QImage picture; // null when it could not be read
    QString reason;
    bool tooLarge = false;
    // What the user is told instead when the coin's row could not be read,
    // or holds no picture (then `noPicture`).
    QString message;
    bool noPicture = false;
    // The read was asked to stop, and did: nothing to show or tell.
    bool stopped = false;
};

// The picture in a stored picture's bytes, read at `size` (its own size
// when invalid), or why it could not be read.
Viewed readViewed(const QByteArray &bytes, const QSize &size);

// Reads a coin's stored picture (the text in `column` of the row with the
// RowID) from the coin database at `dbPath`, on a read-only connection of
// its own that waits for another program's lock at most
// CoinDatabase::FillWaitMs, then the picture in it, at the size that fits a
// screen of `screen` pixels (CoinPictures::fitToScreen()). A picture of
// hundreds of megabytes takes a while to read, even from the database.
//
// The text is decoded where SQLite holds it, without a copy, and is let go
// (with the statement and the connection) before the picture is read. Run
// as work of ParallelWork, it stops when asked to: after its turn comes,
// after the row is read, after the text is decoded, and in the 16-bit
// decoder. One stored read runs at a time: a read waits for the one started
// before it to end (a closed viewer's read stops at its next step), so the
// reads let go never hold their texts side by side.
Viewed readStored(const QString &dbPath, const QString &rowId, const QString &column, const QSize &screen);

// What the user is told when a stored picture could not be shown.
QString failureMessage(const Viewed &viewed);

// For tests only: a gate that holds reads at a step, and what the stored
// reads did.
namespace Testing {
// The steps of a read, in order: its start (every read; a stored read before
// it waits for its turn), and a stored read's row read (its text held), its
// text decoded (and let go), its picture read.
enum class Step { Start, RowRead, TextDecoded, PictureRead };
// From now on, every read waits at `step` until the gate is opened.
void closeGate(Step step = Step::Start);
// Lets every read waiting at the gate go on, and the next ones pass.
void openGate();
// The reads waiting at the gate now.
int readsAtGate();
// The stored reads that reached `step` since the last resetCounts().
int readsThatReached(Step step);
// The stored reads waiting for the one before them to end, now.
int readsWaitingTheirTurn();
// The stored texts held by reads now, and the most held at once since the
// last resetCounts().
int textsHeld();
int mostTextsHeld();
// Starts the counts above afresh (textsHeld() excepted).
void resetCounts();
} // namespace Testing

} // namespace PictureReads
