#pragma once
// Thumbnails of the collection list: a bounded cache of decoded pictures
// keyed by RowID, the queue of loaders, and a background source that decodes
// a coin's two thumbnails off the GUI thread.
#include "mainwindow/RowIdKey.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class CoinDatabase;
class QThread;

// One cache entry: a coin's front and back thumbnails (the placeholder
// until loaded; a null image when the stored picture could not be read).
struct cPictClass {
    QString RowID;
    QImage FrontPicture;
    QImage BackPicture;
};

// One queued load of a coin's thumbnails.
struct cPictThread {
    enum State { Queued = 0, Running = 1, Finished = 2 };
    QString myRow_ID;
    int myState = Queued;
    quint64 generation = 0; // which opened database it belongs to
    qint64 rowidHint = 0;    // SQLite's row number of the coin, when known
};

namespace Module1 {
extern QList<std::shared_ptr<cPictThread>> mypThreads; // the loader queue, in order
extern std::shared_ptr<cPictThread> pt;                // the loader queued last
extern QStringList UpdateTheseRows;                    // coins loaded since the last repaint
}

// The decoded thumbnails of one coin.
struct ThumbnailResult {
    QString rowId;
    quint64 generation = 0;
    bool found = false;     // the coin's row was there
    bool hasFront = false;  // PhotoFront reads "1"
    bool hasBack = false;
    QImage front;           // null when the stored text is no picture
    QImage back;
};
Q_DECLARE_METATYPE(ThumbnailResult)

// Reads and decodes a coin's thumbnails: only the picture columns, by RowID.
// A row-number hint finds the row at once; without it (or when the row
// there is another coin) the table is searched for the RowID.
ThumbnailResult decodeThumbnails(CoinDatabase &db, const QString &rowId, qint64 rowidHint = 0);

// The cache: at most `capacity` entries; when full, the entry painted
// longest ago makes room. Lookups go through a hash (letter case ignored).
class ThumbnailCache {
public:
    explicit ThumbnailCache(int capacity = 600) : m_capacity(capacity) {}
    int capacity() const { return m_capacity; }
    int size() const { return int(m_entries.size()); }
    const cPictClass &at(int index) const { return m_entries.at(index); }
    int indexOf(const QString &rowId) const;
    // The entry of that coin, marked as just used; nullptr when there is none.
    cPictClass *find(const QString &rowId);
    // A new entry holding the placeholder on both sides (makes room first).
    cPictClass &create(const QString &rowId, const QImage &placeholder);
    void removeAt(int index);
    bool remove(const QString &rowId);
    void clear();

private:
    void rebuildIndex();
    int m_capacity;
    QVector<cPictClass> m_entries;
    QVector<quint64> m_lastUse;
    QHash<RowIdKey, int> m_index;
    quint64 m_clock = 0;
};

// Where loads go: a background worker in the program, a recording stand-in in tests.
class ThumbnailSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The database to read from from now on; results of older generations are stale.
    virtual void setDatabase(const QString &path, quint64 generation) = 0;
    // Asks for a coin's thumbnails; the answer comes as loaded().
    virtual void request(const QString &rowId, quint64 generation, qint64 rowidHint) = 0;
signals:
    void loaded(const ThumbnailResult &result);
};

// Decodes on a worker thread with its own read-only connection.
class ThreadedThumbnailSource : public ThumbnailSource {
    Q_OBJECT
public:
    explicit ThreadedThumbnailSource(QObject *parent = nullptr);
    ~ThreadedThumbnailSource() override;
    void setDatabase(const QString &path, quint64 generation) override;
    void request(const QString &rowId, quint64 generation, qint64 rowidHint) override;

private:
    QThread *m_thread;
    QObject *m_worker;
};

// Keeps the cache and the queue: painting asks for pictures, the 1 ms tick
// starts the next load, results fill the entries and list the rows to repaint.
class ThumbnailScheduler : public QObject {
    Q_OBJECT
public:
    ThumbnailScheduler(ThumbnailSource *source, const QImage &placeholder, int capacity = 600,
                       QObject *parent = nullptr);

    ThumbnailCache myPicts;

    // The picture to draw for a coin's side (0 front, 1 back). A coin without
    // an entry gets one holding the placeholder, and a load is queued.
    QImage pictureFor(const QString &rowId, int side, qint64 rowidHint = 0);
    // Starts the first queued load when none is running; drops finished loads.
    void tick();
    bool busy() const { return !Module1::mypThreads.isEmpty(); }
    // Forgets every entry; loads still queued belong to the old database.
    void openDatabase(const QString &path);
    quint64 generation() const { return m_generation; }
    // Drops one coin's entry (its pictures changed).
    void dropEntry(const QString &rowId);

    // Asked before a queued load starts: false when its row has scrolled
    // away, so it is not decoded for nothing (it is queued again when painted).
    std::function<bool(const QString &rowId)> isWanted;

signals:
    void queueChanged(bool busy);
    void rowsLoaded();

private:
    void onLoaded(const ThumbnailResult &result);
    ThumbnailSource *m_source;
    QImage m_placeholder;
    quint64 m_generation = 1;
};
