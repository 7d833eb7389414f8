// The picture viewer: its fit to the screen (the offscreen screen is 800 by
// 600), its menu bar, export and closing, and its reads of a coin's stored
// picture (each picture stored in a coin of a test database, as View Front
// Picture finds it).
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "editor/CoinPictures.h"
#include "editor/frmBigShow.h"
#include "editor/PictureReads.h"
#include "NoRegularFile.h"
#include "PictureReadWaits.h"
#include "QtPoolUnwatched.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "TestFixtures.h"
#include "TestPictures.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

class TestPictureViewer : public QObject, private PromptedFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newViewerHasNoPicture();
    void menuBar();
    void fit2Screen_data();
    void fit2Screen();
    void fit2ScreenWithoutPictureFails();
    void largePhotoIsReadAtTheFittedSize();
    void refusedViewShowsItsMessageAlone_data();
    void refusedViewShowsItsMessageAlone();
    void somethingElseAtTheDatabasePathIsNamed_data();
    void somethingElseAtTheDatabasePathIsNamed();
    void resizingStretchesThePicture();
    void exportSavesThePictureAsShown_data();
    void exportSavesThePictureAsShown();
    void exportKeepsHalfTransparency_data();
    void exportKeepsHalfTransparency();
    void everyPictureKindAsItsRgbaCopy_data();
    void everyPictureKindAsItsRgbaCopy();
    void exportCancelledDoesNothing();
    void exportThatFailsSaysSo();
    void exportToALinkToAPipeLeavesItAsItIs();
    void closing_data();
    void closing();
    void viewerAnswersWhileAPictureIsRead();
    void closeDuringAReadWaitsForNothing_data();
    void closeDuringAReadWaitsForNothing();
    void newerPictureOvertakesARead();
    void closedAtAStepTheReadStopsAtTheNext_data();
    void closedAtAStepTheReadStopsAtTheNext();
    void twoViewsInARowNeverHoldTwoTexts();
    void storedTextIsDecodedWithThePicture_data();
    void storedTextIsDecodedWithThePicture();
    void pictureThatCannotBeReadSaysWhy_data();
    void pictureThatCannotBeReadSaysWhy();

private:
    // A coin with `bytes` stored as its front picture (its flag says it has
    // one), in the coin database at `path`, made when missing (the tests'
    // shared one when ""); no RowID when it could not be stored.
    struct StoredPicture {
        QString path, rowId;
        bool made() const { return !rowId.isEmpty(); }
    };
    StoredPicture store(const QByteArray &bytes, const QString &path = QString());
    // Whether a picture viewer is visible now.
    static bool viewerVisible();
    // Views the stored picture as View Front Picture does: the viewer is
    // closed by the test's safety net when nothing closes it.
    static void view(const StoredPicture &stored);

    QObject *m_guard = nullptr;
    QTemporaryDir m_databases; // the database of the tests' pictures
    QtPoolUnwatched m_qtPool;  // the windows are painted while pictures are read on threads
};

namespace {
QImage halves(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}
} // namespace

TestPictureViewer::StoredPicture TestPictureViewer::store(const QByteArray &bytes, const QString &path)
{
    // A coin a picture, in a database made at its first picture.
    StoredPicture stored;
    stored.path = path.isEmpty() ? m_databases.filePath(QStringLiteral("pictures.rdb2")) : path;
    if (!QFileInfo::exists(stored.path))
        TestDatabases::make(stored.path, TestDatabases::Form::Current);
    CoinDatabase db(stored.path);
    // A test's file need not outlast a crash of the machine.
    if (!db.connect() || !db.execute(QStringLiteral("PRAGMA synchronous = OFF")))
        return stored;
    const QString rowId = TestDatabases::addCoin(db, 1, QStringLiteral("1921"));
    if (db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', pBigFront = ? WHERE RowID = ?"),
                   {CoinPictures::pictureText(bytes), rowId}))
        stored.rowId = rowId;
    return stored;
}

bool TestPictureViewer::viewerVisible()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget *w) { return qobject_cast<frmBigShow *>(w) && w->isVisible(); });
}

void TestPictureViewer::view(const StoredPicture &stored)
{
    frmBigShow::ShowStoredPicture(stored.path, stored.rowId, QStringLiteral("pBigFront"));
}

void TestPictureViewer::initTestCase()
{
    FileTypes::_Initialize();
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(800, 600));
}

void TestPictureViewer::init()
{
    setUpPromptedTest();
    m_guard = new QObject(this);
}

void TestPictureViewer::cleanup()
{
    // Reads held at the tests' gate go on, and end.
    PictureReads::Testing::openGate();
    PictureReads::Testing::resetCounts();
    ParallelWork::Testing::failJob(0);
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    delete m_guard;
    m_guard = nullptr;
    frmBigShow::destroyInstance();
    tearDownPromptedTest();
}

void TestPictureViewer::newViewerHasNoPicture()
{
    frmBigShow *v = frmBigShow::instance();
    QCOMPARE(frmBigShow::instance(), v);
    QVERIFY(v->myPicture.isNull());
    QCOMPARE(v->windowTitle(), QStringLiteral("Picture Viewer"));
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QCOMPARE(v->Canvas1->size(), QSize(300, 300));
    QCOMPARE(v->Canvas1->minimumSize(), QSize(64, 64));
}

