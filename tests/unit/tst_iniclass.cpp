// The settings file: single values read and written in a file of CR-ended
// lines, and the move of the settings folder from its earlier place.
#include "app/Errors.h"
#include "app/iniClass.h"

#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}
} // namespace

class TestIniClass : public QObject {
    Q_OBJECT
private slots:
    void init();

    void getPreference_data();
    void getPreference();
    void setPreference_data();
    void setPreference();
    void everyWrittenLineEndsWithCarriageReturn();
    void keyOfALaterSectionIsReadUntilItsOwnIsWritten();
    void unreadableFileThrowsButWritesAreDropped();

    void checkINILocation_data();
    void checkINILocation();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString iniPath() const { return m_dir->filePath(QStringLiteral("coin2.ini")); }
};

void TestIniClass::init() { m_dir = std::make_unique<QTemporaryDir>(); }

void TestIniClass::getPreference_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray typical("[Database]\rPath=/coins/My Coin Database.rdb2\r[Color]\rAltGrid=EFFFEF\r"
                             "[Window]\rTop=40\rLeft=\r[CoinList]\rColumnWidth=135,50,50,55,55,64,64,66,66,1*\r");
    QTest::newRow("no file") << QByteArray() << "Database" << "Path" << "";
    QTest::newRow("value of the first section") << typical << "Database" << "Path" << "/coins/My Coin Database.rdb2";
    QTest::newRow("value of a middle section") << typical << "Color" << "AltGrid" << "EFFFEF";
    QTest::newRow("missing section") << typical << "Options" << "UseDollarSign" << "";
    QTest::newRow("missing key") << typical << "Database" << "Size" << "";
    QTest::newRow("empty value reads as absent") << typical << "Window" << "Left" << "";
    QTest::newRow("Width found at the end of a later ColumnWidth")
        << typical << "Window" << "Width" << "135,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("key of a later section") << typical << "Database" << "Top" << "40";
    QTest::newRow("key of an earlier section is not found") << typical << "Window" << "AltGrid" << "";
    QTest::newRow("section and key in any letter case") << typical << "dataBASE" << "pATH"
                                                        << "/coins/My Coin Database.rdb2";
    QTest::newRow("value containing =") << QByteArray("[Options]\rFilter=a=b==c\r") << "Options" << "Filter"
                                        << "a=b==c";
    QTest::newRow("line feeds only") << QByteArray("[Database]\nPath=/coins/a.rdb2\n") << "Database" << "Path"
                                     << "";
    QTest::newRow("header followed by a blank") << QByteArray("[Database] \rPath=/coins/a.rdb2\r") << "Database"
                                                << "Path" << "";
    QTest::newRow("last line without its CR") << QByteArray("[Database]\rPath=/coins/a.rdb2") << "Database"
                                              << "Path" << "/coins/a.rdb2";
    QTest::newRow("UTF-8 value") << QByteArray("[Database]\rPath=/home/j\xc3\xb6rg/M\xc3\xbcnzen.rdb2\r")
                                 << "Database" << "Path" << QString::fromUtf8("/home/jörg/Münzen.rdb2");
}

void TestIniClass::getPreference()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    if (!file.isNull())
        QVERIFY(writeBytes(iniPath(), file));

    const iniClass ini(iniPath());
    QString value = QStringLiteral("left over from before");
    QCOMPARE(ini.GetPreference(section, key, value), int(expected.size()));
    QCOMPARE(value, expected);
    // Reading never writes.
    QCOMPARE(QFile::exists(iniPath()), !file.isNull());
    if (!file.isNull())
        QCOMPARE(readBytes(iniPath()), file);
}

