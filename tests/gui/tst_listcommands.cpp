// The commands on the rows of the main list, run in the main window against
// a small temporary database with the scripted prompts: hide, unhide,
// delete, category, row colour, summary, searched counts, the contextual
// menu and its commands, the editors they open.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "dialogs/frmAddSearch.h"
#include "editor/frmAddCoin.h"
#include "listcommands/frmChangeType.h"
#include "listcommands/frmIncCoinSearch.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "ShellTestHelpers.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Every cell of the list, row by row.
QStringList allCells(ListBox1 *list)
{
    // Cells are gathered row by row over a fixed ten columns, so two snapshots are equal only when
    // the same rows show the same text in the same order; tests compare a snapshot taken before a
    // command with one taken after it.
    QStringList cells;
    for (int row = 0; row < list->ListCount(); ++row)
        for (int column = 0; column < 10; ++column)
            cells << list->Cell(row, column);
    return cells;
}
} // namespace

// Each slot works on the database m_db that init fills with three coins, one wish-list entry and
// three search records; the scripted prompts in m_prompts answer confirms and colour choices,
// expect messages and record every call, so the tests check both the stored rows and what the user
// was asked.
class TestListCommandsWindow : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    // QtTest runs this once before any slot, so the file types are registered before the first
    // window opens.
    void initTestCase() { FileTypes::_Initialize(); }
    void init();
    void cleanup();

    void hideSelectionThenUnhideAll();
    void deleteSelection_data();
    void deleteSelection();
    void deleteSelectionRefusedChangesNothing();
    void rowColour_data();
    void rowColour();
    void rowColourRefusedChangesNothing();
    void coinSummaryReadsTheListAsShown();
    void contextMenuOfTheWindow_data();
    void contextMenuOfTheWindow();
    void contextualHideAndDelete();
    void changeCategory_data();
    void changeCategory();
    void increaseSearched_data();
    void increaseSearched();
    void searchedAmountStaysUnderALock_data();
    void searchedAmountStaysUnderALock();
    void moveToCollection_data();
    void moveToCollection();
    void moveCarriesTheEntryAsStored_data();
    void moveCarriesTheEntryAsStored();
    void editCellInPlace_data();
    void editCellInPlace();
    void listChangeEndsTheCellEdit_data();
    void listChangeEndsTheCellEdit();
    void cellEditorsOwnMenuKeepsTheEdit_data();
    void cellEditorsOwnMenuKeepsTheEdit();
    void editedRowStaysTheRowActedOn_data();
    void editedRowStaysTheRowActedOn();
    void doubleClickWithoutSelectionDoesNothing();
    void doubleClickOpensTheEditorOfTheView_data();
    void doubleClickOpensTheEditorOfTheView();
    void rightDoubleClickOpensNothing();
    void editRowOpensFromItsTimer_data();
    void editRowOpensFromItsTimer();
    void rightClickSelectsTheRowThenShowsTheMenu_data();
    void rightClickSelectsTheRowThenShowsTheMenu();
    void rowsGoneFromTheDatabase_data();
    void rowsGoneFromTheDatabase();
    void searchedAmountDefaults_data();
    void searchedAmountDefaults();
    void searchedAmountKeyboard();
    void changeTypeKeys_data();
    void changeTypeKeys();
    void changeUnderAnotherProgramsLock_data();
    void changeUnderAnotherProgramsLock();
    void editRowThatCannotOpenEnablesTheList();
    void undecodablePictureIsNamed();

private:
    Window1 *openWindow();
    // Opens the window on view 1 (collection), 2 (wish list) or 3 (searches).
    Window1 *openWindowOn(int view);
    // Reads one column of a query straight from the database file, so checks see what is stored
    // rather than what the list shows.
    QStringList coinColumn(const QString &sql, const QVariantList &params = {})
    {
        return ShellTest::column(m_db, sql, params);
    }
    // Changes the test's database on a connection of its own.
    bool setUp(const QString &sql, const QVariantList &params = {})
    {
        // The change goes through a connection other than Module1::CoinDB, the way another program
        // would make it; the refusal triggers created here make the window's later writes fail
        // with 'disk full'.
        CoinDatabase db(m_db);
        return db.connect() && db.execute(sql, params);
    }
    // Parent of the one-shot modal handlers and polling timers; cleanup deletes it, so none of
    // them outlives its test and acts in the next one.
    QObject *m_guard = nullptr;
    // With nothing hidden, row 0 holds m_ids[0] (year 1801), row 1 m_ids[1] (1850) and row 2
    // m_ids[2] (1900); tests use CellTag or RowID2RowIndex to map rows back to these ids.
    QStringList m_ids; // coins, in list order (category, then year)
};

void TestListCommandsWindow::init()
{
    // The fixture is set up before anything is added, so every row below goes into the database it
    // provides.
    setUpWindowTest();
    m_guard = new QObject(this);
    // Money in the list and in the summary is then written with a dollar sign, as in "$1,245.00".
    Module1::UseDollarSign = true;
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // The coins are added with 1, 2 and 3 as their second argument, and that is the order the list
    // shows them in.
    m_ids = {TestDatabases::addCoin(db, 1, QStringLiteral("1801")),
             TestDatabases::addCoin(db, 2, QStringLiteral("1850"), QString(), QStringLiteral("O'Hara's")),
             TestDatabases::addCoin(db, 3, QStringLiteral("1900"))};
    // Each triple is Quantity, Cost and EstValue for m_ids[i]; the summary test adds them up: cost
    // 1234.5 + 10 + 0.5 = 1245.00 and value 2000 + 20.25 + empty = 2020.25.
    const QList<QStringList> money{{"3", "1234.5", "2000"}, {"1", "10", "20.25"}, {"2.5", "0.5", ""}};
    for (int i = 0; i < 3; ++i)
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Quantity = ?, Cost = ?, EstValue = ? WHERE RowID = ?"),
                           {money[i][0], money[i][1], money[i][2], m_ids[i]}));
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), QStringLiteral("wish")},
                                                         {QStringLiteral("CatIndex"), 5},
                                                         {QStringLiteral("Year"), QStringLiteral("1916")},
                                                         {QStringLiteral("Mint"), QStringLiteral("S")},
                                                         {QStringLiteral("Comments"), QStringLiteral("want")}}));
    // s1 (Searched 3) and s2 (2500.0) are coin type 3, s3 (9) is type 4; an increase adds its
    // amount to every record of the chosen type, so a Dime increase moves s1 and s2 and a Quarter
    // one moves only s3.
    for (const auto &[id, searched, type] :
         {std::tuple{"s1", "3", 3}, std::tuple{"s2", "2500.0", 3}, std::tuple{"s3", "9", 4}})
        QVERIFY(
            db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), QString::fromLatin1(id)},
                                                            {QStringLiteral("Description"), QString::fromLatin1(id)},
                                                            {QStringLiteral("Searched"), QString::fromLatin1(searched)},
                                                            {QStringLiteral("Found"), QStringLiteral("1")},
                                                            {QStringLiteral("CoinType"), type}}));
    // The global connection the window writes through is made last, once every row is in place;
    // setUp and coinColumn go to the same file on connections of their own.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

void TestListCommandsWindow::cleanup()
{
    // The guard goes before the window is torn down, so a pending modal handler or poll cannot act
    // on a window being destroyed.
    delete m_guard;
    m_guard = nullptr;
    tearDownWindowTest();
}

Window1 *TestListCommandsWindow::openWindow()
{
    // Window1::instance() gives the program's main window; it is shown so visual rectangles, focus
    // and mouse clicks work on it.
    Window1 *w = Window1::instance();
    w->show();
    return w;
}

Window1 *TestListCommandsWindow::openWindowOn(int view)
{
    // Any view other than 2 or 3 leaves the window on the collection it opens with.
    Window1 *w = openWindow();
    if (view == 2)
        w->ChoseWishList();
    else if (view == 3)
        w->ChoseSearchStats();
    return w;
}

