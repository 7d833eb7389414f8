// The shell's own dialogs: the database chooser, the about box and the
// error report, and the report of an error that escapes an event handler.
#include "app/App.h"
#include "app/Categories.h"
#include "app/CoinSchema.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/frmAbout.h"
#include "app/frmCreateDB.h"
#include "app/frmError.h"
#include "app/Module1.h"
#include "app/QtPrompts.h"
#include "app/Startup.h"
#include "mainwindow/Window1.h"

#include "ShellTestHelpers.h"
#include "WindowFixture.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

using namespace ShellTest;
using TestDatabases::BadFile;
// Registers BadFile with Qt's meta-type system so that it can be a QTest data column and a QFETCH
// target in chooserLocateRefusesWhatItCannotUse.
Q_DECLARE_METATYPE(TestDatabases::BadFile)

namespace {
using TestFiles::asStored;
using TestFiles::defaultCategories;
using TestFiles::readBytes;

// A fixture with one category row of its own ("Colonial"), quick to write.
void makeDatabase(const QString &path, TestDatabases::Form form)
{
    const QStringList inMemory = Module1::gCoinTypes;
    Module1::gCoinTypes = QStringList{QString()};
    TestDatabases::make(path, form);
    Module1::gCoinTypes = inMemory;
}

using TestWidgets::clickButton;

// An object whose handler of user events fails.
class Thrower : public QObject {
public:
    // Chooses what a User event throws: 0 a NilObjectException with one stack entry, 1 an
    // OutOfBoundsException, 2 a std::runtime_error, and any other value an int. These match the
    // four rows of errorEscapingAHandlerIsReported_data.
    int kind = 0;
    int handled = 0;

protected:
    bool event(QEvent *e) override
    {
        // Every other event goes to the base class, so the object behaves normally and only
        // QEvent::User reaches the throwing code.
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before anything is thrown, so the second delivery in
        // errorEscapingAHandlerIsReported shows up as handled == 2 even though it throws again.
        ++handled;
        switch (kind) {
        case 0: {
            NilObjectException error(QStringLiteral("no picture"), QStringLiteral("frmAddCoin.Canvas1_Paint"));
            // The report lists this stack entry ahead of the raising method, each followed by
            // "***", as the first data row expects.
            error.stack << QStringLiteral("frmAddCoin.Show");
            throw error;
        }
        case 1:
            throw OutOfBoundsException(QStringLiteral("row 12"), QStringLiteral("Window1.ListBox1_CellAction"));
        case 2:
            throw std::runtime_error("plain");
        default:
            throw 42;
        }
    }
};
} // namespace

// PromptedFixture supplies m_prompts, which scripts and records every prompt, URL and clipboard
// write, and m_folders. Its set-up and tear-down run in init and cleanup.
class TestShellDialogs : public QObject, private PromptedFixture {
    Q_OBJECT
private slots:
    // QtTest runs init before each test function and each data row, and cleanup after it, so every
    // row starts with a new temporary folder, ini file and guard.
    void init();
    void cleanup();

    void chooserCreateRefusedKeepsItOpen_data();
    void chooserCreateRefusedKeepsItOpen();
    void chooserCreateReplacesAnExistingFile_data();
    void chooserCreateReplacesAnExistingFile();
    void chooserCreateAddsTheExtension_data();
    void chooserCreateAddsTheExtension();
    void saveDialogStartsInDocuments();
    void messageBoxesOfThePlatform_data();
    void messageBoxesOfThePlatform();
    void chooserLocate_data();
    void chooserLocate();
    void chooserLocateRefusesWhatItCannotUse_data();
    void chooserLocateRefusesWhatItCannotUse();
    void chooserQuit();

    void aboutBoxShowsVersionAndOpensTheWebSite();

