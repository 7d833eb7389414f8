// Start-up from the settings file to the main window, and a coin database
// handed over by the desktop while the program runs.
#include "app/App.h"
#include "app/Categories.h"
#include "app/CoinSchema.h"
#include "app/FileTypes.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/QtPrompts.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"

#include "NoRegularFile.h"
#include "PipeWatchdog.h"
#include "ShellTestHelpers.h"
#include "WindowFixture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <thread>
#include <unistd.h>

using namespace ShellTest;
using TestDatabases::BadFile;
using TestDatabases::Form;
Q_DECLARE_METATYPE(TestDatabases::Form)
Q_DECLARE_METATYPE(TestDatabases::BadFile)

namespace {
using TestFiles::asStored;
using TestFiles::defaultCategories;
using TestFiles::readBytes;
using TestFiles::writeBytes;
using TestWidgets::clickButton;

// A fixture whose CoinCats holds the given names (element 0 stays out).
void makeDatabase(const QString &path, Form form, const QStringList &names = {QString(), QStringLiteral("Colonial")})
{
    const QStringList inMemory = Module1::gCoinTypes;
    Module1::gCoinTypes = names;
    TestDatabases::make(path, form);
    Module1::gCoinTypes = inMemory;
}
} // namespace

class TestAppStartup : public QObject, private PromptedFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartMakesSettingsAndANewDatabase();
    void storedOldDatabaseIsUpgradedInPlace_data();
    void storedOldDatabaseIsUpgradedInPlace();
    void unusableStoredPathShowsTheChooser_data();
    void unusableStoredPathShowsTheChooser();
    void badStoredDatabaseIsNamedThenTheChooser_data();
    void badStoredDatabaseIsNamedThenTheChooser();
    void readOnlyDatabaseLeadsToTheChooser();
    void currentDatabaseOpensWithoutAWrite();
    void unreadableSettingsEndTheStartUp_data();
    void unreadableSettingsEndTheStartUp();
    void settingsThatAreNoFileStartWithTheDefaults_data();
    void settingsThatAreNoFileStartWithTheDefaults();
    void settingsMadeAPipeWhileRunningLetQuitEnd();

    void openDocument_data();
    void openDocument();

    void titlesAreTheWindowsOwn();
    void quitLeavesTheDatabaseOneFile();

    void laterStartHandsOverItsDocument();
    void laterStartWithoutADocumentBringsTheWindowForward();
    void documentHandedOverDuringStartUpWaitsForIt();
    void documentHandedOverUnderADialogWaitsForIt();

private:
    QString settingsFile() const { return QDir(m_folders->data()).filePath(QStringLiteral("Tallomint/coin2.ini")); }
    QString file(const QString &name) const { return m_folders->path(name); }
    void storeSettings(const QByteArray &text);
    // Records the objectName of every modal dialog shown; answers the
    // chooser by locating `locate`.
    void locateFromChooser(const QString &locate);

    QObject *m_guard = nullptr;
    QStringList m_modals;
};

void TestAppStartup::init()
{
    Window1::destroyInstance();
    setUpPromptedTest();
    m_guard = new QObject;
    m_modals.clear();
}

void TestAppStartup::cleanup()
{
    App::instance()->stopListening();
    delete m_guard;
    m_guard = nullptr;
    Window1::destroyInstance();
    tearDownPromptedTest();
}

void TestAppStartup::storeSettings(const QByteArray &text)
{
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
    QVERIFY(writeBytes(settingsFile(), text));
}

void TestAppStartup::locateFromChooser(const QString &locate)
{
    m_prompts->answerOpenFile(locate);
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        if (dialog->objectName() == QLatin1String("frmCreateDB"))
            clickButton(dialog, "PushButton3");
    });
}

