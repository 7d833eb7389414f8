// The core pieces behind the main window: the groupings of the filter
// (FilterGroupings), compacting and the backup copy's name (DatabaseUpkeep),
// and the rows of the wish list and the search statistics (ListReaders).
#include "app/CoinDatabase.h"
#include "mainwindow/DatabaseUpkeep.h"
#include "mainwindow/FilterGroupings.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/ListReaders.h"
#include "TestDatabases.h"

#include <QDate>
#include <QFile>
#include <QTest>

// A Qt Test case run without a GUI. QtTest calls init before every test function, so each one
// starts from a newly made database file in the same temporary folder.
class TestMainWindowCore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void groupingsInTableOrder_data();
    void groupingsInTableOrder();
    void groupingsWithoutTableOrDatabase();
    void compactReportsSuccessAndFailure();
    void backupFileName_data();
    void backupFileName();
    void wishListRows();
    void searchRowsAndAFailedQuery();

private:
    // Created with the test object and removed, with all its files, when the object is destroyed.
    // Each init rewrites coins.rdb inside it.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestMainWindowCore::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("coins.rdb"));
    // Rebuilds the database in its current layout at the same path before each test, so rows
    // deleted or tables dropped by one test never reach the next.
    TestDatabases::make(m_path, TestDatabases::Form::Current);
}

// Each row gives grouping names and their category lists side by side. The two lists must have the
// same length, because groupingsInTableOrder indexes both with one counter.
void TestMainWindowCore::groupingsInTableOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("cats");
    // clang-format off
    QTest::newRow("none") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{QStringLiteral("Silver")} << QStringList{QStringLiteral("3,4")};
    // The apostrophe checks that a quote in a name survives the bound insert and the read back.
    // The null QString stores a grouping with no categories.
    QTest::newRow("apostrophe and empty cats")
        << QStringList{QStringLiteral("Dad's"), QStringLiteral("Empty"), QStringLiteral("Zeta")}
        << QStringList{QStringLiteral("1"), QString(), QStringLiteral("40,41,42")};
    // clang-format on
}

void TestMainWindowCore::groupingsInTableOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, cats);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    // Empties the table first, so the rows read back are only those inserted below, in insertion
    // order.
    QVERIFY(db.execute(QStringLiteral("DELETE FROM Groupings")));
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(
            db.execute(QStringLiteral("INSERT INTO Groupings (grpName, grpCats) VALUES (?, ?)"), {names[i], cats[i]}));
    // The result holds names and cats as parallel lists, with one entry per table row in table
    // order.
    const FilterGroupings::Groupings groups = FilterGroupings::loadGroupings(&db);
    QCOMPARE(groups.names, names);
    QCOMPARE(groups.cats.size(), cats.size());
    // A grouping stored with NULL categories must still have its slot in cats, read back as an
    // empty string, so names and cats stay aligned.
    for (int i = 0; i < cats.size(); ++i)
        QCOMPARE(groups.cats[i], cats[i].isNull() ? QString() : cats[i]);
}

void TestMainWindowCore::groupingsWithoutTableOrDatabase()
{
    // A null database pointer gives empty lists rather than an error.
    const FilterGroupings::Groupings none = FilterGroupings::loadGroupings(nullptr);
    QVERIFY(none.names.isEmpty() && none.cats.isEmpty());
    const QString old = m_dir.filePath(QStringLiteral("old.rdb"));
    // This layout has no Groupings table. Loading from it must also give empty lists.
    TestDatabases::make(old, TestDatabases::Form::NoGroupings);
    CoinDatabase db(old);
    QVERIFY(db.connect());
    const FilterGroupings::Groupings groups = FilterGroupings::loadGroupings(&db);
    QVERIFY(groups.names.isEmpty() && groups.cats.isEmpty());
}

