// The database layer: bound values, text of stored values, transactions,
// reads that fail on the way.
#include "app/CoinDatabase.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/TestFixtures.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

// Qt Test case for CoinDatabase, DatabaseTransaction, LargerPageCache and the backup and digest
// calls. Each private slot runs as one test, and a slot ending in _data supplies the rows that its
// partner of the same name fetches with QFETCH.
class TestCoinDatabase : public QObject {
    Q_OBJECT
private slots:
    void connectNeverCreatesAFile();
    void connectRefusesAFileThatIsNoDatabase();
    void valuesAreBoundAndReadAsStoredText_data();
    void valuesAreBoundAndReadAsStoredText();
    void realsReadAsIntegerTextWhenWhole_data();
    void realsReadAsIntegerTextWhenWhole();
    void realsReadAsSqlitesOwnText_data();
    void realsReadAsSqlitesOwnText();
    void transactionRollsBackWholeUnlessCommitted();
    void immediateTransactionTakesTheWriteLockAtOnce();
    void refusedCommitLeavesNoTransactionOpen();
    void executeEachRunsOneStatementPerValueList();
    void statementsWithoutAnOpenDatabaseFail();
    void deletingABigPictureDoesNotRewriteItsPages();
    void largerPageCacheIsGivenBack_data();
    void largerPageCacheIsGivenBack();
    void createReplacesAnExistingFile();
    void readFailingHalfWayIsReported();
    void lockedDatabaseIsReportedBusy();
    void changeWaitsForLocksWithinOneBudget_data();
    void changeWaitsForLocksWithinOneBudget();
    void backupCopiesWhatIsCommitted_data();
    void backupCopiesWhatIsCommitted();
    void backupFailureNamesFileAndReason_data();
    void backupFailureNamesFileAndReason();
    void backupRemovesOnlyItsOwnLeftovers_data();
    void backupRemovesOnlyItsOwnLeftovers();
    void fileDigestTellsTheBytesAndKeepsTheLocks();

private:
    // A coin database of `coins` committed rows at path; their RowIDs.
    QStringList makeCoins(const QString &path, int coins);
    // The files of the folder, hidden ones included.
    QStringList filesIn(const QString &folder) const
    {
        // Names are sorted by QDir::Name, so a listing can be compared with a sorted expected
        // list. Hidden files are included so that a journal or a partial copy left behind would
        // show up.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // One temporary folder is shared by every test that does not make its own. Tests reuse fixed
    // file names in it: values.rdb2, for example, is made again for each data row by
    // createDatabaseFile, which replaces an existing file (see createReplacesAnExistingFile).
    QTemporaryDir m_dir;
};

// A failed connect must leave the path as it was and still set error(), so the caller can tell
// what went wrong.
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
    // 4096 bytes of 'x' have the size of a page but no SQLite header, so connect must refuse the
    // file rather than open it.
    file.write(QByteArray(4096, 'x'));
    file.close();
    CoinDatabase db(path);
    QVERIFY(!db.connect());
}

void TestCoinDatabase::valuesAreBoundAndReadAsStoredText_data()
{
    // Each row gives the declared column type, the value bound by insertRecord, and the text that
    // field() must give back.
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("readBack");
    // clang-format off
    QTest::newRow("apostrophe in text") << "VarChar(255)" << QVariant(QStringLiteral("O'Brien's \"best\"; --"))
                                        << "O'Brien's \"best\"; --";
    // The text "2500" in a Double column is converted to a REAL by SQLite's column affinity. It
    // still reads back as "2500", not "2500.0", because field() gives whole REALs as integer text.
    QTest::newRow("whole number in a double column reads as an integer") << "Double" << QVariant(QStringLiteral("2500")) << "2500";
    QTest::newRow("fraction in a double column") << "Double" << QVariant(QStringLiteral("12.5")) << "12.5";
    QTest::newRow("integer column") << "Integer" << QVariant(QStringLiteral("1909")) << "1909";
    // The empty string and the null QVariant of the next row both read as "", so field() does not
    // tell them apart.
    QTest::newRow("empty year stays empty") << "Integer" << QVariant(QString()) << "";
    QTest::newRow("null reads empty") << "Integer" << QVariant() << "";
    QTest::newRow("unicode") << "VarChar(255)" << QVariant(QStringLiteral("Münze »1«")) << "Münze »1«";
    // clang-format on
}

// For every row, a fresh file and a one-column table are made, one record is inserted, and the
// record set must hold exactly that row.
void TestCoinDatabase::valuesAreBoundAndReadAsStoredText()
{
    QFETCH(QString, declared);
    QFETCH(QVariant, value);
    QFETCH(QString, readBack);
    CoinDatabase db(m_dir.filePath(QStringLiteral("values.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v %1)").arg(declared)));
    QVERIFY(db.insertRecord(QStringLiteral("t"), {{QStringLiteral("v"), value}}));
    // The alias is "V" in upper case but is read below as field("v"), so the test holds name
    // lookup to a match that ignores case.
    auto rs = db.select(QStringLiteral("SELECT v AS V FROM t"));
    QVERIFY(rs);
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(QStringLiteral("v")), readBack);
    rs->moveNext();
    QVERIFY(rs->eof());
}

