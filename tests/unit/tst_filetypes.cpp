// The program's file types: the eight records, the type of a file by its
// name, the dialog filters made from display names, what a file that the
// program writes may take the place of, and what is no regular file to read.
#include "app/FileTypes.h"
#include "NoRegularFile.h"
#include "TestFixtures.h"

#include <cerrno>
#include <memory>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <system_error>

class TestFileTypes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void records_data();
    void records();
    void typeOf_data();
    void typeOf();
    void filterOffersEveryNamedType_data();
    void filterOffersEveryNamedType();
    void withExtension_data();
    void withExtension();
    void onlyARegularFileIsReplaced_data();
    void onlyARegularFileIsReplaced();
    void noRegularFileIsRead_data();
    void noRegularFileIsRead();
};

// _Initialize runs once before any test and fills the records that FileTypes::all() and the
// accessors return.
void TestFileTypes::initTestCase()
{
    FileTypes::_Initialize();
}

void TestFileTypes::records_data()
{
    // index is the record's position in FileTypes::all().
    QTest::addColumn<int>("index");          // in the order of registration
    QTest::addColumn<QStringList>("fields"); // name, extensions, Mac type, creator, MIME, UTI, conforms to

    // clang-format off
    QTest::newRow("coin database") << 0 << QStringList{"Tallomint Coin DB", ".rdb2", "", "", "", "", ""};
    QTest::newRow("CSV") << 1 << QStringList{"CSV", ".csv", "", "", "", "", ""};
    QTest::newRow("HTML") << 2 << QStringList{"HTML", ".html", "HTML", "", "", "", ""};
    QTest::newRow("TXT") << 3 << QStringList{"TXT", ".txt", "text", "", "", "", ""};
    QTest::newRow("XML") << 4 << QStringList{"XML", ".xml", "text", "", "", "", ""};
    QTest::newRow("PNG") << 5 << QStringList{"image/png", ".png", "PNGf", "ogle", "", "public.png", "public.image"};
    // A record with several extensions lists them separated by semicolons.
    QTest::newRow("JPEG") << 6 << QStringList{"image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG",        "prvw",
                                              "",           "public.jpeg",           "public.image"};
    QTest::newRow("BMP") << 7 << QStringList{"image/x-bmp", ".bmp", "BMPf", "ogle", "", "com.microsoft.bmp", ""};
    // clang-format on
}

void TestFileTypes::records()
{
    QFETCH(int, index);
    QFETCH(QStringList, fields);
    const QList<const FileType *> all = FileTypes::all();
    // Exactly eight records are registered.
    QCOMPARE(all.size(), 8);
    const FileType *t = all.at(index);
    QCOMPARE(
        (QStringList{t->displayName, t->extensions, t->macType, t->macCreator, t->mimeType, t->uti, t->conformsTo}),
        fields);
    // Every record is expected to be marked as imported.
    QVERIFY(t->imported);
    // Converting a FileType to QString gives its display name.
    QCOMPARE(QString(*t), fields.first());
    // Each accessor hands out the same record every time.
    const QList<const FileType *> accessors{FileTypes::RDB(), FileTypes::CSV(), FileTypes::HTML(), FileTypes::TXT(),
                                            FileTypes::XML(), FileTypes::Png(), FileTypes::Jpeg(), FileTypes::Bmp()};
    // Each accessor must return the record at the same index in all(), as the same pointer.
    QCOMPARE(accessors.at(index), t);
}

void TestFileTypes::typeOf_data()
{
    // type is the display name expected from typeOf, and an empty type means no type.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("type");
    // clang-format off
    QTest::newRow(".rdb2") << "/home/ann/My Coin Database.rdb2" << "Tallomint Coin DB";
    QTest::newRow(".RDB2") << "/home/ann/COINS.RDB2" << "Tallomint Coin DB";
    QTest::newRow(".csv") << "/home/ann/coins.csv" << "CSV";
    QTest::newRow(".jfif") << "front.jfif" << "image/jpeg";
    QTest::newRow(".jpe") << "front.jpe" << "image/jpeg";
    QTest::newRow(".jpeg") << "front.jpeg" << "image/jpeg";
    QTest::newRow(".jpg") << "front.JPG" << "image/jpeg";
    QTest::newRow(".bmp") << "back.bmp" << "image/x-bmp";
    QTest::newRow("last extension counts") << "/tmp/coins.rdb2.csv" << "CSV";
    // The old ".rdb" form matches no type. A file named ".rdb2" has no name before the extension,
    // so it has no type either.
    QTest::newRow("old database form") << "/home/ann/coins.rdb" << "";
    QTest::newRow("unknown extension") << "/home/ann/letter.doc" << "";
    QTest::newRow("no extension") << "/home/ann/rdb2" << "";
    QTest::newRow("extension alone is no name") << "/home/ann/.rdb2" << "";
    // clang-format on
}

