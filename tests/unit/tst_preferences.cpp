// The preferences' rules and their save: renaming categories and putting the
// built-in names back, the groupings' add, delete and update with their
// MarkedList texts, loading the stored groups, and the save that replaces
// the categories and groupings in one transaction before any setting or
// global changes.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "preferences/PreferenceEdits.h"
#include "preferences/PreferencesStore.h"
#include "TestFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace C = CoinColumns;

namespace {
// One-character separator placed after every row number in a grouping's category text. For
// example, Gold's text in init() is 14, the mark, 16, the mark.
const QString M = QString(QChar(0x00BB)); // FieldMark

// Builds a fresh list from CreateCoinTypes so that tests can compare against the built-in names
// without touching Module1::gCoinTypes.
QStringList builtInNames()
{
    QStringList names;
    Categories::CreateCoinTypes(names);
    return names;
}

// Concatenates piece the given number of times; a count of zero or less gives an empty string.
// renameCategory_data uses it for a 100000-character name.
QString repeat(const QString &piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}
} // namespace

// FolderFixture provides setUpFolder, tearDownFolder and m_dir, the temporary folder that holds
// the database and the ini file of each test.
class TestPreferences : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void renameCategory_data();
    void renameCategory();
    void resetPutsTheBuiltInNamesBack_data();
    void resetPutsTheBuiltInNamesBack();

    void markedList_data();
    void markedList();
    void tickedRows_data();
    void tickedRows();
    void addGroup_data();
    void addGroup();
    void deleteGroup_data();
    void deleteGroup();
    void updateGroup_data();
    void updateGroup();
    void loadGroupsKeepsEveryRecord();
    void loadGroupsWithoutTheTable();
    void readGroupsForTheDialog_data();
    void readGroupsForTheDialog();

    void replaceCategoriesAndGroupings_data();
    void replaceCategoriesAndGroupings();
    void failedReplaceKeepsTheOldNamesAndGroups_data();
    void failedReplaceKeepsTheOldNamesAndGroups();

    void saveWritesTheDisplaySettings_data();
    void saveWritesTheDisplaySettings();
    void saveReloadsTheCategoryList();
    void failedSaveChangesNothing();
    void saveWithoutADatabase_data();
    void saveWithoutADatabase();

private:
    // Reads through the test's own connection m_db. It therefore sees only what the code under
    // test has committed, or what m_db itself has written.
    QStringList catNames() { return TestDatabases::column(*m_db, QStringLiteral("SELECT CatName FROM CoinCats")); }
    QStringList catIndexes() { return TestDatabases::column(*m_db, QStringLiteral("SELECT CatIndex FROM CoinCats")); }
    // Joins each Groupings row as name|cats and shows NULL as <null>. A NULL value and an empty
    // text therefore compare differently; "Silver|" means an empty, non-NULL grpCats.
    QStringList groupRows()
    {
        return TestDatabases::column(*m_db, QStringLiteral("SELECT coalesce(grpName, '<null>') || '|' || "
                                                           "coalesce(grpCats, '<null>') FROM Groupings"));
    }
    // Opens a new iniClass on the file each time. The value is therefore what was written to
    // m_ini, not what an in-memory copy holds.
    QString setting(const QString &section, const QString &key) const
    {
        QString value;
        iniClass(m_ini).GetPreference(section, key, value);
        return value;
    }

    QString m_path;
    QString m_ini;
    // Kept apart from Module1::CoinDB, which init() opens on the same file. PreferencesStore::save
    // works through the global, and these helpers check its results from outside.
    std::unique_ptr<CoinDatabase> m_db;
};

