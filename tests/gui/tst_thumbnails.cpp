// The thumbnails of the collection: the bounded cache, the loader queue and
// its states, the background decoding, the repaint of loaded rows and the
// clearing of the listed coins' thumbnails.
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/ListThumbnails.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "QtPoolUnwatched.h"
#include "ScriptedPrompts.h"
#include "TestDatabases.h"
#include "WindowFixture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {

// Records what is asked of it; the test answers when it likes.
class RecordingSource : public ThumbnailSource {
public:
    // The RowID and generation of each picture request, in the order the scheduler sent them;
    // tests read its size to see whether a loader started and its order to see which row came
    // next.
    QList<QPair<QString, quint64>> requests;
    // The generation passed with each setDatabase call, so its length counts how often the
    // scheduler has opened a database; the path is ignored.
    QList<quint64> databases;
    void setDatabase(const QString &, quint64 generation) override { databases << generation; }
    // The row-number hint of each picture request, kept at the same index as its entry in
    // requests.
    QList<qint64> hints;
    // Only records the request and answers nothing, so a test can inspect the scheduler's queue
    // between being asked and answering.
    void request(const QString &rowId, quint64 generation, qint64 hint) override
    {
        requests << qMakePair(rowId, generation);
        hints << hint;
    }
    QList<QPair<QStringList, quint64>> colorRequests; // RowIDs of each batch, its generation
    // The rowidHint of each coin in a batch, one list per batch, at the same index as that batch
    // in colorRequests.
    QList<QList<qint64>> colorHints;
    // Splits each batch into its RowIDs and its hints, keeping them in the same order so that the
    // hint for a given RowID sits at the same index in both lists.
    void requestRowColors(const QVector<RowColorRequest> &coins, quint64 generation) override
    {
        QStringList ids;
        QList<qint64> rowidHints;
        for (const RowColorRequest &coin : coins) {
            ids << coin.rowId;
            rowidHints << coin.rowidHint;
        }
        colorRequests << qMakePair(ids, generation);
        colorHints << rowidHints;
    }
    // Lets a test answer a colour batch with any generation, including a stale one, and mark rows
    // as failed rather than coloured.
    void answerColors(quint64 generation, const QVector<QPair<QString, QString>> &colors,
                      const QStringList &failed = {})
    {
        RowColorResult r;
        r.generation = generation;
        r.colors = colors;
        r.failed = failed;
        emit rowColorsLoaded(r);
    }
    // Called with only a RowID and a generation, it models a coin that was found but has no stored
    // pictures, because hasFront and hasBack come from whether each image is null.
    void answer(const QString &rowId, quint64 generation, bool found = true, const QImage &front = QImage(),
                const QImage &back = QImage())
    {
        ThumbnailResult r;
        r.rowId = rowId;
        r.generation = generation;
        r.found = found;
        r.hasFront = !front.isNull();
        r.hasBack = !back.isNull();
        r.front = front;
        r.back = back;
        // The tests check the scheduler right after this emit returns, so the scheduler reacts to
        // the answer within this call.
        emit loaded(r);
    }
};

// A plain RGB32 image; the default 64 x 64 is the front size the decode tests expect back.
QImage solid(const QColor &color, int w = 64, int h = 64)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Encodes the image in the given format as base64, split into lines of at most 76 characters, each
// ending in "\r"; for example, 100 base64 characters become a line of 76 and a line of 24. This is
// the text the seeded picture columns hold.
QString pictureText(const QImage &image, const char *format = "JPG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    const QByteArray b64 = bytes.toBase64();
    QByteArray lines;
    for (int i = 0; i < b64.size(); i += 76)
        lines += b64.mid(i, 76) + "\r";
    return QString::fromLatin1(lines);
}

using RowColors = QVector<QPair<QString, QString>>;

// The first argument of the i-th emitted signal, read back as a list of (RowID, colour) pairs.
RowColors colorsOf(const QSignalSpy &spy, int i)
{
    return spy.at(i).first().value<RowColors>();
}

// What an answer of a thumbnail source says, in a line.
QString describe(const ThumbnailResult &r)
{
    // Answers are compared as these lines, so two results count as equal exactly when their id,
    // generation, found flag and both image sizes agree.
    return QStringLiteral("picture %1 %2 found %3 front %4x%5 back %6x%7")
        .arg(r.rowId)
        .arg(r.generation)
        .arg(r.found)
        .arg(r.front.width())
        .arg(r.front.height())
        .arg(r.back.width())
        .arg(r.back.height());
}

// For example, generation 1 with coins A coloured "1,2,3" and B uncoloured gives "colours 1
// A=1,2,3 B=".
QString describe(const RowColorResult &r)
{
    QStringList parts{QStringLiteral("colours %1").arg(r.generation)};
    for (const auto &color : r.colors)
        parts << color.first + QLatin1Char('=') + color.second;
    return parts.join(QLatin1Char(' '));
}

// The myState of each loader in Module1::mypThreads, in list order; in these tests 0 is a queued
// loader and 1 the one that has started.
QList<int> states()
{
    QList<int> s;
    for (const auto &loader : Module1::mypThreads)
        s << loader->myState;
    return s;
}

} // namespace

// Most tests drive a ThumbnailScheduler directly on a RecordingSource and play the source by hand;
// the rest open the main window, either on a RecordingSource or on the real background worker.
class TestThumbnails : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadersRunOneAtATimeInQueueOrder();
    void failuresNeverStopTheQueue_data();
    void failuresNeverStopTheQueue();
    void resultsOfAReplacedDatabaseAreDiscarded();
    void cacheIsBoundedAndReloadsWhatItDropped();
    void rowsScrolledAwayAreNotDecoded();
    void decodeReadsOnlyStoredSides_data();
    void decodeReadsOnlyStoredSides();
    void rowNumberHintFindsTheRightCoin();
    void backgroundWorkerAnswersOnThisThreadInTheOrderAsked();
    void windowPaintsPlaceholderThenThumbnails();
    void repaintTouchesExactlyTheUpdatedRows();
    void clearingDropsTheListedCoinsOnly();
    void openingAnotherDatabaseEmptiesTheCache();
    void rowColorsAreAskedOnceAndReadInBatches();
    void rowColorBatchesHoldAtMostOneHundred_data();
    void rowColorBatchesHoldAtMostOneHundred();
    void rowColorsOfRowsScrolledAwayAreNotRead();
    void failedRowColorsAreAskedAgainLater();
    void rowColorsReadBeforeTheRowsWereReplacedAreDropped();
    void failedThumbnailLoadsAreTriedAgainLater();
    void readRowColorsFindsTheStoredColour_data();
    void readRowColorsFindsTheStoredColour();
    void readsOfALockedDatabaseFailInsteadOfLookingEmpty();
    void paintingNeverWaitsForALockedDatabase();
    void inPlaceEditLoadsTheRowsThumbnailsAgain();
    void memoryIsGivenBackOnceLoadingStops();

