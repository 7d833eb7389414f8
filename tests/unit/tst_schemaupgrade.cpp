// The schema upgrade that every opened coin database goes through: missing
// tables and columns are added, wish-list rows get keys, and nothing stored
// is lost.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Errors.h"
#include "app/Module1.h"

#include "TestFixtures.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using TestDatabases::Form;
// Registers Form with Qt's meta-type system so data rows can carry it in QTest::addColumn and
// QFETCH.
Q_DECLARE_METATYPE(TestDatabases::Form)

namespace {

using TestDatabases::column;

// The CREATE statement SQLite keeps for a table.
QString storedSql(CoinDatabase &db, const QString &table)
{
    // The table name is bound as a parameter. value(0) yields an empty QString when no row
    // matches, so a table that does not exist reads as empty SQL rather than failing.
    return column(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .value(0);
}

using TestFiles::asStored;
using TestFiles::defaultCategories;
using TestFiles::readBytes;

// Every table's schema and rows, in a stable order.
QStringList dump(CoinDatabase &db)
{
    // Schema lines come first, ordered by name, then every row of every table in rowid order with
    // its fields joined by '|'. Two dumps are equal only when both the CREATE texts and every
    // stored value match.
    QStringList out =
        column(db, QStringLiteral("SELECT type || ' ' || name || ': ' || sql FROM sqlite_master ORDER BY name"));
    // If the table names cannot be read, only the schema lines are dumped.
    for (const QString &table : db.tableNames().value_or(QStringList())) {
        auto rs = db.select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
        // A table that cannot be selected leaves a marker line instead of ending the dump, so a
        // comparison still shows it.
        if (!rs) {
            out << QStringLiteral("<unreadable %1>").arg(table);
            continue;
        }
        for (; !rs->eof(); rs->moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->fieldCount(); ++i)
                fields << rs->field(i);
            out << table + QStringLiteral(": ") + fields.join(QLatin1Char('|'));
        }
    }
    return out;
}

// The RowID indexes as SQLite keeps them, by name.
QStringList rowIdIndexes(CoinDatabase &db)
{
    // Every index in sqlite_master is listed, not only the RowID ones, so an extra index also
    // makes a comparison with AllRowIdIndexes fail.
    return column(db,
                  QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'index' ORDER BY name"));
}

// Kept in name order to match the ORDER BY name of rowIdIndexes; each entry is the exact CREATE
// text SQLite stores.
const QStringList AllRowIdIndexes{
    "CoinsRowID: CREATE INDEX CoinsRowID ON Coins (RowID)",
    "SearchStatsRowID: CREATE INDEX SearchStatsRowID ON SearchStats (RowID)",
    "WishListRowID: CREATE INDEX WishListRowID ON WishList (RowID)",
};

} // namespace

// FolderFixture supplies setUpFolder, tearDownFolder and the m_dir that path() builds on.
class TestSchemaUpgrade : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void bringsEachOldFormUpToDate_data();
    void bringsEachOldFormUpToDate();
    void wishListRowsWithoutKeyAreReKeyed();
    void currentDatabaseIsLeftUnchanged();
    void categoryTableIsFilledFromTheListInMemory_data();
    void categoryTableIsFilledFromTheListInMemory();
    void emptyCategoryTableGetsTheBuiltInNames();
    void racingUpgradesFromTwoConnections_data();
    void racingUpgradesFromTwoConnections();
    void upgradeThatCannotLockChangesNothing();
    void fileWithoutTheCoinTablesIsNeverWritten();
    void readOnlyFileGetsNoIndexes();
    void newDatabaseIsMadeWhole();
    void withoutADatabaseItThrows();
    void failureNotPutBackSaysWhatToKeep_data();
    void failureNotPutBackSaysWhatToKeep();

private:
    // Every test uses the same file name, inside the folder that init makes anew.
    QString path() const { return m_dir->filePath(QStringLiteral("coins.rdb2")); }
    // A failed QVERIFY inside makeDatabase only leaves makeDatabase; the calling test goes on, but
    // it is already marked as failed.
    void makeDatabase(Form form, int keylessWishRows = 0);
    // Replaces Module1::CoinDB with a new connection to path(), then runs the program's own
    // upgrade on it.
    void openAndUpgrade();
};

