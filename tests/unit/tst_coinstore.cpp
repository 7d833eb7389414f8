// The one place rows of the three lists are stored: bound values, one
// transaction per change, all rows or none, a missing row told apart.
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "tests/support/TestDatabases.h"

#include <limits>
#include <QTemporaryDir>
#include <QTest>

namespace C = CoinColumns;

// Each test function gets a fresh database file, because QTest calls init() before every test.
// That file holds three coins, and two triggers make the database refuse certain changes to the
// coin of 1903, so tests can force a failure partway through a change.
class TestCoinStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void insertStoresValuesAsTyped();
    void updateTellsAMissingRowApart();
    // Each _data function fills the table that QFETCH reads in the test of the same name. QTest
    // runs that test once per row added with newRow or addRow.
    void manyRowChangesAreAllOrNothing_data();
    void manyRowChangesAreAllOrNothing();
    void insertManyStoresEachRowsOwnColumns_data();
    void insertManyStoresEachRowsOwnColumns();
    void changesJoinTheCallersTransaction();
    void observerHearsOnlyStoredChanges();
    void observerHearsWhereAddedRowsBegin_data();
    void observerHearsWhereAddedRowsBegin();
    void largeChangesKeepMorePagesWhileTheyRun_data();
    void largeChangesKeepMorePagesWhileTheyRun();
    void clearEmptiesTheTableOrChangesNothing();
    void changeUnderAnotherProgramsLockChangesNothing_data();
    void changeUnderAnotherProgramsLockChangesNothing();
    void readForAWindowNamesTheFileAndCause_data();
    void readForAWindowNamesTheFileAndCause();

private:
    // Lists the Year of every coin still stored, in Year order. Tests compare this list to see
    // which coins a failed or rolled-back change left behind.
    QStringList years() { return TestDatabases::column(*m_db, QStringLiteral("SELECT Year FROM Coins ORDER BY Year")); }
    // Every init() uses the same file path inside this directory. QTemporaryDir deletes the
    // directory when the fixture is destroyed.
    QTemporaryDir m_dir;
    // Reassigning this in init() destroys the previous test's connection before the new one is
    // used.
    std::unique_ptr<CoinDatabase> m_db;
    // Ids of the coins of 1901, 1902 and 1903, in that order. Index 2 is the coin both triggers
    // protect.
    QStringList m_ids;
};

void TestCoinStore::init()
{
    // The change observer is set on the class, not on a store, so it outlives any one test.
    // Without this reset, an observer left by a test that failed early would still capture that
    // test's destroyed local list.
    CoinStore::setChangeObserver(nullptr);
    const QString path = m_dir.filePath(QStringLiteral("store.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(path);
    QVERIFY(m_db->connect());
    // The second argument of addCoin becomes the coin's CatIndex. The many-row test expects the
    // untouched categories "1", "2" and "3" in Year order.
    m_ids = {TestDatabases::addCoin(*m_db, 1, QStringLiteral("1901")),
             TestDatabases::addCoin(*m_db, 2, QStringLiteral("1902")),
             TestDatabases::addCoin(*m_db, 3, QStringLiteral("1903"))};
    // The database refuses any change that gives a coin category 99 or
    // deletes the coin of 1903: the stand-in for a full disk half way.
    QVERIFY(m_db->execute(
        QStringLiteral("CREATE TRIGGER refuseCat BEFORE UPDATE ON Coins WHEN NEW.CatIndex = 99 AND OLD.Year = 1903 "
                       "BEGIN SELECT RAISE(ABORT, 'category refused'); END")));
    // This trigger also makes clear() and many-row removes fail whenever the coin of 1903 is among
    // the rows. A test that needs an empty table drops it first.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER refuseDelete BEFORE DELETE ON Coins WHEN OLD.Year = 1903 "
                                         "BEGIN SELECT RAISE(ABORT, 'delete refused'); END")));
}