private:
    // Given a pointer, it installs a factory so that the window's scheduler is built on a
    // RecordingSource; without one, the window uses its real source.
    Window1 *openWindow(RecordingSource **recorder = nullptr);
    QtPoolUnwatched m_qtPool; // the main window is painted
    // The RowIDs of the five coins seeded by init; index i holds the coin with number i + 1 and
    // year 1900 + i.
    QStringList m_ids;
    // Set by the source factory, and parented to the object the factory is given, so the test
    // never deletes it.
    RecordingSource *m_recorder = nullptr;
};

void TestThumbnails::initTestCase()
{
    FileTypes::_Initialize();
}

// Each test starts from a fresh window-test database, seeded with five coins and three kinds of
// stored pictures.
void TestThumbnails::init()
{
    setUpWindowTest();
    // Resets the alternate row colour so the plain row colours the painting tests expect hold in
    // every test.
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    // A separate connection used only for seeding; it goes out of scope before the window code
    // uses the file.
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    m_ids.clear();
    for (int i = 0; i < 5; ++i)
        m_ids << TestDatabases::addCoin(db, i + 1, QString::number(1900 + i));
    // Coin 0 has both sides, coin 1 a front only, coin 2 a front that is no picture.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', PhotoBack = '1', PhotoFrontvc = ?, "
                                      "PhotoBackvc = ? WHERE RowID = ?"),
                       {pictureText(solid(Qt::red)), pictureText(solid(Qt::blue, 64, 40)), m_ids.at(0)}));
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', PhotoFrontvc = ? WHERE RowID = ?"),
                       {pictureText(solid(Qt::green)), m_ids.at(1)}));
    // Coins 3 and 4 are left without pictures, which the "no pictures" decode row relies on.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', PhotoFrontvc = ? WHERE RowID = ?"),
                       {QStringLiteral("bm90IGEgcGljdHVyZQ=="), m_ids.at(2)}));
    // A new program-wide database object for each test, on the freshly seeded file.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    // Cleared so that a test that never installs a recorder cannot see one left over from an
    // earlier test.
    m_recorder = nullptr;
}

void TestThumbnails::cleanup()
{
    // The factory is removed before teardown so that the next test's window falls back to its real
    // source unless it installs a recorder again.
    ListThumbnails::setSourceFactory(nullptr);
    tearDownWindowTest();
}

Window1 *TestThumbnails::openWindow(RecordingSource **recorder)
{
    if (recorder) {
        // Each call makes a new RecordingSource and overwrites m_recorder, so the pointer always
        // names the source of the latest scheduler built.
        ListThumbnails::setSourceFactory([this](QObject *parent) {
            m_recorder = new RecordingSource;
            m_recorder->setParent(parent);
            return m_recorder;
        });
    }
    Window1 *w = Window1::instance();
    w->show();
    // Read only after the window has been made and shown; it stays null if no source was built by
    // then.
    if (recorder)
        *recorder = m_recorder;
    return w;
}

void TestThumbnails::loadersRunOneAtATimeInQueueOrder()
{
    RecordingSource source;
    // Default cache bound, with the NA picture as the placeholder returned for anything not yet
    // loaded.
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy busy(&s, &ThumbnailScheduler::queueChanged);
    // Both cells of a row share one entry and one loader.
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0), ProjectPictures::NA());
    // The RowID differs only in letter case, yet it reuses A's entry, so three rows make three
    // loaders.
    QCOMPARE(s.pictureFor(QStringLiteral("a"), 1), ProjectPictures::NA());
    s.pictureFor(QStringLiteral("B"), 0);
    s.pictureFor(QStringLiteral("C"), 0);
    QCOMPARE(Module1::mypThreads.size(), 3);
    // pt points at the loader made last, which is C's.
    QCOMPARE(Module1::pt->myRow_ID, QStringLiteral("C"));
    QCOMPARE(states(), (QList<int>{0, 0, 0}));
    QVERIFY(s.busy());

    // The first tick starts the loader at the head of the queue; the second tick starts nothing,
    // because one loader may run at a time.
    s.tick();
    QCOMPARE(states(), (QList<int>{1, 0, 0}));
    s.tick(); // the running loader holds the queue
    QCOMPARE(source.requests.size(), 1);
    QCOMPARE(source.requests.first().first, QStringLiteral("A"));

    // Finishing A both stores its front and requests B within this call, without waiting for
    // another tick.
    source.answer(QStringLiteral("A"), s.generation(), true, solid(Qt::red), solid(Qt::blue));
    // The finished loader is removed and the next starts at once.
    QCOMPARE(states(), (QList<int>{1, 0}));
    QCOMPARE(source.requests.size(), 2);
    QCOMPARE(source.requests.at(1).first, QStringLiteral("B"));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0).pixelColor(0, 0), QColor(Qt::red));
    // UpdateTheseRows collects the RowIDs whose thumbnails arrived, so that their rows can be
    // repainted.
    QCOMPARE(Module1::UpdateTheseRows, QStringList{QStringLiteral("A")});

    // Answers without pictures still finish their loaders and still mark their rows.
    source.answer(QStringLiteral("B"), s.generation());
    source.answer(QStringLiteral("C"), s.generation());
    QVERIFY(Module1::mypThreads.isEmpty());
    QVERIFY(!s.busy());
    // The last queueChanged signal carries false once the queue is empty.
    QCOMPARE(busy.last().first().toBool(), false);
    QCOMPARE(Module1::UpdateTheseRows, (QStringList{"A", "B", "C"}));
}

