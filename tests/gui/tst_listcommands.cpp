// The commands on the rows of the main list, run in the main window against
// a small temporary database with the scripted prompts: hide, unhide,
// delete, category, row colour, summary, searched counts, the contextual
// menu and its commands, the editors they open.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "editor/frmAddCoin.h"
#include "listcommands/frmChangeType.h"
#include "listcommands/frmIncCoinSearch.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "ShellTestHelpers.h"
#include "WindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Every cell of the list, row by row.
QStringList allCells(ListBox1 *list)
{
    QStringList cells;
    for (int row = 0; row < list->ListCount(); ++row)
        for (int column = 0; column < 10; ++column)
            cells << list->Cell(row, column);
    return cells;
}
} // namespace

class TestListCommandsWindow : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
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
    void moveToCollection_data();
    void moveToCollection();
    void editCellInPlace_data();
    void editCellInPlace();
    void doubleClickWithoutSelectionDoesNothing();
    void changeUnderAnotherProgramsLock_data();
    void changeUnderAnotherProgramsLock();
    void undecodablePictureIsNamed();

private:
    Window1 *openWindow();
    QStringList coinColumn(const QString &sql, const QVariantList &params = {})
    {
        return ShellTest::column(m_db, sql, params);
    }
    // Changes the test's database on a connection of its own.
    bool setUp(const QString &sql, const QVariantList &params = {})
    {
        CoinDatabase db(m_db);
        return db.connect() && db.execute(sql, params);
    }
    QObject *m_guard = nullptr;
    QStringList m_ids; // coins, in list order (category, then year)
};

void TestListCommandsWindow::init()
{
    setUpWindowTest();
    m_guard = new QObject(this);
    Module1::UseDollarSign = true;
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    m_ids = {TestDatabases::addCoin(db, 1, QStringLiteral("1801")),
             TestDatabases::addCoin(db, 2, QStringLiteral("1850"), QString(), QStringLiteral("O'Hara's")),
             TestDatabases::addCoin(db, 3, QStringLiteral("1900"))};
    const QList<QStringList> money{{"3", "1234.5", "2000"}, {"1", "10", "20.25"}, {"2.5", "0.5", ""}};
    for (int i = 0; i < 3; ++i)
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Quantity = ?, Cost = ?, EstValue = ? WHERE RowID = ?"),
                           {money[i][0], money[i][1], money[i][2], m_ids[i]}));
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), QStringLiteral("wish")},
                                                         {QStringLiteral("CatIndex"), 5},
                                                         {QStringLiteral("Year"), QStringLiteral("1916")},
                                                         {QStringLiteral("Mint"), QStringLiteral("S")},
                                                         {QStringLiteral("Comments"), QStringLiteral("want")}}));
    for (const auto &[id, searched, type] :
         {std::tuple{"s1", "3", 3}, std::tuple{"s2", "2500.0", 3}, std::tuple{"s3", "9", 4}})
        QVERIFY(
            db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), QString::fromLatin1(id)},
                                                            {QStringLiteral("Description"), QString::fromLatin1(id)},
                                                            {QStringLiteral("Searched"), QString::fromLatin1(searched)},
                                                            {QStringLiteral("Found"), QStringLiteral("1")},
                                                            {QStringLiteral("CoinType"), type}}));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

void TestListCommandsWindow::cleanup()
{
    delete m_guard;
    m_guard = nullptr;
    tearDownWindowTest();
}

Window1 *TestListCommandsWindow::openWindow()
{
    Window1 *w = Window1::instance();
    w->show();
    return w;
}