void TestFileTypes::typeOf()
{
    QFETCH(QString, file);
    QFETCH(QString, type);
    QCOMPARE(FileTypes::typeOf(file), type);
}

void TestFileTypes::filterOffersEveryNamedType_data()
{
    // names is a semicolon-separated list of display names, as in the file dialogs.
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("patterns"); // of the filter entry offered first
    // clang-format off
    QTest::newRow("coin database") << "Tallomint Coin DB" << QStringList{"*.rdb2"};
    QTest::newRow("import: CSV;TXT") << "CSV;TXT" << QStringList{"*.csv", "*.txt"};
    QTest::newRow("pictures") << "image/png;image/jpeg;image/x-bmp"
                              << QStringList{"*.png", "*.jfif", "*.jpe", "*.jpeg", "*.jpg", "*.bmp"};
    // clang-format on
}

void TestFileTypes::filterOffersEveryNamedType()
{
    QFETCH(QString, names);
    QFETCH(QStringList, patterns);
    // qtFilter's entries are separated by ";;" in Qt's "Name (*.a *.b)" form.
    const QStringList entries = FileTypes::qtFilter(names).split(QStringLiteral(";;"));
    QVERIFY(!entries.isEmpty());
    // The first entry, the one a dialog selects, offers all the named types at once.
    const QString first = entries.first();
    // The patterns lie between the last '(' and the closing ')', separated by spaces. Both lists
    // are sorted because their order is not checked.
    const int open = first.lastIndexOf(QLatin1Char('('));
    QVERIFY(open > 0 && first.endsWith(QLatin1Char(')')));
    QStringList offered = first.mid(open + 1, first.size() - open - 2).split(QLatin1Char(' '));
    offered.sort();
    patterns.sort();
    QCOMPARE(offered, patterns);
}

void TestFileTypes::withExtension_data()
{
    // withExtension appends ".rdb2" unless the file name already ends in it, in any case. The
    // folder part is ignored, and empty text stays empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("no extension") << "/home/ann/coins" << "/home/ann/coins.rdb2";
    QTest::newRow("with a blank") << "/home/ann/My Coins" << "/home/ann/My Coins.rdb2";
    QTest::newRow("has it") << "/home/ann/coins.rdb2" << "/home/ann/coins.rdb2";
    QTest::newRow("has it in capitals") << "/home/ann/COINS.RDB2" << "/home/ann/COINS.RDB2";
    QTest::newRow("another extension") << "/home/ann/coins.v2" << "/home/ann/coins.v2.rdb2";
    QTest::newRow("the old form's extension") << "/home/ann/coins.rdb" << "/home/ann/coins.rdb.rdb2";
    QTest::newRow("only the file name counts") << "/home/ann/x.rdb2/coins" << "/home/ann/x.rdb2/coins.rdb2";
    QTest::newRow("the extension alone is no name") << "/home/ann/.rdb2" << "/home/ann/.rdb2.rdb2";
    QTest::newRow("cancelled stays cancelled") << "" << "";
    // clang-format on
}

void TestFileTypes::withExtension()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(FileTypes::RDB()->withExtension(typed), stored);
    // Every non-empty result must be recognised as the coin database type by typeOf.
    QVERIFY(stored.isEmpty() || FileTypes::typeOf(stored) == QLatin1String("Tallomint Coin DB"));
}

void TestFileTypes::onlyARegularFileIsReplaced_data()
{
    // target names what the test places at the path. An empty refusal means the path may be
    // written.
    QTest::addColumn<QString>("target"); // what the test puts at the path written to
    QTest::addColumn<QString>("refusal");
    const QString pipe = QStringLiteral("A named pipe, not a regular file");
    // clang-format off
    QTest::newRow("regular file") << "file" << "";
    QTest::newRow("nothing there yet") << "nothing" << "";
    QTest::newRow("link to a regular file: written through") << "link to file" << "";
    QTest::newRow("dangling link: the file it names is made") << "link to nothing" << "";
    QTest::newRow("named pipe") << "pipe" << pipe;
    QTest::newRow("link to a named pipe") << "link to pipe" << pipe;
    QTest::newRow("link to a link to a named pipe") << "link to link to pipe" << pipe;
    QTest::newRow("folder") << "folder" << "A folder, not a regular file";
    QTest::newRow("link to a device") << "link to /dev/null" << "A device, not a regular file";
    QTest::newRow("socket") << "socket" << "A socket, not a regular file";
    // For a loop of links, the refusal expected is the system's own message for ELOOP.
    QTest::newRow("loop of links")
        << "loop" << QString::fromStdString(std::generic_category().message(ELOOP));
    // clang-format on
}