void TestAppStartup::firstStartMakesSettingsAndANewDatabase()
{
    QVERIFY(QDir().mkpath(file(QStringLiteral("Documents"))));
    const QString database = file(QStringLiteral("Documents/My Coin Database.rdb2"));
    m_prompts->answerSaveFile(database);
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        clickButton(dialog, "PushButton1");
    });

    QVERIFY(App::instance()->Event_Open());

    QCOMPARE(m_modals, QStringList{"frmCreateDB"});
    QCOMPARE(m_prompts->calls.first().text, QStringLiteral("My Coin Database.rdb2"));
    // The settings folder and file, written with CR line ends only.
    QVERIFY(QFileInfo(QDir(m_folders->data()).filePath(QStringLiteral("Tallomint"))).isDir());
    QCOMPARE(readBytes(settingsFile()), QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');
    // The database: the five tables as the schema gives them, one set of categories.
    QCOMPARE(column(database, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")),
             (QStringList{asStored(CoinSchema::CreateCoins), asStored(CoinSchema::CreateWishList),
                          asStored(CoinSchema::CreateSearchStats), asStored(CoinSchema::CreateCoinCats),
                          asStored(CoinSchema::CreateGroupings)}));
    const QStringList defaults = defaultCategories();
    QStringList rows;
    for (int i = 1; i < defaults.size(); ++i)
        rows << QStringLiteral("%1|%2").arg(i).arg(defaults.at(i));
    QCOMPARE(column(database, QStringLiteral("SELECT CatIndex || '|' || CatName FROM CoinCats ORDER BY rowid")), rows);
    // What start-up leaves behind.
    QCOMPARE(Module1::gCoinTypes, defaults);
    QVERIFY(Module1::CoinDB && Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), database);
    QCOMPARE(Module1::AltGridColor.rgba(), QColor(239, 255, 239).rgba());
    QCOMPARE(Module1::UseDollarSign, true);
    QVERIFY(Window1::exists() && Window1::instance()->isVisible());
}

void TestAppStartup::storedOldDatabaseIsUpgradedInPlace_data()
{
    QTest::addColumn<Form>("form");
    // clang-format off
    QTest::newRow("no SearchStats.CoinType") << Form::NoCoinType;
    QTest::newRow("no Coins.RowColor") << Form::NoRowColor;
    QTest::newRow("no CoinCats") << Form::NoCoinCats;
    QTest::newRow("no Groupings") << Form::NoGroupings;
    QTest::newRow("wish-list rows without RowID") << Form::NullWishKeys;
    // clang-format on
}

void TestAppStartup::storedOldDatabaseIsUpgradedInPlace()
{
    QFETCH(Form, form);
    const QString database = file(QStringLiteral("old coins.rdb2"));
    makeDatabase(database, form, {QString(), QStringLiteral("Colonial"), QStringLiteral("Half Cent")});
    QStringList coins;
    {
        CoinDatabase db(database);
        QVERIFY(db.connect());
        for (int i = 1; i <= 3; ++i)
            coins << TestDatabases::addCoin(db, i, QString::number(1790 + i), QStringLiteral("P"),
                                            QStringLiteral("coin %1 'fine'").arg(i));
        QVERIFY(db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                                {QStringLiteral("Description"), QStringLiteral("roll")},
                                                                {QStringLiteral("Searched"), QStringLiteral("50")},
                                                                {QStringLiteral("Found"), QStringLiteral("1")}}));
    }
    const QStringList wishes =
        column(database, QStringLiteral("SELECT Year || Mint || Comments FROM WishList ORDER BY Year"));
    const QByteArray settings =
        QByteArray("[Database]\rPath=") + database.toUtf8() + "\r[Color]\rAltGrid=FF\r[Options]\rUseDollarSign=0\r";
    storeSettings(settings);
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        dialog->done(QDialog::Rejected);
    });

    QVERIFY(App::instance()->Event_Open());

    QCOMPARE(m_modals, QStringList{});
    QVERIFY(Window1::exists() && Window1::instance()->isVisible());
    QCOMPARE(readBytes(settingsFile()), settings);
    CoinDatabase db(database);
    QVERIFY(db.connect());
    QStringList tables = db.tableNames().value();
    tables.sort();
    QCOMPARE(tables, (QStringList{"CoinCats", "Coins", "Groupings", "SearchStats", "WishList"}));
    QVERIFY(db.columnNames(QStringLiteral("SearchStats"))->contains(QStringLiteral("CoinType")));
    QVERIFY(db.columnNames(QStringLiteral("Coins"))->contains(QStringLiteral("RowColor")));
    // Not a row lost.
    QCOMPARE(column(db, QStringLiteral("SELECT RowID FROM Coins ORDER BY Year")), coins);
    QCOMPARE(column(db, QStringLiteral("SELECT Comments FROM Coins ORDER BY Year")),
             (QStringList{"coin 1 'fine'", "coin 2 'fine'", "coin 3 'fine'"}));
    QCOMPARE(column(db, QStringLiteral("SELECT Description || Searched || Found FROM SearchStats")),
             QStringList{"roll50.01"});
    QCOMPARE(column(db, QStringLiteral("SELECT Year || Mint || Comments FROM WishList ORDER BY Year")), wishes);
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")), QStringList{"0"});
    // The categories come from the database (made from the list in memory when it had none).
    const QStringList expectedNames =
        form == Form::NoCoinCats ? defaultCategories() : QStringList{"", "Colonial", "Half Cent"};
    QCOMPARE(column(db, QStringLiteral("SELECT CatName FROM CoinCats ORDER BY rowid")), expectedNames.mid(1));
    QCOMPARE(Module1::gCoinTypes, expectedNames);
    // The display options of the settings file.
    QCOMPARE(Module1::AltGridColor.rgba(), QColor(0, 0, 255).rgba());
    QCOMPARE(Module1::UseDollarSign, false);
}

