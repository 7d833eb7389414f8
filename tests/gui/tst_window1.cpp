// The main window: views, saved state, menus, painting, opening and
// compacting, help and backup, driven through its own methods and widgets.
#include "app/App.h"
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"
#include "app/HelpFile.h"
#include "app/Module1.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/ListThumbnails.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"
#include "StandInOpener.h"
#include "TestDatabases.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Each slot runs against what init builds: three coins, one wish, one search and one grouping in a
// fresh database. The window is made on demand by openWindow and torn down with the fixture in
// cleanup.
class TestWindow1 : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once before the first slot, and calls init and cleanup around
    // every slot and every data row.
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheCollection();
    void viewSetUp_data();
    void viewSetUp();
    void switchingBackKeepsWidthsAndShowsHiddenRows();
    void draggedWidthOutlivesViewSwitches_data();
    void draggedWidthOutlivesViewSwitches();
    void filterRowSurvivesViewSwitch();
    void showPicturesToggle();
    void savedStateRestore_data();
    void savedStateRestore();
    void overflowingStoredWindowValuesAreClamped_data();
    void overflowingStoredWindowValuesAreClamped();
    void closeWritesSettings_data();
    void closeWritesSettings();
    void menuEnablingFollowsViewAndSelection();
    void paintsRowColoursOnScreen();
    void coinTypeNamesDrawnInSearchView();
    void openDbFailureEmptiesTheList();
    void openDbOfAFileWithoutCoinTablesWritesNothing();
    void searchedCountsReadAsStored_data();
    void searchedCountsReadAsStored();
    void openDbShowsTheCollectionOfTheNewDatabase();
    void compactDatabase_data();
    void compactDatabase();
    void updateOneRowInPlace();
    void helpFileMissing();
    void helpOpensOrSaysWhereItIs_data();
    void helpOpensOrSaysWhereItIs();
    void quitFromTheFileMenusChooserSavesTheWindowState();
    void backup();
    void defaultColumnWidths_data();
    void defaultColumnWidths();
    void picturesOffHidesTheirColumnsWhateverTheStoredWidths_data();
    void picturesOffHidesTheirColumnsWhateverTheStoredWidths();
    void nothingHidesTheToolbar();
    void everyCommandHasAHandler();
    void clearingThumbnailsWithoutAWindowMakesNone();
    void noRowIsSelectedUntilTheUserSelectsOne();
    void refillShowsEveryChange_data();
    void refillShowsEveryChange();
    void newColourKeepsTheRowsOfTheLastFill();

private:
    // Returns the window singleton after showing it. Slots that need real painting, header
    // sections or focus also wait for it to be exposed or active.
    Window1 *openWindow();
    // The settings file lies in the slot's own temporary folder, so what a close writes can be
    // read back without touching any other run.
    QString ini() const { return m_folders->path(QStringLiteral("coin2.ini")); }
    // Reads one key through a fresh iniClass on that file, so it gives what is on disk. The value
    // starts empty, so a key GetPreference does not fill reads back as an empty string.
    QString setting(const QString &section, const QString &key) const;
    // RowIDs of the three coins in the order init adds them. The first is the 1950 coin that sorts
    // to row 1 of the collection.
    QStringList m_rowIds;
};

void TestWindow1::initTestCase()
{
    // File types are set up once for the whole run rather than before each slot.
    FileTypes::_Initialize();
}

void TestWindow1::init()
{
    // Fresh folders, database and prompts for each slot. The two Module1 settings are reset
    // because slots such as refillShowsEveryChange change them and they would leak into the next
    // slot.
    setUpWindowTest();
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    Module1::UseDollarSign = true;
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    m_rowIds.clear();
    // Category 5, year 1950. Sorted by category then year, this coin lands in row 1 of the
    // collection, which startsOnTheCollection checks through its RowID tag.
    m_rowIds << TestDatabases::addCoin(db, 5, QStringLiteral("1950"), QStringLiteral("D"), QStringLiteral("O'Hara's"));
    m_rowIds << TestDatabases::addCoin(db, 1, QStringLiteral("1801"));
    m_rowIds << TestDatabases::addCoin(db, 40, QStringLiteral("1928"));
    // Only this coin gets a cost and its own row colour. That is why row 1 is the row that shows
    // $1,234.50 and later paints red.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Cost = ?, rowColor = ? WHERE RowID = ?"),
                       {QStringLiteral("1234.5"), QStringLiteral("255,0,0"), m_rowIds.at(0)}));
    // One wish in the same category 5. A category-5 filter therefore leaves exactly one row in
    // both the collection and the wish list.
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                         {QStringLiteral("CatIndex"), 5},
                                                         {QStringLiteral("Year"), QStringLiteral("1916")},
                                                         {QStringLiteral("Comments"), QStringLiteral("want")}}));
    // Searched 3 and Found 1, so the search view's Percent cell shows 1 / 3 as 33.333%.
    QVERIFY(
        db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                        {QStringLiteral("Description"), QStringLiteral("Bank roll")},
                                                        {QStringLiteral("Searched"), QStringLiteral("3")},
                                                        {QStringLiteral("Found"), QStringLiteral("1")},
                                                        {QStringLiteral("CoinType"), QStringLiteral("3")}}));
    // One grouping, which adds the single "Group - Gold" entry after the 76 fixed filter entries,
    // giving 77 in all.
    QVERIFY(db.insertRecord(QStringLiteral("Groupings"), {{QStringLiteral("grpName"), QStringLiteral("Gold")},
                                                          {QStringLiteral("grpCats"), QStringLiteral("4\u00BB")}}));
    // The window reads through this shared connection. Slots that want another database replace it
    // before calling OpenDB.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    // The help page is looked for in the test's own folder: a copy of this
    // test that runs at the same time never sees the page this one makes.
    HelpFile::setProgramFolderForTests(m_folders->path(QStringLiteral("program")));
}

void TestWindow1::cleanup()
{
    // Clears the folder set in init before the fixture goes, so no later slot looks for help in
    // this slot's folder.
    HelpFile::setProgramFolderForTests(QString());
    tearDownWindowTest();
}

Window1 *TestWindow1::openWindow()
{
    Window1 *w = Window1::instance();
    w->show();
    return w;
}

QString TestWindow1::setting(const QString &section, const QString &key) const
{
    QString value;
    iniClass(ini()).GetPreference(section, key, value);
    return value;
}