// The values carry quotes, a semicolon, SQL text and a non-ASCII character. The Year text also
// looks like a second assignment. All of it must come back exactly as given and in its own column,
// which shows the values are bound rather than pasted into the SQL.
void TestCoinStore::insertStoresValuesAsTyped()
{
    CoinStore store(*m_db);
    const QString comment = QStringLiteral("O'Brien's \"hoard\"; DROP TABLE Coins; -- »");
    const StoreResult r = store.insert(
        CoinTables::Coins,
        {{C::RowID, QStringLiteral("new")}, {C::Year, QStringLiteral("1999, Comments=x")}, {C::Comments, comment}});
    QVERIFY(r.ok);
    QCOMPARE(r.rowsChanged, 1);
    // selectRow returns a nullable pointer to a result set. Checking both null and eof tells "no
    // result" apart from "no such row".
    auto rs = store.selectRow(CoinTables::Coins, QStringLiteral("new"), {C::Year, C::Comments});
    QVERIFY(rs && !rs->eof());
    QCOMPARE(rs->field(C::Year), QStringLiteral("1999, Comments=x"));
    QCOMPARE(rs->field(C::Comments), comment);
    // Four rows means the DROP TABLE inside the comment text never ran.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"4"});
    // A store change made outside any caller transaction opens and ends its own. None may be left
    // open afterwards.
    QVERIFY(!m_db->inTransaction());
}

void TestCoinStore::updateTellsAMissingRowApart()
{
    CoinStore store(*m_db);
    // Index 1 is the coin of 1902. The Mint value holds a quote so that binding is exercised on
    // update too.
    StoreResult r = store.update(CoinTables::Coins, m_ids.at(1), {{C::Mint, QStringLiteral("D'")}});
    QVERIFY(r.ok);
    QCOMPARE(r.rowsChanged, 1);
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT Mint FROM Coins WHERE Year = 1902")),
             QStringList{"D'"});

    // An unknown id fails with notFound set and zero rows changed. A caller can then tell "nothing
    // to update" from a database error.
    r = store.update(CoinTables::Coins, QStringLiteral("gone"), {{C::Mint, QStringLiteral("S")}});
    QVERIFY(!r.ok);
    QVERIFY(r.notFound);
    QCOMPARE(r.rowsChanged, 0);

    // Category 99 on the coin of 1903 fires refuseCat. This failure must not be reported as
    // notFound, and the message must carry the trigger's RAISE text.
    r = store.update(CoinTables::Coins, m_ids.at(2), {{C::CatIndex, 99}});
    QVERIFY(!r.ok);
    QVERIFY(!r.notFound);
    QVERIFY2(r.message.contains(QStringLiteral("category refused")), qPrintable(r.message));
    QVERIFY(!m_db->inTransaction());
}

// Each row gives the change to run, whether it is refused, and then the expected CatIndex values
// and Years, both in Year order.
void TestCoinStore::manyRowChangesAreAllOrNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("yearsLeft");
    // clang-format off
    QTest::newRow("same values, all stored") << "updateMany" << false << QStringList{"7", "7", "3"} << QStringList{"1901", "1902", "1903"};
    // All three ids get category 99. Only the coin of 1903 is refused, yet 1901 and 1902 must also
    // keep categories 1 and 2, so the whole change is undone.
    QTest::newRow("same values, last row refused") << "updateManyRefused" << true << QStringList{"1", "2", "3"} << QStringList{"1901", "1902", "1903"};
    QTest::newRow("own values, all stored") << "updateEach" << false << QStringList{"11", "12", "3"} << QStringList{"1901", "1902", "1903"};
    // The first row's change to 11 is valid. It must still be rolled back when the row for 1903 is
    // refused.
    QTest::newRow("own values, last row refused") << "updateEachRefused" << true << QStringList{"1", "2", "3"} << QStringList{"1901", "1902", "1903"};
    // One of the three ids is not stored. remove() still succeeds and counts only the two rows it
    // actually deleted.
    QTest::newRow("delete, all deleted") << "remove" << false << QStringList{"3"} << QStringList{"1903"};
    // Removing all three hits refuseDelete at 1903, so 1901 and 1902 must survive as well.
    QTest::newRow("delete, last row refused") << "removeRefused" << true << QStringList{"1", "2", "3"} << QStringList{"1901", "1902", "1903"};
    // clang-format on
}