    void errorDialogCopiesItsText();
    void errorEscapingAHandlerIsReported_data();
    void errorEscapingAHandlerIsReported();

private:
    // The ini file lives in the per-test temporary folder. Tests check whether it exists to tell
    // whether the chooser stored anything at all.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("coin2.ini")); }
    QString storedPath() const;
    QString goodDatabase(const QString &name = QStringLiteral("good.rdb2"));

    std::unique_ptr<QTemporaryDir> m_dir;
    // The context object passed to every onNextModal call. It is created in init and deleted in
    // cleanup, so each test gets a new one.
    QObject *m_guard = nullptr;
};

void TestShellDialogs::init()
{
    setUpPromptedTest();
    // Restores the full category list each time, because makeDatabase swaps it out for a moment.
    Module1::gCoinTypes = defaultCategories();
    m_dir = std::make_unique<QTemporaryDir>();
    // Points the program's preferences at the temporary ini, so a path the chooser stores lands in
    // m_dir.
    Module1::myINI = std::make_unique<iniClass>(iniPath());
    m_guard = new QObject;
}

void TestShellDialogs::cleanup()
{
    delete m_guard;
    m_guard = nullptr;
    tearDownPromptedTest();
}

QString TestShellDialogs::storedPath() const
{
    QString path;
    iniClass(iniPath()).GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), path);
    return path;
}

QString TestShellDialogs::goodDatabase(const QString &name)
{
    // The file is made with the single-category fixture. Tests pass this path to a scripted open
    // dialog as the way out of a chooser left open.
    const QString path = m_dir->filePath(name);
    makeDatabase(path, TestDatabases::Form::Current);
    return path;
}

void TestShellDialogs::chooserCreateRefusedKeepsItOpen_data()
{
    QTest::addColumn<QString>("answer"); // the save dialog's answer; %1 stands for the test folder
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("save dialog cancelled") << "" << "The software is not able to run without a database.";
    QTest::newRow("folder that does not exist") << "%1/missing/My Coin Database.rdb2" << "Unable to create new coin database.";
    QTest::newRow("a folder in the file's place") << "%1/folder.rdb2" << "Unable to create new coin database.";
    // clang-format on
}

void TestShellDialogs::chooserCreateRefusedKeepsItOpen()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);
    // Only answers that contain %1 are expanded. The empty answer, which stands for a cancelled
    // save dialog, stays empty.
    if (answer.contains(QLatin1String("%1")))
        answer = answer.arg(m_dir->path());
    const QString folderInPlace = m_dir->filePath(QStringLiteral("folder.rdb2/kept.txt"));
    QVERIFY(QDir().mkpath(QFileInfo(folderInPlace).path()));
    QFile kept(folderInPlace);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();

    const QString good = goodDatabase();
    // A database object with no file, as at start-up before any database is chosen.
    Module1::CoinDB = std::make_unique<CoinDatabase>();
    // Every attempt shows the message again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_prompts->answerSaveFile(answer);
        m_prompts->expectMessage(message);
    }
    // After both failures the dialog is still open; Locate with the good database closes it with
    // Accepted.
    m_prompts->answerOpenFile(good);

    frmCreateDB chooser;
    bool openAfterAttempts = false;
    onNextModal(m_guard, [&](QDialog *dialog) {
        clickButton(dialog, "PushButton1");
        clickButton(dialog, "PushButton1");
        openAfterAttempts = dialog->isVisible();
        // Two failed creates must not have written the ini file at all.
        QVERIFY(!QFile::exists(iniPath()));
        clickButton(dialog, "PushButton3");
    });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterAttempts);

    // Five calls in order: save, message, save, message, open. That is why indices 1 and 3 are the
    // Stop messages and index 4 is the open dialog.
    QCOMPARE(m_prompts->calls.size(), 5);
    const ScriptedPrompts::Call save = m_prompts->calls.at(0);
    QCOMPARE(save.kind, ScriptedPrompts::Kind::SaveFile);
    // The save dialog proposes this file name; its text field carries the proposal.
    QCOMPARE(save.text, QStringLiteral("My Coin Database.rdb2"));
    QCOMPARE(save.typeNames, QStringLiteral("Tallomint Coin DB"));
    QCOMPARE(m_prompts->calls.at(1).icon, int(MessageIcon::Stop));
    QCOMPARE(m_prompts->calls.at(3).icon, int(MessageIcon::Stop));
    QCOMPARE(m_prompts->calls.at(4).typeNames, QStringLiteral("Tallomint Coin DB"));
    QCOMPARE(storedPath(), good);
    QVERIFY(QFile::exists(folderInPlace));
}

