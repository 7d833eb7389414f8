// Failed file writes, a database file taken away under the program, and
// very large pictures: every failure names the file and the system's
// reason, and large pictures are read. The full and read-only disks are
// small memory file systems of the test's own (see ScratchMounts).
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "editor/CoinPictures.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "ScratchMounts.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <functional>

namespace {

enum class Place { FullDisk, ReadOnlyDisk, UnderAFile };
enum class Write { TextExport, XmlExport, PrintToPdf, Backup };
enum class Export { Csv, Text, Html, Xml, Pdf, Picture };
// What happens to the open database file under the program.
enum class TakenAway { Deleted, MovedAway, ReplacedByAnother, ReplacedByACopy };

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    return writer.write(image) ? bytes : QByteArray();
}

// A colour picture of the size, stored in the format: drawn in 256 colours
// so that making it needs a quarter of the memory that reading it whole does.
QByteArray largePicture(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << qRgb(i, 255 - i, (i * 7) % 256);
    image.setColorTable(colours);
    for (int y = 0; y < height; ++y)
        std::memset(image.scanLine(y), (y * 256) / height, size_t(width));
    return encoded(image, format);
}

// A picture of noise: its PNG form is about as large as its pixels.
QByteArray noisePicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(29);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return encoded(image, "PNG");
}

// The XML export from the File menu, its note answered, written to `target`;
// `message` is the failure expected.
void exportXmlTo(Window1 *w, ScriptedPrompts &prompts, const QString &target, const QString &message)
{
    prompts.expectMessage(QStringLiteral("Please Note"));
    prompts.answerSaveFile(target);
    prompts.expectMessage(message);
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportDBasXML")));
}

// Print List to a PDF file at `target`; `message` is the failure expected.
void printListTo(Window1 *w, ScriptedPrompts &prompts, const QString &target, const QString &message)
{
    prompts.printerChoice = [target](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target);
    };
    prompts.answerPageSetup(true);
    prompts.answerPrint(true);
    prompts.expectMessage(message);
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
}

// The coin database `full` on the small full disk of the scratch mounts,
// made while the disk has room for it alone, with what `fill` stores; the
// disk is full again once it is made. False when it could not be made.
bool makeFullDatabase(const QString &full, const std::function<void(CoinDatabase &)> &fill)
{
    const QString folder = QFileInfo(full).path();
    if (!QFile::remove(folder + QStringLiteral("/filler"))) // room for the database alone
        return false;
    TestDatabases::make(full, TestDatabases::Form::Current);
    {
        CoinDatabase db(full);
        if (!db.connect())
            return false;
        fill(db);
    }
    ScratchMounts::fillUp(folder);
    return true;
}

// Lets the full database go and removes it; the disk is full again for
// whatever comes next.
void removeFullDatabase(const QString &full)
{
    Module1::CoinDB.reset();
    for (const QString &suffix : {QString(), QStringLiteral("-journal")})
        QFile::remove(full + suffix);
    ScratchMounts::fillUp(QFileInfo(full).path());
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Export)
Q_DECLARE_METATYPE(TakenAway)

class TestFileFailures : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedWriteNamesFileAndReason_data();
    void failedWriteNamesFileAndReason();
    void partWrittenFileNamesReason_data();
    void partWrittenFileNamesReason();
    void fullDiskChangeNamesTheDatabase();
    void fullDiskSaveOfTheEditorNamesTheDatabase_data();
    void fullDiskSaveOfTheEditorNamesTheDatabase();
    void deletedDatabaseIsNamed();
    void databaseTakenAwayIsNamed_data();
    void databaseTakenAwayIsNamed();
    void largePicturesAreRead_data();
    void largePicturesAreRead();

private:
    QString m_target;
    std::unique_ptr<QObject> m_guard;
};

void TestFileFailures::initTestCase()
{
    FileTypes::_Initialize();
}

