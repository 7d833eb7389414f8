// The database layer: bound values, text of stored values, transactions.
#include "app/CoinDatabase.h"

#include <QTemporaryDir>
#include <QTest>

class TestCoinDatabase : public QObject {
    Q_OBJECT
private slots:
    void connectNeverCreatesAFile();
    void connectRefusesAFileThatIsNoDatabase();
    void valuesAreBoundAndReadAsStoredText_data();
    void valuesAreBoundAndReadAsStoredText();
    void transactionRollsBackWholeUnlessCommitted();
    void createReplacesAnExistingFile();

private:
    QTemporaryDir m_dir;
};

void TestCoinDatabase::connectNeverCreatesAFile()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.rdb2"));
    CoinDatabase db(path);
    QVERIFY(!db.connect());
    QVERIFY(!QFile::exists(path));
    QVERIFY(db.error());
}

void TestCoinDatabase::connectRefusesAFileThatIsNoDatabase()
{
    const QString path = m_dir.filePath(QStringLiteral("notes.rdb2"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    CoinDatabase db(path);
    QVERIFY(!db.connect());
}

void TestCoinDatabase::valuesAreBoundAndReadAsStoredText_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("apostrophe in text") << "VarChar(255)" << QVariant(QStringLiteral("O'Brien's \"best\"; --"))
                                        << "O'Brien's \"best\"; --";
    QTest::newRow("double column keeps number text") << "Double" << QVariant(QStringLiteral("2500")) << "2500.0";
    QTest::newRow("integer column") << "Integer" << QVariant(QStringLiteral("1909")) << "1909";
    QTest::newRow("empty year stays empty") << "Integer" << QVariant(QString()) << "";
    QTest::newRow("null reads empty") << "Integer" << QVariant() << "";
    QTest::newRow("unicode") << "VarChar(255)" << QVariant(QStringLiteral("Münze »1«")) << "Münze »1«";
}

void TestCoinDatabase::valuesAreBoundAndReadAsStoredText()
{
    QFETCH(QString, declared);
    QFETCH(QVariant, value);
    QFETCH(QString, readBack);
    CoinDatabase db(m_dir.filePath(QStringLiteral("values.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v %1)").arg(declared)));
    QVERIFY(db.insertRecord(QStringLiteral("t"), {{QStringLiteral("v"), value}}));
    auto rs = db.select(QStringLiteral("SELECT v AS V FROM t"));
    QVERIFY(rs);
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(QStringLiteral("v")), readBack);
    rs->moveNext();
    QVERIFY(rs->eof());
}

void TestCoinDatabase::transactionRollsBackWholeUnlessCommitted()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("tx.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
    {
        DatabaseTransaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1}));
        QVERIFY(!db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
        QVERIFY(db.error());
    }
    auto rs = db.select(QStringLiteral("SELECT count(*) FROM t"));
    QCOMPARE(rs->field(0), QStringLiteral("0"));
    {
        DatabaseTransaction tx(db);
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2}));
        QVERIFY(tx.commit());
    }
    rs = db.select(QStringLiteral("SELECT count(*) FROM t"));
    QCOMPARE(rs->field(0), QStringLiteral("1"));
}

void TestCoinDatabase::createReplacesAnExistingFile()
{
    const QString path = m_dir.filePath(QStringLiteral("old.rdb2"));
    {
        CoinDatabase db(path);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Coins (x)")));
    }
    CoinDatabase db(path);
    QVERIFY(db.createDatabaseFile());
    QCOMPARE(db.tableNames().value(), QStringList());
    QVERIFY(db.connect());
}

QTEST_GUILESS_MAIN(TestCoinDatabase)
#include "tst_coindatabase.moc"