void TestShellDialogs::chooserCreateReplacesAnExistingFile_data()
{
    QTest::addColumn<QString>("before"); // what Module1::CoinDB holds when the chooser opens
    // clang-format off
    QTest::newRow("start-up: object without a file") << "none";
    QTest::newRow("File menu: connected to the file replaced") << "same";
    QTest::newRow("File menu: connected to another database") << "other";
    // clang-format on
}

void TestShellDialogs::chooserCreateReplacesAnExistingFile()
{
    QFETCH(QString, before);
    const QString target = m_dir->filePath(QStringLiteral("My Coin Database.rdb2"));
    const QString other = m_dir->filePath(QStringLiteral("other.rdb2"));
    makeDatabase(target, TestDatabases::Form::Current);
    makeDatabase(other, TestDatabases::Form::Current);
    for (const QString &file : {target, other}) {
        CoinDatabase db(file);
        QVERIFY(db.connect());
        TestDatabases::addCoin(db, 20, QStringLiteral("1907"), QString(), QStringLiteral("old coin"));
    }
    const QStringList otherCoins = column(other, QStringLiteral("SELECT RowID FROM Coins"));
    if (before == QLatin1String("none")) {
        Module1::CoinDB = std::make_unique<CoinDatabase>();
    } else {
        // "same" connects to the very file about to be replaced; "other" connects to a different
        // database that must stay untouched.
        Module1::CoinDB = std::make_unique<CoinDatabase>(before == QLatin1String("same") ? target : other);
        QVERIFY(Module1::CoinDB->connect());
    }
    CoinDatabase *object = Module1::CoinDB.get();

    m_prompts->answerSaveFile(target);
    frmCreateDB chooser;
    onNextModal(m_guard, [](QDialog *dialog) { clickButton(dialog, "PushButton1"); });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));

    // The same object, now connected to the new database.
    QCOMPARE(Module1::CoinDB.get(), object);
    QVERIFY(Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), target);
    QCOMPARE(storedPath(), target);

    // Ordering by rowid in sqlite_master lists the tables in the order they were created, and each
    // table's SQL must match the schema as stored.
    QCOMPARE(column(target, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")),
             (QStringList{asStored(CoinSchema::CreateCoins), asStored(CoinSchema::CreateWishList),
                          asStored(CoinSchema::CreateSearchStats), asStored(CoinSchema::CreateCoinCats),
                          asStored(CoinSchema::CreateGroupings)}));
    QCOMPARE(column(target, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"0"});
    QCOMPARE(
        column(target, QStringLiteral("SELECT count(*) || ' ' || min(CatIndex) || ' ' || max(CatIndex) FROM CoinCats")),
        QStringList{"73 1 73"});
    QCOMPARE(column(target, QStringLiteral("SELECT CatName FROM CoinCats ORDER BY rowid")), defaultCategories().mid(1));
    // Nothing was written to the database that was open before.
    QCOMPARE(column(other, QStringLiteral("SELECT RowID FROM Coins")), otherCoins);
    // The other database still has only the single category row that makeDatabase wrote.
    QCOMPARE(column(other, QStringLiteral("SELECT count(*) FROM CoinCats")), QStringList{"1"});
}

