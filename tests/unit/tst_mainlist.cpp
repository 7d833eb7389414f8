// The main list's state without a window: when the rows kept from the last
// "All" fill still hold, and that a fill shows what is stored either way.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "app/Startup.h"
#include "editor/CoinEditing.h"
#include "exchange/CoinImport.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainList.h"
#include "preferences/PreferencesStore.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestDatabases.h"

#include <limits>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace C = CoinColumns;
// Registers KeptRows as a metatype so that keptRowsState_data can carry it in its columns.
Q_DECLARE_METATYPE(MainList::KeptRows)

class TestMainList : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keptRowsFollowTheRule_data();
    void keptRowsFollowTheRule();
    void keptRowsState_data();
    void keptRowsState();
    void addedCoinsTakeTheirPlacesAsInAFullFill_data();
    void addedCoinsTakeTheirPlacesAsInAFullFill();
    void coinsAddedAfterAnyRowNumberListedOnce_data();
    void coinsAddedAfterAnyRowNumberListedOnce();
    void viewSwitchFillsBetweenItsSignals();
    void coinChangedRepaintsOnlyAListedRow();
    void listInUseKeepsItsRowsAndFillsLater_data();
    void listInUseKeepsItsRowsAndFillsLater();

private:
    // Every coin as the database gives it now, in the list's order.
    QVector<MainListModel::Row> stored();
    // Recreated in init, so every test function starts from a fresh database holding the same
    // three coins.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<MainListModel> m_model;
    // The list writes into the model it was given, so cleanup destroys the list before the model.
    std::unique_ptr<MainList> m_list;
    // RowIDs of the coins in categories 1, 2 and 3, with years 1901 to 1903, which is also their
    // order in the list.
    QStringList m_ids;
    // Filter row the list reads on each fill: 0 is All, and category n is row n + 2, so 3 means
    // category 1.
    int m_filter = 0;
};

void TestMainList::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Globals are reset before the new database is set, so nothing left by an earlier test
    // function carries over.
    Module1::ResetGlobals();
    const QString path = m_dir->filePath(QStringLiteral("list.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    Module1::CoinDB = std::make_unique<CoinDatabase>(path);
    QVERIFY(Module1::CoinDB->connect());
    Module1::myINI = std::make_unique<iniClass>(m_dir->filePath(QStringLiteral("coin2.ini")));
    // Category names come from the database just made, so the list and stored() use the same
    // names.
    QVERIFY(Categories::LoadCoinTypes(*Module1::CoinDB, Module1::gCoinTypes));
    m_ids = {TestDatabases::addCoin(*Module1::CoinDB, 1, QStringLiteral("1901")),
             TestDatabases::addCoin(*Module1::CoinDB, 2, QStringLiteral("1902")),
             TestDatabases::addCoin(*Module1::CoinDB, 3, QStringLiteral("1903"))};
    Module1::gViewType = ViewType::Collection;
    m_model = std::make_unique<MainListModel>();
    m_list = std::make_unique<MainList>(m_model.get());
    m_filter = 0;
    // The lambda reads m_filter at each call, so a test changes the filter by assigning m_filter
    // before fill or filterChanged.
    m_list->setFilterRowSource([this] { return m_filter; });
    m_list->loadFilterRows();
}

void TestMainList::cleanup()
{
    ParallelWork::Testing::failJob(0); // a test that failed half way leaves no fault behind
    // Release order: the list, then the model it writes to, then the globals holding the database,
    // and only then the directory with its file.
    m_list.reset();
    m_model.reset();
    Module1::ResetGlobals();
    m_dir.reset();
}

QVector<MainListModel::Row> TestMainList::stored()
{
    // Row 0 is All, and the last category is the highest index of gCoinTypes, so this reads every
    // coin the way a full collection fill does.
    const ListQuery all = ListQueries::forFilterRow(ListQueries::Table::Coins, 0, int(Module1::gCoinTypes.size()) - 1,
                                                    m_list->groupCats());
    // A failed read gives an empty vector, so the count comparisons fail instead of dereferencing
    // nothing.
    auto rows = CollectionReader::read(*Module1::CoinDB, all, Module1::gCoinTypes, Module1::UseDollarSign, {1});
    return rows ? *rows : QVector<MainListModel::Row>();
}

void TestMainList::keptRowsFollowTheRule_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("kept");
    // clang-format off
    QTest::newRow("nothing") << "nothing" << true;
    // A category fill replaces the shown rows but must leave the rows kept from the All fill in
    // place.
    QTest::newRow("a category's fill between") << "category fill" << true;
    QTest::newRow("wish-list entry added") << "wish" << true;
    QTest::newRow("row colour set") << "recolour" << true;
    QTest::newRow("listed column edited") << "edit" << false;
    QTest::newRow("coins deleted") << "delete" << false;
    // Removing an empty list of ids changes no coin, so the kept rows stay.
    QTest::newRow("nothing deleted") << "delete none" << true;
    QTest::newRow("coins imported") << "import" << false;
    // Saving the same preferences keeps the rows; the money format or a category name changes text
    // in the listed cells, so those rows must be read again.
    QTest::newRow("preferences saved unchanged") << "prefs same" << true;
    QTest::newRow("preferences: money format") << "prefs dollar" << false;
    QTest::newRow("preferences: category renamed") << "prefs names" << false;
    // Reading through another connection leaves the rows kept; writing through it does not.
    QTest::newRow("another connection reads") << "other reads" << true;
    QTest::newRow("another connection edits") << "other edits" << false;
    QTest::newRow("kept rows forgotten") << "forget" << false;
    // clang-format on
}