void TestCoinStore::manyRowChangesAreAllOrNothing()
{
    QFETCH(QString, change);
    QFETCH(bool, refused);
    QFETCH(QStringList, categories);
    QFETCH(QStringList, yearsLeft);
    CoinStore store(*m_db);
    // The ids of 1901 and 1902, neither of which a trigger refuses.
    const QStringList firstTwo = m_ids.mid(0, 2);
    StoreResult r;
    if (change == "updateMany")
        r = store.updateMany(CoinTables::Coins, firstTwo, {{C::CatIndex, 7}});
    else if (change == "updateManyRefused")
        r = store.updateMany(CoinTables::Coins, m_ids, {{C::CatIndex, 99}});
    else if (change == "updateEach")
        r = store.updateEach(CoinTables::Coins,
                             {{m_ids.at(0), {{C::CatIndex, 11}}}, {m_ids.at(1), {{C::CatIndex, 12}}}});
    else if (change == "updateEachRefused")
        r = store.updateEach(CoinTables::Coins,
                             {{m_ids.at(0), {{C::CatIndex, 11}}}, {m_ids.at(2), {{C::CatIndex, 99}}}});
    else if (change == "remove")
        r = store.remove(CoinTables::Coins, firstTwo + QStringList{QStringLiteral("already gone")});
    else
        r = store.remove(CoinTables::Coins, m_ids);
    QCOMPARE(r.ok, !refused);
    // The message is empty exactly when the change succeeded.
    QCOMPARE(r.message.isEmpty(), !refused);
    // Every successful case touches two rows. The count is only defined on success, so it is
    // checked only then.
    if (!refused)
        QCOMPARE(r.rowsChanged, 2);
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT CatIndex FROM Coins ORDER BY Year")), categories);
    QCOMPARE(years(), yearsLeft);
    QVERIFY(!m_db->inTransaction());
}

void TestCoinStore::insertManyStoresEachRowsOwnColumns_data()
{
    // An index into the five rows below.
    QTest::addColumn<int>("refused"); // the row the database refuses, or -1
    // clang-format off
    QTest::newRow("all stored") << -1;
    QTest::newRow("first refused") << 0;
    // Row 2 names no Comments column, so row 3 is the first row after a change in the set of
    // columns named.
    QTest::newRow("one after a change of columns refused") << 3;
    QTest::newRow("last refused") << 4;
    // clang-format on
}

// Runs insertMany with five rows, optionally with one of them refused, and checks both the
// all-or-nothing outcome and the stored values.
void TestCoinStore::insertManyStoresEachRowsOwnColumns()
{
    QFETCH(int, refused);
    // The trigger is created anew for every data row, because init() rebuilds the database each
    // time.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER refuseInsert BEFORE INSERT ON Coins WHEN NEW.Year = 'bad' "
                                         "BEGIN SELECT RAISE(ABORT, 'insert refused'); END")));
    // Rows naming the same columns in a row, then others: each keeps its own
    // values, a value left out or given as NULL is NULL, never the last row's.
    QList<FieldValues> rows{
        {{C::RowID, QStringLiteral("r0")}, {C::Year, QStringLiteral("1910")}, {C::Comments, QStringLiteral("x")}},
        {{C::RowID, QStringLiteral("r1")}, {C::Year, QStringLiteral("1911")}, {C::Comments, QVariant()}},
        {{C::RowID, QStringLiteral("r2")}, {C::Year, QStringLiteral("1912")}},
        {{C::RowID, QStringLiteral("r3")}, {C::Year, QStringLiteral("1913")}, {C::Comments, QStringLiteral("O'y")}},
        {{C::RowID, QStringLiteral("r4")}, {C::Year, QStringLiteral("1914")}, {C::Comments, QStringLiteral("z")}}};
    // Index 1 of each row is the Year pair. Setting it to 'bad' makes refuseInsert reject exactly
    // that row.
    if (refused >= 0)
        rows[refused][1].second = QStringLiteral("bad");
    const StoreResult r = CoinStore(*m_db).insertMany(CoinTables::Coins, rows);
    QCOMPARE(r.ok, refused < 0);
    QVERIFY(!m_db->inTransaction());
    // quote() prints NULL as NULL and doubles inner quotes. So the stored O'y appears as 'O''y',
    // and a missing Comments can be told apart from an empty one.
    const QString stored = QStringLiteral("SELECT RowID || ':' || Year || ':' || quote(Comments) FROM Coins "
                                          "WHERE RowID LIKE 'r_' ORDER BY RowID");
    // Even the rows before the refused one must be gone. For example, with refused = 3, rows r0 to
    // r2 were inserted first and must have been rolled back.
    if (refused >= 0) {
        QVERIFY2(r.message.contains(QLatin1String("insert refused")), qPrintable(r.message));
        QCOMPARE(TestDatabases::column(*m_db, stored), QStringList());
        QCOMPARE(years(), (QStringList{"1901", "1902", "1903"}));
        return;
    }
    // This expected list shows that r1 (an explicit NULL) and r2 (Comments left out) both store
    // NULL, not the 'x' from row r0.
    QCOMPARE(r.rowsChanged, 5);
    QCOMPARE(TestDatabases::column(*m_db, stored),
             (QStringList{"r0:1910:'x'", "r1:1911:NULL", "r2:1912:NULL", "r3:1913:'O''y'", "r4:1914:'z'"}));
}