void TestListCommandsWindow::hideSelectionThenUnhideAll()
{
    // Hiding only takes rows off the list: the table keeps all three coins, DidHide records that
    // something is hidden, and Unhide All brings the rows back and clears it.
    Window1 *w = openWindow();
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // Nothing selected: nothing goes and DidHide keeps its value.
    QVERIFY(w->menuHandlerNames().contains(QStringLiteral("mnuHideSelection")));
    w->invokeMenuHandler(QStringLiteral("mnuHideSelection"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QVERIFY(!w->DidHide);
    // Rows 0 and 2 (m_ids[0] and m_ids[2]) are selected; hiding them leaves m_ids[1] alone, as the
    // CellTag check shows.
    w->ListBox1->SetListIndex(0);
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->invokeMenuHandler(QStringLiteral("mnuHideSelection"));
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_ids.at(1));
    QVERIFY(w->DidHide);
    // The count is read from the table, not the list, so it proves nothing was deleted.
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
    w->invokeMenuHandler(QStringLiteral("mnuUnhideAll"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QVERIFY(!w->DidHide);
}

void TestListCommandsWindow::deleteSelection_data()
{
    // Worked cases: views 1 and 3 delete two of three rows and keep row 1; the wish list's single
    // entry is deleted, leaving 0; a Cancel answer keeps all 3. The button texts name coins or
    // searches after the view.
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("rowsAfter");
    // clang-format off
    QTest::newRow("collection, deleted") << 1 << int(ConfirmResult::Action) << QStringList{"Delete Coins", "Keep Coins"} << 1;
    QTest::newRow("collection, kept") << 1 << int(ConfirmResult::Cancel) << QStringList{"Delete Coins", "Keep Coins"} << 3;
    QTest::newRow("wish list, deleted") << 2 << int(ConfirmResult::Action) << QStringList{"Delete Coins", "Keep Coins"} << 0;
    QTest::newRow("searches, deleted") << 3 << int(ConfirmResult::Action) << QStringList{"Delete Searches", "Keep Searches"} << 1;
    // clang-format on
}

void TestListCommandsWindow::deleteSelection()
{
    QFETCH(int, view);
    QFETCH(int, answer);
    QFETCH(QStringList, buttons);
    QFETCH(int, rowsAfter);
    Window1 *w = openWindowOn(view);
    w->ListBox1->selectAll();
    // The wish list has one row, so it stays fully selected; in the other views row 1 is left out
    // and its tag is the one expected to remain.
    if (view != 2) // leave one row
        w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(1, 0),
                                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const QString kept = w->ListBox1->CellTag(1, 0);
    // The answer is scripted before the command runs, since the confirm is asked from inside the
    // handler.
    m_prompts->answerConfirm(ConfirmResult(answer));
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    // The confirm is the first prompt recorded; its caution icon and its two buttons are checked
    // before the results.
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Caution));
    QCOMPARE(m_prompts->calls.first().buttons, buttons);
    QCOMPARE(w->ListBox1->ListCount(), rowsAfter);
    // CoinTables::forView names the view's own table, so the stored count is checked where that
    // view keeps its rows.
    const QString table = CoinTables::forView(view);
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringList{QString::number(rowsAfter)});
    if (rowsAfter == 1)
        QCOMPARE(w->ListBox1->CellTag(0, 0), kept);
}

void TestListCommandsWindow::deleteSelectionRefusedChangesNothing()
{
    // The trigger refuses only the 1900 coin, yet none of the three goes: the list keeps 3 rows
    // and the prompts hold just the confirm and one 'disk full' message, so one refused row undoes
    // the whole command.
    QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Coins WHEN OLD.Year = 1900 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(QStringLiteral("disk full"));
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    QCOMPARE(m_prompts->calls.size(), 2); // one message for the whole command
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
    QCOMPARE(w->ListBox1->ListCount(), 3);
}

void TestListCommandsWindow::rowColour_data()
{
    // A chosen colour is stored as "r,g,b"; an invalid QColor stands for a cancelled colour dialog
    // and leaves rowColor empty, read as '' through IFNULL.
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("orange") << QColor(255, 128, 0) << "255,128,0";
    QTest::newRow("white") << QColor(255, 255, 255) << "255,255,255";
    QTest::newRow("cancelled") << QColor() << "";
    // clang-format on
}

void TestListCommandsWindow::rowColour()
{
    QFETCH(QColor, chosen);
    QFETCH(QString, stored);
    Window1 *w = openWindow();
    // Waiting for the window and grabbing the viewport makes the list paint once, so cellLayouts
    // holds the layouts made before the command and the end can compare against it.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(!w->ListBox1->viewport()->grab().isNull());
    const int laidOut = w->ListBox1->cellLayouts();
    QVERIFY(laidOut > 0);
    w->ListBox1->SetListIndex(0);
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The colour answer is scripted before the command opens the colour prompt.
    m_prompts->answerColor(chosen);
    w->invokeMenuHandler(QStringLiteral("mnuSelectionRowColor"));
    QCOMPARE(m_prompts->calls.first().kind, ScriptedPrompts::Kind::Color);
    QCOMPARE(m_prompts->calls.first().text, QStringLiteral("Select Row Color"));
    // Ordered by year the coins are m_ids 0, 1 and 2, the same as the list rows; only rows 0 and 2
    // were selected, so the middle coin stays empty.
    QCOMPARE(coinColumn(QStringLiteral("SELECT IFNULL(rowColor, '') FROM Coins ORDER BY Year")),
             (QStringList{stored, "", stored}));
    // The list shows the new colours once its rows are painted again.
    if (!stored.isEmpty()) {
        w->ListBox1->viewport()->update();
        // CellTag of column 1 carries the row's colour text; QTRY waits for the repaint the update
        // asked for.
        QTRY_COMPARE(w->ListBox1->CellTag(0, 1), stored);
        QTRY_COMPARE(w->ListBox1->CellTag(2, 1), stored);
    }
    // No text changed: neither the command nor the colours that follow lay a cell out again.
    QVERIFY(!w->ListBox1->viewport()->grab().isNull());
    // Only colours changed, so repainting must reuse the layouts already made and the count stays
    // as it was.
    QCOMPARE(w->ListBox1->cellLayouts(), laidOut);
}

void TestListCommandsWindow::rowColourRefusedChangesNothing()
{
    // The update of the 1900 coin is refused; no coin ends with '1,2,3', so the rows that were
    // written before the refusal do not keep the new colour.
    QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Coins WHEN OLD.Year = 1900 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    m_prompts->answerColor(QColor(1, 2, 3));
    m_prompts->expectMessage(QStringLiteral("disk full"));
    w->invokeMenuHandler(QStringLiteral("mnuSelectionRowColor"));
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins WHERE rowColor = '1,2,3'")), QStringList{"0"});
}

void TestListCommandsWindow::coinSummaryReadsTheListAsShown()
{
    Window1 *w = openWindow();
    // Every line of the summary ends in a carriage return, QChar(13), including the last one.
    const QString cr(QChar(13));
    // The totals cover every row the list shows: the count is 6 for the quantities 3, 1 and 2.5,
    // the cost 1245.00 and the value 2020.25 worked out in init.
    m_prompts->expectMessage(QStringLiteral("Coin Count: 6") + cr + QStringLiteral("Recorded cost: $1,245.00") + cr +
                             QStringLiteral("Recorded value: $2,020.25") + cr);
    w->invokeMenuHandler(QStringLiteral("mnuCoinCount"));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
    // Hidden rows are left out.
    w->ListBox1->SetListIndex(0);
    w->invokeMenuHandler(QStringLiteral("mnuHideSelection"));
    m_prompts->expectMessage(QStringLiteral("Coin Count: 3") + cr);
    w->invokeMenuHandler(QStringLiteral("mnuCoinCount"));
    QVERIFY(m_prompts->calls.last().text.endsWith(QStringLiteral("Recorded value: $20.25") + cr));
}

void TestListCommandsWindow::contextMenuOfTheWindow_data()
{
    // Worked cases: Edit Cell appears for the year (column 1) and the comments (column 9) but not
    // for the category (column 0); the picture check box adds the two picture items; no row gives
    // only the view's add command; the wish list adds Move to Collection. An empty text stands for
    // a separator.
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("items");
    // clang-format off
    QTest::newRow("collection, pictures, year") << 1 << true << 0 << 1 << QStringList{"Edit Row", "Edit Cell", "Hide", "", "Delete", "", "View Front Picture", "View Back Picture"};
    QTest::newRow("collection, no pictures, category") << 1 << false << 0 << 0 << QStringList{"Edit Row", "Hide", "", "Delete"};
    QTest::newRow("collection, no row") << 1 << true << -1 << 1 << QStringList{"Add New Coin"};
    QTest::newRow("wish list, comments") << 2 << false << 0 << 9 << QStringList{"Edit Row",           "Edit Cell", "Hide",  "", "Move to Collection", "",          "Delete"};
    QTest::newRow("searches, no row") << 3 << false << -1 << 0 << QStringList{"Add New Search"};
    // clang-format on
}