void TestPictureViewer::menuBar()
{
    frmBigShow *v = frmBigShow::instance();
    MenuBar2 *bar = v->menuBar2;
    QVERIFY(bar);
    QCOMPARE(bar->actions().size(), 1);
    QAction *file = bar->actions().first();
    QCOMPARE(file->objectName(), QStringLiteral("FileMenu"));
    QCOMPARE(file->text(), QStringLiteral("&File"));
    const QList<QAction *> items = file->menu()->actions();
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("mnuExportPicture"));
    QCOMPARE(items.at(0)->text(), QStringLiteral("Export Picture"));
    QVERIFY(items.at(0)->shortcut().isEmpty());
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("mnuDash439j"));
    QVERIFY(items.at(1)->isSeparator());
    QCOMPARE(items.at(2)->objectName(), QStringLiteral("mnuClose"));
    QCOMPARE(items.at(2)->text(), QStringLiteral("Close"));
    QCOMPARE(items.at(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    for (QAction *a : items)
        QVERIFY(a->isEnabled() && a->isVisible());
}

void TestPictureViewer::fit2Screen_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QPoint>("topLeft");
    // clang-format off
    QTest::newRow("740x540 unchanged") << QSize(740, 540) << QSize(740, 540) << QPoint(30, 30);
    QTest::newRow("740x541") << QSize(740, 541) << QSize(703, 513) << QPoint(48, 43);
    QTest::newRow("900x700") << QSize(900, 700) << QSize(660, 513) << QPoint(70, 43);
    QTest::newRow("741x100") << QSize(741, 100) << QSize(703, 95) << QPoint(48, 252);
    QTest::newRow("999x999") << QSize(999, 999) << QSize(536, 536) << QPoint(132, 32);
    QTest::newRow("300x200") << QSize(300, 200) << QSize(300, 200) << QPoint(250, 200);
    // clang-format on
}

void TestPictureViewer::fit2Screen()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);
    QFETCH(QPoint, topLeft);
    frmBigShow *v = frmBigShow::instance();
    const QImage original = halves(picture.width(), picture.height());
    v->myPicture = original;
    v->Fit2Screen();
    QCOMPARE(v->myPicture.size(), shown);
    if (shown == picture)
        QCOMPARE(v->myPicture, original);
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    QTRY_COMPARE(v->Canvas1->size(), shown);
    QCOMPARE(v->Canvas1->mapToGlobal(QPoint(0, 0)), topLeft);
}

void TestPictureViewer::fit2ScreenWithoutPictureFails()
{
    frmBigShow *v = frmBigShow::instance();
    QVERIFY_THROWS_EXCEPTION(std::exception, v->Fit2Screen());
    QVERIFY_THROWS_EXCEPTION(std::exception, v->_mnuExportPicture_Action());
}

void TestPictureViewer::largePhotoIsReadAtTheFittedSize()
{
    // 9000 by 5000 is beyond what Qt decodes whole by default.
    QImage big(9000, 5000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    const StoredPicture stored = store(encode(big, "JPEG"));
    QVERIFY(stored.made());
    big = QImage();
    frmBigShow *v = frmBigShow::instance();
    v->readStoredPicture(stored.path, stored.rowId, QStringLiteral("pBigFront"));
    QTRY_VERIFY(!v->reading()); // read on a thread of its own
    const QSize fitted = CoinPictures::fitToScreen(QSize(9000, 5000), QSize(800, 600)).size;
    QCOMPARE(v->myPicture.size(), fitted);
    v->Fit2Screen();
    QCOMPARE(v->myPicture.size(), fitted);
    QVERIFY(qBlue(v->myPicture.pixel(10, 10)) > 200);
}

void TestPictureViewer::refusedViewShowsItsMessageAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored"); // false: no such coin
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("icon");
    const QString cannot = QStringLiteral("The stored picture cannot be shown: ");
    const QByteArray deep = TestPictures::deepPng(QSize(200, 100), TestPictures::DeepKind::Rgba);
    const QByteArray eight = encode(halves(200, 100), "PNG");
    const int stop = int(MessageIcon::Stop);
    // clang-format off
    QTest::newRow("empty") << QByteArray() << true << "This coin has no picture to view." << int(MessageIcon::Note);
    QTest::newRow("no picture") << QByteArray(1000, 'x') << true << cannot + "it is no picture that can be read." << stop;
    QTest::newRow("too large, 16 bits") << TestPictures::pngFile(QSize(20000, 15000), 16, 6, QByteArray()) << true << cannot + "it is too large." << stop;
    QTest::newRow("too large, 8 bits") << TestPictures::pngFile(QSize(20000, 15000), 8, 2, QByteArray()) << true << cannot + "it is too large." << stop;
    QTest::newRow("too large, as only its header tells") << TestPictures::bmpHeaders(QSize(100000, 100000)) << true << cannot + "it is too large." << stop;
    QTest::newRow("damaged, 16 bits") << deep.left(deep.size() / 2) << true << cannot + "it is no picture that can be read." << stop;
    QTest::newRow("damaged, 8 bits") << eight.left(eight.size() / 2) << true << cannot + "it is no picture that can be read." << stop;
    QTest::newRow("no such coin") << eight << false << PictureReads::FindingFailed << stop;
    // clang-format on
}