// Runs before every test function and every data row, so each case starts from the same folder,
// database, groups and globals.
void TestPreferences::init()
{
    setUpFolder();
    // Resets the global category list to the built-in names; the save tests compare it before and
    // after.
    Categories::CreateCoinTypes(Module1::gCoinTypes);
    m_path = m_dir->filePath(QStringLiteral("prefs.rdb2"));
    // Every new database gets the current layout. failedSaveChangesNothing shows that its CoinCats
    // starts with exactly the built-in names.
    TestDatabases::make(m_path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(m_path);
    QVERIFY(m_db->connect());
    // Starting groups that many tests assume: Gold with rows 14 and 16, then Notes with row 31, in
    // that order.
    QVERIFY(
        m_db->insertRecord(CoinTables::Groupings, {{C::grpName, QStringLiteral("Gold")},
                                                   {C::grpCats, QStringLiteral("14") + M + QStringLiteral("16") + M}}));
    QVERIFY(m_db->insertRecord(CoinTables::Groupings,
                               {{C::grpName, QStringLiteral("Notes")}, {C::grpCats, QStringLiteral("31") + M}}));
    // Only a path is set here and the file is not created. failedSaveChangesNothing depends on the
    // file still being absent after a failed save.
    m_ini = m_dir->filePath(QStringLiteral("coin2.ini"));
    Module1::myINI = std::make_unique<iniClass>(m_ini);
    // A second connection to the same file, used by PreferencesStore::save. saveWithoutADatabase
    // resets it to test the case with no database.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_path);
    QVERIFY(Module1::CoinDB->connect());
}

void TestPreferences::cleanup()
{
    // Destroys the test's connection before the folder is torn down. Module1::CoinDB is left for
    // the next init() to replace.
    m_db.reset();
    tearDownFolder();
}

// --------------------------------------------------------------- categories

void TestPreferences::renameCategory_data()
{
    // Each row gives the starting names, the row to rename, the typed text, whether the rename is
    // accepted and the list that should result.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("renamed");
    QTest::addColumn<QStringList>("expected");
    const QStringList three{"Colonial", "Half Cent", "Dime"};
    // clang-format off
    QTest::newRow("new name") << three << 1 << "Half Penny" << true << QStringList{"Colonial", "Half Penny", "Dime"};
    QTest::newRow("first row") << three << 0 << "Early" << true << QStringList{"Early", "Half Cent", "Dime"};
    QTest::newRow("last row") << three << 2 << "Ten Cents" << true << QStringList{"Colonial", "Half Cent", "Ten Cents"};
    QTest::newRow("same name still counts") << three << 1 << "Half Cent" << true << three;
    QTest::newRow("blanks kept as typed") << three << 1 << " Half " << true << QStringList{"Colonial", " Half ", "Dime"};
    QTest::newRow("name of another row") << three << 2 << "Colonial" << true << QStringList{"Colonial", "Half Cent", "Colonial"};
    QTest::newRow("apostrophe and mark") << three << 0 << "O'Brien's " + M << true << QStringList{"O'Brien's " + M, "Half Cent", "Dime"};
    QTest::newRow("very long name") << three << 0 << repeat("x", 100000) << true << QStringList{repeat("x", 100000), "Half Cent", "Dime"};
    // Refused cases: empty text, text of only whitespace (a tab counts), a row outside 0 to
    // size-1, and any row of an empty list. Each leaves the list unchanged.
    QTest::newRow("empty text") << three << 1 << "" << false << three;
    QTest::newRow("blanks only") << three << 1 << "   " << false << three;
    QTest::newRow("tab only") << three << 1 << "\t" << false << three;
    QTest::newRow("no row selected") << three << -1 << "Penny" << false << three;
    QTest::newRow("row below the first") << three << -2 << "Penny" << false << three;
    QTest::newRow("row beyond the last") << three << 3 << "Penny" << false << three;
    QTest::newRow("empty list") << QStringList() << 0 << "Penny" << false << QStringList();
    // clang-format on
}

void TestPreferences::renameCategory()
{
    QFETCH(QStringList, names);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, renamed);
    QFETCH(QStringList, expected);
    // The second member starts CatDirty as false, so after one rename the flag shows exactly
    // whether that rename was accepted.
    CategoryEdits edits{names, false};
    // rename reports acceptance, and the test expects CatDirty to equal that result.
    QCOMPARE(edits.rename(row, typed), renamed);
    QCOMPARE(edits.names, expected);
    QCOMPARE(edits.CatDirty, renamed);
    // A refused rename never clears what an earlier one set.
    edits.CatDirty = true;
    edits.rename(row, QStringLiteral(" "));
    QVERIFY(edits.CatDirty);
}