void TestShellDialogs::chooserCreateAddsTheExtension_data()
{
    QTest::addColumn<QString>("typed");    // the save dialog's answer, in the test folder
    QTest::addColumn<QString>("existing"); // a coin database there first; "" none
    QTest::addColumn<int>("replace");      // -1: not asked; else the answer (ConfirmResult)
    QTest::addColumn<QString>("created");  // the file made; "" none
    // Rows using -1 queue no confirm answer; the others queue the ConfirmResult given in the row.
    const int notAsked = -1;
    // clang-format off
    QTest::newRow("name without extension") << "coins" << "" << notAsked << "coins.rdb2";
    QTest::newRow("name with a blank") << "My Coins" << "" << notAsked << "My Coins.rdb2";
    QTest::newRow("another extension") << "coins.v2" << "" << notAsked << "coins.v2.rdb2";
    QTest::newRow("name with the extension") << "coins.rdb2" << "" << notAsked << "coins.rdb2";
    QTest::newRow("name with the extension in capitals") << "COINS.RDB2" << "" << notAsked << "COINS.RDB2";
    // Typing "coins" over an existing "coins.rdb2" needs the chooser's own question, because the
    // save dialog only saw "coins". When the name was typed with the extension, the save dialog
    // has already confirmed it and nothing more is asked.
    QTest::newRow("replacing the database of the name with the extension, confirmed") << "coins" << "coins.rdb2" << int(ConfirmResult::Action) << "coins.rdb2";
    QTest::newRow("replacing the database of the name with the extension, declined") << "coins" << "coins.rdb2" << int(ConfirmResult::Cancel) << "";
    QTest::newRow("the name as typed was confirmed by the save dialog") << "coins.rdb2" << "coins.rdb2" << notAsked << "coins.rdb2";
    // clang-format on
}

void TestShellDialogs::chooserCreateAddsTheExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(int, replace);
    QFETCH(QString, created);
    // A snapshot of the existing database's bytes, taken after it is closed, so the declined row
    // can prove the file was not rewritten.
    QByteArray existingBytes;
    if (!existing.isEmpty()) {
        makeDatabase(m_dir->filePath(existing), TestDatabases::Form::Current);
        CoinDatabase db(m_dir->filePath(existing));
        QVERIFY(db.connect());
        TestDatabases::addCoin(db, 20, QStringLiteral("1907"), QString(), QStringLiteral("old coin"));
        db.close();
        existingBytes = readBytes(m_dir->filePath(existing));
    }
    const QString good = goodDatabase();
    Module1::CoinDB = std::make_unique<CoinDatabase>();

    m_prompts->answerSaveFile(m_dir->filePath(typed));
    if (replace >= 0)
        m_prompts->answerConfirm(ConfirmResult(replace));
    // A declined replacement leaves the chooser open, so an open-file answer is queued and the
    // hook leaves through Locate.
    if (created.isEmpty())
        m_prompts->answerOpenFile(good); // the chooser stays open: leave it by Locate
    frmCreateDB chooser;
    bool openAfterCreate = false;
    onNextModal(m_guard, [&](QDialog *dialog) {
        clickButton(dialog, "PushButton1");
        openAfterCreate = dialog->isVisible();
        if (openAfterCreate)
            clickButton(dialog, "PushButton3");
    });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QCOMPARE(openAfterCreate, created.isEmpty());

    if (replace >= 0) {
        // Index 1 because index 0 is the save dialog. The question names the file with its
        // extension, not the name as typed.
        const ScriptedPrompts::Call ask = m_prompts->calls.at(1);
        QCOMPARE(ask.kind, ScriptedPrompts::Kind::Confirm);
        QCOMPARE(ask.text, QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(existing));
        QCOMPARE(ask.buttons, (QStringList{"Replace", "Cancel"}));
    }
    if (created.isEmpty()) {
        QCOMPARE(storedPath(), good);
        // Declining keeps the old database byte for byte, and the stored path becomes the good
        // database chosen through Locate.
        QCOMPARE(readBytes(m_dir->filePath(existing)), existingBytes);
    } else {
        const QString path = m_dir->filePath(created);
        QCOMPARE(storedPath(), path);
        QCOMPARE(Module1::CoinDB->databaseFile(), path);
        QVERIFY(Module1::CoinDB->isConnected());
        QCOMPARE(column(path, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"0"});
        // 73 category rows show the file was made fresh with the full category list, not with the
        // fixture's single row.
        QCOMPARE(column(path, QStringLiteral("SELECT count(*) FROM CoinCats")), QStringList{"73"});
        QCOMPARE(FileTypes::typeOf(path), QStringLiteral("Tallomint Coin DB"));
    }
    // No file of the name as typed when that name lacked the extension.
    if (!FileTypes::RDB()->matches(typed))
        QVERIFY(!QFile::exists(m_dir->filePath(typed)));
}