void TestMainList::keptRowsFollowTheRule()
{
    QFETCH(QString, event);
    QFETCH(bool, kept);
    CoinDatabase &db = *Module1::CoinDB;
    m_list->fill(ViewType::Collection);
    QCOMPARE(m_model->ListCount(), 3);
    // Right after a fill of All, the kept rows hold.
    QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Hold);

    CoinStore store(db);
    CoinDatabase other(db.databaseFile());
    QVERIFY(other.connect());
    // These values match the current colour and money format, and leave the other two unset, so
    // saving them changes nothing.
    const PreferenceValues same{Module1::AltGridColor, Module1::UseDollarSign, std::nullopt, std::nullopt};
    if (event == QLatin1String("category fill")) {
        // m_filter goes back to 0 below, so the final fill is All again.
        m_filter = 3; // category 1
        m_list->fill(ViewType::Collection);
        QCOMPARE(m_model->ListCount(), 1);
        m_filter = 0;
    } else if (event == QLatin1String("wish")) {
        QVERIFY(
            store.insert(CoinTables::WishList, {{C::RowID, QStringLiteral("w1")}, {C::Year, QStringLiteral("1")}}).ok);
    } else if (event == QLatin1String("recolour")) {
        // Only the row colour of all three coins changes, which the column rules leave out.
        QVERIFY(store.updateMany(CoinTables::Coins, m_ids, {{C::rowColor, QStringLiteral("&h00FF0000")}}).ok);
    } else if (event == QLatin1String("edit")) {
        QVERIFY(store.update(CoinTables::Coins, m_ids.at(0), {{C::Year, QStringLiteral("1801")}}).ok);
    } else if (event == QLatin1String("delete")) {
        QVERIFY(store.remove(CoinTables::Coins, {m_ids.at(1)}).ok);
    } else if (event == QLatin1String("delete none")) {
        QVERIFY(store.remove(CoinTables::Coins, {}).ok);
    } else if (event == QLatin1String("import")) {
        CoinImport::Mapping mapping;
        // Imports two lines with a default mapping, which adds coins.
        CoinImportRun run(db, QStringLiteral("1999\n2000\n"), QLatin1Char(','), mapping);
        QVERIFY(run.start());
        // Steps one line at a time until the import is done, then finishes it so the coins stay.
        while (!run.atEnd())
            QVERIFY(run.step(1));
        QVERIFY(run.finish());
    } else if (event == QLatin1String("prefs same")) {
        QVERIFY(PreferencesStore::save(same).ok);
    } else if (event == QLatin1String("prefs dollar")) {
        PreferenceValues values = same;
        values.useDollarSign = !values.useDollarSign;
        QVERIFY(PreferencesStore::save(values).ok);
    } else if (event == QLatin1String("prefs names")) {
        PreferenceValues values = same;
        QStringList names = Module1::gCoinTypes.mid(1);
        // The names drop the empty first entry; renaming the first one, category 1, changes a
        // listed cell.
        names[0] = QStringLiteral("Renamed");
        values.categoryNames = names;
        QVERIFY(PreferencesStore::save(values).ok);
    } else if (event == QLatin1String("other reads")) {
        QCOMPARE(TestDatabases::column(other, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"3"});
    } else if (event == QLatin1String("other edits")) {
        // Writes the third coin's Mint through a second connection, so the change does not come
        // through this list's store.
        QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Mint = ? WHERE RowID = ?"), {"S", m_ids.at(2)}));
    } else if (event == QLatin1String("forget")) {
        m_list->forgetKeptRows();
    } else {
        QVERIFY(event == QLatin1String("nothing"));
    }
    // Only Hold is compared, because the other cases may report Changed, Added or None.
    QCOMPARE(m_list->keptRows(db) == MainList::KeptRows::Hold, kept);

    // Kept or read again, the list then shows what is stored.
    m_list->fill(ViewType::Collection);
    // stored() reads every coin again and serves as the reference for the fill.
    const QVector<MainListModel::Row> truth = stored();
    QCOMPARE(m_model->ListCount(), truth.size());
    for (int r = 0; r < truth.size(); ++r) {
        // Column 0's tag carries the coin's RowID.
        QCOMPARE(m_model->CellTag(r, 0), truth.at(r).rowId());
        for (int c = 0; c < MainListModel::ColumnCount; ++c)
            QCOMPARE(m_model->Cell(r, c), truth.at(r).cells.text(c));
    }
    // After any fill of All, the kept rows hold again.
    QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Hold);
}