void TestListCommandsWindow::contextMenuOfTheWindow()
{
    QFETCH(int, view);
    QFETCH(bool, pictures);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, items);
    Window1 *w = openWindowOn(view);
    // The picture check box is only set in the collection view, the only case that lists picture
    // items.
    if (view == 1)
        w->CheckBox1->setChecked(pictures);
    w->ListBox1->SetListIndex(row);
    // qMax turns the no-row case into a click on row 0, so the cell click never names row -1; the
    // list index set just before still decides which menu is built.
    w->ListBox1_CellClick(qMax(row, 0), column);
    QMenu menu;
    // The function fills the menu it is given and returns true when there is a menu to show.
    QCOMPARE(w->ListBox1_ConstructContextualMenu(menu), true);
    QStringList texts;
    // Separators are recorded as empty strings so their places in the menu are compared too.
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QString() : a->text());
    QCOMPARE(texts, items);
    // A disabled list (an editor of Edit Row is open) shows no menu.
    w->ListBox1->setEnabled(false);
    QMenu none;
    // With the list disabled the function returns false and adds nothing to the menu.
    QVERIFY(!w->ListBox1_ConstructContextualMenu(none));
    QVERIFY(none.actions().isEmpty());
}

void TestListCommandsWindow::contextualHideAndDelete()
{
    // All rows are selected, yet the contextual Hide takes only the first; the name 'hIDE' still
    // matches the Hide item, so the item name is matched whatever its letter case.
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    // Hide takes only the list's selected row (the first selected).
    w->ListBox1_ContextualMenuAction(QStringLiteral("hIDE"));
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QVERIFY(w->DidHide);
    // After the hide row 0 is m_ids[1], so the Delete confirmed later removes that coin from the
    // table.
    w->ListBox1->SetListIndex(0);
    const QString name = w->ListBox1->Cell(0, MainListModel::Description);
    // The Cancel answer comes first: the question and its buttons name the row's description, and
    // nothing is deleted.
    m_prompts->answerConfirm(ConfirmResult::Cancel);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Delete"));
    QCOMPARE(m_prompts->calls.last().buttons, (QStringList{"Delete " + name, "Keep " + name}));
    QCOMPARE(m_prompts->calls.last().text, "Are you sure that you want to delete this " + name + "?");
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
    // The second Delete is confirmed and removes only the one row.
    m_prompts->answerConfirm(ConfirmResult::Action);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Delete"));
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins WHERE RowID = ?"), {m_ids.at(1)}), QStringList{"0"});
    // The refill reads the list anew: the hidden row is back.
    QCOMPARE(w->ListBox1->ListCount(), 2);
    // A search record is named as a search.
    w->ChoseSearchStats();
    w->ListBox1->SetListIndex(0);
    m_prompts->answerConfirm(ConfirmResult::Cancel);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Delete"));
    QCOMPARE(m_prompts->calls.last().text, "Are you sure that you want to delete this search: " +
                                               w->ListBox1->Cell(0, MainListModel::Description) + "?");
}

void TestListCommandsWindow::changeCategory_data()
{
    // Cases: confirm false answers the first prompt with Keep, so no dialog opens; change false
    // opens the dialog and leaves it with Cancel; refuse puts a trigger on WishList so the
    // database refuses the write.
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("refuse"); // the database refuses the change
    // clang-format off
    QTest::newRow("collection, changed") << 1 << true << true << false;
    QTest::newRow("collection, dialog cancelled") << 1 << true << false << false;
    QTest::newRow("collection, kept") << 1 << false << false << false;
    QTest::newRow("wish list, changed") << 2 << true << true << false;
    QTest::newRow("wish list, refused") << 2 << true << true << true;
    // clang-format on
}