void TestThumbnails::memoryIsGivenBackOnceLoadingStops()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy given(&s, &ThumbnailScheduler::memoryGivenBack);
    // Nothing loaded: nothing to hand back.
    QVERIFY(!s.givingBackSoon());

    // A load ends while two more are queued: the wait starts, and when it
    // ends with loads still running, nothing is handed back.
    for (const char *id : {"A", "B", "C"})
        s.pictureFor(QString::fromLatin1(id), 0);
    // Starts A's loader so that its answer is the first load to end.
    s.tick();
    source.answer(QStringLiteral("A"), s.generation());
    QVERIFY(s.givingBackSoon());
    QVERIFY(s.busy());
    // The wait is allowed ten times its own delay before the test gives up.
    QTRY_VERIFY_WITH_TIMEOUT(!s.givingBackSoon(), ThumbnailScheduler::GiveBackDelayMs * 10);
    // B and C were still queued when the wait ended, so nothing was handed back.
    QCOMPARE(given.count(), 0);

    // The last loads end: handed back once, after the wait.
    source.answer(QStringLiteral("B"), s.generation());
    source.answer(QStringLiteral("C"), s.generation());
    QVERIFY(!s.busy());
    QVERIFY(s.givingBackSoon());
    // Only after the queue is idle does the wait end with exactly one memoryGivenBack signal.
    QTRY_COMPARE_WITH_TIMEOUT(given.count(), 1, ThumbnailScheduler::GiveBackDelayMs * 10);
    QVERIFY(!s.givingBackSoon());
}

// Three ways a load can end without a usable picture; each must still let the next loader run.
void TestThumbnails::failuresNeverStopTheQueue_data()
{
    QTest::addColumn<QString>("failure");
    // clang-format off
    QTest::newRow("coin missing") << "missing";
    QTest::newRow("picture undecodable") << "undecodable";
    QTest::newRow("entry dropped meanwhile") << "dropped";
    // clang-format on
}

void TestThumbnails::failuresNeverStopTheQueue()
{
    QFETCH(QString, failure);
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    s.pictureFor(QStringLiteral("first"), 0);
    s.pictureFor(QStringLiteral("second"), 0);
    s.tick();
    if (failure == QLatin1String("missing")) {
        source.answer(QStringLiteral("first"), s.generation(), false);
        // Nothing was loaded: the placeholder stays.
        QCOMPARE(s.pictureFor(QStringLiteral("first"), 0), ProjectPictures::NA());
    } else if (failure == QLatin1String("undecodable")) {
        ThumbnailResult r;
        r.rowId = QStringLiteral("first");
        r.generation = s.generation();
        // Built by hand because answer() sets hasFront only when it is given an image, and this
        // case needs a stored side with no decoded image.
        r.found = r.hasFront = true; // stored, but no picture could be read
        emit source.loaded(r);
        // The front cell gets a null image rather than the placeholder, while the back, which was
        // never stored, keeps NA.
        QVERIFY(s.pictureFor(QStringLiteral("first"), 0).isNull());
        QCOMPARE(s.pictureFor(QStringLiteral("first"), 1), ProjectPictures::NA());
    } else {
        // The entry is dropped while its load is still running; the late answer must not add it
        // back.
        s.dropEntry(QStringLiteral("first"));
        source.answer(QStringLiteral("first"), s.generation(), true, solid(Qt::red));
        QCOMPARE(s.myPicts.indexOf(QStringLiteral("first")), -1);
    }
    // In every case, the second row was requested after the first row's answer, without another
    // tick.
    QCOMPARE(source.requests.size(), 2);
    QCOMPARE(source.requests.at(1).first, QStringLiteral("second"));
    source.answer(QStringLiteral("second"), s.generation());
    QVERIFY(!s.busy());
}

void TestThumbnails::resultsOfAReplacedDatabaseAreDiscarded()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    // The generation of the first opening; answers carrying it are stale once the database has
    // been reopened.
    const quint64 old = s.generation();
    s.pictureFor(QStringLiteral("A"), 0);
    s.pictureFor(QStringLiteral("B"), 0);
    s.tick();
    // Reopening the same file still counts as another database: a new generation, an empty cache,
    // and a second setDatabase call on the source.
    s.openDatabase(m_db); // another database: the cache is emptied
    QCOMPARE(s.myPicts.size(), 0);
    QCOMPARE(source.databases.size(), 2);
    s.pictureFor(QStringLiteral("A"), 0); // the new database's own row
    // The stale answer for A is dropped: no picture is stored and no row is marked for repaint,
    // even though a current A is now queued.
    source.answer(QStringLiteral("A"), old, true, solid(Qt::red));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0), ProjectPictures::NA());
    QVERIFY(Module1::UpdateTheseRows.isEmpty());
    // The old queued loader ends without a request; the new one is asked for.
    QCOMPARE(source.requests.size(), 2);
    // The new A request carries the new generation, so only its answer is kept.
    QCOMPARE(source.requests.at(1), qMakePair(QStringLiteral("A"), s.generation()));
    source.answer(QStringLiteral("A"), s.generation(), true, solid(Qt::green));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0).pixelColor(1, 1), QColor(Qt::green));
    QVERIFY(!s.busy());
}

void TestThumbnails::cacheIsBoundedAndReloadsWhatItDropped()
{
    RecordingSource source;
    // A cache bound of three entries.
    ThumbnailScheduler s(&source, ProjectPictures::NA(), 3);
    s.openDatabase(m_db);
    // Loads A, B and C one at a time, so all three are cached before D arrives.
    for (const char *id : {"A", "B", "C"}) {
        s.pictureFor(QString::fromLatin1(id), 0);
        s.tick();
        source.answer(QString::fromLatin1(id), s.generation(), true, solid(Qt::red));
    }
    s.pictureFor(QStringLiteral("A"), 0); // A painted again: B is now the oldest
    // Adding D to the full cache evicts the entry painted least recently, which is B.
    s.pictureFor(QStringLiteral("D"), 0);
    QCOMPARE(s.myPicts.size(), 3);
    QCOMPARE(s.myPicts.indexOf(QStringLiteral("B")), -1);
    // Looking up "a" finds A, so cache lookups ignore letter case.
    QVERIFY(s.myPicts.indexOf(QStringLiteral("a")) >= 0);
    s.tick();
    source.answer(QStringLiteral("D"), s.generation());
    // The count before B is painted again, so that exactly one new request can be checked.
    const int asked = int(source.requests.size());
    QCOMPARE(s.pictureFor(QStringLiteral("B"), 0), ProjectPictures::NA()); // loaded again
    s.tick();
    QCOMPARE(source.requests.size(), asked + 1);
    QCOMPARE(source.requests.last().first, QStringLiteral("B"));
}