void TestMainList::keptRowsState_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<MainList::KeptRows>("state");   // what was stored since asked
    QTest::addColumn<MainList::KeptRows>("unasked"); // not asked (another program holds the file)
    using K = MainList::KeptRows;
    // clang-format off
    QTest::newRow("no fill yet") << "none" << K::None << K::None;
    // A fill of All keeps rows, and a later category fill leaves them kept.
    QTest::newRow("the whole collection filled") << "nothing" << K::Hold << K::Hold;
    QTest::newRow("a category filled after it") << "category fill" << K::Hold << K::Hold;
    // An addition through CoinStore reads as Added both when asked and when not; another program's
    // edit is seen only when the database is asked.
    QTest::newRow("a coin added through the store") << "add" << K::Added << K::Added;
    QTest::newRow("another program edits a coin") << "other edits" << K::Changed << K::Hold;
    // Changing the money format or a category name directly in the globals drops the kept rows
    // entirely.
    QTest::newRow("the money format switched") << "dollar" << K::None << K::None;
    QTest::newRow("a category renamed") << "rename" << K::None << K::None;
    // Kept rows belong to the file they were read from; asked about another file, the answer is
    // None.
    QTest::newRow("seen from another file") << "other file" << K::None << K::None;
    QTest::newRow("a database opened") << "opened" << K::None << K::None;
    // Compacting while the collection is shown fills it again and keeps the rows; compacting while
    // the searches are shown drops them.
    QTest::newRow("compacted on the collection: read and kept again") << "compacted" << K::Hold << K::Hold;
    QTest::newRow("compacted on the search statistics: gone") << "compacted on searches" << K::None << K::None;
    // clang-format on
}

