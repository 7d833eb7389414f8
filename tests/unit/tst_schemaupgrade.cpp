// The schema upgrade that every opened coin database goes through: missing
// tables and columns are added, wish-list rows get keys, and nothing stored
// is lost.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Errors.h"
#include "app/Module1.h"

#include "TestDatabases.h"

#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using TestDatabases::Form;
Q_DECLARE_METATYPE(TestDatabases::Form)

namespace {

using TestDatabases::column;

// The CREATE statement SQLite keeps for a table.
QString storedSql(CoinDatabase &db, const QString &table)
{
    return column(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table})
        .value(0);
}

// What SQLite keeps of a CREATE TABLE text: the two leading keywords in
// capitals with one blank after each, the rest as written.
QString asStored(const char *createText)
{
    QString text = QString::fromLatin1(createText);
    text.replace(QRegularExpression(QStringLiteral("^\\s*create\\s+table\\s+"),
                                    QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("CREATE TABLE "));
    return text;
}

// Every table's schema and rows, in a stable order.
QStringList dump(CoinDatabase &db)
{
    QStringList out = column(db, QStringLiteral("SELECT type || ' ' || name || ': ' || sql FROM sqlite_master ORDER BY name"));
    for (const QString &table : db.tableNames().value_or(QStringList())) {
        auto rs = db.select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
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

QStringList defaultCategories()
{
    QStringList names{QString()};
    Categories::CreateCoinTypes(names);
    return names;
}

} // namespace

class TestSchemaUpgrade : public QObject {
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
    void withoutADatabaseItThrows();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("coins.rdb2")); }
    void makeDatabase(Form form, int keylessWishRows = 0);
    void openAndUpgrade();
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSchemaUpgrade::init()
{
    Module1::ResetGlobals();
    Module1::gCoinTypes = defaultCategories();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestSchemaUpgrade::cleanup() { Module1::ResetGlobals(); }

// The fixture gets one category row of its own ("Colonial"), and its
// keyless wish-list rows are written in one transaction to keep it quick.
void TestSchemaUpgrade::makeDatabase(Form form, int keylessWishRows)
{
    const QStringList inMemory = Module1::gCoinTypes;
    Module1::gCoinTypes = QStringList{QString()};
    TestDatabases::make(path(), form, 0);
    Module1::gCoinTypes = inMemory;
    if (keylessWishRows == 0)
        return;
    CoinDatabase db(path());
    QVERIFY(db.connect());
    DatabaseTransaction transaction(db);
    for (int i = 0; i < keylessWishRows; ++i)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO WishList (RowID, CatIndex, Mint, Year, Comments) VALUES (NULL, ?, ?, ?, ?)"),
                           {i % 3 ? QVariant(i % 73 + 1) : QVariant(), i % 2 ? QStringLiteral("D") : QString(),
                            QString::number(1800 + i), QStringLiteral("wanted #%1, the dealer's 'best'").arg(i)}));
    QVERIFY(transaction.commit());
}

void TestSchemaUpgrade::openAndUpgrade()
{
    Module1::CoinDB = std::make_unique<CoinDatabase>(path());
    QVERIFY(Module1::CoinDB->connect());
    Module1::Check4NeededTables();
}

void TestSchemaUpgrade::bringsEachOldFormUpToDate_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("table");      // the table whose CREATE text changes
    QTest::addColumn<QString>("expectedSql"); // what SQLite keeps of it afterwards

    QString coins = asStored(CoinSchema::CreateCoins);
    QString searches = asStored(CoinSchema::CreateSearchStats);
    QTest::newRow("no SearchStats.CoinType")
        << Form::NoCoinType << "SearchStats"
        << searches.replace(QStringLiteral(", CoinType Integer)"), QStringLiteral(", CoinType integer)"));
    QTest::newRow("no Coins.RowColor") << Form::NoRowColor << "Coins" << coins; // added with the same type text
    QTest::newRow("no CoinCats") << Form::NoCoinCats << "CoinCats" << asStored(CoinSchema::CreateCoinCats);
    QTest::newRow("no Groupings") << Form::NoGroupings << "Groupings"
                                  << QStringLiteral("CREATE TABLE Groupings(grpName varchar, grpCats varchar)");
}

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
        coinId = TestDatabases::addCoin(db, 14, QStringLiteral("1881"), QStringLiteral("CC"),
                                        QStringLiteral("Carson City, 'MS63'"));
        wishId = Module1::CreateRowUID();
        QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), wishId},
                                                             {QStringLiteral("CatIndex"), 9},
                                                             {QStringLiteral("Year"), QStringLiteral("1916")},
                                                             {QStringLiteral("Mint"), QStringLiteral("D")},
                                                             {QStringLiteral("Comments"), QStringLiteral("Mercury")}}));
        searchId = Module1::CreateRowUID();
        QVERIFY(db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), searchId},
                                                                {QStringLiteral("Description"), QStringLiteral("Bank roll")},
                                                                {QStringLiteral("Searched"), QStringLiteral("2000")},
                                                                {QStringLiteral("Found"), QStringLiteral("3")}}));
        if (form != Form::NoGroupings)
            QVERIFY(db.insertRecord(QStringLiteral("Groupings"), {{QStringLiteral("grpName"), QStringLiteral("Gold")},
                                                                  {QStringLiteral("grpCats"), QStringLiteral("15,16")}}));
    }

    openAndUpgrade();
    CoinDatabase &db = *Module1::CoinDB;

    QStringList tables = db.tableNames().value();
    tables.sort();
    QCOMPARE(tables, (QStringList{"CoinCats", "Coins", "Groupings", "SearchStats", "WishList"}));
    QCOMPARE(storedSql(db, table), expectedSql);

    // Every row is still there, with its values.
    QCOMPARE(column(db, QStringLiteral("SELECT RowID FROM Coins")), QStringList{coinId});
    auto coin = db.select(QStringLiteral("SELECT * FROM Coins"));
    QVERIFY(coin && !coin->eof());
    QCOMPARE(coin->field(QStringLiteral("CatIndex")), QStringLiteral("14"));
    QCOMPARE(coin->field(QStringLiteral("Comments")), QStringLiteral("Carson City, 'MS63'"));
    QCOMPARE(coin->field(QStringLiteral("rowColor")), QString()); // an added column reads empty
    QCOMPARE(column(db, QStringLiteral("SELECT RowID || '|' || CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM WishList")),
             QStringList{wishId + QStringLiteral("|9|1916|D|Mercury")});
    QCOMPARE(column(db, QStringLiteral("SELECT RowID || '|' || Searched || '|' || Found || '|' || ifnull(CoinType, 'NULL') FROM SearchStats")),
             QStringList{searchId + QStringLiteral("|2000.0|3|NULL")});
    QCOMPARE(column(db, QStringLiteral("SELECT grpName FROM Groupings")),
             form == Form::NoGroupings ? QStringList{} : QStringList{"Gold"});
    // The categories: one set, numbered from 1.
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) || ' ' || min(CatIndex) || ' ' || max(CatIndex) FROM CoinCats")),
             form == Form::NoCoinCats ? QStringList{"73 1 73"} : QStringList{"1 1 1"});
}