void TestThumbnails::rowsScrolledAwayAreNotDecoded()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    // Rows for which isWanted returns false are skipped when their turn comes; their loaders are
    // never sent to the source.
    s.isWanted = [](const QString &rowId) { return rowId != QLatin1String("gone"); };
    s.pictureFor(QStringLiteral("gone"), 0);
    s.pictureFor(QStringLiteral("here"), 0);
    // A single tick passes over "gone" and requests "here".
    s.tick();
    QCOMPARE(source.requests.size(), 1);
    QCOMPARE(source.requests.first().first, QStringLiteral("here"));
    // Its entry is dropped, so painting it again queues it again.
    QCOMPARE(s.myPicts.indexOf(QStringLiteral("gone")), -1);
}

void TestThumbnails::decodeReadsOnlyStoredSides_data()
{
    // An index into m_ids; -1 stands for a RowID no coin has.
    QTest::addColumn<int>("coin");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("hasFront");
    QTest::addColumn<QSize>("frontSize");
    QTest::addColumn<bool>("hasBack");
    // An invalid QSize in a row means the side is expected as a null image of size 0 x 0.
    QTest::addColumn<QSize>("backSize");
    // clang-format off
    QTest::newRow("both sides") << 0 << true << true << QSize(64, 64) << true << QSize(64, 40);
    QTest::newRow("front only") << 1 << true << true << QSize(64, 64) << false << QSize();
    QTest::newRow("front is no picture") << 2 << true << true << QSize() << false << QSize();
    QTest::newRow("no pictures") << 3 << true << false << QSize() << false << QSize();
    QTest::newRow("no such coin") << -1 << false << false << QSize() << false << QSize();
    // clang-format on
}

void TestThumbnails::decodeReadsOnlyStoredSides()
{
    QFETCH(int, coin);
    QFETCH(bool, found);
    QFETCH(bool, hasFront);
    QFETCH(QSize, frontSize);
    QFETCH(bool, hasBack);
    QFETCH(QSize, backSize);
    CoinDatabase db(m_db);
    QVERIFY(db.connect(true));
    // Decodes on this thread through the test's own connection; the quoted id must match no coin,
    // so the row expects found to be false.
    const ThumbnailResult r = decodeThumbnails(db, coin < 0 ? QStringLiteral("x' OR '1'='1") : m_ids.at(coin));
    QCOMPARE(r.found, found);
    QCOMPARE(r.hasFront, hasFront);
    QCOMPARE(r.front.size(), frontSize.isValid() ? frontSize : QSize(0, 0));
    QCOMPARE(r.hasBack, hasBack);
    QCOMPARE(r.back.size(), backSize.isValid() ? backSize : QSize(0, 0));
}

void TestThumbnails::rowNumberHintFindsTheRightCoin()
{
    CoinDatabase db(m_db);
    QVERIFY(db.connect(true));
    // SQLite's own row number for coin 0, used as the hint.
    auto rs = db.select(QStringLiteral("SELECT _rowid_ FROM Coins WHERE RowID = ?"), {m_ids.at(0)});
    QVERIFY(rs && !rs->eof());
    const qint64 rowid = rs->fieldInt64(0);
    // The right hint, a hint naming another coin, and no hint all find coin 0.
    for (qint64 hint : {rowid, rowid + 1, qint64(0), qint64(999999)}) {
        // The RowID decides the coin: every hint, right or wrong, must return coin 0's 64 x 40
        // back.
        const ThumbnailResult r = decodeThumbnails(db, m_ids.at(0), hint);
        QVERIFY(r.found);
        QCOMPARE(r.back.size(), QSize(64, 40));
    }
    // The hint never finds another coin's pictures under this RowID.
    const ThumbnailResult other = decodeThumbnails(db, m_ids.at(3), rowid);
    QVERIFY(other.found);
    QVERIFY(!other.hasFront);
}

void TestThumbnails::backgroundWorkerAnswersOnThisThreadInTheOrderAsked()
{
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Coin 1 gets a colour so that the colour answers hold something to compare.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET rowColor = ? WHERE RowID = ?"),
                       {QStringLiteral("1,2,3"), m_ids.at(1)}));
    // The answer a coin's request gets: read here, on this thread.
    auto pictureAnswer = [&db](const QString &rowId, quint64 generation, bool current) {
        ThumbnailResult r = current ? decodeThumbnails(db, rowId) : ThumbnailResult();
        r.rowId = rowId;
        r.generation = generation;
        return describe(r);
    };

    // Created without a parent, so the test deletes it itself at the end.
    auto *source = new ThreadedThumbnailSource;
    QStringList answers;
    bool allOnThisThread = true;
    // Connected with this as the context, so the lambda runs on the test's thread; the flag
    // records whether every delivery arrived there.
    connect(source, &ThumbnailSource::loaded, this, [&](const ThumbnailResult &r) {
        allOnThisThread = allOnThisThread && QThread::currentThread() == thread();
        answers << describe(r);
    });
    connect(source, &ThumbnailSource::rowColorsLoaded, this, [&](const RowColorResult &r) {
        allOnThisThread = allOnThisThread && QThread::currentThread() == thread();
        answers << describe(r);
    });

    // Many requests of both kinds, asked faster than the worker answers.
    QStringList expected;
    QVector<RowColorRequest> everyCoin;
    for (const QString &id : m_ids)
        everyCoin.append(RowColorRequest{id, 0});
    // The expected colour answer, read here with hint 0 for every coin.
    RowColorResult everyColor = readRowColors(db, everyCoin);
    everyColor.generation = 1;
    QVERIFY(describe(everyColor).contains(QStringLiteral("=1,2,3")));
    source->setDatabase(m_db, 1);
    // Twenty rounds of five picture requests and one colour batch each make 120 answers, plus 2
    // after the database change, for 122 expected in total.
    for (int round = 0; round < 20; ++round) {
        for (const QString &id : m_ids) {
            source->request(id, 1, 0);
            expected << pictureAnswer(id, 1, true);
        }
        source->requestRowColors(everyCoin, 1);
        expected << describe(everyColor);
    }
    // Another database: a request of the one before is answered empty.
    source->setDatabase(m_db, 2);
    // Asked with generation 1 after the source moved to generation 2, so this request is answered
    // empty, but still answered in its place in the queue.
    source->request(m_ids.at(0), 1, 0);
    expected << pictureAnswer(m_ids.at(0), 1, false);
    source->request(m_ids.at(0), 2, 0);
    expected << pictureAnswer(m_ids.at(0), 2, true);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), expected.size(), 20000);
    // The same list in the same order shows one queue, answered first-in first-out across both
    // kinds of request.
    QCOMPARE(answers, expected);
    QVERIFY(allOnThisThread);

    // Deleted with requests still queued: it stops its thread and waits for
    // it, and no answer comes after.
    for (const QString &id : m_ids)
        source->request(id, 2, 0);
    // The requests queued just before are never answered; processing events afterwards shows that
    // no delivery was still pending.
    delete source;
    QCoreApplication::processEvents();
    QCOMPARE(answers.size(), expected.size());
}