void TestMainWindowCore::compactReportsSuccessAndFailure()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    // addCoin returns the new row's RowID. After compacting, that one row must still be there
    // under the same key.
    const QString rowId = TestDatabases::addCoin(db, 3, QStringLiteral("1921"));
    // Seeded with text, so the check below shows that a successful compact clears the failure text
    // and does not leave it alone.
    QString failure = QStringLiteral("stale");
    QVERIFY(DatabaseUpkeep::compact(db, &failure));
    QVERIFY(failure.isEmpty());
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT RowID FROM Coins")), QStringList{rowId});
    // VACUUM cannot run inside a transaction: a failure, with SQLite's reason.
    QVERIFY(db.execute(QStringLiteral("BEGIN")));
    QVERIFY(!DatabaseUpkeep::compact(db, &failure));
    QVERIFY(!failure.isEmpty());
    // Ending the transaction lets the next compact succeed again.
    QVERIFY(db.execute(QStringLiteral("ROLLBACK")));
    QVERIFY(DatabaseUpkeep::compact(db, nullptr)); // no failure text wanted
}

// Month, day and year are joined with no zero padding. Two different dates can therefore give the
// same name, as the second and third rows show.
void TestMainWindowCore::backupFileName_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("month and day of one digit") << QDate(2026, 3, 5) << "Coin Backup 352026";
    QTest::newRow("two-digit month, one-digit day") << QDate(2026, 11, 1) << "Coin Backup 1112026";
    QTest::newRow("one-digit month, two-digit day: the same name") << QDate(2026, 1, 11) << "Coin Backup 1112026";
    QTest::newRow("both of two digits") << QDate(1999, 12, 31) << "Coin Backup 12311999";
    // clang-format on
}

void TestMainWindowCore::backupFileName()
{
    QFETCH(QDate, date);
    QFETCH(QString, name);
    QCOMPARE(DatabaseUpkeep::backupFileName(date), name);
}

void TestMainWindowCore::wishListRows()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    QVERIFY(db.execute(QStringLiteral("DELETE FROM WishList")));
    QVERIFY(db.execute(
        QStringLiteral("INSERT INTO WishList (RowID, CatIndex, Year, Mint, Comments) "
                       "VALUES (?, ?, ?, ?, ?)"),
        {QStringLiteral("w1"), 1, QStringLiteral("1909"), QStringLiteral("S"), QStringLiteral("Dad's pick")}));
    // The inserted row's CatIndex is 1, so it picks types[1] and the first cell reads "Cents", not
    // "Zero".
    const QStringList types{QStringLiteral("Zero"), QStringLiteral("Cents")};
    const ListQuery all = ListQueries::forFilterRow(ListQueries::Table::WishList, 0, 1, {});
    // The result tests false when the query fails, as checked at the end. Otherwise it holds the
    // rows.
    const auto rows = ListReaders::readWishList(db, all, types);
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    QCOMPARE(rows->at(0).cells.text(0), QStringLiteral("Cents"));
    QCOMPARE(rows->at(0).cells.text(1), QStringLiteral("1909"));
    QCOMPARE(rows->at(0).cells.text(2), QStringLiteral("S"));
    // The comment lands in cell 9. The cells between mint and comments are not checked here.
    QCOMPARE(rows->at(0).cells.text(9), QStringLiteral("Dad's pick"));
    // The row key comes from the RowID column, not from any displayed cell.
    QCOMPARE(rows->at(0).rowId(), QStringLiteral("w1"));

    // Copies the working query and replaces only its SQL, so the failure below can come only from
    // that SQL.
    ListQuery broken = all;
    broken.sql = QStringLiteral("SELECT nothing FROM NoSuchTable");
    QVERIFY(!ListReaders::readWishList(db, broken, types));
}

void TestMainWindowCore::searchRowsAndAFailedQuery()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    QVERIFY(db.execute(QStringLiteral("DELETE FROM SearchStats")));
    // An empty table is a successful read with no rows. That differs from the failed read after
    // the table is dropped.
    auto empty = ListReaders::readSearches(db);
    QVERIFY(empty);
    QVERIFY(empty->isEmpty());
    QVERIFY(db.execute(QStringLiteral("DROP TABLE SearchStats")));
    QVERIFY(!ListReaders::readSearches(db));
}

QTEST_GUILESS_MAIN(TestMainWindowCore)
#include "tst_mainwindowcore.moc"