void TestCoinStore::changesJoinTheCallersTransaction()
{
    CoinStore store(*m_db);
    {
        // The store sees an open transaction here. It must work inside it rather than commit or
        // roll back on its own.
        DatabaseTransaction transaction(*m_db);
        QVERIFY(transaction.isActive());
        QVERIFY(
            store.insert(CoinTables::Coins, {{C::RowID, QStringLiteral("a")}, {C::Year, QStringLiteral("1950")}}).ok);
        // Removes the coin of 1901 inside the same caller transaction as the insert above.
        QVERIFY(store.remove(CoinTables::Coins, {m_ids.at(0)}).ok);
        QVERIFY(m_db->inTransaction()); // nothing committed behind the caller's back
    }                                   // not committed: rolled back whole
    // Both the insert of 1950 and the removal of 1901 vanished with the caller's rollback.
    QCOMPARE(years(), (QStringList{"1901", "1902", "1903"}));

    DatabaseTransaction transaction(*m_db);
    QVERIFY(store.insert(CoinTables::Coins, {{C::RowID, QStringLiteral("b")}, {C::Year, QStringLiteral("1960")}}).ok);
    // Only the caller's commit makes the insert of 1960 last.
    QVERIFY(transaction.commit());
    QCOMPARE(years(), (QStringList{"1901", "1902", "1903", "1960"}));
}

void TestCoinStore::observerHearsOnlyStoredChanges()
{
    QList<StoreChange> heard;
    // The lambda captures the local list by reference, so the observer is removed again at the end
    // of the test.
    CoinStore::setChangeObserver([&heard](const StoreChange &change) { heard << change; });
    CoinStore store(*m_db);
    // The database's change counter before any store change. The first notification must report it
    // as its "before" value.
    const auto start = m_db->changeCount();
    QVERIFY(store.update(CoinTables::Coins, m_ids.at(0), {{C::Grade, QStringLiteral("VF")}}).ok);
    QCOMPARE(heard.size(), 1);
    // A failed update of a missing row, a refused remove, and a remove that found nothing to
    // delete all produce no notification.
    QVERIFY(!store.update(CoinTables::Coins, QStringLiteral("gone"), {{C::Grade, QStringLiteral("VF")}}).ok);
    QVERIFY(!store.remove(CoinTables::Coins, m_ids).ok);
    QVERIFY(store.remove(CoinTables::Coins, {QStringLiteral("gone")}).ok); // nothing to delete
    QCOMPARE(heard.size(), 1);
    // What changed, and the counts around it.
    QVERIFY(store
                .updateEach(CoinTables::Coins, {{m_ids.at(0), {{C::Grade, QStringLiteral("F")}}},
                                                {m_ids.at(1), {{C::Year, 1950}, {C::Grade, QStringLiteral("G")}}}})
                .ok);
    QVERIFY(store.remove(CoinTables::Coins, {m_ids.at(1)}).ok);
    // updateEach over two rows gave one notification, and remove gave one more.
    QCOMPARE(heard.size(), 3);
    QCOMPARE(heard.at(0).file, m_db->databaseFile());
    QCOMPARE(heard.at(0).table, CoinTables::Coins);
    QCOMPARE(heard.at(0).columns, QStringList{C::Grade});
    // The columns named across both rows, each listed once.
    QCOMPARE(heard.at(1).columns, (QStringList{C::Grade, C::Year}));
    // A delete names no columns.
    QVERIFY(heard.at(2).columns.isEmpty());
    QCOMPARE(heard.at(0).before, start);
    for (const StoreChange &change : heard)
        QVERIFY(change.after != change.before);
    QCOMPARE(heard.at(2).before, heard.at(1).after); // nothing came between those two
    QCOMPARE(heard.at(2).after, m_db->changeCount());
    CoinStore::setChangeObserver(nullptr);
}

