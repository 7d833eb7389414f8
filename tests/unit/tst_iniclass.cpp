// The settings file: single values read and written in a file of CR-ended
// lines, what is no regular file in its place, saves that fail with the
// system's reason, and the move of the settings folder from its earlier
// place. The read-only disk and the full disk are small memory file systems
// of the test's own (see ScratchMounts).
#include "app/Errors.h"
#include "app/iniClass.h"

#include "app/Module1.h"
#include "NoRegularFile.h"
#include "PipeWatchdog.h"
#include "ScratchMounts.h"
#include "TestFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using TestFiles::readBytes;
using TestFiles::writeBytes;

// Every test works in a folder from FolderFixture, made in init and removed in cleanup, and the
// rows rely on coin2.ini being absent there when they start (the "no file" rows check that nothing
// appeared).
class TestIniClass : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    // QtTest calls this before every test function and before every data row, so no row sees a
    // settings file, pipe or folder left by another.
    void init();
    void cleanup();

    void getPreference_data();
    void getPreference();
    void setPreference_data();
    void setPreference();
    void everyWrittenLineEndsWithCarriageReturn();
    void keyOfALaterSectionIsReadUntilItsOwnIsWritten();
    void unreadableFileThrowsButWritesAreDropped();
    void unwritableFolderIsReportedOnce_data();
    void unwritableFolderIsReportedOnce();
    void notARegularFileReadsAsTheDefaults_data();
    void notARegularFileReadsAsTheDefaults();
    void pipeMadeWhileRunningHoldsNoWrite();
    void refusedSaveNamesTheFileOnceWithItsReason_data();
    void refusedSaveNamesTheFileOnceWithItsReason();

    void checkINILocation_data();
    void checkINILocation();
    void checkINILocationCopiesNoPipe();

private:
    // The settings file most tests use, inside the fixture's folder; asking for the path does not
    // create the file.
    QString iniPath() const { return filePath(QStringLiteral("coin2.ini")); }
};

void TestIniClass::init()
{
    setUpFolder();
}

void TestIniClass::cleanup()
{
    tearDownFolder();
}

// Rows give the file's bytes, the section and key looked up, and the value expected. An empty
// expected value also means GetPreference returns 0, since an empty value reads the same as an
// absent one.
void TestIniClass::getPreference_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // CR-ended lines only; Window holds Top and an empty Left but no Width, and CoinList stands
    // after it.
    const QByteArray typical("[Database]\rPath=/coins/My Coin Database.rdb2\r[Color]\rAltGrid=EFFFEF\r"
                             "[Window]\rTop=40\rLeft=\r[CoinList]\rColumnWidth=135,50,50,55,55,64,64,66,66,1*\r");
    // clang-format off
    QTest::newRow("no file") << QByteArray() << "Database" << "Path" << "";
    // The first section has no header before it to skip, so a lookup there must work from the very
    // first line.
    QTest::newRow("value of the first section") << typical << "Database" << "Path" << "/coins/My Coin Database.rdb2";
    QTest::newRow("value of a middle section") << typical << "Color" << "AltGrid" << "EFFFEF";
    QTest::newRow("missing section") << typical << "Options" << "UseDollarSign" << "";
    QTest::newRow("missing key") << typical << "Database" << "Size" << "";
    QTest::newRow("empty value reads as absent") << typical << "Window" << "Left" << "";
    // Window has no Width line, and the lookup reads on past Window's end: the ColumnWidth line of
    // the later CoinList section ends in "Width" and its value is returned.
    QTest::newRow("Width found at the end of a later ColumnWidth") << typical << "Window" << "Width" << "135,50,50,55,55,64,64,66,66,1*";
    // Lookups run forward into later sections: Database has no Top, so Window's Top=40 is found.
    QTest::newRow("key of a later section") << typical << "Database" << "Top" << "40";
    // Lookups never run backward: AltGrid stands in Color, which comes before Window, so nothing
    // is found.
    QTest::newRow("key of an earlier section is not found") << typical << "Window" << "AltGrid" << "";
    QTest::newRow("section and key in any letter case") << typical << "dataBASE" << "pATH" << "/coins/My Coin Database.rdb2";
    // Only the first '=' splits key from value; the rest of the line, further '=' signs included,
    // is the value.
    QTest::newRow("value containing =") << QByteArray("[Options]\rFilter=a=b==c\r") << "Options" << "Filter" << "a=b==c";
    QTest::newRow("line feeds only") << QByteArray("[Database]\nPath=/coins/a.rdb2\n") << "Database" << "Path" << "/coins/a.rdb2";
    QTest::newRow("CRLF line ends") << QByteArray("[Database]\r\nPath=/coins/a.rdb2\r\n[Window]\r\nTop=4\r\n") << "Database" << "Path" << "/coins/a.rdb2";
    QTest::newRow("CRLF, key of a later section") << QByteArray("[Database]\r\nPath=/coins/a.rdb2\r\n[Window]\r\nTop=4\r\n") << "Database" << "Top" << "4";
    QTest::newRow("LF, last section, last line without its end") << QByteArray("[Database]\nPath=/a.rdb2\n[Window]\nTop=4") << "Window" << "Top" << "4";
    // CR, LF and CRLF may be mixed in one file; each counts as a line end.
    QTest::newRow("mixed line ends") << QByteArray("[Database]\rPath=/a.rdb2\n[Window]\r\nLeft=7\rTop=9\n") << "Window" << "Top" << "9";
    QTest::newRow("LF, empty value reads as absent") << QByteArray("[Window]\nTop=\nLeft=3\n") << "Window" << "Top" << "";
    // Bytes that are not UTF-8 in another section must not keep the Database lookup from working.
    QTest::newRow("bytes that are not UTF-8 elsewhere") << QByteArray("[Notes]\rText=M\xfcnzen \xff\xfe\r[Database]\rPath=/a.rdb2\r") << "Database" << "Path" << "/a.rdb2";
    // Letter case is ignored beyond ASCII too: a section written in UTF-8 lowercase is found by
    // its uppercase form.
    QTest::newRow("non-ASCII section in another letter case") << QByteArray("[M\xc3\xbcnzen]\rZahl=3\r") << QString::fromUtf8("MÜNZEN") << "zahl" << "3";
    // The blank after the ']' keeps the line from counting as the Database header, so Path is not
    // found.
    QTest::newRow("header followed by a blank") << QByteArray("[Database] \rPath=/coins/a.rdb2\r") << "Database" << "Path" << "";
    QTest::newRow("last line without its CR") << QByteArray("[Database]\rPath=/coins/a.rdb2") << "Database" << "Path" << "/coins/a.rdb2";
    QTest::newRow("UTF-8 value") << QByteArray("[Database]\rPath=/home/j\xc3\xb6rg/M\xc3\xbcnzen.rdb2\r") << "Database" << "Path" << QString::fromUtf8("/home/jörg/Münzen.rdb2");
    // clang-format on
}