void TestPreferences::resetPutsTheBuiltInNamesBack_data()
{
    // Starting lists of different lengths and contents; reset must ignore all of them.
    QTest::addColumn<QStringList>("before");
    // clang-format off
    QTest::newRow("empty list") << QStringList();
    QTest::newRow("fewer rows") << QStringList{"One", "Two"};
    // More rows than the built-in list, so reset must drop the extra rows as well as rename the
    // rest.
    QTest::newRow("more rows") << (builtInNames() + QStringList{"Tokens", "Medals", "Errors"});
    QTest::newRow("renamed rows") << (QStringList{"Early"} + builtInNames().mid(1));
    QTest::newRow("already the built-in names") << builtInNames();
    // clang-format on
}

// reset replaces the whole list with the built-in names whatever it held before.
void TestPreferences::resetPutsTheBuiltInNamesBack()
{
    QFETCH(QStringList, before);
    CategoryEdits edits{before, false};
    edits.reset();
    // Fixed facts of the built-in list: 73 names, first Colonial, last Currency - Confederate.
    QCOMPARE(edits.names.size(), 73);
    QCOMPARE(edits.names.first(), QStringLiteral("Colonial"));
    QCOMPARE(edits.names.last(), QStringLiteral("Currency - Confederate"));
    // Positions 15 and 24 both hold Quarter Eagle, so the built-in list keeps duplicate names.
    QCOMPARE(edits.names.at(15), QStringLiteral("Quarter Eagle"));
    QCOMPARE(edits.names.at(24), QStringLiteral("Quarter Eagle"));
    QCOMPARE(edits.names, builtInNames());
    // CatDirty is set even when the list already held the built-in names.
    QVERIFY(edits.CatDirty);
}

// ---------------------------------------------------------------- groupings

void TestPreferences::markedList_data()
{
    // Each row gives the ticked row numbers and the grouping text markedList should build from
    // them.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("none ticked") << QList<int>() << "";
    QTest::newRow("row 0") << QList<int>{0} << "0" + M;
    QTest::newRow("rows 0 and 12") << QList<int>{0, 12} << "0" + M + "12" + M;
    // The text is sorted ascending whatever the input order. {72, 3, 40} gives 3, 40, 72, each
    // followed by the mark. A repeated row is written once, and no rows give an empty text.
    QTest::newRow("from the first row to the last") << QList<int>{72, 3, 40} << "3" + M + "40" + M + "72" + M;
    QTest::newRow("a row named twice") << QList<int>{5, 5} << "5" + M;
    // clang-format on
}

void TestPreferences::markedList()
{
    QFETCH(QList<int>, rows);
    QFETCH(QString, text);
    QCOMPARE(PreferenceRules::markedList(rows), text);
}

// Each row gives a grouping text, the number of categories and the rows tickedRows should return.
void TestPreferences::tickedRows_data()
{
    QTest::addColumn<QString>("grpCats");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<int>>("rows");
    // clang-format off
    QTest::newRow("empty") << "" << 73 << QList<int>();
    QTest::newRow("a mark alone") << M << 73 << QList<int>();
    QTest::newRow("rows 2 and 5") << "2" + M + "5" + M << 73 << QList<int>{2, 5};
    QTest::newRow("any order of the pieces") << "5" + M + "2" + M << 73 << QList<int>{2, 5};
    QTest::newRow("no mark after the last") << "2" + M + "5" << 73 << QList<int>{2, 5};
    QTest::newRow("row 0") << "0" + M << 73 << QList<int>{0};
    QTest::newRow("fraction cut toward zero") << "2.9" + M << 73 << QList<int>{2};
    QTest::newRow("negative fraction gives row 0") << "-0.5" + M << 73 << QList<int>{0};
    QTest::newRow("blanks around a number") << " 7 " + M << 73 << QList<int>{7};
    // Pieces are skipped when they are text, non-ASCII digits, negative, too large for a number,
    // or at or beyond rowCount. With rowCount 73, the pieces 73, 80 and 1 give only {1}. The
    // result is sorted with no repeats.
    QTest::newRow("text is skipped") << "gold" + M + "3" + M << 73 << QList<int>{3};
    QTest::newRow("other digits are skipped") << QString(QChar(0x0663)) + M + "3" + M << 73 << QList<int>{3};
    QTest::newRow("negative row is skipped") << "-1" + M + "4" + M << 73 << QList<int>{4};
    QTest::newRow("last row") << "72" + M << 73 << QList<int>{72};
    QTest::newRow("category gone, skipped") << "73" + M + "80" + M + "1" + M << 73 << QList<int>{1};
    QTest::newRow("huge number is skipped") << "99999999999999999999" + M + "1" + M << 73 << QList<int>{1};
    // With no categories every piece is out of range, so even row 0 is dropped.
    QTest::newRow("empty category list") << "0" + M << 0 << QList<int>();
    QTest::newRow("repeated row") << "4" + M + "4" + M << 73 << QList<int>{4};
    // clang-format on
}