void TestAppStartup::unusableStoredPathShowsTheChooser_data()
{
    QTest::addColumn<QByteArray>("settings");

    // No database was ever chosen: the chooser, without a word.
    // clang-format off
    QTest::newRow("no Database section") << QByteArray("[Pictures]\rShow=1\r");
    QTest::newRow("empty path") << QByteArray("[Database]\rPath=\r");
    QTest::newRow("blanks only") << QByteArray("[Database]\rPath=   \r");
    // clang-format on
}

void TestAppStartup::unusableStoredPathShowsTheChooser()
{
    QFETCH(QByteArray, settings);
    storeSettings(settings);
    const QString good = file(QStringLiteral("good.rdb2"));
    makeDatabase(good, Form::Current);
    locateFromChooser(good);

    QVERIFY(App::instance()->Event_Open());

    QCOMPARE(m_modals, QStringList{"frmCreateDB"});
    QCOMPARE(m_prompts->messages(), QStringList{}); // no locked-disk message, nothing else
    QString path;
    QVERIFY(Module1::myINI->GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), path) > 0);
    QCOMPARE(path, good);
    QVERIFY(Module1::CoinDB && Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), good);
    QVERIFY(Window1::exists() && Window1::instance()->isVisible());
}

void TestAppStartup::badStoredDatabaseIsNamedThenTheChooser_data()
{
    QTest::addColumn<BadFile>("kind");
    QTest::addColumn<QString>("stored");  // the stored path; %1 stands for the bad file's path
    QTest::addColumn<QString>("message"); // %1 stands for the stored path

    const QString lockedDisk = QString::fromUtf8(Startup::LockedDiskMessage);
    // clang-format off
    QTest::newRow("missing") << BadFile::Missing << "%1" << "\"%1\" could not be found.";
    QTest::newRow("relative path") << BadFile::NotADatabase << "stored.rdb2" << "\"%1\" could not be found.";
    QTest::newRow("a folder") << BadFile::Folder << "%1" << "\"%1\" is a folder.";
    QTest::newRow("not a database") << BadFile::NotADatabase << "%1" << "\"%1\" is not a coin database.";
    QTest::newRow("0-byte file") << BadFile::Empty << "%1" << "\"%1\" is not a coin database.";
    QTest::newRow("SQLite file without the coin tables") << BadFile::NoCoinTables << "%1" << "\"%1\" is not a coin database.";
    QTest::newRow("SQLite file without SearchStats") << BadFile::SomeCoinTables << "%1" << "\"%1\" is not a coin database.";
    QTest::newRow("damaged") << BadFile::Damaged << "%1" << "\"%1\" is damaged.";
    QTest::newRow("in use by another program") << BadFile::InUse << "%1" << "\"%1\" is in use by another program.";
    QTest::newRow("older form another program is writing to") << BadFile::OlderInUse << "%1" << "\"%1\" is in use by another program.";
    QTest::newRow("older form with a damaged page") << BadFile::OlderDamaged << "%1" << "\"%1\" could not be brought up to date: database disk image is malformed";
    QTest::newRow("read-only file") << BadFile::ReadOnly << "%1" << lockedDisk;
    QTest::newRow("folder where no journal can be written") << BadFile::ReadOnlyFolder << "%1" << lockedDisk;
    // clang-format on
}

void TestAppStartup::badStoredDatabaseIsNamedThenTheChooser()
{
    QFETCH(BadFile, kind);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    const QString bad = file(QStringLiteral("bad/stored.rdb2"));
    TestDatabases::BadFileFixture fixture(bad, kind);
    stored.replace(QLatin1String("%1"), bad);
    message.replace(QLatin1String("%1"), stored);
    storeSettings(QByteArray("[Database]\rPath=") + stored.toUtf8() + '\r');
    const QByteArray before = fixture.snapshot();
    const QString good = file(QStringLiteral("good.rdb2"));
    makeDatabase(good, Form::Current);
    m_prompts->expectMessage(message);
    locateFromChooser(good);

    QVERIFY(App::instance()->Event_Open());

    // The message naming the file and the cause, then the chooser.
    QCOMPARE(m_prompts->messages(), QStringList{message});
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Stop));
    QCOMPARE(m_modals, QStringList{"frmCreateDB"});
    QVERIFY(Module1::CoinDB && Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), good);
    QVERIFY(Window1::exists() && Window1::instance()->isVisible());
    // The bad file is left exactly as it was.
    QCOMPARE(fixture.snapshot(), before);
}