// QtTest runs init before every test function. Resetting gCoinTypes here undoes the changes tests
// make to it, such as the renamed element 1 or the category lists of the data rows.
void TestSchemaUpgrade::init()
{
    setUpFolder();
    Module1::gCoinTypes = defaultCategories();
}

void TestSchemaUpgrade::cleanup()
{
    // Runs after every test function, pass or fail.
    tearDownFolder();
}

// The fixture gets one category row of its own ("Colonial"), and its
// keyless wish-list rows are written in one transaction to keep it quick.
void TestSchemaUpgrade::makeDatabase(Form form, int keylessWishRows)
{
    // The list in memory is swapped for one holding only element 0 while TestDatabases::make runs,
    // then put back, so the fixture sees no names from it. The later upgrade sees the list that
    // init or the test set.
    const QStringList inMemory = Module1::gCoinTypes;
    Module1::gCoinTypes = QStringList{QString()};
    TestDatabases::make(path(), form, 0);
    Module1::gCoinTypes = inMemory;
    // Without keyless rows, no second connection is opened.
    if (keylessWishRows == 0)
        return;
    CoinDatabase db(path());
    QVERIFY(db.connect());
    DatabaseTransaction transaction(db);
    // Each row is built from i. CatIndex is NULL when i is a multiple of 3, otherwise i % 73 + 1:
    // i=1 gives 2, and i=74 gives 2 again. Mint is "D" for odd i and empty for even i. Year is
    // 1800 + i, so it is unique per row. Every comment holds an apostrophe.
    for (int i = 0; i < keylessWishRows; ++i)
        QVERIFY(db.execute(
            QStringLiteral("INSERT INTO WishList (RowID, CatIndex, Mint, Year, Comments) VALUES (NULL, ?, ?, ?, ?)"),
            {i % 3 ? QVariant(i % 73 + 1) : QVariant(), i % 2 ? QStringLiteral("D") : QString(),
             QString::number(1800 + i), QStringLiteral("wanted #%1, the dealer's 'best'").arg(i)}));
    // The rows are written only if the commit succeeds.
    QVERIFY(transaction.commit());
}

// Check4NeededTables works on the global Module1::CoinDB. Its return value is ignored here, so
// callers judge the result by what the file holds afterwards.
void TestSchemaUpgrade::openAndUpgrade()
{
    Module1::CoinDB = std::make_unique<CoinDatabase>(path());
    QVERIFY(Module1::CoinDB->connect());
    Module1::Check4NeededTables();
}

// Each row names one old form, the table whose stored CREATE text the upgrade alters, and that
// text afterwards.
void TestSchemaUpgrade::bringsEachOldFormUpToDate_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("table");       // the table whose CREATE text changes
    QTest::addColumn<QString>("expectedSql"); // what SQLite keeps of it afterwards

    // asStored turns a schema constant into the text SQLite keeps, which is what storedSql
    // returns.
    QString coins = asStored(CoinSchema::CreateCoins);
    QString searches = asStored(CoinSchema::CreateSearchStats);
    // clang-format off
    QTest::newRow("no SearchStats.CoinType") << Form::NoCoinType << "SearchStats" << searches.replace(QStringLiteral(", CoinType Integer)"), QStringLiteral(", CoinType integer)"));
    QTest::newRow("no Coins.RowColor") << Form::NoRowColor << "Coins" << coins; // added with the same type text
    QTest::newRow("no CoinCats") << Form::NoCoinCats << "CoinCats" << asStored(CoinSchema::CreateCoinCats);
    // This is the upgrade's own CREATE text for Groupings; a new database instead keeps
    // asStored(CoinSchema::CreateGroupings), as newDatabaseIsMadeWhole checks.
    QTest::newRow("no Groupings") << Form::NoGroupings << "Groupings" << QStringLiteral("CREATE TABLE Groupings(grpName varchar, grpCats varchar)");
    // The indexes are checked by rowIdIndexes below, so the Coins text only has to stay the same.
    QTest::newRow("no RowID indexes") << Form::NoRowIdIndexes << "Coins" << coins; // the table stays as it is
    // clang-format on
}