void TestPreferences::tickedRows()
{
    QFETCH(QString, grpCats);
    QFETCH(int, rowCount);
    QFETCH(QList<int>, rows);
    QCOMPARE(PreferenceRules::tickedRows(grpCats, rowCount), rows);
}

void TestPreferences::addGroup_data()
{
    // row is the index that add returns: 2 for a third group after Gold and Notes, or -1 when
    // refused.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    // clang-format off
    QTest::newRow("new name") << "Silver" << 2;
    QTest::newRow("name in use") << "Gold" << 2;
    QTest::newRow("blanks kept") << " Proofs " << 2;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("blanks only") << "   " << -1;
    // clang-format on
}

void TestPreferences::addGroup()
{
    QFETCH(QString, typed);
    QFETCH(int, row);
    // Starts with two groups whose category texts match their names by position and with grpDirty
    // false. An accepted add shows up as the flag turning on.
    GroupingEdits edits{{"Gold", "Notes"}, {"14" + M, "31" + M}, false};
    QCOMPARE(edits.add(typed), row);
    if (row < 0) {
        // A refused add leaves the names unchanged and the flag off.
        QCOMPARE(edits.names, (QStringList{"Gold", "Notes"}));
        QVERIFY(!edits.grpDirty);
        return;
    }
    QCOMPARE(edits.names, (QStringList{"Gold", "Notes", typed}));
    // The new group has an empty category text, added at the same index as its name.
    QCOMPARE(edits.tempGroups, (QStringList{"14" + M, "31" + M, ""}));
    QVERIFY(edits.grpDirty);
    // Added twice: two groups of that name, each with its own categories.
    QCOMPARE(edits.add(typed), row + 1);
    // Updating the second copy changes only that row; the first copy keeps its empty text.
    QVERIFY(edits.update(row + 1, {1}));
    QCOMPARE(edits.tempGroups.mid(row), (QStringList{"", "1" + M}));
}

void TestPreferences::deleteGroup_data()
{
    // Each row gives the row to delete and the names and category texts that should remain.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("cats");
    // clang-format off
    QTest::newRow("first") << 0 << QStringList{"Notes", "Silver"} << QStringList{"31" + M, "9" + M};
    QTest::newRow("middle") << 1 << QStringList{"Gold", "Silver"} << QStringList{"14" + M, "9" + M};
    QTest::newRow("last") << 2 << QStringList{"Gold", "Notes"} << QStringList{"14" + M, "31" + M};
    // Indexes outside 0 to 2 are refused. Nothing is removed and grpDirty stays off.
    QTest::newRow("none selected") << -1 << QStringList{"Gold", "Notes", "Silver"} << QStringList{"14" + M, "31" + M, "9" + M};
    QTest::newRow("beyond the last") << 3 << QStringList{"Gold", "Notes", "Silver"} << QStringList{"14" + M, "31" + M, "9" + M};
    // clang-format on
}