void TestWindow1::startsOnTheCollection()
{
    Window1 *w = openWindow();
    // A new window opens on the collection, view type 1, with the filter on "All" at index 0 and
    // pictures shown. That is why the widths hold 66 for the two picture columns.
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallomint - Collection"));
    QCOMPARE(Module1::gViewType, 1);
    // 76 fixed entries plus the one grouping from init; the grouping is the last, at index 76.
    QCOMPARE(w->PopupMenu1->count(), 76 + 1);
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(w->PopupMenu1->itemText(76), QStringLiteral("Group - Gold"));
    QVERIFY(w->CheckBox1->isChecked());
    QCOMPARE(w->ListBox1->ColumnWidths(), QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // Ordered by category, then year; money as shown to the user.
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Category), QStringLiteral("Colonial"));
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Category), QStringLiteral("Two Cents"));
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Cost), QStringLiteral("$1,234.50"));
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Comments), QStringLiteral("O'Hara's"));
    QCOMPARE(w->ListBox1->CellTag(1, 0), m_rowIds.at(0));
    // The picture cell's text is a single space; the picture itself is not part of the cell text.
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::FrontPicture), QStringLiteral(" "));
    // The row colour, stored behind the pictures, is read in the background
    // once the row has been painted.
    QTRY_COMPARE(w->ListBox1->CellTag(1, 1), QStringLiteral("255,0,0"));
}

void TestWindow1::viewSetUp_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("checkedItem");
    QTest::addColumn<QString>("widths");
    QTest::addColumn<QStringList>("headings"); // columns 0, 1, 2, 3, 9
    QTest::addColumn<QString>("addCaption");
    QTest::addColumn<bool>("filterEnabled");
    QTest::addColumn<bool>("picturesBox");
    QTest::addColumn<bool>("searchButtons");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowHeight");
    // clang-format off
    QTest::newRow("collection") << 1 << "Tallomint - Collection"
                                << "mnuViewCollection"
                                << "135,50,50,55,55,64,64,66,66,1*"
                                << QStringList{"Category", "Year", "Mint", "Quantity", "Comments"} << "Add Coin(s)"
                                << true << true << false << 3 << 66;
    QTest::newRow("wish list") << 2 << "Tallomint - Wish List"
                               << "mnuViewWishList"
                               << "135,50,50,0,0,0,0,0,0,1*"
                               << QStringList{"Category", "Year", "Mint", "Comments", "Comments"} << "Add Coin(s)"
                               << true << false << false << 1 << 20;
    QTest::newRow("searches") << 3 << "Tallomint - Searches"
                              << "mnuViewSearch"
                              << "125,70,70,70,0,0,0,0,0,1*"
                              << QStringList{"Description", "Searched", "Found", "Percent", "Coin Type"} << "Add Search"
                              << false << false << true << 1 << 20;
    // clang-format on
}

void TestWindow1::viewSetUp()
{
    QFETCH(int, view);
    QFETCH(QString, title);
    QFETCH(QString, checkedItem);
    QFETCH(QString, widths);
    QFETCH(QStringList, headings);
    QFETCH(QString, addCaption);
    QFETCH(bool, filterEnabled);
    QFETCH(bool, picturesBox);
    QFETCH(bool, searchButtons);
    QFETCH(int, rows);
    QFETCH(int, rowHeight);
    Window1 *w = openWindow();
    // Start from another view, so every setting is really made by the switch.
    if (view == 1)
        w->ChoseSearchStats();
    else
        w->ChoseCollection();
    // Set before the switch, so the check below shows that the switch itself clears it.
    w->DidHide = true;
    WindowSteps::chooseView(w, view);
    QCOMPARE(Module1::gViewType, view);
    QCOMPARE(w->windowTitle(), title);
    QVERIFY(!w->DidHide);
    // Exactly one of the three view items may be checked, and it must be the one named for the
    // chosen view.
    int checked = 0;
    for (const char *name : {"mnuViewCollection", "mnuViewWishList", "mnuViewSearch"}) {
        QAction *item = w->menuItem(QString::fromLatin1(name));
        QVERIFY(item);
        if (item->isChecked()) {
            ++checked;
            QCOMPARE(item->objectName(), checkedItem);
        }
    }
    QCOMPARE(checked, 1);
    QCOMPARE(w->ListBox1->ColumnWidths(), widths);
    // Column 9 is the last column, the one whose width is 1* and takes the rest. The wish list
    // shows Comments both there and in column 3.
    const QList<int> columns{0, 1, 2, 3, 9};
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(w->ListBox1->Heading(columns.at(i)), headings.at(i));
    QCOMPARE(w->BevelButton2->text(), addCaption);
    QCOMPARE(w->PopupMenu1->isEnabled(), filterEnabled);
    QCOMPARE(w->StaticText1->isEnabled(), filterEnabled);
    QCOMPARE(w->CheckBox1->isVisible(), picturesBox);
    QCOMPARE(w->BevelButton1->isVisible(), searchButtons);
    QCOMPARE(w->BevelButton3->isVisible(), searchButtons);
    QCOMPARE(w->ListBox1->ListCount(), rows);
    QCOMPARE(w->ListBox1->DefaultRowHeight(), rowHeight);
    QVERIFY(w->ListBox1->isVisible());
    // Percent is Found over Searched: 1 / 3 shows as 33.333%. The Coin Type cell keeps the stored
    // 3 as its text.
    if (view == 3) {
        QCOMPARE(w->ListBox1->Cell(0, MainListModel::Percent), QStringLiteral("33.333%"));
        QCOMPARE(w->ListBox1->Cell(0, MainListModel::CoinType), QStringLiteral("3"));
    }
}

