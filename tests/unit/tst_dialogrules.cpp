// The rules of the wish-list, search and coin-addition dialogs: the checks
// of a save, the year's selection, the coin-addition arithmetic, the rows
// they store, and adding, editing and loading against a real database.
#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "dialogs/CoinAddition.h"
#include "dialogs/SearchRecords.h"
#include "dialogs/WishListEntries.h"
#include "TestDatabases.h"

#include <cmath>
#include <limits>
#include <QTemporaryDir>
#include <QTest>

namespace C = CoinColumns;
using TestDatabases::column;

namespace {
// Largest and Smallest are the qint64 bounds; the coin-addition rows use them to show that results
// are clamped to the range and never wrap.
constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();
// Refused is the text each test trigger raises; a failed store is expected to carry it in its
// message, so the database's own error reaches StoreResult.message.
const QString Refused = QStringLiteral("refused by the test");
} // namespace

// The declaration lets QTest::addColumn and QFETCH carry std::optional<TextSelection> values in
// the selectDate rows.
Q_DECLARE_METATYPE(std::optional<TextSelection>)

class TestDialogRules : public QObject {
    Q_OBJECT
private slots:
    // QTest runs init before every test function, so each test starts with reset globals and a
    // database made again at the same path in its current form, and m_db is replaced by a new
    // connected CoinDatabase.
    void init();

    void wishListCheck_data();
    void wishListCheck();
    void searchCheck_data();
    void searchCheck();
    void selectDate_data();
    void selectDate();
    void coinAddition_data();
    void coinAddition();
    void countOfNumber_data();
    void countOfNumber();
    void countTextHasNoGrouping_data();
    void countTextHasNoGrouping();
    void categoryRowOfStoredIndex_data();
    void categoryRowOfStoredIndex();
    void coinTypeRowOfStoredType_data();
    void coinTypeRowOfStoredType();

    void wishListRecords();
    void searchRecords();

    void wishListAddThenEdit();
    void wishListEditWithoutCategoryKeepsIt();
    void wishListFailures_data();
    void wishListFailures();
    void wishListLoad_data();
    void wishListLoad();
    void searchAddThenEdit();
    void searchFailures_data();
    void searchFailures();
    void searchLoad_data();
    void searchLoad();

private:
    // The file lies in m_dir, which lives as long as the test object, so every test function
    // reuses the same file name.
    QString path() const { return m_dir.filePath(QStringLiteral("rules.rdb2")); }
    QTemporaryDir m_dir;
    // A unique_ptr lets init drop the previous connection and open a new one for each test.
    std::unique_ptr<CoinDatabase> m_db;
};

