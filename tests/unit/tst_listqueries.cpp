// The category filter's rows and the statements they stand for, run against
// a real coin database so that the rows each statement lists are checked too.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Module1.h"
#include "mainwindow/ListQueries.h"
#include "TestDatabases.h"

#include <limits>
#include <QTest>

using namespace ListQueries;

namespace {
// M is the one-character mark the tests put after each item of a group's category string;
// groupCategories splits items at it.
const QString M = QString(QChar(0x00BB));
}

// Checks the filter row texts, the statement and bound values forFilterRow builds for each row,
// the parsing of group strings, and which table changes leave the collection's rows alone, all
// against one database built in initTestCase.
class TestListQueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filterRows();
    void statementForEachRow_data();
    void statementForEachRow();
    void rowsListed_data();
    void rowsListed();
    void groupCategories_data();
    void groupCategories();
    void apostropheInGroupNameIsHarmless();
    void changesThatLeaveCollectionRows_data();
    void changesThatLeaveCollectionRows();

private:
    // The directory and database live for the whole test case, and no test writes to them, so the
    // expected rows in rowsListed_data depend only on what initTestCase adds.
    QTemporaryDir m_dir;
    std::unique_ptr<CoinDatabase> m_db;
    QStringList m_types;
};

void TestListQueries::initTestCase()
{
    // The empty first name puts category n at index n: filterRows shows index 2 listed at row 4,
    // and the statements show row 5 meaning category 3.
    m_types = QStringList{QString()};
    Categories::CreateCoinTypes(m_types);
    Module1::gCoinTypes = m_types;
    const QString path = m_dir.filePath(QStringLiteral("q.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(path);
    QVERIFY(m_db->connect());
    // Coins in categories 1, 3, 5, 31, 32, 73 and 74 (beyond the list), years out of order.
    const QList<QPair<int, QString>> coins{{5, "1950"},  {1, "1801"},  {3, "1900"},  {5, "1910"},
                                           {31, "2000"}, {32, "1935"}, {73, "1864"}, {74, "1999"}};
    // Categories 31 and 32 sit on either side of the split at 32, so All Coins ends with 31/2000
    // and All Currency starts with 32/1935.
    for (const auto &c : coins)
        TestDatabases::addCoin(*m_db, c.first, c.second);
    // Two wishes in category 3 and one in category 40 give the wish-list statements rows to run
    // on; the row checks below read Coins only.
    for (int cat : {3, 3, 40})
        QVERIFY(m_db->insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                                {QStringLiteral("CatIndex"), cat},
                                                                {QStringLiteral("Year"), QStringLiteral("1916")}}));
}

void TestListQueries::filterRows()
{
    // Three fixed rows, one row for each of the 73 categories and one row for each of the two
    // groups give 78.
    const QStringList rows = filterRowTexts(m_types, {QStringLiteral("Gold"), QStringLiteral("Notes")});
    QCOMPARE(rows.size(), 73 + 3 + 2);
    QCOMPARE(rows.at(0), QStringLiteral("All"));
    QCOMPARE(rows.at(1), QStringLiteral("All Coins"));
    QCOMPARE(rows.at(2), QStringLiteral("All Currency"));
    QCOMPARE(rows.at(3), QStringLiteral("Colonial"));
    QCOMPARE(rows.at(18), QStringLiteral("Quarter Eagle"));
    // Two categories share this text, and each keeps its own row, so duplicate names are not
    // merged.
    QCOMPARE(rows.at(27), QStringLiteral("Quarter Eagle"));
    QCOMPARE(rows.at(75), QStringLiteral("Currency - Confederate"));
    // Group rows follow the categories and carry the group's name after a prefix.
    QCOMPARE(rows.at(76), QStringLiteral("Group - Gold"));
    // With no groups the list ends after the 73 category rows: 3 + 73 = 76.
    QCOMPARE(filterRowTexts(m_types, {}).size(), 76);
    // An empty name keeps its row, so the rows after it keep their numbers.
    QStringList withGap = m_types;
    withGap[2] = QString();
    // Blanking index 2 empties row 4 only; row 5 still holds category 3's name.
    QCOMPARE(filterRowTexts(withGap, {}).at(4), QString());
    QCOMPARE(filterRowTexts(withGap, {}).at(5), QStringLiteral("Penny - Large Cent"));
}