// A view refused (nothing to show, or nothing that can be shown) names why
// in a message that stands alone: no viewer is visible behind it, and the
// viewer is gone after it.
void TestPictureViewer::refusedViewShowsItsMessageAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    QFETCH(int, icon);
    StoredPicture picture = store(bytes);
    QVERIFY(picture.made());
    if (!stored)
        picture.rowId += QStringLiteral("-gone");
    int messages = 0;
    bool viewerBehind = false;
    m_prompts->onMessage = [&](const ScriptedPrompts::Call &) {
        ++messages;
        viewerBehind = viewerBehind || viewerVisible();
    };
    m_prompts->expectMessage(message);
    view(picture);
    QCOMPARE(messages, 1);
    QVERIFY2(!viewerBehind, "a viewer stood behind the message");
    QVERIFY(m_prompts->allAnswered());
    QVERIFY2(m_prompts->messages().first().startsWith(message), qPrintable(m_prompts->messages().first()));
    QCOMPARE(m_prompts->calls.last().icon, icon);
    QVERIFY(!frmBigShow::exists());
}

void TestPictureViewer::somethingElseAtTheDatabasePathIsNamed_data()
{
    NoRegularFile::addRows(); // what stands in the database's place
}

// Something other than a file put at the database's path while the program
// runs is named for what it is, as the picture doors name it; the message
// stands alone, and nothing is read from it.
void TestPictureViewer::somethingElseAtTheDatabasePathIsNamed()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    const StoredPicture picture = store(encode(halves(90, 70), "PNG"), m_folders->path(QStringLiteral("gone.rdb2")));
    QVERIFY(picture.made());
    QVERIFY(QFile::remove(picture.path));
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, picture.path, m_folders->path(QStringLiteral("pipe")), watchdog));
    bool viewerBehind = false;
    m_prompts->onMessage = [&](const ScriptedPrompts::Call &) { viewerBehind = viewerBehind || viewerVisible(); };
    m_prompts->expectMessage(PictureReads::FindingFailed);
    view(picture);
    QVERIFY(m_prompts->allAnswered());
    QCOMPARE(m_prompts->messages(), QStringList{PictureReads::FindingFailed +
                                                QStringLiteral("\nThe coin database \"%1\" could not be read: %2.")
                                                    .arg(QDir::toNativeSeparators(picture.path), reason)});
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY2(!viewerBehind, "a viewer stood behind the message");
    QVERIFY(!frmBigShow::exists());
}

void TestPictureViewer::resizingStretchesThePicture()
{
    frmBigShow *v = frmBigShow::instance();
    v->myPicture = halves(100, 100);
    v->Fit2Screen();
    v->show();
    QVERIFY(QTest::qWaitForWindowExposed(v));
    v->resize(400, 150 + v->menuBar2->sizeHint().height());
    QTRY_COMPARE(v->Canvas1->size(), QSize(400, 150));
    const QImage shot = v->Canvas1->grab().toImage();
    // The shot holds device pixels: the canvas's pixel (x, y) has the device
    // pixel (x * ratio, y * ratio) at its top left.
    const qreal dpr = shot.devicePixelRatio();
    const auto pixelAt = [&shot, dpr](int x, int y) { return shot.pixel(int(x * dpr), int(y * dpr)); };
    QVERIFY(qRed(pixelAt(190, 75)) > 200); // red fills the left half of the new width
    QVERIFY(qBlue(pixelAt(210, 75)) > 200);
    QVERIFY(qBlue(pixelAt(399, 149)) > 200);
}

void TestPictureViewer::exportSavesThePictureAsShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("saved");
    // clang-format off
    QTest::newRow("png, reduced") << "out.png" << QByteArray("png") << QSize(900, 700) << QSize(660, 513);
    QTest::newRow("jpeg, own size") << "out.jpg" << QByteArray("jpeg") << QSize(300, 200) << QSize(300, 200);
    QTest::newRow("bmp") << "out.bmp" << QByteArray("bmp") << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("no extension: png") << "out" << QByteArray("png") << QSize(64, 64) << QSize(64, 64);
    // clang-format on
}

void TestPictureViewer::exportSavesThePictureAsShown()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, picture);
    QFETCH(QSize, saved);
    frmBigShow *v = frmBigShow::instance();
    v->myPicture = halves(picture.width(), picture.height());
    v->Fit2Screen();
    v->show();
    const QSize shownSize = v->size();
    const QImage shown = v->myPicture;
    const QString path = m_folders->path(name);
    m_prompts->answerSaveFile(path);
    v->menuBar2->item(QStringLiteral("mnuExportPicture"))->trigger();
    QCOMPARE(m_prompts->calls.last().typeNames, QStringLiteral("image/png;image/jpeg;image/x-bmp"));
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage written = reader.read();
    QCOMPARE(written.size(), saved);
    QVERIFY(qRed(written.pixel(2, 2)) > 200 && qBlue(written.pixel(saved.width() - 3, 2)) > 200);
    // The viewer stays open with its picture as it was.
    QVERIFY(v->isVisible());
    QCOMPARE(v->size(), shownSize);
    QCOMPARE(v->myPicture, shown);
}