// Writes the row's bytes only when they are not null, so the null row runs against a missing file.
void TestIniClass::getPreference()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    if (!file.isNull())
        QVERIFY(writeBytes(iniPath(), file));

    const iniClass ini(iniPath());
    // Seeded with text so the check below shows GetPreference overwrites the value even when it
    // finds nothing, leaving it empty.
    QString value = QStringLiteral("left over from before");
    // The return is the value's length in characters, not bytes: "/coins/My Coin Database.rdb2"
    // gives 28, and the UTF-8 row gives 22 for a value of 24 bytes.
    QCOMPARE(ini.GetPreference(section, key, value), int(expected.size()));
    QCOMPARE(value, expected);
    // Reading never writes.
    QCOMPARE(QFile::exists(iniPath()), !file.isNull());
    // With a file present, reading leaves its bytes exactly as they were.
    if (!file.isNull())
        QCOMPARE(readBytes(iniPath()), file);
}

// Rows give the file before, the section, key and value written, and the whole file expected
// afterwards, byte for byte.
void TestIniClass::setPreference_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Two CR-ended sections, used to show where new lines go: at the end of their own section, or
    // at the end of the file.
    const QByteArray two("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    // clang-format off
    QTest::newRow("no file: the file holds just that entry") << QByteArray() << "Database" << "Path" << "/coins/My Coin Database.rdb2" << QByteArray("[Database]\rPath=/coins/My Coin Database.rdb2\r");
    QTest::newRow("new section goes to the end") << two << "Color" << "AltGrid" << "FF" << two + "[Color]\rAltGrid=FF\r";
    // A new key goes at the end of its own section, before the next header, not at the end of the
    // file.
    QTest::newRow("new key of the first section goes before the next header")
        << two << "Database"
        << "Extra"
        << "x" << QByteArray("[Database]\rPath=/a.rdb2\rExtra=x\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    // In the last section, the end of the section is the end of the file.
    QTest::newRow("new key of the last section goes to the end") << two << "Window" << "Width" << "900" << two + "Width=900\r";
    // The existing line is found regardless of case and keeps its own spelling "Left"; only the
    // value after '=' changes.
    QTest::newRow("existing key keeps its letter case and its line") << two << "WINDOW" << "left" << "300" << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\rLeft=300\rHeight=500\r");
    QTest::newRow("existing key of the first section") << two << "database" << "PATH" << "/b.rdb2" << QByteArray("[Database]\rPath=/b.rdb2\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    // The whole old value after the first '=' is replaced, not just the part up to the next '='.
    QTest::newRow("value containing = replaces the whole old value")
        << QByteArray("[Options]\rFilter=a=b\rNext=1\r") << "Options"
        << "Filter"
        << "c=d=e" << QByteArray("[Options]\rFilter=c=d=e\rNext=1\r");
    QTest::newRow("empty value") << two << "Window" << "Top" << "" << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=\rLeft=2\rHeight=500\r");
    // Unlike a read, which takes Width from the later ColumnWidth line, a write adds Width to
    // Window itself, before [CoinList].
    QTest::newRow("key of a later section is added to its own section")
        << QByteArray("[Window]\rTop=1\r[CoinList]\rColumnWidth=135,1*\r") << "Window"
        << "Width"
        << "900" << QByteArray("[Window]\rTop=1\rWidth=900\r[CoinList]\rColumnWidth=135,1*\r");
    // A last line without its CR gets one before the new line follows, so the lines do not run
    // together.
    QTest::newRow("last line without its CR, new key") << QByteArray("[Database]\rPath=/a.rdb2") << "Database" << "Other" << "1" << QByteArray("[Database]\rPath=/a.rdb2\rOther=1\r");
    QTest::newRow("last line without its CR, new section") << QByteArray("[Database]\rPath=/a.rdb2") << "Window" << "Top" << "1" << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\r");
    // A header that is the file's last line, with no end, still counts: Path goes under it rather
    // than under a second [Database].
    QTest::newRow("header standing last without its CR") << QByteArray("[Database]") << "Database" << "Path" << "/a.rdb2" << QByteArray("[Database]\rPath=/a.rdb2\r");
    // An empty section's end is the next header straight after it; the new key goes between them.
    QTest::newRow("empty section followed at once by the next")
        << QByteArray("[Database]\r[Window]\rTop=1\r") << "Database"
        << "Path"
        << "/a.rdb2" << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\r");
    // clang-format on

    // Files of other line ends: only the value changes; lines the program
    // adds end with CR.
    const QByteArray lf("[Database]\nPath=/a.rdb2\n[Window]\nTop=1\nLeft=2\n");
    // clang-format off
    QTest::newRow("LF: existing key") << lf << "Window" << "Top" << "40" << QByteArray("[Database]\nPath=/a.rdb2\n[Window]\nTop=40\nLeft=2\n");
    // Changing a value keeps the line's LF end.
    QTest::newRow("LF: existing key of the first section") << lf << "Database" << "Path" << "/b.rdb2" << QByteArray("[Database]\nPath=/b.rdb2\n[Window]\nTop=1\nLeft=2\n");
    // Lines added to a file of other line ends still end in CR alone, so the file then holds both:
    // "Extra=x\r" stands between LF lines.
    QTest::newRow("LF: new key of the first section") << lf << "Database" << "Extra" << "x" << QByteArray("[Database]\nPath=/a.rdb2\nExtra=x\r[Window]\nTop=1\nLeft=2\n");
    QTest::newRow("LF: new key of the last section") << lf << "Window" << "Width" << "900" << lf + "Width=900\r";
    QTest::newRow("LF: new section") << lf << "Color" << "AltGrid" << "FF" << lf + "[Color]\rAltGrid=FF\r";
    // The unended last line is given a CR, not an LF, before the new line.
    QTest::newRow("LF: last line without its end") << QByteArray("[Window]\nTop=1") << "Window" << "Left" << "2" << QByteArray("[Window]\nTop=1\rLeft=2\r");
    // clang-format on
    const QByteArray crlf("[Database]\r\nPath=/a.rdb2\r\n[Window]\r\nTop=1\r\n");
    // clang-format off
    QTest::newRow("CRLF: existing key") << crlf << "Database" << "Path" << "/b.rdb2" << QByteArray("[Database]\r\nPath=/b.rdb2\r\n[Window]\r\nTop=1\r\n");
    QTest::newRow("CRLF: new key of the first section") << crlf << "Database" << "Extra" << "x" << QByteArray("[Database]\r\nPath=/a.rdb2\r\nExtra=x\r[Window]\r\nTop=1\r\n");
    // The new key follows the header's CRLF and ends in CR only.
    QTest::newRow("CRLF: new key of an empty section")
        << QByteArray("[Database]\r\n[Window]\r\nTop=1\r\n") << "Database"
        << "Path"
        << "/a.rdb2" << QByteArray("[Database]\r\nPath=/a.rdb2\r[Window]\r\nTop=1\r\n");
    QTest::newRow("CRLF: new section") << crlf << "Color" << "AltGrid" << "FF" << crlf + "[Color]\rAltGrid=FF\r";
    // clang-format on

    // Bytes that are not UTF-8 are kept as they are, wherever they stand.
    const QByteArray latin("[Notes]\rText=M\xfcnzen \xff\xfe\r[Database]\rPath=/home/j\xf6rg/a.rdb2\rSize=3\r");
    // clang-format off
    QTest::newRow("not UTF-8: another section's value is kept")
        << latin << "Database"
        << "Size"
        << "4" << QByteArray("[Notes]\rText=M\xfcnzen \xff\xfe\r[Database]\rPath=/home/j\xf6rg/a.rdb2\rSize=4\r");
    // The new value is written as UTF-8 while every other byte, including the other lines that are
    // not UTF-8, stays as it was.
    QTest::newRow("not UTF-8: the changed value alone is replaced")
        << latin << "Database"
        << "Path" << QString::fromUtf8("/home/jörg/b.rdb2")
        << QByteArray("[Notes]\rText=M\xfcnzen \xff\xfe\r[Database]\rPath=/home/j\xc3\xb6rg/b.rdb2\rSize=3\r");
    QTest::newRow("not UTF-8: new section") << latin << "Window" << "Top" << "1" << latin + "[Window]\rTop=1\r";
    QTest::newRow("UTF-8 value written as UTF-8")
        << QByteArray() << "Database"
        << "Path" << QString::fromUtf8("/home/jörg/Münzen.rdb2")
        << QByteArray("[Database]\rPath=/home/j\xc3\xb6rg/M\xc3\xbcnzen.rdb2\r");
    // clang-format on
}

// Writes, compares the whole file, then reads back through the same object, which must see its own
// write.
void TestIniClass::setPreference()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(writeBytes(iniPath(), before));

    iniClass ini(iniPath());
    ini.SetPreference(section, key, value);
    QCOMPARE(readBytes(iniPath()), after);

    QString read;
    // Reading back returns value.size(); for the empty-value row that is 0, as an empty value
    // reads as absent.
    QCOMPARE(ini.GetPreference(section, key, read), int(value.size()));
    QCOMPARE(read, value);
}

// Nine writes in a row, two of them repeats (Width and Show): a repeat replaces its line in place,
// so Show=0 stays in Pictures before CoinList and Width stays between Left and Height.
void TestIniClass::everyWrittenLineEndsWithCarriageReturn()
{
    // The writes of a first start and a first close of the main window.
    iniClass ini(iniPath());
    const QList<QStringList> writes{
        {"Database", "Path", "/coins/My Coin Database.rdb2"},
        {"Pictures", "Show", "1"},
        {"CoinList", "ColumnWidth", "135,50,50,55,55,64,64,66,66,1*"},
        {"Window", "Top", "40"},
        {"Window", "Left", "12"},
        {"Window", "Width", "900"},
        {"Window", "Height", "600"},
        {"Window", "Width", "1024"},
        {"Pictures", "Show", "0"},
    };
    for (const QStringList &w : writes)
        ini.SetPreference(w.at(0), w.at(1), w.at(2));

    const QByteArray bytes = readBytes(iniPath());
    // No write adds an LF anywhere, and the file ends in CR.
    QVERIFY(!bytes.contains('\n'));
    QVERIFY(bytes.endsWith('\r'));
    QCOMPARE(bytes, QByteArray("[Database]\rPath=/coins/My Coin Database.rdb2\r[Pictures]\rShow=0\r"
                               "[CoinList]\rColumnWidth=135,50,50,55,55,64,64,66,66,1*\r"
                               "[Window]\rTop=40\rLeft=12\rWidth=1024\rHeight=600\r"));
    QString value;
    QVERIFY(ini.GetPreference(QStringLiteral("Window"), QStringLiteral("Width"), value) > 0);
    QCOMPARE(value, QStringLiteral("1024"));
}

// Database has no AltGrid, so the read falls through to Color's AltGrid=FF and returns 2.
void TestIniClass::keyOfALaterSectionIsReadUntilItsOwnIsWritten()
{
    QVERIFY(writeBytes(iniPath(), "[Database]\rPath=/a.rdb2\r[Color]\rAltGrid=FF\r"));
    iniClass ini(iniPath());
    QString value;
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), value), 2);
    QCOMPARE(value, QStringLiteral("FF"));

    // Writing adds AltGrid to Database itself; from then on Database's own line (length 6) is
    // found first, while a read of Color still gives FF.
    ini.SetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), QStringLiteral("EFFFEF"));
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), value), 6);
    QCOMPARE(value, QStringLiteral("EFFFEF"));
    QCOMPARE(ini.GetPreference(QStringLiteral("Color"), QStringLiteral("AltGrid"), value), 2);
    QCOMPARE(value, QStringLiteral("FF"));
}