void TestWindow1::switchingBackKeepsWidthsAndShowsHiddenRows()
{
    Window1 *w = openWindow();
    // A width and a removed row are made in the collection before leaving it, to see which of the
    // two survives the round trip.
    w->ListBox1->SetColumnWidth(0, QStringLiteral("300"));
    w->ListBox1->RemoveRow(0);
    w->DidHide = true;
    w->ChoseWishList();
    // The width of 300 comes back although the wish list uses other widths. The removed row is
    // back because the collection is filled again, and DidHide is cleared.
    w->ChoseCollection();
    QCOMPARE(w->ListBox1->ColumnWidthExpression(0), QStringLiteral("300"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QVERIFY(!w->DidHide);
}

void TestWindow1::draggedWidthOutlivesViewSwitches_data()
{
    QTest::addColumn<QList<int>>("views"); // the views chosen after the drag, in order
    QTest::addColumn<bool>("pictures");    // "Show Pictures"
    QTest::addColumn<QString>("stored");   // the widths in the settings file after closing
    // clang-format off
    QTest::newRow("wish list and back") << QList<int>{2, 1} << true << "210,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("searches and back") << QList<int>{3, 1} << true << "210,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("wish list, searches and back") << QList<int>{2, 3, 1} << true << "210,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("closed in the wish list") << QList<int>{2} << true << "210,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("without pictures, wish list and back") << QList<int>{2, 1} << false << "210,50,50,55,55,64,64,0,0,1*";
    // clang-format on
}

void TestWindow1::draggedWidthOutlivesViewSwitches()
{
    QFETCH(QList<int>, views);
    QFETCH(bool, pictures);
    QFETCH(QString, stored);
    Window1 *w = openWindow();
    // Waits until the window is exposed so the header has real sections to resize.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->CheckBox1->setChecked(pictures);
    // The user drags the category column's edge.
    w->ListBox1->horizontalHeader()->resizeSection(0, 210);
    QCOMPARE(w->ListBox1->columnWidth(0), 210);
    for (int view : views) {
        WindowSteps::chooseView(w, view);
        QCOMPARE(Module1::gViewType, view);
    }
    // Only when the last view is the collection do the list's own widths belong to the collection
    // and can be checked.
    if (views.last() == 1) {
        QCOMPARE(w->ListBox1->ColumnWidthExpression(0), QStringLiteral("210"));
        QCOMPARE(w->ListBox1->columnWidth(0), 210);
        QCOMPARE(w->ListBox1->isColumnHidden(7), !pictures);
    }
    // Closing in any view stores the collection's widths, the drag included, as the "closed in the
    // wish list" row shows.
    w->close();
    QCOMPARE(setting(QStringLiteral("CoinList"), QStringLiteral("ColumnWidth")), stored);
}

void TestWindow1::filterRowSurvivesViewSwitch()
{
    Window1 *w = openWindow();
    w->PopupMenu1->setCurrentIndex(7); // category 5
    QCOMPARE(w->ListBox1->ListCount(), 1);
    // The filter index carries over the switch: the wish list shows its one category-5 wish.
    w->ChoseWishList();
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Category), QStringLiteral("Two Cents"));
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Comments), QStringLiteral("want"));
    w->PopupMenu1->setCurrentIndex(3); // category 1: no wishes
    QCOMPARE(w->ListBox1->ListCount(), 0);
    w->ChoseSearchStats();
    w->PopupMenu1->setCurrentIndex(0); // no effect on the search list
    QCOMPARE(w->ListBox1->ListCount(), 1);
    // Set while in the search view, where it filters nothing. It takes effect once the collection
    // is chosen and leaves the one category-5 coin.
    w->PopupMenu1->setCurrentIndex(76); // group "Gold": category 5
    w->ChoseCollection();
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_rowIds.at(0));
}

void TestWindow1::showPicturesToggle()
{
    Window1 *w = openWindow();
    // With the box off, the two picture columns read 0 and rows drop to 20 pixels. All three rows
    // stay.
    w->CheckBox1->setChecked(false);
    QCOMPARE(w->ListBox1->ColumnWidthExpression(7), QStringLiteral("0"));
    QCOMPARE(w->ListBox1->ColumnWidthExpression(8), QStringLiteral("0"));
    QCOMPARE(w->ListBox1->DefaultRowHeight(), 20);
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // With the box on again, column 7 is back to its default 66 and rows to 66 pixels.
    w->CheckBox1->setChecked(true);
    QCOMPARE(w->ListBox1->ColumnWidthExpression(7), QStringLiteral("66"));
    QCOMPARE(w->ListBox1->DefaultRowHeight(), 66);
}

void TestWindow1::savedStateRestore_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("applied");
    // Edges are measured against the primary screen, so the rows hold on any display size.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // clang-format off
    QTest::newRow("top 0") << "Top" << "0" << true;
    QTest::newRow("top -1") << "Top" << "-1" << false;
    QTest::newRow("top screen height") << "Top" << QString::number(screen.height()) << false;
    QTest::newRow("top inside") << "Top" << QString::number(screen.height() - 1) << true;
    QTest::newRow("left screen width") << "Left" << QString::number(screen.width()) << false;
    QTest::newRow("left 40") << "Left" << "40" << true;
    QTest::newRow("width 759") << "Width" << "759" << false;
    QTest::newRow("width 760") << "Width" << "760" << true;
    // Wider than the screen at any ratio, and than the narrowest width allowed.
    QTest::newRow("width wider than screen") << "Width" << QString::number(qMax(screen.width(), 760) + 500) << true;
    QTest::newRow("height 444") << "Height" << "444" << false;
    QTest::newRow("height 445") << "Height" << "445" << true;
    QTest::newRow("width not a number") << "Width" << "abc" << false;
    // clang-format on
}

void TestWindow1::savedStateRestore()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, applied);
    // Written before the window is made, so the window's start-up reads this value.
    Module1::myINI->SetPreference(QStringLiteral("Window"), key, value);
    Window1 *w = Window1::instance();
    const QRect g = w->geometry();
    // Picks the edge or size that the row's key names.
    const int got = key == QLatin1String("Top")     ? g.top()
                    : key == QLatin1String("Left")  ? g.left()
                    : key == QLatin1String("Width") ? g.width()
                                                    : g.height();
    // An applied value comes back exactly. A rejected one must differ from what was stored, and
    // the non-number row passes either way.
    if (applied)
        QCOMPARE(got, int(Module1::Val(value)));
    else
        QVERIFY(got != int(Module1::Val(value)) || value == QLatin1String("abc"));
    // A rejected width leaves the window at least 775 pixels wide.
    if (key == QLatin1String("Width") && !applied)
        QVERIFY(g.width() >= 775);
}

void TestWindow1::overflowingStoredWindowValuesAreClamped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected"); // -1: the value is not applied
    // clang-format off
    QTest::newRow("width 1e308") << "Width" << "1e308" << 32000;
    QTest::newRow("height 1e308") << "Height" << "1e308" << 32000;
    QTest::newRow("width of 20 digits") << "Width" << "12345678901234567890" << 32000;
    QTest::newRow("width of 400 digits") << "Width" << QString(400, QLatin1Char('9')) << 32000;
    QTest::newRow("width just past an int") << "Width" << "2147483648" << 32000;
    QTest::newRow("height of 20 hex digits") << "Height" << "&hFFFFFFFFFFFFFFFFFFFF" << 32000;
    QTest::newRow("top 1e308") << "Top" << "1e308" << -1;
    QTest::newRow("top -1e308") << "Top" << "-1e308" << -1;
    QTest::newRow("left of 20 digits") << "Left" << "-12345678901234567890" << -1;
    QTest::newRow("left of 20 hex digits") << "Left" << "&h10000000000000000000" << -1;
    // clang-format on
}

void TestWindow1::overflowingStoredWindowValuesAreClamped()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, expected);
    // A first window built with nothing stored gives the geometry to compare with. It is destroyed
    // so the next instance() reads the stored value afresh.
    Window1::destroyInstance();
    const QRect unstored = Window1::instance()->geometry();
    Window1::destroyInstance();
    Module1::myINI->SetPreference(QStringLiteral("Window"), key, value);
    Window1 *w = Window1::instance();
    const QRect g = w->geometry();
    QVERIFY(g.isValid());
    const int got = key == QLatin1String("Top")     ? g.top()
                    : key == QLatin1String("Left")  ? g.left()
                    : key == QLatin1String("Width") ? g.width()
                                                    : g.height();
    const int before = key == QLatin1String("Top")     ? unstored.top()
                       : key == QLatin1String("Left")  ? unstored.left()
                       : key == QLatin1String("Width") ? unstored.width()
                                                       : unstored.height();
    // expected below 0 means the unstored value. For example, "Top 1e308" must give
    // unstored.top().
    QCOMPARE(got, expected < 0 ? before : expected);
    // The other edge stays where it was.
    if (key == QLatin1String("Width"))
        QCOMPARE(g.left(), unstored.left());
    if (key == QLatin1String("Height"))
        QCOMPARE(g.top(), unstored.top());
}