void TestDialogRules::init()
{
    Module1::ResetGlobals();
    TestDatabases::make(path(), TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(path());
    QVERIFY(m_db->connect());
}

// ------------------------------------------------------------------ checks

void TestDialogRules::wishListCheck_data()
{
    // A categoryRow of -1 means no category is chosen, and an empty message means the save passes
    // its check.
    QTest::addColumn<int>("categoryRow");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message");
    const QString category = QStringLiteral("Please choose a category.");
    const QString year = QStringLiteral("Please enter a year between 0 and 3000");
    // clang-format off
    QTest::newRow("no category") << -1 << "1950" << category;
    QTest::newRow("no category tested before a bad year") << -1 << "3001" << category;
    // The year range is 0 to 3000 inclusive at both ends, shown by row 0 with year 0 and row 72
    // (the last of 73 categories) with year 3000.
    QTest::newRow("first category, year 0") << 0 << "0" << "";
    QTest::newRow("last category, year 3000") << 72 << "3000" << "";
    QTest::newRow("year 3001") << 3 << "3001" << year;
    QTest::newRow("year -1") << 3 << "-1" << year;
    // The year is compared as a number, so a fraction just outside the range, 3000.5 or -0.01,
    // fails.
    QTest::newRow("year just above 3000") << 3 << "3000.5" << year;
    QTest::newRow("year just below 0") << 3 << "-0.01" << year;
    // The year text is read by its leading number: empty text and letters count as 0 and pass, and
    // "1999, Comments=x" counts as 1999.
    QTest::newRow("empty year counts as 0") << 3 << "" << "";
    QTest::newRow("letters count as 0") << 3 << "abc" << "";
    QTest::newRow("leading number with words") << 3 << "1999, Comments=x" << "";
    // "1e30" is read in exponent form as a number far above 3000.
    QTest::newRow("huge year") << 3 << "1e30" << year;
    // clang-format on
}

void TestDialogRules::wishListCheck()
{
    QFETCH(int, categoryRow);
    QFETCH(QString, year);
    QFETCH(QString, message);
    // Mint "D" and empty comments are the same in every row, so only the category row and the year
    // decide the message.
    QCOMPARE(WishListEntries::check(WishListEntry{categoryRow, year, QStringLiteral("D"), QString()}), message);
}

void TestDialogRules::searchCheck_data()
{
    // The search check tests the description first and then both counts against 0 to 2000000000
    // inclusive.
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("message");
    const QString description = QStringLiteral("Please enter a search description.");
    const QString quantity = QStringLiteral("Please enter a quantity between 0 and 2000000000.");
    // clang-format off
    QTest::newRow("empty description tested before a bad count") << "" << "-5" << "1" << description;
    // Only an empty description fails, so one made of blanks passes.
    QTest::newRow("description of blanks passes") << "  " << "1" << "1" << "";
    QTest::newRow("both counts 0") << "Roll" << "0" << "0" << "";
    QTest::newRow("both counts 2000000000") << "Roll" << "2000000000" << "2000000000" << "";
    // The counts are compared as numbers, so 2000000000.5 is above the top, while a fraction
    // inside the range, such as 12.5, passes.
    QTest::newRow("searched just above the top") << "Roll" << "2000000000.5" << "1" << quantity;
    QTest::newRow("searched 2000000001") << "Roll" << "2000000001" << "1" << quantity;
    QTest::newRow("searched below 0") << "Roll" << "-1" << "1" << quantity;
    QTest::newRow("found below 0") << "Roll" << "10" << "-0.5" << quantity;
    QTest::newRow("found far above the top") << "Roll" << "10" << "3e9" << quantity;
    QTest::newRow("searched with a fraction") << "Roll" << "12.5" << "1" << "";
    QTest::newRow("empty texts count as 0") << "Roll" << "" << "" << "";
    // Counts are read by their leading number, so "1,500" counts as 1, and empty text or letters
    // count as 0.
    QTest::newRow("thousands comma counts the digits before it") << "Roll" << "10" << "1,500" << "";
    QTest::newRow("letters count as 0") << "Roll" << "many" << "few" << "";
    // clang-format on
}

void TestDialogRules::searchCheck()
{
    QFETCH(QString, description);
    QFETCH(QString, searched);
    QFETCH(QString, found);
    QFETCH(QString, message);
    // The coin type is fixed at 0 because the check does not look at it.
    QCOMPARE(SearchRecords::check(SearchRecord{description, searched, found, 0}), message);
}

// -------------------------------------------------------- the year's digits

void TestDialogRules::selectDate_data()
{
    // An empty optional expects SelectDate to give no selection, so the edit's current selection
    // is left as it is.
    QTest::addColumn<QString>("year");
    QTest::addColumn<std::optional<TextSelection>>("selection");
    auto sel = [](int start, int length) { return std::optional<TextSelection>(TextSelection{start, length}); };
    // clang-format off
    QTest::newRow("empty: selection left alone") << "" << std::optional<TextSelection>();
    // The rows show the rule: the selection always runs to the end of the text and covers the
    // trailing run of 9s plus the one character before it. It is capped at four characters and at
    // the whole text. For example, 1899 has two trailing 9s, so the selection has length 3 and
    // starts at 1.
    QTest::newRow("1964 selects 4") << "1964" << sel(3, 1);
    QTest::newRow("1969 selects 69") << "1969" << sel(2, 2);
    QTest::newRow("2009 selects 09") << "2009" << sel(2, 2);
    QTest::newRow("1899 selects 899") << "1899" << sel(1, 3);
    QTest::newRow("1999 selects all") << "1999" << sel(0, 4);
    QTest::newRow("5 selects all") << "5" << sel(0, 1);
    QTest::newRow("19 selects all") << "19" << sel(0, 2);
    QTest::newRow("199 selects all") << "199" << sel(0, 3);
    // Texts of only nines have no character before the run, so the whole text is selected, up to
    // four characters.
    QTest::newRow("9: nines only, whole text") << "9" << sel(0, 1);
    QTest::newRow("99: nines only, whole text") << "99" << sel(0, 2);
    QTest::newRow("999: nines only, whole text") << "999" << sel(0, 3);
    QTest::newRow("9999: four characters") << "9999" << sel(0, 4);
    QTest::newRow("19999: last four") << "19999" << sel(1, 4);
    QTest::newRow("999999: last four") << "999999" << sel(2, 4);
    // The character before the nines may be a letter: "196a" has no nines and selects "a", and
    // "c99" selects all three characters.
    QTest::newRow("ends in a letter: that letter") << "196a" << sel(3, 1);
    QTest::newRow("letter before the nines") << "c99" << sel(0, 3);
    // clang-format on
}

void TestDialogRules::selectDate()
{
    QFETCH(QString, year);
    QFETCH(std::optional<TextSelection>, selection);
    const auto actual = WishListEntries::SelectDate(year);
    QCOMPARE(actual.has_value(), selection.has_value());
    if (selection) {
        QCOMPARE(actual->start, selection->start);
        QCOMPARE(actual->length, selection->length);
        // Every selection must start inside the text and end exactly at its end.
        QVERIFY(actual->start >= 0 && actual->start + actual->length == year.size());
    }
}

// ------------------------------------------------------ coin addition

void TestDialogRules::coinAddition_data()
{
    // CoinAddition::add adds the typed number to the count. The sum is truncated toward zero and
    // clamped to the qint64 range, and text is read by its leading number as in the checks.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("expected");
    // clang-format off
    QTest::newRow("empty adds nothing") << qint64(10) << "" << qint64(10);
    QTest::newRow("letters add nothing") << qint64(10) << "coins" << qint64(10);
    QTest::newRow("number then words") << qint64(10) << "5 coins" << qint64(15);
    QTest::newRow("10 - 3") << qint64(10) << "-3" << qint64(7);
    QTest::newRow("2 - 5 goes below zero") << qint64(2) << "-5" << qint64(-3);
    // The fraction is dropped from the sum, not from the typed number. For example, 10 - 2.5 = 7.5
    // gives 7, and -3 + 0.5 = -2.5 gives -2.
    QTest::newRow("10 + 2.7: the sum's fraction dropped") << qint64(10) << "2.7" << qint64(12);
    QTest::newRow("10 - 2.5") << qint64(10) << "-2.5" << qint64(7);
    QTest::newRow("0 + 0.9") << qint64(0) << "0.9" << qint64(0);
    QTest::newRow("0 - 0.9: toward zero") << qint64(0) << "-0.9" << qint64(0);
    QTest::newRow("-3 + 0.5: toward zero") << qint64(-3) << "0.5" << qint64(-2);
    QTest::newRow("-3 - 0.5") << qint64(-3) << "-0.5" << qint64(-3);
    QTest::newRow("largest + 1 stays largest") << Largest << "1" << Largest;
    QTest::newRow("largest - 1 is exact") << Largest << "-1" << Largest - 1;
    QTest::newRow("smallest - 1 stays smallest") << Smallest << "-1" << Smallest;
    // Smallest + 0.5 is -2^63 + 0.5, and truncating toward zero gives Smallest + 1.
    QTest::newRow("smallest + 0.5") << Smallest << "0.5" << Smallest + 1;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. The exact result shows the count
    // is not rounded through a double when the typed number is added.
    QTest::newRow("above 2^53 + a half is exact") << qint64(9007199254740993) << "0.5" << qint64(9007199254740993);
    QTest::newRow("huge typed number") << qint64(0) << "1e30" << Largest;
    QTest::newRow("huge negative typed number") << qint64(0) << "-1e30" << Smallest;
    // A typed number beyond the range of a double still clamps to Largest rather than reading as
    // 0.
    QTest::newRow("typed number too large to read") << qint64(5) << "1e400" << Largest;
    // 2^63 itself is above qint64, yet -5 + 2^63 gives 2^63 - 5 = Largest - 4. The typed number is
    // therefore not clamped before the sum is taken.
    QTest::newRow("2^63 brought back by a negative count") << qint64(-5) << "9223372036854775808" << Largest - 4;
    QTest::newRow("-2^63 and a positive count") << qint64(5) << "-9223372036854775808" << Smallest + 5;
    QTest::newRow("below -2^63 with a small count") << qint64(10) << "-9.3e18" << Smallest;
    // Largest - 9.3e18 = 9223372036854775807 - 9300000000000000000 = -76627963145224193, which is
    // back inside the range. With a count of only 10, the same typed number leaves the sum below
    // -2^63, so that row gives Smallest.
    QTest::newRow("below -2^63 with a large count") << Largest << "-9.3e18" << qint64(-76627963145224193); // largest - 9.3e18
    // clang-format on
}

void TestDialogRules::coinAddition()
{
    QFETCH(qint64, count);
    QFETCH(QString, typed);
    QFETCH(qint64, expected);
    QCOMPARE(CoinAddition::add(count, typed), expected);
}

void TestDialogRules::countOfNumber_data()
{
    // countOf truncates a double toward zero, clamps it to the qint64 range, and maps NaN to 0.
    QTest::addColumn<double>("number");
    QTest::addColumn<qint64>("count");
    // clang-format off
    QTest::newRow("fraction dropped") << 12.9 << qint64(12);
    QTest::newRow("negative fraction toward zero") << -12.9 << qint64(-12);
    QTest::newRow("zero") << 0.0 << qint64(0);
    // As a double, 2^63 is one above Largest and clamps to it, while -2^63 is exactly Smallest.
    QTest::newRow("2^63 is beyond") << 9223372036854775808.0 << Largest;
    QTest::newRow("-2^63 is the smallest") << -9223372036854775808.0 << Smallest;
    QTest::newRow("huge") << 1e30 << Largest;
    QTest::newRow("huge negative") << -1e30 << Smallest;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << Largest;
    QTest::newRow("not a number") << std::nan("") << qint64(0);
    // clang-format on
}

void TestDialogRules::countOfNumber()
{
    QFETCH(double, number);
    QFETCH(qint64, count);
    QCOMPARE(CoinAddition::countOf(number), count);
}

void TestDialogRules::countTextHasNoGrouping_data()
{
    // countText writes the count with no grouping separators, and countOfText must read each text
    // back to the same count, including Smallest with its sign.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("minus three") << qint64(-3) << "-3";
    QTest::newRow("no thousands separator") << qint64(1234567) << "1234567";
    QTest::newRow("smallest") << Smallest << "-9223372036854775808";
    // clang-format on
}

void TestDialogRules::countTextHasNoGrouping()
{
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(CoinAddition::countText(count), text);
    QCOMPARE(CoinAddition::countOfText(text), count);
}

// ------------------------------------------------- stored values to rows

void TestDialogRules::categoryRowOfStoredIndex_data()
{
    // The stored CatIndex is 1-based. Its row is the number minus 1, and only rows 0 to 72 exist
    // for 73 categories. Anything outside that range, empty text, 0, negatives and letters all
    // give -1.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("category 5 is row 4") << "5" << 4;
    QTest::newRow("first category") << "1" << 0;
    QTest::newRow("last category") << "73" << 72;
    QTest::newRow("beyond the last: no row") << "74" << -1;
    QTest::newRow("empty: no row") << "" << -1;
    QTest::newRow("0: no row") << "0" << -1;
    QTest::newRow("not a number: no row") << "abc" << -1;
    QTest::newRow("negative: no row") << "-3" << -1;
    // A fraction is truncated, so "5.7" gives row 4 and "1.9" gives row 0.
    QTest::newRow("fraction truncated") << "5.7" << 4;
    QTest::newRow("1.9 minus 1 truncated") << "1.9" << 0;
    // clang-format on
}

void TestDialogRules::categoryRowOfStoredIndex()
{
    QFETCH(QString, stored);
    QFETCH(int, row);
    // The 73 passed is the number of categories, so "73" is the last valid index.
    QCOMPARE(WishListEntries::categoryRowOf(stored, 73), row);
}

void TestDialogRules::coinTypeRowOfStoredType_data()
{
    // The stored coin type is its row, from 0 to 6. Empty or non-numeric text is row 0, named
    // Unknown in the rows, a fraction is truncated, and any other number gives -1.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("empty is Unknown") << "" << 0;
    QTest::newRow("not a number is Unknown") << "x" << 0;
    QTest::newRow("Dime") << "3" << 3;
    QTest::newRow("Dollar") << "6" << 6;
    QTest::newRow("fraction truncated") << "2.9" << 2;
    QTest::newRow("7: no such type") << "7" << -1;
    QTest::newRow("negative: no such type") << "-1" << -1;
    // clang-format on
}

void TestDialogRules::coinTypeRowOfStoredType()
{
    QFETCH(QString, stored);
    QFETCH(int, row);
    QCOMPARE(SearchRecords::coinTypeRowOf(stored), row);
}

void TestDialogRules::wishListRecords()
{
    // Category row 4 is expected to be stored as CatIndex 5.
    const WishListEntry entry{4, QStringLiteral("1916"), QStringLiteral("D"), QStringLiteral("full bands")};
    const FieldValues added = WishListEntries::newRecord(entry, QStringLiteral("key"));
    // newRecord lists RowID, CatIndex, Year, Mint and Comments in that order, with the given key
    // as RowID.
    QCOMPARE(added.size(), 5);
    QCOMPARE(added.at(0), qMakePair(C::RowID, QVariant(QStringLiteral("key"))));
    QCOMPARE(added.at(1).first, C::CatIndex);
    // CatIndex is held as an int, so it is bound as a number and not as text.
    QCOMPARE(added.at(1).second.typeId(), QMetaType::Int); // a number, not text
    QCOMPARE(added.at(1).second.toInt(), 5);
    QCOMPARE(added.at(2), qMakePair(C::Year, QVariant(QStringLiteral("1916"))));
    QCOMPARE(added.at(3), qMakePair(C::Mint, QVariant(QStringLiteral("D"))));
    QCOMPARE(added.at(4), qMakePair(C::Comments, QVariant(QStringLiteral("full bands"))));

    // With false, changes leaves CatIndex out and starts at Year. With true, CatIndex comes first,
    // making four fields.
    FieldValues edited = WishListEntries::changes(entry, false);
    QCOMPARE(edited.size(), 3);
    QCOMPARE(edited.at(0).first, C::Year);
    edited = WishListEntries::changes(entry, true);
    QCOMPARE(edited.size(), 4);
    QCOMPARE(edited.at(0), qMakePair(C::CatIndex, QVariant(5)));
}

void TestDialogRules::searchRecords()
{
    // The coin type 3 is stored as the text "3" in the CoinType field.
    const SearchRecord record{QStringLiteral("Bank roll"), QStringLiteral("40"), QStringLiteral("2"), 3};
    const FieldValues added = SearchRecords::newRecord(record, QStringLiteral("key"));
    const FieldValues expected{{C::RowID, QStringLiteral("key")},
                               {C::Description, QStringLiteral("Bank roll")},
                               {C::Searched, QStringLiteral("40")},
                               {C::Found, QStringLiteral("2")},
                               {C::CoinType, QStringLiteral("3")}};
    QCOMPARE(added, expected);
    // changes is newRecord without the RowID. With a coin type of -1, mid(1, 3) also drops
    // CoinType, so the stored value is kept.
    QCOMPARE(SearchRecords::changes(record), expected.mid(1));
    // A coin type the popup could not show is left as stored.
    SearchRecord unknownType = record;
    unknownType.coinType = -1;
    QCOMPARE(SearchRecords::changes(unknownType), expected.mid(1, 3));
}

// ------------------------------------------------- against a database

void TestDialogRules::wishListAddThenEdit()
{
    // The comments hold both quote kinds, and the year is empty, to check that the text is stored
    // exactly as typed.
    WishListStore store(*m_db);
    const WishListEntry entry{4, QString(), QStringLiteral("S"), QStringLiteral("O'Brien's \"hoard\"")};
    const StoreResult added = store.add(entry);
    QVERIFY2(added.ok, qPrintable(added.message));
    // A successful add reports one changed row and makes a key of 128 characters.
    QCOMPARE(added.rowsChanged, 1);
    const QStringList ids = column(*m_db, QStringLiteral("SELECT RowID FROM WishList"));
    QCOMPARE(ids.size(), 1);
    const QString id = ids.first();
    QCOMPARE(id.size(), 128);
    // The empty year is stored as typed: empty text, not NULL.
    QCOMPARE(column(*m_db, QStringLiteral("SELECT quote(Year) || typeof(CatIndex) || CatIndex FROM WishList")),
             QStringList{QStringLiteral("''integer5")});

    // The year looks like an SQL assignment and the comments like a statement. Both must load back
    // unchanged, and the table must keep its single row with the same key.
    const WishListEntry changed{9, QStringLiteral("1999, Comments=x"), QStringLiteral("CC"),
                                QStringLiteral("it's'; DROP TABLE WishList; --")};
    const StoreResult edited = store.edit(id, changed, true);
    QVERIFY2(edited.ok, qPrintable(edited.message));
    QCOMPARE(edited.rowsChanged, 1);
    // load is given 73 categories, so the stored CatIndex 10 maps back to row 9.
    const WishListLoad loaded = store.load(id, 73);
    QCOMPARE(loaded.outcome, WishListLoad::Found);
    QCOMPARE(loaded.entry.categoryRow, 9);
    QCOMPARE(loaded.entry.year, changed.year);
    QCOMPARE(loaded.entry.mint, changed.mint);
    QCOMPARE(loaded.entry.comments, changed.comments);
    QCOMPARE(column(*m_db, QStringLiteral("SELECT RowID FROM WishList")), QStringList{id});

    // A second add with the same values is a second row with its own key.
    QVERIFY(store.add(entry).ok);
    // Two adds of the same values give two rows with different keys.
    const QStringList both = column(*m_db, QStringLiteral("SELECT RowID FROM WishList"));
    QCOMPARE(both.size(), 2);
    QVERIFY(both.at(0) != both.at(1));
}

void TestDialogRules::wishListEditWithoutCategoryKeepsIt()
{
    // The entry is stored with CatIndex 5.
    WishListStore store(*m_db);
    QVERIFY(store.add(WishListEntry{4, QStringLiteral("1916"), QString(), QString()}).ok);
    const QString id = column(*m_db, QStringLiteral("SELECT RowID FROM WishList")).first();
    // The popup shows row 0, but the user did not choose it.
    QVERIFY(store.edit(id, WishListEntry{0, QStringLiteral("1917"), QString(), QString()}, false).ok);
    QCOMPARE(column(*m_db, QStringLiteral("SELECT CatIndex || '/' || Year FROM WishList")),
             QStringList{QStringLiteral("5/1917")});
}

// "gone" edits a key that no row has.
void TestDialogRules::wishListFailures_data()
{
    QTest::addColumn<QString>("what");
    // clang-format off
    QTest::newRow("add refused") << "add";
    QTest::newRow("edit refused") << "edit";
    QTest::newRow("edit of an entry that is gone") << "gone";
    // clang-format on
}

void TestDialogRules::wishListFailures()
{
    QFETCH(QString, what);
    WishListStore store(*m_db);
    // This row has Mint P, so neither trigger fires. It is stored as category 1, year 1900.
    QVERIFY(store.add(WishListEntry{0, QStringLiteral("1900"), QStringLiteral("P"), QString()}).ok);
    const QString id = column(*m_db, QStringLiteral("SELECT RowID FROM WishList")).first();
    // The triggers abort only when the new Mint is 'X'. RAISE(ABORT) makes SQLite fail the
    // statement with Refused as its message.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER noAdd BEFORE INSERT ON WishList WHEN NEW.Mint = 'X' "
                                         "BEGIN SELECT RAISE(ABORT, '%1'); END")
                              .arg(Refused)));
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER noEdit BEFORE UPDATE ON WishList WHEN NEW.Mint = 'X' "
                                         "BEGIN SELECT RAISE(ABORT, '%1'); END")
                              .arg(Refused)));
    const WishListEntry refused{1, QStringLiteral("1901"), QStringLiteral("X"), QString()};
    StoreResult r;
    if (what == QLatin1String("add"))
        r = store.add(refused);
    else if (what == QLatin1String("edit"))
        r = store.edit(id, refused, true);
    else
        r = store.edit(QStringLiteral("no such key"), WishListEntry{1, QStringLiteral("1901"), QString(), QString()},
                       true);
    QVERIFY(!r.ok);
    // A failed store changes no rows, and only the missing key sets notFound.
    QCOMPARE(r.rowsChanged, 0);
    QCOMPARE(r.notFound, what == QLatin1String("gone"));
    // Only a refusal is expected to carry the database's message.
    if (!r.notFound)
        QVERIFY2(r.message.contains(Refused), qPrintable(r.message));
    // Nothing changed.
    QCOMPARE(column(*m_db, QStringLiteral("SELECT CatIndex || '/' || Year || '/' || Mint FROM WishList")),
             QStringList{QStringLiteral("1/1900/P")});
}