void TestShellDialogs::saveDialogStartsInDocuments()
{
    // The user's Documents folder, as the desktop names it; not made yet.
    const QString docs = m_folders->path(QStringLiteral("My Documents"));
    QFile dirs(QDir(m_folders->config()).filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + docs.toUtf8() + "\"\n");
    dirs.close();
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), docs);
    QVERIFY(!QFileInfo::exists(docs));

    QtPrompts platform;
    QString startedIn, proposed, suffix;
    onNextModal(m_guard, [&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        startedIn = files->directory().absolutePath();
        proposed = files->selectedFiles().value(0);
        suffix = files->defaultSuffix();
        // The user types a name without the extension.
        files->selectFile(QStringLiteral("coins"));
        dialog->accept(); // the dialog's own accept, as its Save button
    });
    const QString chosen = platform.saveFile(QStringLiteral("My Coin Database.rdb2"), FileTypes::RDB()->displayName);
    QCOMPARE(startedIn, docs);
    QVERIFY(QFileInfo(docs).isDir());
    QCOMPARE(proposed, QDir(docs).filePath(QStringLiteral("My Coin Database.rdb2")));
    QCOMPARE(suffix, QStringLiteral("rdb2"));
    QCOMPARE(chosen, QDir(docs).filePath(QStringLiteral("coins.rdb2")));

    // Cancelled: no file.
    onNextModal(m_guard, [](QDialog *dialog) { dialog->reject(); });
    // A rejected save dialog gives an empty string, which the chooser treats as a cancel.
    QCOMPARE(platform.saveFile(QStringLiteral("My Coin Database.rdb2"), FileTypes::RDB()->displayName), QString());
}

void TestShellDialogs::messageBoxesOfThePlatform_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("icon"); // QMessageBox::Icon
    QTest::addColumn<QStringList>("buttons");
    // clang-format off
    QTest::newRow("plain: no icon, OK") << true << int(QMessageBox::NoIcon) << QStringList{"OK"};
    // messageBox with MessageIcon::Stop shows QMessageBox::Critical and a single "Close Message"
    // button. plainMessageBox shows no icon and "OK".
    QTest::newRow("shared: an icon, Close Message") << false << int(QMessageBox::Critical) << QStringList{"Close Message"};
    // clang-format on
}

void TestShellDialogs::messageBoxesOfThePlatform()
{
    QFETCH(bool, plain);
    QFETCH(int, icon);
    QFETCH(QStringList, buttons);
    QtPrompts platform;
    QString text;
    int shownIcon = -1;
    QStringList shownButtons;
    onNextModal(m_guard, [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        text = box->text();
        shownIcon = int(box->icon());
        for (QAbstractButton *b : box->buttons())
            shownButtons << b->text().remove(QLatin1Char('&'));
        // Clicking the only button closes the box, so the platform call returns.
        box->buttons().first()->click();
    });
    const QString message = QStringLiteral("Import Complete!\rSecond line");
    if (plain)
        platform.plainMessageBox(message);
    else
        platform.messageBox(message, MessageIcon::Stop);
    QCOMPARE(text, QStringLiteral("Import Complete!\nSecond line"));
    QCOMPARE(shownIcon, icon);
    QCOMPARE(shownButtons, buttons);
}

