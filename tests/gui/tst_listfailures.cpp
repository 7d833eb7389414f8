// The main list when a read or a save fails: a list that cannot be read is
// named once and leaves the view shown as it was (title, headings, rows); an
// in-place edit refused under another program's write lock keeps the list,
// its view and its filter, and stays open with what was typed.
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "app/Startup.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"

#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace C = CoinColumns;

namespace {
QStringList allCells(ListBox1 *list)
{
    QStringList cells;
    for (int row = 0; row < list->ListCount(); ++row)
        for (int column = 0; column < 10; ++column)
            cells << list->Cell(row, column) + QLatin1Char('|') + list->CellTag(row, 0);
    return cells;
}

QStringList headings(ListBox1 *list)
{
    QStringList texts;
    for (int column = 0; column < 10; ++column)
        texts << list->Heading(column);
    return texts;
}

// The cell editors still open (finished ones are hidden until they go).
QList<QLineEdit *> openEditors(ListBox1 *list)
{
    QList<QLineEdit *> open;
    const auto editors = list->viewport()->findChildren<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    for (QLineEdit *editor : editors)
        if (!editor->isHidden())
            open << editor;
    return open;
}

enum class Fault { DamagedPage, MissingColumn };
enum class Road { Switch, Refill, Filter };
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Road)

class TestListFailures : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void failedReadIsNamedAndTheViewStays_data();
    void failedReadIsNamedAndTheViewStays();
    void longListGoesBeforeItIsRead_data();
    void longListGoesBeforeItIsRead();
    void failedReaderThreadIsNamedAndTheViewStays_data();
    void failedReaderThreadIsNamedAndTheViewStays();
    void refusedEditKeepsTheListAndTheEdit_data();
    void refusedEditKeepsTheListAndTheEdit();
    void quitStoresTheCellEditOrStays_data();
    void quitStoresTheCellEditOrStays();

private:
    QStringList m_ids;
};

void TestListFailures::init()
{
    setUpWindowTest();
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    m_ids = {TestDatabases::addCoin(db, 1, QStringLiteral("1901"), QStringLiteral("S"), QStringLiteral("first")),
             TestDatabases::addCoin(db, 2, QStringLiteral("1902"), QStringLiteral("D"), QStringLiteral("second"))};
    QVERIFY(db.insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("w1")}, {C::CatIndex, 1}}));
    QVERIFY(db.insertRecord(CoinTables::SearchStats, {{C::RowID, QStringLiteral("s1")}, {C::CoinType, 1}}));
}

void TestListFailures::cleanup()
{
    ParallelWork::Testing::failJob(0);
    tearDownWindowTest();
}

void TestListFailures::failedReadIsNamedAndTheViewStays_data()
{
    QTest::addColumn<int>("view");      // the view whose list fails
    QTest::addColumn<int>("shownView"); // the view shown before
    QTest::addColumn<Road>("road");     // how the failing list is asked for
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("rows");       // rows in the failing table
    QTest::addColumn<QString>("column"); // the column another program drops
    const int coins = ViewType::Collection, wishes = ViewType::WishList, searches = ViewType::Searches;
    const Road sw = Road::Switch, re = Road::Refill, fi = Road::Filter;
    const Fault damaged = Fault::DamagedPage, missing = Fault::MissingColumn;
    // clang-format off
    QTest::newRow("collection, damaged page, switch") << coins << wishes << sw << damaged << 200 << "";
    QTest::newRow("collection, missing column, switch") << coins << searches << sw << missing << 0 << "Grade";
    QTest::newRow("collection, damaged page, refill") << coins << coins << re << damaged << 200 << "";
    QTest::newRow("collection, missing column, refill") << coins << coins << re << missing << 0 << "Grade";
    QTest::newRow("collection of many coins (several readers), damaged page, refill") << coins << coins << re << damaged << 6000 << "";
    QTest::newRow("collection, damaged page, filter") << coins << coins << fi << damaged << 200 << "";
    QTest::newRow("collection, missing column, filter") << coins << coins << fi << missing << 0 << "Grade";
    QTest::newRow("collection of many coins (several readers), damaged page, filter") << coins << coins << fi << damaged << 6000 << "";
    QTest::newRow("wish list, damaged page, switch") << wishes << coins << sw << damaged << 200 << "";
    QTest::newRow("wish list, missing column, switch") << wishes << coins << sw << missing << 0 << "Mint";
    QTest::newRow("wish list, damaged page, refill") << wishes << wishes << re << damaged << 200 << "";
    QTest::newRow("wish list, missing column, refill") << wishes << wishes << re << missing << 0 << "Mint";
    QTest::newRow("wish list, damaged page, filter") << wishes << wishes << fi << damaged << 200 << "";
    QTest::newRow("wish list, missing column, filter") << wishes << wishes << fi << missing << 0 << "Mint";
    QTest::newRow("searches, damaged page, switch") << searches << coins << sw << damaged << 200 << "";
    QTest::newRow("searches, missing column, switch") << searches << wishes << sw << missing << 0 << "Found";
    QTest::newRow("searches, damaged page, refill") << searches << searches << re << damaged << 200 << "";
    QTest::newRow("searches, missing column, refill") << searches << searches << re << missing << 0 << "Found";
    // clang-format on
}