void TestWindow1::closeWritesSettings_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("writesWidths"); // close writes the widths it shows
    // clang-format off
    QTest::newRow("collection") << 1 << true;
    QTest::newRow("wish list") << 2 << false;
    QTest::newRow("searches") << 3 << false;
    // clang-format on
}

void TestWindow1::closeWritesSettings()
{
    QFETCH(int, view);
    QFETCH(bool, writesWidths);
    Window1 *w = openWindow();
    // With pictures off, the widths written at close differ from the defaults in columns 7 and 8,
    // so the string below proves where it came from.
    w->CheckBox1->setChecked(false);
    if (view == 2)
        w->ChoseWishList();
    else if (view == 3)
        w->ChoseSearchStats();
    // The stored keys are compared with the geometry read back after close, not with these literal
    // numbers.
    w->setGeometry(30, 40, 800, 600);
    w->close();
    QCOMPARE(setting(QStringLiteral("Pictures"), QStringLiteral("Show")), QStringLiteral("0"));
    // Either way the collection's widths: those the close took, or those
    // taken when the view left the collection; never another view's.
    QCOMPARE(setting(QStringLiteral("CoinList"), QStringLiteral("ColumnWidth")),
             QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    // In the other views the list shows that view's widths. This shows the stored string was not
    // taken from the list at close.
    if (!writesWidths)
        QVERIFY(w->ListBox1->ColumnWidths() != QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    const QRect g = w->geometry();
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Top")), QString::number(g.top()));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Left")), QString::number(g.left()));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Width")), QString::number(g.width()));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Height")), QString::number(g.height()));
}

void TestWindow1::menuEnablingFollowsViewAndSelection()
{
    Window1 *w = openWindow();
    QAction *del = w->menuItem(QStringLiteral("mnuDeleteCoins"));
    QAction *hide = w->menuItem(QStringLiteral("mnuHideSelection"));
    QAction *chart = w->menuItem(QStringLiteral("mnuSearchChart"));
    QAction *change = w->menuItem(QStringLiteral("mnuChangeType"));
    // Run once by hand before any selection. With no row chosen, delete and hide are off and the
    // item keeps its coin caption.
    w->Event_EnableMenuItems();
    QCOMPARE(del->text(), QStringLiteral("Delete Coin(s)"));
    QVERIFY(!del->isEnabled());
    QVERIFY(!hide->isEnabled());
    w->ListBox1->SetListIndex(1);
    QVERIFY(del->isEnabled()); // the selection change runs the enabling pass
    QVERIFY(change->isEnabled());
    // In the search view the same item is captioned for searches. With a search selected, hide and
    // chart are on while change type is off.
    w->ChoseSearchStats();
    w->ListBox1->SetListIndex(0);
    QCOMPARE(del->text(), QStringLiteral("Delete Searches"));
    QVERIFY(del->isEnabled());
    QVERIFY(hide->isEnabled());
    QVERIFY(!change->isEnabled());
    QVERIFY(chart->isEnabled());
    // Handlers are found by item name; unnamed or unknown names do nothing.
    QVERIFY(w->menuHandlerNames().contains(QStringLiteral("mnuBackup")));
    QVERIFY(!w->invokeMenuHandler(QStringLiteral("noSuchItem")));
    // Triggering the action reaches the wish-list handler by its object name.
    w->menuItem(QStringLiteral("mnuViewWishList"))->trigger();
    QCOMPARE(Module1::gViewType, 2);
}

void TestWindow1::paintsRowColoursOnScreen()
{
    Window1 *w = openWindow();
    w->CheckBox1->setChecked(false); // 20-pixel rows
    // Waits for the relayout, so row 1 really starts at y 20 before the shot.
    QTRY_COMPARE(w->ListBox1->rowHeight(1), 20);
    QTRY_COMPARE(w->ListBox1->visualRect(w->ListBox1->model()->index(1, 0)).top(), 20);
    QWidget *viewport = w->ListBox1->viewport();
    // Taken once, before row 1's own colour has been read. It is used only for rows 0 and 2, whose
    // paint does not wait on that read.
    const QImage shot = viewport->grab().toImage();
    // The shots hold device pixels: the list's pixel (x, y) has the device
    // pixel (x * ratio, y * ratio) at its top-left.
    const qreal dpr = viewport->devicePixelRatioF();
    const auto pixelOf = [dpr](const QImage &image, int x, int y) {
        return QColor(image.pixel(int(x * dpr), int(y * dpr)));
    };
    // Inside the empty Grade column, away from its borders and from any text.
    const int x = w->ListBox1->columnViewportPosition(4) + w->ListBox1->columnWidth(4) / 2;
    const int rowTop0 = w->ListBox1->visualRect(w->ListBox1->model()->index(0, 0)).top();
    const int rowTop1 = w->ListBox1->visualRect(w->ListBox1->model()->index(1, 0)).top();
    // Row 0, even: 253,254,255 at the top fading to 237,238,239; line 10 is 245,246,247.
    QCOMPARE(pixelOf(shot, x, rowTop0 + 10), QColor(245, 246, 247));
    // Row 1 has its own colour red: line 10 is 255,127,127 once it has been
    // read in the background.
    QTRY_COMPARE(pixelOf(viewport->grab().toImage(), x, rowTop1 + 10), QColor(255, 127, 127));
    const int rowTop2 = w->ListBox1->visualRect(w->ListBox1->model()->index(2, 0)).top();
    QCOMPARE(pixelOf(shot, x, rowTop2 + 10), QColor(245, 246, 247));
    // Without its own colour, odd row 1 takes the alternate colour 239,255,239
    // fading to 214,230,214.
    w->ListBox1->SetCellTag(1, 1, QStringLiteral("255,255,255"));
    const QImage again = viewport->grab().toImage();
    // Read from a new shot, since the earlier ones hold the red paint.
    QCOMPARE(pixelOf(again, x, rowTop1 + 10), QColor(226, 242, 226));
}

