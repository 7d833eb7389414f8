// The decisions of start-up: which road the stored database path takes, and
// the two display options read from the settings file.
#include "app/CoinDatabase.h"
#include "app/HelpFile.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/Startup.h"

#include "ScratchMounts.h"
#include "TestFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Tests the start-up decisions with Qt Test's data-driven pattern: each _data slot fills a table
// of rows, and its partner fetches one row, builds files in the fixture folder m_dir and compares
// what Startup returns. Database cases follow the order start-up uses: decideDatabase picks a road
// from a stored path, checkDatabase looks without writing, and connectDatabase opens the file and
// brings an older form up to date. Several tests also check that a failed open leaves the file
// byte for byte as it was. Settings cases write an ini file through settingsWith, and help-file
// cases check which page wins. These metatype declarations let the enums sit in test columns.
Q_DECLARE_METATYPE(Startup::DatabaseStep)
Q_DECLARE_METATYPE(Startup::DatabaseProblem)
Q_DECLARE_METATYPE(TestDatabases::BadFile)
Q_DECLARE_METATYPE(TestDatabases::Form)

class TestStartup : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    // Qt Test calls init before, and cleanup after, each data row, so every row works in a folder
    // set up for it alone.
    void init();
    void cleanup();

    void decideDatabase_data();
    void decideDatabase();
    void checkDatabase_data();
    void checkDatabase();
    void olderDatabaseHeldByAnotherProgramIsNotOpened_data();
    void olderDatabaseHeldByAnotherProgramIsNotOpened();
    void failedUpgradeLeavesTheFileUnused_data();
    void failedUpgradeLeavesTheFileUnused();
    void readAltGridColor_data();
    void readAltGridColor();
    void readUseDollarSign_data();
    void readUseDollarSign();
    void settingsFileLivesInTheDataFolder();
    void databaseLeftInTheMiddleOfAWriteIsRecovered();
    void helpFileLookup_data();
    void helpFileLookup();

private:
    QString settingsWith(const QByteArray &text);
};

void TestStartup::init()
{
    setUpFolder();
}

void TestStartup::cleanup()
{
    tearDownFolder();
}

// Always returns the path, even when the open fails; a failed write then shows up later as a
// missing settings file, not as an error here.
QString TestStartup::settingsWith(const QByteArray &text)
{
    const QString path = m_dir->filePath(QStringLiteral("coin2.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    return path;
}

void TestStartup::decideDatabase_data()
{
    QTest::addColumn<QString>("file");        // made in the temporary folder; "" makes nothing
    QTest::addColumn<QString>("permissions"); // "rw" or "r"
    QTest::addColumn<QString>("stored");      // the stored path; %1 stands for the temporary folder
    QTest::addColumn<Startup::DatabaseStep>("expected");

    using S = Startup::DatabaseStep;
    // clang-format off
    QTest::newRow("empty") << "" << "rw" << "" << S::ShowChooser;
    // A path of blanks and a tab must count as no path at all.
    QTest::newRow("blanks only") << "" << "rw" << "   \t " << S::ShowChooser;
    QTest::newRow("relative path") << "coins.rdb2" << "rw" << "coins.rdb2" << S::ShowChooser;
    QTest::newRow("missing file") << "" << "rw" << "%1/gone.rdb2" << S::ShowChooser;
    // The file exists and reads, but cannot be written: the locked-disk road, not the chooser.
    QTest::newRow("read-only file") << "coins.rdb2" << "r" << "%1/coins.rdb2" << S::LockedDisk;
    QTest::newRow("writeable file") << "coins.rdb2" << "rw" << "%1/coins.rdb2" << S::Connect;
    QTest::newRow("writeable file, path with blanks") << "my coins.rdb2" << "rw" << "%1/my coins.rdb2" << S::Connect;
    // clang-format on
}

void TestStartup::decideDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, permissions);
    QFETCH(QString, stored);
    QFETCH(Startup::DatabaseStep, expected);
    // An empty file column makes nothing, so the empty, blank and missing rows run against an
    // empty folder.
    if (!file.isEmpty()) {
        const QString path = m_dir->filePath(file);
        TestDatabases::make(path, TestDatabases::Form::Current);
        // Read is granted to everyone in both cases; only "rw" adds owner write, so "r" leaves
        // even the owner unable to write.
        QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (permissions == QLatin1String("rw"))
            p |= QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(path, p));
    }
    // For example, "%1/coins.rdb2" with folder /tmp/x becomes /tmp/x/coins.rdb2; rows without %1
    // pass through as they are, so "coins.rdb2" stays relative.
    if (stored.contains(QLatin1String("%1")))
        stored = stored.arg(m_dir->path());
    // A relative path is never taken against the working folder.
    const QString cwd = QDir::currentPath();
    // The working folder is put back before QCOMPARE, because a failed compare returns at once and
    // would otherwise leave the process inside the temporary folder.
    QDir::setCurrent(m_dir->path());
    const auto step = Startup::decideDatabase(stored);
    QDir::setCurrent(cwd);
    QCOMPARE(step, expected);
}

