#include "mainwindow/Thumbnails.h"
#include "app/CoinColumns.h"

#include "app/CoinDatabase.h"
#include "app/CrossThreadCall.h"
#include "app/FreedMemory.h"
#include "mainwindow/CollectionReader.h"

#include <limits>
#include <mutex>
#include <QThread>
#include <QTimer>
#include <utility>
#include <vector>

namespace {
RowIdKey key(const QString &rowId)
{
    return RowIdKey{rowId};
}

QImage decodePicture(const QByteArray &pictureText)
{
    // The stored text is base64 in lines; the line breaks are skipped.
    return QImage::fromData(QByteArray::fromBase64(pictureText));
}
} // namespace

ThumbnailResult decodeThumbnails(CoinDatabase &db, const QString &rowId, qint64 rowidHint)
{
    ThumbnailResult result;
    result.rowId = rowId;
    auto rs = CollectionReader::selectCoin(db, QStringLiteral("PhotoFront, PhotoBack, PhotoFrontvc, PhotoBackvc"),
                                           rowId, rowidHint);
    if (!rs) {
        result.failed = true;
        return result;
    }
    if (rs->eof())
        return result;
    result.found = true;
    if (rs->field(0) == QLatin1String("1")) {
        result.hasFront = true;
        result.front = decodePicture(rs->fieldBytes(CoinColumns::PhotoFrontvc));
    }
    if (rs->field(1) == QLatin1String("1")) {
        result.hasBack = true;
        result.back = decodePicture(rs->fieldBytes(CoinColumns::PhotoBackvc));
    }
    return result;
}

RowColorResult readRowColors(CoinDatabase &db, const QVector<RowColorRequest> &coins)
{
    RowColorResult result;
    for (const RowColorRequest &coin : coins) {
        if (!result.failed.isEmpty()) {
            result.failed << coin.rowId;
            continue;
        }
        auto rs = CollectionReader::selectCoin(db, CoinColumns::rowColor, coin.rowId, coin.rowidHint);
        if (!rs)
            result.failed << coin.rowId;
        else
            result.colors.append({coin.rowId, rs->eof() ? QString() : rs->field(0)});
    }
    return result;
}

// ------------------------------------------------------------------ cache

int ThumbnailCache::indexOf(const QString &rowId) const
{
    return m_index.value(key(rowId), -1);
}

cPictClass *ThumbnailCache::find(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return nullptr;
    unlink(i);
    linkNewest(i);
    return &m_entries[i];
}

cPictClass &ThumbnailCache::create(const QString &rowId, const QImage &placeholder)
{
    // A coin has one entry: a new one for a coin already held replaces it.
    remove(rowId);
    if (m_capacity > 0 && m_entries.size() >= m_capacity)
        removeAt(m_oldest);
    m_entries.append(cPictClass{rowId, placeholder, placeholder});
    m_uses.append(Use{});
    const int i = int(m_entries.size()) - 1;
    linkNewest(i);
    m_index.insert(key(rowId), i);
    return m_entries.last();
}

void ThumbnailCache::removeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    unlink(index);
    m_index.remove(key(m_entries.at(index).RowID));
    // The last entry moves into the gap: its key and its neighbours in the
    // order of use learn its new place.
    const int last = int(m_entries.size()) - 1;
    if (index != last) {
        m_entries[index] = std::move(m_entries[last]);
        const Use moved = m_uses.at(last);
        m_uses[index] = moved;
        if (moved.older >= 0)
            m_uses[moved.older].newer = index;
        else
            m_oldest = index;
        if (moved.newer >= 0)
            m_uses[moved.newer].older = index;
        else
            m_newest = index;
        m_index.insert(key(m_entries.at(index).RowID), index);
    }
    m_entries.removeLast();
    m_uses.removeLast();
}

bool ThumbnailCache::remove(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return false;
    removeAt(i);
    return true;
}

void ThumbnailCache::clear()
{
    m_entries.clear();
    m_uses.clear();
    m_index.clear();
    m_oldest = m_newest = -1;
}

void ThumbnailCache::unlink(int index)
{
    const Use u = m_uses.at(index);
    if (u.older >= 0)
        m_uses[u.older].newer = u.newer;
    else
        m_oldest = u.newer;
    if (u.newer >= 0)
        m_uses[u.newer].older = u.older;
    else
        m_newest = u.older;
    m_uses[index] = Use{};
}

void ThumbnailCache::linkNewest(int index)
{
    m_uses[index] = Use{m_newest, -1};
    if (m_newest >= 0)
        m_uses[m_newest].newer = index;
    else
        m_oldest = index;
    m_newest = index;
}

