#include "editor/PictureReads.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"

#include <condition_variable>
#include <mutex>
#include <QFileInfo>

namespace {

// The tests' gate. Made at its first use and never destroyed: a read let go
// may still wait at it, or pass it, while the program ends.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool closed = false; // guarded by mutex
    int waiting = 0;     // guarded by mutex
};

Gate &gate()
{
    static auto *const theGate = new Gate;
    return *theGate;
}

void passGate()
{
    Gate &g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    if (!g.closed)
        return;
    ++g.waiting;
    g.opened.wait(lock, [&g] { return !g.closed; });
    --g.waiting;
}

// The picture in the bytes read at `size` (its own size when invalid).
PictureReads::Viewed viewedAt(const QByteArray &bytes, const QSize &size)
{
    PictureReads::Viewed viewed;
    viewed.picture = CoinPictures::readPicture(bytes, size, &viewed.reason, &viewed.tooLarge);
    return viewed;
}

} // namespace

namespace PictureReads {

Chosen readChosen(const QString &path)
{
    passGate();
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
    passGate();
    return viewedAt(bytes, size);
}

Viewed readStored(const QString &dbPath, const QString &rowId, const QString &column, const QSize &screen)
{
    passGate();
    Viewed viewed;
    QByteArray bytes;
    {
        CoinDatabase db(dbPath);
        std::optional<RecordSet> row;
        if (db.connect(true, CoinDatabase::FillWaitMs))
            row = CoinStore(db).readRow(CoinTables::Coins, rowId, {column});
        const QString lead = QStringLiteral("Error finding picture.");
        if (!row) {
            viewed.message = lead + QLatin1Char('\n') + CoinStore::readFailureMessage(db);
            return viewed;
        }
        if (row->eof()) {
            viewed.message = lead;
            return viewed;
        }
        // The stored text as bytes: base64 needs no text of 16 bits a character.
        bytes = CoinPictures::pictureBytes(row->fieldBytes(column));
    }
    if (bytes.isEmpty()) {
        viewed.message = QStringLiteral("This coin has no picture to view.");
        viewed.noPicture = true;
        return viewed;
    }
    const QSize size = CoinPictures::pictureSize(bytes, &viewed.reason);
    if (!size.isValid())
        return viewed;
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(size, screen);
    return viewedAt(bytes, fit.reduced ? fit.size : QSize());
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

void closeGate()
{
    const std::lock_guard<std::mutex> lock(gate().mutex);
    gate().closed = true;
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

} // namespace Testing

} // namespace PictureReads