void TestListCommandsWindow::changeCategory()
{
    QFETCH(int, view);
    QFETCH(bool, confirm);
    QFETCH(bool, change);
    QFETCH(bool, refuse);
    if (refuse)
        QVERIFY(setUp(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON WishList BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    // Switching to the wish list before reading its table keeps the same steps for both views.
    if (view == 2)
        w->ChoseWishList();
    const QString table = CoinTables::forView(view);
    // Reading ordered by RowID gives the before and after lists the same order, whatever the list
    // shows.
    const QStringList before = coinColumn("SELECT CatIndex FROM " + table + " ORDER BY RowID");
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(confirm ? ConfirmResult::Action : ConfirmResult::Cancel);
    QString title;
    if (confirm) {
        // onNextModal runs the handler when the next modal dialog opens: the change-type dialog
        // starts on index 0, index 9 is chosen and PushButton2 applies it while PushButton1
        // cancels.
        ShellTest::onNextModal(m_guard, [&title, change](QDialog *dialog) {
            auto *d = qobject_cast<frmChangeType *>(dialog);
            QVERIFY(d);
            title = d->windowTitle();
            QCOMPARE(d->PopupMenu1->currentIndex(), 0);
            d->PopupMenu1->setCurrentIndex(9); // category 10
            (change ? d->PushButton2 : d->PushButton1)->click();
        });
    }
    if (refuse)
        m_prompts->expectMessage(QStringLiteral("disk full"));
    w->invokeMenuHandler(QStringLiteral("mnuChangeType"));
    // The first prompt is the confirm, in every case, even when the dialog never opens.
    QCOMPARE(m_prompts->calls.first().buttons, (QStringList{"Change Coin Type", "Keep Coin Type"}));
    if (confirm)
        QCOMPARE(title, QStringLiteral("Change Coin Type"));
    // Only a database refusal shows a plain message; a cancel at either step shows none.
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0);
    const QStringList after = coinColumn("SELECT CatIndex FROM " + table + " ORDER BY RowID");
    // Every selected row gets category 10; in the other cases every row keeps what it had.
    if (change && !refuse)
        QCOMPARE(after, QStringList(before.size(), QStringLiteral("10")));
    else
        QCOMPARE(after, before);
}

void TestListCommandsWindow::increaseSearched_data()
{
    // Worked cases: the Dime default of 2500 turns s1 into 3 + 2500 = 2503 and s2 into 2500 + 2500
    // = 5000, s3 (a quarter) stays 9; a typed -10 for Quarter turns s3 into 9 - 10 = -1. A typed
    // 0.5 and an 'x' both count as 0 and are refused; type 0 is refused with its own message. s2,
    // added as 2500.0, reads back as 2500.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");     // empty: the type's default amount
    QTest::addColumn<QString>("message");   // refused input: the message, then Cancel
    QTest::addColumn<QStringList>("after"); // s1, s2, s3
    QTest::addColumn<bool>("refuse");       // the database refuses the update
    // clang-format off
    QTest::newRow("dime, default amount") << 3 << "" << "" << QStringList{"2503", "5000", "9"} << false;
    QTest::newRow("quarter, typed") << 4 << "-10" << "" << QStringList{"3", "2500", "-1"} << false;
    QTest::newRow("half a coin refused") << 3 << "0.5" << "You cannot add 0 to a searched value." << QStringList{"3", "2500", "9"} << false;
    QTest::newRow("nothing typed refused") << 2 << "x" << "You cannot add 0 to a searched value." << QStringList{"3", "2500", "9"} << false;
    QTest::newRow("unknown type refused") << 0 << "0" << "The Unkown type cannot be auto incremented." << QStringList{"3", "2500", "9"} << false;
    QTest::newRow("the database refuses") << 3 << "" << "" << QStringList{"3", "2500", "9"} << true;
    // clang-format on
}

void TestListCommandsWindow::increaseSearched()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QFETCH(bool, refuse);
    // The trigger refuses every update of SearchStats, so even the default amount stores nothing.
    if (refuse)
        QVERIFY(setUp(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON SearchStats BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ChoseSearchStats();
    // BevelButton3 is the searches view's increase button and is shown there.
    QVERIFY(w->BevelButton3->isVisible());
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    if (refuse)
        m_prompts->expectMessage(QStringLiteral("disk full"));
    // The handler picks the type, types over the amount only when the row gives one, and presses
    // Add.
    ShellTest::onNextModal(m_guard, [=](QDialog *dialog) {
        auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
        QVERIFY(d);
        d->PopupMenu1->setCurrentIndex(type);
        // An empty typed value leaves the amount the dialog fills in for the chosen type.
        if (!typed.isEmpty()) {
            d->EditField1->selectAll();
            QTest::keyClicks(d->EditField1, typed);
        }
        d->PushButton2->click();
        if (!message.isEmpty()) {
            QVERIFY(d->isVisible()); // the input stays for the user to mend
            // Cancel then closes the dialog, so the refused amount is never stored.
            d->PushButton1->click();
        }
    });
    w->BevelButton3->click();
    QCOMPARE(coinColumn(QStringLiteral("SELECT Searched FROM SearchStats ORDER BY RowID")), after);
    // The input checks use the box with an icon; the database's refusal the plain one.
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0);
    QCOMPARE(m_prompts->messages().size(), message.isEmpty() && !refuse ? 0 : 1);
    // EditCoinTypeIndex ends at the chosen type when Add closed the dialog and at -1 when Cancel
    // did; the database-refused row still ends at 3.
    QCOMPARE(Module1::EditCoinTypeIndex, message.isEmpty() ? qint64(type) : qint64(-1));
}

void TestListCommandsWindow::searchedAmountStaysUnderALock_data()
{
    // BEGIN EXCLUSIVE keeps other connections from reading and writing; BEGIN IMMEDIATE keeps them
    // from writing only. Both must end in the same in-use message.
    QTest::addColumn<QString>("lock"); // what the other program holds, with a row inserted
    // clang-format off
    QTest::newRow("exclusive lock") << "BEGIN EXCLUSIVE";
    QTest::newRow("write lock, reads still allowed") << "BEGIN IMMEDIATE";
    // clang-format on
}

void TestListCommandsWindow::searchedAmountStaysUnderALock()
{
    QFETCH(QString, lock);
    Window1 *w = openWindowOn(3);
    // The cells shown before anything is stored, to prove later that the list was refreshed.
    const QStringList shown = allCells(w->ListBox1);
    // The other connection holds the lock with s4 inserted but not committed.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QVERIFY(other.execute(lock));
    QVERIFY(other.execute(QStringLiteral("INSERT INTO SearchStats (RowID, Description, Searched, Found, CoinType) "
                                         "VALUES (?, ?, ?, ?, ?)"),
                          {QStringLiteral("s4"), QStringLiteral("s4"), QStringLiteral("7"), QStringLiteral("0"), 3}));
    // The in-use message is the only message the lock may produce.
    m_prompts->expectMessage(CoinStore::inUseMessage(m_db));
    bool kept = false;
    bool closedAfterRetry = false;
    // The first Add is refused while the lock is held and the dialog keeps Dime and 40; once the
    // other connection rolls back, the second Add stores and closes the dialog as accepted.
    ShellTest::onNextModal(m_guard, [&](QDialog *dialog) {
        auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
        QVERIFY(d);
        d->PopupMenu1->setCurrentIndex(3);
        d->EditField1->selectAll();
        QTest::keyClicks(d->EditField1, QStringLiteral("40"));
        d->PushButton2->click();
        // Refused: the dialog stays with the type and the amount typed.
        kept = d->isVisible() && d->PopupMenu1->currentIndex() == 3 && d->EditField1->text() == QStringLiteral("40");
        // The other program gives up its change; Add again stores what waited.
        QVERIFY(other.rollback());
        d->PushButton2->click();
        closedAfterRetry = !d->isVisible() && d->result() == QDialog::Accepted;
    });
    w->BevelButton3->click();
    QVERIFY(kept);
    QVERIFY(closedAfterRetry);
    QCOMPARE(m_prompts->messages(), QStringList{CoinStore::inUseMessage(m_db)});
    // Worked: 3 + 40 = 43 and 2500 + 40 = 2540; s3 is a quarter and stays 9, and the rolled-back
    // s4 never appears.
    QCOMPARE(coinColumn(QStringLiteral("SELECT Searched FROM SearchStats ORDER BY RowID")),
             (QStringList{"43", "2540", "9"}));
    // The list shows the stored counts.
    QVERIFY(allCells(w->ListBox1) != shown);
    QVERIFY(allCells(w->ListBox1).contains(QStringLiteral("43")));
}

void TestListCommandsWindow::moveToCollection_data()
{
    // The editor stores the coin with PushButton1 and closes without storing with PushButton2.
    QTest::addColumn<bool>("save");
    // clang-format off
    QTest::newRow("editor stores the coin") << true;
    QTest::newRow("editor closed without storing") << false;
    // clang-format on
}

void TestListCommandsWindow::moveToCollection()
{
    QFETCH(bool, save);
    Window1 *w = openWindow();
    w->ChoseWishList();
    w->ListBox1->SetListIndex(0);
    // The move is confirmed first; then the coin editor opens filled from the wish entry.
    m_prompts->answerConfirm(ConfirmResult::Action);
    QString year;
    ShellTest::onNextModal(m_guard, [&year, save](QDialog *dialog) {
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        year = editor->EditField1->text();
        (save ? editor->PushButton1 : editor->PushButton2)->click();
    });
    w->ListBox1_ContextualMenuAction(QStringLiteral("Move to Collection"));
    // The confirm's buttons name both lists: move to the collection, or keep in the wish list.
    QCOMPARE(m_prompts->calls.first().buttons, (QStringList{"Move to Collection List", "Keep in Wish List"}));
    QCOMPARE(year, QStringLiteral("1916"));
    // The window stays on the wish list whether or not the coin was stored.
    QCOMPARE(Module1::gViewType, 2);
    // The wish entry leaves its table only when the editor stores the coin; a closed editor leaves
    // both tables as they were.
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM WishList")), QStringList{save ? "0" : "1"});
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins WHERE Year = '1916' AND Mint = 'S'")),
             QStringList{save ? "1" : "0"});
    QCOMPARE(w->ListBox1->ListCount(), save ? 0 : 1);
}

void TestListCommandsWindow::moveCarriesTheEntryAsStored_data()
{
    // shownRow is the index the editor's category popup shows: CatIndex 5 shows index 4 with the
    // popup disabled; an empty, 0 or 9999 category leaves it at -1 and enabled, and the test then
    // picks index 2.
    QTest::addColumn<QVariant>("category"); // the entry's CatIndex
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("mint");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<int>("shownRow"); // -1: nothing chosen, the popup open to a choice
    // The » character is put in the year, mint and comments to show that it travels unchanged,
    // along with tabs, line ends and quotes.
    const QString m = QStringLiteral("\u00BB");
    // clang-format off
    QTest::newRow("marks, tabs, line ends and quotes") << QVariant(5) << "1916" + m + "x" << "D" + m + "look" << "a\tb\nc \"d\" it's " + m + "\r\ne" << 4;
    QTest::newRow("no category") << QVariant(QString()) << "1916" << "S" << "" << -1;
    QTest::newRow("category 0") << QVariant(0) << "1916" << "S" << "want" << -1;
    QTest::newRow("category beyond the list") << QVariant(9999) << "1916" << "S" << "want" << -1;
    // clang-format on
}

void TestListCommandsWindow::moveCarriesTheEntryAsStored()
{
    QFETCH(QVariant, category);
    QFETCH(QString, year);
    QFETCH(QString, mint);
    QFETCH(QString, comments);
    QFETCH(int, shownRow);
    // The entry is rewritten on a connection of its own before the window opens, so the window
    // reads these values from the start.
    QVERIFY(setUp(QStringLiteral("UPDATE WishList SET CatIndex = ?, Year = ?, Mint = ?, Comments = ? WHERE RowID = ?"),
                  {category, year, mint, comments, QStringLiteral("wish")}));
    Window1 *w = openWindow();
    w->ChoseWishList();
    w->ListBox1->SetListIndex(0);
    m_prompts->answerConfirm(ConfirmResult::Action);
    QStringList shown;
    int shownCategory = -2;
    bool categoryEnabled = false;
    // The handler records what the editor shows, picks a category only when none is chosen, and
    // stores with PushButton1.
    ShellTest::onNextModal(m_guard, [&](QDialog *dialog) {
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        shown = QStringList{editor->EditField1->text(), editor->EditField2->text()};
        shownCategory = editor->PopupMenu1->currentIndex();
        categoryEnabled = editor->PopupMenu1->isEnabled();
        if (shownCategory < 0)
            editor->PopupMenu1->setCurrentIndex(2); // the user's choice
        editor->PushButton1->click();
    });
    w->ListBox1_ContextualMenuAction(QStringLiteral("Move to Collection"));
    QCOMPARE(shownCategory, shownRow);
    QCOMPARE(categoryEnabled, shownRow < 0);
    QCOMPARE(shown.value(0), year);
    QCOMPARE(shown.value(1), mint);
    // Excluding the three coins from init leaves only the moved one; the fields are joined with
    // '|' so one string compares category, year, mint and comments at once.
    const QStringList moved = coinColumn(
        QStringLiteral("SELECT CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM Coins WHERE RowID NOT "
                       "IN (?, ?, ?)"),
        {m_ids.at(0), m_ids.at(1), m_ids.at(2)});
    // Worked: index 2 picked by the test is stored as CatIndex 3; otherwise the entry's own 5 is
    // kept.
    const QString expectedCategory = shownRow < 0 ? QStringLiteral("3") : QStringLiteral("5");
    QCOMPARE(moved, QStringList{expectedCategory + '|' + year + '|' + mint + '|' + comments});
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM WishList")), QStringList{"0"});
}