void TestListFailures::failedReadIsNamedAndTheViewStays()
{
    QFETCH(int, view);
    QFETCH(int, shownView);
    QFETCH(Road, road);
    QFETCH(Fault, fault);
    QFETCH(int, rows);
    QFETCH(QString, column);
    const QString table = CoinTables::forView(view);
    if (rows > 0)
        TestDatabases::addRows(m_db, table, rows);
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    Window1 *w = openMainWindow(shownView);
    QCOMPARE(Module1::gViewType, shownView);
    w->mainList()->fill(w->mainList()->view()); // every row read: none kept from before
    const QString title = w->windowTitle();
    const QStringList heads = headings(w->ListBox1);
    const QStringList cells = allCells(w->ListBox1);
    const int filter = w->PopupMenu1->currentIndex();
    QVERIFY(w->ListBox1->ListCount() > 0);

    QString expected;
    if (fault == Fault::DamagedPage) {
        TestDatabases::damageLastPageOf(m_db, table);
        expected = QStringLiteral("The coin database \"%1\" is damaged: database disk image is malformed.").arg(m_db);
    } else {
        CoinDatabase other(m_db);
        QVERIFY(other.connect());
        QVERIFY(other.execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column)));
        expected = QStringLiteral("The coin database \"%1\" could not be read: no such column: %2.").arg(m_db, column);
    }
    m_prompts->expectMessage(expected);
    if (road == Road::Switch)
        WindowSteps::chooseView(w, view);
    else if (road == Road::Filter)
        w->PopupMenu1->setCurrentIndex(filter == 1 ? 2 : 1); // a category of its own
    else
        w->mainList()->fill(w->mainList()->view());

    // Named once, with the file and SQLite's reason; the view shown stays
    // whole, with the filter its rows were read with in the box.
    QCOMPARE(m_prompts->messages(), QStringList{expected});
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QCOMPARE(Module1::gViewType, shownView);
    QCOMPARE(w->PopupMenu1->currentIndex(), filter);
    QCOMPARE(w->mainList()->shownFilterRow(), filter);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(headings(w->ListBox1), heads);
    QCOMPARE(allCells(w->ListBox1), cells);
    QVERIFY(!w->ListBox1->isHidden());
}

void TestListFailures::longListGoesBeforeItIsRead_data()
{
    QTest::addColumn<int>("listed"); // coins listed before the damage
    QTest::addColumn<bool>("kept");  // whether they stay after the failed read
    const int limit = MainList::KeepShownWhileReadingRows;
    // clang-format off
    QTest::newRow("as many as stay while read") << limit << true;
    QTest::newRow("one more: let go of first, never held twice") << limit + 1 << false;
    // clang-format on
}

// A whole collection read again holds the rows shown only up to a limit:
// past it they go before the read, so memory never holds two large lists.
// A failed read is named all the same and the view stays.
void TestListFailures::longListGoesBeforeItIsRead()
{
    QFETCH(int, listed);
    QFETCH(bool, kept);
    TestDatabases::addRows(m_db, CoinTables::Coins, listed - int(m_ids.size()));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    Window1 *w = openMainWindow(ViewType::Collection);
    w->mainList()->fill(w->mainList()->view()); // every row read: none kept from before
    QCOMPARE(w->ListBox1->ListCount(), listed);
    const QString title = w->windowTitle();

    TestDatabases::damageLastPageOf(m_db, CoinTables::Coins);
    const QString expected =
        QStringLiteral("The coin database \"%1\" is damaged: database disk image is malformed.").arg(m_db);
    m_prompts->expectMessage(expected);
    w->mainList()->fill(w->mainList()->view());

    QCOMPARE(m_prompts->messages(), QStringList{expected});
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->ListBox1->ListCount(), kept ? listed : 0);
}