void TestPreferences::deleteGroup()
{
    QFETCH(int, row);
    QFETCH(QStringList, names);
    QFETCH(QStringList, cats);
    GroupingEdits edits{{"Gold", "Notes", "Silver"}, {"14" + M, "31" + M, "9" + M}, false};
    // Deletion succeeds only for one of the three existing rows.
    const bool removed = row >= 0 && row < 3;
    QCOMPARE(edits.remove(row), removed);
    QCOMPARE(edits.names, names);
    QCOMPARE(edits.tempGroups, cats);
    QCOMPARE(edits.grpDirty, removed);

    // Deleting every group leaves none.
    while (edits.remove(0)) {
    }
    QVERIFY(edits.names.isEmpty());
    QVERIFY(edits.tempGroups.isEmpty());
}

void TestPreferences::updateGroup_data()
{
    // Each row gives the row to update, the ticked boxes and the category texts expected
    // afterwards.
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QStringList>("cats");
    // clang-format off
    QTest::newRow("ticks of the first") << 0 << QList<int>{0, 12} << QStringList{"0" + M + "12" + M, "31" + M};
    QTest::newRow("no box ticked keeps the group") << 1 << QList<int>() << QStringList{"14" + M, ""};
    // Row -1, or row 2 with only two groups, is refused and changes nothing.
    QTest::newRow("none selected") << -1 << QList<int>{3} << QStringList{"14" + M, "31" + M};
    QTest::newRow("beyond the last") << 2 << QList<int>{3} << QStringList{"14" + M, "31" + M};
    // clang-format on
}

void TestPreferences::updateGroup()
{
    QFETCH(int, row);
    QFETCH(QList<int>, ticked);
    QFETCH(QStringList, cats);
    GroupingEdits edits{{"Gold", "Notes"}, {"14" + M, "31" + M}, false};
    const bool updated = row >= 0 && row < 2;
    // update never changes names, and grpDirty turns on only when the row is in range.
    QCOMPARE(edits.update(row, ticked), updated);
    QCOMPARE(edits.tempGroups, cats);
    QCOMPARE(edits.names, (QStringList{"Gold", "Notes"}));
    QCOMPARE(edits.grpDirty, updated);
}

void TestPreferences::loadGroupsKeepsEveryRecord()
{
    // A record without a name in the middle does not hide those after it.
    QVERIFY(m_db->execute(QStringLiteral("INSERT INTO Groupings (grpName, grpCats) VALUES (NULL, ?)"),
                          {QStringLiteral("2") + M}));
    // A second record with a name but a NULL category list, and an apostrophe to check that the
    // quote survives.
    QVERIFY(m_db->execute(QStringLiteral("INSERT INTO Groupings (grpName, grpCats) VALUES (?, NULL)"),
                          {QStringLiteral("O'Neil's")}));
    // load returns the records in the order they were inserted. A NULL name or NULL category text
    // comes back as an empty string, and the result is not marked dirty.
    const GroupingEdits loaded = GroupingEdits::load(*m_db);
    QCOMPARE(loaded.names, (QStringList{"Gold", "Notes", "", "O'Neil's"}));
    QCOMPARE(loaded.tempGroups, (QStringList{"14" + M + "16" + M, "31" + M, "2" + M, ""}));
    QVERIFY(!loaded.grpDirty);
}

void TestPreferences::loadGroupsWithoutTheTable()
{
    // With the table gone, load gives empty lists instead of failing.
    QVERIFY(m_db->execute(QStringLiteral("DROP TABLE Groupings")));
    const GroupingEdits loaded = GroupingEdits::load(*m_db);
    QVERIFY(loaded.names.isEmpty());
    QVERIFY(loaded.tempGroups.isEmpty());
}

void TestPreferences::readGroupsForTheDialog_data()
{
    // Each row gives an SQL statement that a second connection runs first, and the message read
    // should give, or an empty message when reading succeeds.
    QTest::addColumn<QString>("other");   // what another connection does first
    QTest::addColumn<QString>("failure"); // "" when the groups are read (%1: the file)
    // clang-format off
    QTest::newRow("free") << "" << "";
    // A pending write lock still allows reads. An exclusive lock or a missing table makes read
    // fail with a message naming the file.
    QTest::newRow("write lock, reads allowed") << "BEGIN IMMEDIATE" << "";
    QTest::newRow("exclusive lock") << "BEGIN EXCLUSIVE" << "The coin database \"%1\" is in use by another program. Nothing was opened; try again when it is free.";
    QTest::newRow("table missing") << "DROP TABLE Groupings" << "The coin database \"%1\" could not be read: no such table: Groupings.";
    // clang-format on
}