void TestCoinDatabase::realsReadAsIntegerTextWhenWhole_data()
{
    QTest::addColumn<double>("value");     // stored as a REAL
    QTest::addColumn<QString>("readBack"); // what field() gives

    // 2^53 = 9007199254740992 is the largest magnitude up to which a double holds every whole
    // number. Up to it, field() gives integer text.
    const double twoTo53 = 9007199254740992.0;
    // clang-format off
    QTest::newRow("2500") << 2500.0 << "2500";
    QTest::newRow("12.5 as SQLite gives it") << 12.5 << "12.5";
    QTest::newRow("negative whole") << -3.0 << "-3";
    QTest::newRow("zero") << 0.0 << "0";
    // Negative zero is whole and reads as "0", without a sign.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("small fraction") << 0.1 << "0.1";
    QTest::newRow("2^53") << twoTo53 << "9007199254740992";
    QTest::newRow("-2^53") << -twoTo53 << "-9007199254740992";
    // Beyond 2^53 a double no longer holds every whole number: SQLite's text.
    QTest::newRow("2^53 + 2") << twoTo53 + 2.0 << "9.00719925474099e+15";
    // SQLite's own text keeps a REAL looking like a REAL, hence "1.0e+300" rather than "1e+300".
    QTest::newRow("1e300") << 1e300 << "1.0e+300";
    // Like the 2^53 + 2 row, this shows SQLite's 15 significant digits: 1.7976931348623157e308
    // becomes "1.79769313486232e+308".
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << "1.79769313486232e+308";
    // clang-format on
}

// One stored REAL is read by index, by name, as UTF-8 bytes, by type and as a double. The type
// must stay SQLITE_FLOAT and the double must come back exact, so only the text form is changed.
void TestCoinDatabase::realsReadAsIntegerTextWhenWhole()
{
    QFETCH(double, value);
    QFETCH(QString, readBack);
    CoinDatabase db(m_dir.filePath(QStringLiteral("reals.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v Double)")));
    QVERIFY(db.insertRecord(QStringLiteral("t"), {{QStringLiteral("v"), value}}));
    auto rs = db.select(QStringLiteral("SELECT v, v AS again FROM t"));
    QVERIFY(rs && !rs->eof());
    QCOMPARE(rs->field(0), readBack);
    QCOMPARE(rs->field(QStringLiteral("again")), readBack); // by name as by number
    QCOMPARE(rs->fieldBytes(QStringLiteral("again")), readBack.toUtf8());
    QCOMPARE(rs->fieldType(1), SQLITE_FLOAT);
    QCOMPARE(rs->fieldDouble(1), value);
    rs.reset();
    // The stored value is not touched: still the same REAL.
    auto stored = db.select(QStringLiteral("SELECT typeof(v), v = ? FROM t"), {value});
    QVERIFY(stored && !stored->eof());
    QCOMPARE(stored->field(0), QStringLiteral("real"));
    QCOMPARE(stored->field(1), QStringLiteral("1"));
}

void TestCoinDatabase::realsReadAsSqlitesOwnText_data()
{
    // Whole numbers aside, a REAL reads as SQLite's own text of it, however
    // that text is made.
    QTest::addColumn<QList<double>>("values");
    QList<double> cents, money, awkward, anyBits, anySize;
    // Every cent from 0.01 to 200.00 is added with both signs, 40000 values. Only 400 of them (c a
    // multiple of 100) are whole and get skipped later.
    for (int c = 1; c <= 20000; ++c)
        cents << c / 100.0 << -c / 100.0;
    // The generator is seeded, so every run builds the same lists and a failing value can be found
    // again.
    QRandomGenerator random(20261215);
    for (int i = 0; i < 20000; ++i) {
        const int decimals = 1 + i % 6;
        // A random number below 2^40 is shifted right by i % 40 bits, so the sizes spread over all
        // magnitudes. For example, i = 5 gives 6 decimals and shifts right by 5 bits.
        const qint64 whole = qint64(random.bounded(quint64(1) << 40)) >> (i % 40);
        money << double(whole) / std::pow(10.0, decimals);
    }
    // Hand-picked cases: sums that do not round cleanly (0.1 + 0.2), values at 13 to 16
    // significant digits, halves that fall on a rounding boundary, the smallest normal and
    // subnormal doubles, and the next double beside 0.001, 1e13 and 0.1.
    awkward << 0.001 << 0.000999 << 0.0009999999999999 << 0.1 + 0.2 << 1.0 / 3 << 2.0 / 3 << 1e-5 << 0.5
            << 9999999999999.99 << 9999999999999.5 << 1e13 + 0.5 << 1e13 - 0.25 << 123456789012.345 << 1234567890123.45
            << 0.1234567890123456 << 0.123456789012345 << 999999999999999.9 << 4503599627370495.5 << 17.23
            << 17.230000000000004 << 17.229999999999997 << 2.675 << 1.005 << 1e-300
            << std::numeric_limits<double>::denorm_min() << std::numeric_limits<double>::min()
            << std::nextafter(0.001, 0.0) << std::nextafter(1e13, 0.0) << std::nextafter(0.1, 1.0);
    for (int i = 0; i < 20000; ++i) {
        double d;
        const quint64 bits = random.generate64();
        // The 64 random bits are reinterpreted as a double, so every exponent and every pattern of
        // digits can turn up.
        std::memcpy(&d, &bits, sizeof d);
        // NaN and the infinities are skipped; only finite doubles go into the list.
        if (std::isfinite(d))
            anyBits << d;
        // Anywhere between 10^-5 and 10^15, every digit taken.
        anySize << std::pow(10.0, random.bounded(20.0) - 5.0) * (i % 2 ? -1 : 1);
    }
    QTest::newRow("every cent to 200") << cents;
    QTest::newRow("amounts of 1 to 6 decimals") << money;
    QTest::newRow("awkward") << awkward;
    QTest::newRow("random bits") << anyBits;
    QTest::newRow("random sizes") << anySize;
}