void TestIniClass::unreadableFileThrowsButWritesAreDropped()
{
    // A regular file whose reading fails, as on a damaged disk: the
    // process's own memory, whose first page no read may reach.
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), iniPath()));
    // isFile() follows the link, so the settings file looks like a regular file and only its
    // reading fails.
    QVERIFY(QFileInfo(iniPath()).isFile());
    // The single message scripted here is the one from the failed save further down; the throwing
    // read is expected to show nothing.
    ScriptedPrompts prompts;
    prompts.expectMessage(QStringLiteral("Tallomint cannot save its settings"));
    iniClass ini(iniPath());
    QString value;
    try {
        ini.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value);
        QFAIL("a settings file that cannot be read was read");
    } catch (const PlatformError &e) {
        // The file and the system's reason, once each.
        QCOMPARE(QString::fromStdString(e.what()),
                 QStringLiteral("Unable to read the settings file.\n\"%1\": Input/output error").arg(iniPath()));
    }
    // Settings that cannot be read are not written over.
    ini.SetPreference(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/a.rdb2"));
    // The link still points where it did, so no new file took its place.
    QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), QStringLiteral("/proc/self/mem"));
    QVERIFY2(prompts.allAnswered(), qPrintable(prompts.unexpected.join(QLatin1Char('\n'))));
    // The message's second line names the file and the system's reason in the same form as the
    // exception's.
    QCOMPARE(prompts.messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": Input/output error").arg(iniPath()));
    prompts.expectMessage(QStringLiteral("Tallomint cannot save its settings"));

    // A settings file in a folder that does not exist: nothing is stored, nothing thrown.
    const QString nowhere = m_dir->filePath(QStringLiteral("missing/coin2.ini"));
    // A missing folder is not made; unlike the unreadable file, the missing file reads as absent
    // and nothing throws.
    iniClass lost(nowhere);
    lost.SetPreference(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/a.rdb2"));
    QVERIFY(!QFile::exists(nowhere));
    // Reading after the failed write returns 0, so the object keeps no value that was never
    // stored.
    QCOMPARE(lost.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value), 0);
}