void TestPreferences::readGroupsForTheDialog()
{
    QFETCH(QString, other);
    QFETCH(QString, failure);
    // A second connection, so its lock or dropped table affects m_db the way another program
    // would.
    CoinDatabase holder(m_path);
    QVERIFY(holder.connect());
    if (!other.isEmpty())
        QVERIFY(holder.execute(other));
    // Under the write lock this adds an uncommitted group. Because the group is rolled back before
    // load runs, read must not return it either.
    if (other == QLatin1String("BEGIN IMMEDIATE"))
        QVERIFY(holder.execute(QStringLiteral("INSERT INTO Groupings (grpName, grpCats) VALUES ('Later', '')")));
    QString message;
    const std::optional<GroupingEdits> read = GroupingEdits::read(*m_db, &message);
    // Releases a lock this test took. DROP TABLE ran outside a transaction and stays committed.
    if (holder.inTransaction())
        QVERIFY(holder.rollback());
    if (failure.isEmpty()) {
        QVERIFY(read);
        // A successful read must give the same names that load gives once the other connection has
        // let go.
        QCOMPARE(read->names, GroupingEdits::load(*m_db).names);
        QVERIFY(read->names.contains(QStringLiteral("Gold")));
        QVERIFY(message.isEmpty());
    } else {
        // No groups at all rather than none read: the dialog must not open.
        QVERIFY(!read);
        // On failure no GroupingEdits is returned at all, only the message, with %1 filled in from
        // the database path.
        QCOMPARE(message, failure.arg(m_path));
    }
    // Checked on every path: after read, m_db's busy timeout is back at its default value.
    QCOMPARE(m_db->busyTimeout(), CoinDatabase::DefaultBusyTimeoutMs);
}

// --------------------------------------------------------------------- save

void TestPreferences::replaceCategoriesAndGroupings_data()
{
    // Each flag chooses whether that part is passed; std::nullopt means the table is left
    // untouched.
    QTest::addColumn<bool>("withNames");
    QTest::addColumn<bool>("withGroups");
    // clang-format off
    QTest::newRow("nothing edited") << false << false;
    QTest::newRow("names only") << true << false;
    QTest::newRow("groupings only") << false << true;
    QTest::newRow("names and groupings") << true << true;
    // clang-format on
}

void TestPreferences::replaceCategoriesAndGroupings()
{
    QFETCH(bool, withNames);
    QFETCH(bool, withGroups);
    const QStringList oldNames = catNames();
    const QStringList oldGroups = groupRows();
    QStringList names = builtInNames();
    // An apostrophe in a name and an extra 74th name check that names are stored as given,
    // whatever their count.
    names[4] = QStringLiteral("Two Cents 'shield'");
    names << QStringLiteral("Tokens");
    // Two groups share a name, one of them with an empty category list. A third name contains SQL
    // text to check that names are written as data.
    const QList<Grouping> groups{{QStringLiteral("Silver"), QStringLiteral("9") + M + QStringLiteral("12") + M},
                                 {QStringLiteral("Silver"), QString()},
                                 {QStringLiteral("x'); DROP TABLE Coins; --"), QStringLiteral("0") + M}};
    const StoreResult r = PreferencesStore::replaceCategoriesAndGroupings(
        *m_db, withNames ? std::optional<QStringList>(names) : std::nullopt,
        withGroups ? std::optional<QList<Grouping>>(groups) : std::nullopt);
    QVERIFY2(r.ok, qPrintable(r.message));
    // No transaction is left open on m_db after the call.
    QVERIFY(!m_db->inTransaction());
    if (withNames) {
        QCOMPARE(catNames(), names);
        QStringList indexes;
        // CoinCats is rewritten with CatIndex from 1 up to the number of names, in list order, all
        // stored as integers.
        for (int i = 1; i <= names.size(); ++i)
            indexes << QString::number(i);
        QCOMPARE(catIndexes(), indexes);
        QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT DISTINCT typeof(CatIndex) FROM CoinCats")),
                 QStringList{"integer"});
    } else {
        QCOMPARE(catNames(), oldNames);
    }
    if (withGroups)
        QCOMPARE(groupRows(), (QStringList{"Silver|9" + M + "12" + M, "Silver|", "x'); DROP TABLE Coins; --|0" + M}));
    else
        QCOMPARE(groupRows(), oldGroups);
    // The SQL text in a group name did not drop the Coins table.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Coins'")),
             QStringList{"1"});
}

