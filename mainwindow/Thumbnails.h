#pragma once
// Thumbnails of the collection list: a bounded cache of decoded pictures
// keyed by RowID, the queue of loaders, and a background source that decodes
// a coin's two thumbnails off the GUI thread. The same source reads the row
// colours of the rows in sight, so the GUI thread never waits on the database
// to paint.
#include "app/Module1.h"
#include "mainwindow/RowIdKey.h"

#include <functional>
#include <memory>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class CoinDatabase;
class QThread;
class QTimer;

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
    qint64 rowidHint = 0;   // SQLite's row number of the coin, when known
};

// The decoded thumbnails of one coin.
struct ThumbnailResult {
    QString rowId;
    quint64 generation = 0;
    bool found = false;    // the coin's row was there
    bool failed = false;   // the read failed (a locked database): tried again later
    bool hasFront = false; // PhotoFront reads "1"
    bool hasBack = false;
    QImage front; // null when the stored text is no picture
    QImage back;
};
Q_DECLARE_METATYPE(ThumbnailResult)

// A coin whose stored row colour is wanted.
struct RowColorRequest {
    QString rowId;
    qint64 rowidHint = 0; // SQLite's row number of the coin, when known
};

// The stored row colours of some coins.
struct RowColorResult {
    quint64 generation = 0;
    QVector<QPair<QString, QString>> colors; // RowID, its stored colour ("" when none or no such coin)
    QStringList failed;                      // not read (a locked database): asked again later
};
Q_DECLARE_METATYPE(RowColorResult)

// Reads and decodes a coin's thumbnails: only the picture columns, by RowID.
// A row-number hint finds the row at once; without it (or when the row
// there is another coin) the table is searched for the RowID.
ThumbnailResult decodeThumbnails(CoinDatabase &db, const QString &rowId, qint64 rowidHint = 0);

// Reads the stored colours (column rowColor) of the coins, each by its
// row-number hint or RowID. After the first read that fails, the rest are
// listed as failed without being tried: the database is locked for them too.
RowColorResult readRowColors(CoinDatabase &db, const QVector<RowColorRequest> &coins);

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
    // A new entry holding the placeholder on both sides, marked as just
    // used (makes room first; replaces an entry of the same coin).
    cPictClass &create(const QString &rowId, const QImage &placeholder);
    // Removes one entry; the last entry moves into its place, so walk the
    // entries from the end when removing some of them.
    void removeAt(int index);
    bool remove(const QString &rowId);
    void clear();

private:
    // The entries in order of use, as a list linked through their slots:
    // the head was used longest ago, the tail last. Marking a use and
    // removing any entry take the same few steps whatever the size.
    struct Use {
        int older = -1;
        int newer = -1;
    };
    void unlink(int index);
    void linkNewest(int index);

    int m_capacity;
    QVector<cPictClass> m_entries;
    QVector<Use> m_uses; // one per entry
    int m_oldest = -1;
    int m_newest = -1;
    QHash<RowIdKey, int> m_index;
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
    // Asks for the stored colours of some coins; the answer comes as rowColorsLoaded().
    virtual void requestRowColors(const QVector<RowColorRequest> &coins, quint64 generation) = 0;
signals:
    void loaded(const ThumbnailResult &result);
    void rowColorsLoaded(const RowColorResult &result);
};

// Decodes on a worker thread with its own read-only connection. Requests
// and answers cross between the threads in queues under a std::mutex, as
// with the program's other threads, so ThreadSanitizer sees every hand-over
// (Qt's own locks it cannot see: Qt is not built with it). A queued call
// only wakes the other side; the answers are emitted on this object's thread.
class ThreadedThumbnailSource : public ThumbnailSource {
    Q_OBJECT
public:
    explicit ThreadedThumbnailSource(QObject *parent = nullptr);
    ~ThreadedThumbnailSource() override;
    void setDatabase(const QString &path, quint64 generation) override;
    void request(const QString &rowId, quint64 generation, qint64 rowidHint) override;
    void requestRowColors(const QVector<RowColorRequest> &coins, quint64 generation) override;