void TestWindow1::coinTypeNamesDrawnInSearchView()
{
    Window1 *w = openWindow();
    w->ChoseSearchStats();
    // A white 120 by 20 image: any pixel that is not white was drawn by the list.
    QImage cell(120, 20, QImage::Format_ARGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    QVERIFY(w->ListBox1->cellTextPaint(p, cell.rect(), 0, 9)); // the list draws no number
    p.end();
    bool drawn = false;
    for (int y = 0; y < cell.height() && !drawn; ++y)
        for (int x = 0; x < cell.width() && !drawn; ++x)
            drawn = cell.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(drawn);
    QImage other(120, 20, QImage::Format_ARGB32);
    QPainter q(&other);
    // Column 0 has no drawn text of its own, so cellTextPaint answers false for it.
    QVERIFY(!w->ListBox1->cellTextPaint(q, other.rect(), 0, 0));
}

void TestWindow1::openDbFailureEmptiesTheList()
{
    Window1 *w = openWindow();
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // With the file gone OpenDB cannot open it. It shows the error and leaves the list empty
    // instead of keeping the old rows.
    QFile::remove(m_db);
    m_prompts->expectMessage(QStringLiteral("Error opening Coin Database."));
    w->OpenDB();
    QCOMPARE(m_prompts->calls.last().icon, 2);
    QCOMPARE(w->ListBox1->ListCount(), 0);
}

void TestWindow1::openDbOfAFileWithoutCoinTablesWritesNothing()
{
    Window1 *w = openWindow();
    const QString other = m_folders->path(QStringLiteral("recipes.rdb2"));
    {
        CoinDatabase db(other);
        QVERIFY(db.createDatabaseFile());
        QVERIFY(db.execute(QStringLiteral("CREATE TABLE Recipes (Name, Text)")));
    }
    QFile file(other);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The window is pointed at a file that holds no coin tables.
    Module1::CoinDB = std::make_unique<CoinDatabase>(other);
    m_prompts->expectMessage(
        QStringLiteral("The coin database could not be brought up to date: The file is not a coin database."));
    w->OpenDB();
    QCOMPARE(m_prompts->calls.last().icon, 2);
    QCOMPARE(w->ListBox1->ListCount(), 0);
    // The window and the connection are released so nothing holds the file. Its bytes must then
    // match, showing that the failed update wrote nothing.
    Window1::destroyInstance();
    Module1::CoinDB.reset();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestWindow1::searchedCountsReadAsStored_data()
{
    QTest::addColumn<QVariant>("searched"); // as written to the Double column
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("whole number written as text") << QVariant(QStringLiteral("2500")) << "2500";
    QTest::newRow("whole number written as a REAL") << QVariant(2500.0) << "2500";
    QTest::newRow("a fraction") << QVariant(12.5) << "12.5";
    QTest::newRow("zero") << QVariant(0.0) << "0";
    // clang-format on
}

void TestWindow1::searchedCountsReadAsStored()
{
    QFETCH(QVariant, searched);
    QFETCH(QString, shown);
    {
        CoinDatabase db(m_db);
        QVERIFY(db.connect());
        QVERIFY(db.execute(QStringLiteral("UPDATE SearchStats SET Searched = ?"), {searched}));
    }
    Window1 *w = openWindow();
    w->ChoseSearchStats();
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Searched), shown);
    // The stored value is as it was written: a REAL.
    QCOMPARE(TestDatabases::column(*Module1::CoinDB, QStringLiteral("SELECT typeof(Searched) FROM SearchStats")),
             QStringList{"real"});
}

void TestWindow1::openDbShowsTheCollectionOfTheNewDatabase()
{
    Window1 *w = openWindow();
    // The window is moved to the search view and a non-zero filter index first, so the return to
    // the collection and to "All" made by OpenDB can be seen.
    w->ChoseSearchStats();
    w->PopupMenu1->setCurrentIndex(5);
    const QString other = m_folders->path(QStringLiteral("other.rdb2"));
    // The new database has no groupings, so its filter list ends without a "Group - " entry.
    TestDatabases::make(other, TestDatabases::Form::NoGroupings);
    {
        CoinDatabase db(other);
        QVERIFY(db.connect());
        TestDatabases::addCoin(db, 2, QStringLiteral("1850"));
    }
    Module1::CoinDB = std::make_unique<CoinDatabase>(other);
    w->OpenDB();
    QCOMPARE(Module1::gViewType, 1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallomint - Collection"));
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QVERIFY(w->menuItem(QStringLiteral("mnuViewCollection"))->isChecked());
    QVERIFY(!w->menuItem(QStringLiteral("mnuViewSearch"))->isChecked());
    QVERIFY(!w->PopupMenu1->itemText(w->PopupMenu1->count() - 1).startsWith(QStringLiteral("Group - ")));
}

void TestWindow1::compactDatabase_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("failVacuum");
    QTest::addColumn<bool>("otherProgram"); // another program holds the file
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("plain"); // the plain message box, not the one with an icon
    // clang-format off
    QTest::newRow("cancel") << int(ConfirmResult::Cancel) << false << false << QString() << false;
    QTest::newRow("compact") << int(ConfirmResult::Action) << false << false << "Compacting Complete." << true;
    QTest::newRow("vacuum fails") << int(ConfirmResult::Action) << true << false << "could not be compacted" << false;
    // %1 is replaced by the database path in the slot before matching.
    QTest::newRow("in use by another program")
        << int(ConfirmResult::Action) << false << true
        << "The coin database \"%1\" is in use by another program. Nothing was changed; try again when it is free."
        << false;
    // clang-format on
}

void TestWindow1::compactDatabase()
{
    QFETCH(int, answer);
    QFETCH(bool, failVacuum);
    QFETCH(bool, otherProgram);
    QFETCH(QString, message);
    QFETCH(bool, plain);
    // Puts the real path into the in-use message; that message is later also compared whole.
    message.replace(QLatin1String("%1"), m_db);
    Window1 *w = openWindow();
    // A second connection acts as another program. BEGIN EXCLUSIVE takes the file's lock until the
    // rollback at the end.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    if (otherProgram)
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    m_prompts->answerConfirm(ConfirmResult(answer));
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    if (failVacuum)
        QVERIFY(Module1::CoinDB->beginTransaction()); // VACUUM cannot run inside one
    w->CompactDatabase();
    // The first prompt is the confirmation whatever the answer, with the two buttons in this
    // order.
    const ScriptedPrompts::Call &ask = m_prompts->calls.first();
    QCOMPARE(ask.kind, ScriptedPrompts::Kind::Confirm);
    QCOMPARE(ask.icon, 3);
    QCOMPARE(ask.buttons, (QStringList{"Compact Database", "Cancel"}));
    QCOMPARE(m_prompts->calls.size(), message.isEmpty() ? 1 : 2);
    QCOMPARE(m_prompts->calls.last().plain, plain);
    // The list still shows all three coins after compacting, failing or cancelling.
    QCOMPARE(w->ListBox1->ListCount(), 3);
    if (!message.isEmpty())
        QVERIFY(m_prompts->calls.last().text.contains(message));
    if (otherProgram) {
        QCOMPARE(m_prompts->calls.last().text, message); // that message alone
        QVERIFY(other.rollback());
    }
    // Ends the transaction left open for the vacuum failure, so the connection is back to normal
    // for cleanup.
    if (failVacuum)
        Module1::CoinDB->rollback();
}