void TestAppStartup::readOnlyDatabaseLeadsToTheChooser()
{
    const QString database = file(QStringLiteral("locked.rdb2"));
    TestDatabases::BadFileFixture fixture(database, BadFile::ReadOnly);
    const QByteArray before = fixture.snapshot();
    storeSettings(QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');
    // A status of our own first, so the one start-up asks for shows.
    App::quitApplication(99);
    clearQuitRequest();
    m_prompts->expectMessage(
        QStringLiteral("Tallomint can not run from a locked disk. Please copy to an unlocked disk and try again."));
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        clickButton(dialog, "PushButton2"); // Quit
    });

    const bool goesOn = App::instance()->Event_Open();
    const bool quit = App::quitRequested();
    const int status = App::exitStatus();
    clearQuitRequest();

    QVERIFY(!goesOn);
    QVERIFY(quit);
    QCOMPARE(status, 0);
    QCOMPARE(m_modals, QStringList{"frmCreateDB"});
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Stop));
    QVERIFY(m_prompts->calls.first().text.endsWith(
        QLatin1String("Also, make sure that the coin database file is not marked as Locked/Read-Only.")));
    QVERIFY(!Window1::exists());
    QCOMPARE(fixture.snapshot(), before);
}

void TestAppStartup::currentDatabaseOpensWithoutAWrite()
{
    // A coin database that opens: no message, no chooser, and nothing
    // written to it when nothing is due.
    const QString database = file(QStringLiteral("current.rdb2"));
    makeDatabase(database, Form::Current);
    const QByteArray before = readBytes(database);
    storeSettings(QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        dialog->done(QDialog::Rejected);
    });

    QVERIFY(App::instance()->Event_Open());

    QCOMPARE(m_modals, QStringList{});
    QCOMPARE(m_prompts->messages(), QStringList{});
    QVERIFY(Window1::exists() && Window1::instance()->isVisible());
    QCOMPARE(Module1::CoinDB->databaseFile(), database);
    Window1::destroyInstance();
    Module1::CoinDB.reset();
    QCOMPARE(readBytes(database), before);
}

void TestAppStartup::unreadableSettingsEndTheStartUp_data()
{
    QTest::addColumn<bool>("boxFails"); // no memory left to show the message box
    QTest::newRow("the message box shows") << false;
    QTest::newRow("no memory left for the message box") << true;
}

void TestAppStartup::unreadableSettingsEndTheStartUp()
{
    QFETCH(bool, boxFails);
    // A settings file whose reading fails, as on a damaged disk: the
    // process's own memory, whose first page no read may reach. (What is no
    // regular file, a folder say, is not read: the defaults serve.)
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), settingsFile()));
    m_prompts->expectMessage(QStringLiteral("Tallomint could not start: an error occurred while reading the settings"));
    if (boxFails)
        m_prompts->failNextMessageForWantOfMemory();
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        dialog->done(QDialog::Rejected);
    });
    App::quitApplication(99); // a status of our own first, so the one start-up sets shows
    clearQuitRequest();

    // What the start-up writes to standard error goes to a file meanwhile;
    // what the file holds when the box comes up is noted.
    QTemporaryFile errors;
    QVERIFY(errors.open());
    QByteArray writtenBeforeTheBox;
    m_prompts->onMessage = [&errors, &writtenBeforeTheBox](const ScriptedPrompts::Call &) {
        QFile written(errors.fileName());
        if (written.open(QIODevice::ReadOnly))
            writtenBeforeTheBox = written.readAll();
    };
    std::fflush(stderr);
    const int savedError = ::dup(STDERR_FILENO);
    QVERIFY(savedError >= 0);
    QVERIFY(::dup2(errors.handle(), STDERR_FILENO) >= 0);
    bool goesOn = true;
    try {
        goesOn = App::instance()->Event_Open();
    } catch (...) {
        std::fflush(stderr);
        ::dup2(savedError, STDERR_FILENO);
        ::close(savedError);
        QFAIL("the start-up's failure escaped it");
    }
    std::fflush(stderr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    m_prompts->onMessage = nullptr;
    const bool quit = App::quitRequested();
    const int status = App::exitStatus();
    clearQuitRequest();

    QVERIFY(!goesOn);
    QVERIFY(quit);
    QCOMPARE(status, 1);
    QCOMPARE(m_modals, QStringList{});
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Stop));
    // On standard error before the box came up (the toolkit may fail while
    // it makes the box), and once, whether the box showed or not.
    const QByteArray said = m_prompts->calls.first().text.toLocal8Bit() + '\n';
    QVERIFY(errors.seek(0));
    const QByteArray written = errors.readAll();
    QVERIFY2(writtenBeforeTheBox.contains(said), writtenBeforeTheBox.constData());
    QCOMPARE(written.count(said), 1);
    QVERIFY(!Module1::CoinDB);
    QVERIFY(!Window1::exists());
    // The file and the system's reason, once each.
    QVERIFY2(m_prompts->calls.first().text.endsWith(
                 QStringLiteral("Unable to read the settings file.\n\"%1\": Input/output error").arg(settingsFile())),
             qPrintable(m_prompts->calls.first().text));
}