void TestPictureViewer::exportKeepsHalfTransparency_data()
{
    QTest::addColumn<int>("depth"); // of the picture's PNG, 16 or 8 bits a channel
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("tolerance"); // of a channel or the alpha, for rounding
    // clang-format off
    QTest::newRow("8-bit, png") << 8 << "out.png" << QByteArray("png") << 0;
    QTest::newRow("16-bit, png") << 16 << "out.png" << QByteArray("png") << 0;
    QTest::newRow("8-bit, jpeg") << 8 << "out.jpg" << QByteArray("jpeg") << 4;
    QTest::newRow("16-bit, jpeg") << 16 << "out.jpg" << QByteArray("jpeg") << 4;
    QTest::newRow("8-bit, bmp") << 8 << "out.bmp" << QByteArray("bmp") << 1;
    QTest::newRow("16-bit, bmp") << 16 << "out.bmp" << QByteArray("bmp") << 1;
    // clang-format on
}

void TestPictureViewer::exportKeepsHalfTransparency()
{
    QFETCH(int, depth);
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(int, tolerance);
    const QColor gold(200, 150, 50);
    const QImage disc = TestPictures::discWithHalfTransparentEdge(
        QSize(60, 48), depth == 16 ? QImage::Format_RGBA64 : QImage::Format_ARGB32, gold);
    frmBigShow *v = frmBigShow::instance();
    QCOMPARE(QImage::fromData(encode(disc, "PNG")).depth(), depth * 4); // as the picture reader gives it
    const StoredPicture stored = store(encode(disc, "PNG"));
    QVERIFY(stored.made());
    v->readStoredPicture(stored.path, stored.rowId, QStringLiteral("pBigFront"));
    QTRY_VERIFY(!v->reading());
    const QString path = m_folders->path(name);
    m_prompts->answerSaveFile(path);
    v->menuBar2->item(QStringLiteral("mnuExportPicture"))->trigger();
    QImageReader reader(path);
    QCOMPARE(reader.format(), format);
    const QImage written = reader.read();
    QCOMPARE(written.size(), disc.size());
    // PNG keeps each pixel as it is; JPEG and BMP get each pixel blended
    // with white as its alpha says (JPEG as the encoder shapes that blend).
    const bool transparent = format == "png";
    QCOMPARE(written.hasAlphaChannel(), transparent);
    QImage expected = disc.convertToFormat(QImage::Format_ARGB32);
    if (!transparent) {
        for (int y = 0; y < disc.height(); ++y) {
            for (int x = 0; x < disc.width(); ++x) {
                const QRgb own = expected.pixel(x, y);
                const auto blend = [a = qAlpha(own)](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
                expected.setPixel(x, y, qRgb(blend(qRed(own)), blend(qGreen(own)), blend(qBlue(own))));
            }
        }
        if (format == "jpeg")
            expected = QImage::fromData(encode(expected.convertToFormat(QImage::Format_RGB32), "JPEG"));
    }
    int off = 0;
    for (int y = 0; y < disc.height(); ++y) {
        for (int x = 0; x < disc.width(); ++x) {
            const QRgb want = expected.pixel(x, y), seen = written.pixel(x, y);
            off = std::max(off, std::abs(qAlpha(seen) - qAlpha(want)));
            if (qAlpha(want) > 0) // a fully transparent pixel has no colour to keep
                off = std::max({off, std::abs(qRed(seen) - qRed(want)), std::abs(qGreen(seen) - qGreen(want)),
                                std::abs(qBlue(seen) - qBlue(want))});
        }
    }
    QVERIFY2(off <= tolerance, qPrintable(QStringLiteral("a pixel %1 off").arg(off)));
}

void TestPictureViewer::everyPictureKindAsItsRgbaCopy_data()
{
    QTest::addColumn<TestPictures::PictureKind>("kind");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("reduced");
    // More than twice the screen each way: reduced to less than half.
    const QSize own(60, 48), big(1600, 1200);
    for (const TestPictures::PictureKind &kind : TestPictures::everyPictureKind()) {
        const QByteArray name = kind.name().toUtf8();
        QTest::addRow("%s, at its own size", name.constData()) << kind << own << false;
        QTest::addRow("%s, below half", name.constData()) << kind << big << true;
    }
}

// A picture of any kind, stored in a coin, is shown and exported as the
// 8-bit RGBA file of the same pixels is: the picture fitted to the screen, the canvas that shows
// it, and the files written from it (PNG with its transparency, JPEG and
// BMP over white). Its band keeps its half opacity, its opaque band stays
// opaque.
void TestPictureViewer::everyPictureKindAsItsRgbaCopy()
{
    QFETCH(TestPictures::PictureKind, kind);
    QFETCH(QSize, picture);
    QFETCH(bool, reduced);
    const QList<QString> exports = {QStringLiteral("out.png"), QStringLiteral("out.jpg"), QStringLiteral("out.bmp")};
    const QSize fitted = CoinPictures::fitToScreen(picture, QSize(800, 600)).size;
    QCOMPARE(fitted != picture, reduced);
    struct Viewed {
        QImage picture, canvas;
        QList<QImage> written;
    };
    const auto viewed = [&](const QByteArray &file, const QString &prefix) {
        Viewed seen;
        const StoredPicture stored = store(file);
        if (!stored.made())
            return seen;
        frmBigShow *v = frmBigShow::instance();
        v->readStoredPicture(stored.path, stored.rowId, QStringLiteral("pBigFront"));
        // The picture may be read after the call returns.
        if (!QTest::qWaitFor([v] { return !v->myPicture.isNull(); }))
            return seen;
        v->Fit2Screen();
        v->show();
        if (!QTest::qWaitForWindowExposed(v) || !QTest::qWaitFor([&] { return v->myPicture.size() == fitted; }))
            return seen;
        seen.picture = v->myPicture;
        seen.canvas = v->Canvas1->grab().toImage(); // in device pixels
        for (const QString &name : exports) {
            const QString path = m_folders->path(prefix + name);
            m_prompts->answerSaveFile(path);
            v->menuBar2->item(QStringLiteral("mnuExportPicture"))->trigger();
            seen.written.append(QImage(path));
        }
        frmBigShow::destroyInstance();
        return seen;
    };
    const Viewed own = viewed(TestPictures::stripesFile(kind, picture), QStringLiteral("kind "));
    const Viewed copy = viewed(TestPictures::rgbaFile(TestPictures::stripes(kind, picture)), QStringLiteral("rgba "));
    QCOMPARE(own.picture.size(), fitted);
    QCOMPARE(copy.picture.size(), fitted);
    QString apart = TestPictures::furthestPixelApart(own.picture, copy.picture, 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("shown: ") + apart));
    apart = TestPictures::furthestPixelApart(own.canvas, copy.canvas, 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("on the canvas: ") + apart));
    // The band's middle, blended with white; the opaque band's, opaque.
    const auto middle = [&](const QImage &image, TestPictures::Stripe stripe) {
        return image.copy(0, TestPictures::middleOf(fitted, stripe), fitted.width(), 1);
    };
    const auto filled = [&](const QColor &colour) {
        QImage row(fitted.width(), 1, QImage::Format_ARGB32);
        row.fill(colour);
        return row;
    };
    const QImage blended = CoinPictures::overWhite(own.picture, fitted);
    apart = TestPictures::furthestPixelApart(middle(blended, TestPictures::Stripe::Band),
                                             filled(TestPictures::bandOverWhite(kind)), 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the band's middle over white: ") + apart));
    apart = TestPictures::furthestPixelApart(middle(own.picture, TestPictures::Stripe::OpaqueBand),
                                             filled(TestPictures::opaqueBandColour(kind)), 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the opaque band's middle: ") + apart));
    QCOMPARE(own.written.size(), exports.size());
    QCOMPARE(copy.written.size(), exports.size());
    for (const int i : {0, 2}) { // PNG and BMP, which keep every pixel as written
        QCOMPARE(own.written.at(i).size(), fitted);
        apart = TestPictures::furthestPixelApart(own.written.at(i), copy.written.at(i), 3);
        QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("exported to %1: ").arg(exports.at(i)) + apart));
    }
    // JPEG turns pictures 3 apart into files up to 7 apart: the JPEG file
    // is the BMP file's picture (the picture over white) as the encoder
    // writes it.
    apart = TestPictures::furthestPixelApart(own.written.at(1), QImage::fromData(encode(own.written.at(2), "JPEG")), 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("exported to out.jpg: ") + apart));
}

