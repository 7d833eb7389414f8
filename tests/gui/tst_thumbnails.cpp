// The thumbnails of the collection: the bounded cache, the loader queue and
// its states, the background decoding, the repaint of loaded rows and the
// clearing of the listed coins' thumbnails.
#include "ScriptedPrompts.h"
#include "TestDatabases.h"
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Records what is asked of it; the test answers when it likes.
class RecordingSource : public ThumbnailSource {
public:
    QList<QPair<QString, quint64>> requests;
    QList<quint64> databases;
    void setDatabase(const QString &, quint64 generation) override { databases << generation; }
    QList<qint64> hints;
    void request(const QString &rowId, quint64 generation, qint64 hint) override
    {
        requests << qMakePair(rowId, generation);
        hints << hint;
    }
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
        emit loaded(r);
    }
};

QImage solid(const QColor &color, int w = 64, int h = 64)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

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

QList<int> states()
{
    QList<int> s;
    for (const auto &loader : Module1::mypThreads)
        s << loader->myState;
    return s;
}

} // namespace

class TestThumbnails : public QObject {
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
    void windowPaintsPlaceholderThenThumbnails();
    void repaintTouchesExactlyTheUpdatedRows();
    void clearingDropsTheListedCoinsOnly();
    void openingAnotherDatabaseEmptiesTheCache();

private:
    Window1 *openWindow(RecordingSource **recorder = nullptr);
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QString m_db;
    QStringList m_ids;
    RecordingSource *m_recorder = nullptr;
};

void TestThumbnails::initTestCase() { FileTypes::_Initialize(); }

void TestThumbnails::init()
{
    m_folders = std::make_unique<TestFolders>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    Module1::ResetGlobals();
    Module1::mypThreads.clear();
    Module1::pt.reset();
    Module1::UpdateTheseRows.clear();
    Categories::CreateCoinTypes(Module1::gCoinTypes);
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    Module1::myINI = std::make_unique<iniClass>(m_folders->path(QStringLiteral("coin2.ini")));
    m_db = m_folders->path(QStringLiteral("coins.rdb2"));
    TestDatabases::make(m_db, TestDatabases::Form::Current);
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
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', PhotoFrontvc = ? WHERE RowID = ?"),
                       {QStringLiteral("bm90IGEgcGljdHVyZQ=="), m_ids.at(2)}));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    m_recorder = nullptr;
}

void TestThumbnails::cleanup()
{
    Window1::destroyInstance();
    Window1::setThumbnailSourceFactory(nullptr);
    QVERIFY2(m_prompts->allAnswered(), qPrintable(m_prompts->unexpected.join(QLatin1Char('\n'))));
    m_prompts.reset();
    Module1::mypThreads.clear();
    Module1::UpdateTheseRows.clear();
    Module1::ResetGlobals();
    m_folders.reset();
}

Window1 *TestThumbnails::openWindow(RecordingSource **recorder)
{
    if (recorder) {
        Window1::setThumbnailSourceFactory([this](QObject *parent) {
            m_recorder = new RecordingSource;
            m_recorder->setParent(parent);
            return m_recorder;
        });
    }
    Window1 *w = Window1::instance();
    w->show();
    if (recorder)
        *recorder = m_recorder;
    return w;
}

void TestThumbnails::loadersRunOneAtATimeInQueueOrder()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA());
    s.openDatabase(m_db);
    QSignalSpy busy(&s, &ThumbnailScheduler::queueChanged);
    // Both cells of a row share one entry and one loader.
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0), ProjectPictures::NA());
    QCOMPARE(s.pictureFor(QStringLiteral("a"), 1), ProjectPictures::NA());
    s.pictureFor(QStringLiteral("B"), 0);
    s.pictureFor(QStringLiteral("C"), 0);
    QCOMPARE(Module1::mypThreads.size(), 3);
    QCOMPARE(Module1::pt->myRow_ID, QStringLiteral("C"));
    QCOMPARE(states(), (QList<int>{0, 0, 0}));
    QVERIFY(s.busy());

    s.tick();
    QCOMPARE(states(), (QList<int>{1, 0, 0}));
    s.tick(); // the running loader holds the queue
    QCOMPARE(source.requests.size(), 1);
    QCOMPARE(source.requests.first().first, QStringLiteral("A"));

    source.answer(QStringLiteral("A"), s.generation(), true, solid(Qt::red), solid(Qt::blue));
    // The finished loader is removed and the next starts at once.
    QCOMPARE(states(), (QList<int>{1, 0}));
    QCOMPARE(source.requests.size(), 2);
    QCOMPARE(source.requests.at(1).first, QStringLiteral("B"));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(Module1::UpdateTheseRows, QStringList{QStringLiteral("A")});

    source.answer(QStringLiteral("B"), s.generation());
    source.answer(QStringLiteral("C"), s.generation());
    QVERIFY(Module1::mypThreads.isEmpty());
    QVERIFY(!s.busy());
    QCOMPARE(busy.last().first().toBool(), false);
    QCOMPARE(Module1::UpdateTheseRows, (QStringList{"A", "B", "C"}));
}