void TestAppStartup::settingsThatAreNoFileStartWithTheDefaults_data()
{
    NoRegularFile::addRows(); // what stands in the settings file's place
}

// The start never waits on what stands in the settings file's place: the
// user is told once what it is, the start goes on as a first start does
// (the chooser), and nothing is written in its place. A faulty read of a
// pipe is let through by the watchdog after its patience, so the test ends
// all the same, and fails.
void TestAppStartup::settingsThatAreNoFileStartWithTheDefaults()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    const QString database = file(QStringLiteral("coins.rdb2"));
    makeDatabase(database, Form::Current);
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
    const QString pipe = file(QStringLiteral("a pipe"));
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, settingsFile(), pipe, watchdog));
    const QFileInfo before(settingsFile());
    m_prompts->expectMessage(QStringLiteral("Tallomint cannot read its settings, and goes on with its defaults."));
    locateFromChooser(database);

    const bool goesOn = App::instance()->Event_Open();
    // The main window's close writes its settings.
    if (goesOn)
        QVERIFY(Window1::instance()->close());
    if (watchdog) {
        watchdog->letGo();
        QVERIFY2(!watchdog->readerWasHeld(), "the start-up waited on the pipe");
    }
    QVERIFY(goesOn);
    QCOMPARE(m_modals, QStringList{"frmCreateDB"});
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Caution));
    QCOMPARE(m_prompts->messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": %2").arg(settingsFile(), reason));
    QCOMPARE(m_prompts->messages().first().count(settingsFile()), 1);
    // The defaults, and the database the user chose.
    QVERIFY(Module1::CoinDB && Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), database);
    QCOMPARE(Module1::AltGridColor.rgba(), QColor(239, 255, 239).rgba());
    QCOMPARE(Module1::UseDollarSign, true);
    // Left as it was.
    const QFileInfo after(settingsFile());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.symLinkTarget(), before.symLinkTarget());
    if (thing == QLatin1String("pipe") || thing == QLatin1String("link to a pipe"))
        QVERIFY(TestFiles::isPipe(thing == QLatin1String("pipe") ? settingsFile() : pipe));
    QCOMPARE(QDir(QFileInfo(settingsFile()).path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"coin2.ini"});
}

// A settings file made a named pipe while the program runs holds neither
// the program nor its Quit: the settings Quit writes are refused, and the
// user hears of it once.
void TestAppStartup::settingsMadeAPipeWhileRunningLetQuitEnd()
{
    const QString database = file(QStringLiteral("coins.rdb2"));
    makeDatabase(database, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');
    std::unique_ptr<PipeWatchdog> watchdog;
    m_prompts->expectMessage(QStringLiteral("Tallomint cannot save its settings"));
    QTimer quitOnceShown;
    quitOnceShown.setInterval(5);
    connect(&quitOnceShown, &QTimer::timeout, m_guard, [&] {
        if (!Window1::exists() || !Window1::instance()->isVisible())
            return;
        quitOnceShown.stop();
        QVERIFY(QFile::remove(settingsFile()));
        QVERIFY(TestFiles::makePipe(settingsFile()));
        watchdog = std::make_unique<PipeWatchdog>(settingsFile());
        MenuBar1::instance()->item(QStringLiteral("FileQuit"))->trigger();
    });
    quitOnceShown.start();
    const int status = App::instance()->run(QString());
    quitOnceShown.stop();
    QVERIFY(watchdog);
    watchdog->letGo();
    QVERIFY2(!watchdog->readerWasHeld(), "Quit waited on the pipe");
    QCOMPARE(status, 0);
    QVERIFY(!Window1::exists());
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(m_prompts->messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": A named pipe, not a regular file").arg(settingsFile()));
    QVERIFY(TestFiles::isPipe(settingsFile()));
}