void TestListCommandsWindow::hideSelectionThenUnhideAll()
{
    Window1 *w = openWindow();
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // Nothing selected: nothing goes and DidHide keeps its value.
    QVERIFY(w->menuHandlerNames().contains(QStringLiteral("mnuHideSelection")));
    w->invokeMenuHandler(QStringLiteral("mnuHideSelection"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QVERIFY(!w->DidHide);
    w->ListBox1->SetListIndex(0);
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w->_mnuHideSelection_Action();
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_ids.at(1));
    QVERIFY(w->DidHide);
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
    w->_mnuUnhideAll_Action();
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QVERIFY(!w->DidHide);
}

void TestListCommandsWindow::deleteSelection_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("collection, deleted") << 1 << int(ConfirmResult::Action) << QStringList{"Delete Coins", "Keep Coins"}
                                         << 1;
    QTest::newRow("collection, kept") << 1 << int(ConfirmResult::Cancel) << QStringList{"Delete Coins", "Keep Coins"}
                                      << 3;
    QTest::newRow("wish list, deleted") << 2 << int(ConfirmResult::Action) << QStringList{"Delete Coins", "Keep Coins"}
                                        << 0;
    QTest::newRow("searches, deleted") << 3 << int(ConfirmResult::Action)
                                       << QStringList{"Delete Searches", "Keep Searches"} << 1;
}

void TestListCommandsWindow::deleteSelection()
{
    QFETCH(int, view);
    QFETCH(int, answer);
    QFETCH(QStringList, buttons);
    QFETCH(int, rowsAfter);
    Window1 *w = openWindow();
    if (view == 2)
        w->ChoseWishList();
    else if (view == 3)
        w->ChoseSearchStats();
    w->ListBox1->selectAll();
    if (view != 2) // leave one row
        w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(1, 0),
                                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const QString kept = w->ListBox1->CellTag(1, 0);
    m_prompts->answerConfirm(ConfirmResult(answer));
    w->_mnuDeleteCoins_Action();
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Caution));
    QCOMPARE(m_prompts->calls.first().buttons, buttons);
    QCOMPARE(w->ListBox1->ListCount(), rowsAfter);
    const QString table = CoinTables::forView(view);
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM ") + table), QStringList{QString::number(rowsAfter)});
    if (rowsAfter == 1)
        QCOMPARE(w->ListBox1->CellTag(0, 0), kept);
}

void TestListCommandsWindow::deleteSelectionRefusedChangesNothing()
{
    QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Coins WHEN OLD.Year = 1900 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(ConfirmResult::Action);
    m_prompts->expectMessage(QStringLiteral("disk full"));
    w->_mnuDeleteCoins_Action();
    QCOMPARE(m_prompts->calls.size(), 2); // one message for the whole command
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
    QCOMPARE(w->ListBox1->ListCount(), 3);
}

void TestListCommandsWindow::rowColour_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<QString>("stored");
    QTest::newRow("orange") << QColor(255, 128, 0) << "255,128,0";
    QTest::newRow("white") << QColor(255, 255, 255) << "255,255,255";
    QTest::newRow("cancelled") << QColor() << "";
}