// One row is stored in each of Coins, WishList and SearchStats, and in Groupings when that table
// exists. This is done through a connection that closes at the end of the block. The upgrade then
// runs on the global connection, and the tables, the altered text, the indexes, the absence of an
// open transaction and every value are checked.
void TestSchemaUpgrade::bringsEachOldFormUpToDate()
{
    QFETCH(Form, form);
    QFETCH(QString, table);
    QFETCH(QString, expectedSql);

    makeDatabase(form);
    QVERIFY(QFile::exists(path()));
    QString coinId, wishId, searchId;
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        // CatIndex 14 and a comment containing a comma and quotes are checked after the upgrade,
        // to show that values survive it.
        coinId = TestDatabases::addCoin(db, 14, QStringLiteral("1881"), QStringLiteral("CC"),
                                        QStringLiteral("Carson City, 'MS63'"));
        wishId = Module1::CreateRowUID();
        QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), wishId},
                                                             {QStringLiteral("CatIndex"), 9},
                                                             {QStringLiteral("Year"), QStringLiteral("1916")},
                                                             {QStringLiteral("Mint"), QStringLiteral("D")},
                                                             {QStringLiteral("Comments"), QStringLiteral("Mercury")}}));
        searchId = Module1::CreateRowUID();
        QVERIFY(db.insertRecord(QStringLiteral("SearchStats"),
                                {{QStringLiteral("RowID"), searchId},
                                 {QStringLiteral("Description"), QStringLiteral("Bank roll")},
                                 {QStringLiteral("Searched"), QStringLiteral("2000")},
                                 {QStringLiteral("Found"), QStringLiteral("3")}}));
        // Every other form already has Groupings, so a row there shows that the upgrade keeps it.
        if (form != Form::NoGroupings)
            QVERIFY(
                db.insertRecord(QStringLiteral("Groupings"), {{QStringLiteral("grpName"), QStringLiteral("Gold")},
                                                              {QStringLiteral("grpCats"), QStringLiteral("15,16")}}));
    }

    openAndUpgrade();
    CoinDatabase &db = *Module1::CoinDB;

    QStringList tables = db.tableNames().value();
    tables.sort();
    // All five tables exist afterwards, whichever one the form lacked.
    QCOMPARE(tables, (QStringList{"CoinCats", "Coins", "Groupings", "SearchStats", "WishList"}));
    QCOMPARE(storedSql(db, table), expectedSql);
    QCOMPARE(rowIdIndexes(db), AllRowIdIndexes);
    QVERIFY(!db.inTransaction());

    // Every row is still there, with its values.
    QCOMPARE(column(db, QStringLiteral("SELECT RowID FROM Coins")), QStringList{coinId});
    auto coin = db.select(QStringLiteral("SELECT * FROM Coins"));
    QVERIFY(coin && !coin->eof());
    QCOMPARE(coin->field(QStringLiteral("CatIndex")), QStringLiteral("14"));
    QCOMPARE(coin->field(QStringLiteral("Comments")), QStringLiteral("Carson City, 'MS63'"));
    QCOMPARE(coin->field(QStringLiteral("rowColor")), QString()); // an added column reads empty
    QCOMPARE(
        column(db,
               QStringLiteral(
                   "SELECT RowID || '|' || CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM WishList")),
        QStringList{wishId + QStringLiteral("|9|1916|D|Mercury")});
    // The Searched value given as text "2000" comes back as 2000.0, so it is stored as a real
    // number. CoinType is NULL in a row that existed before its column was added.
    QCOMPARE(
        column(
            db,
            QStringLiteral(
                "SELECT RowID || '|' || Searched || '|' || Found || '|' || ifnull(CoinType, 'NULL') FROM SearchStats")),
        QStringList{searchId + QStringLiteral("|2000.0|3|NULL")}); // SQLite's own text, in SQL
    auto search = db.select(QStringLiteral("SELECT Searched FROM SearchStats"));
    QVERIFY(search && !search->eof());
    QCOMPARE(search->field(0), QStringLiteral("2000")); // read by the program: the whole number
    // Groupings holds the fixture's row only where the table was there before the upgrade.
    QCOMPARE(column(db, QStringLiteral("SELECT grpName FROM Groupings")),
             form == Form::NoGroupings ? QStringList{} : QStringList{"Gold"});
    // The categories: one set, numbered from 1.
    QCOMPARE(
        column(db, QStringLiteral("SELECT count(*) || ' ' || min(CatIndex) || ' ' || max(CatIndex) FROM CoinCats")),
        form == Form::NoCoinCats ? QStringList{"73 1 73"} : QStringList{"1 1 1"});
}