void TestAppStartup::openDocument_data()
{
    QTest::addColumn<QString>("name");    // handed over by the desktop
    QTest::addColumn<QString>("content"); // "database", "old database", "rubbish", "none"
    QTest::addColumn<bool>("taken");      // becomes the open database

    // clang-format off
    QTest::newRow("comma-separated file is ignored") << "coins.csv" << "rubbish" << false;
    QTest::newRow("database of another name is ignored") << "coins.rdb" << "database" << false;
    QTest::newRow("coin database") << "handed over.rdb2" << "database" << true;
    QTest::newRow("upper-case extension, old form") << "HANDED.RDB2" << "old database" << true;
    QTest::newRow("not a database") << "broken.rdb2" << "rubbish" << false;
    QTest::newRow("no such file") << "gone.rdb2" << "none" << false;
    // clang-format on
}

void TestAppStartup::openDocument()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, taken);

    // Start-up with database A, whose categories are "Colonial" alone.
    const QString first = file(QStringLiteral("first.rdb2"));
    makeDatabase(first, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + first.toUtf8() + '\r');
    const QString document = file(name);
    const QStringList documentNames{QString(), QStringLiteral("Alpha"), QStringLiteral("Beta")};
    if (content == QLatin1String("database"))
        makeDatabase(document, Form::Current, documentNames);
    else if (content == QLatin1String("old database"))
        makeDatabase(document, Form::NoRowColor, documentNames);
    else if (content == QLatin1String("rubbish"))
        QVERIFY(writeBytes(document, QByteArray("Year,Mint\r1909,S\r").repeated(300)));
    QVERIFY(App::instance()->Event_Open());
    QCOMPARE(Module1::gCoinTypes, (QStringList{"", "Colonial"}));
    CoinDatabase *openBefore = Module1::CoinDB.get();
    const QByteArray settingsBefore = readBytes(settingsFile());
    const QByteArray documentBefore = readBytes(document);

    const bool isCoinDatabase = name.endsWith(QLatin1String(".rdb2"), Qt::CaseInsensitive);
    if (isCoinDatabase && !taken)
        m_prompts->expectMessage(QStringLiteral("Unable to connect to coin database."));
    onNextModal(m_guard, [this](QDialog *dialog) {
        m_modals << dialog->objectName();
        dialog->done(QDialog::Rejected);
    });

    App::instance()->Event_OpenDocument(document);

    QCOMPARE(m_modals, QStringList{});
    QVERIFY(Window1::instance()->isVisible());
    QCOMPARE(Module1::isOpeningFromAppOpen, false);
    QVERIFY(Module1::CoinDB && Module1::CoinDB->isConnected());
    if (taken) {
        QCOMPARE(Module1::CoinDB->databaseFile(), document);
        QCOMPARE(readBytes(settingsFile()), QByteArray("[Database]\rPath=") + document.toUtf8() + '\r');
        QCOMPARE(Module1::gCoinTypes, documentNames);
        CoinDatabase db(document);
        QVERIFY(db.connect());
        QVERIFY(db.columnNames(QStringLiteral("Coins"))->contains(QStringLiteral("RowColor")));
    } else {
        // The database that was open stays open, and nothing is stored.
        QCOMPARE(Module1::CoinDB.get(), openBefore);
        QCOMPARE(Module1::CoinDB->databaseFile(), first);
        QCOMPARE(readBytes(settingsFile()), settingsBefore);
        QCOMPARE(Module1::gCoinTypes, (QStringList{"", "Colonial"}));
        QCOMPARE(readBytes(document), documentBefore);
        QCOMPARE(m_prompts->calls.size(), isCoinDatabase ? 1 : 0);
        if (isCoinDatabase)
            QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Stop));
    }
}