void TestWindow1::updateOneRowInPlace()
{
    Window1 *w = openWindow();
    // Looked up in lower case: the RowID match ignores case and still finds row 1. An unknown
    // RowID gives -1.
    const int row = w->RowID2RowIndex(m_rowIds.at(0).toLower());
    QCOMPARE(row, 1);
    QCOMPARE(w->RowID2RowIndex(QStringLiteral("missing")), -1);
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET Year = ?, Comments = ? WHERE RowID = ?"),
                                     {QStringLiteral("2001"), QStringLiteral("it's new"), m_rowIds.at(0)}));
    // The row is read again and its cells replaced where it stands, keeping its place and its
    // RowID tag.
    w->UpdateThisCoinRowID(m_rowIds.at(0));
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Year), QStringLiteral("2001"));
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Comments), QStringLiteral("it's new"));
    QCOMPARE(w->ListBox1->CellTag(1, 0), m_rowIds.at(0));
    // A coin whose row was hidden brings the whole list back.
    w->ListBox1->RemoveRow(1);
    w->UpdateThisCoinRowID(m_rowIds.at(0));
    QCOMPARE(w->ListBox1->ListCount(), 3);
}

void TestWindow1::helpFileMissing()
{
    Window1 *w = openWindow();
    // init points the program folder into the slot's temporary folder, where no help page has been
    // made.
    QCOMPARE(HelpFile::find(), m_folders->path(QStringLiteral("program/help/index.html")));
    QVERIFY(!QFileInfo::exists(HelpFile::find()));
    m_prompts->expectMessage(QStringLiteral("Unable to locate help files."));
    QVERIFY(!w->invokeMenuHandler(QStringLiteral("mnuHelp")));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(m_prompts->openedUrls.isEmpty());
}

void TestWindow1::helpOpensOrSaysWhereItIs_data()
{
    QTest::addColumn<int>("openerStatus"); // below 0: no opener on PATH
    // clang-format off
    QTest::newRow("a browser opens it") << 0;
    QTest::newRow("the opener finds no program") << 3;
    QTest::newRow("no opener at all") << -1;
    // clang-format on
}

void TestWindow1::helpOpensOrSaysWhereItIs()
{
    QFETCH(int, openerStatus);
    // A page in the test's own folder, where the program is taken to lie.
    const QString page = HelpFile::find();
    QCOMPARE(page, m_folders->path(QStringLiteral("program/help/index.html")));
    QVERIFY(!QFileInfo::exists(page));
    // The page is made so the handler tries to open it rather than report it missing.
    QVERIFY(QDir().mkpath(QFileInfo(page).path()));
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html></html>");
    file.close();

    Window1 *w = openWindow();
    // An opener program in the slot's folder exits with openerStatus. useSystemOpener makes the
    // prompts hand the URL to the system opener rather than only record it.
    const StandInOpener opener(m_folders->path(QStringLiteral("opener")), openerStatus);
    QVERIFY(opener.ok());
    m_prompts->useSystemOpener = true;
    const bool opens = openerStatus == 0;
    if (!opens)
        m_prompts->expectMessage(QStringLiteral("The help page could not be opened"));
    QVERIFY(!w->invokeMenuHandler(QStringLiteral("mnuHelp")));
    QCOMPARE(m_prompts->openedUrls, QList<QUrl>{QUrl::fromLocalFile(page)});
    // The open's result may arrive after the handler returns, hence the wait.
    QTRY_COMPARE(m_prompts->openResults, QList<bool>{opens});
    // With no opener there is no argument to check.
    if (openerStatus >= 0)
        QCOMPARE(opener.argument(), page);
    QCOMPARE(m_prompts->messages().size(), opens ? 0 : 1);
    if (!opens) {
        QVERIFY(m_prompts->messages().first().contains(QDir::toNativeSeparators(page)));
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Caution));
    }
}

void TestWindow1::quitFromTheFileMenusChooserSavesTheWindowState()
{
    Window1 *w = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Pictures off, a new first width and a new frame, all of which must be found in the file
    // after the quit.
    w->CheckBox1->setChecked(false);
    w->ListBox1->setColumnWidth(0, 140);
    w->setGeometry(QRect(QPoint(30, 40), QSize(900, 600)));
    const QRect frame = w->geometry();
    // Nothing is stored yet, so the values checked at the end can only come from this quit.
    QVERIFY(!QFile::exists(ini()) || setting(QStringLiteral("Window"), QStringLiteral("Width")).isEmpty());

    bool chooserShown = false;
    // The chooser is modal and blocks inside the handler. A timer on the window polls every 5 ms
    // and presses its Quit button once the dialog named frmCreateDB is active.
    auto *watch = new QTimer(w);
    connect(watch, &QTimer::timeout, w, [&chooserShown, watch] {
        auto *chooser = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!chooser || chooser->objectName() != QLatin1String("frmCreateDB"))
            return;
        watch->stop();
        chooserShown = true;
        chooser->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click(); // Quit
    });
    watch->start(5);
    // The handler returns only after the chooser has closed; the quit request is then pending.
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuNewOpenCoinDB")));
    QVERIFY(chooserShown);
    QVERIFY(App::quitRequested());
    // A loop turn that ends at once clears the quit asked of the event loop.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    QVERIFY(!w->isVisible());
    QCOMPARE(setting(QStringLiteral("Pictures"), QStringLiteral("Show")), QStringLiteral("0"));
    // Without pictures their columns are hidden.
    QCOMPARE(setting(QStringLiteral("CoinList"), QStringLiteral("ColumnWidth")),
             QStringLiteral("140,50,50,55,55,64,64,0,0,1*"));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Top")), QString::number(frame.top()));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Left")), QString::number(frame.left()));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Width")), QStringLiteral("900"));
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Height")), QStringLiteral("600"));
}

// Every command of the main menu bar reaches a handler of the window, but
// Quit, which the bar handles itself.
void TestWindow1::everyCommandHasAHandler()
{
    Window1 *w = openWindow();
    const QStringList handled = w->menuHandlerNames();
    int commands = 0;
    // Submenus and separators are not commands. Every other item must carry an object name,
    // reported by its text when empty.
    for (QAction *action : MenuBar1::instance()->allItems()) {
        if (action->menu() || action->isSeparator())
            continue;
        const QString name = action->objectName();
        QVERIFY2(!name.isEmpty(), qPrintable(action->text()));
        ++commands;
        if (name == QLatin1String("FileQuit")) {
            // Quitting belongs to the bar itself: it closes every window.
            QVERIFY(!handled.contains(name));
            continue;
        }
        QVERIFY2(handled.contains(name), qPrintable(name + QStringLiteral(" has no handler")));
    }
    // Without this, an empty menu bar would pass every check.
    QVERIFY(commands > 0);
    // Handlers are registered once each.
    QCOMPARE(QSet<QString>(handled.cbegin(), handled.cend()).size(), handled.size());
}