void TestMainList::keptRowsState()
{
    QFETCH(QString, event);
    QFETCH(MainList::KeptRows, state);
    QFETCH(MainList::KeptRows, unasked);
    CoinDatabase &db = *Module1::CoinDB;
    // Never connected; it only supplies a different file to ask about.
    CoinDatabase otherFile(m_dir->filePath(QStringLiteral("other.rdb2")));
    // The no fill case skips this fill, so nothing is kept.
    if (event != QLatin1String("none"))
        m_list->fill(ViewType::Collection);
    if (event == QLatin1String("category fill")) {
        m_filter = 3; // category 1
        m_list->fill(ViewType::Collection);
        QCOMPARE(m_model->ListCount(), 1);
    } else if (event == QLatin1String("add")) {
        QVERIFY(
            CoinStore(db)
                .insert(CoinTables::Coins, {{C::RowID, QStringLiteral("added")}, {C::CatIndex, QStringLiteral("2")}})
                .ok);
    } else if (event == QLatin1String("other edits")) {
        CoinDatabase other(db.databaseFile());
        QVERIFY(other.connect());
        QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Mint = ? WHERE RowID = ?"), {"S", m_ids.at(2)}));
    } else if (event == QLatin1String("dollar")) {
        // Flips the global alone, without saving preferences.
        Module1::UseDollarSign = !Module1::UseDollarSign;
    } else if (event == QLatin1String("rename")) {
        Module1::gCoinTypes[1] = QStringLiteral("Renamed");
    } else if (event == QLatin1String("opened")) {
        m_list->databaseOpened();
    } else if (event == QLatin1String("compacted")) {
        m_list->databaseCompacted();
        QCOMPARE(m_model->ListCount(), 3);
    } else if (event == QLatin1String("compacted on searches")) {
        // Switching first makes the compaction happen while the searches are shown.
        m_list->switchTo(ViewType::Searches);
        m_list->databaseCompacted();
    }
    CoinDatabase &seenFrom = event == QLatin1String("other file") ? otherFile : db;
    // The call with false does not ask the database, and it runs before the asking call.
    QCOMPARE(m_list->keptRows(seenFrom, false), unasked);
    QCOMPARE(m_list->keptRows(seenFrom), state);
}

void TestMainList::addedCoinsTakeTheirPlacesAsInAFullFill_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("coins");
    // clang-format off
    QTest::newRow("import, years equal to kept ones") << "import" << 3;
    QTest::newRow("import, years of every kind") << "import odd years" << 40;
    // Adding 700 to CollectionReader::ParallelThreshold puts the number of added coins past that
    // threshold.
    QTest::newRow("import of many, several readers") << "import" << int(CollectionReader::ParallelThreshold) + 700;
    QTest::newRow("import after rows were hidden and painted in colour") << "hide, import" << 5;
    QTest::newRow("two imports") << "import twice" << 30;
    // The import is never finished, so the full fill afterwards finds no added coins: 23 rows.
    QTest::newRow("import taken back") << "import failed" << 30;
    // Categories 1 and 3, with years in the 1800s and 2000s, place every added coin before or
    // after all kept rows.
    QTest::newRow("import, every coin before the kept ones") << "import before" << 40;
    QTest::newRow("import, every coin after the kept ones") << "import after" << 40;
    QTest::newRow("one coin added") << "add" << 1;
    // No coins imported, so nothing is added and the Added check below is skipped.
    QTest::newRow("nothing added") << "import none" << 0;
    // clang-format on
}