void TestThumbnails::failuresNeverStopTheQueue_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("coin missing") << "missing";
    QTest::newRow("picture undecodable") << "undecodable";
    QTest::newRow("entry dropped meanwhile") << "dropped";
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
        r.found = r.hasFront = true; // stored, but no picture could be read
        emit source.loaded(r);
        QVERIFY(s.pictureFor(QStringLiteral("first"), 0).isNull());
        QCOMPARE(s.pictureFor(QStringLiteral("first"), 1), ProjectPictures::NA());
    } else {
        s.dropEntry(QStringLiteral("first"));
        source.answer(QStringLiteral("first"), s.generation(), true, solid(Qt::red));
        QCOMPARE(s.myPicts.indexOf(QStringLiteral("first")), -1);
    }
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
    const quint64 old = s.generation();
    s.pictureFor(QStringLiteral("A"), 0);
    s.pictureFor(QStringLiteral("B"), 0);
    s.tick();
    s.openDatabase(m_db); // another database: the cache is emptied
    QCOMPARE(s.myPicts.size(), 0);
    QCOMPARE(source.databases.size(), 2);
    s.pictureFor(QStringLiteral("A"), 0); // the new database's own row
    source.answer(QStringLiteral("A"), old, true, solid(Qt::red));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0), ProjectPictures::NA());
    QVERIFY(Module1::UpdateTheseRows.isEmpty());
    // The old queued loader ends without a request; the new one is asked for.
    QCOMPARE(source.requests.size(), 2);
    QCOMPARE(source.requests.at(1), qMakePair(QStringLiteral("A"), s.generation()));
    source.answer(QStringLiteral("A"), s.generation(), true, solid(Qt::green));
    QCOMPARE(s.pictureFor(QStringLiteral("A"), 0).pixelColor(1, 1), QColor(Qt::green));
    QVERIFY(!s.busy());
}

void TestThumbnails::cacheIsBoundedAndReloadsWhatItDropped()
{
    RecordingSource source;
    ThumbnailScheduler s(&source, ProjectPictures::NA(), 3);
    s.openDatabase(m_db);
    for (const char *id : {"A", "B", "C"}) {
        s.pictureFor(QString::fromLatin1(id), 0);
        s.tick();
        source.answer(QString::fromLatin1(id), s.generation(), true, solid(Qt::red));
    }
    s.pictureFor(QStringLiteral("A"), 0); // A painted again: B is now the oldest
    s.pictureFor(QStringLiteral("D"), 0);
    QCOMPARE(s.myPicts.size(), 3);
    QCOMPARE(s.myPicts.indexOf(QStringLiteral("B")), -1);
    QVERIFY(s.myPicts.indexOf(QStringLiteral("a")) >= 0);
    s.tick();
    source.answer(QStringLiteral("D"), s.generation());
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
    s.isWanted = [](const QString &rowId) { return rowId != QLatin1String("gone"); };
    s.pictureFor(QStringLiteral("gone"), 0);
    s.pictureFor(QStringLiteral("here"), 0);
    s.tick();
    QCOMPARE(source.requests.size(), 1);
    QCOMPARE(source.requests.first().first, QStringLiteral("here"));
    // Its entry is dropped, so painting it again queues it again.
    QCOMPARE(s.myPicts.indexOf(QStringLiteral("gone")), -1);
}