void TestListQueries::statementForEachRow_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantList>("params");
    const QStringList groups{QStringLiteral("0") + M + QStringLiteral("4") + M};
    // clang-format off
    QTest::newRow("coins all") << 0 << 0 << "" << QVariantList{};
    QTest::newRow("coins no row") << 0 << -1 << "" << QVariantList{};
    // All Coins and All Currency split at category 32 and bind that number rather than writing it
    // into the text.
    QTest::newRow("coins all coins") << 0 << 1 << " WHERE CatIndex < ?" << QVariantList{32};
    QTest::newRow("coins all currency") << 0 << 2 << " WHERE CatIndex >= ?" << QVariantList{32};
    QTest::newRow("coins category 3") << 0 << 5 << " WHERE CatIndex = ?" << QVariantList{3};
    // The last category row is the last category plus two: 73 + 2 = 75.
    QTest::newRow("coins last category") << 0 << 75 << " WHERE CatIndex = ?" << QVariantList{73};
    // Row 76 is the first group; its items 0 and 4 each become an item plus one, so categories 1
    // and 5, bound once each.
    QTest::newRow("coins group") << 0 << 76 << " WHERE CatIndex = ? OR CatIndex = ?" << QVariantList{1, 5};
    QTest::newRow("wish all") << 1 << 0 << "" << QVariantList{};
    QTest::newRow("wish category") << 1 << 5 << " WHERE CatIndex = ?" << QVariantList{3};
    QTest::newRow("wish group") << 1 << 76 << " WHERE CatIndex = ? OR CatIndex = ?" << QVariantList{1, 5};
    // clang-format on
}

void TestListQueries::statementForEachRow()
{
    QFETCH(int, table);
    QFETCH(int, row);
    QFETCH(QString, where);
    QFETCH(QVariantList, params);
    const QStringList groups{QStringLiteral("0") + M + QStringLiteral("4") + M};
    // The list's last category is 73, and the single group string makes row 76 the only group row.
    const ListQuery q = forFilterRow(table == 0 ? Table::Coins : Table::WishList, row, 73, groups);
    const QString from = table == 0 ? QStringLiteral(" FROM Coins") : QStringLiteral(" FROM WishList");
    // Checking with contains leaves the column list before FROM open, while FROM, the WHERE text
    // and ORDER BY must appear together in that order.
    QVERIFY2(q.sql.contains(from + where + QStringLiteral(" ORDER BY CatIndex, Year")), qPrintable(q.sql));
    QVERIFY(q.sql.endsWith(QStringLiteral(" ORDER BY CatIndex, Year")));
    QCOMPARE(q.params, params);
    // Only the columns the list shows: never the pictures.
    QVERIFY(!q.sql.contains(QStringLiteral("*")));
    QVERIFY(!q.sql.contains(QStringLiteral("Photo"), Qt::CaseInsensitive));
    QVERIFY(!q.sql.contains(QStringLiteral("pBig"), Qt::CaseInsensitive));
    // Running the statement on the real database shows that its text and bound values are accepted
    // together.
    QVERIFY(m_db->select(q.sql, q.params).has_value());
}

void TestListQueries::rowsListed_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("expected"); // "cat/year" in list order
    // clang-format off
    QTest::newRow("all, by category then year") << 0 << QStringList{} << QStringList{"1/1801", "3/1900", "5/1910", "5/1950", "31/2000", "32/1935", "73/1864", "74/1999"};
    QTest::newRow("all coins") << 1 << QStringList{} << QStringList{"1/1801", "3/1900", "5/1910", "5/1950", "31/2000"};
    // Category 74 lies beyond the last category, 73, yet All Currency still lists it because it
    // only requires 32 or more.
    QTest::newRow("all currency") << 2 << QStringList{} << QStringList{"32/1935", "73/1864", "74/1999"};
    // Row 7 stands for category 7 - 2 = 5, which holds two coins.
    QTest::newRow("one category") << 7 << QStringList{} << QStringList{"5/1910", "5/1950"};
    QTest::newRow("group of rows 0 and 4") << 76 << QStringList{QStringLiteral("0") + M + QStringLiteral("4") + M} << QStringList{"1/1801", "5/1910", "5/1950"};
    // x gives category 1, as a first item that is no number always does, and 2 gives 3.
    QTest::newRow("group whose first item is no number stands for category 1") << 76 << QStringList{QStringLiteral("x") + M + QStringLiteral("2") + M} << QStringList{"1/1801", "3/1900"};
    // 2 gives 3, abc is skipped, and 30 gives 31.
    QTest::newRow("group skips later items that are no numbers")
        << 76 << QStringList{QStringLiteral("2") + M + QStringLiteral("abc") + M + QStringLiteral("30") + M}
        << QStringList{"3/1900", "31/2000"};
    // With no categories, the statement must list no rows, and listsNothing must say so.
    QTest::newRow("group without categories lists nothing") << 76 << QStringList{QString()} << QStringList{};
    // clang-format on
}

void TestListQueries::rowsListed()
{
    QFETCH(int, row);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, expected);
    const ListQuery q = forFilterRow(Table::Coins, row, 73, groups);
    auto rs = m_db->select(q.sql, q.params);
    QVERIFY(rs);
    QStringList listed;
    for (; !rs->eof(); rs->moveNext())
        listed << rs->field(cCatIndex) + QLatin1Char('/') + rs->field(cYear);
    QCOMPARE(listed, expected);
    // In every case here, listsNothing is true exactly when the statement returns no rows.
    QCOMPARE(q.listsNothing, expected.isEmpty());
}