void TestStartup::checkDatabase_data()
{
    QTest::addColumn<TestDatabases::BadFile>("kind");
    QTest::addColumn<Startup::DatabaseProblem>("problem");
    QTest::addColumn<QString>("message"); // %1 stands for the path

    using B = TestDatabases::BadFile;
    using P = Startup::DatabaseProblem;
    // The two read-only rows compare against Startup's own locked-disk text instead of a per-path
    // literal.
    const QString lockedDisk = QString::fromUtf8(Startup::LockedDiskMessage);
    // clang-format off
    QTest::newRow("missing") << B::Missing << P::NotFound << "\"%1\" could not be found.";
    QTest::newRow("a folder") << B::Folder << P::Folder << "\"%1\" is a folder.";
    QTest::newRow("text file") << B::NotADatabase << P::NotCoinDatabase << "\"%1\" is not a coin database.";
    // A zero-byte file is not counted as missing or damaged, but as not a coin database.
    QTest::newRow("0 bytes") << B::Empty << P::NotCoinDatabase << "\"%1\" is not a coin database.";
    QTest::newRow("no coin tables") << B::NoCoinTables << P::NotCoinDatabase << "\"%1\" is not a coin database.";
    // Some coin tables without SearchStats are still not enough to count as a coin database.
    QTest::newRow("no SearchStats") << B::SomeCoinTables << P::NotCoinDatabase << "\"%1\" is not a coin database.";
    QTest::newRow("damaged") << B::Damaged << P::Damaged << "\"%1\" is damaged.";
    QTest::newRow("in use") << B::InUse << P::InUse << "\"%1\" is in use by another program.";
    QTest::newRow("read-only") << B::ReadOnly << P::ReadOnly << lockedDisk;
    // A writable file in a folder that cannot be written is reported as ReadOnly too.
    QTest::newRow("read-only folder") << B::ReadOnlyFolder << P::ReadOnly << lockedDisk;
    // clang-format on
}