void TestShellDialogs::chooserLocate_data()
{
    QTest::addColumn<QString>("file");     // "" cancels the open dialog
    QTest::addColumn<QByteArray>("bytes"); // written there first; null: nothing written
    QTest::addColumn<bool>("closes");

    // clang-format off
    QTest::newRow("cancelled: nothing happens") << "" << QByteArray() << false;
    QTest::newRow("not a database") << "notes.rdb2" << QByteArray("Coin notes, not a database\n").repeated(200) << false;
    QTest::newRow("no such file") << "gone.rdb2" << QByteArray() << false;
    QTest::newRow("coin database") << "good.rdb2" << QByteArray() << true;
    // clang-format on
}

void TestShellDialogs::chooserLocate()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closes);
    QString path;
    // With an empty file name the path stays empty, which the scripted open dialog returns as a
    // cancel. Only the row that closes gets a real database.
    if (!file.isEmpty()) {
        path = m_dir->filePath(file);
        if (!bytes.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        } else if (closes) {
            goodDatabase(file);
        }
    }
    Module1::CoinDB = std::make_unique<CoinDatabase>();
    CoinDatabase *before = Module1::CoinDB.get();

    m_prompts->answerOpenFile(path);
    // True only for notes.rdb2 and gone.rdb2: a file was picked, but it cannot be used.
    const bool failsToConnect = !file.isEmpty() && !closes;
    if (failsToConnect)
        m_prompts->expectMessage(QStringLiteral("Unable to connect to coin database."));

    frmCreateDB chooser;
    bool openAfterLocate = false;
    onNextModal(m_guard, [&](QDialog *dialog) {
        clickButton(dialog, "PushButton3");
        openAfterLocate = dialog->isVisible();
        if (openAfterLocate)
            dialog->done(QDialog::Rejected);
    });
    const int result = chooser.exec();
    QCOMPARE(openAfterLocate, !closes);
    QCOMPARE(result, int(closes ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(m_prompts->messages().size(), failsToConnect ? 1 : 0);
    if (failsToConnect)
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // The path is stored, and the ini file created, only when the chooser closes on a good
    // database.
    QCOMPARE(storedPath(), closes ? path : QString());
    QCOMPARE(QFile::exists(iniPath()), closes);
    if (file.isEmpty()) {
        QCOMPARE(Module1::CoinDB.get(), before);
    } else {
        QCOMPARE(Module1::CoinDB->databaseFile(), path);
        QCOMPARE(Module1::CoinDB->isConnected(), closes);
    }
    if (!bytes.isNull())
        QCOMPARE(readBytes(path), bytes);
    if (file == QLatin1String("gone.rdb2"))
        QVERIFY(!QFile::exists(path));
}

void TestShellDialogs::chooserLocateRefusesWhatItCannotUse_data()
{
    QTest::addColumn<BadFile>("kind");
    QTest::addColumn<QString>("message"); // %1 stands for the file's path

    // Both locked rows expect this message as it stands, with no path in it.
    const QString lockedDisk = QString::fromUtf8(Startup::LockedDiskMessage);
    const QString unable = QStringLiteral("Unable to connect to coin database.\n");
    // clang-format off
    QTest::newRow("read-only file") << BadFile::ReadOnly << lockedDisk;
    QTest::newRow("folder where no journal can be written") << BadFile::ReadOnlyFolder << lockedDisk;
    QTest::newRow("a folder") << BadFile::Folder << unable + "\"%1\" is a folder.";
    QTest::newRow("0-byte file") << BadFile::Empty << unable + "\"%1\" is not a coin database.";
    QTest::newRow("SQLite file without the coin tables") << BadFile::NoCoinTables << unable + "\"%1\" is not a coin database.";
    QTest::newRow("damaged") << BadFile::Damaged << unable + "\"%1\" is damaged.";
    QTest::newRow("in use by another program") << BadFile::InUse << unable + "\"%1\" is in use by another program.";
    // clang-format on
}

void TestShellDialogs::chooserLocateRefusesWhatItCannotUse()
{
    QFETCH(BadFile, kind);
    QFETCH(QString, message);
    const QString path = m_dir->filePath(QStringLiteral("bad/located.rdb2"));
    TestDatabases::BadFileFixture fixture(path, kind);
    // replace rather than arg, so rows without %1 pass through unchanged.
    message.replace(QLatin1String("%1"), path);
    // The refused file or folder is captured before the chooser runs and compared at the end.
    const QByteArray before = fixture.snapshot();
    const QString good = goodDatabase();
    Module1::CoinDB = std::make_unique<CoinDatabase>();

    m_prompts->answerOpenFile(path);
    m_prompts->expectMessage(message);
    m_prompts->answerOpenFile(good);

    frmCreateDB chooser;
    bool openAfterRefusal = false;
    onNextModal(m_guard, [&](QDialog *dialog) {
        clickButton(dialog, "PushButton3");
        openAfterRefusal = dialog->isVisible();
        // A refused file must not get as far as writing the ini.
        QVERIFY(!QFile::exists(iniPath()));
        clickButton(dialog, "PushButton3"); // and then a good one
    });
    QCOMPARE(chooser.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterRefusal);
    QCOMPARE(m_prompts->messages(), QStringList{message});
    // Calls run open, message, open, so index 1 is the refusal message.
    QCOMPARE(m_prompts->calls.at(1).icon, int(MessageIcon::Stop));
    QCOMPARE(storedPath(), good);
    QVERIFY(Module1::CoinDB->isConnected());
    QCOMPARE(Module1::CoinDB->databaseFile(), good);
    // The refused file is left exactly as it was.
    QCOMPARE(fixture.snapshot(), before);
}

void TestShellDialogs::chooserQuit()
{
    // A status of our own first, so the one the chooser asks for shows.
    App::quitApplication(99);
    clearQuitRequest();
    QCOMPARE(App::exitStatus(), 99);

    Module1::CoinDB = std::make_unique<CoinDatabase>();
    frmCreateDB chooser;
    onNextModal(m_guard, [](QDialog *dialog) { clickButton(dialog, "PushButton2"); });
    chooser.exec();
    // The Quit button closes the chooser, requests the quit with status 0, stores nothing and
    // shows no prompt.
    QVERIFY(chooser.quitChosen());
    QVERIFY(!chooser.isVisible());
    QVERIFY(App::quitRequested());
    QCOMPARE(App::exitStatus(), 0);
    QVERIFY(!QFile::exists(iniPath()));
    QVERIFY(m_prompts->calls.isEmpty());
    // Clears the quit request again so it cannot reach the tests that follow.
    clearQuitRequest();
}

void TestShellDialogs::aboutBoxShowsVersionAndOpensTheWebSite()
{
    frmAbout about;
    QString version, copyright, link;
    QList<QUrl> openedOnPress;
    onNextModal(m_guard, [&](QDialog *dialog) {
        version = dialog->findChild<QLabel *>(QStringLiteral("StaticText5"))->text();
        copyright = dialog->findChild<QLabel *>(QStringLiteral("lblCopyright"))->text();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("StaticText6"));
        link = label->text();
        QTest::mousePress(label, Qt::LeftButton);
        openedOnPress = m_prompts->openedUrls;
        // Released well away from the label: the address still opens.
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(-200, 300));
        // Return accepts the about box, so exec returns Accepted.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QCOMPARE(about.exec(), int(QDialog::Accepted));
    QCOMPARE(version, QCoreApplication::applicationVersion());
    // The version shown must match both the application's version and the build's
    // TALLOMINT_VERSION.
    QCOMPARE(version, QStringLiteral(TALLOMINT_VERSION));
    QCOMPARE(copyright, App::copyright());
    QVERIFY(!copyright.isEmpty() && copyright != QLatin1String("(C)"));
    QVERIFY(openedOnPress.isEmpty());
    QCOMPARE(link, frmAbout::webAddress());
    QCOMPARE(m_prompts->openedUrls, QList<QUrl>{QUrl(frmAbout::webAddress())});
}

void TestShellDialogs::errorDialogCopiesItsText()
{
    const QString report = QStringLiteral("Error: Type Mismatch\nOS: Linux\nVersion: 1.0.0\nb***a***");
    frmError dialog;
    // The report is put straight into the dialog's field; the test then copies it and closes the
    // dialog.
    dialog.EditField1->setPlainText(report);
    bool openAfterCopy = false;
    onNextModal(m_guard, [&](QDialog *shown) {
        // Each Copy click writes the whole text to the clipboard and leaves the dialog open, so
        // two clicks give two entries. PushButton2 then closes it with Accepted.
        clickButton(shown, "PushButton1");
        clickButton(shown, "PushButton1");
        openAfterCopy = shown->isVisible();
        clickButton(shown, "PushButton2");
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(openAfterCopy);
    QCOMPARE(m_prompts->clipboard, (QStringList{report, report}));
    // The report field is read-only.
    QVERIFY(dialog.EditField1->isReadOnly());
}

void TestShellDialogs::errorEscapingAHandlerIsReported_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("report");
    // The OS and version lines that every report carries between the error line and the stack.
    const QString lines = QStringLiteral("\nOS: Linux\nVersion: ") + App::shortVersion() + QLatin1Char('\n');
    // clang-format off
    QTest::newRow("nil object with a stack") << 0 << QStringLiteral("Error: Nil Object Exception") + lines + "frmAddCoin.Show***frmAddCoin.Canvas1_Paint***";
    QTest::newRow("out of bounds") << 1 << QStringLiteral("Error: Out of Bounds") + lines + "Window1.ListBox1_CellAction***";
    // A std::runtime_error and a thrown int both give an empty error name and no stack lines, so
    // both reports end right after the version line.
    QTest::newRow("standard error") << 2 << QStringLiteral("Error: ") + lines;
    QTest::newRow("not even an exception") << 3 << QStringLiteral("Error: ") + lines;
    // clang-format on
}

void TestShellDialogs::errorEscapingAHandlerIsReported()
{
    QFETCH(int, kind);
    QFETCH(QString, report);
    Thrower thrower;
    thrower.kind = kind;
    QString shown, title;
    onNextModal(m_guard, [&](QDialog *dialog) {
        title = dialog->windowTitle();
        shown = dialog->findChild<QPlainTextEdit *>(QStringLiteral("EditField1"))->toPlainText();
        clickButton(dialog, "PushButton1");
        clickButton(dialog, "PushButton2");
    });
    QEvent event(QEvent::User);
    // The throw never reaches the test: the report opens, and sendEvent returns false for the
    // failed handler.
    QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
    QCOMPARE(title, QStringLiteral("Error Message"));
    QCOMPARE(shown, report);
    QCOMPARE(m_prompts->clipboard, QStringList{report});

    // The program goes on: the next event is delivered and reported again.
    onNextModal(m_guard, [](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // A second delivery throws again and opens a new report, which Escape closes. No modal window
    // is left behind.
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(thrower.handled, 2);
    QVERIFY(!QApplication::activeModalWidget());
}

int main(int argc, char **argv)
{
    // FileTypes is initialised before the App is built, and Window1 is attached to it before the
    // tests run. That is why this file has its own main instead of QTEST_MAIN.
    FileTypes::_Initialize();
    App app(argc, argv);
    Window1::attachToApp();
    TestShellDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shelldialogs.moc"