// Every value is stored as a REAL in one table. For each value that is not whole, field(),
// appendField() and fieldBytes() must each give exactly the text of CAST(v AS TEXT).
void TestCoinDatabase::realsReadAsSqlitesOwnText()
{
    QFETCH(QList<double>, values);
    CoinDatabase db(m_dir.filePath(QStringLiteral("sqlitetext.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v Double)")));
    QList<QVariantList> runs;
    for (const double v : values)
        runs << QVariantList{v};
    {
        // The whole list is inserted under one transaction, so the tens of thousands of inserts
        // are committed once.
        DatabaseTransaction tx(db);
        QVERIFY(db.executeEach(QStringLiteral("INSERT INTO t (v) VALUES (?)"), runs));
        QVERIFY(tx.commit());
    }
    // v is selected twice, as columns 0 and 2, so field() and appendField() are checked on one
    // column and fieldBytes() on another. _rowid_ keeps the order of insertion.
    auto rs = db.select(QStringLiteral("SELECT v, CAST(v AS TEXT), v FROM t ORDER BY _rowid_"));
    QVERIFY(rs);
    int compared = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const double v = rs->fieldDouble(0);
        const QString sqlites = rs->field(1);
        // The buffer starts as "x", and appendField must add after it rather than replace it, as
        // the comparison below requires.
        QByteArray appended("x");
        rs->appendField(0, appended);
        // Whole values within ±2^53 read as integer text, which realsReadAsIntegerTextWhenWhole
        // covers, so they are skipped here.
        if (std::trunc(v) == v && std::fabs(v) <= 9007199254740992.0)
            continue; // read as integer text
        QCOMPARE(rs->field(0), sqlites);
        QCOMPARE(appended, "x" + sqlites.toUtf8());
        QCOMPARE(rs->fieldBytes(2), sqlites.toUtf8());
        QCOMPARE(rs->fieldType(0), SQLITE_FLOAT); // the value itself as stored
        ++compared;
    }
    // failed() must be false: the loop ended because the rows ran out, not because a step failed.
    QVERIFY(!rs->failed());
    // This guards against a loop that skips everything. For the cents, 39600 of 40000 values are
    // compared.
    QVERIFY(compared > values.size() / 2);
}

void TestCoinDatabase::transactionRollsBackWholeUnlessCommitted()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("tx.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
    {
        // The transaction is left without commit(), so its destructor must roll back. This
        // includes the insert that succeeded before the failing statement.
        DatabaseTransaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1}));
        // The table nowhere does not exist, so this statement fails and sets error() while the
        // transaction is still open.
        QVERIFY(!db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
        QVERIFY(db.error());
    }
    auto rs = db.select(QStringLiteral("SELECT count(*) FROM t"));
    // A count of 0 shows that the rollback took back the whole transaction, not just the failed
    // statement.
    QCOMPARE(rs->field(0), QStringLiteral("0"));
    {
        DatabaseTransaction tx(db);
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2}));
        QVERIFY(tx.commit());
    }
    rs = db.select(QStringLiteral("SELECT count(*) FROM t"));
    QCOMPARE(rs->field(0), QStringLiteral("1"));
}

// Two connections to one file show when the write lock is taken by a deferred transaction and when
// by an immediate one.
void TestCoinDatabase::immediateTransactionTakesTheWriteLockAtOnce()
{
    const QString path = m_dir.filePath(QStringLiteral("immediate.rdb2"));
    {
        CoinDatabase db(path);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
    }
    CoinDatabase first(path), second(path);
    // The connection opens read-write; lockedDatabaseIsReportedBusy shows that connect(true, …)
    // gives a read-only one.
    QVERIFY(first.connect(false, 0));
    QVERIFY(second.connect(false, 0));
    // A deferred transaction takes no lock until it writes.
    QVERIFY(first.beginTransaction());
    // The deferred BEGIN on first holds no lock yet, so second can still take the write lock at
    // once.
    QVERIFY(second.beginTransaction(true));
    QVERIFY(first.rollback());
    QVERIFY(second.rollback());
    // An immediate one holds the write lock from its start: a second writer is busy.
    QVERIFY(first.beginTransaction(true));
    // Now first holds the write lock from its BEGIN, so the immediate begin on second is refused
    // with SQLITE_BUSY and leaves no transaction open.
    QVERIFY(!second.beginTransaction(true));
    QCOMPARE(second.errorCode(), SQLITE_BUSY);
    QVERIFY(!second.inTransaction());
    // Reading goes on beside it.
    auto rs = second.select(QStringLiteral("SELECT count(*) FROM t"));
    QVERIFY(rs && !rs->eof());
    QCOMPARE(rs->field(0), QStringLiteral("0"));
    rs.reset(); // a reader still on a row keeps the writer from committing
    QVERIFY(first.commit());
}