void TestMainList::addedCoinsTakeTheirPlacesAsInAFullFill()
{
    QFETCH(QString, event);
    QFETCH(int, coins);
    CoinDatabase &db = *Module1::CoinDB;
    // More kept coins, some of them with equal categories and years.
    for (int i = 0; i < 20; ++i)
        TestDatabases::addCoin(db, 1 + i % 3, QString::number(1900 + i % 4), QStringLiteral("D"));
    // The 20 coins cycle through categories 1 to 3 and years 1900 to 1903; with the three from
    // init they make 23 rows.
    m_list->fill(ViewType::Collection);
    QCOMPARE(m_model->ListCount(), 23);
    // A kept row's text, to tell rows moved from rows read again.
    const QString keptId = m_model->CellTag(7, 0);
    // Keeps the storage pointer, not the text: the same pointer after the next fill shows the row
    // was moved, not read again.
    const char *keptText = m_model->rowAt(7).cells.storage();

    // Years that are not plain numbers, which the added rows must sort exactly as a full fill
    // sorts them.
    const QStringList oddYears = {QStringLiteral("1902"),   QStringLiteral(""),       QStringLiteral("circa 1800"),
                                  QStringLiteral("1900.5"), QStringLiteral(" 1901 "), QStringLiteral("1e3"),
                                  QStringLiteral("0x10"),   QStringLiteral("-5"),     QStringLiteral("Ǆ 1903")};
    // Builds one CSV line per coin: a quoted year, a mint from M0 to M6 and a cost. For example,
    // when i is 3 and the event has neither before nor after, the year is 1900 + 3 % 5 = 1903 and
    // the line is "1903",M3,$13.50.
    auto importCoins = [&](int count, int category, bool finish) {
        QString text;
        for (int i = 0; i < count; ++i) {
            const int firstYear = event.contains(QLatin1String("before"))  ? 1800
                                  : event.contains(QLatin1String("after")) ? 2000
                                                                           : 1900;
            const QString year = event.contains(QLatin1String("odd")) ? oddYears.at(i % oddYears.size())
                                                                      : QString::number(firstYear + i % 5);
            text += QStringLiteral("\"%1\",M%2,$1%2.50\n").arg(year).arg(i % 7);
        }
        CoinImport::Mapping mapping;
        mapping.catIndex = category;
        mapping.mint = 1;
        mapping.cost = 2;
        mapping.estValue = CoinImport::Mapping::None;
        mapping.comments = 1;
        CoinImportRun run(db, text, QLatin1Char(','), mapping);
        QVERIFY(run.start());
        while (!run.atEnd())
            QVERIFY(run.step(500));
        // Leaving out finish is the taken-back case, so its coins never stay stored.
        if (finish)
            QVERIFY(run.finish());
    };
    if (event.startsWith(QLatin1String("hide"))) {
        // Rows 4 and 0 are removed and row 2 is recoloured in the model only; the fill that adds
        // coins must still match a full fill.
        m_model->RemoveRow(4);
        m_model->RemoveRow(0);
        m_model->SetCellTag(2, 1, QStringLiteral("&h0000FF00"));
    }
    if (event == QLatin1String("add")) {
        QVERIFY(CoinStore(db)
                    .insert(CoinTables::Coins, {{C::RowID, QStringLiteral("added")},
                                                {C::CatIndex, QStringLiteral("2")},
                                                {C::Year, QStringLiteral("1901")}})
                    .ok);
    } else if (event.contains(QLatin1String("import"))) {
        // Category 1 with 1800s years goes before the kept rows, category 3 with 2000s years goes
        // after them, and category 2 with 1900s years goes among them.
        const int category = event.contains(QLatin1String("before"))  ? 1
                             : event.contains(QLatin1String("after")) ? 3
                                                                      : 2;
        importCoins(coins, category, !event.contains(QLatin1String("failed")));
        // The second import goes into category 1, so two imports add 2 × coins.
        if (event.contains(QLatin1String("twice")))
            importCoins(coins, 1, true);
    }
    // A taken-back import and an empty import add nothing, so they skip the Added check.
    if (event != QLatin1String("import failed") && coins > 0)
        QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Added); // the kept rows lack the added coins

    m_list->fill(ViewType::Collection);
    // The rows after the kept ones were completed with the added coins.
    const QVector<MainListModel::Row> appended = m_model->rows();
    QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Hold);
    // The kept row is found by its RowID, wherever the added coins moved it.
    QCOMPARE(m_model->rowAt(m_model->rowOfRowID(keptId)).cells.storage(), keptText); // not read again
    // The oracle: every coin read again.
    m_list->forgetKeptRows();
    m_list->fill(ViewType::Collection);
    const QVector<MainListModel::Row> full = m_model->rows();
    // For example, two imports of 30 coins give 23 + 60 = 83 rows.
    QCOMPARE(full.size(), 23 + (event.contains(QLatin1String("failed"))  ? 0
                                : event.contains(QLatin1String("twice")) ? 2 * coins
                                                                         : coins));
    QCOMPARE(appended.size(), full.size());
    for (int r = 0; r < full.size(); ++r) {
        QCOMPARE(appended.at(r).rowId(), full.at(r).rowId());
        // Tags, the pending flag and the SQLite row number must match as well, not only the text.
        QCOMPARE(appended.at(r).tag1, full.at(r).tag1);
        QCOMPARE(appended.at(r).tag1Pending, full.at(r).tag1Pending);
        QCOMPARE(appended.at(r).sqlRowid, full.at(r).sqlRowid);
        for (int c = 0; c < MainListModel::ColumnCount; ++c)
            QCOMPARE(appended.at(r).cells.text(c), full.at(r).cells.text(c));
    }
}

