#include "mainwindow/Thumbnails.h"

#include "app/CoinDatabase.h"
#include "mainwindow/CollectionReader.h"

#include <QThread>
#include <limits>

namespace Module1 {
QList<std::shared_ptr<cPictThread>> mypThreads;
std::shared_ptr<cPictThread> pt;
QStringList UpdateTheseRows;
} // namespace Module1

namespace {
RowIdKey key(const QString &rowId) { return RowIdKey{rowId}; }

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
    if (!rs || rs->eof())
        return result;
    result.found = true;
    if (rs->field(0) == QLatin1String("1")) {
        result.hasFront = true;
        result.front = decodePicture(rs->fieldBytes(QStringLiteral("PhotoFrontvc")));
    }
    if (rs->field(1) == QLatin1String("1")) {
        result.hasBack = true;
        result.back = decodePicture(rs->fieldBytes(QStringLiteral("PhotoBackvc")));
    }
    return result;
}

// ------------------------------------------------------------------ cache

int ThumbnailCache::indexOf(const QString &rowId) const { return m_index.value(key(rowId), -1); }

cPictClass *ThumbnailCache::find(const QString &rowId)
{
    const int i = indexOf(rowId);
    if (i < 0)
        return nullptr;
    m_lastUse[i] = ++m_clock;
    return &m_entries[i];
}

cPictClass &ThumbnailCache::create(const QString &rowId, const QImage &placeholder)
{
    if (m_capacity > 0 && m_entries.size() >= m_capacity) {
        int oldest = 0;
        for (int i = 1; i < m_entries.size(); ++i)
            if (m_lastUse.at(i) < m_lastUse.at(oldest))
                oldest = i;
        removeAt(oldest);
    }
    m_entries.append(cPictClass{rowId, placeholder, placeholder});
    m_lastUse.append(++m_clock);
    m_index.insert(key(rowId), int(m_entries.size()) - 1);
    return m_entries.last();
}

void ThumbnailCache::removeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return;
    m_entries.remove(index);
    m_lastUse.remove(index);
    rebuildIndex();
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
    m_lastUse.clear();
    m_index.clear();
}

void ThumbnailCache::rebuildIndex()
{
    m_index.clear();
    for (int i = 0; i < m_entries.size(); ++i)
        m_index.insert(key(m_entries.at(i).RowID), i);
}

// ------------------------------------------------------- threaded source

namespace {
class ThumbnailWorker : public QObject {
    Q_OBJECT
public:
    void setDatabase(const QString &path, quint64 generation)
    {
        m_generation = generation;
        m_db = std::make_unique<CoinDatabase>(path);
        if (!m_db->connect(true))
            m_db.reset();
    }
    void load(const QString &rowId, quint64 generation, qint64 rowidHint)
    {
        ThumbnailResult result;
        if (m_db && generation == m_generation)
            result = decodeThumbnails(*m_db, rowId, rowidHint);
        result.rowId = rowId;
        result.generation = generation;
        emit loaded(result);
    }
signals:
    void loaded(const ThumbnailResult &result);

private:
    std::unique_ptr<CoinDatabase> m_db;
    quint64 m_generation = 0;
};
} // namespace

ThreadedThumbnailSource::ThreadedThumbnailSource(QObject *parent)
    : ThumbnailSource(parent), m_thread(new QThread(this)), m_worker(new ThumbnailWorker)
{
    qRegisterMetaType<ThumbnailResult>();
    m_thread->setObjectName(QStringLiteral("thumbnails"));
    m_worker->moveToThread(m_thread);
    connect(static_cast<ThumbnailWorker *>(m_worker), &ThumbnailWorker::loaded, this, &ThumbnailSource::loaded,
            Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

ThreadedThumbnailSource::~ThreadedThumbnailSource()
{
    m_thread->quit();
    m_thread->wait();
    delete m_worker; // its thread has ended: nothing else touches it now
}

void ThreadedThumbnailSource::setDatabase(const QString &path, quint64 generation)
{
    auto *worker = static_cast<ThumbnailWorker *>(m_worker);
    QMetaObject::invokeMethod(worker, [worker, path, generation] { worker->setDatabase(path, generation); },
                              Qt::QueuedConnection);
}

void ThreadedThumbnailSource::request(const QString &rowId, quint64 generation, qint64 rowidHint)
{
    auto *worker = static_cast<ThumbnailWorker *>(m_worker);
    QMetaObject::invokeMethod(
        worker, [worker, rowId, generation, rowidHint] { worker->load(rowId, generation, rowidHint); },
        Qt::QueuedConnection);
}

// -------------------------------------------------------------- scheduler

ThumbnailScheduler::ThumbnailScheduler(ThumbnailSource *source, const QImage &placeholder, int capacity,
                                       QObject *parent)
    : QObject(parent), myPicts(capacity), m_source(source), m_placeholder(placeholder)
{
    connect(m_source, &ThumbnailSource::loaded, this, &ThumbnailScheduler::onLoaded);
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
    queue.removeIf([](const std::shared_ptr<cPictThread> &loader) {
        return loader->myState == cPictThread::Finished;
    });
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
    if (result.generation == m_generation) {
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
}

void ThumbnailScheduler::openDatabase(const QString &path)
{
    myPicts.clear();
    ++m_generation;
    m_source->setDatabase(path, m_generation);
}

void ThumbnailScheduler::dropEntry(const QString &rowId) { myPicts.remove(rowId); }

#include "Thumbnails.moc"