// ------------------------------------------------------- threaded source

// The calls each thread has for the other, in the order they were made.
struct ThreadedThumbnailSource::Queues {
    std::mutex mutex;
    std::vector<std::function<void()>> requests; // for the worker's thread
    std::vector<std::function<void()>> answers;  // for the source's thread
};

namespace {
using Calls = std::vector<std::function<void()>>;

// Queues a call for the receiver's thread. The first one queued wakes that
// thread by calling `wake` (a method of the receiver, by name), which runs
// every call queued before it does. The wake-up is posted under the lock:
// even the event Qt makes for it here and deletes there changes threads
// under the lock.
void queueCall(std::mutex &mutex, Calls &queue, std::function<void()> call, QObject *receiver, const char *wake)
{
    const std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(call));
    if (queue.size() == 1)
        queueCrossThreadCall(receiver, wake);
}

// Runs the queued calls in their order, until none is left (the calls may
// queue more). Every call ends before the lock is taken once more.
void runQueued(std::mutex &mutex, Calls &queue)
{
    for (;;) {
        Calls calls;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (queue.empty())
                return;
            calls.swap(queue);
        }
        for (std::function<void()> &call : calls)
            call();
    }
}

class ThumbnailWorker : public QObject {
    Q_OBJECT
public:
    ThumbnailWorker(ThreadedThumbnailSource::Queues &queues, ThumbnailSource *source)
        : m_queues(queues), m_source(source)
    {
    }

    // Called on the source's thread: the call runs on the worker's.
    void post(std::function<void(ThumbnailWorker &)> work)
    {
        queueCall(
            m_queues.mutex, m_queues.requests, [this, work = std::move(work)] { work(*this); }, this, "serve");
    }

    void setDatabase(const QString &path, quint64 generation)
    {
        m_generation = generation;
        m_db = std::make_unique<CoinDatabase>(path);
        m_db->setBusyTimeout(ThreadedThumbnailSource::BusyTimeoutMs);
        m_connected = m_db->connect(true);
    }
    void load(const QString &rowId, quint64 generation, qint64 rowidHint)
    {
        ThumbnailResult result;
        if (generation == m_generation) {
            if (connected())
                result = decodeThumbnails(*m_db, rowId, rowidHint);
            else
                result.failed = true;
        }
        result.rowId = rowId;
        result.generation = generation;
        answer([source = m_source, result] { emit source->loaded(result); });
    }
    // The batch is read from the database opened last: the scheduler asks
    // for colours of another database only after it has opened that one.
    void loadRowColors(const QVector<RowColorRequest> &coins, quint64 generation)
    {
        RowColorResult result;
        if (connected()) {
            result = readRowColors(*m_db, coins);
        } else {
            for (const RowColorRequest &coin : coins)
                result.failed << coin.rowId;
        }
        result.generation = generation;
        answer([source = m_source, result] { emit source->rowColorsLoaded(result); });
    }

private:
    Q_INVOKABLE void serve() { runQueued(m_queues.mutex, m_queues.requests); }
    void answer(std::function<void()> emitIt)
    {
        queueCall(m_queues.mutex, m_queues.answers, std::move(emitIt), m_source, "deliverAnswers");
    }
    // A database that could not be opened (held by another program) is
    // opened again at the next read.
    bool connected()
    {
        if (!m_connected && m_db)
            m_connected = m_db->connect(true);
        return m_connected;
    }
    ThreadedThumbnailSource::Queues &m_queues;
    ThumbnailSource *m_source; // its thread runs the answers
    std::unique_ptr<CoinDatabase> m_db;
    bool m_connected = false;
    quint64 m_generation = 0;
};
} // namespace

ThreadedThumbnailSource::ThreadedThumbnailSource(QObject *parent)
    : ThumbnailSource(parent), m_queues(std::make_unique<Queues>()), m_thread(new QThread(this)),
      m_worker(new ThumbnailWorker(*m_queues, this))
{
    qRegisterMetaType<ThumbnailResult>();
    qRegisterMetaType<RowColorResult>();
    m_thread->setObjectName(QStringLiteral("thumbnails"));
    m_worker->moveToThread(m_thread);
    m_thread->start(QThread::LowPriority);
}