void TestSchemaUpgrade::wishListRowsWithoutKeyAreReKeyed()
{
    const int rows = 1000;
    // 1000 rows, all keyless, spread over every CatIndex and Mint pattern that makeDatabase
    // produces.
    makeDatabase(Form::NullWishKeys, rows);
    QStringList before;
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        before = column(
            db, QStringLiteral(
                    "SELECT ifnull(CatIndex, 'NULL') || '|' || Year || '|' || Mint || '|' || Comments FROM WishList"));
    }
    QCOMPARE(before.size(), rows);
    // Rows with i a multiple of 3 (i=0 first) have a NULL category.
    QVERIFY(before.filter(QStringLiteral("NULL|")).size() > 0);
    // Every row's comment holds a quote, so re-keying must carry quotes through.
    QVERIFY(before.filter(QStringLiteral("'")).size() == rows);

    openAndUpgrade();
    CoinDatabase &db = *Module1::CoinDB;

    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")), QStringList{"0"});
    const QStringList keys = column(db, QStringLiteral("SELECT RowID FROM WishList"));
    QCOMPARE(keys.size(), rows);
    // Putting the keys into a set shows that no two of the 1000 are equal.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), rows);
    // Each key is exactly 128 letters or digits.
    static const QRegularExpression keyForm(QStringLiteral("^[0-9A-Za-z]{128}$"));
    for (const QString &key : keys)
        QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));

    // The data of every row is kept; a NULL category becomes 0, stored as a number.
    QStringList expected = before;
    // Only a leading "NULL|" is replaced, so the same text elsewhere in a row would be kept.
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^NULL\\|")), QStringLiteral("0|"));
    QStringList after =
        column(db, QStringLiteral("SELECT CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM WishList"));
    // Sorting makes the comparison independent of row order; Year keeps every row distinct.
    expected.sort();
    after.sort();
    QCOMPARE(after, expected);
    // A NULL category becomes the integer 0 and not the text "0", as typeof shows for every row.
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT typeof(CatIndex) FROM WishList")), QStringList{"integer"});
}

void TestSchemaUpgrade::currentDatabaseIsLeftUnchanged()
{
    // A Current form with one coin and one keyed wish row has nothing due.
    makeDatabase(Form::Current);
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        TestDatabases::addCoin(db, 3, QStringLiteral("1850"));
        QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                             {QStringLiteral("CatIndex"), 4},
                                                             {QStringLiteral("Year"), QStringLiteral("1909")}}));
    }
    // Names in memory that differ from the stored ones must not be written.
    Module1::gCoinTypes[1] = QStringLiteral("Renamed");
    // The reader is closed before the upgrade, so the before-dump comes from the file and not from
    // an open transaction.
    CoinDatabase reader(path());
    QVERIFY(reader.connect());
    const QStringList before = dump(reader);
    reader.close();

    openAndUpgrade();
    // Equal dumps show that neither the schema nor any row, category names included, was written.
    QCOMPARE(dump(*Module1::CoinDB), before);
    QVERIFY(!Module1::CoinDB->inTransaction());
}

void TestSchemaUpgrade::categoryTableIsFilledFromTheListInMemory_data()
{
    QTest::addColumn<QStringList>("names");    // the list in memory, element 0 first
    QTest::addColumn<QStringList>("expected"); // CatIndex|CatName rows in table order

    // Element 0 never gets a row, so the expected rows start at index 1, as "i|name".
    QStringList defaults = defaultCategories();
    QStringList expectedDefaults;
    for (int i = 1; i < defaults.size(); ++i)
        expectedDefaults << QStringLiteral("%1|%2").arg(i).arg(defaults.at(i));
    QTest::newRow("defaults") << defaults << expectedDefaults;

    QStringList renamed = defaults;
    renamed[3] = QStringLiteral("Large Cents");
    renamed[73] = QStringLiteral("  CSA notes ");
    QStringList expectedRenamed = expectedDefaults;
    // Row i sits at position i - 1: index 3 is expected at position 2, and index 73 at position
    // 72, with its spaces kept.
    expectedRenamed[2] = QStringLiteral("3|Large Cents");
    expectedRenamed[72] = QStringLiteral("73|  CSA notes ");
    // clang-format off
    QTest::newRow("changed names carry over") << renamed << expectedRenamed;

    // Empty names are skipped, but numbering keeps the list's positions, so the name at element 3
    // gets CatIndex 3 and not 2. Both kinds of quote in a name survive.
    QTest::newRow("an empty name gets no row") << QStringList{"", "Colonial", "", "Penny's \"best\""} << QStringList{"1|Colonial", "3|Penny's \"best\""};
    // A list holding only element 0 makes no rows at all.
    QTest::newRow("only element 0") << QStringList{""} << QStringList{};
    // clang-format on
}