void TestPictureViewer::exportCancelledDoesNothing()
{
    frmBigShow *v = frmBigShow::instance();
    v->myPicture = halves(50, 50);
    m_prompts->answerSaveFile(QString());
    QVERIFY(!v->_mnuExportPicture_Action());
    QCOMPARE(QDir(m_folders->path(QString())).entryList(QDir::Files), QStringList());
}

void TestPictureViewer::exportThatFailsSaysSo()
{
    frmBigShow *v = frmBigShow::instance();
    v->myPicture = halves(50, 50);
    m_prompts->answerSaveFile(m_folders->path(QStringLiteral("no such folder/out.png")));
    m_prompts->expectMessage(QStringLiteral("could not be saved"));
    v->_mnuExportPicture_Action();
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
}

void TestPictureViewer::exportToALinkToAPipeLeavesItAsItIs()
{
    // A target that leads to something other than a regular file is
    // refused, named in the message; nothing takes the pipe's place.
    const QString pipe = m_folders->path(QStringLiteral("pipe"));
    const QString target = m_folders->path(QStringLiteral("out.png"));
    QVERIFY(TestFiles::makePipe(pipe));
    QVERIFY(QFile::link(pipe, target));
    frmBigShow *v = frmBigShow::instance();
    v->myPicture = halves(50, 50);
    m_prompts->answerSaveFile(target);
    m_prompts->expectMessage(QStringLiteral("could not be saved"));
    v->menuBar2->item(QStringLiteral("mnuExportPicture"))->trigger();
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(m_prompts->messages().first(),
             QStringLiteral("The picture could not be saved as \"out.png\".\n\"%1\": A named pipe, not a regular file")
                 .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    const QString change = TestFiles::linkToPipeChange(target, pipe);
    QVERIFY2(change.isEmpty(), qPrintable(change));
}

void TestPictureViewer::closing_data()
{
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Close item") << "item";
    QTest::newRow("Ctrl+W") << "key";
    QTest::newRow("close box") << "box";
    // clang-format on
}

void TestPictureViewer::closing()
{
    QFETCH(QString, how);
    QPointer<frmBigShow> shown;
    const StoredPicture stored = store(encode(halves(900, 700), "JPEG"));
    QVERIFY(stored.made());
    ShellTest::onNextModal(m_guard, [how, &shown](QDialog *dialog) {
        auto *v = qobject_cast<frmBigShow *>(dialog);
        QVERIFY(v);
        shown = v;
        QTRY_VERIFY(!v->reading());
        QTRY_COMPARE(v->Canvas1->size(), QSize(660, 513));
        if (how == QLatin1String("item"))
            v->menuBar2->item(QStringLiteral("mnuClose"))->trigger();
        else if (how == QLatin1String("key")) {
            QVERIFY(QTest::qWaitForWindowActive(v));
            QTest::keySequence(v, QKeySequence(Qt::CTRL | Qt::Key_W));
        } else {
            v->close();
        }
        QVERIFY(!v->isVisible()); // closed at once, not by the test's safety net
    });
    view(stored);
    QVERIFY(shown.isNull()); // closing ended that viewer
    QVERIFY(!frmBigShow::exists());
    frmBigShow *next = frmBigShow::instance();
    QVERIFY(next->myPicture.isNull());
}

// ------------------------------------------------- a picture being read

using PictureReadWaits::PaintCounter;
using PictureReadWaits::readsEnded;

namespace {

// The colours a picture holds, counted up to `most`.
int colours(const QImage &picture, int most)
{
    QSet<QRgb> seen;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height() && seen.size() < most; ++y)
        for (int x = 0; x < argb.width() && seen.size() < most; ++x)
            seen.insert(argb.pixel(x, y));
    return int(seen.size());
}

} // namespace