void TestPreferences::failedReplaceKeepsTheOldNamesAndGroups_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("a group refused") << "trigger" << "group refused";
    QTest::newRow("read-only database") << "readonly" << "readonly";
    QTest::newRow("database locked by another program")
        << "locked"
        << "prefs.rdb2\" is in use by another program. Nothing was changed; try again when it is free.";
    // clang-format on
}

void TestPreferences::failedReplaceKeepsTheOldNamesAndGroups()
{
    QFETCH(QString, failure);
    QFETCH(QString, message);
    const QStringList oldNames = catNames();
    const QStringList oldGroups = groupRows();
    std::unique_ptr<CoinDatabase> other;
    CoinDatabase *target = m_db.get();
    // The trigger lets the Good group in but aborts at Bad. The earlier writes must then be undone
    // together with the name change.
    if (failure == "trigger") {
        QVERIFY(
            m_db->execute(QStringLiteral("CREATE TRIGGER refuseGroup BEFORE INSERT ON Groupings "
                                         "WHEN NEW.grpName = 'Bad' BEGIN SELECT RAISE(ABORT, 'group refused'); END")));
    } else if (failure == "readonly") {
        other = std::make_unique<CoinDatabase>(m_path);
        // Connects read-only to the same file, so the first write fails.
        QVERIFY(other->connect(true));
        target = other.get();
    } else {
        // Another connection holds the write lock and keeps it.
        other = std::make_unique<CoinDatabase>(m_path);
        QVERIFY(other->connect());
        // The exclusive lock is kept during the replace, so the replace cannot start writing.
        QVERIFY(other->execute(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    const StoreResult r = PreferencesStore::replaceCategoriesAndGroupings(
        *target, QStringList{"Renamed"},
        QList<Grouping>{{QStringLiteral("Good"), QString()}, {QStringLiteral("Bad"), QString()}});
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    // A failed replace does not leave a transaction open on the connection it used.
    QVERIFY(!target->inTransaction());
    if (failure == "locked")
        QVERIFY(other->rollback());
    QCOMPARE(catNames(), oldNames);
    QCOMPARE(groupRows(), oldGroups);
}

void TestPreferences::saveWritesTheDisplaySettings_data()
{
    // Each row gives the colour and dollar-sign choice to save, and the text expected under
    // Color/AltGrid.
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("dollar");
    QTest::addColumn<QString>("hex");
    // clang-format off
    QTest::newRow("default colour, with $") << QColor(239, 255, 239) << true << "EFFFEF";
    QTest::newRow("black, without $") << QColor(0, 0, 0) << false << "0";
    QTest::newRow("pure blue") << QColor(0, 0, 255) << true << "FF";
    QTest::newRow("red 1, green 2, blue 3") << QColor(1, 2, 3) << false << "10203";
    QTest::newRow("white") << QColor(255, 255, 255) << true << "FFFFFF";
    QTest::newRow("see-through colour stores its channels") << QColor(16, 32, 48, 0) << true << "102030";
    // clang-format on
}

void TestPreferences::saveWritesTheDisplaySettings()
{
    QFETCH(QColor, color);
    QFETCH(bool, dollar);
    QFETCH(QString, hex);
    const QStringList coinTypes = Module1::gCoinTypes;
    const QStringList oldNames = catNames();
    const QStringList oldGroups = groupRows();
    // Both the category names and the groupings are std::nullopt, so only the display settings
    // change.
    const StoreResult r = PreferencesStore::save({color, dollar, std::nullopt, std::nullopt});
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(Module1::AltGridColor, color);
    QCOMPARE(Module1::UseDollarSign, dollar);
    QCOMPARE(setting(QStringLiteral("Color"), QStringLiteral("AltGrid")), hex);
    // The dollar-sign choice is stored as the text 1 or 0.
    QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("UseDollarSign")), dollar ? "1" : "0");
    // Nothing else was edited: the category list and the tables stay.
    QCOMPARE(Module1::gCoinTypes, coinTypes);
    QCOMPARE(catNames(), oldNames);
    QCOMPARE(groupRows(), oldGroups);
}

void TestPreferences::saveReloadsTheCategoryList()
{
    // Changing the first name, with an apostrophe, shows whether the global list was rebuilt from
    // the saved names.
    QStringList names = builtInNames();
    names[0] = QStringLiteral("Colonial 'early'");
    const StoreResult r =
        PreferencesStore::save({QColor(1, 2, 3), false, names, QList<Grouping>{{QStringLiteral("Early"), "0" + M}}});
    QVERIFY2(r.ok, qPrintable(r.message));
    // The reloaded global list has an empty first entry and then the names. Entry i therefore
    // holds the name whose CatIndex is i.
    QCOMPARE(Module1::gCoinTypes, QStringList{QString()} + names);
    QCOMPARE(catNames(), names);
    QCOMPARE(groupRows(), QStringList{"Early|0" + M});
}

void TestPreferences::failedSaveChangesNothing()
{
    // Values different from those saved, so any partial apply would show.
    Module1::AltGridColor = QColor(10, 20, 30);
    Module1::UseDollarSign = true;
    const QStringList coinTypes = Module1::gCoinTypes;
    // This trigger aborts every insert into Groupings, so the database part of save fails.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("CREATE TRIGGER refuseGroup BEFORE INSERT ON Groupings "
                                                    "BEGIN SELECT RAISE(ABORT, 'group refused'); END")));
    const StoreResult r = PreferencesStore::save(
        {QColor(1, 2, 3), false, QStringList{"Renamed"}, QList<Grouping>{{QStringLiteral("Any"), QString()}}});
    // The database write comes first; when it fails, the colour, the dollar sign, the category
    // list and the ini file all stay as they were.
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("group refused")), qPrintable(r.message));
    QCOMPARE(Module1::AltGridColor, QColor(10, 20, 30));
    QVERIFY(Module1::UseDollarSign);
    QCOMPARE(Module1::gCoinTypes, coinTypes);
    QVERIFY(!QFile::exists(m_ini)); // no setting was written
    // CoinCats still holds the built-in names from the new database, so the name change was rolled
    // back too.
    QCOMPARE(catNames(), builtInNames());
}

void TestPreferences::saveWithoutADatabase_data()
{
    // Whether names are passed, and whether save should then succeed without a database.
    QTest::addColumn<bool>("withNames");
    QTest::addColumn<bool>("ok");
    // clang-format off
    QTest::newRow("display only") << false << true;
    QTest::newRow("names edited") << true << false;
    // clang-format on
}

void TestPreferences::saveWithoutADatabase()
{
    QFETCH(bool, withNames);
    QFETCH(bool, ok);
    // Leaves save with no global database connection.
    Module1::CoinDB.reset();
    const StoreResult r =
        PreferencesStore::save({QColor(1, 2, 3), false,
                                withNames ? std::optional<QStringList>(QStringList{"A"}) : std::nullopt, std::nullopt});
    // Display settings alone are saved and written to the ini file. Passing names fails with a
    // message, and then nothing is applied or written.
    QCOMPARE(r.ok, ok);
    QCOMPARE(Module1::AltGridColor == QColor(1, 2, 3), ok);
    QCOMPARE(QFile::exists(m_ini), ok);
    if (!ok)
        QVERIFY(!r.message.isEmpty());
}

// Runs the tests without a GUI application object. The .moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
