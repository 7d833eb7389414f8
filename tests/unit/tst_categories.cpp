// The category list: the default names and their numbers, and the reload of
// the names stored in a database's CoinCats table.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"

#include <QTemporaryDir>
#include <QTest>

using CatRows = QList<QPair<int, QVariant>>; // CatIndex, CatName (invalid: NULL)
// Registers CatRows as a metatype so that QTest::addColumn and QFETCH can carry a whole list of
// table rows in one data column.
Q_DECLARE_METATYPE(CatRows)

class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void defaultNamesAndTheirNumbers_data();
    void defaultNamesAndTheirNumbers();
    void defaultListShape();
    void appendsBehindWhatTheListHolds();
    void onAnEmptyListNamesStartAtZero();

    void loadCoinTypes_data();
    void loadCoinTypes();
    void failedSelectLeavesTheListUnchanged();

private:
    // One temporary directory for the test object: each test builds its database file inside it,
    // and the directory and its files are removed when the object is destroyed.
    QTemporaryDir m_dir;
};

namespace {
// The leading empty string makes CreateCoinTypes append behind it, so category number N lands at
// index N. For example, "Colonial" ends up at 1.
QStringList startUpList()
{
    QStringList names{QString()};
    Categories::CreateCoinTypes(names);
    return names;
}
} // namespace

void TestCategories::defaultNamesAndTheirNumbers_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("first") << 1 << "Colonial";
    QTest::newRow("Quarter Eagle, first") << 16 << "Quarter Eagle";
    QTest::newRow("coin Confederate") << 24 << "Confederate";
    QTest::newRow("Quarter Eagle, second") << 25 << "Quarter Eagle";
    QTest::newRow("last coin category") << 31 << "Platinum Bullion Set";
    QTest::newRow("first paper money") << 32 << "Currency - $1";
    QTest::newRow("$1 reprint") << 34 << "Currency - $1 (Reprint)";
    QTest::newRow("$5 gold") << 40 << "Currency - $5 (Gold Certificate)";
    QTest::newRow("$1,000 with comma") << 62 << "Currency - $1,000";
    QTest::newRow("$5,000 has no silver") << 67 << "Currency - $5,000 (Gold Certificate)";
    QTest::newRow("$10,000 plain") << 69 << "Currency - $10,000";
    QTest::newRow("errors") << 72 << "Currency - Errors";
    QTest::newRow("last") << 73 << "Currency - Confederate";
    // clang-format on
}

void TestCategories::defaultNamesAndTheirNumbers()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    const QStringList names = startUpList();
    QCOMPARE(names.value(number), name);
    // Names up to LastCoinCategory must not start with "Currency", and those above it must. Rows
    // 31 ("Platinum Bullion Set") and 32 ("Currency - $1") therefore pin LastCoinCategory to 31.
    QCOMPARE(number <= Categories::LastCoinCategory, !name.startsWith(QLatin1String("Currency")));
}

void TestCategories::defaultListShape()
{
    const QStringList names = startUpList();
    QCOMPARE(names.size(), 74);
    QCOMPARE(names.at(0), QString());
    // Each of the 73 names after element 0 is non-empty and has no leading or trailing whitespace.
    // The pattern matches either one non-space character or text that starts and ends with
    // non-space.
    QCOMPARE(names.mid(1).filter(QRegularExpression(QStringLiteral("^\\S(.*\\S)?$"))).size(), 73);
    // Of the 73 names, 42 are currency names, which leaves the 31 coin names at numbers 1 to 31.
    QCOMPARE(names.filter(QStringLiteral("Currency - ")).size(), 42);
    QCOMPARE(names.filter(QStringLiteral("(Silver Certificate)")).size(), 9);
    QCOMPARE(names.filter(QStringLiteral("(Gold Certificate)")).size(), 9);
    QCOMPARE(names.filter(QStringLiteral("(Reprint)")).size(), 11);
    QCOMPARE(names.count(QStringLiteral("Quarter Eagle")), 2);
}