// While its picture is read (held at the tests' gate) the viewer is open at
// its first size, says that it reads, takes a resize and paints; Export
// Picture is off. Then the picture arrives, fitted.
void TestPictureViewer::viewerAnswersWhileAPictureIsRead()
{
    const StoredPicture stored = store(TestPictures::deepPng(QSize(900, 700), TestPictures::DeepKind::Rgb));
    QVERIFY(stored.made());
    PictureReads::Testing::closeGate();
    bool checked = false;
    ShellTest::onNextModal(m_guard, [&checked](QDialog *dialog) {
        auto *v = qobject_cast<frmBigShow *>(dialog);
        QVERIFY(v);
        QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
        QVERIFY(v->reading());
        QVERIFY(v->myPicture.isNull());
        QTRY_COMPARE(v->Canvas1->size(), QSize(300, 300));
        QAction *exportItem = v->menuBar2->item(QStringLiteral("mnuExportPicture"));
        QVERIFY(!exportItem->isEnabled());
        QVERIFY(!v->_mnuExportPicture_Action());                // no dialog, no failure
        QVERIFY(colours(v->Canvas1->grab().toImage(), 2) == 2); // its words on the canvas
        PaintCounter painted(v->Canvas1);
        v->resize(400, 300 + v->menuBar2->sizeHint().height());
        QTRY_COMPARE(v->Canvas1->size(), QSize(400, 300));
        QTRY_VERIFY(painted.paints > 0);

        PictureReads::Testing::openGate();
        QTRY_VERIFY(!v->reading());
        QCOMPARE(v->myPicture.size(), QSize(660, 513));
        QTRY_COMPARE(v->Canvas1->size(), QSize(660, 513));
        QVERIFY(exportItem->isEnabled());
        QVERIFY(colours(v->Canvas1->grab().toImage(), 100) == 100); // the photograph's gradients
        checked = true;
        v->close();
    });
    view(stored);
    QVERIFY(checked);
    QVERIFY(!frmBigShow::exists());
    QVERIFY(m_prompts->messages().isEmpty());
}

void TestPictureViewer::closeDuringAReadWaitsForNothing_data()
{
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Close item") << "item";
    QTest::newRow("Ctrl+W") << "key";
    QTest::newRow("close box") << "box";
    // clang-format on
}

// Closed while its picture is read, held at the gate, the viewer goes at
// once (a close that waited for the read would never return here); the
// read's late end says nothing.
void TestPictureViewer::closeDuringAReadWaitsForNothing()
{
    QFETCH(QString, how);
    const StoredPicture stored = store(encode(halves(900, 700), "PNG"));
    QVERIFY(stored.made());
    PictureReads::Testing::closeGate();
    bool closed = false;
    ShellTest::onNextModal(m_guard, [how, &closed](QDialog *dialog) {
        auto *v = qobject_cast<frmBigShow *>(dialog);
        QVERIFY(v);
        QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
        if (how == QLatin1String("item")) {
            v->menuBar2->item(QStringLiteral("mnuClose"))->trigger();
        } else if (how == QLatin1String("key")) {
            QVERIFY(QTest::qWaitForWindowActive(v));
            QTest::keySequence(v, QKeySequence(Qt::CTRL | Qt::Key_W));
        } else {
            v->close();
        }
        closed = !v->isVisible();
    });
    view(stored);
    QVERIFY(closed);
    QVERIFY(!frmBigShow::exists());
    QCOMPARE(ParallelWork::workLetGo(), 1); // still held, let go
    PictureReads::Testing::openGate();
    QVERIFY(readsEnded());
    QVERIFY(!frmBigShow::exists());
    QVERIFY(m_prompts->messages().isEmpty());
}

// A picture given while another is read overtakes it: the viewer shows the
// last one given, whichever read ends first.
void TestPictureViewer::newerPictureOvertakesARead()
{
    const StoredPicture older = store(encode(halves(900, 700), "PNG"));
    const StoredPicture newer = store(encode(halves(300, 200), "JPEG"));
    QVERIFY(older.made() && newer.made());
    frmBigShow *v = frmBigShow::instance();
    PictureReads::Testing::closeGate();
    v->readStoredPicture(older.path, older.rowId, QStringLiteral("pBigFront"));
    v->readStoredPicture(newer.path, newer.rowId, QStringLiteral("pBigFront"));
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 2);
    PictureReads::Testing::openGate();
    QTRY_VERIFY(!v->reading());
    QVERIFY(readsEnded());
    QCOMPARE(v->myPicture.size(), QSize(300, 200));
    QVERIFY(m_prompts->messages().isEmpty());
    QCOMPARE(PictureReads::Testing::mostTextsHeld(), 1);
}

