// Reading the collection list: several readers over ranges of row numbers
// must give the same rows, in the same order, as the one ordered query.
#include "TestDatabases.h"
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListQueries.h"

#include <QRandomGenerator>
#include <QTest>

using namespace ListQueries;

class TestCollectionReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sameRowsInTheSameOrder_data();
    void sameRowsInTheSameOrder();
    void rowNumbersAreKept();
    void failedQueryGivesNothing();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_types;
};

void TestCollectionReader::initTestCase()
{
    m_types = QStringList{QString()};
    Categories::CreateCoinTypes(m_types);
    Module1::gCoinTypes = m_types;
    m_path = m_dir.filePath(QStringLiteral("many.rdb2"));
    TestDatabases::make(m_path, TestDatabases::Form::Current);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    QRandomGenerator random(7);
    DatabaseTransaction tx(db);
    const int count = int(CollectionReader::ParallelThreshold) + 1500;
    for (int i = 0; i < count; ++i) {
        // Years of every storage class: numbers, reals, empty texts, other texts, NULL.
        QVariant year;
        switch (random.bounded(6)) {
        case 0: year = QString(); break;
        case 1: year = QStringLiteral("circa 1800"); break;
        case 2: year = QVariant(); break;
        case 3: year = 1900.5; break;
        default: year = QString::number(1790 + random.bounded(240)); break;
        }
        const QVariant category = random.bounded(50) == 0 ? QVariant(QStringLiteral("x"))
                                                          : QVariant(QString::number(random.bounded(0, 80)));
        QVERIFY(db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                          {QStringLiteral("CatIndex"), category},
                                                          {QStringLiteral("Year"), year},
                                                          {QStringLiteral("Cost"), QString::number(i)},
                                                          {QStringLiteral("Comments"), QStringLiteral("it's #%1").arg(i)}}));
    }
    QVERIFY(tx.commit());
}

void TestCollectionReader::sameRowsInTheSameOrder_data()
{
    QTest::addColumn<int>("filterRow");
    QTest::addColumn<int>("threads");
    QTest::newRow("all, 3 readers") << 0 << 3;
    QTest::newRow("all, 4 readers") << 0 << 4;
    QTest::newRow("all coins, 2 readers") << 1 << 2;
    QTest::newRow("one category, 3 readers") << 7 << 3;
    QTest::newRow("all, one reader") << 0 << 1;
}

void TestCollectionReader::sameRowsInTheSameOrder()
{
    QFETCH(int, filterRow);
    QFETCH(int, threads);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    const ListQuery query = forFilterRow(Table::Coins, filterRow, 73, {});
    // What the ordered statement itself gives: the category and year of each row.
    QStringList expectedKeys, expectedIds;
    auto rs = db.select(query.sql, query.params);
    QVERIFY(rs);
    for (; !rs->eof(); rs->moveNext()) {
        expectedKeys << rs->field(cCatIndex) + QLatin1Char('|') + rs->field(cYear);
        expectedIds << rs->field(cRowID);
    }
    QVERIFY(expectedIds.size() > 10);
    QHash<QString, QString> keyOf;
    auto all = db.select(QStringLiteral("SELECT RowID, CatIndex, Year FROM Coins"));
    for (; !all->eof(); all->moveNext())
        keyOf.insert(all->field(0), all->field(1) + QLatin1Char('|') + all->field(2));

    auto rows = CollectionReader::read(db, query, m_types, false, threads);
    QVERIFY(rows);
    QStringList keys, ids;
    for (const auto &row : *rows) {
        ids << row.tag0;
        keys << keyOf.value(row.tag0);
    }
    QCOMPARE(keys, expectedKeys);
    // The very same coins.
    ids.sort();
    expectedIds.sort();
    QCOMPARE(ids, expectedIds);
    // Cells are filled as the list shows them.
    QVERIFY(rows->first().cells[9].startsWith(QStringLiteral("it's #")));
    QCOMPARE(rows->first().cells[7], QStringLiteral(" "));
}

void TestCollectionReader::rowNumbersAreKept()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    auto rows = CollectionReader::read(db, forFilterRow(Table::Coins, 0, 73, {}), m_types, false, 3);
    QVERIFY(rows);
    for (int i = 0; i < 50; ++i) {
        const auto &row = rows->at(i * 97 % rows->size());
        auto rs = db.select(QStringLiteral("SELECT RowID FROM Coins WHERE _rowid_ = ?"), {row.sqlRowid});
        QVERIFY(rs && !rs->eof());
        QCOMPARE(rs->field(0), row.tag0);
    }
}

void TestCollectionReader::failedQueryGivesNothing()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    ListQuery broken = forFilterRow(Table::Coins, 0, 73, {});
    broken.head.replace(QStringLiteral("Comments"), QStringLiteral("NoSuchColumn"));
    QVERIFY(!CollectionReader::read(db, broken, m_types, false, 3));
    QVERIFY(!CollectionReader::read(db, broken, m_types, false, 1));
}

QTEST_GUILESS_MAIN(TestCollectionReader)
#include "tst_collectionreader.moc"