void TestFileFailures::init()
{
    setUpWindowTest();
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    TestDatabases::addCoin(db, 3, QStringLiteral("1909"), QStringLiteral("S"), QStringLiteral("kept"));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

void TestFileFailures::cleanup()
{
    m_guard.reset();
    frmBigShow::destroyInstance();
    m_prompts->printerChoice = nullptr;
    tearDownWindowTest();
}

void TestFileFailures::failedWriteNamesFileAndReason_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("message");
    const struct {
        const char *name;
        Write write;
        const char *message;
    } writes[] = {
        {"text export", Write::TextExport, "Error creating file."},
        {"XML export", Write::XmlExport, "Error creating file."},
        {"print to PDF", Write::PrintToPdf, "Unable to print."},
        {"backup", Write::Backup, "Unable to back up the coin database."},
    };
    const struct {
        const char *name;
        Place place;
    } places[] = {
        {"full disk", Place::FullDisk}, {"read-only disk", Place::ReadOnlyDisk}, {"under a file", Place::UnderAFile}};
    for (const auto &p : places)
        for (const auto &w : writes)
            QTest::addRow("%s, %s", w.name, p.name) << p.place << w.write << QString::fromLatin1(w.message);
}

void TestFileFailures::failedWriteNamesFileAndReason()
{
    QFETCH(Place, place);
    QFETCH(Write, write);
    QFETCH(QString, message);

    QString folder, reason;
    switch (place) {
    case Place::FullDisk:
        folder = ScratchMounts::fullFolder();
        reason = QStringLiteral("No space left on device");
        break;
    case Place::ReadOnlyDisk:
        folder = ScratchMounts::readOnlyFolder();
        reason = QStringLiteral("Read-only file system");
        break;
    case Place::UnderAFile:
        folder = m_folders->path(QStringLiteral("a file"));
        QVERIFY(TestFiles::writeBytes(folder, "not a folder"));
        reason = QStringLiteral("Not a directory");
        break;
    }
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString target = folder + QStringLiteral("/written.out");

    Window1 *w = openMainWindow(ViewType::Collection);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    switch (write) {
    case Write::TextExport:
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(message);
        QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportText")));
        break;
    case Write::XmlExport:
        exportXmlTo(w, *m_prompts, target, message);
        break;
    case Write::PrintToPdf:
        printListTo(w, *m_prompts, target, message);
        break;
    case Write::Backup:
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(message);
        w->invokeMenuHandler(QStringLiteral("mnuBackup"));
        break;
    }
    const QString shown = m_prompts->calls.last().text;
    const QStringList lines = shown.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), message);
    QCOMPARE(lines.at(1), QLatin1Char('"') + QDir::toNativeSeparators(target) + QStringLiteral("\": ") + reason);
    QVERIFY(!QFileInfo::exists(target));
    // Nothing half-written is left beside it either.
    if (place != Place::UnderAFile)
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 place == Place::FullDisk ? QStringList{QStringLiteral("filler")} : QStringList());
}

void TestFileFailures::partWrittenFileNamesReason_data()
{
    QTest::addColumn<Export>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("comma-separated export") << Export::Csv << "written.csv" << "Error creating file.";
    QTest::newRow("text export") << Export::Text << "written.txt" << "Error creating file.";
    QTest::newRow("web page export") << Export::Html << "written.html" << "Error creating file.";
    QTest::newRow("XML export") << Export::Xml << "written.xml" << "Error creating file.";
    QTest::newRow("print to PDF") << Export::Pdf << "written.pdf" << "Unable to print.";
    QTest::newRow("picture export") << Export::Picture << "written.png" << "The picture could not be saved as \"written.png\".";
    // clang-format on
}