using Step = PictureReads::Testing::Step;

void TestPictureViewer::closedAtAStepTheReadStopsAtTheNext_data()
{
    QTest::addColumn<int>("closedAt"); // a Step
    QTest::addColumn<int>("next");
    QTest::addColumn<int>("textHeld"); // while the read is held at the step
    // clang-format off
    QTest::newRow("before the row is read") << int(Step::Start) << int(Step::RowRead) << 0;
    QTest::newRow("after the row is read") << int(Step::RowRead) << int(Step::TextDecoded) << 1;
    QTest::newRow("after the text is decoded") << int(Step::TextDecoded) << int(Step::PictureRead) << 0;
    // clang-format on
}

// A viewer closed while its stored read is held at a step: the read stops
// at the next step, without going on to it, and lets its text go.
void TestPictureViewer::closedAtAStepTheReadStopsAtTheNext()
{
    QFETCH(int, closedAt);
    QFETCH(int, next);
    QFETCH(int, textHeld);
    const StoredPicture stored = store(TestPictures::deepPng(QSize(900, 700), TestPictures::DeepKind::Rgb));
    QVERIFY(stored.made());
    PictureReads::Testing::resetCounts();
    PictureReads::Testing::closeGate(Step(closedAt));
    bool held = false;
    ShellTest::onNextModal(m_guard, [&](QDialog *dialog) {
        QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
        QCOMPARE(PictureReads::Testing::textsHeld(), textHeld);
        held = true;
        dialog->close();
    });
    view(stored);
    QVERIFY(held);
    QVERIFY(!frmBigShow::exists());
    QCOMPARE(ParallelWork::workLetGo(), 1); // held, let go
    PictureReads::Testing::openGate();
    QVERIFY(readsEnded());
    QCOMPARE(PictureReads::Testing::readsThatReached(Step(closedAt)), 1);
    QCOMPARE(PictureReads::Testing::readsThatReached(Step(next)), 0);
    QCOMPARE(PictureReads::Testing::textsHeld(), 0);
    QVERIFY(m_prompts->messages().isEmpty());
}

// Two views in a row, the first closed while its read holds the stored
// text: the second read waits for the first to end (it stops, having been
// let go), so no two reads ever hold a text at once; the second picture
// shows.
void TestPictureViewer::twoViewsInARowNeverHoldTwoTexts()
{
    const StoredPicture first = store(TestPictures::deepPng(QSize(900, 700), TestPictures::DeepKind::Rgb));
    const StoredPicture second = store(encode(halves(300, 200), "PNG"));
    QVERIFY(first.made() && second.made());
    PictureReads::Testing::resetCounts();
    PictureReads::Testing::closeGate(Step::RowRead);
    ShellTest::onNextModal(m_guard, [](QDialog *dialog) {
        QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
        QCOMPARE(PictureReads::Testing::textsHeld(), 1);
        dialog->close();
    });
    view(first);
    QSize seen;
    ShellTest::onNextModal(m_guard, [&seen](QDialog *dialog) {
        auto *v = qobject_cast<frmBigShow *>(dialog);
        QVERIFY(v);
        // The second read waits for its turn (or, were it not to, stands
        // at the gate with its text beside the first).
        QTRY_VERIFY(PictureReads::Testing::readsWaitingTheirTurn() == 1 || PictureReads::Testing::readsAtGate() == 2);
        PictureReads::Testing::openGate();
        QTRY_VERIFY(!v->reading());
        seen = v->myPicture.size();
        v->close();
    });
    view(second);
    QVERIFY(readsEnded());
    QCOMPARE(PictureReads::Testing::mostTextsHeld(), 1);
    QCOMPARE(seen, QSize(300, 200));
    QCOMPARE(PictureReads::Testing::readsThatReached(Step::TextDecoded), 1); // the second read's only
    QVERIFY(m_prompts->messages().isEmpty());
}

void TestPictureViewer::storedTextIsDecodedWithThePicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("stored");     // false: no such coin
    QTest::addColumn<QSize>("shown");     // invalid: nothing is shown
    QTest::addColumn<QString>("message"); // the start of what the user is told ("" nothing)
    QTest::addColumn<int>("icon");
    QByteArray exifFirst = encode(halves(900, 700), "JPEG");
    // A JPEG whose header comes after 100 KB of an application's own data.
    QByteArray padding("\xff\xe9", 2);
    padding += char(0xff);
    padding += char(0xfe);
    padding += QByteArray(65532, 'p');
    exifFirst.insert(2, padding + padding);
    const QString noPicture =
        QStringLiteral("The stored picture cannot be shown: it is no picture that can be read.\n");
    const int stop = int(MessageIcon::Stop);
    // clang-format off
    QTest::newRow("PNG") << encode(halves(900, 700), "PNG") << true << QSize(660, 513) << QString() << -1;
    QTest::newRow("16-bit PNG") << TestPictures::deepPng(QSize(300, 200), TestPictures::DeepKind::Rgba) << true << QSize(300, 200) << QString() << -1;
    QTest::newRow("header beyond the first 64 KB") << exifFirst << true << QSize(660, 513) << QString() << -1;
    QTest::newRow("no picture") << QByteArray(200000, 'x') << true << QSize() << noPicture << stop;
    QTest::newRow("empty") << QByteArray() << true << QSize() << QStringLiteral("This coin has no picture to view.") << int(MessageIcon::Note);
    QTest::newRow("no such coin") << encode(halves(90, 70), "PNG") << false << QSize() << QStringLiteral("Error finding picture.") << stop;
    // clang-format on
}