void TestListQueries::groupCategories_data()
{
    QTest::addColumn<QString>("grpCats");
    QTest::addColumn<QList<int>>("categories");
    // clang-format off
    QTest::newRow("two rows") << QStringLiteral("0") + M + QStringLiteral("4") + M << QList<int>{1, 5};
    // A last item with no closing mark still counts.
    QTest::newRow("without the last mark") << QStringLiteral("0") + M + QStringLiteral("4") << QList<int>{1, 5};
    QTest::newRow("empty") << QString() << QList<int>{};
    // A first item that is no number stands for 0, so a gives 1 and 9 gives 10.
    QTest::newRow("first item not a number") << QStringLiteral("a") + M + QStringLiteral("9") + M << QList<int>{1, 10};
    // The fraction is cut off, not rounded: 2.7 gives 2, so category 3.
    QTest::newRow("fraction dropped") << QStringLiteral("2.7") + M << QList<int>{3};
    // Only the digits 0 to 9 make a number, as in the preferences' groupings.
    QTest::newRow("other digits skipped") << QStringLiteral("3") + M + QString(QChar(0x0663)) + M + QStringLiteral(" -.5") + M << QList<int>{4, 1};
    // Numbers past an int stay at its ends (no category has such a number).
    QTest::newRow("20 digits") << QStringLiteral("12345678901234567890") + M + QStringLiteral("1") + M << QList<int>{std::numeric_limits<int>::max(), 2};
    // 1e308 is held at the int maximum and not increased further.
    QTest::newRow("1e308") << QStringLiteral("1e308") + M << QList<int>{std::numeric_limits<int>::max()};
    // -1e308 is held at the int minimum and then gets the usual plus one, giving min + 1.
    QTest::newRow("-1e308") << QStringLiteral("3") + M + QStringLiteral("-1e308") + M << QList<int>{4, std::numeric_limits<int>::min() + 1};
    // The int maximum itself stays at the maximum, because adding one would overflow.
    QTest::newRow("int max") << QStringLiteral("2147483647") + M << QList<int>{std::numeric_limits<int>::max()};
    // clang-format on
}

void TestListQueries::groupCategories()
{
    QFETCH(QString, grpCats);
    QFETCH(QList<int>, categories);
    QCOMPARE(ListQueries::groupCategories(grpCats), categories);
}

void TestListQueries::apostropheInGroupNameIsHarmless()
{
    // Names never reach a statement; the group's categories are bound numbers.
    const ListQuery q = forFilterRow(Table::Coins, 76, 73, {QStringLiteral("0') OR 1=1 --") + M});
    // The whole item yields category 1 alone, passed as one bound value and never as statement
    // text.
    QCOMPARE(q.params, QVariantList{1});
    auto rs = m_db->select(q.sql, q.params);
    QVERIFY(rs);
    int n = 0;
    for (; !rs->eof(); rs->moveNext())
        ++n;
    // Category 1 holds only the coin from 1801.
    QCOMPARE(n, 1);
}

void TestListQueries::changesThatLeaveCollectionRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<bool>("leaves");
    // clang-format off
    QTest::newRow("row colour") << "Coins" << QStringList{"rowColor"} << true;
    QTest::newRow("row colour, other case") << "coins" << QStringList{"ROWCOLOR"} << true;
    // Picture and thumbnail columns are not among the columns the list reads.
    QTest::newRow("pictures and thumbnails") << "Coins" << QStringList{"pBigFront", "pBigBack", "PhotoFrontvc", "PhotoBack"} << true;
    // One listed column among the changed ones is enough to make the result false.
    QTest::newRow("colour and year") << "Coins" << QStringList{"rowColor", "Year"} << false;
    QTest::newRow("category") << "Coins" << QStringList{"CatIndex"} << false;
    QTest::newRow("comments, other case") << "Coins" << QStringList{"comments"} << false;
    QTest::newRow("each shown column") << "Coins" << QStringList{"RowID", "Mint", "Quantity", "Grade", "Cost", "EstValue"} << false;
    // No columns given means rows were added or deleted; on Coins that touches the collection.
    QTest::newRow("coins added or deleted") << "Coins" << QStringList{} << false;
    QTest::newRow("wish list") << "WishList" << QStringList{"Year"} << true;
    // WishList changes of any kind, deletions included, never touch the collection's rows.
    QTest::newRow("wish list rows deleted") << "WishList" << QStringList{} << true;
    // The same holds for another table that does not feed the collection list.
    QTest::newRow("search statistics") << "SearchStats" << QStringList{} << true;
    // clang-format on
}

void TestListQueries::changesThatLeaveCollectionRows()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(bool, leaves);
    QCOMPARE(ListQueries::leavesCollectionRows(table, columns), leaves);
}

QTEST_GUILESS_MAIN(TestListQueries)
#include "tst_listqueries.moc"