// A disk with a few KB left takes the first part of a file and then none:
// the message names the system's reason, never "Unknown error".
void TestFileFailures::partWrittenFileNamesReason()
{
    QFETCH(Export, kind);
    QFETCH(QString, name);
    QFETCH(QString, message);
    const QString folder = ScratchMounts::nearlyFullFolder();
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString target = folder + QLatin1Char('/') + name;
    {
        // Enough coins that every export is larger than the room left.
        CoinDatabase db(m_db);
        QVERIFY(db.connect());
        DatabaseTransaction transaction(db);
        for (int i = 0; i < 300; ++i)
            TestDatabases::addCoin(db, 3, QString::number(1800 + i), QStringLiteral("Philadelphia, struck twice"),
                                   QStringLiteral("a coin of the long list"));
        QVERIFY(transaction.commit());
    }
    Window1 *w = openMainWindow(ViewType::Collection);
    QCOMPARE(w->ListBox1->ListCount(), 301);
    m_guard = std::make_unique<QObject>();
    switch (kind) {
    case Export::Csv:
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(message);
        ShellTest::onNextModal(m_guard.get(),
                               [](QDialog *dialog) { WindowSteps::chooseSeparator(dialog, 0, QString()); });
        QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExport")));
        break;
    case Export::Text:
    case Export::Html:
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(message);
        QVERIFY(w->invokeMenuHandler(kind == Export::Text ? QStringLiteral("mnuExportText")
                                                          : QStringLiteral("mnuExportHTML")));
        break;
    case Export::Xml:
        exportXmlTo(w, *m_prompts, target, message);
        break;
    case Export::Pdf:
        printListTo(w, *m_prompts, target, message);
        break;
    case Export::Picture: {
        frmBigShow *viewer = frmBigShow::instance();
        viewer->myPicture = QImage::fromData(noisePicture(160, 120)); // as read
        QVERIFY(!viewer->myPicture.isNull());
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(message);
        QVERIFY(!viewer->_mnuExportPicture_Action());
        break;
    }
    }
    const QStringList lines = m_prompts->calls.last().text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), message);
    QCOMPARE(lines.at(1),
             QLatin1Char('"') + QDir::toNativeSeparators(target) + QStringLiteral("\": No space left on device"));
    // Neither the file nor a part of it is left; the room is free again.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("filler")});
}

// A change that the database's full disk refuses names the file and the
// system's reason, never SQLite's "database or disk is full" alone; nothing
// is changed.
void TestFileFailures::fullDiskChangeNamesTheDatabase()
{
    const QString folder = ScratchMounts::fullFolder();
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString full = folder + QStringLiteral("/full.rdb2");
    const auto restore = qScopeGuard([&] {
        Window1::destroyInstance();
        removeFullDatabase(full);
    });
    QVERIFY(makeFullDatabase(full, [](CoinDatabase &db) {
        for (int i = 0; i < 3; ++i)
            TestDatabases::addCoin(db, 3, QString::number(1909 + i), QStringLiteral("S"), QStringLiteral("kept"));
    }));
    Module1::CoinDB = std::make_unique<CoinDatabase>(full);

    Window1 *w = openMainWindow(ViewType::Collection);
    QCOMPARE(w->ListBox1->ListCount(), 3);
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(QStringLiteral("Nothing was deleted: "));
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    const QString shown = m_prompts->calls.last().text;
    QCOMPARE(shown, QStringLiteral("Nothing was deleted: The coin database \"%1\" could not be written: No space left "
                                   "on device.")
                        .arg(QDir::toNativeSeparators(full)));
    QCOMPARE(shown.count(full), 1);
    QCOMPARE(w->ListBox1->ListCount(), 3);
    CoinDatabase look(full);
    QVERIFY(look.connect(true));
    QCOMPARE(TestDatabases::column(look, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"3"});
}

void TestFileFailures::fullDiskSaveOfTheEditorNamesTheDatabase_data()
{
    QTest::addColumn<int>("mode"); // the editor's: add, edit, move
    QTest::newRow("Add") << int(EditMode::Add);
    QTest::newRow("Edit") << int(EditMode::Edit);
    QTest::newRow("Move to Collection") << int(EditMode::Move);
}