void TestStartup::checkDatabase()
{
    QFETCH(TestDatabases::BadFile, kind);
    QFETCH(Startup::DatabaseProblem, problem);
    QFETCH(QString, message);
    const QString path = m_dir->filePath(QStringLiteral("bad/coins.rdb2"));
    TestDatabases::BadFileFixture fixture(path, kind);
    // The snapshot taken before must match the one taken after, so checkDatabase may not change
    // the bad file in any way.
    const QByteArray before = fixture.snapshot();
    const Startup::DatabaseCheck check = Startup::checkDatabase(path);
    QCOMPARE(check.problem, problem);
    // replace edits message in place, turning each %1 into the path; a message without %1 stays as
    // it is.
    QCOMPARE(check.message, message.replace(QLatin1String("%1"), path));
    QCOMPARE(fixture.snapshot(), before);
    // The road of start-up that follows from it.
    QCOMPARE(Startup::decideDatabase(path), problem == Startup::DatabaseProblem::ReadOnly
                                                ? Startup::DatabaseStep::LockedDisk
                                                : Startup::DatabaseStep::ShowChooser);
    // A good database beside it passes.
    const QString good = m_dir->filePath(QStringLiteral("good.rdb2"));
    // The good file sits in the top folder, outside the bad subfolder, and must give None with an
    // empty message.
    TestDatabases::make(good, TestDatabases::Form::Current);
    const Startup::DatabaseCheck fine = Startup::checkDatabase(good);
    QCOMPARE(fine.problem, Startup::DatabaseProblem::None);
    QCOMPARE(fine.message, QString());
}

void TestStartup::olderDatabaseHeldByAnotherProgramIsNotOpened_data()
{
    QTest::addColumn<TestDatabases::Form>("form");
    QTest::addColumn<bool>("held"); // another connection in the middle of a write
    QTest::addColumn<Startup::DatabaseProblem>("problem");
    using F = TestDatabases::Form;
    using P = Startup::DatabaseProblem;
    // clang-format off
    QTest::newRow("older form, held: in use, not opened") << F::NoRowColor << true << P::InUse;
    QTest::newRow("older form, free: brought up to date") << F::NoRowColor << false << P::None;
    QTest::newRow("current form, held: nothing to write, opened") << F::Current << true << P::None;
    // clang-format on
}

void TestStartup::olderDatabaseHeldByAnotherProgramIsNotOpened()
{
    QFETCH(TestDatabases::Form, form);
    QFETCH(bool, held);
    QFETCH(Startup::DatabaseProblem, problem);
    const QString path = m_dir->filePath(QStringLiteral("coins.rdb2"));
    TestDatabases::make(path, form);
    // other is a second connection to the same file. BEGIN IMMEDIATE takes SQLite's reserved lock,
    // which blocks other writers but not readers, so checkDatabase still passes while the upgrade
    // inside connectDatabase cannot write.
    CoinDatabase other(path);
    QVERIFY(other.connect());
    if (held)
        QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE"))); // readers may still read
    // Reads the whole file on each call, giving an empty array if the file will not open; the
    // before and after reads prove the old schema was left alone.
    auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // The read-only look passes: the file can be read.
    QCOMPARE(Startup::checkDatabase(path).problem, Startup::DatabaseProblem::None);

    CoinDatabase db(path);
    const Startup::DatabaseCheck opened = Startup::connectDatabase(db);

    QCOMPARE(opened.problem, problem);
    // db ends up connected exactly when no problem was reported.
    QCOMPARE(db.isConnected(), problem == Startup::DatabaseProblem::None);
    if (problem == Startup::DatabaseProblem::InUse) {
        QCOMPARE(opened.message, QStringLiteral("\"%1\" is in use by another program.").arg(path));
        QCOMPARE(bytes(), before); // left on its old schema, untouched
        // Once rollback frees the lock, the same db object must connect, so a refused open leaves
        // db usable for a retry.
        QVERIFY(other.rollback());
        QCOMPARE(Startup::connectDatabase(db).problem, Startup::DatabaseProblem::None); // free again: opened
    }
    // A successful open never carries a message.
    QVERIFY(opened.problem != Startup::DatabaseProblem::None || opened.message.isEmpty());
    // Every row ends with RowColor in Coins: the free older form through its upgrade, the InUse
    // row through the retry above.
    const auto columns = db.columnNames(QStringLiteral("Coins"));
    QVERIFY(columns && columns->contains(QStringLiteral("RowColor")));
}