void TestCoinStore::observerHearsWhereAddedRowsBegin_data()
{
    QTest::addColumn<QList<qint64>>("rows"); // the row numbers the three coins are moved to; none: no coin left
    QTest::addColumn<bool>("after");         // whether the rows added all come after the last
    // The largest and smallest row numbers SQLite can store.
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    // clang-format off
    QTest::newRow("after the last coin") << QList<qint64>{1, 2, 3} << true;
    QTest::newRow("after a last coin far up") << QList<qint64>{1, 2, 1000000000000000} << true;
    // When the largest row number is already in use, SQLite picks unused row numbers for new rows
    // instead of counting up. The added rows then cannot all come after the last, so no start
    // point may be reported.
    QTest::newRow("the largest row number taken: free numbers below it") << QList<qint64>{1, 2, top} << false;
    // A last row of 0 must be reported as 0, which is distinct from "no rows before".
    QTest::newRow("after a last coin at 0") << QList<qint64>{-2, -1, 0} << true;
    QTest::newRow("after coins all negative, down to -2^63") << QList<qint64>{bottom, bottom / 2, -2} << true;
    // An empty table still reports added rows, but with no row number before them.
    QTest::newRow("into an empty table: every row") << QList<qint64>{} << true;
    // clang-format on
}

void TestCoinStore::observerHearsWhereAddedRowsBegin()
{
    // The list reads only the rows after the number it hears of (every row
    // when it hears of none: the table was empty); where SQLite numbers the
    // rows added otherwise, it hears of no rows added.
    QFETCH(QList<qint64>, rows);
    QFETCH(bool, after);
    // refuseDelete would keep the coin of 1903, so it is dropped before the table is emptied.
    if (rows.isEmpty()) {
        QVERIFY(m_db->execute(QStringLiteral("DROP TRIGGER refuseDelete")));
        QVERIFY(m_db->execute(QStringLiteral("DELETE FROM Coins")));
    }
    // Moves coin i to row number rows[i]. The last entry becomes the table's largest row number.
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY(
            m_db->execute(QStringLiteral("UPDATE Coins SET _rowid_ = ? WHERE RowID = ?"), {rows.at(i), m_ids.at(i)}));
    // max() over an empty table is NULL, which the expected list writes as a null QString.
    const QStringList lastRow = TestDatabases::column(*m_db, QStringLiteral("SELECT max(_rowid_) FROM Coins"));
    QCOMPARE(lastRow, QStringList{rows.isEmpty() ? QString() : QString::number(rows.last())});
    QList<StoreChange> heard;
    CoinStore::setChangeObserver([&heard](const StoreChange &change) { heard << change; });
    CoinStore store(*m_db);
    const StoreResult added = store.insertMany(CoinTables::Coins, {{{C::RowID, QStringLiteral("a")}, {C::Year, 1950}},
                                                                   {{C::RowID, QStringLiteral("b")}, {C::Year, 1960}}});
    // The observer is removed before the checks, since a failed QVERIFY returns at once.
    CoinStore::setChangeObserver(nullptr);
    QVERIFY(added.ok);
    QCOMPARE(added.rowsChanged, qint64(2));
    QCOMPARE(heard.size(), 1);
    // A start point is reported exactly when the new rows follow the previous last row.
    QCOMPARE(heard.at(0).added.has_value(), after);
    if (after) {
        // Within the report, "after" is empty only when the table held no rows before.
        const std::optional<qint64> last = heard.at(0).added->after;
        QCOMPARE(last.has_value(), !rows.isEmpty());
        if (last)
            QCOMPARE(*last, rows.last());
    }
    // The added rows as SQLite numbered them: after the last, from 1 in an empty table.
    const QStringList numbered = TestDatabases::column(
        *m_db, QStringLiteral("SELECT count(*) FROM Coins WHERE RowID IN ('a', 'b') AND _rowid_ > ?"),
        {rows.isEmpty() ? qint64(0) : rows.last()});
    // For example, with rows {1, 2, 3} the new coins get 4 and 5, and both exceed 3, giving 2.
    // With top as the last, no row number can exceed it, giving 0.
    QCOMPARE(numbered, QStringList{after ? QStringLiteral("2") : QStringLiteral("0")});
}