void TestAppStartup::titlesAreTheWindowsOwn()
{
    // Set, but empty: the desktop appends no program name to a title.
    QVERIFY(QGuiApplication::applicationDisplayName().isEmpty());
    QCOMPARE(QGuiApplication::applicationName(), QStringLiteral("Tallomint"));

    const QString database = file(QStringLiteral("coins.rdb2"));
    makeDatabase(database, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');
    QVERIFY(App::instance()->Event_Open());
    Window1 *w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QList<QPair<std::function<void()>, QString>> views{
        {[w] { w->ChoseWishList(); }, QStringLiteral("Tallomint - Wish List")},
        {[w] { w->ChoseSearchStats(); }, QStringLiteral("Tallomint - Searches")},
        {[w] { w->ChoseCollection(); }, QStringLiteral("Tallomint - Collection")},
    };
    QCOMPARE(w->windowHandle()->title(), QStringLiteral("Tallomint - Collection"));
    for (const auto &view : views) {
        view.first();
        QCOMPARE(w->windowTitle(), view.second);
        QCOMPARE(w->windowHandle()->title(), view.second);
    }

    // A message box, which has no title of its own, carries the program's name.
    QtPrompts platform;
    QString boxTitle;
    onNextModal(m_guard, [&boxTitle](QDialog *dialog) {
        boxTitle = dialog->windowTitle();
        dialog->done(0);
    });
    platform.messageBox(QStringLiteral("Hello"), MessageIcon::Note);
    QCOMPARE(boxTitle, QStringLiteral("Tallomint"));
}

namespace {
// A later start of the program: another process, here a thread of its own.
bool laterStart(const QString &document)
{
    const QString name = SingleInstance::serverNameFor(Startup::settingsFolder());
    bool taken = false;
    std::thread start([&] { taken = SingleInstance::handOver(name, document); });
    start.join();
    return taken;
}
} // namespace

void TestAppStartup::laterStartHandsOverItsDocument()
{
    const QString first = file(QStringLiteral("first.rdb2"));
    makeDatabase(first, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + first.toUtf8() + '\r');
    const QString document = file(QStringLiteral("handed over.rdb2"));
    const QStringList documentNames{QString(), QStringLiteral("Alpha"), QStringLiteral("Beta")};
    makeDatabase(document, Form::Current, documentNames);

    // The first start: nobody to hand over to, so it listens; then it starts up.
    QVERIFY(!laterStart(document));
    QVERIFY(!App::instance()->handOverToRunningProgram(QString()));
    QVERIFY(App::instance()->Event_Open());
    App::instance()->startupFinished();
    Window1 *w = Window1::instance();
    QCOMPARE(Module1::CoinDB->databaseFile(), first);

    // A later start hands its document over and is done.
    QVERIFY(laterStart(document));
    QTRY_COMPARE(Module1::CoinDB->databaseFile(), document);
    QVERIFY(Module1::CoinDB->isConnected());
    QCOMPARE(Module1::gCoinTypes, documentNames);
    QCOMPARE(readBytes(settingsFile()), QByteArray("[Database]\rPath=") + document.toUtf8() + '\r');
    QVERIFY(w->isVisible());
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(m_prompts->calls.size(), 0);
    QCOMPARE(Window1::instance(), w); // the same window: no second program
}

void TestAppStartup::laterStartWithoutADocumentBringsTheWindowForward()
{
    const QString first = file(QStringLiteral("first.rdb2"));
    makeDatabase(first, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + first.toUtf8() + '\r');
    QVERIFY(!App::instance()->handOverToRunningProgram(QString()));
    QVERIFY(App::instance()->Event_Open());
    App::instance()->startupFinished();
    Window1 *w = Window1::instance();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Another window of the desktop in front.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!w->isActiveWindow());

    QVERIFY(laterStart(QString()));
    QTRY_VERIFY(w->isActiveWindow());
    QCOMPARE(Module1::CoinDB->databaseFile(), first);
    QCOMPARE(m_prompts->calls.size(), 0);
}

void TestAppStartup::documentHandedOverDuringStartUpWaitsForIt()
{
    const QString document = file(QStringLiteral("handed over.rdb2"));
    makeDatabase(document, Form::Current);
    const QString first = file(QStringLiteral("first.rdb2"));
    makeDatabase(first, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + first.toUtf8() + '\r');

    // Listening, but the start-up has not run: the document waits.
    QVERIFY(!App::instance()->handOverToRunningProgram(QString()));
    QVERIFY(laterStart(document));
    QTRY_COMPARE(App::instance()->pendingDocuments(), QStringList{document});
    QVERIFY(!Module1::CoinDB);
    QVERIFY(!Window1::exists());

    QVERIFY(App::instance()->Event_Open());
    QCOMPARE(Module1::CoinDB->databaseFile(), first);
    App::instance()->startupFinished();
    QCOMPARE(Module1::CoinDB->databaseFile(), document);
    QVERIFY(App::instance()->pendingDocuments().isEmpty());
    QVERIFY(Window1::instance()->isVisible());
}