void TestSchemaUpgrade::categoryTableIsFilledFromTheListInMemory()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    makeDatabase(Form::NoCoinCats);
    // Set after makeDatabase, which restores the list from init, so only the upgrade reads these
    // names.
    Module1::gCoinTypes = names;
    openAndUpgrade();
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT CatIndex || '|' || CatName FROM CoinCats ORDER BY rowid")),
             expected);
    // When there are no rows, there is no typeof result either.
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT DISTINCT typeof(CatIndex) FROM CoinCats")),
             expected.isEmpty() ? QStringList{} : QStringList{"integer"});
    // Opening again adds nothing; a table left without a single name gets
    // the built-in ones.
    QVERIFY(Module1::Check4NeededTables());
    // The "an empty name gets no row" row still has 2 rows after the second call. "Only element 0"
    // left the table empty, so it has 73.
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT count(*) FROM CoinCats")),
             QStringList{QString::number(expected.isEmpty() ? 73 : expected.size())});
}

void TestSchemaUpgrade::emptyCategoryTableGetsTheBuiltInNames()
{
    makeDatabase(Form::Current);
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        QVERIFY(db.execute(QStringLiteral("DELETE FROM CoinCats")));
    }
    // Not the list in memory: the built-in names.
    Module1::gCoinTypes = QStringList{QString(), QStringLiteral("Mine"), QStringLiteral("Yours")};
    openAndUpgrade();
    const QStringList defaults = defaultCategories();
    QStringList expected;
    for (int i = 1; i < defaults.size(); ++i)
        expected << QStringLiteral("%1|%2").arg(i).arg(defaults.at(i));
    // The built-in names are expected in rowid order, numbered 1 to 73.
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT CatIndex || '|' || CatName FROM CoinCats ORDER BY rowid")),
             expected);
}

void TestSchemaUpgrade::racingUpgradesFromTwoConnections_data()
{
    QTest::addColumn<int>("keylessRows");
    // clang-format off
    QTest::newRow("20,000 keyless wish-list rows") << 20000;
    QTest::newRow("200 keyless wish-list rows") << 200;
    QTest::newRow("none: categories and indexes only") << 0;
    // clang-format on
}