void TestDialogRules::wishListLoad_data()
{
    // storedCatIndex is written as text, and row is the categoryRow expected after loading.
    QTest::addColumn<QString>("storedCatIndex");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("found") << "7" << int(WishListLoad::Found) << 6;
    QTest::newRow("found, no category stored") << "" << int(WishListLoad::Found) << -1;
    // NotFound and Failed are expected to return a default entry, with row -1 and an empty year.
    QTest::newRow("not found") << "" << int(WishListLoad::NotFound) << -1;
    QTest::newRow("table unreadable") << "" << int(WishListLoad::Failed) << -1;
    // clang-format on
}

void TestDialogRules::wishListLoad()
{
    QFETCH(QString, storedCatIndex);
    QFETCH(int, outcome);
    QFETCH(int, row);
    QVERIFY(m_db->insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("k1")},
                                                      {C::CatIndex, storedCatIndex},
                                                      {C::Year, QStringLiteral("1883")},
                                                      {C::Mint, QStringLiteral("CC")},
                                                      {C::Comments, QStringLiteral("line 1\nline 2")}}));
    // Dropping the table makes the load fail. Its message is expected to hold SQLite's "no such
    // table" text, and only in that case.
    if (outcome == WishListLoad::Failed)
        QVERIFY(m_db->execute(QStringLiteral("DROP TABLE WishList")));
    const WishListLoad loaded =
        WishListStore(*m_db).load(outcome == WishListLoad::NotFound ? QStringLiteral("k2") : QStringLiteral("k1"), 73);
    QCOMPARE(int(loaded.outcome), outcome);
    QCOMPARE(loaded.entry.categoryRow, row);
    if (outcome == WishListLoad::Found) {
        QCOMPARE(loaded.entry.year, QStringLiteral("1883"));
        QCOMPARE(loaded.entry.mint, QStringLiteral("CC"));
        QCOMPARE(loaded.entry.comments, QStringLiteral("line 1\nline 2"));
    } else {
        QVERIFY(loaded.entry.year.isEmpty());
    }
    QCOMPARE(loaded.message.contains(QLatin1String("no such table")), outcome == WishListLoad::Failed);
}