namespace {
// The four ways the upgrade is made to fail: full before it starts, full part way, a damaged page,
// and damage deep in the wish list.
enum class UpgradeFault { FullDisk, FullDiskPartWay, DamagedPage, DamagedWishList };

// The room left on the disk when it fills up part way through the upgrade.
constexpr qint64 PartWayRoom = 12 * 1024;

// Writes a file into the folder until its file system has no byte left.
void fillUp(const QString &folder)
{
    // Truncate empties any filler already there, so a second call fills from zero; a filler that
    // cannot be opened makes the call do nothing.
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const QByteArray block(4096, 'x');
    // Whole 4096-byte blocks go first, then single bytes for the last partial room; for example,
    // with 10000 bytes free, two blocks take 8192 and the remaining 1808 go one by one.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
}
} // namespace
// Declared after the namespace so addColumn<UpgradeFault> can store the enum.
Q_DECLARE_METATYPE(UpgradeFault)

void TestStartup::failedUpgradeLeavesTheFileUnused_data()
{
    QTest::addColumn<UpgradeFault>("fault");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("older form on a full disk") << UpgradeFault::FullDisk << "No space left on device";
    QTest::newRow("older form, the disk fills up part way") << UpgradeFault::FullDiskPartWay << "No space left on device";
    QTest::newRow("older form with a damaged page") << UpgradeFault::DamagedPage << "database disk image is malformed";
    QTest::newRow("older form with a damaged wish list") << UpgradeFault::DamagedWishList << "database disk image is malformed";
    // clang-format on
}