// A COMMIT that cannot get the file must close the transaction, keep the COMMIT's own error code
// and leave the connection ready for the next transaction.
void TestCoinDatabase::refusedCommitLeavesNoTransactionOpen()
{
    const QString path = m_dir.filePath(QStringLiteral("refused.rdb2"));
    {
        CoinDatabase db(path);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
        QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES (1), (2)")));
    }
    CoinDatabase writer(path), reader(path);
    QVERIFY(writer.connect(false, 0));
    QVERIFY(reader.connect(false, 0));
    auto held = reader.select(QStringLiteral("SELECT v FROM t"));
    QVERIFY(held && !held->eof()); // a reader on a row: COMMIT cannot take the file
    {
        DatabaseTransaction tx(writer);
        QVERIFY(writer.execute(QStringLiteral("INSERT INTO t VALUES (3)")));
        // The reader's open statement keeps its lock, so COMMIT fails. DatabaseTransaction then
        // rolls back and marks itself inactive.
        QVERIFY(!tx.commit());
        QCOMPARE(writer.errorCode(), SQLITE_BUSY); // the COMMIT's own failure, not the rollback's
        QVERIFY(!writer.inTransaction());
        QVERIFY(!tx.isActive());
    }
    // Ending the reader's statement lets go of its lock, so the commit further down can take the
    // file.
    held.reset();
    auto rs = writer.select(QStringLiteral("SELECT count(*) FROM t"));
    QVERIFY(rs && !rs->eof());
    // The count is still 2, so the row 3 inserted before the refused commit was rolled back.
    QCOMPARE(rs->field(0), QStringLiteral("2"));
    // The next caller starts its own transaction and commits it.
    DatabaseTransaction next(writer);
    QVERIFY(next.isActive());
    QVERIFY(writer.execute(QStringLiteral("INSERT INTO t VALUES (4)")));
    QVERIFY(next.commit());
    rs = reader.select(QStringLiteral("SELECT count(*) FROM t"));
    // The reader sees 1, 2 and 4: the committed row, and not the refused one.
    QCOMPARE(rs->field(0), QStringLiteral("3"));
}

void TestCoinDatabase::executeEachRunsOneStatementPerValueList()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("each.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (k, v INTEGER CHECK (v < 100))")));
    // Inside an SQL literal, 'c''s' is the text c's, the same value as the bound
    // QStringLiteral("c's") below.
    QVERIFY(db.execute(QStringLiteral("INSERT INTO t VALUES ('a', 1), ('b', 2), ('b', 3), ('c''s', 4)")));
    const QString set = QStringLiteral("UPDATE t SET v = ? WHERE k = ?");
    // The count starts at -1, so the test can see that executeEach writes it even when the list of
    // runs is empty.
    qint64 changed = -1;
    QVERIFY(db.executeEach(set, {}, &changed));
    QCOMPARE(changed, 0);
    // Each run has its own values; a key matching two rows counts two, none counts none.
    QVERIFY(db.executeEach(set, {{10, QStringLiteral("b")}, {20, QStringLiteral("c's")}, {30, QStringLiteral("none")}},
                           &changed));
    // 'b' matches two rows, "c's" one and "none" none: 2 + 1 + 0 = 3.
    QCOMPARE(changed, 3);
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT v FROM t ORDER BY rowid")),
             QStringList({"1", "10", "10", "20"}));
    // A refused run stops the rest; those before it stay (the caller's transaction decides).
    QVERIFY(!db.executeEach(set, {{40, QStringLiteral("a")}, {500, QStringLiteral("b")}, {60, QStringLiteral("c's")}},
                            &changed));
    QCOMPARE(db.errorCode(), SQLITE_CONSTRAINT);
    QCOMPARE(changed, 1);
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT v FROM t ORDER BY rowid")),
             QStringList({"40", "10", "10", "20"}));
}

// Each kind of call on a connection that was never opened must fail with SQLITE_MISUSE and report
// a count of 0.
void TestCoinDatabase::statementsWithoutAnOpenDatabaseFail()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("never-opened.rdb2")));
    qint64 count = -1;
    QVERIFY(!db.execute(QStringLiteral("SELECT 1")));
    QCOMPARE(db.errorCode(), SQLITE_MISUSE);
    QVERIFY(!db.select(QStringLiteral("SELECT 1")));
    QCOMPARE(db.errorCode(), SQLITE_MISUSE);
    QVERIFY(!db.executeEach(QStringLiteral("SELECT ?"), {{1}}, &count));
    QCOMPARE(count, 0);
    QVERIFY(!db.insertRecords(QStringLiteral("t"), {{{QStringLiteral("v"), 1}}}, &count));
    QCOMPARE(count, 0);
    QCOMPARE(db.errorCode(), SQLITE_MISUSE);
    QVERIFY(!db.errorMessage().isEmpty());
    // None of these failed calls may create the database file.
    QVERIFY(!QFileInfo::exists(db.databaseFile()));
}

void TestCoinDatabase::deletingABigPictureDoesNotRewriteItsPages()
{
    const QString path = m_dir.filePath(QStringLiteral("pictures.rdb2"));
    // The picture is 2 MiB (2097152 bytes), so the limit below is 262144 bytes.
    const QByteArray picture(2 * 1024 * 1024, 'p');
    {
        CoinDatabase db(path);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Coins (RowID, pBigFront)")));
        QVERIFY(db.execute(QStringLiteral("INSERT INTO Coins VALUES ('a', ?), ('b', ?)"), {picture, picture}));
    }
    CoinDatabase db(path);
    QVERIFY(db.connect());
    // The journal holds what a rollback needs; the freed picture pages are
    // left as they were, so they need not be kept there.
    DatabaseTransaction tx(db);
    QVERIFY(db.execute(QStringLiteral("DELETE FROM Coins WHERE RowID = ?"), {QStringLiteral("a")}));
    // The journal is measured while the transaction is still open, before the commit removes or
    // empties it.
    const qint64 journal = QFileInfo(path + QStringLiteral("-journal")).size();
    QVERIFY2(journal < picture.size() / 8, qPrintable(QString::number(journal)));
    QVERIFY(tx.commit());
    // What is left reads back whole.
    auto rs = db.select(QStringLiteral("SELECT RowID, length(pBigFront) FROM Coins"));
    QVERIFY(rs && !rs->eof());
    QCOMPARE(rs->field(0), QStringLiteral("b"));
    QCOMPARE(rs->fieldInt64(1), qint64(picture.size()));
    rs.reset();
    // The integrity check after the delete shows that the pages freed without being journalled
    // left the file in good order.
    rs = db.select(QStringLiteral("PRAGMA integrity_check"));
    QCOMPARE(rs->field(0), QStringLiteral("ok"));
}