void TestIniClass::setPreference_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QByteArray two("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    QTest::newRow("no file: the file holds just that entry")
        << QByteArray() << "Database" << "Path" << "/coins/My Coin Database.rdb2"
        << QByteArray("[Database]\rPath=/coins/My Coin Database.rdb2\r");
    QTest::newRow("new section goes to the end")
        << two << "Color" << "AltGrid" << "FF" << two + "[Color]\rAltGrid=FF\r";
    QTest::newRow("new key of the first section goes before the next header")
        << two << "Database" << "Extra" << "x"
        << QByteArray("[Database]\rPath=/a.rdb2\rExtra=x\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    QTest::newRow("new key of the last section goes to the end")
        << two << "Window" << "Width" << "900" << two + "Width=900\r";
    QTest::newRow("existing key keeps its letter case and its line")
        << two << "WINDOW" << "left" << "300"
        << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\rLeft=300\rHeight=500\r");
    QTest::newRow("existing key of the first section")
        << two << "database" << "PATH" << "/b.rdb2"
        << QByteArray("[Database]\rPath=/b.rdb2\r[Window]\rTop=1\rLeft=2\rHeight=500\r");
    QTest::newRow("value containing = replaces the whole old value")
        << QByteArray("[Options]\rFilter=a=b\rNext=1\r") << "Options" << "Filter" << "c=d=e"
        << QByteArray("[Options]\rFilter=c=d=e\rNext=1\r");
    QTest::newRow("empty value")
        << two << "Window" << "Top" << "" << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=\rLeft=2\rHeight=500\r");
    QTest::newRow("key of a later section is added to its own section")
        << QByteArray("[Window]\rTop=1\r[CoinList]\rColumnWidth=135,1*\r") << "Window" << "Width" << "900"
        << QByteArray("[Window]\rTop=1\rWidth=900\r[CoinList]\rColumnWidth=135,1*\r");
    QTest::newRow("last line without its CR, new key")
        << QByteArray("[Database]\rPath=/a.rdb2") << "Database" << "Other" << "1"
        << QByteArray("[Database]\rPath=/a.rdb2\rOther=1\r");
    QTest::newRow("last line without its CR, new section")
        << QByteArray("[Database]\rPath=/a.rdb2") << "Window" << "Top" << "1"
        << QByteArray("[Database]\rPath=/a.rdb2\r[Window]\rTop=1\r");
    QTest::newRow("header standing last without its CR")
        << QByteArray("[Database]") << "Database" << "Path" << "/a.rdb2" << QByteArray("[Database]\rPath=/a.rdb2\r");
}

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
    QCOMPARE(ini.GetPreference(section, key, read), int(value.size()));
    QCOMPARE(read, value);
}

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
    QVERIFY(!bytes.contains('\n'));
    QVERIFY(bytes.endsWith('\r'));
    QCOMPARE(bytes, QByteArray("[Database]\rPath=/coins/My Coin Database.rdb2\r[Pictures]\rShow=0\r"
                               "[CoinList]\rColumnWidth=135,50,50,55,55,64,64,66,66,1*\r"
                               "[Window]\rTop=40\rLeft=12\rWidth=1024\rHeight=600\r"));
    QString value;
    QVERIFY(ini.GetPreference(QStringLiteral("Window"), QStringLiteral("Width"), value) > 0);
    QCOMPARE(value, QStringLiteral("1024"));
}

void TestIniClass::keyOfALaterSectionIsReadUntilItsOwnIsWritten()
{
    QVERIFY(writeBytes(iniPath(), "[Database]\rPath=/a.rdb2\r[Color]\rAltGrid=FF\r"));
    iniClass ini(iniPath());
    QString value;
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), value), 2);
    QCOMPARE(value, QStringLiteral("FF"));

    ini.SetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), QStringLiteral("EFFFEF"));
    QCOMPARE(ini.GetPreference(QStringLiteral("Database"), QStringLiteral("AltGrid"), value), 6);
    QCOMPARE(value, QStringLiteral("EFFFEF"));
    QCOMPARE(ini.GetPreference(QStringLiteral("Color"), QStringLiteral("AltGrid"), value), 2);
    QCOMPARE(value, QStringLiteral("FF"));
}

void TestIniClass::unreadableFileThrowsButWritesAreDropped()
{
    // A folder in the settings file's place cannot be opened as a file.
    QVERIFY(QDir().mkpath(iniPath()));
    iniClass ini(iniPath());
    QString value;
    QVERIFY_THROWS_EXCEPTION(PlatformError, ini.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value));
    ini.SetPreference(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/a.rdb2"));
    QVERIFY(QFileInfo(iniPath()).isDir());

    // A settings file in a folder that does not exist: nothing is stored, nothing thrown.
    const QString nowhere = m_dir->filePath(QStringLiteral("missing/coin2.ini"));
    iniClass lost(nowhere);
    lost.SetPreference(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("/a.rdb2"));
    QVERIFY(!QFile::exists(nowhere));
    QCOMPARE(lost.GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value), 0);
}

void TestIniClass::checkINILocation_data()
{
    QTest::addColumn<bool>("oldFolder");
    QTest::addColumn<bool>("newFolder");
    QTest::newRow("old folder only: copied") << true << false;
    QTest::newRow("both: nothing copied") << true << true;
    QTest::newRow("new folder only: unchanged") << false << true;
    QTest::newRow("neither: nothing made") << false << false;
}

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

    modINICheck::CheckINILocation(QStringLiteral("Tallomint"));

    if (oldFolder) {
        // The old folder stays as it was.
        QCOMPARE(readBytes(oldPath + QStringLiteral("/coin2.ini")), oldIni);
        QCOMPARE(readBytes(oldPath + QStringLiteral("/backup/notes.txt")), QByteArray("kept"));
    }
    if (oldFolder && !newFolder) {
        QCOMPARE(readBytes(newPath + QStringLiteral("/coin2.ini")), oldIni);
        QCOMPARE(readBytes(newPath + QStringLiteral("/backup/notes.txt")), QByteArray("kept"));
        QString value;
        QVERIFY(iniClass(newPath + QStringLiteral("/coin2.ini"))
                    .GetPreference(QStringLiteral("Database"), QStringLiteral("Path"), value) > 0);
        QCOMPARE(value, QStringLiteral("/old/coins.rdb2"));
    } else if (newFolder) {
        QCOMPARE(readBytes(newPath + QStringLiteral("/coin2.ini")), newIni);
        QCOMPARE(QDir(newPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"coin2.ini"});
    } else {
        QVERIFY(!QFileInfo::exists(newPath));
    }
}

QTEST_GUILESS_MAIN(TestIniClass)
#include "tst_iniclass.moc"