void TestWindow1::clearingThumbnailsWithoutAWindowMakesNone()
{
    // Run with no window: clearing thumbnails must not bring one into being.
    QVERIFY(!Window1::exists());
    Module1::ClearPictureThumbnails();
    QVERIFY(!Window1::exists());
    // With a window, the listed coins' thumbnails go.
    Window1 *w = openWindow();
    QVERIFY(w->RowID2RowIndex(m_rowIds.at(0)) >= 0);
    // One thumbnail for a listed coin and one for a RowID that no row has.
    w->myPicts().clear();
    w->myPicts().create(m_rowIds.at(0), QImage());
    w->myPicts().create(QStringLiteral("not listed"), QImage());
    Module1::ClearPictureThumbnails();
    QCOMPARE(w->myPicts().indexOf(m_rowIds.at(0)), -1);
    // The unlisted one stays and, left alone, sits at index 0.
    QCOMPARE(w->myPicts().indexOf(QStringLiteral("not listed")), 0);
}

void TestWindow1::nothingHidesTheToolbar()
{
    Window1 *w = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Toolbar1 *bar = w->Toolbar11;
    QVERIFY(bar->isVisible());
    // Fixed in place: the bar can neither be moved nor torn off.
    QVERIFY(!bar->isMovable());
    QVERIFY(!bar->isFloatable());
    // The window offers no menu of its bars, and the bar's own switch is off.
    QMenu *offered = w->createPopupMenu();
    QVERIFY(!offered);
    QVERIFY(!bar->toggleViewAction()->isEnabled());
    QVERIFY(!bar->toggleViewAction()->isVisible());
    // Even when triggered, the disabled switch leaves the bar shown.
    bar->toggleViewAction()->trigger();
    QVERIFY(bar->isVisible());

    // A right-click beside the buttons and on a button opens no menu.
    const QRect last = bar->actionGeometry(bar->ToolItem3);
    for (const QPoint &at : {QPoint(last.right() + 20, last.center().y()), last.center()}) {
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        // Sent to the button under the point if there is one, as a real right-click would be.
        QApplication::sendEvent(bar->childAt(at) ? bar->childAt(at) : bar, &click);
        QVERIFY(!QApplication::activePopupWidget());
    }
    QVERIFY(bar->isVisible());
}

void TestWindow1::backup()
{
    Window1 *w = openWindow();
    const QString target = m_folders->path(QStringLiteral("backup.rdb2"));
    // An old file at the target, so the backup has to replace it.
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old backup");
    old.close();
    m_prompts->answerSaveFile(target);
    m_prompts->expectMessage(QStringLiteral("Backup Complete."));
    // The count of prompts before the command; the next call recorded is the save dialog.
    const int before = int(m_prompts->calls.size());
    QVERIFY(!w->invokeMenuHandler(QStringLiteral("mnuBackup")));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
    // The save dialog proposes the dated backup name.
    QVERIFY(m_prompts->calls.at(before).text.startsWith(QStringLiteral("Coin Backup ")));
    // The old backup replaced by a sound copy holding every table's rows.
    {
        CoinDatabase copy(target);
        QVERIFY(copy.connect(true));
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
        CoinDatabase source(m_db);
        QVERIFY(source.connect(true));
        // For each table the rows and row counts must match the open database. The schema of every
        // object is compared after the loop.
        for (const QString &table : QStringList{"Coins", "WishList", "SearchStats", "Groupings", "CoinCats"}) {
            const QString all = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY 1, 2");
            QCOMPARE(TestDatabases::column(copy, all), TestDatabases::column(source, all));
            QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT count(*) FROM ") + table),
                     TestDatabases::column(source, QStringLiteral("SELECT count(*) FROM ") + table));
        }
        QCOMPARE(TestDatabases::column(copy, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")),
                 TestDatabases::column(source, QStringLiteral("SELECT sql FROM sqlite_master ORDER BY name")));
    }
    // The open database itself is never the target.
    m_prompts->answerSaveFile(m_db);
    m_prompts->expectMessage(QStringLiteral("cannot replace the open coin database"));
    w->invokeMenuHandler(QStringLiteral("mnuBackup"));
    // The open database still connects after the refused backup.
    CoinDatabase check(m_db);
    QVERIFY(check.connect());
    // Cancelled: nothing happens.
    m_prompts->answerSaveFile(QString());
    w->invokeMenuHandler(QStringLiteral("mnuBackup"));
}

void TestWindow1::defaultColumnWidths_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<QString>("shown"); // the list's widths after the command
    // clang-format off
    QTest::newRow("pictures shown") << true << "135,50,50,55,55,64,64,66,66,1*";
    QTest::newRow("pictures off: their columns stay hidden") << false << "135,50,50,55,55,64,64,0,0,1*";
    // clang-format on
}

void TestWindow1::defaultColumnWidths()
{
    QFETCH(bool, pictures);
    QFETCH(QString, shown);
    Window1 *w = openWindow();
    w->CheckBox1->setChecked(pictures);
    w->ListBox1->SetColumnWidth(0, QStringLiteral("222"));
    // The handler stores the defaults with pictures shown whatever the box says. While the box is
    // off, the list shows 0 for the picture columns.
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuDefaultColumnWIdths")));
    QCOMPARE(setting(QStringLiteral("CoinList"), QStringLiteral("ColumnWidth")),
             QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    QCOMPARE(w->ListBox1->ColumnWidths(), shown);
    QCOMPARE(w->ListBox1->isColumnHidden(7), !pictures);
    QCOMPARE(w->ListBox1->isColumnHidden(8), !pictures);
    QCOMPARE(w->ListBox1->DefaultRowHeight(), pictures ? 66 : 20); // the picture box is left as it is
    QCOMPARE(w->CheckBox1->isChecked(), pictures);
}

void TestWindow1::picturesOffHidesTheirColumnsWhateverTheStoredWidths_data()
{
    QTest::addColumn<QString>("stored"); // CoinList ColumnWidth, with "Show Pictures" stored off
    QTest::addColumn<QString>("shown");  // the list's widths once the window is open
    // clang-format off
    QTest::newRow("the default widths") << "135,50,50,55,55,64,64,66,66,1*" << "135,50,50,55,55,64,64,0,0,1*";
    QTest::newRow("wide picture columns") << "120,40,40,50,50,60,60,90,80,1*" << "120,40,40,50,50,60,60,0,0,1*";
    // Even 1* picture widths become 0, while the other stored widths, the final 100 here, are kept
    // as written.
    QTest::newRow("picture columns taking the rest") << "135,50,50,55,55,64,64,1*,1*,100" << "135,50,50,55,55,64,64,0,0,100";
    // clang-format on
}

void TestWindow1::picturesOffHidesTheirColumnsWhateverTheStoredWidths()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // Stored before the window is made, so start-up reads both keys.
    Module1::myINI->SetPreference(QStringLiteral("Pictures"), QStringLiteral("Show"), QStringLiteral("0"));
    Module1::myINI->SetPreference(QStringLiteral("CoinList"), QStringLiteral("ColumnWidth"), stored);
    Window1 *w = openWindow();
    QVERIFY(!w->CheckBox1->isChecked());
    QCOMPARE(w->ListBox1->ColumnWidths(), shown);
    QVERIFY(w->ListBox1->isColumnHidden(7));
    QVERIFY(w->ListBox1->isColumnHidden(8));
    QCOMPARE(w->ListBox1->DefaultRowHeight(), 20);
    // The same after the collection is set up again.
    w->ChoseWishList();
    w->ChoseCollection();
    QVERIFY(w->ListBox1->isColumnHidden(7));
    QVERIFY(w->ListBox1->isColumnHidden(8));
    // The box on shows them.
    w->CheckBox1->setChecked(true);
    QVERIFY(!w->ListBox1->isColumnHidden(7));
    QVERIFY(!w->ListBox1->isColumnHidden(8));
}