void TestIniClass::unwritableFolderIsReportedOnce_data()
{
    // A null fileInPlace makes "blocker" a folder rather than a file.
    QTest::addColumn<QString>("settingsFile");   // below the test folder
    QTest::addColumn<QByteArray>("fileInPlace"); // written to "blocker" first
    QTest::addColumn<QString>("reason");         // on the message's second line
    // clang-format off
    QTest::newRow("folder missing, cannot be made") << "blocker/Tallomint/coin2.ini" << QByteArray("a file") << "Not a directory";
    // The settings path itself is a folder; the reason is the program's own text, not the
    // system's.
    QTest::newRow("folder in the settings file's place") << "blocker" << QByteArray() << "A folder, not a regular file";
    QTest::newRow("folder missing") << "missing/coin2.ini" << QByteArray("a file") << "No such file or directory";
    // clang-format on
}

void TestIniClass::unwritableFolderIsReportedOnce()
{
    QFETCH(QString, settingsFile);
    QFETCH(QByteArray, fileInPlace);
    QFETCH(QString, reason);
    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    if (fileInPlace.isNull())
        QVERIFY(QDir().mkpath(blocker));
    else
        QVERIFY(writeBytes(blocker, fileInPlace));
    const QString path = m_dir->filePath(settingsFile);

    ScriptedPrompts prompts;
    prompts.expectMessage(QStringLiteral("Tallomint cannot save its settings"));
    iniClass ini(path);
    // The main window's close writes six settings in a row: one message.
    for (const char *key : {"Show", "ColumnWidth", "Top", "Left", "Width", "Height"})
        ini.SetPreference(QStringLiteral("Window"), QString::fromLatin1(key), QStringLiteral("1"));
    QVERIFY2(prompts.allAnswered(), qPrintable(prompts.unexpected.join(QLatin1Char('\n'))));
    // Six failed writes in a row make one message, not six.
    QCOMPARE(prompts.messages().size(), 1);
    // The single message uses the Caution icon.
    QCOMPARE(prompts.calls.first().icon, int(MessageIcon::Caution));
    // The file and why it could not be written, as every other save says it.
    QCOMPARE(prompts.messages().first().section(QLatin1Char('\n'), 1), QStringLiteral("\"%1\": %2").arg(path, reason));
    // Nothing was made or changed.
    if (fileInPlace.isNull())
        QVERIFY(QFileInfo(blocker).isDir());
    else
        QCOMPARE(readBytes(blocker), fileInPlace);

    // A settings file that can be written reports nothing.
    ScriptedPrompts quiet;
    // A second object on a writable file records no prompt call at all.
    iniClass good(m_dir->filePath(QStringLiteral("coin2.ini")));
    good.SetPreference(QStringLiteral("Window"), QStringLiteral("Top"), QStringLiteral("1"));
    QVERIFY(quiet.calls.isEmpty());
}