void TestCoinDatabase::largerPageCacheIsGivenBack_data()
{
    // In SQLite's cache_size, a negative number is KiB and a positive number is pages. An empty
    // value here keeps the connection's default.
    QTest::addColumn<QString>("before"); // the connection's own setting
    QTest::addColumn<int>("kib");
    QTest::addColumn<QString>("during");
    // clang-format off
    QTest::newRow("the default, raised") << "" << 65536 << "-65536";
    QTest::newRow("counted in pages, raised") << "100" << 1024 << "-1024";
    // -200000 KiB is already more than 65536 KiB, so the guard leaves it alone.
    QTest::newRow("already larger in KiB") << "-200000" << 65536 << "-200000";
    // At this file's page size, 50000 pages come to more than 65536 KiB, so the setting stays as
    // it is, in pages.
    QTest::newRow("already larger in pages") << "50000" << 65536 << "50000";
    // An ask of 0 or below changes nothing; -2000 is SQLite's default setting.
    QTest::newRow("nothing asked") << "" << 0 << "-2000";
    QTest::newRow("below nothing") << "" << -5 << "-2000";
    // clang-format on
}

void TestCoinDatabase::largerPageCacheIsGivenBack()
{
    QFETCH(QString, before);
    QFETCH(int, kib);
    QFETCH(QString, during);
    CoinDatabase db(m_dir.filePath(QStringLiteral("cache.rdb2")));
    QVERIFY(db.createDatabaseFile());
    if (!before.isEmpty())
        QVERIFY(db.execute(QStringLiteral("PRAGMA cache_size = ") + before));
    // The setting is recorded before the guard exists, so it can be compared after the guard has
    // given the cache back.
    const QString setting = TestDatabases::column(db, QStringLiteral("PRAGMA cache_size")).value(0);
    {
        // LargerPageCache raises cache_size for its lifetime and sets it back when it goes out of
        // scope, as the comparison after the block shows.
        LargerPageCache cache(db, kib);
        QCOMPARE(TestDatabases::column(db, QStringLiteral("PRAGMA cache_size")).value(0), during);
        // A failure inside is still there to be read once the cache is given back.
        QVERIFY(!db.execute(QStringLiteral("SELECT * FROM nowhere")));
    }
    QVERIFY(db.error());
    // The guard's restore, which runs after this failure, must neither clear the error nor replace
    // its message.
    QVERIFY2(db.errorMessage().contains(QStringLiteral("nowhere")), qPrintable(db.errorMessage()));
    QCOMPARE(TestDatabases::column(db, QStringLiteral("PRAGMA cache_size")).value(0), setting);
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
    // A file that already held a Coins table is replaced by a fresh one with no tables at all.
    QCOMPARE(db.tableNames().value(), QStringList());
    QVERIFY(db.connect());
}

void TestCoinDatabase::readFailingHalfWayIsReported()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("halfway.rdb2")));
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v INTEGER)")));
    // The smallest qint64 is stored as the third row, so the rows before it can still be read.
    for (const qint64 v : {qint64(1), qint64(2), std::numeric_limits<qint64>::min(), qint64(4)})
        QVERIFY(db.insertRecord(QStringLiteral("t"), {{QStringLiteral("v"), v}}));

    // The third row cannot be computed: abs() of the smallest integer overflows.
    auto rs = db.select(QStringLiteral("SELECT abs(v) FROM t ORDER BY rowid"));
    QVERIFY(rs);
    QStringList read;
    for (; !rs->eof(); rs->moveNext())
        read << rs->field(0);
    // The first two rows were read before the step to the third failed, and the loop ends there.
    QCOMPARE(read, (QStringList{"1", "2"}));
    QVERIFY(rs->failed());
    // SQLite reports the overflow from abs() as SQLITE_ERROR, and its message is kept on the
    // record set.
    QCOMPARE(rs->errorCode(), SQLITE_ERROR);
    QVERIFY2(rs->errorMessage().contains(QLatin1String("integer overflow")), qPrintable(rs->errorMessage()));
    // It stays failed, and moving on changes nothing.
    QVERIFY(!rs->moveNext());
    QVERIFY(rs->eof() && rs->failed());

    // Rows that simply end are not a failure.
    auto whole = db.select(QStringLiteral("SELECT v FROM t WHERE v > 0 ORDER BY rowid"));
    QVERIFY(whole);
    int count = 0;
    for (; !whole->eof(); whole->moveNext())
        ++count;
    // The rows with v > 0 are 1, 2 and 4, so the count is 3.
    QCOMPARE(count, 3);
    QVERIFY(!whole->failed());
    // Past the normal end, moveNext still reports success.
    QVERIFY(whole->moveNext());

    // A statement whose first row fails gives no record set at all.
    QVERIFY(!db.select(QStringLiteral("SELECT abs(v) FROM t WHERE v < 0")));
    QVERIFY(db.error());
}