void TestFileTypes::onlyARegularFileIsReplaced()
{
    QFETCH(QString, target);
    QFETCH(QString, refusal);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Links chain from path to other to further, as each row needs.
    const QString path = folder.filePath(QStringLiteral("written"));
    const QString other = folder.filePath(QStringLiteral("other")); // where a link leads
    const QString further = folder.filePath(QStringLiteral("further"));
    if (target == QLatin1String("file") || target == QLatin1String("link to file"))
        QVERIFY(TestFiles::writeBytes(target == QLatin1String("file") ? path : other, "old"));
    if (target == QLatin1String("pipe"))
        QVERIFY(TestFiles::makePipe(path));
    if (target == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    if (target == QLatin1String("socket"))
        QVERIFY(NoRegularFile::makeSocket(path));
    // A link may be made before what it names exists; the pipe behind it is made afterwards.
    if (target.startsWith(QLatin1String("link to")))
        QVERIFY(QFile::link(target == QLatin1String("link to /dev/null") ? QStringLiteral("/dev/null") : other, path));
    if (target == QLatin1String("link to pipe"))
        QVERIFY(TestFiles::makePipe(other));
    if (target == QLatin1String("link to link to pipe")) {
        QVERIFY(QFile::link(further, other));
        QVERIFY(TestFiles::makePipe(further));
    }
    if (target == QLatin1String("loop")) {
        QVERIFY(QFile::link(other, path));
        QVERIFY(QFile::link(path, other));
    }
    // saveTargetRefusal only inspects the path. The write itself follows through saveWhole.
    QCOMPARE(FileTypes::saveTargetRefusal(path), refusal);
    // The device row stops here so that /dev/null is never written.
    if (target == QLatin1String("link to /dev/null"))
        return; // a device outside the test's folder is never written to

    // The file is written through what may be replaced; anything else stays
    // as it was, unopened.
    auto entry = [](const QString &file) {
        // lstat describes the entry itself, not what a link leads to. Its inode and mode show
        // whether it was replaced, and a missing entry gives 0 and 0.
        struct stat info {};
        return ::lstat(QFile::encodeName(file).constData(), &info) == 0 ? qMakePair(info.st_ino, info.st_mode)
                                                                        : qMakePair(ino_t(0), mode_t(0));
    };
    // The three entries are recorded before the write, to be compared after a refused save.
    const auto before = QList{entry(path), entry(other), entry(further)};
    QString reason;
    const bool written = FileTypes::saveWhole(path, "new", &reason);
    QCOMPARE(written, refusal.isEmpty());
    if (!written) {
        // A refused save gives the same reason that saveTargetRefusal gave and leaves all three
        // entries untouched.
        QCOMPARE(reason, refusal);
        QCOMPARE((QList{entry(path), entry(other), entry(further)}), before);
        return;
    }
    QCOMPARE(TestFiles::readBytes(path), QByteArray("new"));
    const bool link = target.startsWith(QLatin1String("link to"));
    // A link stays a link, and the new bytes reach the file it leads to.
    QCOMPARE(QFileInfo(path).isSymLink(), link); // a link stays a link
    if (link)
        QCOMPARE(TestFiles::readBytes(other), QByteArray("new"));
}

void TestFileTypes::noRegularFileIsRead_data()
{
    // The rows come from the shared NoRegularFile helper, with an extra row for a loop of links.
    NoRegularFile::addRows();
    NoRegularFile::addLoopRow();
}

// Both reads of a file (whole, or opened for the caller to read) name what
// stands at the path and read nothing, without waiting on a pipe.
void TestFileTypes::noRegularFileIsRead()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("read"));
    // make sets watchdog only when a pipe is involved, so it stays null for the other kinds.
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, path, folder.filePath(QStringLiteral("a pipe")), watchdog));
    const FileTypes::FileRead read = FileTypes::readRegularFile(path);
    const FileTypes::RegularFile opened = FileTypes::openRegularFile(path);
    // The watchdog is released after both reads. A held reader would mean a read blocked on the
    // pipe.
    if (watchdog) {
        watchdog->letGo();
        QVERIFY2(!watchdog->readerWasHeld(), "a read waited on the pipe");
    }
    QCOMPARE(int(read.outcome), int(FileTypes::FileRead::Outcome::NotRegular));
    QCOMPARE(read.reason, reason);
    QVERIFY(read.bytes.isEmpty());
    // For a loop, readRegularFile reports NotRegular, while openRegularFile fails to open the path
    // with errno ELOOP.
    if (thing == QLatin1String("loop")) {
        // No file at the end of the links: open() says so.
        QCOMPARE(int(opened.outcome), int(FileTypes::RegularFile::Outcome::CannotOpen));
        QCOMPARE(opened.error, ELOOP);
    } else {
        // For every other kind, both reads give NotRegular with the same reason.
        QCOMPARE(int(opened.outcome), int(FileTypes::RegularFile::Outcome::NotRegular));
        QCOMPARE(opened.reason, reason);
    }
}

QTEST_GUILESS_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