void TestSchemaUpgrade::racingUpgradesFromTwoConnections()
{
    QFETCH(int, keylessRows);
    // An old database lacking nearly everything: categories, groupings,
    // both added columns, wish-list keys, indexes.
    makeDatabase(Form::NullWishKeys, keylessRows);
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        // Drops and column removals turn the NullWishKeys form into one that lacks nearly
        // everything the upgrade adds.
        QVERIFY(db.execute(QStringLiteral("DROP TABLE CoinCats")));
        QVERIFY(db.execute(QStringLiteral("DROP TABLE Groupings")));
        QVERIFY(db.execute(QStringLiteral("ALTER TABLE Coins DROP COLUMN RowColor")));
        QVERIFY(db.execute(QStringLiteral("ALTER TABLE SearchStats DROP COLUMN CoinType")));
    }
    QStringList wishesBefore;
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        // Years are unique per row, so the sorted list identifies every wish row.
        wishesBefore = column(db, QStringLiteral("SELECT Year FROM WishList ORDER BY Year"));
    }
    const QStringList names = defaultCategories();

    // Two copies of the program open it at the same moment.
    QSemaphore ready, go;
    // Each thread writes only its own slot, chosen by the i it captured by value. The main thread
    // reads the slots only after join.
    CoinSchema::UpgradeResult results[2];
    std::vector<std::thread> copies;
    for (int i = 0; i < 2; ++i) {
        copies.emplace_back([&, i] {
            CoinDatabase db(path());
            const bool connected = db.connect();
            // The copy that loses the race waits for the other's upgrade
            // however long a slow machine (or a sanitizer build) takes for
            // it: what is checked here is that it then finds the work done.
            // The program's own wait is checked on its own below.
            db.setBusyTimeout(120000);
            ready.release();
            go.acquire();
            // QVERIFY is not used inside the threads. A failed connect becomes a result that is
            // not ok, carrying the connection's message, and it is checked after join.
            if (connected)
                results[i] = CoinSchema::upgrade(db, names);
            else
                results[i] = CoinSchema::UpgradeResult{false, false, db.errorMessage()};
        });
    }
    ready.acquire(2);
    go.release(2);
    for (std::thread &copy : copies)
        copy.join();

    QVERIFY2(results[0].ok, qPrintable(results[0].message));
    QVERIFY2(results[1].ok, qPrintable(results[1].message));
    // One of them did the work; the other found it done.
    QCOMPARE(int(results[0].changed) + int(results[1].changed), 1);

    CoinDatabase db(path());
    QVERIFY(db.connect());
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList")), QStringList{QString::number(keylessRows)});
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")), QStringList{"0"});
    QCOMPARE(column(db, QStringLiteral("SELECT count(DISTINCT RowID) FROM WishList")),
             QStringList{QString::number(keylessRows)});
    QCOMPARE(column(db, QStringLiteral("SELECT Year FROM WishList ORDER BY Year")), wishesBefore);
    // 73 rows with 73 distinct numbers show that the two upgrades did not both fill the table.
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) || ' ' || count(DISTINCT CatIndex) FROM CoinCats")),
             QStringList{"73 73"});
    // Each added column appears once in the table's columns.
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('Coins') WHERE name = 'RowColor'")),
             QStringList{"1"});
    QCOMPARE(
        column(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('SearchStats') WHERE name = 'CoinType'")),
        QStringList{"1"});
    QCOMPARE(rowIdIndexes(db), AllRowIdIndexes);
}

void TestSchemaUpgrade::upgradeThatCannotLockChangesNothing()
{
    makeDatabase(Form::NullWishKeys, 50);
    // The dump is taken before the holder begins its transaction, so it shows the file as
    // committed.
    CoinDatabase holder(path());
    QVERIFY(holder.connect());
    const QStringList before = dump(holder);
    // Another program is writing and keeps the write lock.
    QVERIFY(holder.beginTransaction(true));

    CoinDatabase db(path());
    QVERIFY(db.connect(false, 100));
    // The upgrade must fail without waiting on the held lock. It reports "locked", changes nothing
    // and leaves no transaction open.
    const CoinSchema::UpgradeResult result = CoinSchema::upgrade(db, defaultCategories());
    QVERIFY(!result.ok);
    QVERIFY(!result.changed);
    QVERIFY2(result.message.contains(QLatin1String("locked")), qPrintable(result.message));
    QVERIFY(!db.inTransaction());
    // After the holder rolls back, an equal dump shows that the failed attempt wrote nothing.
    QVERIFY(holder.rollback());
    QCOMPARE(dump(db), before);

    // Once the other program is done, the same connection brings it up to date.
    const CoinSchema::UpgradeResult again = CoinSchema::upgrade(db, defaultCategories());
    QVERIFY2(again.ok && again.changed, qPrintable(again.message));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")), QStringList{"0"});
}

void TestSchemaUpgrade::fileWithoutTheCoinTablesIsNeverWritten()
{
    {
        CoinDatabase db(path());
        QVERIFY(db.createDatabaseFile());
        // A Coins table with unrelated columns and a foreign table make a file that holds a table
        // named Coins but is not a coin database.
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Coins (RowID, Note)"))); // Coins alone is not enough
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Notes (Text)")));
        QVERIFY(db.insertRecord(QStringLiteral("Notes"), {{QStringLiteral("Text"), QStringLiteral("mine")}}));
    }
    const QByteArray before = readBytes(path());
    Module1::CoinDB = std::make_unique<CoinDatabase>(path());
    QVERIFY(Module1::CoinDB->connect());
    QString failure;
    // Check4NeededTables returns false and fills the failure text through the pointer.
    QVERIFY(!Module1::Check4NeededTables(&failure));
    QCOMPARE(failure, QStringLiteral("The file is not a coin database."));
    // Destroying the global connection before rereading the file leaves Module1::CoinDB empty,
    // which withoutADatabaseItThrows relies on.
    Module1::CoinDB.reset();
    // Identical bytes show that nothing was written.
    QCOMPARE(readBytes(path()), before);
}