void TestDialogRules::searchAddThenEdit()
{
    SearchStore store(*m_db);
    // The searched count has a fraction and the found count a thousands comma; check passes both.
    const SearchRecord record{QStringLiteral("Bank roll"), QStringLiteral("12.5"), QStringLiteral("1,500"), 0};
    QVERIFY(store.add(record).ok);
    const QString id = column(*m_db, QStringLiteral("SELECT RowID FROM SearchStats")).first();
    QCOMPARE(id.size(), 128);
    // Stored as typed: the fraction and the comma stay.
    QCOMPARE(column(*m_db, QStringLiteral("SELECT Searched || '|' || Found || '|' || CoinType FROM SearchStats")),
             QStringList{QStringLiteral("12.5|1,500|0")});

    // The description holds a quote and text shaped like an SQL assignment. The found count is
    // empty and the coin type is 5.
    const SearchRecord changed{QStringLiteral("Pat's roll', Found='999"), QStringLiteral("40.5"), QString(), 5};
    const StoreResult r = store.edit(id, changed);
    QVERIFY2(r.ok, qPrintable(r.message));
    const SearchLoad loaded = store.load(id);
    QCOMPARE(loaded.outcome, SearchLoad::Found);
    QCOMPARE(loaded.record.description, changed.description);
    QCOMPARE(loaded.record.searched, QStringLiteral("40.5"));
    // An empty found count loads back as empty text.
    QCOMPARE(loaded.record.found, QString());
    QCOMPARE(loaded.record.coinType, 5);
    // Editing kept the single row under the same key.
    QCOMPARE(column(*m_db, QStringLiteral("SELECT RowID FROM SearchStats")), QStringList{id});
}