void TestThumbnails::windowPaintsPlaceholderThenThumbnails()
{
    // No recorder, so decoding really runs in the background.
    Window1 *w = openWindow(); // the real background worker
    QCOMPARE(w->ListBox1->ListCount(), 5);
    // Painting the first row's picture cells queues its load and shows NA.
    QImage cell(66, 66, QImage::Format_ARGB32);
    cell.fill(Qt::white);
    {
        QPainter p(&cell);
        // Painting row 0's column 7 is what queues the load of that coin's pictures.
        QVERIFY(!w->ListBox1->cellTextPaint(p, cell.rect(), 0, 7));
    }
    QTRY_VERIFY(w->RowID2PhotoIndex(m_ids.at(0)) >= 0);
    const int index = w->RowID2PhotoIndex(m_ids.at(0));
    // Waits until the worker's decoded 64 x 64 front replaces the placeholder.
    QTRY_COMPARE(w->myPicts().at(w->RowID2PhotoIndex(m_ids.at(0))).FrontPicture.size(), QSize(64, 64));
    Q_UNUSED(index);
    QTRY_VERIFY(Module1::mypThreads.isEmpty());
    // The timer named Timer2 is expected to stop once no loader is left.
    QTRY_VERIFY(!w->findChild<QTimer *>(QStringLiteral("Timer2"))->isActive());
    // Drawn at ((66 - 64) / 2, (66 - 64) / 2): the 64 x 40 back keeps the same corner.
    QImage back(66, 66, QImage::Format_ARGB32);
    back.fill(Qt::white);
    {
        QPainter p(&back);
        w->ListBox1->cellTextPaint(p, back.rect(), 0, 8);
    }
    // With the offset of (66 - 64) / 2 = 1, the corner pixel stays white and pixel (1, 1) is blue;
    // the 40-pixel-high back covers rows 1 to 40, so row 45 is white again.
    QCOMPARE(back.pixelColor(0, 0), QColor(Qt::white));
    QVERIFY(qAbs(back.pixelColor(1, 1).blue() - 255) < 8);
    QCOMPARE(back.pixelColor(10, 45), QColor(Qt::white));
}

void TestThumbnails::repaintTouchesExactlyTheUpdatedRows()
{
    RecordingSource *source = nullptr;
    Window1 *w = openWindow(&source);
    QVERIFY(source);
    QList<QPair<int, int>> painted;
    int lastWidthOf9 = -1;
    // cellTextPaint is a replaceable callable; the wrapper records each painted cell and then
    // paints as before.
    auto original = w->ListBox1->cellTextPaint;
    w->ListBox1->cellTextPaint = [&painted, &lastWidthOf9, original](QPainter &g, const QRect &r, int row, int col) {
        painted << qMakePair(row, col);
        // Keeps the width given to the latest paint of column 9, to show that the resize reached
        // the painting.
        if (col == 9)
            lastWidthOf9 = r.width();
        return original(g, r, row, col);
    };
    // The repaints of the first showing and of the new size come first:
    // the last column, which takes the width the others leave, is painted
    // at its new width.
    QVERIFY(QTest::qWaitForWindowActive(w));
    const int widthBefore = w->ListBox1->columnWidth(9);
    w->resize(w->width() + 100, w->height() + 100);
    QTRY_VERIFY(w->ListBox1->columnWidth(9) > widthBefore);
    QTRY_COMPARE(lastWidthOf9, w->ListBox1->columnWidth(9));
    // The row index of coin 1 in the list as currently shown.
    const int row = w->RowID2RowIndex(m_ids.at(1));
    painted.clear();
    // An upper-case RowID and one that no row has: matching ignores case, and the unknown RowID is
    // skipped.
    Module1::UpdateTheseRows << m_ids.at(1).toUpper() << QStringLiteral("not listed");
    w->findChild<ListThumbnails *>()->repaintLoadedRows();
    auto cellsPainted = [&painted] { return QSet<QPair<int, int>>(painted.begin(), painted.end()); };
    // Only the two picture cells of coin 1's row are repainted, not the whole row or any other
    // row.
    QTRY_COMPARE(cellsPainted(), (QSet<QPair<int, int>>{{row, 7}, {row, 8}}));
    // The list of rows to update is emptied once it has been handled.
    QVERIFY(Module1::UpdateTheseRows.isEmpty());
}

void TestThumbnails::clearingDropsTheListedCoinsOnly()
{
    RecordingSource *source = nullptr;
    Window1 *w = openWindow(&source);
    ThumbnailScheduler *s = w->thumbnails();
    for (const QString &id : m_ids)
        s->pictureFor(id, 0);
    w->PopupMenu1->setCurrentIndex(3); // category 1: only the first coin is listed
    QCOMPARE(w->ListBox1->ListCount(), 1);
    // Drops the thumbnails of the one listed coin and keeps the entries of the four coins that are
    // not listed.
    Module1::ClearPictureThumbnails();
    QCOMPARE(w->RowID2PhotoIndex(m_ids.at(0)), -1);
    for (int i = 1; i < m_ids.size(); ++i)
        QVERIFY(w->RowID2PhotoIndex(m_ids.at(i)) >= 0);
    // In the wish list nothing is removed.
    w->ChoseWishList();
    const int before = w->myPicts().size();
    Module1::ClearPictureThumbnails();
    // Counted before and after, since the entries for the wish list cannot be named here.
    QCOMPARE(w->myPicts().size(), before);
}

void TestThumbnails::openingAnotherDatabaseEmptiesTheCache()
{
    RecordingSource *source = nullptr;
    Window1 *w = openWindow(&source);
    w->thumbnails()->pictureFor(m_ids.at(0), 0);
    QVERIFY(w->myPicts().size() > 0);
    const int databases = int(source->databases.size());
    // Reopening the database empties the cache and tells the source of the new database once.
    w->OpenDB();
    QCOMPARE(w->myPicts().size(), 0);
    QCOMPARE(source->databases.size(), databases + 1);
}