// A coin's stored picture: the viewer opens at once, and the row is read,
// its text decoded and the picture read on the read's thread (held here at
// the gate until the viewer is open), on a connection of its own.
void TestPictureViewer::storedTextIsDecodedWithThePicture()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, stored);
    QFETCH(QSize, shown);
    QFETCH(QString, message);
    QFETCH(int, icon);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pictures.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    QString rowId;
    {
        CoinDatabase db(path);
        QVERIFY(db.connect());
        rowId = TestDatabases::addCoin(db, 1, QStringLiteral("1921"));
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET PhotoFront = '1', pBigFront = ? WHERE RowID = ?"),
                           {CoinPictures::pictureText(bytes), rowId}));
    }
    if (!stored)
        rowId += QStringLiteral("-gone");
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    PictureReads::Testing::closeGate();
    QSize seen;
    bool openedBeforeTheRead = false;
    ShellTest::onNextModal(m_guard, [&](QDialog *dialog) {
        auto *v = qobject_cast<frmBigShow *>(dialog);
        QVERIFY(v);
        QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
        openedBeforeTheRead = v->isVisible() && v->reading();
        PictureReads::Testing::openGate();
        QTRY_VERIFY(!v->reading());
        if (!v->myPicture.isNull())
            seen = v->myPicture.size();
        if (v->isVisible())
            v->close(); // a viewer with nothing to show has closed itself
    });
    frmBigShow::ShowStoredPicture(path, rowId, QStringLiteral("pBigFront"));
    QVERIFY(openedBeforeTheRead);
    QCOMPARE(seen, shown);
    QVERIFY(!frmBigShow::exists());
    QVERIFY(m_prompts->allAnswered());
    if (message.isEmpty()) {
        QVERIFY(m_prompts->messages().isEmpty());
    } else {
        QCOMPARE(m_prompts->messages().size(), 1);
        QVERIFY2(m_prompts->messages().first().startsWith(message), qPrintable(m_prompts->messages().first()));
        QCOMPARE(m_prompts->calls.last().icon, icon);
    }
}

void TestPictureViewer::pictureThatCannotBeReadSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("outOfMemory");
    QTest::addColumn<QString>("message");
    const QString tooLarge = QStringLiteral(
        "The stored picture cannot be shown: it is too large.\nThe picture is 20000 by 15000 pixels (300.0 "
        "megapixels), more than the 200 megapixels a picture may have.");
    const QByteArray deep = TestPictures::deepPng(QSize(200, 100), TestPictures::DeepKind::Rgba);
    // clang-format off
    QTest::newRow("16 bits, too large") << TestPictures::pngFile(QSize(20000, 15000), 16, 6, QByteArray()) << false << tooLarge;
    QTest::newRow("8 bits, too large") << TestPictures::pngFile(QSize(20000, 15000), 8, 2, QByteArray()) << false << tooLarge;
    QTest::newRow("16 bits, cut short") << deep.left(deep.size() / 2) << false << "The stored picture cannot be shown: it is no picture that can be read.\nThe picture's file is damaged (The file ends before its picture does).";
    QTest::newRow("no memory left") << deep << true << "There was not enough memory to finish. Nothing was changed.";
    // clang-format on
}

// A stored picture whose header reads but whose picture does not is named
// in a message with the reason (a picture too large with its size), and
// the viewer closes; a read that finds no memory left says so.
void TestPictureViewer::pictureThatCannotBeReadSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, outOfMemory);
    QFETCH(QString, message);
    if (outOfMemory)
        ParallelWork::Testing::failJob(1);
    const StoredPicture stored = store(bytes);
    QVERIFY(stored.made());
    m_prompts->expectMessage(message);
    view(stored);
    QVERIFY(m_prompts->allAnswered());
    QCOMPARE(m_prompts->messages(), QStringList{message});
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(!frmBigShow::exists());
}

// The scale that the environment asks for (QT_SCALE_FACTOR times the first
// of QT_SCREEN_SCALE_FACTORS, given alone or as name=factor); 1 when none.
double environmentScale()
{
    double scale = 1;
    bool ok = false;
    const double all = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (ok && all > 0)
        scale *= all;
    QString first = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS").section(QLatin1Char(';'), 0, 0);
    first = first.section(QLatin1Char('='), -1);
    const double screen = first.toDouble(&ok);
    if (ok && screen > 0)
        scale *= screen;
    return scale;
}

// The viewer fits pictures to the screen: the tests run on one screen of 800
// by 600 pixels, the size the worked examples of the fit use, at the device
// pixel ratio the environment asks for (a scaled screen has as many more
// device pixels).
int main(int argc, char **argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    const double scale = environmentScale();
    file.write(QStringLiteral(R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": %1, "height": %2,
                   "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(qRound(800 * scale))
                   .arg(qRound(600 * scale))
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestPictureViewer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_pictureviewer.moc"