void TestIniClass::notARegularFileReadsAsTheDefaults_data()
{
    // Each row names what stands in the settings file's place and the reason the message must give
    // for it.
    NoRegularFile::addRows(); // what stands in the settings file's place
    NoRegularFile::addLoopRow();
}

// Nothing waits on what is no regular file: the user is told once what is
// there, the defaults serve, and nothing is ever written in its place. A
// faulty read of a pipe is let through by the watchdog after its patience,
// so the test ends all the same, and fails.
void TestIniClass::notARegularFileReadsAsTheDefaults()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    const QString pipe = filePath(QStringLiteral("a pipe"));
    // Filled by make() only when the row involves a pipe; null otherwise, hence the check further
    // down.
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, iniPath(), pipe, watchdog));
    // Snapshots of both entries, compared at the end to show nothing was written over them.
    const auto before = NoRegularFile::entryAt(iniPath());
    const auto pipeBefore = NoRegularFile::entryAt(pipe);

    ScriptedPrompts prompts;
    prompts.expectMessage(QStringLiteral("Tallomint cannot read its settings, and goes on with its defaults."));
    iniClass ini(iniPath());
    // The start's reads, then the writes of the main window's close.
    QString value = QStringLiteral("left over");
    // Three reads at start, six writes, then one read: all four reads must return 0.
    QList<int> lengths;
    try {
        for (const char *key : {"Path", "AltGrid", "UseDollarSign"})
            lengths << ini.GetPreference(QStringLiteral("Database"), QString::fromLatin1(key), value);
        for (const char *key : {"Show", "ColumnWidth", "Top", "Left", "Width", "Height"})
            ini.SetPreference(QStringLiteral("Window"), QString::fromLatin1(key), QStringLiteral("1"));
        lengths << ini.GetPreference(QStringLiteral("Window"), QStringLiteral("Top"), value);
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("the reading threw: ") + QString::fromUtf8(e.what())));
    }
    QCOMPARE(lengths, (QList<int>{0, 0, 0, 0}));
    // The seeded text is cleared even though nothing was found.
    QCOMPARE(value, QString());
    if (watchdog) {
        // letGo frees any reader still waiting on the pipe, so the test can end, and readerWasHeld
        // then tells whether one waited.
        watchdog->letGo();
        QVERIFY2(!watchdog->readerWasHeld(), "a read waited on the pipe");
    }

    QVERIFY2(prompts.allAnswered(), qPrintable(prompts.unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(prompts.messages().size(), 1);
    QCOMPARE(prompts.calls.first().icon, int(MessageIcon::Caution));
    // The file and what it is, once each.
    QCOMPARE(prompts.messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": %2").arg(iniPath(), reason));
    // The path appears in the message once, not repeated in the heading and the reason.
    QCOMPARE(prompts.messages().first().count(iniPath()), 1);
    // Left as it was, with nothing written beside it.
    QCOMPARE(NoRegularFile::entryAt(iniPath()), before);
    QCOMPARE(NoRegularFile::entryAt(pipe), pipeBefore);
    // System and Hidden are listed too, so a temporary file or a special entry written beside the
    // settings would show up.
    QStringList beside =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    beside.removeAll(QStringLiteral("coin2.ini"));
    beside.removeAll(QStringLiteral("a pipe"));
    QCOMPARE(beside, QStringList());
}