void TestStartup::failedUpgradeLeavesTheFileUnused()
{
    QFETCH(UpgradeFault, fault);
    QFETCH(QString, reason);
    QString folder = m_dir->path();
    // The full-disk rows need a file system that really runs out of room; fullFolder gives an
    // empty string when none could be mounted, and then the row is skipped.
    const bool fullDisk = fault == UpgradeFault::FullDisk || fault == UpgradeFault::FullDiskPartWay;
    if (fullDisk) {
        folder = ScratchMounts::fullFolder();
        if (folder.isEmpty())
            QSKIP("This system lets the test mount no file system of its own.");
        // The scratch folder arrives full through its filler; removing it frees room for the
        // database file alone, and fillUp then takes whatever is left.
        QVERIFY(QFile::remove(folder + QStringLiteral("/filler"))); // room for the database alone
    }
    const QString path = folder + QStringLiteral("/older.rdb2");
    // Holding the fixture keeps the damaged file in place until the test returns.
    std::unique_ptr<TestDatabases::BadFileFixture> damaged;
    switch (fault) {
    case UpgradeFault::DamagedPage:
        damaged = std::make_unique<TestDatabases::BadFileFixture>(path, TestDatabases::BadFile::OlderDamaged);
        break;
    case UpgradeFault::DamagedWishList:
        // The first wish-list rows lack their keys; a page past them is damaged.
        TestDatabases::make(path, TestDatabases::Form::NullWishKeys);
        // 200 more rows carry the table onto later pages, so its first rows still read for
        // checkDatabase while the upgrade, which goes through the whole table, reaches the damaged
        // last page.
        TestDatabases::addRows(path, QStringLiteral("WishList"), 200);
        TestDatabases::damageLastPageOf(path, QStringLiteral("WishList"));
        break;
    case UpgradeFault::FullDisk:
        TestDatabases::make(path, TestDatabases::Form::NoRowColor);
        fillUp(folder);
        break;
    case UpgradeFault::FullDiskPartWay: {
        // Many keyless wish rows on small pages, and a small page cache
        // stored in the file: the upgrade writes changed pages into the file
        // long before its commit, and the disk fills up after that.
        const QString made = m_dir->filePath(QStringLiteral("older.rdb2"));
        // Built in the ordinary folder, where VACUUM has room to rebuild the file, and then copied
        // onto the scratch mount; the 400 keyless rows are counted again at the end.
        TestDatabases::make(made, TestDatabases::Form::NullWishKeys, 400);
        {
            CoinDatabase db(made);
            QVERIFY(db.connect());
            // A new page_size takes effect only when VACUUM rebuilds the file, and
            // default_cache_size is stored in the file, so the connection opened later also gets a
            // ten-page cache; the inner block closes db before the copy.
            QVERIFY(db.execute(QStringLiteral("PRAGMA page_size = 1024")));
            QVERIFY(db.execute(QStringLiteral("VACUUM")));
            QVERIFY(db.execute(QStringLiteral("PRAGMA default_cache_size = 10")));
        }
        QVERIFY(QFile::copy(made, path));
        fillUp(folder);
        QFile filler(folder + QStringLiteral("/filler"));
        // Shrinking the filler gives back 12288 bytes, twelve 1024-byte pages: enough for the
        // upgrade to start writing pages, not enough to finish.
        QVERIFY(filler.resize(filler.size() - PartWayRoom));
        break;
    }
    }
    const QByteArray before = TestFiles::readBytes(path);
    // An empty read would make the byte comparison below pass on its own, so the file must have
    // content.
    QVERIFY(!before.isEmpty());
    // The read-only look passes: the first rows of every list read.
    QCOMPARE(Startup::checkDatabase(path).problem, Startup::DatabaseProblem::None);

    CoinDatabase db(path);
    const Startup::DatabaseCheck opened = Startup::connectDatabase(db);

    // Every kind of fault ends as NotUpToDate, with SQLite's reason after the path.
    QCOMPARE(opened.problem, Startup::DatabaseProblem::NotUpToDate);
    QCOMPARE(opened.message, QStringLiteral("\"%1\" could not be brought up to date: %2").arg(path, reason));
    QVERIFY(!db.isConnected()); // never used on its old schema
    // Byte for byte as it was, with no journal to play back: a copy of the
    // file alone is the whole database.
    QCOMPARE(TestFiles::readBytes(path), before);
    QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    // Whatever connectFailureMessage puts in front, it must end with the check's own message.
    QVERIFY(Startup::connectFailureMessage(path, opened, db).endsWith(opened.message));
    {
        // A separate connection opened only to inspect what the failed upgrade left behind.
        CoinDatabase look(path);
        QVERIFY(look.connect(true));
        // FullDisk and DamagedPage start from forms without RowColor and must still lack it; the
        // NullWishKeys form used by the other two rows already has the column.
        const bool noRowColor = fault == UpgradeFault::FullDisk || fault == UpgradeFault::DamagedPage;
        const auto columns = look.columnNames(QStringLiteral("Coins"));
        QVERIFY(columns && columns->contains(QStringLiteral("RowColor")) != noRowColor);
        // No index may remain, so nothing the upgrade began is kept.
        QCOMPARE(TestDatabases::column(look, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index'")),
                 QStringList{"0"});
        if (fullDisk)
            QCOMPARE(TestDatabases::column(look, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // All 400 keys still NULL shows that the pages written before the disk filled were undone.
        if (fault == UpgradeFault::FullDiskPartWay)
            QCOMPARE(TestDatabases::column(look, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")),
                     QStringList{"400"});
    }
    // The file is removed and the folder filled again, so the mount is full for the next row, as
    // it was when this row began.
    if (fullDisk) {
        QVERIFY(QFile::remove(path));
        fillUp(folder); // full again for whatever comes next
    }
}

void TestStartup::readAltGridColor_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QColor>("expected");
    // The default when the value is absent or empty, the same colour as the first row.
    const QColor fallback(239, 255, 239);
    // clang-format off
    QTest::newRow("EFFFEF") << QByteArray("[Color]\rAltGrid=EFFFEF\r") << QColor(239, 255, 239);
    // The value is read as a number laid out 0xRRGGBB: FF is 255, which lands in the low byte, the
    // blue one.
    QTest::newRow("FF is blue") << QByteArray("[Color]\rAltGrid=FF\r") << QColor(0, 0, 255);
    QTest::newRow("lower case") << QByteArray("[Color]\rAltGrid=c0ffee\r") << QColor(0xc0, 0xff, 0xee);
    // With no leading hex digit the number is 0, which gives black, not the default.
    QTest::newRow("zz is black") << QByteArray("[Color]\rAltGrid=zz\r") << QColor(0, 0, 0);
    // Reading stops at G, so 12G4 gives 0x12, which becomes blue 18.
    QTest::newRow("leading hex digits count") << QByteArray("[Color]\rAltGrid=12G4\r") << QColor(0, 0, 0x12);
    QTest::newRow("only the low 24 bits") << QByteArray("[Color]\rAltGrid=7A0B0C0D\r") << QColor(0x0b, 0x0c, 0x0d);
    QTest::newRow("absent") << QByteArray("[Options]\rUseDollarSign=1\r") << fallback;
    // An empty value falls back to the default, unlike zz, which gives black.
    QTest::newRow("empty") << QByteArray("[Color]\rAltGrid=\r") << fallback;
    QTest::newRow("no settings file") << QByteArray() << fallback;
    // clang-format on
}

void TestStartup::readAltGridColor()
{
    QFETCH(QByteArray, settings);
    QFETCH(QColor, expected);
    const iniClass ini(settings.isNull() ? m_dir->filePath(QStringLiteral("none.ini")) : settingsWith(settings));
    const QColor color = Startup::readAltGridColor(ini);
    // rgba is compared so that alpha counts as well as the colour.
    QCOMPARE(color.rgba(), expected.rgba());
    QCOMPARE(color.alpha(), 255);
}

void TestStartup::readUseDollarSign_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("expected");
    // clang-format off
    QTest::newRow("1") << QByteArray("[Options]\rUseDollarSign=1\r") << true;
    QTest::newRow("0") << QByteArray("[Options]\rUseDollarSign=0\r") << false;
    // Only a leading 1 counts as true; 2 and a word are false, while an absent or empty value
    // defaults to true.
    QTest::newRow("2") << QByteArray("[Options]\rUseDollarSign=2\r") << false;
    QTest::newRow("1 and more") << QByteArray("[Options]\rUseDollarSign=1 yes\r") << true;
    QTest::newRow("word") << QByteArray("[Options]\rUseDollarSign=yes\r") << false;
    QTest::newRow("absent") << QByteArray("[Color]\rAltGrid=FF\r") << true;
    QTest::newRow("empty") << QByteArray("[Options]\rUseDollarSign=\r") << true;
    // clang-format on
}

void TestStartup::readUseDollarSign()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, expected);
    const iniClass ini(settingsWith(settings));
    QCOMPARE(Startup::readUseDollarSign(ini), expected);
}