// The editor's save that the database's full disk refuses says what Edit
// Cell and Delete say: the file and the system's reason, with no step
// number and never SQLite's "database or disk is full". Nothing is changed
// and the form keeps what was typed.
void TestFileFailures::fullDiskSaveOfTheEditorNamesTheDatabase()
{
    QFETCH(int, mode);
    const QString folder = ScratchMounts::fullFolder();
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString full = folder + QStringLiteral("/full.rdb2");
    const auto restore = qScopeGuard([&] {
        frmAddCoin::destroyInstance();
        removeFullDatabase(full);
    });
    const QString stored = QStringLiteral("SELECT Year || Mint || Grade FROM Coins");
    QString rowId;
    QStringList before;
    QVERIFY(makeFullDatabase(full, [&](CoinDatabase &db) {
        rowId = TestDatabases::addCoin(db, 3, QStringLiteral("1909"), QStringLiteral("S"), QStringLiteral("kept"));
        before = TestDatabases::column(db, stored);
    }));
    Module1::CoinDB = std::make_unique<CoinDatabase>(full);
    QVERIFY(Module1::CoinDB->connect());

    Module1::AddEditMode = mode;
    Module1::EditRowID = mode == EditMode::Edit ? rowId : QString();
    Module1::MoveEntry = {2, QStringLiteral("1900"), QStringLiteral("O"), QStringLiteral("wish")};
    frmAddCoin *e = frmAddCoin::instance();
    e->show();
    QVERIFY(QTest::qWaitForWindowExposed(e));
    e->PopupMenu1->setCurrentIndex(2);
    e->EditField1->setText(QStringLiteral("1921"));
    e->EditField4->setText(QStringLiteral("MS"));
    const QString expected = QStringLiteral("The coin database \"%1\" could not be written: No space left on device.")
                                 .arg(QDir::toNativeSeparators(full));
    m_prompts->expectMessage(QStringLiteral("The coin database"));
    e->PushButton1->click();
    QCOMPARE(m_prompts->messages(), QStringList{expected});
    QVERIFY(e->isVisible());
    QVERIFY(!e->coinStored());
    QCOMPARE(Module1::AddEditMode, mode); // a move that failed is still a move
    QCOMPARE(e->EditField1->text(), QStringLiteral("1921"));
    QCOMPARE(e->EditField4->text(), QStringLiteral("MS"));
    CoinDatabase look(full);
    QVERIFY(look.connect(true));
    QCOMPARE(TestDatabases::column(look, stored), before);
}

void TestFileFailures::deletedDatabaseIsNamed()
{
    Window1 *w = openMainWindow(ViewType::Collection);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QVERIFY(QFile::remove(m_db));
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(QStringLiteral("Nothing was deleted: "));
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    QCOMPARE(m_prompts->calls.last().text,
             QStringLiteral("Nothing was deleted: The coin database \"%1\" was moved, replaced or deleted.")
                 .arg(QDir::toNativeSeparators(m_db)));
    // The list still shows the coin the open file holds.
    QCOMPARE(w->ListBox1->ListCount(), 1);

    // A file moved away is reported the same way.
    const QString moved = m_folders->path(QStringLiteral("moved.rdb2"));
    TestDatabases::make(m_db, TestDatabases::Form::Current);
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    QVERIFY(QFile::rename(m_db, moved));
    QVERIFY(!db.execute(QStringLiteral("DELETE FROM Coins")));
    QCOMPARE(db.errorMessage(), CoinDatabase::movedMessage(m_db));
    // A file still in its place keeps SQLite's own text.
    CoinDatabase there(moved);
    QVERIFY(there.connect());
    QVERIFY(!there.execute(QStringLiteral("DELETE FROM NoSuchTable")));
    QVERIFY(there.errorMessage().contains(QStringLiteral("no such table")));
}