void TestCoinStore::largeChangesKeepMorePagesWhileTheyRun_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("larger");
    // For each kind of change, one row count just below the threshold and one exactly at it.
    for (const char *change : {"insertMany", "updateMany", "updateEach", "remove"}) {
        // clang-format off
        QTest::addRow("%s, one row fewer", change) << change << int(CoinStore::LargeChangeRows - 1) << false;
        QTest::addRow("%s, enough rows", change) << change << int(CoinStore::LargeChangeRows) << true;
        // clang-format on
    }
}

void TestCoinStore::largeChangesKeepMorePagesWhileTheyRun()
{
    QFETCH(QString, change);
    QFETCH(int, rows);
    QFETCH(bool, larger);
    // In SQLite, a negative cache_size is a size in KiB. The threshold case expects the negated
    // KiB constant.
    const QString cacheSize = QStringLiteral("PRAGMA cache_size");
    const QStringList before = TestDatabases::column(*m_db, cacheSize);
    QList<FieldValues> coins;
    QStringList ids;
    for (int i = 0; i < rows; ++i) {
        ids << QStringLiteral("id%1").arg(i);
        // i % 100 cycles the Year through 1800 to 1899.
        coins << FieldValues{{C::RowID, ids.last()}, {C::CatIndex, 4}, {C::Year, 1800 + i % 100}};
    }
    // Every change except insertMany needs the rows stored first. This setup insert runs before
    // the observer is set, so the check below does not see it.
    if (change != QLatin1String("insertMany"))
        QVERIFY(CoinStore(*m_db).insertMany(CoinTables::Coins, coins).ok);
    // The observer hears of the change before it ends.
    QStringList during;
    // The observer runs while the change is still underway. Reading cache_size there shows the
    // value in force during the change.
    CoinStore::setChangeObserver([&](const StoreChange &) { during = TestDatabases::column(*m_db, cacheSize); });
    CoinStore store(*m_db);
    StoreResult r;
    if (change == QLatin1String("insertMany")) {
        r = store.insertMany(CoinTables::Coins, coins);
    } else if (change == QLatin1String("updateMany")) {
        r = store.updateMany(CoinTables::Coins, ids, {{C::Grade, QStringLiteral("XF")}});
    } else if (change == QLatin1String("updateEach")) {
        QList<QPair<QString, FieldValues>> each;
        for (const QString &id : std::as_const(ids))
            each << qMakePair(id, FieldValues{{C::Grade, id}});
        r = store.updateEach(CoinTables::Coins, each);
    } else {
        r = store.remove(CoinTables::Coins, ids);
    }
    CoinStore::setChangeObserver(nullptr);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.rowsChanged, qint64(rows));
    // The cache is enlarged only from LargeChangeRows rows upward.
    QCOMPARE(during, larger ? QStringList{QString::number(-CoinStore::LargeChangePageCacheKiB)} : before);
    // Once the change ends, the connection's own cache size is back.
    QCOMPARE(TestDatabases::column(*m_db, cacheSize), before);
}

void TestCoinStore::clearEmptiesTheTableOrChangesNothing()
{
    CoinStore store(*m_db);
    // The coin of 1903 refuses to go: none of the three goes.
    StoreResult r = store.clear(CoinTables::Coins);
    // clear() is one transaction. refuseDelete stops it at the coin of 1903, and the two deletions
    // before it are undone.
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("delete refused")), qPrintable(r.message));
    QCOMPARE(years(), (QStringList{"1901", "1902", "1903"}));
    QVERIFY(!m_db->inTransaction());

    // Without the trigger, all three coins can go.
    QVERIFY(m_db->execute(QStringLiteral("DROP TRIGGER refuseDelete")));
    r = store.clear(CoinTables::Coins);
    QVERIFY(r.ok);
    QCOMPARE(r.rowsChanged, 3);
    QCOMPARE(years(), QStringList());

    // An empty table is cleared without complaint; a missing one is an error.
    r = store.clear(CoinTables::Coins);
    // Clearing an already empty table succeeds with zero rows.
    QVERIFY(r.ok);
    QCOMPARE(r.rowsChanged, 0);
    // Unlike an empty table, a missing table fails, and the message carries SQLite's "no such
    // table" text.
    r = store.clear(QStringLiteral("NoSuchTable"));
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("no such table")), qPrintable(r.message));
}