void TestListFailures::failedReaderThreadIsNamedAndTheViewStays_data()
{
    QTest::addColumn<bool>("merge");      // the merge of the readers' rows fails, not a reader
    QTest::addColumn<int>("checkpoints"); // 0: as it starts; else after that many rows
    // clang-format off
    QTest::newRow("a reader, as it starts") << false << 0;
    QTest::newRow("a reader, half way") << false << 100; // within the first range it reads
    QTest::newRow("the merge, half way") << true << 300;
    // clang-format on
}

void TestListFailures::failedReaderThreadIsNamedAndTheViewStays()
{
    // A thread of the fill that runs out of memory (a big collection) is
    // named as a read that failed, and the rows shown stay.
    QFETCH(bool, merge);
    QFETCH(int, checkpoints);
    if (ParallelWork::threadCount() < 2)
        QSKIP("this machine reads the list on one thread");
    TestDatabases::addRows(m_db, CoinTables::Coins, 6000); // several readers
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    Window1 *w = openMainWindow(ViewType::Collection);
    w->mainList()->fill(w->mainList()->view());
    const QStringList cells = allCells(w->ListBox1);
    QVERIFY(w->ListBox1->ListCount() > 6000);

    const QString expected = Startup::readFailureMessage(
        m_db, SqlCode::Error, ParallelWork::failureMessage(std::make_exception_ptr(std::bad_alloc())));
    QVERIFY(expected.contains(QStringLiteral("not enough memory")));
    m_prompts->expectMessage(expected);
    {
        // Another program's change: the next fill reads every coin again.
        CoinDatabase other(m_db);
        QVERIFY(other.connect());
        QVERIFY(other.insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("w2")}, {C::CatIndex, 2}}));
    }
    // The readers are the first jobs, one for each thread; the merge's
    // shares follow, on the readers' threads.
    ParallelWork::Testing::failJob(merge ? ParallelWork::threadCount() + 1 : 1, checkpoints);
    w->mainList()->fill(w->mainList()->view());
    ParallelWork::Testing::failJob(0);

    QCOMPARE(m_prompts->messages(), QStringList{expected});
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(allCells(w->ListBox1), cells);
    // Nothing is left over: the next fill reads every coin.
    w->mainList()->fill(w->mainList()->view());
    QCOMPARE(allCells(w->ListBox1), cells);
}

void TestListFailures::refusedEditKeepsTheListAndTheEdit_data()
{
    QTest::addColumn<QString>("toolItem"); // "" chooses another filter row
    // clang-format off
    QTest::newRow("switch to the wish list") << "ToolItem2";
    QTest::newRow("switch to the searches") << "ToolItem3";
    QTest::newRow("filter change") << "";
    // clang-format on
}

void TestListFailures::refusedEditKeepsTheListAndTheEdit()
{
    QFETCH(QString, toolItem);
    const QString typed = QStringLiteral("typed under a write lock");
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    Window1 *w = openMainWindow(ViewType::Collection);
    const int filter = w->PopupMenu1->currentIndex();
    const QString title = w->windowTitle();
    const QStringList cells = allCells(w->ListBox1);
    const int row = w->RowID2RowIndex(m_ids.at(1));
    QVERIFY(row >= 0);
    w->ListBox1->SetListIndex(row);
    w->ListBox1_CellClick(row, 9);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    QCOMPARE(openEditors(w->ListBox1).size(), 1);
    QLineEdit *editor = openEditors(w->ListBox1).first();
    editor->selectAll();
    QTest::keyClicks(editor, typed);

    // Another program writes: reads go on, a save waits, then is refused.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
    QVERIFY(other.insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("w2")}, {C::CatIndex, 2}}));
    const QString inUse = CoinStore::inUseMessage(m_db);
    m_prompts->expectMessage(inUse);
    if (toolItem.isEmpty()) {
        w->PopupMenu1->setCurrentIndex(filter == 1 ? 2 : 1);
    } else {
        auto *item = w->Toolbar11->findChild<QAction *>(toolItem);
        QVERIFY(item);
        QTest::mouseClick(w->Toolbar11->widgetForAction(item), Qt::LeftButton);
    }

    // The list did not change: view, title, filter and rows as they were.
    QCOMPARE(m_prompts->messages(), QStringList{inUse});
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->PopupMenu1->currentIndex(), filter);
    QCOMPARE(allCells(w->ListBox1), cells);
    // The edit stays open on its row with what was typed.
    QList<QLineEdit *> open;
    QTRY_COMPARE((open = openEditors(w->ListBox1)).size(), 1);
    QCOMPARE(open.first()->text(), typed);
    QCOMPARE(open.first()->geometry(), w->ListBox1->visualRect(w->ListBox1->model()->index(row, 9)));

    // Once the other program is done, Return stores it on its coin.
    QVERIFY(other.rollback());
    QTest::keyClick(open.first(), Qt::Key_Return);
    CoinDatabase look(m_db);
    QVERIFY(look.connect(true));
    QCOMPARE(TestDatabases::column(look, QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)}),
             QStringList{typed});
    QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(m_ids.at(1)), 9), typed);
    QTRY_VERIFY(openEditors(w->ListBox1).isEmpty());
}