    // How long the worker's connection waits for another program's lock
    // before a read fails and is left to be tried again later.
    static constexpr int BusyTimeoutMs = 250;

    struct Queues; // shared with the worker, which is defined beside them

private:
    // Runs, on this object's thread, the answers the worker has queued.
    Q_INVOKABLE void deliverAnswers();

    std::unique_ptr<Queues> m_queues;
    QThread *m_thread;
    QObject *m_worker;
};

// Keeps the cache and the queue: painting asks for pictures, the 1 ms tick
// starts the next load, results fill the entries and list the rows to repaint.
// Painting also asks for row colours still pending: they are read in batches,
// one batch at a time, and handed on by rowColorsLoaded(). A read that fails
// (a locked database) is tried again later: retryDue() names its coins after
// RetryDelayMs, and painting them again asks again.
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
    // Thumbnail loads queued or running, or row colours asked for and not yet read.
    bool busy() const { return !Module1::mypThreads.isEmpty() || colorsBusy(); }
    bool colorsBusy() const { return m_colorsInFlight || !m_colorQueue.isEmpty(); }
    // Whether freed memory will be handed back when no thumbnail has loaded
    // for a while (see memoryGivenBack()).
    bool givingBackSoon() const;

    // Asks for a coin's stored row colour; asking again before the answer
    // does nothing. The batch goes to the source when the event loop next runs.
    void wantRowColor(const QString &rowId, qint64 rowidHint = 0);
    // Sends the row colours asked for so far, unless a batch is being read.
    void sendRowColors();
    // The listed rows were replaced: colours asked for or being read are
    // forgotten (a colour read before a change never reaches the new rows).
    void forgetRowColors();

    static constexpr int RowColorBatch = 100;
    static constexpr int RetryDelayMs = 500;
    // How long no thumbnail must have loaded before the memory freed while
    // decoding and dropping them is handed back to the system.
    static constexpr int GiveBackDelayMs = 1000;

    // Forgets every entry; loads still queued belong to the old database.
    void openDatabase(const QString &path);
    quint64 generation() const { return m_generation; }
    // Drops one coin's entry (its pictures changed).
    void dropEntry(const QString &rowId);

    // Asked before a queued load starts: false when its row has scrolled
    // away, so it is not decoded for nothing (it is queued again when painted).
    std::function<bool(const QString &rowId)> isWanted;
    // The same for row colours: false when the row is out of sight.
    std::function<bool(const QString &rowId)> isRowColorWanted;

signals:
    void queueChanged(bool busy);
    void rowsLoaded();
    // Stored colours read: RowID and colour.
    void rowColorsLoaded(const QVector<QPair<QString, QString>> &colors);
    // Coins whose read failed a while ago: painting them again asks again.
    void retryDue(const QStringList &rowIds);
    // Thumbnails had loaded, none has for GiveBackDelayMs and none is
    // queued: the memory freed meanwhile has been handed back.
    void memoryGivenBack();

private:
    void onLoaded(const ThumbnailResult &result);
    void onRowColorsLoaded(const RowColorResult &result);
    void retryLater(const QString &rowId);
    ThumbnailSource *m_source;
    QImage m_placeholder;
    quint64 m_generation = 1;
    quint64 m_colorGeneration = 1;         // raised whenever the rows asking are replaced
    QVector<RowColorRequest> m_colorQueue; // asked for, not yet sent
    QSet<RowIdKey> m_colorsAsked;          // queued or being read
    QVector<RowColorRequest> m_colorBatch; // being read
    bool m_colorsInFlight = false;
    bool m_colorSendPending = false;
    QStringList m_retryRows;
    QTimer *m_retryTimer;
    QTimer *m_giveBackTimer;
};