void TestStartup::settingsFileLivesInTheDataFolder()
{
    TestFolders folders;
    // Both the folder and the settings file sit under the data location that folders gives.
    QCOMPARE(Startup::settingsFolder(), QDir(folders.data()).filePath(QStringLiteral("Tallomint")));
    QCOMPARE(Startup::settingsFilePath(), QDir(folders.data()).filePath(QStringLiteral("Tallomint/coin2.ini")));
}

void TestStartup::databaseLeftInTheMiddleOfAWriteIsRecovered()
{
    const QString path = m_dir->filePath(QStringLiteral("coins.rdb2"));
    const QString crashed = m_dir->filePath(QStringLiteral("crashed.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    {
        CoinDatabase db(path);
        QVERIFY(db.connect());
        DatabaseTransaction transaction(db);
        // 3000 coins with 200-character comments fill many pages, so the later UPDATE changes far
        // more pages than a ten-page cache can hold.
        for (int i = 0; i < 3000; ++i)
            TestDatabases::addCoin(db, 1 + i % 73, QString::number(1800 + i % 200), QStringLiteral("P"),
                                   QString(200, QLatin1Char('c')));
        QVERIFY(transaction.commit());
        // A write half done: with a tiny cache, changed pages reach the file
        // before the commit. The program that did it ends now (the files
        // are copied as they stand), leaving its journal behind.
        QVERIFY(db.execute(QStringLiteral("PRAGMA cache_size = 10")));
        QVERIFY(db.beginTransaction());
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Comments = 'half written ' || Comments")));
        // Taken in the middle of the transaction, the copy holds pages already changed, and its
        // journal holds their originals: a journal left behind by a program that did not finish.
        QVERIFY(QFile::copy(path, crashed));
        QVERIFY(QFile::copy(path + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        // Rolling back brings the source file back to its committed state; only the copy keeps the
        // unfinished write.
        QVERIFY(db.rollback());
    }
    QVERIFY(QFile::exists(crashed + QStringLiteral("-journal")));

    // The read-only check must see no problem in a file whose journal is still waiting to be
    // played back.
    const Startup::DatabaseCheck check = Startup::checkDatabase(crashed);
    QCOMPARE(int(check.problem), int(Startup::DatabaseProblem::None));
    QCOMPARE(check.message, QString());
    // Back as it was at its last commit.
    CoinDatabase db(crashed);
    QVERIFY(db.connect(true));
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"3000"});
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT count(*) FROM Coins WHERE Comments LIKE 'half%'")),
             QStringList{"0"});
    // Opening the copy played back the journal and removed it.
    QVERIFY(!QFile::exists(crashed + QStringLiteral("-journal")));
}