void TestCoinDatabase::lockedDatabaseIsReportedBusy()
{
    const QString path = m_dir.filePath(QStringLiteral("locked.rdb2"));
    {
        CoinDatabase db(path);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
    }
    CoinDatabase holder(path);
    QVERIFY(holder.connect());
    // The exclusive lock bars readers as well as writers until the holder ends its transaction.
    QVERIFY(holder.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    // Neither a reader nor a writer gets in while another holds the file.
    CoinDatabase reader(path);
    // Even a read-only connect fails here with SQLITE_BUSY and leaves the object unconnected, so
    // connect touches the file before it reports success.
    QVERIFY(!reader.connect(true, 50));
    QCOMPARE(reader.errorCode(), SQLITE_BUSY);
    QVERIFY(!reader.isConnected());
    QVERIFY(holder.rollback());
    // Once the holder has rolled back, the same read-only connect succeeds.
    QVERIFY(reader.connect(true, 50));
    QVERIFY(reader.isReadOnly());
    QVERIFY(holder.isConnected() && !holder.isReadOnly());
}

void TestCoinDatabase::changeWaitsForLocksWithinOneBudget_data()
{
    QTest::addColumn<QString>("change");
    // clang-format off
    QTest::newRow("transaction") << "transaction";
    QTest::newRow("immediate transaction") << "immediate";
    QTest::newRow("statement outside a transaction") << "statement";
    // clang-format on
}

// Each kind of change must draw all of its lock waits from one budget, ChangeLockWaitMs, instead
// of the busy timeout, and must put the timeout back afterwards.
void TestCoinDatabase::changeWaitsForLocksWithinOneBudget()
{
    QFETCH(QString, change);
    const QString path = m_dir.filePath(QStringLiteral("budget.rdb2"));
    CoinDatabase db(path);
    QVERIFY(db.createDatabaseFile());
    QVERIFY(db.execute(QStringLiteral("CREATE TABLE t (v)")));
    // The busy timeout is set to 3000 ms, so the checks below can tell it apart from the 1000 ms
    // budget of a change.
    db.setBusyTimeout(3000);
    // -1 is the value that means no change is under way.
    QCOMPARE(db.changeLockBudget(), -1); // no change under way
    auto run = [&db, &change] {
        if (change == QLatin1String("statement"))
            return db.executeChange(QStringLiteral("VACUUM"));
        // The second argument is true for the immediate row.
        DatabaseTransaction transaction(db, change == QLatin1String("immediate"));
        if (!transaction.isActive())
            return false;
        // A change lives on one budget, the busy timeout set aside.
        if (db.changeLockBudget() != CoinDatabase::ChangeLockWaitMs)
            return false;
        return db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {1}) &&
               db.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {2}) && transaction.commit();
    };
    QVERIFY(run());
    // Without any contention nothing was waited, and the budget is back to -1 once the change is
    // over.
    QCOMPARE(db.changeLockWaited(), 0);
    QCOMPARE(db.changeLockBudget(), -1);

    CoinDatabase holder(path);
    QVERIFY(holder.connect());
    // The holder's exclusive lock blocks every kind of change below.
    QVERIFY(holder.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    QVERIFY(!run());
    QCOMPARE(db.errorCode(), SQLITE_BUSY);
    // errorIsInUse() must be true for a refused lock.
    QVERIFY(db.errorIsInUse());
    // The waits of all its statements came out of the one budget, spent once.
    QCOMPARE(CoinDatabase::ChangeLockWaitMs, 1000);
    // The wait totals exactly 1000 ms, the one budget, not the 3000 ms busy timeout and not a
    // fresh budget for each statement.
    QCOMPARE(db.changeLockWaited(), CoinDatabase::ChangeLockWaitMs);
    QCOMPARE(db.changeLockBudget(), -1);
    QVERIFY(!db.inTransaction());
    // The busy timeout set before the change is back at 3000 once the change ends, failed or not.
    QCOMPARE(db.busyTimeout(), 3000);
    QVERIFY(holder.rollback());
    QVERIFY(run());
    // The wait is counted again for each change, so a change without contention shows 0 after the
    // blocked one.
    QCOMPARE(db.changeLockWaited(), 0);
}

// Builds a database in the current form, adds the coins with years 1900 upwards, mint S and
// 500-character comments, and returns their RowIDs sorted. If connect fails it returns an empty
// list, which each caller's size check catches.
QStringList TestCoinDatabase::makeCoins(const QString &path, int coins)
{
    TestDatabases::make(path, TestDatabases::Form::Current);
    CoinDatabase db(path);
    if (!db.connect())
        return {};
    QStringList ids;
    for (int i = 0; i < coins; ++i)
        ids << TestDatabases::addCoin(db, 3, QString::number(1900 + i), QStringLiteral("S"),
                                      QString(500, QLatin1Char('c')));
    // The list is sorted so it can be compared with the result of SELECT … ORDER BY RowID.
    ids.sort();
    return ids;
}

void TestCoinDatabase::backupCopiesWhatIsCommitted_data()
{
    // "write" and "spilled" leave an open write transaction with uncommitted rows, "read" leaves
    // an open statement, and "exclusive" holds the file. Only "spilled" and "exclusive" must make
    // the backup fail.
    QTest::addColumn<QString>("other"); // what another program does meanwhile
    QTest::addColumn<bool>("ok");
    // clang-format off
    QTest::newRow("nobody else") << "" << true;
    QTest::newRow("a write transaction with uncommitted rows") << "write" << true;
    QTest::newRow("a reader") << "read" << true;
    QTest::newRow("uncommitted rows already written into the file") << "spilled" << false;
    QTest::newRow("an exclusive lock") << "exclusive" << false;
    // clang-format on
}