void TestWindow1::noRowIsSelectedUntilTheUserSelectsOne()
{
    // A delete or hide must never act on a row the user did not choose.
    Window1 *w = openWindow();
    // The list takes focus by Tab as a user would, and the selection must stay at -1.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->ListBox1->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w->ListBox1->hasFocus());
    QCOMPARE(w->ListBox1->ListIndex(), -1);
    // The same holds after a view switch refills the list. Delete stays off with nothing chosen.
    w->ChoseSearchStats();
    w->ListBox1->setFocus(Qt::TabFocusReason);
    QCOMPARE(w->ListBox1->ListIndex(), -1);
    QVERIFY(!w->menuItem(QStringLiteral("mnuDeleteCoins"))->isEnabled());
}

void TestWindow1::refillShowsEveryChange_data()
{
    QTest::addColumn<QString>("change");
    // clang-format off
    QTest::newRow("through the open connection") << "own";
    QTest::newRow("through another connection") << "other";
    QTest::newRow("currency sign switched") << "sign";
    QTest::newRow("category renamed") << "category";
    QTest::newRow("through the store") << "store";
    QTest::newRow("another connection, then a new colour") << "other+colour";
    QTest::newRow("the open connection, then a new colour") << "own+colour";
    // clang-format on
}

void TestWindow1::refillShowsEveryChange()
{
    // Refilling "All" after a change must never show the rows from before it.
    QFETCH(QString, change);
    Window1 *w = openWindow();
    // Index 3, then back to 0: the second fill of "All" may reuse the rows kept from the first.
    w->PopupMenu1->setCurrentIndex(3);
    w->PopupMenu1->setCurrentIndex(0); // "All" again: rows kept from the first fill
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Year), QStringLiteral("1950"));
    if (change == QLatin1String("own")) {
        QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET Year = ? WHERE RowID = ?"),
                                         {QStringLiteral("1951"), m_rowIds.at(0)}));
    } else if (change == QLatin1String("other")) {
        CoinDatabase other(m_db);
        QVERIFY(other.connect());
        QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Year = ? WHERE RowID = ?"),
                              {QStringLiteral("1951"), m_rowIds.at(0)}));
    } else if (change == QLatin1String("sign")) {
        Module1::UseDollarSign = false;
    } else if (change == QLatin1String("store")) {
        // The year is given as an int through CoinStore, yet must show as 1951.
        QVERIFY(CoinStore(*Module1::CoinDB).update(CoinTables::Coins, m_rowIds.at(0), {{CoinColumns::Year, 1951}}).ok);
    } else if (change.endsWith(QLatin1String("+colour"))) {
        // A change the rows do not show comes after one they do: the rows
        // kept from before both are not taken for true.
        if (change.startsWith(QLatin1String("other"))) {
            CoinDatabase other(m_db);
            QVERIFY(other.connect());
            QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET Year = ? WHERE RowID = ?"),
                                  {QStringLiteral("1951"), m_rowIds.at(0)}));
        } else {
            QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET Year = ? WHERE RowID = ?"),
                                             {QStringLiteral("1951"), m_rowIds.at(0)}));
        }
        QVERIFY(CoinStore(*Module1::CoinDB)
                    .updateMany(CoinTables::Coins, m_rowIds, {{CoinColumns::rowColor, QStringLiteral("1,2,3")}})
                    .ok);
    } else {
        // Renames category 5 in memory only; no row in the database changes.
        Module1::gCoinTypes[5] = QStringLiteral("Two Cent Pieces");
    }
    // Refills with "All"; each change must now show in row 1.
    w->HandleListFilter();
    // Without the dollar sign, the cost reads 1,234.50.
    if (change == QLatin1String("sign"))
        QCOMPARE(w->ListBox1->Cell(1, MainListModel::Cost), QStringLiteral("1,234.50"));
    else if (change == QLatin1String("category"))
        QCOMPARE(w->ListBox1->Cell(1, MainListModel::Category), QStringLiteral("Two Cent Pieces"));
    else
        QCOMPARE(w->ListBox1->Cell(1, MainListModel::Year), QStringLiteral("1951"));
}

void TestWindow1::newColourKeepsTheRowsOfTheLastFill()
{
    Window1 *w = openWindow();
    // A first fill, then "All" again, as in refillShowsEveryChange.
    w->PopupMenu1->setCurrentIndex(3);
    w->PopupMenu1->setCurrentIndex(0);
    const QString comment = w->ListBox1->Cell(1, MainListModel::Comments);
    QCOMPARE(comment, QStringLiteral("O'Hara's"));
    // The row keeps the value as read; its text is made when asked for.
    const char *commentRead = w->ListBox1->listModel()->rowAt(1).cells.bytes(9).data();
    // A change to the wish list, then new row colours: "All" shows the rows
    // it kept (the very same texts, not read again).
    QVERIFY(CoinStore(*Module1::CoinDB)
                .insert(CoinTables::WishList, {{CoinColumns::RowID, QStringLiteral("wish")}, {CoinColumns::Year, 1999}})
                .ok);
    QVERIFY(CoinStore(*Module1::CoinDB)
                .updateMany(CoinTables::Coins, m_rowIds, {{CoinColumns::rowColor, QStringLiteral("200,120,40")}})
                .ok);
    w->HandleListFilter();
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Comments), comment);
    // The same address: the rows were kept, not read again, though the wish list and the colours
    // changed.
    QVERIFY(w->ListBox1->listModel()->rowAt(1).cells.bytes(9).data() == commentRead);
    // A change they show is read again.
    QVERIFY(CoinStore(*Module1::CoinDB)
                .update(CoinTables::Coins, m_rowIds.at(0), {{CoinColumns::Comments, QStringLiteral("new")}})
                .ok);
    // The comment change is one the rows show, so they are read again.
    w->HandleListFilter();
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Comments), QStringLiteral("new"));
}

// QTEST_MAIN makes the application object the window needs and runs every slot with its data rows.
QTEST_MAIN(TestWindow1)
#include "tst_window1.moc"