void TestCategories::appendsBehindWhatTheListHolds()
{
    QStringList names{QStringLiteral("kept"), QStringLiteral("Colonial")};
    Categories::CreateCoinTypes(names);
    // The 2 entries already held plus the 73 appended give 75. Nothing already present is replaced
    // or deduplicated, not even the second "Colonial".
    QCOMPARE(names.size(), 75);
    QCOMPARE(names.at(0), QStringLiteral("kept"));
    QCOMPARE(names.at(1), QStringLiteral("Colonial"));
    QCOMPARE(names.mid(2), startUpList().mid(1));
}

void TestCategories::onAnEmptyListNamesStartAtZero()
{
    QStringList names;
    Categories::CreateCoinTypes(names);
    // With no leading element every number shifts down by one. The first "Quarter Eagle", number
    // 16, sits at index 15.
    QCOMPARE(names.size(), 73);
    QCOMPARE(names.first(), QStringLiteral("Colonial"));
    QCOMPARE(names.at(15), QStringLiteral("Quarter Eagle"));
    QCOMPARE(names.last(), QStringLiteral("Currency - Confederate"));
}

void TestCategories::loadCoinTypes_data()
{
    QTest::addColumn<CatRows>("rows"); // in table order
    QTest::addColumn<QStringList>("expected");

    // clang-format off
    QTest::newRow("table order wins over CatIndex") << CatRows{{3, "Dime"}, {1, "Colonial"}, {2, "Nickel"}} << QStringList{"", "Dime", "Colonial", "Nickel"};
    QTest::newRow("empty and NULL names are skipped") << CatRows{{1, "Colonial"}, {2, ""}, {3, QVariant()}, {4, "Dime"}} << QStringList{"", "Colonial", "Dime"};
    QTest::newRow("names as stored, duplicates kept")
        << CatRows{{1, " Dime "}, {2, "Quarter Eagle"}, {3, "Quarter Eagle"}, {4, "Penny's"}}
        << QStringList{"", " Dime ", "Quarter Eagle", "Quarter Eagle", "Penny's"};
    // Starting from the 74-entry default list, an empty table drops all 73 default names and keeps
    // only element 0.
    QTest::newRow("table without rows leaves element 0 alone") << CatRows{} << QStringList{""};
    // clang-format on
}

void TestCategories::loadCoinTypes()
{
    QFETCH(CatRows, rows);
    QFETCH(QStringList, expected);
    CoinDatabase db(m_dir.filePath(QStringLiteral("cats.rdb2")));
    QVERIFY(db.createDatabaseFile());
    // The CoinCats table is created before any insert. Rows then go in in list order, the order
    // LoadCoinTypes must follow instead of CatIndex.
    QVERIFY(db.execute(QString::fromLatin1(CoinSchema::CreateCoinCats)));
    for (const auto &row : rows)
        QVERIFY(db.execute(QStringLiteral("INSERT INTO CoinCats (CatIndex, CatName) VALUES (?, ?)"),
                           {row.first, row.second}));

    QStringList names = startUpList();
    // Success is expected even when the table holds no rows.
    QVERIFY(Categories::LoadCoinTypes(db, names));
    QCOMPARE(names, expected);
}

void TestCategories::failedSelectLeavesTheListUnchanged()
{
    CoinDatabase db(m_dir.filePath(QStringLiteral("nocats.rdb2")));
    QVERIFY(db.createDatabaseFile());
    // Only the Coins table exists, so selecting from CoinCats fails. Entry 5 is changed first so
    // that an untouched list can be told apart from a freshly rebuilt default list.
    QVERIFY(db.execute(QString::fromLatin1(CoinSchema::CreateCoins)));
    QStringList names = startUpList();
    names[5] = QStringLiteral("Deuce");
    const QStringList before = names;
    QVERIFY(!Categories::LoadCoinTypes(db, names));
    QCOMPARE(names, before);

    // This object is only constructed on the same file, with no createDatabaseFile call. Loading
    // from it must fail in the same way and leave the list as it was.
    CoinDatabase closed(m_dir.filePath(QStringLiteral("nocats.rdb2")));
    QVERIFY(!Categories::LoadCoinTypes(closed, names));
    QCOMPARE(names, before);
}

// A QCoreApplication is enough here: these tests draw nothing and need no GUI.
QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