ThreadedThumbnailSource::~ThreadedThumbnailSource()
{
    // The requests not yet begun are dropped, and the worker's thread ends
    // its own event loop: it is not stopped from here, under its feet.
    {
        const std::lock_guard<std::mutex> lock(m_queues->mutex);
        m_queues->requests.clear();
    }
    static_cast<ThumbnailWorker *>(m_worker)->post([](ThumbnailWorker &) { QThread::currentThread()->quit(); });
    m_thread->wait();
    {
        // What the worker queued last was queued under the lock, after all
        // it did: taken here, it is all this thread's now.
        const std::lock_guard<std::mutex> lock(m_queues->mutex);
        m_queues->requests.clear();
        m_queues->answers.clear();
    }
    delete m_worker; // its thread has ended: nothing else touches it now
}

void ThreadedThumbnailSource::deliverAnswers()
{
    runQueued(m_queues->mutex, m_queues->answers);
}

void ThreadedThumbnailSource::setDatabase(const QString &path, quint64 generation)
{
    static_cast<ThumbnailWorker *>(m_worker)->post(
        [path, generation](ThumbnailWorker &worker) { worker.setDatabase(path, generation); });
}

void ThreadedThumbnailSource::request(const QString &rowId, quint64 generation, qint64 rowidHint)
{
    static_cast<ThumbnailWorker *>(m_worker)->post(
        [rowId, generation, rowidHint](ThumbnailWorker &worker) { worker.load(rowId, generation, rowidHint); });
}

void ThreadedThumbnailSource::requestRowColors(const QVector<RowColorRequest> &coins, quint64 generation)
{
    static_cast<ThumbnailWorker *>(m_worker)->post(
        [coins, generation](ThumbnailWorker &worker) { worker.loadRowColors(coins, generation); });
}

// -------------------------------------------------------------- scheduler

ThumbnailScheduler::ThumbnailScheduler(ThumbnailSource *source, const QImage &placeholder, int capacity,
                                       QObject *parent)
    : QObject(parent), myPicts(capacity), m_source(source), m_placeholder(placeholder), m_retryTimer(new QTimer(this)),
      m_giveBackTimer(new QTimer(this))
{
    connect(m_source, &ThumbnailSource::loaded, this, &ThumbnailScheduler::onLoaded);
    connect(m_source, &ThumbnailSource::rowColorsLoaded, this, &ThumbnailScheduler::onRowColorsLoaded);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(RetryDelayMs);
    connect(m_retryTimer, &QTimer::timeout, this, [this] {
        const QStringList rows = std::exchange(m_retryRows, QStringList());
        if (!rows.isEmpty())
            emit retryDue(rows);
    });
    // Scrolling through a long list decodes thousands of thumbnails on the
    // loader's thread and drops most of them again: what they took stays
    // with the heaps until handed back, once the loading has stopped.
    m_giveBackTimer->setSingleShot(true);
    m_giveBackTimer->setInterval(GiveBackDelayMs);
    connect(m_giveBackTimer, &QTimer::timeout, this, [this] {
        if (!Module1::mypThreads.isEmpty())
            return; // still loading: the last load starts the wait again
        FreedMemory::giveBack();
        emit memoryGivenBack();
    });
}

bool ThumbnailScheduler::givingBackSoon() const
{
    return m_giveBackTimer->isActive();
}

void ThumbnailScheduler::retryLater(const QString &rowId)
{
    m_retryRows << rowId;
    if (!m_retryTimer->isActive())
        m_retryTimer->start();
}

void ThumbnailScheduler::wantRowColor(const QString &rowId, qint64 rowidHint)
{
    if (rowId.isEmpty())
        return;
    const RowIdKey key{rowId};
    if (m_colorsAsked.contains(key))
        return;
    const bool wasBusy = busy();
    m_colorsAsked.insert(key);
    m_colorQueue.append(RowColorRequest{rowId, rowidHint});
    if (!m_colorSendPending && !m_colorsInFlight) {
        // Sent once the paint that asked is over, with the other rows it asked for.
        m_colorSendPending = true;
        QMetaObject::invokeMethod(this, &ThumbnailScheduler::sendRowColors, Qt::QueuedConnection);
    }
    if (!wasBusy)
        emit queueChanged(true);
}

void ThumbnailScheduler::sendRowColors()
{
    m_colorSendPending = false;
    if (m_colorsInFlight)
        return;
    QVector<RowColorRequest> batch;
    qsizetype taken = 0;
    for (; taken < m_colorQueue.size() && batch.size() < RowColorBatch; ++taken) {
        const RowColorRequest &coin = m_colorQueue.at(taken);
        if (isRowColorWanted && !isRowColorWanted(coin.rowId))
            m_colorsAsked.remove(RowIdKey{coin.rowId}); // scrolled away: asked again when painted
        else
            batch.append(coin);
    }
    m_colorQueue.remove(0, taken);
    if (batch.isEmpty()) {
        emit queueChanged(busy());
        return;
    }
    m_colorsInFlight = true;
    m_colorBatch = batch;
    m_source->requestRowColors(batch, m_colorGeneration);
}