// A settings file that becomes a named pipe while the program runs holds
// neither a read nor the writes of Quit; the user hears of it once.
void TestIniClass::pipeMadeWhileRunningHoldsNoWrite()
{
    QVERIFY(writeBytes(iniPath(), "[Database]\rPath=/a.rdb2\r"));
    ScriptedPrompts prompts;
    iniClass ini(iniPath());
    QString value;
    // The file is still regular here: "/a.rdb2" is 7 characters, and no message is shown.
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value), 7);
    QVERIFY(prompts.calls.isEmpty());

    // The file becomes a named pipe after a successful read on the same object.
    QVERIFY(QFile::remove(iniPath()));
    QVERIFY(TestFiles::makePipe(iniPath()));
    PipeWatchdog watchdog(iniPath());
    prompts.expectMessage(QStringLiteral("Tallomint cannot save its settings"));
    for (const char *key : {"Show", "ColumnWidth", "Top", "Left", "Width", "Height"})
        ini.SetPreference(QStringLiteral("Window"), QString::fromLatin1(key), QStringLiteral("1"));
    // The read after the change returns 0, not the "/a.rdb2" read before, so no value seen earlier
    // is served from memory.
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value), 0);
    watchdog.letGo();
    QVERIFY2(!watchdog.readerWasHeld(), "a read waited on the pipe");
    QVERIFY2(prompts.allAnswered(), qPrintable(prompts.unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(prompts.messages().size(), 1);
    QCOMPARE(prompts.messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": A named pipe, not a regular file").arg(iniPath()));
    // The pipe is still a pipe: no write replaced it with a regular file.
    QVERIFY(TestFiles::isPipe(iniPath()));
}