void TestAppStartup::documentHandedOverUnderADialogWaitsForIt()
{
    const QString document = file(QStringLiteral("handed over.rdb2"));
    makeDatabase(document, Form::Current);
    const QString first = file(QStringLiteral("first.rdb2"));
    makeDatabase(first, Form::Current);
    storeSettings(QByteArray("[Database]\rPath=") + first.toUtf8() + '\r');
    QVERIFY(!App::instance()->handOverToRunningProgram(QString()));
    QVERIFY(App::instance()->Event_Open());
    App::instance()->startupFinished();

    // The about box is open when the document comes: it waits for the box.
    bool waited = false;
    QString openWhileBoxShown;
    onNextModal(m_guard, [&](QDialog *box) {
        QVERIFY(laterStart(document));
        auto *poll = new QTimer(box);
        connect(poll, &QTimer::timeout, box, [&, box, poll] {
            if (App::instance()->pendingDocuments() != QStringList{document})
                return;
            poll->stop();
            waited = true;
            openWhileBoxShown = Module1::CoinDB->databaseFile();
            box->done(QDialog::Accepted);
        });
        poll->start(5);
    });
    Window1::instance()->invokeMenuHandler(QStringLiteral("mnuAbout"));
    QVERIFY(waited);
    QCOMPARE(openWhileBoxShown, first);
    QTRY_COMPARE(Module1::CoinDB->databaseFile(), document);
    QVERIFY(App::instance()->pendingDocuments().isEmpty());
    QVERIFY(Window1::instance()->isVisible());
}

// Another program put the database in write-ahead-log mode: while the
// program runs the log and its index lie beside the file; at Quit every
// connection is closed, and the last close writes the log back into the file
// and removes both.
void TestAppStartup::quitLeavesTheDatabaseOneFile()
{
    const QString database = file(QStringLiteral("logged.rdb2"));
    const QString log = database + QStringLiteral("-wal");
    const QString index = database + QStringLiteral("-shm");
    makeDatabase(database, Form::Current);
    QStringList coins;
    {
        CoinDatabase other(database);
        QVERIFY(other.connect());
        QCOMPARE(column(other, QStringLiteral("PRAGMA journal_mode = WAL")), QStringList{"wal"});
        for (int i = 1; i <= 3; ++i)
            coins << TestDatabases::addCoin(other, 1, QString::number(1900 + i));
    }
    storeSettings(QByteArray("[Database]\rPath=") + database.toUtf8() + '\r');

    // Once the collection is shown, a coin is added through the program's
    // own connection (it lies in the log), then File > Quit.
    bool loggedWhileOpen = false;
    QTimer quitOnceShown;
    quitOnceShown.setInterval(5);
    connect(&quitOnceShown, &QTimer::timeout, m_guard, [&] {
        if (!Window1::exists() || !Window1::instance()->isVisible() ||
            Window1::instance()->ListBox1->ListCount() != coins.size())
            return;
        quitOnceShown.stop();
        coins << TestDatabases::addCoin(*Module1::CoinDB, 1, QStringLiteral("1999"));
        loggedWhileOpen = QFileInfo::exists(log) && QFileInfo::exists(index);
        MenuBar1::instance()->item(QStringLiteral("FileQuit"))->trigger();
    });
    quitOnceShown.start();
    const int status = App::instance()->run(QString());
    quitOnceShown.stop();

    QCOMPARE(status, 0);
    QVERIFY(loggedWhileOpen);
    QVERIFY(!QFileInfo::exists(log));
    QVERIFY(!QFileInfo::exists(index));
    QVERIFY(!Window1::exists());
    // The file alone holds every coin, and stays in the mode it was put in.
    const QString alone = file(QStringLiteral("copy of the file alone.rdb2"));
    QVERIFY(QFile::copy(database, alone));
    std::sort(coins.begin(), coins.end());
    QCOMPARE(column(alone, QStringLiteral("SELECT RowID FROM Coins ORDER BY RowID")), coins);
    QCOMPARE(column(alone, QStringLiteral("PRAGMA journal_mode")), QStringList{"wal"});
    // The window's place was saved at its close, as before.
    QString width;
    QVERIFY(iniClass(settingsFile()).GetPreference(QStringLiteral("Window"), QStringLiteral("Width"), width) > 0);
    QVERIFY(width.toInt() > 0);
}

int main(int argc, char **argv)
{
    FileTypes::_Initialize();
    App app(argc, argv);
    Window1::attachToApp();
    TestAppStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appstartup.moc"