void TestListCommandsWindow::rowColour()
{
    QFETCH(QColor, chosen);
    QFETCH(QString, stored);
    Window1 *w = openWindow();
    w->ListBox1->SetListIndex(0);
    w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(2, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_prompts->answerColor(chosen);
    w->_mnuSelectionRowColor_Action();
    QCOMPARE(m_prompts->calls.first().kind, ScriptedPrompts::Kind::Color);
    QCOMPARE(m_prompts->calls.first().text, QStringLiteral("Select Row Color"));
    QCOMPARE(coinColumn(QStringLiteral("SELECT IFNULL(rowColor, '') FROM Coins ORDER BY Year")),
             (QStringList{stored, "", stored}));
    // The list shows the new colours once its rows are painted again.
    if (!stored.isEmpty()) {
        w->ListBox1->viewport()->update();
        QTRY_COMPARE(w->ListBox1->CellTag(0, 1), stored);
        QTRY_COMPARE(w->ListBox1->CellTag(2, 1), stored);
    }
}

void TestListCommandsWindow::rowColourRefusedChangesNothing()
{
    QVERIFY(setUp(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Coins WHEN OLD.Year = 1900 "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    m_prompts->answerColor(QColor(1, 2, 3));
    m_prompts->expectMessage(QStringLiteral("disk full"));
    w->_mnuSelectionRowColor_Action();
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins WHERE rowColor = '1,2,3'")), QStringList{"0"});
}

void TestListCommandsWindow::coinSummaryReadsTheListAsShown()
{
    Window1 *w = openWindow();
    const QString cr(QChar(13));
    m_prompts->expectMessage(QStringLiteral("Coin Count: 6") + cr + QStringLiteral("Recorded cost: $1,245.00") + cr +
                             QStringLiteral("Recorded value: $2,020.25") + cr);
    w->_mnuCoinCount_Action();
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
    // Hidden rows are left out.
    w->ListBox1->SetListIndex(0);
    w->_mnuHideSelection_Action();
    m_prompts->expectMessage(QStringLiteral("Coin Count: 3") + cr);
    w->_mnuCoinCount_Action();
    QVERIFY(m_prompts->calls.last().text.endsWith(QStringLiteral("Recorded value: $20.25") + cr));
}

void TestListCommandsWindow::contextMenuOfTheWindow_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("collection, pictures, year")
        << 1 << true << 0 << 1
        << QStringList{"Edit Row", "Edit Cell", "Hide", "", "Delete", "", "View Front Picture", "View Back Picture"};
    QTest::newRow("collection, no pictures, category")
        << 1 << false << 0 << 0 << QStringList{"Edit Row", "Hide", "", "Delete"};
    QTest::newRow("collection, no row") << 1 << true << -1 << 1 << QStringList{"Add New Coin"};
    QTest::newRow("wish list, comments") << 2 << false << 0 << 9
                                         << QStringList{"Edit Row",           "Edit Cell", "Hide",  "",
                                                        "Move to Collection", "",          "Delete"};
    QTest::newRow("searches, no row") << 3 << false << -1 << 0 << QStringList{"Add New Search"};
}

void TestListCommandsWindow::contextMenuOfTheWindow()
{
    QFETCH(int, view);
    QFETCH(bool, pictures);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, items);
    Window1 *w = openWindow();
    if (view == 2)
        w->ChoseWishList();
    else if (view == 3)
        w->ChoseSearchStats();
    else
        w->CheckBox1->setChecked(pictures);
    w->ListBox1->SetListIndex(row);
    w->ListBox1_CellClick(qMax(row, 0), column);
    QMenu menu;
    QCOMPARE(w->ListBox1_ConstructContextualMenu(menu), true);
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QString() : a->text());
    QCOMPARE(texts, items);
    // A disabled list (an editor of Edit Row is open) shows no menu.
    w->ListBox1->setEnabled(false);
    QMenu none;
    QVERIFY(!w->ListBox1_ConstructContextualMenu(none));
    QVERIFY(none.actions().isEmpty());
}

void TestListCommandsWindow::contextualHideAndDelete()
{
    Window1 *w = openWindow();
    w->ListBox1->selectAll();
    // Hide takes only the list's selected row (the first selected).
    w->ListBox1_ContextualMenuAction(QStringLiteral("hIDE"));
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QVERIFY(w->DidHide);
    w->ListBox1->SetListIndex(0);
    const QString name = w->ListBox1->Cell(0, 0);
    m_prompts->answerConfirm(ConfirmResult::Cancel);
    w->ListBox1_ContextualMenuAction(QStringLiteral("Delete"));
    QCOMPARE(m_prompts->calls.last().buttons, (QStringList{"Delete " + name, "Keep " + name}));
    QCOMPARE(m_prompts->calls.last().text, "Are you sure that you want to delete this " + name + "?");
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"3"});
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
    QCOMPARE(m_prompts->calls.last().text,
             "Are you sure that you want to delete this search: " + w->ListBox1->Cell(0, 0) + "?");
}