void TestIniClass::refusedSaveNamesTheFileOnceWithItsReason_data()
{
    // Rows give the place, whether a settings file exists before, and the system's reason expected
    // in the message.
    ScratchMounts::addRefusedSaveRows("file"); // "existing": a settings file is there before
}

// The system's words and the file, once each, as every other save says it;
// the file is left as it was.
void TestIniClass::refusedSaveNamesTheFileOnceWithItsReason()
{
    QFETCH(QString, place);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    const QByteArray kept("[Database]\rPath=/kept.rdb2\r");
    // An empty folder() means no scratch file system could be mounted, and the row is skipped.
    ScratchMounts::RefusingDisk disk(place, m_dir->path(), QStringLiteral("coin2.ini"));
    const QString folder = disk.folder();
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString path = disk.path();
    if (existing)
        QVERIFY(disk.putFile(kept));
    // refuse() makes the disk turn writes away; it reports NoMarkAllowed when the file system or
    // the test's rights do not allow that.
    const ScratchMounts::RefusingDisk::Refusal refusal = disk.refuse();
    if (refusal == ScratchMounts::RefusingDisk::Refusal::NoMarkAllowed)
        QSKIP("This file system, or the test's rights, allow no unchangeable file.");
    QCOMPARE(refusal, ScratchMounts::RefusingDisk::Refusal::Refusing);

    ScriptedPrompts prompts;
    prompts.expectMessage(QStringLiteral("Tallomint cannot save its settings"));
    iniClass ini(path);
    for (const char *key : {"Show", "ColumnWidth", "Top", "Left", "Width", "Height"})
        ini.SetPreference(QStringLiteral("Window"), QString::fromLatin1(key), QStringLiteral("1"));
    QVERIFY2(prompts.allAnswered(), qPrintable(prompts.unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(prompts.messages().size(), 1);
    const QString shown = prompts.messages().first();
    QCOMPARE(shown.section(QLatin1Char('\n'), 1), QStringLiteral("\"%1\": %2").arg(path, reason));
    // The path appears once in the message.
    QCOMPARE(shown.count(path), 1);
    // The settings kept, and nothing left beside them.
    if (existing)
        QCOMPARE(readBytes(path), kept);
    else
        QVERIFY(!QFileInfo::exists(path));
    // Besides the settings file, only the disk's own "filler" entry may remain; any leftover
    // temporary file fails the check.
    QStringList beside = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    beside.removeAll(QStringLiteral("coin2.ini"));
    beside.removeAll(QStringLiteral("filler"));
    QCOMPARE(beside, QStringList());
}

void TestIniClass::checkINILocation_data()
{
    // Whether each of the two settings folders exists before the check.
    QTest::addColumn<bool>("oldFolder");
    QTest::addColumn<bool>("newFolder");
    // clang-format off
    QTest::newRow("old folder only: copied") << true << false;
    QTest::newRow("both: nothing copied") << true << true;
    QTest::newRow("new folder only: unchanged") << false << true;
    QTest::newRow("neither: nothing made") << false << false;
    // clang-format on
}

// The old place is under the config root and the new place under the data root that TestFolders
// provides.
void TestIniClass::checkINILocation()
{
    QFETCH(bool, oldFolder);
    QFETCH(bool, newFolder);
    TestFolders folders;
    const QString oldPath = QDir(folders.config()).filePath(QStringLiteral("Tallomint"));
    const QString newPath = QDir(folders.data()).filePath(QStringLiteral("Tallomint"));
    const QByteArray oldIni("[Database]\rPath=/old/coins.rdb2\r");
    const QByteArray newIni("[Database]\rPath=/new/coins.rdb2\r");
    if (oldFolder) {
        QVERIFY(QDir().mkpath(oldPath + QStringLiteral("/backup")));
        QVERIFY(writeBytes(oldPath + QStringLiteral("/coin2.ini"), oldIni));
        QVERIFY(writeBytes(oldPath + QStringLiteral("/backup/notes.txt"), "kept"));
    }
    if (newFolder) {
        QVERIFY(QDir().mkpath(newPath));
        QVERIFY(writeBytes(newPath + QStringLiteral("/coin2.ini"), newIni));
    }

    // Copies the old folder, subfolders included, only when the new folder does not exist yet.
    modINICheck::CheckINILocation(QStringLiteral("Tallomint"));

    // The old folder is never changed or removed, whether it was copied or not.
    if (oldFolder) {
        // The old folder stays as it was.
        QCOMPARE(readBytes(oldPath + QStringLiteral("/coin2.ini")), oldIni);
        QCOMPARE(readBytes(oldPath + QStringLiteral("/backup/notes.txt")), QByteArray("kept"));
    }
    if (oldFolder && !newFolder) {
        QCOMPARE(readBytes(newPath + QStringLiteral("/coin2.ini")), oldIni);
        QCOMPARE(readBytes(newPath + QStringLiteral("/backup/notes.txt")), QByteArray("kept"));
        QString value;
        // The copied file is read through iniClass and gives the old database path.
        QVERIFY(iniClass(newPath + QStringLiteral("/coin2.ini"))
                    .GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value) > 0);
        QCOMPARE(value, QStringLiteral("/old/coins.rdb2"));
    } else if (newFolder) {
        QCOMPARE(readBytes(newPath + QStringLiteral("/coin2.ini")), newIni);
        // With a new folder present nothing is merged in: it holds only its own coin2.ini.
        QCOMPARE(QDir(newPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"coin2.ini"});
    } else {
        // With neither folder, the new folder is not created.
        QVERIFY(!QFileInfo::exists(newPath));
    }
}

// The settings folder of the earlier place is copied without waiting on a
// named pipe there (a faulty copy is let through by the watchdog after its
// patience, and the test fails): what is no regular file is left behind.
void TestIniClass::checkINILocationCopiesNoPipe()
{
    TestFolders folders;
    const QString oldPath = QDir(folders.config()).filePath(QStringLiteral("Tallomint"));
    const QString newPath = QDir(folders.data()).filePath(QStringLiteral("Tallomint"));
    QVERIFY(QDir().mkpath(oldPath));
    QVERIFY(writeBytes(oldPath + QStringLiteral("/notes.txt"), "kept"));
    // The old folder's coin2.ini is a named pipe; opening it to copy would wait for a writer.
    QVERIFY(TestFiles::makePipe(oldPath + QStringLiteral("/coin2.ini")));
    PipeWatchdog watchdog(oldPath + QStringLiteral("/coin2.ini"));

    modINICheck::CheckINILocation(QStringLiteral("Tallomint"));
    watchdog.letGo();
    QVERIFY2(!watchdog.readerWasHeld(), "the copy waited on the pipe");
    // System entries are listed so a copied pipe would show; only notes.txt may be there.
    QCOMPARE(QDir(newPath).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"notes.txt"});
    QCOMPARE(readBytes(newPath + QStringLiteral("/notes.txt")), QByteArray("kept"));
    // The pipe is left behind in the old folder, unchanged.
    QVERIFY(TestFiles::isPipe(oldPath + QStringLiteral("/coin2.ini")));
}

// runTests receives the text printed when scratch disks cannot be made; those rows then skip
// rather than fail.
int main(int argc, char *argv[])
{
    // Before the first thread: a process with threads enters no namespace.
    return ScratchMounts::runTests<QCoreApplication, TestIniClass>(argc, argv,
                                                                   "the read-only and full disk cases are skipped.");
}
#include "tst_iniclass.moc"