void TestStartup::helpFileLookup_data()
{
    QTest::addColumn<QStringList>("pages"); // made below the test folder
    QTest::addColumn<QString>("found");     // relative to the test folder
    // beside sits in prefix/bin, the folder passed as the program's own; installed sits under
    // prefix/share.
    const QString beside = QStringLiteral("prefix/bin/help/index.html");
    const QString installed = QStringLiteral("prefix/share/tallomint/help/index.html");
    // clang-format off
    QTest::newRow("beside the program (the build folder)") << QStringList{beside} << beside;
    QTest::newRow("installed") << QStringList{installed} << installed;
    QTest::newRow("both: the one beside the program") << QStringList{installed, beside} << beside;
    // With no page anywhere, find still gives the place beside the program.
    QTest::newRow("neither: the place beside the program") << QStringList{} << beside;
    // The trailing slash makes a folder named index.html, which the lookup must pass over in
    // favour of the installed page.
    QTest::newRow("a folder named index.html is no page") << QStringList{QStringLiteral("prefix/bin/help/index.html/"), installed} << installed;
    // clang-format on
}

void TestStartup::helpFileLookup()
{
    QFETCH(QStringList, pages);
    QFETCH(QString, found);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("prefix/bin"))));
    for (const QString &page : pages) {
        if (page.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(root.filePath(page)));
            continue;
        }
        QVERIFY(QDir().mkpath(QFileInfo(root.filePath(page)).path()));
        QFile file(root.filePath(page));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html></html>");
    }
    QCOMPARE(HelpFile::find(root.filePath(QStringLiteral("prefix/bin"))), root.filePath(found));
    // The running program's page, looked for in the folder a test gives.
    HelpFile::setProgramFolderForTests(root.filePath(QStringLiteral("prefix/bin")));
    const QString given = HelpFile::find();
    HelpFile::setProgramFolderForTests(QString());
    QCOMPARE(given, root.filePath(found));
    QCOMPARE(HelpFile::find(), HelpFile::find(QCoreApplication::applicationDirPath()));
}

int main(int argc, char *argv[])
{
    // Before the first thread: a process with threads enters no namespace.
    return ScratchMounts::runTests<QCoreApplication, TestStartup>(argc, argv, "the full disk case is skipped.");
}

#include "tst_startup.moc"