void TestMainList::coinsAddedAfterAnyRowNumberListedOnce_data()
{
    QTest::addColumn<QList<qint64>>("rows"); // the row numbers the three coins are moved to; none: no coin left
    QTest::addColumn<int>("coins");          // added then, one by one
    // bottom is -2^63, the lowest row number SQLite can hold.
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // clang-format off
    QTest::newRow("after rows -2, -1 and 0") << QList<qint64>{-2, -1, 0} << 5;
    // The kept coins here have only negative row numbers, the lowest of them -2^63.
    QTest::newRow("after rows all negative, down to -2^63") << QList<qint64>{bottom, bottom / 2, -2} << 5;
    QTest::newRow("after rows all negative, the last -1") << QList<qint64>{bottom, -5, -1} << 1;
    // With no rows given, the table is emptied, so the list keeps nothing and every added coin is
    // new.
    QTest::newRow("into an empty table") << QList<qint64>{} << 5;
    // clang-format on
}

void TestMainList::coinsAddedAfterAnyRowNumberListedOnce()
{
    // Coins added as the coin editor adds them, after rows that SQLite (or
    // another program) numbered 0 and below, are read alone and listed once
    // each, as a full fill lists them.
    QFETCH(QList<qint64>, rows);
    QFETCH(int, coins);
    CoinDatabase &db = *Module1::CoinDB;
    // Empties the table for the into-an-empty-table case, so no coin is kept.
    if (rows.isEmpty())
        QVERIFY(db.execute(QStringLiteral("DELETE FROM Coins")));
    // Gives each of the three coins its listed row number, so every kept coin sits at 0 or below.
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET _rowid_ = ? WHERE RowID = ?"), {rows.at(i), m_ids.at(i)}));
    m_list->fill(ViewType::Collection);
    // The fill lists exactly the coins left, with their moved row numbers.
    QCOMPARE(m_model->ListCount(), rows.size());

    for (int i = 0; i < coins; ++i) {
        CoinInput input;
        // Each added coin uses category row 0, 1 or 2 in turn and its own year.
        input.categoryRow = i % 3;
        input.year = QString::number(1900 + i);
        QString rowId;
        QVERIFY(CoinEditing::addCoin(db, input, &rowId).ok);
    }
    QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Added); // the kept rows lack the added coins alone
    m_list->fill(ViewType::Collection);
    QStringList listed;
    for (int r = 0; r < m_model->ListCount(); ++r)
        listed << m_model->CellTag(r, 0);
    QStringList truth;
    for (const auto &row : stored())
        truth << row.rowId();
    // Every added coin is stored, beside the coins that were kept.
    QCOMPARE(truth.size(), rows.size() + coins);
    QCOMPARE(listed.size(), truth.size());
    // Same order and no duplicates: each added coin is listed exactly once.
    QCOMPARE(listed, truth);
    QCOMPARE(m_list->keptRows(db), MainList::KeptRows::Hold);
}