void TestListFailures::quitStoresTheCellEditOrStays_data()
{
    QTest::addColumn<QString>("refusal");  // "lock": another program holds the file; "database": it refuses the value
    QTest::addColumn<int>("refusedQuits"); // Quits refused before the one that ends the program
    // clang-format off
    QTest::newRow("nothing in the way") << "" << 0;
    QTest::newRow("one Quit under a lock, then the lock goes") << "lock" << 1;
    QTest::newRow("two Quits under a lock, then the lock goes") << "lock" << 2;
    QTest::newRow("value refused by the database") << "database" << 1;
    // clang-format on
}

void TestListFailures::quitStoresTheCellEditOrStays()
{
    QFETCH(QString, refusal);
    QFETCH(int, refusedQuits);
    const QString typed = QStringLiteral("typed, then Quit");
    const QString read = QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?");
    auto stored = [this, &read] {
        CoinDatabase look(m_db);
        return look.connect(true) ? TestDatabases::column(look, read, {m_ids.at(1)}) : QStringList{"<not read>"};
    };
    const QStringList before = stored();
    QCOMPARE(before, QStringList{"second"});
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    Window1 *w = openMainWindow(ViewType::Collection);
    QVERIFY(QTest::qWaitForWindowActive(w));
    const int row = w->RowID2RowIndex(m_ids.at(1));
    QVERIFY(row >= 0);
    const QRect cell = w->ListBox1->visualRect(w->ListBox1->model()->index(row, 9));
    w->ListBox1->SetListIndex(row);
    w->ListBox1_CellClick(row, 9);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    QCOMPARE(openEditors(w->ListBox1).size(), 1);
    QLineEdit *editor = openEditors(w->ListBox1).first();
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, typed);

    // Another program holds a write lock, or the database takes no value.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QString message = QStringLiteral("disk full");
    if (refusal == "lock") {
        QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.insertRecord(CoinTables::WishList, {{C::RowID, QStringLiteral("w2")}, {C::CatIndex, 2}}));
        message = CoinStore::inUseMessage(m_db);
    } else if (refusal == "database") {
        QVERIFY(other.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Coins "
                                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    }
    QAction *quit = MenuBar1::instance()->item(QStringLiteral("FileQuit"));
    QVERIFY(quit);
    for (int refused = 1; refused <= refusedQuits; ++refused) {
        m_prompts->expectMessage(message);
        quit->trigger();
        // Told why, every time; the program stays, nothing stored.
        QTRY_COMPARE(m_prompts->messages().size(), refused);
        QVERIFY(m_prompts->messages().last().contains(message));
        QVERIFY(w->isVisible());
        QCOMPARE(stored(), before);
        QCOMPARE(w->ListBox1->SelectedRows(), QList<int>{row});
        QCOMPARE(w->ListBox1->currentIndex().row(), row);
        if (refusal == "lock") {
            // What was typed waits in the editor of its cell for another try.
            QList<QLineEdit *> open;
            QTRY_COMPARE((open = openEditors(w->ListBox1)).size(), 1);
            QCOMPARE(open.first()->text(), typed);
            QCOMPARE(open.first()->geometry(), cell);
            QTRY_VERIFY(open.first()->hasFocus());
        } else {
            // The refusal said the change was not saved; the list shows what is stored.
            QTRY_VERIFY(openEditors(w->ListBox1).isEmpty());
            QCOMPARE(w->ListBox1->Cell(row, MainListModel::Comments), before.first());
        }
    }
    if (refusal == "lock")
        QVERIFY(other.rollback());

    // Quit again: the program ends, the edit stored unless it was refused.
    quit->trigger();
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(m_prompts->messages().size(), refusedQuits);
    QCOMPARE(stored(), refusal == "database" ? before : QStringList{typed});
}

QTEST_MAIN(TestListFailures)
#include "tst_listfailures.moc"