void TestCoinStore::changeUnderAnotherProgramsLockChangesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("lock"); // what the other program holds
    // Fourteen rows: each of the seven changes under each of the two locks.
    for (const char *lock : {"BEGIN EXCLUSIVE", "reading"}) {
        for (const char *change : {"insert", "insertMany", "update", "updateMany", "updateEach", "remove", "clear"})
            QTest::addRow("%s, other %s", change, lock) << QString::fromLatin1(change) << QString::fromLatin1(lock);
    }
}

void TestCoinStore::changeUnderAnotherProgramsLockChangesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, lock);
    // IFNULL keeps a NULL Mint from turning the whole concatenated line into NULL, since || with
    // NULL yields NULL in SQLite.
    const QString all = QStringLiteral("SELECT RowID || '|' || CatIndex || '|' || Year || '|' || IFNULL(Mint, '') "
                                       "FROM Coins ORDER BY RowID");
    const QString cats = QStringLiteral("SELECT count(*) FROM CoinCats");
    const QStringList before = TestDatabases::column(*m_db, all);
    const QStringList catsBefore = TestDatabases::column(*m_db, cats);
    // CoinCats must hold rows. Otherwise a cleared CoinCats could not be told apart from an
    // untouched one.
    QVERIFY(catsBefore != QStringList{"0"});
    // A second connection to the same file plays the other program.
    CoinDatabase other(m_db->databaseFile());
    QVERIFY(other.connect());
    if (lock == QLatin1String("reading")) {
        // A reader in the middle of its reading: a writer may start, but
        // cannot commit while it reads.
        QVERIFY(other.execute(QStringLiteral("BEGIN")));
        // BEGIN alone takes no lock in SQLite. This first read inside the transaction is what
        // makes the connection hold a read lock.
        QCOMPARE(TestDatabases::column(other, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"3"});
    } else {
        QVERIFY(other.execute(lock));
    }

    CoinStore store(*m_db);
    const FieldValues mint{{C::Mint, QStringLiteral("S")}};
    const FieldValues added{{C::RowID, QStringLiteral("new")}, {C::Year, QStringLiteral("2000")}};
    StoreResult r;
    if (change == QLatin1String("insert"))
        r = store.insert(CoinTables::Coins, added);
    else if (change == QLatin1String("insertMany"))
        r = store.insertMany(CoinTables::Coins, {added, {{C::RowID, QStringLiteral("new2")}}});
    else if (change == QLatin1String("update"))
        r = store.update(CoinTables::Coins, m_ids.at(0), mint);
    else if (change == QLatin1String("updateMany"))
        r = store.updateMany(CoinTables::Coins, m_ids, mint);
    else if (change == QLatin1String("updateEach"))
        r = store.updateEach(CoinTables::Coins, {{m_ids.at(0), mint}, {m_ids.at(1), mint}});
    else if (change == QLatin1String("remove"))
        r = store.remove(CoinTables::Coins, m_ids.mid(0, 2));
    else
        r = store.clear(CoinTables::CoinCats);

    QVERIFY(!r.ok);
    // A lock held by someone else is reported as inUse, not notFound.
    QVERIFY(r.inUse);
    QVERIFY(!r.notFound);
    QCOMPARE(r.message, QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was changed; "
                                       "try again when it is free.")
                            .arg(m_db->databaseFile()));
    // For an in-use failure, messageAfter gives back the message alone, without the lead text.
    QCOMPARE(r.messageAfter(QStringLiteral("Lead: ")), r.message);
    // One budget for the whole change, spent once, and the connection left
    // outside any transaction with its busy timeout back.
    QCOMPARE(CoinDatabase::ChangeLockWaitMs, 1000);
    // The store waited for the full budget once, not once per statement, and not zero.
    QCOMPARE(m_db->changeLockWaited(), CoinDatabase::ChangeLockWaitMs);
    // No budget is still in force after the change.
    QCOMPARE(m_db->changeLockBudget(), -1);
    QVERIFY(!m_db->inTransaction());
    // The other program releases its lock, so the snapshot below and the retry can run.
    QVERIFY(other.rollback());
    // Neither table changed while the other program held its lock.
    QCOMPARE(TestDatabases::column(*m_db, all), before);
    QCOMPARE(TestDatabases::column(*m_db, cats), catsBefore);
    // Free again: the same change goes through.
    if (change == QLatin1String("clear"))
        r = store.clear(CoinTables::CoinCats);
    else
        r = store.update(CoinTables::Coins, m_ids.at(0), mint);
    // With the lock gone, the same kind of change succeeds and is no longer reported as inUse.
    QVERIFY(r.ok);
    QVERIFY(!r.inUse);
}