void TestMainList::viewSwitchFillsBetweenItsSignals()
{
    // One wish, so the wish view shows one row.
    QVERIFY(CoinStore(*Module1::CoinDB)
                .insert(CoinTables::WishList, {{C::RowID, QStringLiteral("w1")}, {C::Year, QStringLiteral("1")}})
                .ok);
    m_list->fill(ViewType::Collection);
    QStringList heard;
    // Each handler records the view and the row count at the moment its signal arrives.
    connect(m_list.get(), &MainList::aboutToSwitch, this,
            [&](int view) { heard << QStringLiteral("about %1 %2 rows").arg(view).arg(m_model->ListCount()); });
    connect(m_list.get(), &MainList::switched, this,
            [&](int view) { heard << QStringLiteral("switched %1 %2 rows").arg(view).arg(m_model->ListCount()); });
    m_list->switchTo(ViewType::WishList);
    // Switching views also sets the global view type.
    QCOMPARE(Module1::gViewType, int(ViewType::WishList));
    m_list->switchTo(0); // no such view: nothing happens
    m_list->switchTo(ViewType::Collection);
    // Leaving the collection for view 2 signals with 3 rows still shown and lands on the one wish;
    // coming back to view 1 signals with 1 row and lands on 3 rows. View 0 adds nothing.
    QCOMPARE(heard, QStringList({"about 2 3 rows", "switched 2 1 rows", "about 1 1 rows", "switched 1 3 rows"}));
}

void TestMainList::coinChangedRepaintsOnlyAListedRow()
{
    m_list->fill(ViewType::Collection);
    // Counts every dataChanged signal the model emits from here on.
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);
    // An id that is not listed repaints nothing.
    m_list->coinChanged(QStringLiteral("not listed"));
    QCOMPARE(changed.count(), 0);
    m_list->coinChanged(m_ids.at(1));
    QCOMPARE(changed.count(), 1);
    const int row = m_list->rowOf(m_ids.at(1));
    // Both corners of the changed range lie on that coin's row alone.
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
    QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
}

void TestMainList::listInUseKeepsItsRowsAndFillsLater_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("viewWhileInUse");
    QTest::addColumn<int>("rowsWhileInUse");
    QTest::addColumn<int>("viewAfter");
    QTest::addColumn<int>("rowsAfter");
    QTest::addColumn<bool>("checkFails"); // a check for the database runs out of memory meanwhile
    // The views are given as ints so that they fit the data columns.
    const int collection = ViewType::Collection, wishes = ViewType::WishList, searches = ViewType::Searches;
    // The other program adds a coin of category 1, a wish and a search.
    // clang-format off
    QTest::newRow("refill") << "refill" << collection << 3 << collection << 4 << false;
    // Category 1 then holds coin 1 and the other program's c4, which gives 2 rows.
    QTest::newRow("filter changed") << "filter" << collection << 3 << collection << 2 << false;
    QTest::newRow("one coin read again") << "coin" << collection << 3 << collection << 4 << false;
    // While the database is in use, the switch waits in the collection view; afterwards the wish
    // list shows the one new wish.
    QTest::newRow("switch to the wish list") << "wishes" << collection << 3 << wishes << 1 << false;
    QTest::newRow("switch to the searches") << "searches" << collection << 3 << searches << 1 << false;
    // The wish list is shown first; switching back uses the kept rows at once, and only the refill
    // on the second pass has to wait.
    QTest::newRow("switch to the kept collection") << "kept" << collection << 3 << collection << 4 << false;
    // A check meanwhile fails, but the outcome must be the same as for a plain refill.
    QTest::newRow("refill, a check failing meanwhile") << "refill" << collection << 3 << collection << 4 << true;
    // clang-format on
}

