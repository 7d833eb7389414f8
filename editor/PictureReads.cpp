#include "editor/PictureReads.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"
#include "app/ParallelWork.h"

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <QFileInfo>

namespace {

using PictureReads::Testing::Step;

// The tests' gate and counts. Made at their first use and never destroyed:
// a read let go may still wait at the gate, or pass it, while the program
// ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false;         // guarded by mutex
    Step closedAt = Step::Start; // guarded by mutex
    int waiting = 0;             // guarded by mutex
    int reached[4] = {};         // guarded by mutex; by Step
    int textsHeld = 0;           // guarded by mutex
    int mostTextsHeld = 0;       // guarded by mutex
};

Gate &gate()
{
    static auto *const theGate = new Gate;
    return *theGate;
}

// A read at the step: counted (a stored read's), and held there while the
// gate is closed at it.
void passGate(Step step, bool stored)
{
    Gate &g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    if (stored)
        ++g.reached[int(step)];
    if (!g.closed || g.closedAt != step)
        return;
    ++g.waiting;
    g.opened.wait(lock, [&g] { return !g.closed; });
    --g.waiting;
}

// A stored text held by a read, counted for the tests while it lives.
class TextHeld {
public:
    TextHeld()
    {
        const std::lock_guard<std::mutex> lock(gate().mutex);
        gate().mostTextsHeld = std::max(gate().mostTextsHeld, ++gate().textsHeld);
    }
    ~TextHeld()
    {
        const std::lock_guard<std::mutex> lock(gate().mutex);
        --gate().textsHeld;
    }
    TextHeld(const TextHeld &) = delete;
    TextHeld &operator=(const TextHeld &) = delete;
};

// The stored reads' turns: one reads at a time, from its turn to its end.
// Never destroyed, as the gate.
struct Turns {
    std::mutex mutex;
    std::condition_variable free;
    bool taken = false; // guarded by mutex
    int waiting = 0;    // guarded by mutex
};

Turns &turns()
{
    static auto *const theTurns = new Turns;
    return *theTurns;
}

// A stored read's turn, held while it lives: waited for on the read's own
// thread until the read before it has ended.
class Turn {
public:
    Turn()
    {
        Turns &t = turns();
        std::unique_lock<std::mutex> lock(t.mutex);
        ++t.waiting;
        t.free.wait(lock, [&t] { return !t.taken; });
        --t.waiting;
        t.taken = true;
    }
    ~Turn()
    {
        {
            const std::lock_guard<std::mutex> lock(turns().mutex);
            turns().taken = false;
        }
        turns().free.notify_one();
    }
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
};

// Whether the read was asked to stop; then it says so.
bool stopped(PictureReads::Viewed &viewed)
{
    viewed.stopped = ParallelWork::stopRequested();
    return viewed.stopped;
}

} // namespace

namespace PictureReads {

Chosen readChosen(const QString &path)
{
    passGate(Step::Start, false);
    Chosen chosen;
    chosen.file = CoinPictures::readPictureFile(path);
    if (!chosen.file.read())
        return chosen;
    chosen.thumbnail = CoinPictures::makeThumbnail(chosen.file.bytes, &chosen.reason, &chosen.tooLarge);
    return chosen;
}

QString failureMessage(const Chosen &chosen, const QString &path)
{
    if (!chosen.file.read())
        return chosen.file.failureMessage(path);
    if (!chosen.thumbnail.isNull())
        return QString();
    const QString name = QFileInfo(path).fileName();
    const QString first = chosen.tooLarge ? QStringLiteral("The picture \"%1\" is too large to be read.")
                                          : QStringLiteral("The file \"%1\" is not a picture that can be read.");
    return FileTypes::failureMessage(first.arg(name), path, chosen.reason);
}

Viewed readViewed(const QByteArray &bytes, const QSize &size)
{
    Viewed viewed;
    viewed.picture = CoinPictures::readPicture(bytes, size, &viewed.reason, &viewed.tooLarge);
    return viewed;
}

Viewed readStored(const QString &dbPath, const QString &rowId, const QString &column, const QSize &screen)
{
    passGate(Step::Start, true);
    const Turn turn; // the read before this one has ended
    Viewed viewed;
    if (stopped(viewed))
        return viewed;
    QByteArray bytes;
    {
        CoinDatabase db(dbPath);
        std::optional<RecordSet> row;
        if (db.connect(true, CoinDatabase::FillWaitMs))
            row = CoinStore(db).readRow(CoinTables::Coins, rowId, {column});
        if (!row) {
            viewed.message = FindingFailed + QLatin1Char('\n') + CoinStore::readFailureMessage(db);
            return viewed;
        }
        if (row->eof()) {
            viewed.message = FindingFailed;
            return viewed;
        }
        const TextHeld held;
        passGate(Step::RowRead, true);
        if (stopped(viewed))
            return viewed;
        // Decoded where SQLite holds the text: base64 needs no text of 16
        // bits a character, nor a copy of its own.
        const QByteArrayView text = row->fieldInPlace(row->fieldIndex(column));
        bytes = CoinPictures::pictureBytes(QByteArray::fromRawData(text.data(), text.size()));
    } // the text, its statement and its connection let go
    passGate(Step::TextDecoded, true);
    if (stopped(viewed))
        return viewed;
    if (bytes.isEmpty()) {
        viewed.message = QStringLiteral("This coin has no picture to view.");
        viewed.noPicture = true;
        return viewed;
    }
    const QSize size = CoinPictures::pictureSize(bytes, &viewed.reason, &viewed.tooLarge);
    if (size.isValid()) {
        const CoinPictures::Fit fit = CoinPictures::fitToScreen(size, screen);
        viewed = readViewed(bytes, fit.reduced ? fit.size : QSize());
    }
    stopped(viewed); // the 16-bit decoder may have stopped short
    passGate(Step::PictureRead, true);
    return viewed;
}

QString failureMessage(const Viewed &viewed)
{
    if (!viewed.message.isEmpty())
        return viewed.message;
    if (!viewed.picture.isNull())
        return QString();
    const QString first =
        viewed.tooLarge ? QStringLiteral("The stored picture cannot be shown: it is too large.")
                        : QStringLiteral("The stored picture cannot be shown: it is no picture that can be read.");
    return viewed.reason.isEmpty() ? first : first + QLatin1Char('\n') + viewed.reason + QLatin1Char('.');
}

namespace Testing {

void closeGate(Step step)
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    gate().closed = true;
    gate().closedAt = step;
}

void openGate()
{
    {
        const std::lock_guard<std::mutex> lock(gate().mutex);
        gate().closed = false;
    }
    gate().opened.notify_all();
}

int readsAtGate()
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().waiting;
}

int readsThatReached(Step step)
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().reached[int(step)];
}

int readsWaitingTheirTurn()
{
    const std::lock_guard<std::mutex> lock(turns().mutex);
    return turns().waiting;
}

int textsHeld()
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().textsHeld;
}

int mostTextsHeld()
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    return gate().mostTextsHeld;
}

void resetCounts()
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    std::fill(std::begin(gate().reached), std::end(gate().reached), 0);
    gate().mostTextsHeld = gate().textsHeld;
}

} // namespace Testing

} // namespace PictureReads