void TestListCommandsWindow::changeCategory_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("refuse"); // the database refuses the change
    QTest::newRow("collection, changed") << 1 << true << true << false;
    QTest::newRow("collection, dialog cancelled") << 1 << true << false << false;
    QTest::newRow("collection, kept") << 1 << false << false << false;
    QTest::newRow("wish list, changed") << 2 << true << true << false;
    QTest::newRow("wish list, refused") << 2 << true << true << true;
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
    if (view == 2)
        w->ChoseWishList();
    const QString table = CoinTables::forView(view);
    const QStringList before = coinColumn("SELECT CatIndex FROM " + table + " ORDER BY RowID");
    w->ListBox1->selectAll();
    m_prompts->answerConfirm(confirm ? ConfirmResult::Action : ConfirmResult::Cancel);
    QString title;
    if (confirm) {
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
    w->_mnuChangeType_Action();
    QCOMPARE(m_prompts->calls.first().buttons, (QStringList{"Change Coin Type", "Keep Coin Type"}));
    if (confirm)
        QCOMPARE(title, QStringLiteral("Change Coin Type"));
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0);
    const QStringList after = coinColumn("SELECT CatIndex FROM " + table + " ORDER BY RowID");
    if (change && !refuse)
        QCOMPARE(after, QStringList(before.size(), QStringLiteral("10")));
    else
        QCOMPARE(after, before);
}

void TestListCommandsWindow::increaseSearched_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");     // empty: the type's default amount
    QTest::addColumn<QString>("message");   // refused input: the message, then Cancel
    QTest::addColumn<QStringList>("after"); // s1, s2, s3
    QTest::addColumn<bool>("refuse");       // the database refuses the update
    QTest::newRow("dime, default amount") << 3 << ""
                                          << "" << QStringList{"2503", "5000", "9"} << false;
    QTest::newRow("quarter, typed") << 4 << "-10"
                                    << "" << QStringList{"3", "2500", "-1"} << false;
    QTest::newRow("half a coin refused") << 3 << "0.5"
                                         << "You cannot add 0 to a searched value." << QStringList{"3", "2500", "9"}
                                         << false;
    QTest::newRow("nothing typed refused")
        << 2 << "x"
        << "You cannot add 0 to a searched value." << QStringList{"3", "2500", "9"} << false;
    QTest::newRow("unknown type refused")
        << 0 << "0"
        << "The Unkown type cannot be auto incremented." << QStringList{"3", "2500", "9"} << false;
    QTest::newRow("the database refuses") << 3 << ""
                                          << "" << QStringList{"3", "2500", "9"} << true;
}

void TestListCommandsWindow::increaseSearched()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QFETCH(bool, refuse);
    if (refuse)
        QVERIFY(setUp(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON SearchStats BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    w->ChoseSearchStats();
    QVERIFY(w->BevelButton3->isVisible());
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    if (refuse)
        m_prompts->expectMessage(QStringLiteral("disk full"));
    ShellTest::onNextModal(m_guard, [=](QDialog *dialog) {
        auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
        QVERIFY(d);
        d->PopupMenu1->setCurrentIndex(type);
        if (!typed.isEmpty()) {
            d->EditField1->selectAll();
            QTest::keyClicks(d->EditField1, typed);
        }
        d->PushButton2->click();
        if (!message.isEmpty()) {
            QVERIFY(d->isVisible()); // the input stays for the user to mend
            d->PushButton1->click();
        }
    });
    w->BevelButton3->click();
    QCOMPARE(coinColumn(QStringLiteral("SELECT Searched FROM SearchStats ORDER BY RowID")), after);
    // The input checks use the box with an icon; the database's refusal the plain one.
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0);
    QCOMPARE(m_prompts->messages().size(), message.isEmpty() && !refuse ? 0 : 1);
    QCOMPARE(Module1::EditCoinTypeIndex, message.isEmpty() ? qint64(type) : qint64(-1));
}