void TestCoinStore::readForAWindowNamesTheFileAndCause_data()
{
    QTest::addColumn<QString>("other");   // what another connection does first
    QTest::addColumn<QString>("column");  // the column read
    QTest::addColumn<QString>("outcome"); // "row", "no row", or the failure message (%1: the file)
    // clang-format off
    QTest::newRow("free") << "" << "Year" << "row";
    QTest::newRow("row not stored") << "" << "Year" << "no row";
    // The holder has begun writing and inserted a row it has not committed. The read must still
    // return the committed row of 1902.
    QTest::newRow("write lock, reads allowed") << "BEGIN IMMEDIATE" << "Year" << "row";
    // Against an exclusive lock the read fails, and the message says nothing was opened, not that
    // nothing was changed.
    QTest::newRow("exclusive lock") << "BEGIN EXCLUSIVE" << "Year" << "The coin database \"%1\" is in use by another program. Nothing was opened; try again when it is free.";
    // A read failure names the file and SQLite's cause.
    QTest::newRow("missing column") << "" << "NoSuchColumn" << "The coin database \"%1\" could not be read: no such column: NoSuchColumn.";
    // clang-format on
}

void TestCoinStore::readForAWindowNamesTheFileAndCause()
{
    QFETCH(QString, other);
    QFETCH(QString, column);
    QFETCH(QString, outcome);
    // A second connection to the same file, which takes the lock named by "other".
    CoinDatabase holder(m_db->databaseFile());
    QVERIFY(holder.connect());
    if (!other.isEmpty()) {
        QVERIFY(holder.execute(other));
        // The holder's uncommitted row, which the check at the end must not find.
        if (other == QLatin1String("BEGIN IMMEDIATE"))
            QVERIFY(holder.execute(QStringLiteral("INSERT INTO Coins (RowID, Year) VALUES ('other', '1999')")));
    }
    // "nobody" is not stored. Every other case reads the coin of 1902.
    const QString key = outcome == QLatin1String("no row") ? QStringLiteral("nobody") : m_ids.at(1);
    {
        // The row goes out of scope at the closing brace, before the busy timeout is checked.
        const auto row = CoinStore(*m_db).readRow(CoinTables::Coins, key, {column});
        if (outcome == QLatin1String("row")) {
            QVERIFY(row && !row->eof());
            // The single column requested is field 0.
            QCOMPARE(row->field(0), QStringLiteral("1902"));
        } else if (outcome == QLatin1String("no row")) {
            QVERIFY(row && row->eof());
        } else {
            QVERIFY(!row);
            // When readRow returns no result, the cause is read from the database afterwards.
            QCOMPARE(CoinStore::readFailureMessage(*m_db), outcome.arg(m_db->databaseFile()));
        }
    }
    // The shorter wait held for the read alone.
    QCOMPARE(m_db->busyTimeout(), CoinDatabase::DefaultBusyTimeoutMs);
    // Only the lock cases began a transaction. The free and missing-column cases have nothing to
    // roll back.
    if (holder.inTransaction())
        QVERIFY(holder.rollback());
    // The holder's row of 1999 was never committed, and the three coins are as they were.
    QCOMPARE(years(), (QStringList{"1901", "1902", "1903"}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(TestCoinStore)
#include "tst_coinstore.moc"