void TestCoinDatabase::backupCopiesWhatIsCommitted()
{
    QFETCH(QString, other);
    QFETCH(bool, ok);
    // The test uses its own folder so that the listing at the end sees only this test's files.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coins.rdb2"));
    const QStringList committed = makeCoins(path, 40);
    QCOMPARE(committed.size(), 40);
    const QString target = dir.filePath(QStringLiteral("Coin Backup"));
    // The target already holds other bytes: a successful backup must replace them, and a failed
    // one must leave them.
    QVERIFY(TestFiles::writeBytes(target, "an older backup"));

    // The program has the database open before the other program starts.
    CoinDatabase db(path);
    QVERIFY(db.connect());
    CoinDatabase writer(path);
    QVERIFY(writer.connect());
    // The record set is kept in an optional so that the reader's statement stays open during the
    // backup.
    std::optional<RecordSet> reading;
    if (other == QLatin1String("read")) {
        reading = writer.select(QStringLiteral("SELECT RowID FROM Coins"));
        QVERIFY(reading && !reading->eof());
    } else if (other == QLatin1String("exclusive")) {
        QVERIFY(writer.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    } else if (!other.isEmpty()) {
        // A small page cache makes the writer put its changes into the file
        // itself before it commits, as a large change does.
        if (other == QLatin1String("spilled"))
            QVERIFY(writer.execute(QStringLiteral("PRAGMA cache_size = 8")));
        QVERIFY(writer.execute(QStringLiteral("BEGIN IMMEDIATE")));
        // Year is compared as text; this deletes the coins of years 1900 to 1919, half of the 40.
        QVERIFY(writer.execute(QStringLiteral("DELETE FROM Coins WHERE Year < '1920'")));
        // The 200 rows carry about 400 KB of comments, far more than 8 pages of cache can hold.
        for (int i = 0; i < 200; ++i)
            QVERIFY(writer.execute(
                QStringLiteral("INSERT INTO Coins (RowID, Year, Comments) VALUES (?, ?, ?)"),
                {QStringLiteral("uncommitted %1").arg(i), QStringLiteral("2000"), QString(2000, QLatin1Char('u'))}));
    }
    if (other == QLatin1String("spilled")) { // the writer holds the file whole now
        CoinDatabase probe(path);
        // Not even a read-only connection gets in, so the spilled writer now holds the file for
        // itself.
        QVERIFY(!probe.connect(true, 0));
    }

    const CoinDatabase::BackupResult r = db.backupTo(target);
    QCOMPARE(r.ok, ok);
    // In every row, the backup must leave no transaction open on db and must set the busy timeout
    // back to the default.
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.busyTimeout(), CoinDatabase::DefaultBusyTimeoutMs);
    if (ok) {
        QVERIFY(r.message.isEmpty());
        CoinDatabase copy(target);
        QVERIFY(copy.connect(true));
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        // The copy holds exactly the 40 committed coins: none of the uncommitted inserts and none
        // of the uncommitted deletes.
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT RowID FROM Coins ORDER BY RowID")), committed);
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT count(*) FROM CoinCats")),
                 TestDatabases::column(db, QStringLiteral("SELECT count(*) FROM CoinCats")));
    } else {
        QCOMPARE(r.message, QStringLiteral("Unable to back up the coin database.\n\"%1\": in use by another program. "
                                           "Try again when it is free.")
                                .arg(QDir::toNativeSeparators(path)));
        // A failed backup leaves the older backup's bytes untouched.
        QCOMPARE(TestFiles::readBytes(target), QByteArray("an older backup"));
    }
    // Nothing else is left in the folder (a journal is the writer's own).
    QStringList files = filesIn(dir.path());
    files.removeAll(QStringLiteral("coins.rdb2-journal"));
    // Only the target and the database remain: no partial copy and no journal of the backup is
    // left.
    QCOMPARE(files, (QStringList{"Coin Backup", "coins.rdb2"}));
    // The reader's statement and the writer's transaction end here, before db is read again.
    reading.reset();
    if (writer.inTransaction())
        QVERIFY(writer.rollback());
    // The open database itself is as it was.
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT RowID FROM Coins ORDER BY RowID")), committed);
}

void TestCoinDatabase::backupFailureNamesFileAndReason_data()
{
    QTest::addColumn<QString>("target"); // in the test's folder
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("folder missing") << "no such folder/backup.rdb2" << "Unable to back up the coin database.\n\"%1\": No such file or directory";
    // "a file" is an ordinary file, made below, so using it as a folder fails with "Not a
    // directory".
    QTest::newRow("folder is a file") << "a file/backup.rdb2" << "Unable to back up the coin database.\n\"%1\": Not a directory";
    QTest::newRow("the open database itself") << "coins.rdb2" << "The backup cannot replace the open coin database.";
    // "a folder/.." leads back to the database's own folder, so the backup must see that the
    // target is the open file even when the path is written differently.
    QTest::newRow("the open database by another path") << "a folder/../coins.rdb2" << "The backup cannot replace the open coin database.";
    // clang-format on
}

// For each bad target, the backup must fail with its message, and both the folder's files and the
// database's bytes must stay as they were.
void TestCoinDatabase::backupFailureNamesFileAndReason()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coins.rdb2"));
    QCOMPARE(makeCoins(path, 2).size(), 2);
    QVERIFY(TestFiles::writeBytes(dir.filePath(QStringLiteral("a file")), "not a folder"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("a folder")));
    // The bytes and the listing are taken before the backup, so any change it made would show.
    const QByteArray before = TestFiles::readBytes(path);
    const QStringList files = filesIn(dir.path());
    CoinDatabase db(path);
    QVERIFY(db.connect());
    const CoinDatabase::BackupResult r = db.backupTo(dir.filePath(target));
    QVERIFY(!r.ok);
    // Messages that contain %1 get the target path in native separators. The others are compared
    // as they stand.
    QCOMPARE(r.message, message.contains(QStringLiteral("%1"))
                            ? message.arg(QDir::toNativeSeparators(dir.filePath(target)))
                            : message);
    QCOMPARE(filesIn(dir.path()), files);
    QCOMPARE(TestFiles::readBytes(path), before);
}