void TestListCommandsWindow::moveToCollection_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("editor stores the coin") << true;
    QTest::newRow("editor closed without storing") << false;
}

void TestListCommandsWindow::moveToCollection()
{
    QFETCH(bool, save);
    Window1 *w = openWindow();
    w->ChoseWishList();
    w->ListBox1->SetListIndex(0);
    m_prompts->answerConfirm(ConfirmResult::Action);
    QString year;
    ShellTest::onNextModal(m_guard, [&year, save](QDialog *dialog) {
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        year = editor->EditField1->text();
        (save ? editor->PushButton1 : editor->PushButton2)->click();
    });
    w->ListBox1_ContextualMenuAction(QStringLiteral("Move to Collection"));
    QCOMPARE(m_prompts->calls.first().buttons, (QStringList{"Move to Collection List", "Keep in Wish List"}));
    QCOMPARE(year, QStringLiteral("1916"));
    QCOMPARE(Module1::gViewType, 2);
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM WishList")), QStringList{save ? "0" : "1"});
    QCOMPARE(coinColumn(QStringLiteral("SELECT COUNT(*) FROM Coins WHERE Year = '1916' AND Mint = 'S'")),
             QStringList{save ? "1" : "0"});
    QCOMPARE(w->ListBox1->ListCount(), save ? 0 : 1);
}

void TestListCommandsWindow::editCellInPlace_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("stored"); // SELECT of the column after
    QTest::addColumn<QString>("shown");
    QTest::newRow("comments with an apostrophe") << 9 << "O'Brien's" << false << false << "O'Brien's"
                                                 << "O'Brien's";
    QTest::newRow("cost as money") << 5 << "$1,234.50" << false << false << "1234.5"
                                   << "$1,234.50";
    QTest::newRow("refused: old text back") << 1 << "1999" << true << false << "1801"
                                            << "1801";
    QTest::newRow("escape keeps all") << 1 << "1999" << false << true << "1801"
                                      << "1801";
}

void TestListCommandsWindow::editCellInPlace()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(bool, refuse);
    QFETCH(bool, escape);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    if (refuse)
        QVERIFY(setUp(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON Coins BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    Window1 *w = openWindow();
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_ids.at(0));
    w->ListBox1->SetListIndex(0);
    w->ListBox1_CellClick(0, column);
    if (refuse)
        m_prompts->expectMessage(QStringLiteral("disk full"));
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Cell"));
    auto *editor = w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor"));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, escape ? Qt::Key_Escape : Qt::Key_Return);
    QCOMPARE(coinColumn(QStringLiteral("SELECT ") +
                            (column == 5   ? "Cost"
                             : column == 1 ? "Year"
                                           : "Comments") +
                            QStringLiteral(" FROM Coins WHERE RowID = ?"),
                        {m_ids.at(0)}),
             QStringList{stored});
    QCOMPARE(w->ListBox1->Cell(0, column), shown);
    QCOMPARE(m_prompts->plainMessages().size(), refuse ? 1 : 0); // the database's refusal in the plain box
    QTRY_VERIFY(!w->ListBox1->viewport()->findChild<QLineEdit *>(QStringLiteral("ListBox1CellEditor")));
}

void TestListCommandsWindow::changeUnderAnotherProgramsLock_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("view");
    QTest::newRow("in-place edit") << "edit cell" << 1;
    QTest::newRow("delete a row") << "delete row" << 2;
    QTest::newRow("delete the selection") << "delete selection" << 1;
    QTest::newRow("category") << "category" << 1;
    QTest::newRow("row colour") << "row colour" << 1;
    QTest::newRow("searched counts") << "searched" << 3;
}