void TestThumbnails::rowColorsAreAskedOnceAndReadInBatches()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy loaded(&s, &ThumbnailScheduler::rowColorsLoaded);
    QSignalSpy busy(&s, &ThumbnailScheduler::queueChanged);
    // Every cell of a row asks; the row is asked for once (letter case ignored).
    s.wantRowColor(QStringLiteral("A"), 7);
    s.wantRowColor(QStringLiteral("a"), 7);
    s.wantRowColor(QStringLiteral("B"), 0);
    s.wantRowColor(QString(), 3); // a row without a RowID has nothing to read
    QVERIFY(s.busy());
    // The first queueChanged signal carries true, as soon as a row is waiting.
    QCOMPARE(busy.first().first().toBool(), true);
    // Sent once the painting is over, not from inside it.
    QVERIFY(source.colorRequests.isEmpty());
    // The batch is sent from the event loop, so the test waits for it rather than expecting it at
    // once.
    QTRY_COMPARE(source.colorRequests.size(), 1);
    QCOMPARE(source.colorRequests.first().first, (QStringList{"A", "B"}));
    // The hints travel in the same order as the RowIDs, with 0 for B, which gave none.
    QCOMPARE(source.colorHints.first(), (QList<qint64>{7, 0}));
    // While a batch is read, new rows wait for it; rows in it are not asked again.
    s.wantRowColor(QStringLiteral("C"));
    s.wantRowColor(QStringLiteral("A"));
    // Events run, but C is not sent while the first batch is still unanswered.
    QCoreApplication::processEvents();
    QCOMPARE(source.colorRequests.size(), 1);
    // B's empty colour still counts as an answer and is passed on as a pair with an empty colour.
    source.answerColors(source.colorRequests.first().second,
                        {{QStringLiteral("A"), QStringLiteral("255,0,0")}, {QStringLiteral("B"), QString()}});
    QCOMPARE(loaded.size(), 1);
    const RowColors colors = colorsOf(loaded, 0);
    QCOMPARE(colors.size(), 2);
    QCOMPARE(colors.at(0), qMakePair(QStringLiteral("A"), QStringLiteral("255,0,0")));
    QCOMPARE(colors.at(1), qMakePair(QStringLiteral("B"), QString()));
    // The next batch follows at once.
    QCOMPARE(source.colorRequests.size(), 2);
    QCOMPARE(source.colorRequests.at(1).first, QStringList{QStringLiteral("C")});
    QVERIFY(s.busy());
    source.answerColors(source.colorRequests.at(1).second, {{QStringLiteral("C"), QStringLiteral("1,2,3")}});
    // Answering the last open batch makes the scheduler idle again.
    QVERIFY(!s.busy());
    QCOMPARE(busy.last().first().toBool(), false);
    // An answered row may be asked for again (its rows were filled anew).
    s.wantRowColor(QStringLiteral("A"));
    QTRY_COMPARE(source.colorRequests.size(), 3);
}

void TestThumbnails::rowColorBatchesHoldAtMostOneHundred_data()
{
    QTest::addColumn<int>("rows");
    // Batch sizes in the order sent; for example, 250 rows make 100, 100 and 50.
    QTest::addColumn<QList<int>>("batches");
    // clang-format off
    QTest::newRow("one row") << 1 << QList<int>{1};
    QTest::newRow("exactly one batch") << 100 << QList<int>{100};
    QTest::newRow("one more") << 101 << QList<int>{100, 1};
    QTest::newRow("many") << 250 << QList<int>{100, 100, 50};
    // clang-format on
}

void TestThumbnails::rowColorBatchesHoldAtMostOneHundred()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, batches);
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QStringList all;
    for (int i = 0; i < rows; ++i) {
        // These RowIDs name no coins, which does not matter because the recorder never reads
        // anything.
        all << QStringLiteral("coin%1").arg(i);
        s.wantRowColor(all.last());
    }
    QStringList asked;
    for (int b = 0; b < batches.size(); ++b) {
        // Each batch after the first is sent only once the one before it has been answered.
        QTRY_COMPARE(source.colorRequests.size(), b + 1);
        const auto &batch = source.colorRequests.at(b);
        QCOMPARE(int(batch.first.size()), batches.at(b));
        asked << batch.first;
        QVector<QPair<QString, QString>> colors;
        for (const QString &id : batch.first)
            colors.append({id, QStringLiteral("1,1,1")});
        source.answerColors(batch.second, colors);
    }
    QCOMPARE(asked, all); // every row once, in the order asked
    QVERIFY(!s.busy());
}

void TestThumbnails::rowColorsOfRowsScrolledAwayAreNotRead()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    bool goneInSight = false;
    // Checked when a batch is made up; goneInSight lets the same row count as wanted later.
    s.isRowColorWanted = [&goneInSight](const QString &rowId) { return goneInSight || rowId != QLatin1String("gone"); };
    s.wantRowColor(QStringLiteral("gone"));
    s.wantRowColor(QStringLiteral("here"));
    // The unwanted row is left out, and the batch holds "here" alone.
    QTRY_COMPARE(source.colorRequests.size(), 1);
    QCOMPARE(source.colorRequests.first().first, QStringList{QStringLiteral("here")});
    source.answerColors(source.colorRequests.first().second, {{QStringLiteral("here"), QString()}});
    QVERIFY(!s.busy());
    // Only scrolled back into sight is it read, when it is painted again.
    goneInSight = true;
    s.wantRowColor(QStringLiteral("gone"));
    QTRY_COMPARE(source.colorRequests.size(), 2);
    QCOMPARE(source.colorRequests.at(1).first, QStringList{QStringLiteral("gone")});

    // Nothing left in sight: nothing is sent, and the scheduler is idle again.
    RecordingSource idle;
    ThumbnailScheduler t(&idle, ProjectPictures::NA());
    // No row is wanted at all.
    t.isRowColorWanted = [](const QString &) { return false; };
    QSignalSpy busy(&t, &ThumbnailScheduler::queueChanged);
    t.wantRowColor(QStringLiteral("gone"));
    // The scheduler goes idle without sending anything.
    QTRY_VERIFY(!t.busy());
    QVERIFY(idle.colorRequests.isEmpty());
    QCOMPARE(busy.last().first().toBool(), false);
}