void TestSchemaUpgrade::wishListRowsWithoutKeyAreReKeyed()
{
    const int rows = 1000;
    makeDatabase(Form::NullWishKeys, rows);
    QStringList before;
    {
        CoinDatabase db(path());
        QVERIFY(db.connect());
        before = column(db, QStringLiteral("SELECT ifnull(CatIndex, 'NULL') || '|' || Year || '|' || Mint || '|' || Comments FROM WishList"));
    }
    QCOMPARE(before.size(), rows);
    QVERIFY(before.filter(QStringLiteral("NULL|")).size() > 0);
    QVERIFY(before.filter(QStringLiteral("'")).size() == rows);

    openAndUpgrade();
    CoinDatabase &db = *Module1::CoinDB;

    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM WishList WHERE RowID IS NULL")), QStringList{"0"});
    const QStringList keys = column(db, QStringLiteral("SELECT RowID FROM WishList"));
    QCOMPARE(keys.size(), rows);
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), rows);
    static const QRegularExpression keyForm(QStringLiteral("^[0-9A-Za-z]{128}$"));
    for (const QString &key : keys)
        QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));

    // The data of every row is kept; a NULL category becomes 0, stored as a number.
    QStringList expected = before;
    expected.replaceInStrings(QRegularExpression(QStringLiteral("^NULL\\|")), QStringLiteral("0|"));
    QStringList after = column(db, QStringLiteral("SELECT CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM WishList"));
    expected.sort();
    after.sort();
    QCOMPARE(after, expected);
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT typeof(CatIndex) FROM WishList")), QStringList{"integer"});
}

void TestSchemaUpgrade::currentDatabaseIsLeftUnchanged()
{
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
    CoinDatabase reader(path());
    QVERIFY(reader.connect());
    const QStringList before = dump(reader);
    reader.close();

    openAndUpgrade();
    QCOMPARE(dump(*Module1::CoinDB), before);
    QVERIFY(!Module1::CoinDB->inTransaction());
}

void TestSchemaUpgrade::categoryTableIsFilledFromTheListInMemory_data()
{
    QTest::addColumn<QStringList>("names");     // the list in memory, element 0 first
    QTest::addColumn<QStringList>("expected");  // CatIndex|CatName rows in table order

    QStringList defaults = defaultCategories();
    QStringList expectedDefaults;
    for (int i = 1; i < defaults.size(); ++i)
        expectedDefaults << QStringLiteral("%1|%2").arg(i).arg(defaults.at(i));
    QTest::newRow("defaults") << defaults << expectedDefaults;

    QStringList renamed = defaults;
    renamed[3] = QStringLiteral("Large Cents");
    renamed[73] = QStringLiteral("  CSA notes ");
    QStringList expectedRenamed = expectedDefaults;
    expectedRenamed[2] = QStringLiteral("3|Large Cents");
    expectedRenamed[72] = QStringLiteral("73|  CSA notes ");
    QTest::newRow("changed names carry over") << renamed << expectedRenamed;

    QTest::newRow("an empty name gets no row")
        << QStringList{"", "Colonial", "", "Penny's \"best\""} << QStringList{"1|Colonial", "3|Penny's \"best\""};
    QTest::newRow("only element 0") << QStringList{""} << QStringList{};
}

void TestSchemaUpgrade::categoryTableIsFilledFromTheListInMemory()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    makeDatabase(Form::NoCoinCats);
    Module1::gCoinTypes = names;
    openAndUpgrade();
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT CatIndex || '|' || CatName FROM CoinCats ORDER BY rowid")),
             expected);
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT DISTINCT typeof(CatIndex) FROM CoinCats")),
             expected.isEmpty() ? QStringList{} : QStringList{"integer"});
    // Opening again adds nothing.
    Module1::Check4NeededTables();
    QCOMPARE(column(*Module1::CoinDB, QStringLiteral("SELECT count(*) FROM CoinCats")),
             QStringList{QString::number(expected.size())});
}

void TestSchemaUpgrade::withoutADatabaseItThrows()
{
    QVERIFY(!Module1::CoinDB);
    QVERIFY_THROWS_EXCEPTION(NilObjectException, Module1::Check4NeededTables());
}

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