void TestMainList::listInUseKeepsItsRowsAndFillsLater()
{
    QFETCH(QString, action);
    QFETCH(int, viewWhileInUse);
    QFETCH(int, rowsWhileInUse);
    QFETCH(int, viewAfter);
    QFETCH(int, rowsAfter);
    QFETCH(bool, checkFails);
    ScriptedPrompts prompts;
    CoinDatabase &db = *Module1::CoinDB;
    m_list->fill(ViewType::Collection);
    // The kept case leaves the collection for an empty wish list so that the switch back can use
    // the kept rows.
    if (action == QLatin1String("kept")) {
        m_list->switchTo(ViewType::WishList);
        QCOMPARE(m_model->ListCount(), 0);
    } else {
        m_list->forgetKeptRows(); // what is shown must be read
    }
    const QStringList shownBefore = [this] {
        QStringList ids;
        for (int r = 0; r < m_model->ListCount(); ++r)
            ids << m_model->CellTag(r, 0);
        return ids;
    }();

    CoinDatabase other(db.databaseFile());
    QVERIFY(other.connect());
    // The other connection holds an exclusive transaction while it adds a coin, a wish and a
    // search, so the list finds the database in use until the commit.
    QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    QVERIFY(other.insertRecord(CoinTables::Coins, {{C::RowID, QStringLiteral("c4")}, {C::CatIndex, 1}}));
    QVERIFY(other.insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("w1")}, {C::CatIndex, 1}}));
    QVERIFY(other.insertRecord(CoinTables::SearchStats, {{C::RowID, QStringLiteral("s1")}, {C::CoinType, 1}}));

    // The in-use message the list must show for this file, and show only once.
    const QString inUse = Startup::problemMessage(db.databaseFile(), Startup::DatabaseProblem::InUse);
    prompts.expectMessage(inUse);
    // Asked twice while the other program holds the database: told once.
    for (int twice = 0; twice < 2; ++twice) {
        // In the kept case, the first pass switches back using the kept rows and the second pass
        // refills, which must wait.
        if (action == QLatin1String("refill") || (action == QLatin1String("kept") && twice == 1)) {
            m_list->fill(m_list->view());
        } else if (action == QLatin1String("filter")) {
            m_filter = 3; // category 1
            m_list->filterChanged();
        } else if (action == QLatin1String("coin")) {
            m_list->updateCoinRow(m_ids.at(0));
        } else if (action == QLatin1String("wishes")) {
            m_list->switchTo(ViewType::WishList);
        } else if (action == QLatin1String("searches")) {
            m_list->switchTo(ViewType::Searches);
        } else if (action == QLatin1String("kept")) {
            m_list->switchTo(ViewType::Collection);
        }
        // While the database is in use, the view and rows stay as they were.
        QCOMPARE(Module1::gViewType, viewWhileInUse);
        QCOMPARE(m_model->ListCount(), rowsWhileInUse);
        // The kept case starts from the empty wish list, so there is nothing to compare with.
        if (action != QLatin1String("kept"))
            QCOMPARE(m_model->CellTag(0, 0), shownBefore.value(0));
        QVERIFY(m_list->waitingForDatabase());
    }
    QCOMPARE(prompts.messages(), QStringList{inUse});
    if (checkFails) {
        // A check that fails counts as the database still in use: it is made
        // again, and the list goes on waiting, told nothing new.
        ParallelWork::Testing::failJob(1);
        // Waits until a second check has started, which shows the failed check was made again, and
        // then stops forcing failures.
        QTRY_VERIFY(ParallelWork::Testing::jobsStarted() >= 2);
        ParallelWork::Testing::failJob(0);
        QVERIFY(m_list->waitingForDatabase());
        QCOMPARE(m_model->ListCount(), rowsWhileInUse);
        QCOMPARE(prompts.messages(), QStringList{inUse});
    }

    // The commit releases the database, and QTRY waits for the pending fill to finish on its own.
    QVERIFY(other.commit());
    QTRY_COMPARE(m_model->ListCount(), rowsAfter);
    QCOMPARE(Module1::gViewType, viewAfter);
    QVERIFY(!m_list->waitingForDatabase());
    // The message was still shown only once, and every prompt the script expected was answered.
    QCOMPARE(prompts.messages(), QStringList{inUse});
    QVERIFY(prompts.allAnswered());
}

QTEST_GUILESS_MAIN(TestMainList)
#include "tst_mainlist.moc"