void TestListCommandsWindow::editCellInPlace_data()
{
    // field names the stored column and stored its value after; shown is the cell's text. Cost
    // typed as "$1,234.50" is stored as 1234.5 and shown formatted again; Found keeps the text as
    // typed.
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("field");  // the stored column
    QTest::addColumn<QString>("stored"); // its value after
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("comments with an apostrophe") << 1 << 9 << "O'Brien's" << false << false << "Comments" << "O'Brien's" << "O'Brien's";
    QTest::newRow("cost as money") << 1 << 5 << "$1,234.50" << false << false << "Cost" << "1234.5" << "$1,234.50";
    QTest::newRow("refused: old text back") << 1 << 1 << "1999" << true << false << "Year" << "1801" << "1801";
    QTest::newRow("escape keeps all") << 1 << 1 << "1999" << false << true << "Year" << "1801" << "1801";
    QTest::newRow("wish list: mint") << 2 << 2 << "CC" << false << false << "Mint" << "CC" << "CC";
    QTest::newRow("wish list: refused") << 2 << 9 << "later" << true << false << "Comments" << "want" << "want";
    QTest::newRow("searches: description") << 3 << 0 << "Pat's roll" << false << false << "Description" << "Pat's roll" << "Pat's roll";
    QTest::newRow("searches: found as typed") << 3 << 2 << "12 coins" << false << false << "Found" << "12 coins" << "12 coins";
    // clang-format on
}

void TestListCommandsWindow::editCellInPlace()
{
    QFETCH(int, view);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, refuse);
    QFETCH(bool, escape);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const QString table = CoinTables::forView(view);
    // The trigger goes on the view's own table, so the edit is refused in whichever view the case
    // uses.
    if (refuse)
        QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ") + table +
                      QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindowOn(view);
    // The cell tag of column 0 is the row's RowID, used to read the stored field; in the
    // collection it is m_ids[0].
    const QString rowId = w->ListBox1->CellTag(0, 0);
    if (view == 1)
        QCOMPARE(rowId, m_ids.at(0));
    w->ListBox1->SetListIndex(0);
    // The clicked cell's column is the one Edit Cell opens its editor on.
    w->ListBox1_CellClick(0, column);
    if (refuse)
        m_prompts->expectMessage(QStringLiteral("disk full"));
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    // The in-place editor is a QLineEdit child of the viewport named ListBox1CellEditor; Return
    // stores the text and Escape drops it.
    auto *editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
    QCOMPARE(coinColumn(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM ") + table +
                            QStringLiteral(" WHERE RowID = ?"),
                        {rowId}),
             QStringList{stored});
    // On a refusal or an Escape the cell shows the old text again.
    QCOMPARE(w->ListBox1->Cell(0, column), shown);
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0); // the database's refusal in the plain box
    // The editor's removal is awaited with QTRY rather than checked at once.
    QTRY_VERIFY(!w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor")));
}

void TestListCommandsWindow::listChangeEndsTheCellEdit_data()
{
    // The list is changed either by one of the three toolbar buttons or by choosing another
    // filter.
    QTest::addColumn<QString>("toolItem"); // "" chooses another filter row
    // clang-format off
    QTest::newRow("Collection button") << "ToolItem1";
    QTest::newRow("Wish List button") << "ToolItem2";
    QTest::newRow("Search Statistics button") << "ToolItem3";
    QTest::newRow("filter") << "";
    // clang-format on
}

void TestListCommandsWindow::listChangeEndsTheCellEdit()
{
    QFETCH(QString, toolItem);
    const QString typed = QStringLiteral("typed, then the list changed");
    Window1 *w = openWindow();
    // RowID2RowIndex finds the row of m_ids[1], so the test does not depend on the list's order.
    const int row = w->RowID2RowIndex(m_ids.at(1));
    w->ListBox1->SetListIndex(row);
    w->ListBox1_CellClick(row, 9);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    auto *editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    if (toolItem.isEmpty()) {
        w->PopupMenu1->setCurrentIndex(1); // "All Coins"
    } else {
        // The toolbar item is found by object name and clicked through its widget, the way a mouse
        // click reaches it.
        auto *item = w->Toolbar11->findChild<QAction *>(toolItem);
        QVERIFY(item);
        QWidget *button = w->Toolbar11->widgetForAction(item);
        QVERIFY(button);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus); // the edit keeps the focus
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The typed comment is stored though no Return was pressed: changing the list ends the edit by
    // storing what was typed.
    QCOMPARE(coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)}),
             QStringList{typed});
    QTRY_VERIFY(!w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor")));
    // Only the collection view shows the coin again; the Wish List and Search Statistics buttons
    // switch to other tables.
    if (Module1::gViewType == ViewType::Collection)
        QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(m_ids.at(1)), 9), typed);
}

void TestListCommandsWindow::cellEditorsOwnMenuKeepsTheEdit_data()
{
    // Worked cases, with "typed" selected and "on the clipboard" on the clipboard: Copy keeps the
    // text and puts "typed" on the clipboard; Cut empties the text and puts "typed" there; Paste
    // replaces the text with the clipboard's.
    QTest::addColumn<QString>("choice"); // the menu item chosen; "" closes the menu with Escape
    QTest::addColumn<QString>("after");  // the editor's text once the menu has closed, stored by Return
    QTest::addColumn<QString>("copied"); // the clipboard then
    // clang-format off
    QTest::newRow("closed without a choice") << "" << "typed" << "on the clipboard";
    QTest::newRow("Copy") << "Copy" << "typed" << "typed";
    QTest::newRow("Cut") << "Cut" << "" << "typed";
    QTest::newRow("Paste") << "Paste" << "on the clipboard" << "on the clipboard";
    // clang-format on
}

void TestListCommandsWindow::cellEditorsOwnMenuKeepsTheEdit()
{
    QFETCH(QString, choice);
    QFETCH(QString, after);
    QFETCH(QString, copied);
    // The stored comment before the edit; it must stay as it is until Return.
    const QStringList stored = coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)});
    Window1 *w = openWindow();
    // The window must be active so the editor can take the focus.
    QVERIFY(QTest::qWaitForWindowActive(w));
    const int row = w->RowID2RowIndex(m_ids.at(1));
    w->ListBox1->SetListIndex(row);
    w->ListBox1_CellClick(row, 9);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    // QPointer turns null once the editor is deleted, which the check after Return waits for.
    QPointer<QLineEdit> editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    editor->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));

    // A right-click inside the editor.
    const QPoint at = editor->rect().center();
    // The event is sent to the editor itself, as a right-click inside it would be; the menu that
    // opens is the editor's own, named ListBox1CellEditorMenu, not the list's.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QCoreApplication::sendEvent(editor, &event);
    QMenu *menu = nullptr;
    // activePopupWidget is polled until the menu appears, and kept in menu.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
    QCOMPARE(menu->objectName(), QStringLiteral("ListBox1CellEditorMenu"));
    QVERIFY(menu->isVisible());
    // The edit stays open under its menu, with its text, nothing stored yet.
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("typed"));
    QCOMPARE(coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)}), stored);

    if (choice.isEmpty()) {
        QTest::keyClick(menu, Qt::Key_Escape);
    } else {
        QAction *item = nullptr;
        for (QAction *action : menu->actions())
            if (action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == choice)
                item = action;
        QVERIFY2(item, qPrintable(choice));
        QVERIFY(item->isEnabled());
        // The item is clicked at the centre of its rectangle in the menu, as a mouse would choose
        // it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }
    // The menu has closed and done its work; the edit is still open. (No
    // event loop runs from here to the Return: the headless platform
    // deactivates the whole program when a popup closes, which no desktop does.)
    QVERIFY(!menu->isVisible());
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->text(), after);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QCOMPARE(coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)}), stored);

    // Return ends the edit as ever.
    QTest::keyClick(editor, Qt::Key_Return);
    // Return stores what the menu left in the editor, and the editor is deleted.
    QTRY_VERIFY(!editor);
    QCOMPARE(coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {m_ids.at(1)}),
             QStringList{after});
    QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(m_ids.at(1)), 9), after);
}