void TestThumbnails::failedRowColorsAreAskedAgainLater()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy loaded(&s, &ThumbnailScheduler::rowColorsLoaded);
    QSignalSpy retry(&s, &ThumbnailScheduler::retryDue);
    s.wantRowColor(QStringLiteral("A"));
    s.wantRowColor(QStringLiteral("B"));
    QTRY_COMPARE(source.colorRequests.size(), 1);
    // A was read, then the database was locked: B failed.
    source.answerColors(source.colorRequests.first().second, {{QStringLiteral("A"), QStringLiteral("9,9,9")}},
                        {QStringLiteral("B")});
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(colorsOf(loaded, 0).size(), 1); // B is no colour
    QVERIFY(!s.busy());
    QCOMPARE(retry.size(), 0); // not at once: a while later
    QTRY_COMPARE(retry.size(), 1);
    // retryDue carries the RowIDs that failed.
    QCOMPARE(retry.first().first().toStringList(), QStringList{QStringLiteral("B")});
    // Painting B again asks for it again.
    s.wantRowColor(QStringLiteral("B"));
    QTRY_COMPARE(source.colorRequests.size(), 2);
    QCOMPARE(source.colorRequests.at(1).first, QStringList{QStringLiteral("B")});
    // A batch the source left unanswered for some rows does not block them.
    source.answerColors(source.colorRequests.at(1).second, {});
    // B was neither coloured nor failed, so it is no longer counted as asked and can be sent
    // again.
    s.wantRowColor(QStringLiteral("B"));
    QTRY_COMPARE(source.colorRequests.size(), 3);
}

void TestThumbnails::rowColorsReadBeforeTheRowsWereReplacedAreDropped()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy loaded(&s, &ThumbnailScheduler::rowColorsLoaded);
    s.wantRowColor(QStringLiteral("A"));
    QTRY_COMPARE(source.colorRequests.size(), 1);
    // The generation of the batch sent before the rows were replaced.
    const quint64 old = source.colorRequests.first().second;
    // The list is filled anew (its colour may have changed since the read).
    s.forgetRowColors();
    // Forgetting also stops the wait for the old batch.
    QVERIFY(!s.busy());
    s.wantRowColor(QStringLiteral("A"));
    QTRY_COMPARE(source.colorRequests.size(), 2);
    const quint64 fresh = source.colorRequests.at(1).second;
    // The new batch carries its own generation.
    QVERIFY(fresh != old);
    // The stale answer, with both a colour and a failure, is ignored: no colours are passed on.
    source.answerColors(old, {{QStringLiteral("A"), QStringLiteral("1,1,1")}}, {QStringLiteral("A")});
    QCOMPARE(loaded.size(), 0);
    QVERIFY(s.busy()); // still waiting for the fresh batch
    source.answerColors(fresh, {{QStringLiteral("A"), QStringLiteral("2,2,2")}});
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(colorsOf(loaded, 0).first().second, QStringLiteral("2,2,2"));
    // Opening another database forgets them too.
    s.wantRowColor(QStringLiteral("B"));
    QTRY_COMPARE(source.colorRequests.size(), 3);
    // Reopening changes the generation, so B's pending answer is dropped and nothing is left to
    // wait for.
    s.openDatabase(m_db);
    source.answerColors(source.colorRequests.at(2).second, {{QStringLiteral("B"), QStringLiteral("3,3,3")}});
    QCOMPARE(loaded.size(), 1);
    QVERIFY(!s.busy());
}

void TestThumbnails::failedThumbnailLoadsAreTriedAgainLater()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy retry(&s, &ThumbnailScheduler::retryDue);
    s.pictureFor(QStringLiteral("locked"), 0);
    s.pictureFor(QStringLiteral("next"), 0);
    s.tick();
    ThumbnailResult r;
    r.rowId = QStringLiteral("locked");
    r.generation = s.generation();
    // Marks a read that could not be done, as opposed to a coin that was not found.
    r.failed = true;
    emit source.loaded(r);
    // The queue goes on; the coin is not marked as loaded, and its entry goes
    // so that its next painting loads it anew.
    QCOMPARE(source.requests.size(), 2);
    QCOMPARE(source.requests.at(1).first, QStringLiteral("next"));
    QVERIFY(Module1::UpdateTheseRows.isEmpty());
    QCOMPARE(s.myPicts.indexOf(QStringLiteral("locked")), -1);
    QTRY_COMPARE(retry.size(), 1);
    QCOMPARE(retry.first().first().toStringList(), QStringList{QStringLiteral("locked")});
    source.answer(QStringLiteral("next"), s.generation());
    // The entry went with the failure, so painting the row again makes a new entry and returns the
    // placeholder.
    QCOMPARE(s.pictureFor(QStringLiteral("locked"), 0), ProjectPictures::NA());
    s.tick();
    QCOMPARE(source.requests.size(), 3);
    QCOMPARE(source.requests.at(2).first, QStringLiteral("locked"));
    source.answer(QStringLiteral("locked"), s.generation(), true, solid(Qt::red));
    QCOMPARE(s.pictureFor(QStringLiteral("locked"), 0).pixelColor(0, 0), QColor(Qt::red));
}

void TestThumbnails::readRowColorsFindsTheStoredColour_data()
{
    QTest::addColumn<int>("coin");   // -1: no such coin
    QTest::addColumn<int>("hintOf"); // the coin whose row number is the hint; -1: none
    QTest::addColumn<QString>("color");
    // clang-format off
    QTest::newRow("stored colour") << 0 << 0 << "255,0,0";
    QTest::newRow("stored colour, no hint") << 0 << -1 << "255,0,0";
    QTest::newRow("stored colour, hint of another coin") << 0 << 1 << "255,0,0";
    QTest::newRow("no colour") << 1 << 1 << "";
    // An unknown coin is answered with an empty colour, not listed as failed.
    QTest::newRow("no such coin") << -1 << 0 << "";
    // clang-format on
}

void TestThumbnails::readRowColorsFindsTheStoredColour()
{
    QFETCH(int, coin);
    QFETCH(int, hintOf);
    QFETCH(QString, color);
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Only coin 0 is given a colour; coin 1 keeps none.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET rowColor = ? WHERE RowID = ?"),
                       {QStringLiteral("255,0,0"), m_ids.at(0)}));
    // 0 stands for no hint.
    qint64 hint = 0;
    if (hintOf >= 0) {
        auto rs = db.select(QStringLiteral("SELECT _rowid_ FROM Coins WHERE RowID = ?"), {m_ids.at(hintOf)});
        QVERIFY(rs && !rs->eof());
        hint = rs->fieldInt64(0);
    }
    const QString id = coin < 0 ? QStringLiteral("x' OR '1'='1") : m_ids.at(coin);
    const RowColorResult r = readRowColors(db, {RowColorRequest{id, hint}});
    QVERIFY(r.failed.isEmpty());
    QCOMPARE(r.colors.size(), 1);
    // The result keeps the RowID exactly as asked, even when no coin has it.
    QCOMPARE(r.colors.first().first, id);
    QCOMPARE(r.colors.first().second, color);
}