void TestListCommandsWindow::changeUnderAnotherProgramsLock()
{
    QFETCH(QString, road);
    QFETCH(int, view);
    Window1 *w = openWindow();
    if (view == 2)
        w->ChoseWishList();
    else if (view == 3)
        w->ChoseSearchStats();
    w->ListBox1->selectAll();
    const QList<int> selected = w->ListBox1->SelectedRows();
    const QStringList shown = allCells(w->ListBox1);
    auto fileBytes = [this] {
        QFile file(m_db);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    const QString inUse = CoinStore::inUseMessage(m_db);
    QVERIFY(inUse.contains(QLatin1Char('"') + m_db + QLatin1Char('"')));

    bool keptInDialog = false;
    if (road == "edit cell") {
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
        w->_mnuDeleteCoins_Action();
    } else if (road == "category") {
        m_prompts->answerConfirm(ConfirmResult::Action);
        m_prompts->expectMessage(inUse);
        ShellTest::onNextModal(m_guard, [&keptInDialog](QDialog *dialog) {
            auto *d = qobject_cast<frmChangeType *>(dialog);
            QVERIFY(d);
            d->PopupMenu1->setCurrentIndex(9);
            d->PushButton2->click();
            // The choice stays for another try.
            keptInDialog = d->isVisible() && d->PopupMenu1->currentIndex() == 9;
            d->PushButton1->click();
        });
        w->_mnuChangeType_Action();
        QVERIFY(keptInDialog);
    } else if (road == "row colour") {
        m_prompts->answerColor(QColor(1, 2, 3));
        m_prompts->expectMessage(inUse);
        w->_mnuSelectionRowColor_Action();
    } else if (road == "searched") {
        m_prompts->expectMessage(inUse);
        ShellTest::onNextModal(m_guard, [](QDialog *dialog) {
            auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
            QVERIFY(d);
            d->PopupMenu1->setCurrentIndex(3);
            d->PushButton2->click();
        });
        w->BevelButton3->click();
    }

    // That message alone; nothing changed; the list as it was, selection and all.
    QCOMPARE(m_prompts->messages(), QStringList{inUse});
    QCOMPARE(allCells(w->ListBox1), shown);
    if (road != "edit cell" && road != "delete row")
        QCOMPARE(w->ListBox1->SelectedRows(), selected);
    QVERIFY(!Module1::CoinDB->inTransaction());
    QCOMPARE(Module1::CoinDB->changeLockBudget(), -1);
    QVERIFY(other.rollback());
    QCOMPARE(fileBytes(), before);
}

void TestListCommandsWindow::doubleClickWithoutSelectionDoesNothing()
{
    Window1 *w = openWindow();
    w->ListBox1->SetListIndex(-1);
    Module1::AddEditMode = 0;
    w->ListBox1_DoubleClick();
    QCOMPARE(Module1::AddEditMode, 0);
    QVERIFY(!frmAddCoin::exists());
    QVERIFY(m_prompts->calls.isEmpty());
}

void TestListCommandsWindow::undecodablePictureIsNamed()
{
    QVERIFY(setUp(QStringLiteral("UPDATE Coins SET PhotoFront = '1', pBigFront = ?, PhotoBack = '0' WHERE RowID = ?"),
                  {QStringLiteral("bm90IGEgcGljdHVyZQ=="), m_ids.at(0)}));
    const QStringList tempBefore = QDir::temp().entryList(QDir::Files);
    Window1 *w = openWindow();
    w->ListBox1->SetListIndex(0);
    m_prompts->expectMessage(QStringLiteral("cannot be shown"));
    w->ListBox1_ContextualMenuAction(QStringLiteral("View Front Picture"));
    // No back picture stored: nothing happens.
    w->ListBox1_ContextualMenuAction(QStringLiteral("View Back Picture"));
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(QDir::temp().entryList(QDir::Files), tempBefore);
}

QTEST_MAIN(TestListCommandsWindow)
#include "tst_listcommands.moc"