void TestCoinDatabase::backupRemovesOnlyItsOwnLeftovers_data()
{
    QTest::addColumn<QString>("target");   // in the test's folder
    QTest::addColumn<QString>("leftover"); // a file beside it before the backup
    QTest::addColumn<bool>("removed");
    // The target's name, then the partial-copy mark, then a random part; a file named like this
    // counts as the backup's own leftover.
    const QString ours = QStringLiteral("Coin Backup.tallomint-partial-AbCdEf");
    // clang-format off
    QTest::newRow("a partial copy of a killed backup") << "Coin Backup" << ours << true;
    QTest::newRow("its journal") << "Coin Backup" << ours + "-journal" << true;
    // [, ] and + in the target's name must be matched as plain characters when leftovers are
    // looked for.
    QTest::newRow("a target whose name has pattern characters") << "Backup [1]+.rdb2" << "Backup [1]+.rdb2.tallomint-partial-x1Y2z3" << true;
    // These rows each differ from the exact form of the target's name, the mark and the random
    // part in one way, so the user's file must stay.
    QTest::newRow("a user's file: random part alone") << "Coin Backup" << "Coin Backup.AbCdEf" << false;
    QTest::newRow("a user's file: more after the mark") << "Coin Backup" << ours + ".txt" << false;
    QTest::newRow("a user's file: a word after the mark") << "Coin Backup" << "Coin Backup.tallomint-partial-notes" << false;
    QTest::newRow("another target's partial copy") << "Coin Backup" << "Old Backup.tallomint-partial-AbCdEf" << false;
    QTest::newRow("a longer target's partial copy") << "Coin Backup" << "Coin Backup 2.tallomint-partial-AbCdEf" << false;
    // clang-format on
}

// A backup is made with one file already beside the target. Only a leftover of this target's own
// partial copy or its journal may be removed.
void TestCoinDatabase::backupRemovesOnlyItsOwnLeftovers()
{
    QFETCH(QString, target);
    QFETCH(QString, leftover);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coins.rdb2"));
    const QStringList committed = makeCoins(path, 2);
    QCOMPARE(committed.size(), 2);
    QVERIFY(TestFiles::writeBytes(dir.filePath(leftover), "left beside the backup"));
    CoinDatabase db(path);
    QVERIFY(db.connect());

    const CoinDatabase::BackupResult r = db.backupTo(dir.filePath(target));

    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(QFile::exists(dir.filePath(leftover)), !removed);
    QStringList expected{QStringLiteral("coins.rdb2"), target};
    if (!removed)
        expected << leftover;
    expected.sort();
    // The exact listing shows that only the matching leftover went and that the backup's own
    // temporary copy is gone too.
    QCOMPARE(filesIn(dir.path()), expected); // the backup's own copy is not left either
    if (!removed)
        QCOMPARE(TestFiles::readBytes(dir.filePath(leftover)), QByteArray("left beside the backup"));
    CoinDatabase copy(dir.filePath(target));
    QVERIFY(copy.connect(true));
    QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT RowID FROM Coins ORDER BY RowID")), committed);
}

// fileDigest must depend only on the file's bytes and must leave the connection's locks as they
// were.
void TestCoinDatabase::fileDigestTellsTheBytesAndKeepsTheLocks()
{
    const QString path = m_dir.filePath(QStringLiteral("digest.rdb2"));
    const QString twin = m_dir.filePath(QStringLiteral("twin.rdb2"));
    const QStringList ids = makeCoins(path, 3);
    QCOMPARE(ids.size(), 3);
    QVERIFY(QFile::copy(path, twin));
    CoinDatabase db(path), other(twin);
    QVERIFY(db.connect(false, 0));
    QVERIFY(other.connect(false, 0));
    const auto before = db.fileDigest();
    QVERIFY(before.has_value());
    // The twin is a byte-for-byte copy at another path, and its digest is equal, so the path plays
    // no part.
    QCOMPARE(other.fileDigest(), before); // the same bytes elsewhere
    // Under the write lock: the lock stays, whatever the digest read.
    QVERIFY(db.beginTransaction(true));
    // Taking the digest under the write lock gives the same value and keeps the lock, as the
    // refused writer below shows.
    QCOMPARE(db.fileDigest(), before);
    CoinDatabase writer(path);
    QVERIFY(writer.connect(false, 0));
    QVERIFY(!writer.beginTransaction(true, 0));
    QCOMPARE(writer.errorCode(), SQLITE_BUSY);
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Mint = 'D'")));
    QVERIFY(db.commit());
    const auto after = db.fileDigest();
    QVERIFY(after.has_value());
    // The committed update changed the file's bytes, so the digest changes.
    QVERIFY(*after != *before);
    // One value changed in the twin, its size the same.
    QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Mint = 'T' WHERE RowID = ?"), {ids.first()}));
    QCOMPARE(other.rowsChanged(), 1);
    QVERIFY(other.fileDigest() != before);
    // The files are the same size yet their digests differ, so the digest is not just a matter of
    // the file's size.
    QCOMPARE(QFileInfo(twin).size(), QFileInfo(path).size());
}

// The tests run with a QCoreApplication and no GUI, and every private slot is executed in order of
// declaration.
QTEST_GUILESS_MAIN(TestCoinDatabase)
#include "tst_coindatabase.moc"