void TestThumbnails::readsOfALockedDatabaseFailInsteadOfLookingEmpty()
{
    CoinDatabase db(m_db);
    // With a busy timeout of 0, a read against the lock fails at once instead of waiting.
    db.setBusyTimeout(0);
    QCOMPARE(db.busyTimeout(), 0);
    QVERIFY(db.connect(true));
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    // The update makes the other connection hold the lock until its rollback.
    QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET rowColor = '1,2,3'")));

    const RowColorResult colors = readRowColors(db, {RowColorRequest{m_ids.at(0), 0}, RowColorRequest{m_ids.at(1), 0}});
    QVERIFY(colors.colors.isEmpty());
    // Both coins come back as failed and none as uncoloured, so a lock is not mistaken for an
    // empty column.
    QCOMPARE(colors.failed, (QStringList{m_ids.at(0), m_ids.at(1)}));
    QVERIFY(db.error());
    // The picture read also reports failure, not a coin without pictures.
    const ThumbnailResult pictures = decodeThumbnails(db, m_ids.at(0), 1);
    QVERIFY(pictures.failed);
    QVERIFY(!pictures.found);

    // Once the lock is gone the same reads succeed.
    QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
    const RowColorResult after = readRowColors(db, {RowColorRequest{m_ids.at(0), 0}});
    QVERIFY(after.failed.isEmpty());
    QCOMPARE(after.colors.size(), 1);
    // After the rollback, the same connection reads again without failing.
    QVERIFY(!decodeThumbnails(db, m_ids.at(0), 0).failed);
}

void TestThumbnails::paintingNeverWaitsForALockedDatabase()
{
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Coin 1's colour is stored before the window is made, so the list knows the colour is still
    // to be read.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET rowColor = ? WHERE RowID = ?"),
                       {QStringLiteral("255,0,0"), m_ids.at(1)}));
    // The list is filled before another program takes the database.
    Window1 *w = Window1::instance(); // the real background worker
    QCOMPARE(w->ListBox1->ListCount(), 5);
    const int row = w->RowID2RowIndex(m_ids.at(1));
    QVERIFY(row >= 0);
    // The colour has not been read yet when the lock is taken.
    QVERIFY(w->ListBox1->listModel()->rowColorPending(row));
    QSignalSpy retry(w->thumbnails(), &ThumbnailScheduler::retryDue);

    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    w->show();

    // The paint returns without the colour and without touching the
    // window's own connection (which would wait for the lock and fail).
    auto paintRow = [w, row] {
        QImage cell(50, 20, QImage::Format_RGB32);
        cell.fill(Qt::black);
        QPainter p(&cell);
        w->ListBox1->cellBackgroundPaint(p, cell.rect(), row, 4);
        p.end();
        return cell.pixelColor(25, 10);
    };
    // The plain colours of odd and even rows, with the alternate colour reset in init.
    const QColor plain = row % 2 ? QColor(226, 242, 226) : QColor(245, 246, 247);
    QCOMPARE(paintRow(), plain);
    // The program-wide connection shows no error, since painting did not read through it.
    QVERIFY(!Module1::CoinDB->error());
    // Column 1's tag, which holds the row's colour once read, is still empty.
    QCOMPARE(w->ListBox1->CellTag(row, 1), QString());

    // The background read fails and is tried again later; meanwhile the row
    // still paints without its colour.
    QTRY_VERIFY_WITH_TIMEOUT(retry.size() >= 1, 20000);
    QVERIFY(w->ListBox1->listModel()->rowColorPending(row));
    QCOMPARE(paintRow(), plain);
    QVERIFY(!Module1::CoinDB->error());

    // Once the other program lets go, the colour arrives and is painted.
    QVERIFY(other.execute(QStringLiteral("ROLLBACK")));
    QTRY_COMPARE_WITH_TIMEOUT(w->ListBox1->CellTag(row, 1), QStringLiteral("255,0,0"), 20000);
    // Once the colour arrives, the cell is painted in a lightened form of the stored red instead
    // of the plain row colour.
    QCOMPARE(paintRow(), QColor(255, 127, 127));
    // The thumbnails that failed meanwhile are loaded too.
    auto frontSize = [w, this] {
        const int index = w->RowID2PhotoIndex(m_ids.at(0));
        return index < 0 ? QSize() : w->myPicts().at(index).FrontPicture.size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(frontSize(), QSize(64, 64), 20000);
}

void TestThumbnails::inPlaceEditLoadsTheRowsThumbnailsAgain()
{
    Window1 *w = openWindow(); // the real background worker
    // Column 0's tag holds the row's RowID.
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_ids.at(0));
    auto front = [&]() -> QImage {
        const int index = w->RowID2PhotoIndex(m_ids.at(0));
        return index < 0 ? QImage() : w->myPicts().at(index).FrontPicture;
    };
    // Waits for a decoded front that is neither null nor the placeholder; init stored it as red.
    QTRY_VERIFY(!front().isNull() && front() != ProjectPictures::NA());
    QVERIFY(qAbs(front().pixelColor(10, 10).red() - 255) < 8);
    // The stored picture changes behind the list's back; an edit of the row
    // drops its thumbnails, and the list shows the stored ones again.
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // The stored front changes to green while the cached thumbnail is still red.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFrontvc = ? WHERE RowID = ?"),
                       {pictureText(solid(Qt::green)), m_ids.at(0)}));
    // The value before the edit, which the action handler is given as the old value.
    const QString old = w->ListBox1->Cell(0, MainListModel::Mint);
    w->ListBox1->SetCell(0, MainListModel::Mint, QStringLiteral("CC"));
    // The handler called as the list would call it after an edit; it drops the row's thumbnail
    // entry at once.
    w->ListBox1_CellAction(0, MainListModel::Mint, old);
    QCOMPARE(w->RowID2PhotoIndex(m_ids.at(0)), -1);
    QTRY_VERIFY(!front().isNull() && front() != ProjectPictures::NA());
    QVERIFY(qAbs(front().pixelColor(10, 10).green() - 255) < 8);
    QVERIFY(front().pixelColor(10, 10).red() < 8);
    // The edit also reached the database.
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT Mint FROM Coins WHERE RowID = ?"), {m_ids.at(0)}),
             QStringList{"CC"});
}

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