void TestDialogRules::searchFailures_data()
{
    QTest::addColumn<QString>("what");
    // clang-format off
    QTest::newRow("add refused") << "add";
    QTest::newRow("edit refused") << "edit";
    QTest::newRow("edit of a record that is gone") << "gone";
    // clang-format on
}

void TestDialogRules::searchFailures()
{
    QFETCH(QString, what);
    SearchStore store(*m_db);
    QVERIFY(store.add(SearchRecord{QStringLiteral("Roll"), QStringLiteral("10"), QStringLiteral("1"), 2}).ok);
    const QString id = column(*m_db, QStringLiteral("SELECT RowID FROM SearchStats")).first();
    // One trigger is made for each statement kind, named noINSERT and noUPDATE. Each fires only
    // when the new Description is 'bad'.
    for (const char *when : {"INSERT", "UPDATE"})
        QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER no%1 BEFORE %1 ON SearchStats WHEN NEW.Description = "
                                             "'bad' BEGIN SELECT RAISE(ABORT, '%2'); END")
                                  .arg(QLatin1String(when), Refused)));
    const SearchRecord refused{QStringLiteral("bad"), QStringLiteral("1"), QStringLiteral("1"), 1};
    StoreResult r;
    if (what == QLatin1String("add"))
        r = store.add(refused);
    else if (what == QLatin1String("edit"))
        r = store.edit(id, refused);
    else
        r = store.edit(QStringLiteral("no such key"), SearchRecord{QStringLiteral("x"), {}, {}, 1});
    QVERIFY(!r.ok);
    QCOMPARE(r.notFound, what == QLatin1String("gone"));
    if (!r.notFound)
        QVERIFY2(r.message.contains(Refused), qPrintable(r.message));
    // After any failure the original row is unchanged.
    QCOMPARE(column(*m_db, QStringLiteral("SELECT Description || '|' || CoinType FROM SearchStats")),
             QStringList{QStringLiteral("Roll|2")});
}