void TestSchemaUpgrade::readOnlyFileGetsNoIndexes()
{
    makeDatabase(Form::NoRowIdIndexes);
    const QByteArray before = readBytes(path());
    CoinDatabase db(path());
    // Opened read-only, with only the indexes lacking: the upgrade succeeds, changes nothing and
    // adds no index.
    QVERIFY(db.connect(true));
    QVERIFY(db.isReadOnly());
    const CoinSchema::UpgradeResult result = CoinSchema::upgrade(db, defaultCategories());
    QVERIFY2(result.ok, qPrintable(result.message));
    QVERIFY(!result.changed);
    QCOMPARE(rowIdIndexes(db), QStringList{});
    db.close();
    QCOMPARE(readBytes(path()), before);

    // What a read-only file lacks beyond the indexes is a failure, not a success.
    makeDatabase(Form::NoRowColor);
    CoinDatabase old(path());
    QVERIFY(old.connect(true));
    const CoinSchema::UpgradeResult refused = CoinSchema::upgrade(old, defaultCategories());
    // This must be a failure that gives a reason.
    QVERIFY(!refused.ok);
    QVERIFY(!refused.message.isEmpty());
}

void TestSchemaUpgrade::newDatabaseIsMadeWhole()
{
    CoinDatabase db(path());
    QVERIFY(db.createDatabaseFile());
    CoinSchema::CreateNewDatabaseTables(db);
    QVERIFY(!db.inTransaction());
    // Tables are expected in creation order, by rowid, each with the text its schema constant
    // stores.
    QCOMPARE(column(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid")),
             (QStringList{asStored(CoinSchema::CreateCoins), asStored(CoinSchema::CreateWishList),
                          asStored(CoinSchema::CreateSearchStats), asStored(CoinSchema::CreateCoinCats),
                          asStored(CoinSchema::CreateGroupings)}));
    QCOMPARE(rowIdIndexes(db), AllRowIdIndexes);
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM CoinCats")), QStringList{"73"});
    // Nothing is due on a new database: opening it writes nothing.
    const auto needs = CoinSchema::neededUpgrade(db);
    // neededUpgrade finds the coin tables present and nothing due.
    QVERIFY(needs && needs->coinTables && !needs->any());

    // Made again over a database that has them: nothing is added, nothing is half made.
    QVERIFY_THROWS_EXCEPTION(PlatformError, CoinSchema::CreateNewDatabaseTables(db));
    QVERIFY(!db.inTransaction());
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM CoinCats")), QStringList{"73"});
}

void TestSchemaUpgrade::withoutADatabaseItThrows()
{
    // Holds only when Module1::CoinDB is empty here. The last shown test to set it,
    // fileWithoutTheCoinTablesIsNeverWritten, resets it, and the two tests run between never touch
    // it.
    QVERIFY(!Module1::CoinDB);
    QVERIFY_THROWS_EXCEPTION(NilObjectException, Module1::Check4NeededTables());
}

void TestSchemaUpgrade::failureNotPutBackSaysWhatToKeep_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("journalLeft");
    QTest::addColumn<QString>("advice");
    // clang-format off
    QTest::newRow("its journal beside it") << "/media/usb/coins.rdb2" << true
        << "The file could not be put back as it was yet: keep \"coins.rdb2-journal\" beside it, so that the next opening puts it back.";
    QTest::newRow("no journal") << "/media/usb/coins.rdb2" << false << "The file may have been changed part way.";
    // clang-format on
}

void TestSchemaUpgrade::failureNotPutBackSaysWhatToKeep()
{
    QFETCH(QString, file);
    QFETCH(bool, journalLeft);
    QFETCH(QString, advice);
    // Each row compares the whole advice text.
    QCOMPARE(CoinSchema::notPutBackAdvice(file, journalLeft), advice);
}

// Runs the test slots in their declared order under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