void ThumbnailScheduler::onRowColorsLoaded(const RowColorResult &result)
{
    if (result.generation != m_colorGeneration)
        return; // asked for rows since replaced; that batch was forgotten then
    m_colorsInFlight = false;
    // Every coin of the batch may be asked for again, also one left unanswered.
    for (const RowColorRequest &coin : std::exchange(m_colorBatch, {}))
        m_colorsAsked.remove(RowIdKey{coin.rowId});
    for (const QString &rowId : result.failed)
        retryLater(rowId);
    if (!result.colors.isEmpty())
        emit rowColorsLoaded(result.colors);
    if (!m_colorQueue.isEmpty())
        sendRowColors();
    else
        emit queueChanged(busy());
}

QImage ThumbnailScheduler::pictureFor(const QString &rowId, int side, qint64 rowidHint)
{
    cPictClass *entry = myPicts.find(rowId);
    if (!entry) {
        entry = &myPicts.create(rowId, m_placeholder);
        auto loader = std::make_shared<cPictThread>();
        loader->myRow_ID = rowId;
        loader->generation = m_generation;
        loader->rowidHint = rowidHint;
        Module1::pt = loader;
        Module1::mypThreads.append(loader);
        emit queueChanged(true);
    }
    return side == 0 ? entry->FrontPicture : entry->BackPicture;
}

void ThumbnailScheduler::tick()
{
    auto &queue = Module1::mypThreads;
    for (int i = 0; i < queue.size(); ++i) {
        cPictThread &loader = *queue.at(i);
        if (loader.myState == cPictThread::Running)
            break;
        if (loader.myState == cPictThread::Finished)
            continue;
        // A load whose entry is gone, whose database was replaced, or whose
        // row scrolled away ends without decoding anything.
        const bool current = loader.generation == m_generation && myPicts.indexOf(loader.myRow_ID) >= 0;
        if (!current || (isWanted && !isWanted(loader.myRow_ID))) {
            if (current)
                myPicts.remove(loader.myRow_ID); // painted again later, loaded again then
            loader.myState = cPictThread::Finished;
            continue;
        }
        loader.myState = cPictThread::Running;
        m_source->request(loader.myRow_ID, loader.generation, loader.rowidHint);
        break;
    }
    queue.removeIf([](const std::shared_ptr<cPictThread> &loader) { return loader->myState == cPictThread::Finished; });
    emit queueChanged(busy());
}

void ThumbnailScheduler::onLoaded(const ThumbnailResult &result)
{
    for (const auto &loader : Module1::mypThreads) {
        if (loader->myState == cPictThread::Running && loader->generation == result.generation &&
            loader->myRow_ID.compare(result.rowId, Qt::CaseInsensitive) == 0) {
            loader->myState = cPictThread::Finished;
            break;
        }
    }
    if (result.generation == m_generation && result.failed) {
        // Nothing could be read: the entry goes, and the coin is painted
        // again a while later, which loads it anew.
        myPicts.remove(result.rowId);
        retryLater(result.rowId);
    } else if (result.generation == m_generation) {
        if (cPictClass *entry = myPicts.find(result.rowId)) {
            if (result.hasFront)
                entry->FrontPicture = result.front;
            if (result.hasBack)
                entry->BackPicture = result.back;
        }
        Module1::UpdateTheseRows.append(result.rowId);
        emit rowsLoaded();
    }
    // The next load starts at once rather than at the next tick.
    tick();
    m_giveBackTimer->start();
}

void ThumbnailScheduler::openDatabase(const QString &path)
{
    myPicts.clear();
    forgetRowColors();
    m_retryRows.clear();
    m_retryTimer->stop();
    ++m_generation;
    m_source->setDatabase(path, m_generation);
}

void ThumbnailScheduler::forgetRowColors()
{
    // A batch being read is answered under the old generation and ignored:
    // it may hold a colour read before the change that made the new rows.
    m_colorQueue.clear();
    m_colorsAsked.clear();
    m_colorsInFlight = false;
    m_colorBatch.clear();
    ++m_colorGeneration;
    emit queueChanged(busy());
}

void ThumbnailScheduler::dropEntry(const QString &rowId)
{
    myPicts.remove(rowId);
}

#include "Thumbnails.moc"
