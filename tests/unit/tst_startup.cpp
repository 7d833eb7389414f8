// The decisions of start-up: which road the stored database path takes, and
// the two display options read from the settings file.
#include "app/Module1.h"
#include "app/Startup.h"
#include "app/iniClass.h"

#include "TestDatabases.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Startup::DatabaseStep)

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void init();

    void decideDatabase_data();
    void decideDatabase();
    void readAltGridColor_data();
    void readAltGridColor();
    void readUseDollarSign_data();
    void readUseDollarSign();
    void settingsFileLivesInTheDataFolder();

private:
    QString settingsWith(const QByteArray &text);
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStartup::init() { m_dir = std::make_unique<QTemporaryDir>(); }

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
    QTest::newRow("empty") << "" << "rw" << "" << S::ShowChooser;
    QTest::newRow("blanks only") << "" << "rw" << "   \t " << S::ShowChooser;
    QTest::newRow("relative path") << "coins.rdb2" << "rw" << "coins.rdb2" << S::ShowChooser;
    QTest::newRow("missing file") << "" << "rw" << "%1/gone.rdb2" << S::ShowChooser;
    QTest::newRow("read-only file") << "coins.rdb2" << "r" << "%1/coins.rdb2" << S::LockedDisk;
    QTest::newRow("writeable file") << "coins.rdb2" << "rw" << "%1/coins.rdb2" << S::Connect;
    QTest::newRow("writeable file, path with blanks") << "my coins.rdb2" << "rw" << "%1/my coins.rdb2"
                                                      << S::Connect;
}

void TestStartup::decideDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, permissions);
    QFETCH(QString, stored);
    QFETCH(Startup::DatabaseStep, expected);
    if (!file.isEmpty()) {
        const QString path = m_dir->filePath(file);
        TestDatabases::make(path, TestDatabases::Form::Current);
        QFile::Permissions p = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        if (permissions == QLatin1String("rw"))
            p |= QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(path, p));
    }
    if (stored.contains(QLatin1String("%1")))
        stored = stored.arg(m_dir->path());
    // A relative path is never taken against the working folder.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    const auto step = Startup::decideDatabase(stored);
    QDir::setCurrent(cwd);
    QCOMPARE(step, expected);
}

void TestStartup::readAltGridColor_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QColor>("expected");
    const QColor fallback(239, 255, 239);
    QTest::newRow("EFFFEF") << QByteArray("[Color]\rAltGrid=EFFFEF\r") << QColor(239, 255, 239);
    QTest::newRow("FF is blue") << QByteArray("[Color]\rAltGrid=FF\r") << QColor(0, 0, 255);
    QTest::newRow("lower case") << QByteArray("[Color]\rAltGrid=c0ffee\r") << QColor(0xc0, 0xff, 0xee);
    QTest::newRow("zz is black") << QByteArray("[Color]\rAltGrid=zz\r") << QColor(0, 0, 0);
    QTest::newRow("leading hex digits count") << QByteArray("[Color]\rAltGrid=12G4\r") << QColor(0, 0, 0x12);
    QTest::newRow("only the low 24 bits") << QByteArray("[Color]\rAltGrid=7A0B0C0D\r") << QColor(0x0b, 0x0c, 0x0d);
    QTest::newRow("absent") << QByteArray("[Options]\rUseDollarSign=1\r") << fallback;
    QTest::newRow("empty") << QByteArray("[Color]\rAltGrid=\r") << fallback;
    QTest::newRow("no settings file") << QByteArray() << fallback;
}

void TestStartup::readAltGridColor()
{
    QFETCH(QByteArray, settings);
    QFETCH(QColor, expected);
    const iniClass ini(settings.isNull() ? m_dir->filePath(QStringLiteral("none.ini")) : settingsWith(settings));
    const QColor color = Startup::readAltGridColor(ini);
    QCOMPARE(color.rgba(), expected.rgba());
    QCOMPARE(color.alpha(), 255);
}

void TestStartup::readUseDollarSign_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("[Options]\rUseDollarSign=1\r") << true;
    QTest::newRow("0") << QByteArray("[Options]\rUseDollarSign=0\r") << false;
    QTest::newRow("2") << QByteArray("[Options]\rUseDollarSign=2\r") << false;
    QTest::newRow("1 and more") << QByteArray("[Options]\rUseDollarSign=1 yes\r") << true;
    QTest::newRow("word") << QByteArray("[Options]\rUseDollarSign=yes\r") << false;
    QTest::newRow("absent") << QByteArray("[Color]\rAltGrid=FF\r") << true;
    QTest::newRow("empty") << QByteArray("[Options]\rUseDollarSign=\r") << true;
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
    QCOMPARE(Startup::settingsFolder(), QDir(folders.data()).filePath(QStringLiteral("Tallomint")));
    QCOMPARE(Startup::settingsFilePath(), QDir(folders.data()).filePath(QStringLiteral("Tallomint/coin2.ini")));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