void TestThumbnails::decodeReadsOnlyStoredSides_data()
{
    QTest::addColumn<int>("coin");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("hasFront");
    QTest::addColumn<QSize>("frontSize");
    QTest::addColumn<bool>("hasBack");
    QTest::addColumn<QSize>("backSize");
    QTest::newRow("both sides") << 0 << true << true << QSize(64, 64) << true << QSize(64, 40);
    QTest::newRow("front only") << 1 << true << true << QSize(64, 64) << false << QSize();
    QTest::newRow("front is no picture") << 2 << true << true << QSize() << false << QSize();
    QTest::newRow("no pictures") << 3 << true << false << QSize() << false << QSize();
    QTest::newRow("no such coin") << -1 << false << false << QSize() << false << QSize();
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
    auto rs = db.select(QStringLiteral("SELECT _rowid_ FROM Coins WHERE RowID = ?"), {m_ids.at(0)});
    QVERIFY(rs && !rs->eof());
    const qint64 rowid = rs->fieldInt64(0);
    // The right hint, a hint naming another coin, and no hint all find coin 0.
    for (qint64 hint : {rowid, rowid + 1, qint64(0), qint64(999999)}) {
        const ThumbnailResult r = decodeThumbnails(db, m_ids.at(0), hint);
        QVERIFY(r.found);
        QCOMPARE(r.back.size(), QSize(64, 40));
    }
    // The hint never finds another coin's pictures under this RowID.
    const ThumbnailResult other = decodeThumbnails(db, m_ids.at(3), rowid);
    QVERIFY(other.found);
    QVERIFY(!other.hasFront);
}

void TestThumbnails::windowPaintsPlaceholderThenThumbnails()
{
    Window1 *w = openWindow(); // the real background worker
    QCOMPARE(w->ListBox1->ListCount(), 5);
    // Painting the first row's picture cells queues its load and shows NA.
    QImage cell(66, 66, QImage::Format_ARGB32);
    cell.fill(Qt::white);
    {
        QPainter p(&cell);
        QVERIFY(!w->ListBox1_CellTextPaint(p, cell.rect(), 0, 7));
    }
    QTRY_VERIFY(w->RowID2PhotoIndex(m_ids.at(0)) >= 0);
    const int index = w->RowID2PhotoIndex(m_ids.at(0));
    QTRY_COMPARE(w->myPicts().at(w->RowID2PhotoIndex(m_ids.at(0))).FrontPicture.size(), QSize(64, 64));
    Q_UNUSED(index);
    QTRY_VERIFY(Module1::mypThreads.isEmpty());
    QTRY_VERIFY(!w->Timer2->isActive());
    // Drawn at ((66 - 64) / 2, (66 - 64) / 2): the 64 x 40 back keeps the same corner.
    QImage back(66, 66, QImage::Format_ARGB32);
    back.fill(Qt::white);
    {
        QPainter p(&back);
        w->ListBox1_CellTextPaint(p, back.rect(), 0, 8);
    }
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
    auto original = w->ListBox1->cellTextPaint;
    w->ListBox1->cellTextPaint = [&painted, &lastWidthOf9, original](QPainter &g, const QRect &r, int row,
                                                                       int col) {
        painted << qMakePair(row, col);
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
    const int row = w->RowID2RowIndex(m_ids.at(1));
    painted.clear();
    Module1::UpdateTheseRows << m_ids.at(1).toUpper() << QStringLiteral("not listed");
    w->Timer1_Action();
    auto cellsPainted = [&painted] { return QSet<QPair<int, int>>(painted.begin(), painted.end()); };
    QTRY_COMPARE(cellsPainted(), (QSet<QPair<int, int>>{{row, 7}, {row, 8}}));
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
    Module1::ClearPictureThumbnails();
    QCOMPARE(w->RowID2PhotoIndex(m_ids.at(0)), -1);
    for (int i = 1; i < m_ids.size(); ++i)
        QVERIFY(w->RowID2PhotoIndex(m_ids.at(i)) >= 0);
    // In the wish list nothing is removed.
    w->ChoseWishList();
    const int before = w->myPicts().size();
    Module1::ClearPictureThumbnails();
    QCOMPARE(w->myPicts().size(), before);
}

void TestThumbnails::openingAnotherDatabaseEmptiesTheCache()
{
    RecordingSource *source = nullptr;
    Window1 *w = openWindow(&source);
    w->thumbnails()->pictureFor(m_ids.at(0), 0);
    QVERIFY(w->myPicts().size() > 0);
    const int databases = int(source->databases.size());
    w->OpenDB();
    QCOMPARE(w->myPicts().size(), 0);
    QCOMPARE(source->databases.size(), databases + 1);
}

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