void TestFileFailures::databaseTakenAwayIsNamed_data()
{
    QTest::addColumn<TakenAway>("change");
    // clang-format off
    QTest::newRow("deleted") << TakenAway::Deleted;
    QTest::newRow("moved away") << TakenAway::MovedAway;
    QTest::newRow("replaced by another database") << TakenAway::ReplacedByAnother;
    QTest::newRow("replaced by a copy of itself") << TakenAway::ReplacedByACopy;
    // clang-format on
}

// Another file in the place of the open one is named as a file taken away,
// never as SQLite's "attempt to write a readonly database".
void TestFileFailures::databaseTakenAwayIsNamed()
{
    QFETCH(TakenAway, change);
    Window1 *w = openMainWindow(ViewType::Collection);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    const QString other = m_folders->path(QStringLiteral("other.rdb2"));
    switch (change) {
    case TakenAway::Deleted:
        QVERIFY(QFile::remove(m_db));
        break;
    case TakenAway::MovedAway:
        QVERIFY(QFile::rename(m_db, other));
        break;
    case TakenAway::ReplacedByAnother:
        TestDatabases::make(other, TestDatabases::Form::Current);
        QVERIFY(QFile::remove(m_db));
        QVERIFY(QFile::rename(other, m_db));
        break;
    case TakenAway::ReplacedByACopy:
        QVERIFY(QFile::copy(m_db, other));
        QVERIFY(QFile::remove(m_db));
        QVERIFY(QFile::rename(other, m_db));
        break;
    }
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(QStringLiteral("Nothing was deleted: "));
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    QCOMPARE(m_prompts->calls.last().text, QStringLiteral("Nothing was deleted: ") + CoinDatabase::movedMessage(m_db));
    QCOMPARE(
        CoinDatabase::movedMessage(m_db),
        QStringLiteral("The coin database \"%1\" was moved, replaced or deleted.").arg(QDir::toNativeSeparators(m_db)));
    QCOMPARE(w->ListBox1->ListCount(), 1);
    // Whatever now stands at the path is left as it is.
    if (change == TakenAway::ReplacedByACopy) {
        CoinDatabase copy(m_db);
        QVERIFY(copy.connect());
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"1"});
    }
}

void TestFileFailures::largePicturesAreRead_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("format");
    // The JPEG is decoded at a reduced size; the PNG, whose format cannot
    // be, is decoded whole: 72 megapixels take 288 MB, more than the
    // picture readers allow by default.
    // clang-format off
    QTest::newRow("12000x9000 JPEG") << 12000 << 9000 << QByteArray("JPEG");
    QTest::newRow("9000x8000 PNG") << 9000 << 8000 << QByteArray("PNG");
    // clang-format on
}

void TestFileFailures::largePicturesAreRead()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QByteArray, format);
    const QByteArray bytes = largePicture(width, height, format.constData());
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(CoinPictures::pictureSize(bytes), QSize(width, height));
    QString reason;
    const QImage thumbnail = CoinPictures::makeThumbnail(bytes, &reason);
    QVERIFY2(!thumbnail.isNull(), qPrintable(reason));
    QCOMPARE(thumbnail.size(), CoinPictures::thumbnailSize(QSize(width, height)));
    // The viewer's size for a screen of 1280 by 900.
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(QSize(width, height), QSize(1280, 900));
    QVERIFY(fit.reduced);
    const QImage shown = CoinPictures::readPicture(bytes, fit.size, &reason);
    QVERIFY2(!shown.isNull(), qPrintable(reason));
    QCOMPARE(shown.size(), fit.size);
    // The colours survive the reduction: top and bottom of the gradient.
    QVERIFY(qAbs(qRed(shown.pixel(shown.width() / 2, 0)) - 0) < 24);
    QVERIFY(qAbs(qRed(shown.pixel(shown.width() / 2, shown.height() - 1)) - 255) < 24);
}

int main(int argc, char *argv[])
{
    // Before the first thread: a process with threads enters no namespace.
    return ScratchMounts::runTests<QApplication, TestFileFailures>(argc, argv,
                                                                   "the full and read-only disk cases are skipped.");
}

#include "tst_filefailures.moc"