void TestListCommandsWindow::editedRowStaysTheRowActedOn_data()
{
    // Return, keypad Enter, Tab, Shift+Tab and a focus change store the typed text; Escape, a
    // database refusal and a lock followed by Escape do not.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("stored"); // whether what was typed is stored
    // clang-format off
    QTest::newRow("Return") << "Return" << true;
    QTest::newRow("Enter") << "Enter" << true;
    QTest::newRow("Tab") << "Tab" << true;
    QTest::newRow("Shift+Tab") << "Backtab" << true;
    QTest::newRow("Escape") << "Escape" << false;
    QTest::newRow("focus taken by another control") << "elsewhere" << true;
    QTest::newRow("Return refused by the database") << "refused" << false;
    QTest::newRow("Return under a lock, then Escape in the editor reopened") << "lock" << false;
    // clang-format on
}

void TestListCommandsWindow::editedRowStaysTheRowActedOn()
{
    QFETCH(QString, ending);
    QFETCH(bool, stored);
    const QString typed = QStringLiteral("edited");
    const QString id = m_ids.at(1);
    const QStringList before = coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {id});
    if (ending == "refused")
        QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Coins "
                                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const int row = w->RowID2RowIndex(id);
    // The row must have neighbours, so a selection that slid to the row above or below would show
    // up in the comparison.
    QVERIFY(row > 0 && row < w->ListBox1->ListCount() - 1); // rows above and below it
    // The user clicks the row's last cell, then edits that cell.
    const QModelIndex cell = w->ListBox1->model()->index(row, 9);
    // A real click on the last cell selects that row alone and makes it current, as a user's click
    // would.
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, w->ListBox1->visualRect(cell).center());
    QCOMPARE(w->ListBox1->SelectedRows(), QList<int>{row});
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    QPointer<QLineEdit> editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    QTest::keyClicks(editor, typed);

    // The selected rows, then the current one.
    auto selectedThenCurrent = [w] { return w->ListBox1->SelectedRows() << w->ListBox1->currentIndex().row(); };
    const QList<int> edited{row, row};
    if (ending == "Return" || ending == "refused") {
        if (ending == "refused")
            m_prompts->expectMessage(QStringLiteral("disk full"));
        QTest::keyClick(editor, Qt::Key_Return);
    } else if (ending == "Enter") {
        // Keypad Enter carries KeypadModifier; Backtab is sent with Shift, as a keyboard sends it.
        QTest::keyClick(editor, Qt::Key_Enter, Qt::KeypadModifier);
    } else if (ending == "Tab") {
        QTest::keyClick(editor, Qt::Key_Tab);
    } else if (ending == "Backtab") {
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (ending == "Escape") {
        QTest::keyClick(editor, Qt::Key_Escape);
    } else if (ending == "elsewhere") {
        // Giving the filter popup the focus takes it from the editor, which ends the edit and
        // stores.
        w->PopupMenu1->setFocus(Qt::MouseFocusReason);
    } else if (ending == "lock") {
        // The other connection holds a write lock and has changed another coin, so storing the
        // edit is refused with the in-use message.
        CoinDatabase other(m_db);
        QVERIFY(other.connect());
        QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Grade = 'XF' WHERE RowID = ?"), {m_ids.at(2)}));
        m_prompts->expectMessage(CoinStore::inUseMessage(m_db));
        QTest::keyClick(editor, Qt::Key_Return);
        // What was typed waits in an editor on the same cell, the row still the one.
        QLineEdit *again = nullptr;
        QTRY_VERIFY((again = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"))) !=
                        nullptr &&
                    again != editor && again->isVisible());
        QCOMPARE(again->text(), typed);
        // The new editor sits on the same cell's rectangle, and the row is still selected and
        // current.
        QCOMPARE(again->geometry(), w->ListBox1->visualRect(cell));
        QCOMPARE(selectedThenCurrent(), edited);
        // The lock is released before Escape, so nothing waits to be stored when the editor
        // closes.
        QVERIFY(other.rollback());
        QTRY_VERIFY(again->hasFocus());
        QTest::keyClick(again, Qt::Key_Escape);
    }
    QTRY_VERIFY(!w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor")));
    QCOMPARE(coinColumn(QStringLiteral("SELECT Comments FROM Coins WHERE RowID = ?"), {id}),
             stored ? QStringList{typed} : before);

    // The edited row is still the selected and current one ...
    QCOMPARE(w->RowID2RowIndex(id), row);
    QCOMPARE(selectedThenCurrent(), edited);
    // ... so the next command on the selected row acts on it.
    w->ListBox1_ContextualMenuAction(QStringLiteral("Hide"));
    QCOMPARE(w->RowID2RowIndex(id), -1);
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QVERIFY(w->RowID2RowIndex(m_ids.at(0)) >= 0 && w->RowID2RowIndex(m_ids.at(2)) >= 0);
}

void TestListCommandsWindow::changeUnderAnotherProgramsLock_data()
{
    // road names the command that meets the lock; view is the list it runs in.
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("view");
    // clang-format off
    QTest::newRow("in-place edit") << "edit cell" << 1;
    QTest::newRow("delete a row") << "delete row" << 2;
    QTest::newRow("delete the selection") << "delete selection" << 1;
    QTest::newRow("category") << "category" << 1;
    QTest::newRow("row colour") << "row colour" << 1;
    QTest::newRow("searched counts") << "searched" << 3;
    // clang-format on
}

void TestListCommandsWindow::changeUnderAnotherProgramsLock()
{
    QFETCH(QString, road);
    QFETCH(int, view);
    // All rows are selected first so that each road that acts on the selection finds every row.
    Window1 *w = openWindowOn(view);
    w->ListBox1->selectAll();
    // The selection and the cells before the lock, to show later that the refusal left the list as
    // it was.
    const QList<int> selected = w->ListBox1->SelectedRows();
    const QStringList shown = allCells(w->ListBox1);
    // Reads the raw database file; equal bytes before and after show that nothing was written.
    auto fileBytes = [this] {
        QFile file(m_db);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    // An exclusive lock keeps the window from reading and writing, so every road is refused.
    QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    const QString inUse = CoinStore::inUseMessage(m_db);
    // The in-use message names the database file in double quotes.
    QVERIFY(inUse.contains(QLatin1Char('"') + m_db + QLatin1Char('"')));

    bool keptInDialog = false;
    if (road == "edit cell") {
        // Column 9 is the comments, which Edit Cell offers.
        w->ListBox1_CellClick(0, 9);
        m_prompts->expectMessage(inUse);
        w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
        auto *editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_Return);
        // What was typed waits in a new editor; the list shows what is stored.
        QLineEdit *again = nullptr;
        QTRY_VERIFY((again = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"))) !=
                        nullptr &&
                    again != editor && again->isVisible());
        QCOMPARE(again->text(), QStringLiteral("typed"));
        QTest::keyClick(again, Qt::Key_Escape);
    } else if (road == "delete row") {
        w->ListBox1->SetListIndex(0);
        m_prompts->answerConfirm(ConfirmResult::Action);
        m_prompts->expectMessage(inUse);
        w->ListBox1_ContextualMenuAction(QStringLiteral("Delete"));
    } else if (road == "delete selection") {
        m_prompts->answerConfirm(ConfirmResult::Action);
        m_prompts->expectMessage(inUse);
        w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    } else if (road == "category") {
        m_prompts->answerConfirm(ConfirmResult::Action);
        m_prompts->expectMessage(inUse);
        // The handler applies category 10 once, sees the dialog stay with its choice, then
        // cancels.
        ShellTest::onNextModal(m_guard, [&keptInDialog](QDialog *dialog) {
            auto *d = qobject_cast<frmChangeType *>(dialog);
            QVERIFY(d);
            d->PopupMenu1->setCurrentIndex(9);
            d->PushButton2->click();
            // The choice stays for another try.
            keptInDialog = d->isVisible() && d->PopupMenu1->currentIndex() == 9;
            d->PushButton1->click();
        });
        w->invokeMenuHandler(QStringLiteral("mnuChangeType"));
        QVERIFY(keptInDialog);
    } else if (road == "row colour") {
        m_prompts->answerColor(QColor(1, 2, 3));
        m_prompts->expectMessage(inUse);
        w->invokeMenuHandler(QStringLiteral("mnuSelectionRowColor"));
    } else if (road == "searched") {
        m_prompts->expectMessage(inUse);
        // The handler picks Dime and presses Add without typing, so the amount checked is the Dime
        // default 2500.
        ShellTest::onNextModal(m_guard, [&keptInDialog](QDialog *dialog) {
            auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
            QVERIFY(d);
            d->PopupMenu1->setCurrentIndex(3);
            d->PushButton2->click();
            // The type and its amount stay for another try.
            keptInDialog =
                d->isVisible() && d->PopupMenu1->currentIndex() == 3 && d->EditField1->text() == QStringLiteral("2500");
            d->PushButton1->click();
        });
        w->BevelButton3->click();
        QVERIFY(keptInDialog);
    }

    // That message alone; nothing changed; the list as it was, selection and all.
    QCOMPARE(m_prompts->messages(), QStringList{inUse});
    QCOMPARE(allCells(w->ListBox1), shown);
    // The edit cell and delete row roads set the row themselves through CellClick or SetListIndex,
    // so the selection is compared only on the others.
    if (road != "edit cell" && road != "delete row")
        QCOMPARE(w->ListBox1->SelectedRows(), selected);
    // After the refusal the window's connection has no transaction left open and its
    // changeLockBudget is back at -1.
    QVERIFY(!Module1::CoinDB->inTransaction());
    QCOMPARE(Module1::CoinDB->changeLockBudget(), -1);
    // Rolling back releases the lock; the file must then match the bytes read before the lock.
    QVERIFY(other.rollback());
    QCOMPARE(fileBytes(), before);
}

void TestListCommandsWindow::doubleClickWithoutSelectionDoesNothing()
{
    Window1 *w = openWindow();
    // With no row selected the double-click returns before it sets an edit mode, opens an editor
    // or asks anything.
    w->ListBox1->SetListIndex(-1);
    Module1::AddEditMode = 0;
    w->ListBox1_DoubleClick();
    QCOMPARE(Module1::AddEditMode, 0);
    QVERIFY(!frmAddCoin::exists());
    QVERIFY(m_prompts->calls.isEmpty());
}

void TestListCommandsWindow::doubleClickOpensTheEditorOfTheView_data()
{
    // Double-clicking opens the coin editor in the collection, the wish-list dialog in the wish
    // list, and nothing in the searches view.
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("dialog"); // the dialog that opens; "" none
    QTest::addColumn<QString>("year");   // its year field
    // clang-format off
    QTest::newRow("collection: the coin editor") << 1 << "frmAddCoin" << "1850";
    QTest::newRow("wish list: its dialog") << 2 << "frmAddCoinWishList" << "1916";
    QTest::newRow("searches: nothing") << 3 << "" << "";
    // clang-format on
}

void TestListCommandsWindow::doubleClickOpensTheEditorOfTheView()
{
    QFETCH(int, view);
    QFETCH(QString, dialog);
    QFETCH(QString, year);
    Window1 *w = openWindowOn(view);
    // In the collection row 1 is m_ids[1], year 1850; the wish list's entry (1916) is at row 0.
    const int row = view == 1 ? 1 : 0;
    const QString rowId = w->ListBox1->CellTag(row, 0);
    // The edit mode and row id are cleared so the checks show what the double-click set.
    Module1::AddEditMode = 0;
    Module1::EditRowID.clear();
    QString opened, title, shownYear;
    // The handler records the dialog's name, title and year field, then rejects it.
    ShellTest::onNextModal(m_guard, [&](QDialog *d) {
        opened = d->objectName();
        title = d->windowTitle();
        if (auto *field = d->findChild<QLineEdit *>(QStringLiteral("EditField1")))
            shownYear = field->text();
        d->reject();
    });
    // The first click selects the row, the second opens it.
    const QPoint at = w->ListBox1->visualRect(w->ListBox1->model()->index(row, 1)).center();
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->ListBox1->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(w->ListBox1->ListIndex(), row);
    QCOMPARE(opened, dialog);
    if (dialog.isEmpty()) {
        QCOMPARE(Module1::AddEditMode, 0);
        QVERIFY(Module1::EditRowID.isEmpty());
        QVERIFY(!frmAddSearch::exists());
    } else {
        QCOMPARE(title, QStringLiteral("Edit Coin"));
        QCOMPARE(shownYear, year);
        // AddEditMode 2 and EditRowID set to the double-clicked row's id mark an edit of that row.
        QCOMPARE(Module1::AddEditMode, 2);
        QCOMPARE(Module1::EditRowID, rowId);
    }
    QVERIFY(w->ListBox1->isEnabled()); // the double-click does not disable the list
}

void TestListCommandsWindow::rightDoubleClickOpensNothing()
{
    Window1 *w = openWindow();
    // AddEditMode is cleared so any value set by the clicks would show.
    Module1::AddEditMode = 0;
    QString opened;
    ShellTest::onNextModal(m_guard, [&opened](QDialog *d) {
        opened = d->objectName();
        d->reject();
    });
    // The contextual click: its menu is answered at once.
    auto *poll = new QTimer(m_guard);
    // Every 5 ms the timer closes whatever popup is active, so the menu each right-click opens
    // returns and the clicks go on.
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, m_guard, [] {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    });
    poll->start();
    const QPoint at = w->ListBox1->visualRect(w->ListBox1->model()->index(1, 1)).center();
    QTest::mouseClick(w->ListBox1->viewport(), Qt::RightButton, {}, at);
    QTest::mouseDClick(w->ListBox1->viewport(), Qt::RightButton, {}, at);
    // Neither the right click nor the right double-click opens a dialog or sets an edit mode.
    QVERIFY(opened.isEmpty());
    QCOMPARE(Module1::AddEditMode, 0);
}

void TestListCommandsWindow::editRowOpensFromItsTimer_data()
{
    // In the last case the row is deselected before Timer3 fires, so the timer finds no row and
    // reports "Error doing row edit.".
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("dialog");
    // clang-format off
    QTest::newRow("collection") << 1 << "frmAddCoin";
    QTest::newRow("wish list") << 2 << "frmAddCoinWishList";
    QTest::newRow("searches") << 3 << "frmAddSearch";
    QTest::newRow("no row left selected") << 1 << "";
    // clang-format on
}

void TestListCommandsWindow::editRowOpensFromItsTimer()
{
    QFETCH(int, view);
    QFETCH(QString, dialog);
    Window1 *w = openWindowOn(view);
    w->ListBox1->SetListIndex(0);
    const QString rowId = w->ListBox1->CellTag(0, 0);
    Module1::AddEditMode = 0;
    QString opened;
    bool listEnabledWhileOpen = true;
    if (!dialog.isEmpty()) {
        ShellTest::onNextModal(m_guard, [&](QDialog *d) {
            opened = d->objectName();
            listEnabledWhileOpen = w->ListBox1->isEnabled();
            d->reject();
        });
    }
    // Edit Row only starts Timer3; nothing has opened yet and AddEditMode is still 0.
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Row"));
    // The editor opens from the event loop, once the menu has closed.
    QVERIFY(w->Timer3->isActive());
    QCOMPARE(Module1::AddEditMode, 0);
    if (dialog.isEmpty()) {
        w->ListBox1->SetListIndex(-1); // the row went before the timer fired
        m_prompts->expectMessage(QStringLiteral("Error doing row edit."));
        // The error comes from the timer, so the test waits for the one prompt; it uses the note
        // icon and is not plain.
        QTRY_COMPARE(m_prompts->calls.size(), 1);
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
        QVERIFY(!m_prompts->calls.last().plain);
        QCOMPARE(Module1::AddEditMode, 0);
    } else {
        QTRY_COMPARE(opened, dialog);
        // The list was disabled while the editor was open; after the reject it is enabled again.
        QVERIFY(!listEnabledWhileOpen);
        QCOMPARE(Module1::AddEditMode, 2);
        QCOMPARE(Module1::EditRowID, rowId);
    }
    QTRY_VERIFY(!w->Timer3->isActive());
    QVERIFY(w->ListBox1->isEnabled());
}

void TestListCommandsWindow::rightClickSelectsTheRowThenShowsTheMenu_data()
{
    // kept lists the indexes into m_ids of the coins left on the list.
    QTest::addColumn<bool>("inSelection"); // the clicked row is already selected
    QTest::addColumn<QStringList>("kept"); // the coins left after "Hide"
    // clang-format off
    QTest::newRow("a row outside the selection") << false << QStringList{"0", "1"};
    QTest::newRow("a row of the selection") << true << QStringList{"1", "2"};
    // clang-format on
}

void TestListCommandsWindow::rightClickSelectsTheRowThenShowsTheMenu()
{
    QFETCH(bool, inSelection);
    QFETCH(QStringList, kept);
    Window1 *w = openWindow();
    w->ListBox1->SetListIndex(0);
    // Row 0 is selected; in the second case row 2 joins it, so the clicked row is already
    // selected.
    if (inSelection)
        w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList items;
    QList<int> selectedWhenShown;
    // The poll waits for the contextual menu, records the selection at that moment, makes Hide the
    // active item and presses Return to choose it; stopping the timer keeps it to one menu.
    auto *poll = new QTimer(m_guard);
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, m_guard, [&, poll] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        selectedWhenShown = w->ListBox1->SelectedRows();
        for (QAction *a : menu->actions()) {
            items << (a->isSeparator() ? QString() : a->text());
            if (a->text() == QLatin1String("Hide"))
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
    const QPoint at = w->ListBox1->visualRect(w->ListBox1->model()->index(2, 1)).center();
    // The event is sent to the viewport at the centre of row 2's year cell, as a right-click there
    // would be.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, w->ListBox1->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w->ListBox1->viewport(), &event);
    // Outside the selection the right-click selects row 2 alone; inside it the selection {0, 2}
    // stays.
    QCOMPARE(selectedWhenShown, inSelection ? (QList<int>{0, 2}) : QList<int>{2});
    // The clicked cell is the year: the menu offers to edit it.
    QCOMPARE(items.mid(0, 3), (QStringList{"Edit Row", "Edit Cell", "Hide"}));
    QStringList left;
    for (int row = 0; row < w->ListBox1->ListCount(); ++row)
        left << QString::number(m_ids.indexOf(w->ListBox1->CellTag(row, 0)));
    // Worked: outside, Hide takes row 2 and leaves coins {0, 1}; inside, Hide takes the first
    // selected row 0 and leaves {1, 2}.
    QCOMPARE(left, kept);
}

void TestListCommandsWindow::rowsGoneFromTheDatabase_data()
{
    // Each command finds its row gone from the database and shows its message with the stop icon.
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("move to the collection") << 2 << "Move to Collection" << "Error finding coin to move.";
    QTest::newRow("view a picture") << 1 << "View Front Picture" << "Error finding picture.";
    // clang-format on
}

void TestListCommandsWindow::rowsGoneFromTheDatabase()
{
    QFETCH(int, view);
    QFETCH(QString, item);
    QFETCH(QString, message);
    Window1 *w = openWindow();
    if (view == 2)
        w->ChoseWishList();
    w->ListBox1->SetListIndex(0);
    // Another program deletes the row behind the list's back.
    QVERIFY(setUp(QStringLiteral("DELETE FROM ") + CoinTables::forView(view) + QStringLiteral(" WHERE RowID = ?"),
                  {w->ListBox1->CellTag(0, 0)}));
    // Moving from the wish list asks to confirm before it looks for the coin.
    if (view == 2)
        m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(message);
    w->ListBox1_ContextualMenuAction(item);
    QCOMPARE(m_prompts->calls.last().text, message);
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(!frmAddCoin::exists());
    QCOMPARE(Module1::gViewType, view);
    // The list is not refilled and the view is not changed: the wish list keeps its one row and
    // the collection its three.
    QCOMPARE(w->ListBox1->ListCount(), view == 2 ? 1 : 3);
}

void TestListCommandsWindow::searchedAmountDefaults_data()
{
    // Worked: Penny, Nickel and Dime give 2500, Quarter 2000, Half Dollar and Dollar 1000; Unknown
    // keeps the amount already there, here the 2000 a Quarter left.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("amount");
    // clang-format off
    QTest::newRow("Unknown keeps the text") << 0 << "2000";
    QTest::newRow("Penny") << 1 << "2500";
    QTest::newRow("Nickel") << 2 << "2500";
    QTest::newRow("Dime") << 3 << "2500";
    QTest::newRow("Quarter") << 4 << "2000";
    QTest::newRow("Half Dollar") << 5 << "1000";
    QTest::newRow("Dollar") << 6 << "1000";
    // clang-format on
}

void TestListCommandsWindow::searchedAmountDefaults()
{
    QFETCH(int, type);
    QFETCH(QString, amount);
    // The dialog runs on its own, without the main window.
    frmIncCoinSearch d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.PopupMenu1->currentText(), QStringLiteral("Unknown"));
    QVERIFY(d.EditField1->text().isEmpty());
    QTRY_VERIFY(d.PopupMenu1->hasFocus());
    if (type == 0)
        d.PopupMenu1->setCurrentIndex(4); // Unknown is chosen again after a Quarter
    d.PopupMenu1->setCurrentIndex(type);
    // The amount is filled in as soon as the type changes.
    QCOMPARE(d.EditField1->text(), amount);
    // Typing replaces the amount.
    QTRY_VERIFY(d.EditField1->hasFocus());
    // The new amount is selected and takes the focus, so typing replaces it.
    QCOMPARE(d.EditField1->selectedText(), amount);
}

void TestListCommandsWindow::searchedAmountKeyboard()
{
    frmIncCoinSearch d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_VERIFY(d.PopupMenu1->hasFocus());
    // Tab: the coin type, the amount, Add, Cancel.
    QStringList order{d.PopupMenu1->objectName()};
    // Three Tabs from the popup walk the focus; the object names record the order.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"PopupMenu1", "EditField1", "PushButton2", "PushButton1"}));
    // A typed amount stays when the coin type changes, and the focus stays.
    d.EditField1->setFocus();
    QTest::keyClicks(d.EditField1, QStringLiteral("15"));
    d.PopupMenu1->setFocus();
    // The amount "15" typed by the user is not replaced by the Quarter default.
    d.PopupMenu1->setCurrentIndex(4);
    QCOMPARE(d.EditField1->text(), QStringLiteral("15"));
    QVERIFY(d.PopupMenu1->hasFocus());
    // Return presses no button.
    QTest::keyClick(d.EditField1, Qt::Key_Return);
    QVERIFY(d.isVisible());
    // Escape cancels.
    Module1::EditCoinTypeIndex = 5;
    QTest::keyClick(d.EditField1, Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(Module1::EditCoinTypeIndex, qint64(-1));
}

void TestListCommandsWindow::changeTypeKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("category"); // stored after
    // clang-format off
    QTest::newRow("Return changes") << int(Qt::Key_Return) << "10";
    QTest::newRow("Escape cancels") << int(Qt::Key_Escape) << "1";
    // clang-format on
}

void TestListCommandsWindow::changeTypeKeys()
{
    QFETCH(int, key);
    QFETCH(QString, category);
    Window1 *w = openWindow();
    // The dialog is built directly on the Coins table for m_ids[0], with the main window as
    // parent.
    frmChangeType d(CoinTables::Coins, {m_ids.at(0)}, w);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.PopupMenu1->setCurrentIndex(9); // category 10
    d.PopupMenu1->setFocus();
    // Return applies category 10 and accepts; Escape rejects and leaves the stored 1.
    QTest::keyClick(d.PopupMenu1, Qt::Key(key));
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), key == Qt::Key_Return ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(coinColumn(QStringLiteral("SELECT CatIndex FROM Coins WHERE RowID = ?"), {m_ids.at(0)}),
             QStringList{category});
}

void TestListCommandsWindow::editRowThatCannotOpenEnablesTheList()
{
    // The searches view is used, where Edit Row opens the search editor.
    Window1 *w = openWindow();
    w->ChoseSearchStats();
    w->ListBox1->SetListIndex(0);
    // Without a database the search editor throws while it opens.
    Module1::CoinDB.reset();
    m_prompts->expectMessage(QStringLiteral("Error doing row edit."));
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Row"));
    QTRY_COMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
    QVERIFY(w->ListBox1->isEnabled());
    QVERIFY(!frmAddSearch::exists());
}

void TestListCommandsWindow::undecodablePictureIsNamed()
{
    // The front picture is flagged as stored but its data cannot be shown; the back flag is '0'.
    QVERIFY(setUp(QStringLiteral("UPDATE Coins SET PhotoFront = '1', pBigFront = ?, PhotoBack = '0' WHERE RowID = ?"),
                  {QStringLiteral("bm90IGEgcGljdHVyZQ=="), m_ids.at(0)}));
    // The temporary folder's files before the command, to show afterwards that no file was left
    // behind.
    const QStringList tempBefore = QDir::temp().entryList(QDir::Files);
    Window1 *w = openWindow();
    w->ListBox1->SetListIndex(0);
    m_prompts->expectMessage(QStringLiteral("cannot be shown"));
    w->ListBox1_ContextualMenuAction(QStringLiteral("View Front Picture"));
    // No back picture stored: nothing happens.
    w->ListBox1_ContextualMenuAction(QStringLiteral("View Back Picture"));
    // Only the front picture's message was shown.
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(QDir::temp().entryList(QDir::Files), tempBefore);
}

// QTEST_MAIN makes the QApplication the widgets need and runs every private slot, with init and
// cleanup around each test.
QTEST_MAIN(TestListCommandsWindow)
#include "tst_listcommands.moc"