void TestDialogRules::searchLoad_data()
{
    // storedType is the CoinType text written before loading, and row is the coinType expected
    // back.
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("found") << "4" << int(SearchLoad::Found) << 4;
    QTest::newRow("found, empty type is Unknown") << "" << int(SearchLoad::Found) << 0;
    QTest::newRow("found, type out of range") << "9" << int(SearchLoad::Found) << -1;
    // NotFound and Failed are expected to return a default record with coin type 0 and an empty
    // description.
    QTest::newRow("not found") << "4" << int(SearchLoad::NotFound) << 0;
    QTest::newRow("table unreadable") << "4" << int(SearchLoad::Failed) << 0;
    // clang-format on
}

void TestDialogRules::searchLoad()
{
    QFETCH(QString, storedType);
    QFETCH(int, outcome);
    QFETCH(int, row);
    QVERIFY(m_db->insertRecord(CoinTables::SearchStats, {{C::RowID, QStringLiteral("k1")},
                                                         {C::Description, QStringLiteral("Roll")},
                                                         {C::Searched, QStringLiteral("2500.5")},
                                                         {C::Found, QStringLiteral("3")},
                                                         {C::CoinType, storedType}}));
    if (outcome == SearchLoad::Failed)
        QVERIFY(m_db->execute(QStringLiteral("DROP TABLE SearchStats")));
    const SearchLoad loaded =
        SearchStore(*m_db).load(outcome == SearchLoad::NotFound ? QStringLiteral("k2") : QStringLiteral("k1"));
    QCOMPARE(int(loaded.outcome), outcome);
    QCOMPARE(loaded.record.coinType, row);
    if (outcome == SearchLoad::Found) {
        QCOMPARE(loaded.record.description, QStringLiteral("Roll"));
        QCOMPARE(loaded.record.searched, QStringLiteral("2500.5"));
        QCOMPARE(loaded.record.found, QStringLiteral("3"));
    } else {
        QVERIFY(loaded.record.description.isEmpty());
    }
    QCOMPARE(loaded.message.contains(QLatin1String("no such table")), outcome == SearchLoad::Failed);
}

QTEST_GUILESS_MAIN(TestDialogRules)
#include "tst_dialogrules.moc"
