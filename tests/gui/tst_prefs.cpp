// The preferences dialog over the main window, driven by its widgets' names:
// opening from the globals and tables, the colour swatch, the Categories
// and Groupings pages, cancelling, the database tools, and the save that
// the main window shows at once, or that fails and keeps the dialog open.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/ColorSwatch.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/RowPainter.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "preferences/frmPrefs.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "StandInOpener.h"
#include "TestDatabases.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace C = CoinColumns;
using ShellTest::column;

namespace {
const QString M = QString(QChar(0x00BB)); // FieldMark
// Filter rows map to categories by an offset of two: row 3 shows gCoinTypes(1) ("Colonial") and
// row 7 shows gCoinTypes(5). With "Gold" as the only grouping, row 76 is also the combo's last
// row, so the combo holds 77 items.
const int GroupRow = 76;                  // "Group - Gold": 3 rows, then 73 categories

using TestWidgets::rowsOf;

// Collects the rows whose state is exactly Qt::Checked, in ascending order. The rows of the
// Groupings check list are the numbers a grpCats value stores: "4»39»" ticks rows 4 and 39.
QList<int> tickedOf(QListWidget *list)
{
    QList<int> rows;
    for (int r = 0; r < list->count(); ++r)
        if (list->item(r)->checkState() == Qt::Checked)
            rows << r;
    return rows;
}

using WindowSteps::clickCheckBox;

// The colour line 10 of a 20-pixel row of the main list is painted in.
QColor expectedLine10(int row, int rowCount, const QString &tag1, const QColor &alt)
{
    QColor top, bottom;
    RowPainter::rowGradientColors(row, rowCount, tag1, alt, &top, &bottom);
    return RowPainter::gradientLineColor(top, bottom, 10, 20);
}
} // namespace

// WindowFixture is inherited privately and supplies m_db, m_folders, m_prompts and the main-window
// helpers. Qt Test calls init() and cleanup() around each test function and each of its data rows,
// so every case starts from a freshly seeded database and fresh globals.
class TestPrefs : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensFilledFromTheGlobals_data();
    void opensFilledFromTheGlobals();
    void opensWithoutADatabase();
    void menuCommandOpensTheDialog();
    void swatchTakesThePickedColour_data();
    void swatchTakesThePickedColour();
    void defaultColourChangesTheSwatchOnly();
    void swatchHasFourEdgesAtEveryRatio_data();
    void swatchHasFourEdgesAtEveryRatio();
    void leavingWithoutSavingChangesNothing_data();
    void leavingWithoutSavingChangesNothing();

    void renamingACategory();
    void renamingNeedsASelectedRowAndAName();
    void defaultNamesOnTheCategoriesPage();

    void choosingAGroupTicksItsCategories();
    void ticksNotStoredAreLostOnTheNextGroup();
    void addingAGroup();
    void addGroupFollowsTheTypedName();
    void deletingAGroup();

    void saveShowsTheChangesAtOnce_data();
    void saveShowsTheChangesAtOnce();
    void filterRowAfterTheSave_data();
    void filterRowAfterTheSave();
    void failedSaveKeepsTheDialogOpen_data();
    void failedSaveKeepsTheDialogOpen();

    void openDatabaseLocation_data();
    void openDatabaseLocation();
    void compactFromTheDialog_data();
    void compactFromTheDialog();
    void clearThumbnailsForgetsTheListedCoins();
    void locationMenuOffersTheThreeTools();

private:
    // Always opens in the Collection view first and turns CheckBox1 off, so rows are 20 pixels and
    // thumbnail-free. Only then does it switch to the requested view.
    Window1 *mainWindow(int view = ViewType::Collection);
    // Shows the singleton without exec(), so the test keeps running and drives the dialog
    // directly. result() can still be read after it closes.
    frmPrefs *openPrefs();
    // Builds its own iniClass over m_ini on every call, so each read looks at the file the save
    // writes.
    QString setting(const QString &section, const QString &key) const
    {
        QString value;
        iniClass(m_ini).GetPreference(section, key, value);
        return value;
    }
    // Each grouping becomes "name|cats" in the order the table returns it; a group with no
    // categories reads "Name|".
    QStringList groupRows() { return column(m_db, QStringLiteral("SELECT grpName || '|' || grpCats FROM Groupings")); }
    QStringList catNames() { return column(m_db, QStringLiteral("SELECT CatName FROM CoinCats")); }

    // Parent of the timers and modal hooks a test sets up. cleanup() deletes it, so none of them
    // outlives its test.
    std::unique_ptr<QObject> m_guard;
    QString m_ini;
    // RowIDs of the three seeded coins, in insertion order; later tests use them to delete a coin
    // or seed thumbnails.
    QStringList m_rowIds;
};

void TestPrefs::initTestCase()
{
    FileTypes::_Initialize();
}

void TestPrefs::init()
{
    // Must come first, because m_folders and m_db are only ready after it.
    setUpWindowTest();
    m_guard = std::make_unique<QObject>();
    // These globals outlive a test and several tests change them, so each one is reset to the
    // state the save and cancel checks compare against.
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    Module1::UseDollarSign = true;
    m_ini = m_folders->path(QStringLiteral("coin2.ini"));
    // Points the app's settings at a per-test file, which setting() then reads back.
    Module1::myINI = std::make_unique<iniClass>(m_ini);
    // A separate connection seeds the rows before Module1::CoinDB is opened below.
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    m_rowIds.clear();
    // Two coins in category 5 and one in category 40. The main list therefore shows 3 coins, or 2
    // when filtered on category 5 or on a group ticking row 4.
    m_rowIds << TestDatabases::addCoin(db, 5, QStringLiteral("1866"), QStringLiteral("P"));
    m_rowIds << TestDatabases::addCoin(db, 5, QStringLiteral("1870"));
    m_rowIds << TestDatabases::addCoin(db, 40, QStringLiteral("1928"));
    // Cost 1234.5 on the first coin lets the save check show "$1,234.50" or "1,234.50" depending
    // on the dollar option.
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Cost = ? WHERE RowID = ?"),
                       {QStringLiteral("1234.5"), m_rowIds.at(0)}));
    // Two wish-list rows, in the same categories as the coins, so the WishList view also has an
    // odd row to sample.
    QVERIFY(
        db.insertRecord(CoinTables::WishList,
                        {{C::RowID, QStringLiteral("wish-1")}, {C::CatIndex, 5}, {C::Year, QStringLiteral("1872")}}));
    QVERIFY(
        db.insertRecord(CoinTables::WishList,
                        {{C::RowID, QStringLiteral("wish-2")}, {C::CatIndex, 40}, {C::Year, QStringLiteral("1934")}}));
    // Two search rows, so the Searches view lists more than one row, as the colour check at row 1
    // needs.
    for (const char *id : {"search-1", "search-2"})
        QVERIFY(db.insertRecord(CoinTables::SearchStats, {{C::RowID, QString::fromLatin1(id)},
                                                          {C::Description, QStringLiteral("Bank roll")},
                                                          {C::Searched, QStringLiteral("40")},
                                                          {C::Found, QStringLiteral("2")},
                                                          {C::CoinType, QStringLiteral("3")}}));
    // The one grouping most cases expect: "Gold" ticking rows 4 and 39.
    QVERIFY(db.insertRecord(CoinTables::Groupings, {{C::grpName, QStringLiteral("Gold")},
                                                    {C::grpCats, QStringLiteral("4") + M + QStringLiteral("39") + M}}));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
}

void TestPrefs::cleanup()
{
    // Deleting the singleton makes the next test's openPrefs() build a new dialog. The check
    // avoids touching one that already went away, as it does after the menu command closes it.
    if (frmPrefs::exists())
        delete frmPrefs::instance();
    // Dropping the guard first disconnects its timers and hooks before the window they reach into
    // is torn down.
    m_guard.reset();
    tearDownWindowTest();
}

Window1 *TestPrefs::mainWindow(int view)
{
    Window1 *w = openMainWindow(ViewType::Collection);
    w->CheckBox1->setChecked(false); // 20-pixel rows, no thumbnails
    leaveCollectionFor(w, view);
    return w;
}

frmPrefs *TestPrefs::openPrefs()
{
    // instance() creates the dialog on first use; activateWindow() gives it focus so key clicks
    // reach it.
    frmPrefs *d = frmPrefs::instance();
    d->show();
    d->activateWindow();
    return d;
}

// ------------------------------------------------------------------ opening

void TestPrefs::opensFilledFromTheGlobals_data()
{
    // The colour and dollar flag are written to the globals before opening, to show the dialog
    // copies them rather than keeping its own defaults.
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("dollar");
    // clang-format off
    QTest::newRow("default colour, with $") << QColor(239, 255, 239) << true;
    QTest::newRow("stored colour, without $") << QColor(12, 34, 56) << false;
    // clang-format on
}

void TestPrefs::opensFilledFromTheGlobals()
{
    QFETCH(QColor, color);
    QFETCH(bool, dollar);
    Module1::AltGridColor = color;
    Module1::UseDollarSign = dollar;
    frmPrefs *d = openPrefs();
    QCOMPARE(d->windowTitle(), QStringLiteral("Preferences"));
    QCOMPARE(d->TabPanel1->currentIndex(), 0);
    QCOMPARE(d->TabPanel1->tabText(1), QStringLiteral("Categories"));
    QCOMPARE(d->Rectangle1->color(), color);
    QCOMPARE(d->CheckBox1->isChecked(), dollar);
    QCOMPARE(d->StaticText4->text(), QStringLiteral("DB Location: ") + QDir::toNativeSeparators(m_db));
    // Slot 0 of gCoinTypes is not listed, so each list shows 73 names and list row r is category
    // r+1.
    const QStringList names = Module1::gCoinTypes.mid(1);
    QCOMPARE(rowsOf(d->ListBox1), names);
    QCOMPARE(rowsOf(d->ListBox2), names);
    QCOMPARE(d->ListBox1->count(), 73);
    QCOMPARE(d->ListBox1->item(0)->text(), QStringLiteral("Colonial"));
    QVERIFY(d->ListBox1->selectedItems().isEmpty());
    QVERIFY(tickedOf(d->ListBox2).isEmpty());
    QCOMPARE(rowsOf(d->PopupMenu1), QStringList{"Gold"});
    // No group is chosen on opening; that is why ListBox2 and the group buttons start disabled.
    QCOMPARE(d->PopupMenu1->currentIndex(), -1);
    // The working copy of every grpCats value, in combo order; edits go here until the save.
    QCOMPARE(d->tempGroups(), QStringList{"4" + M + "39" + M});
    QVERIFY(!d->CatDirty());
    QVERIFY(!d->grpDirty());
    QVERIFY(!d->PushButton4->isEnabled());
    QVERIFY(!d->PushButton6->isEnabled());
    QVERIFY(!d->PushButton7->isEnabled());
    QVERIFY(!d->PushButton8->isEnabled());
    QVERIFY(!d->ListBox2->isEnabled());
    QVERIFY(d->PushButton5->isEnabled());
    QVERIFY(d->EditField1->text().isEmpty());
    QVERIFY(d->EditField2->text().isEmpty());
    // PushButton1 is the default button, so Return saves.
    QVERIFY(d->PushButton1->isDefault());
    QVERIFY(!d->ProgressWheel1->isVisible());
}

void TestPrefs::opensWithoutADatabase()
{
    // Without a database the location label is empty and no groups load, but the category names
    // still come from gCoinTypes.
    Module1::CoinDB.reset();
    frmPrefs *d = openPrefs();
    QCOMPARE(d->StaticText4->text(), QString());
    QCOMPARE(d->ListBox1->count(), 73);
    QCOMPARE(d->PopupMenu1->count(), 0);
}

// The menu opens the dialog modally, so trigger() would block. The hook runs inside the modal
// loop, records what it saw and clicks Cancel (PushButton2) to end it.
void TestPrefs::menuCommandOpensTheDialog()
{
    Window1 *w = mainWindow();
    bool shown = false;
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmPrefs *>(dialog);
        shown = d && d->isModal() && d->ListBox1->count() == 73;
        if (d)
            QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    });
    w->menuItem(QStringLiteral("mnuPrefs"))->trigger();
    QVERIFY(shown);
    QVERIFY(!frmPrefs::exists()); // a closed dialog is made anew next time
}

// ------------------------------------------------------------------ display

void TestPrefs::swatchTakesThePickedColour_data()
{
    // An invalid QColor is the picker's answer when cancelled, which must leave the default swatch
    // untouched.
    QTest::addColumn<QColor>("answer");
    QTest::addColumn<QColor>("shown");
    // clang-format off
    QTest::newRow("colour chosen") << QColor(200, 100, 50) << QColor(200, 100, 50);
    QTest::newRow("picker cancelled") << QColor() << QColor(239, 255, 239);
    // clang-format on
}

void TestPrefs::swatchTakesThePickedColour()
{
    QFETCH(QColor, answer);
    QFETCH(QColor, shown);
    frmPrefs *d = openPrefs();
    m_prompts->answerColor(answer);
    QTest::mouseClick(d->Rectangle1, Qt::LeftButton);
    // Exactly one prompt is shown, and its text identifies it as the colour picker.
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.first().text, QStringLiteral("Select a Color"));
    QCOMPARE(d->Rectangle1->color(), shown);
    // The main list keeps its colour until the save.
    QCOMPARE(Module1::AltGridColor, QColor(239, 255, 239));
}

// PushButton3 resets only the swatch to the default colour: the dollar box, the list selection and
// the dirty flags keep their state, and the global colour waits for a save.
void TestPrefs::defaultColourChangesTheSwatchOnly()
{
    Module1::AltGridColor = QColor(1, 2, 3);
    Module1::UseDollarSign = false;
    frmPrefs *d = openPrefs();
    d->ListBox1->setCurrentRow(3);
    QTest::mouseClick(d->PushButton3, Qt::LeftButton);
    QCOMPARE(d->Rectangle1->color(), QColor(239, 255, 239));
    QVERIFY(!d->CheckBox1->isChecked());
    QCOMPARE(d->ListBox1->currentRow(), 3);
    QVERIFY(!d->CatDirty());
    QCOMPARE(Module1::AltGridColor, QColor(1, 2, 3));
}

void TestPrefs::swatchHasFourEdgesAtEveryRatio_data()
{
    QTest::addColumn<qreal>("ratio"); // device pixels to a pixel of the dialog
    // The fractional ratios 1.25 and 1.5 are where a dialog pixel's edges fall between device
    // pixels.
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
        QTest::addRow("at %g", ratio) << ratio;
}

// The swatch's frame is as wide on all four sides, at whole device pixels:
// at a ratio where a pixel's edges lie between device pixels too.
void TestPrefs::swatchHasFourEdgesAtEveryRatio()
{
    QFETCH(qreal, ratio);
    frmPrefs *d = openPrefs();
    TestWidgets::checkFrameEdges(d->Rectangle1, ratio);
}

void TestPrefs::leavingWithoutSavingChangesNothing_data()
{
    // The three ways of leaving must all reject the dialog and discard its edits.
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape key") << "escape";
    // clang-format on
}

void TestPrefs::leavingWithoutSavingChangesNothing()
{
    QFETCH(QString, how);
    Window1 *w = mainWindow();
    frmPrefs *d = openPrefs();
    // One edit of every kind is made first (colour, dollar box, category rename, new group), so
    // each can be shown unsaved afterwards.
    m_prompts->answerColor(QColor(9, 9, 9));
    QTest::mouseClick(d->Rectangle1, Qt::LeftButton);
    d->CheckBox1->setChecked(false);
    d->ListBox1->setCurrentRow(0);
    d->EditField1->setText(QStringLiteral("Early"));
    d->PushButton4->click();
    d->EditField2->setText(QStringLiteral("Silver"));
    d->PushButton7->click();
    QVERIFY(d->CatDirty() && d->grpDirty());
    if (how == "cancel")
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
    else if (how == "close")
        d->close();
    else
        QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(Module1::AltGridColor, QColor(239, 255, 239));
    QVERIFY(Module1::UseDollarSign);
    QCOMPARE(Module1::gCoinTypes.value(1), QStringLiteral("Colonial"));
    // The ini file may not exist at all, since nothing was written.
    QVERIFY(!QFile::exists(m_ini) || setting(QStringLiteral("Color"), QStringLiteral("AltGrid")).isEmpty());
    QCOMPARE(catNames().first(), QStringLiteral("Colonial"));
    QCOMPARE(groupRows(), QStringList{"Gold|4" + M + "39" + M});
    // Filter row 3 is category 1, so the main window still shows the old name.
    QCOMPARE(w->PopupMenu1->itemText(3), QStringLiteral("Colonial"));
}

// --------------------------------------------------------------- categories

void TestPrefs::renamingACategory()
{
    frmPrefs *d = openPrefs();
    d->TabPanel1->setCurrentIndex(1);
    // Row 4 is category 5, "Two Cents"; selecting it copies the name into EditField1.
    d->ListBox1->setCurrentRow(4);
    QCOMPARE(d->EditField1->text(), QStringLiteral("Two Cents"));
    QVERIFY(d->PushButton4->isEnabled());
    d->EditField1->clear();
    // The new name keeps its leading and trailing blanks and quotes: the rename stores the text as
    // typed.
    QTest::keyClicks(d->EditField1, QStringLiteral(" Two Cents 'shield' "));
    QVERIFY(d->PushButton4->isEnabled()); // typing changes nothing else
    QTest::mouseClick(d->PushButton4, Qt::LeftButton);
    QCOMPARE(d->ListBox1->item(4)->text(), QStringLiteral(" Two Cents 'shield' "));
    QVERIFY(d->EditField1->text().isEmpty());
    QVERIFY(!d->PushButton4->isEnabled());
    QVERIFY(d->CatDirty());
    QCOMPARE(d->ListBox1->currentRow(), 4); // the renamed row stays selected
    // The check list of the Groupings page keeps the names it opened with.
    QCOMPARE(d->ListBox2->item(4)->text(), QStringLiteral("Two Cents"));
}

void TestPrefs::renamingNeedsASelectedRowAndAName()
{
    frmPrefs *d = openPrefs();
    // A blanks-only name is refused: the row keeps gCoinTypes(3), the field keeps its text, and
    // nothing becomes dirty.
    d->ListBox1->setCurrentRow(2);
    d->EditField1->setText(QStringLiteral("   "));
    d->PushButton4->click();
    QCOMPARE(d->ListBox1->item(2)->text(), Module1::gCoinTypes.at(3));
    QCOMPARE(d->EditField1->text(), QStringLiteral("   "));
    QVERIFY(d->PushButton4->isEnabled());
    QVERIFY(!d->CatDirty());
    // Pressing Update without editing still counts as a rename.
    d->ListBox1->setCurrentRow(3);
    d->PushButton4->click();
    QVERIFY(d->CatDirty());
    // The selected row's own name is stored back unchanged, yet CatDirty() turns true.
    QCOMPARE(d->ListBox1->item(3)->text(), Module1::gCoinTypes.at(4));
    // Without a selected row no name is replaced.
    d->ListBox1->clearSelection();
    // Clearing the selection disables Update, and a direct click() still replaces no name.
    QVERIFY(!d->PushButton4->isEnabled());
    d->EditField1->setText(QStringLiteral("Nowhere"));
    d->PushButton4->click();
    QVERIFY(!rowsOf(d->ListBox1).contains(QStringLiteral("Nowhere")));
}

void TestPrefs::defaultNamesOnTheCategoriesPage()
{
    // A database of renamed and extra categories.
    Module1::gCoinTypes = QStringList{QString(), QStringLiteral("Early"), QStringLiteral("Tokens")};
    frmPrefs *d = openPrefs();
    QCOMPARE(d->ListBox1->count(), 2);
    d->ListBox1->setCurrentRow(1);
    // PushButton5 replaces the whole list with the 73 default names, whatever the current length.
    // The list's selection is lost, so Update is disabled.
    QTest::mouseClick(d->PushButton5, Qt::LeftButton);
    QCOMPARE(d->ListBox1->count(), 73);
    QCOMPARE(d->ListBox1->item(0)->text(), QStringLiteral("Colonial"));
    QCOMPARE(d->ListBox1->item(15)->text(), QStringLiteral("Quarter Eagle"));
    QCOMPARE(d->ListBox1->item(24)->text(), QStringLiteral("Quarter Eagle"));
    QCOMPARE(d->ListBox1->item(72)->text(), QStringLiteral("Currency - Confederate"));
    QVERIFY(d->CatDirty());
    QVERIFY(!d->PushButton4->isEnabled()); // no row is selected to rename
    // The Groupings check list is not refilled and keeps the two names it opened with.
    QCOMPARE(rowsOf(d->ListBox2), (QStringList{"Early", "Tokens"}));
}

// ---------------------------------------------------------------- groupings

void TestPrefs::choosingAGroupTicksItsCategories()
{
    frmPrefs *d = openPrefs();
    d->TabPanel1->setCurrentIndex(2);
    // Choosing a group enables the check list and Delete (PushButton6). Store (PushButton8) stays
    // disabled until a tick changes.
    d->PopupMenu1->setCurrentIndex(0);
    QVERIFY(d->ListBox2->isEnabled());
    QVERIFY(d->PushButton6->isEnabled());
    QVERIFY(!d->PushButton8->isEnabled());
    QCOMPARE(tickedOf(d->ListBox2), (QList<int>{4, 39}));
    // Ticking row 7 and unticking row 39 gives "4»7»" once stored: the rows come out ascending,
    // each followed by M.
    clickCheckBox(d->ListBox2, 7);
    QVERIFY(d->PushButton8->isEnabled());
    QCOMPARE(tickedOf(d->ListBox2), (QList<int>{4, 7, 39}));
    clickCheckBox(d->ListBox2, 39);
    QTest::mouseClick(d->PushButton8, Qt::LeftButton);
    QCOMPARE(d->tempGroups(), QStringList{"4" + M + "7" + M});
    QVERIFY(d->grpDirty());
    QVERIFY(!d->PushButton8->isEnabled());
    // A tick made with the keyboard can be stored too.
    d->ListBox2->setCurrentRow(0);
    // Space on the current row 0 toggles its tick, which enables Store just as a mouse click does.
    QTest::keyClick(d->ListBox2, Qt::Key_Space);
    QVERIFY(d->PushButton8->isEnabled());
}

void TestPrefs::ticksNotStoredAreLostOnTheNextGroup()
{
    // The second group stores rows 80 and 2. Row 80 is past the 73 rows (0 to 72), the category 81
    // the comment below names.
    QVERIFY(Module1::CoinDB->insertRecord(CoinTables::Groupings,
                                          {{C::grpName, QStringLiteral("Gone")}, {C::grpCats, "80" + M + "2" + M}}));
    frmPrefs *d = openPrefs();
    d->PopupMenu1->setCurrentIndex(0);
    // The tick on row 10 is never stored, so switching groups discards it. Back on "Gold" the
    // stored ticks return, tempGroups is unchanged and grpDirty stays false.
    clickCheckBox(d->ListBox2, 10);
    d->PopupMenu1->setCurrentIndex(1);
    // Category 81 no longer exists: its tick is skipped.
    QCOMPARE(tickedOf(d->ListBox2), QList<int>{2});
    d->PopupMenu1->setCurrentIndex(0);
    QCOMPARE(tickedOf(d->ListBox2), (QList<int>{4, 39}));
    QCOMPARE(d->tempGroups(), (QStringList{"4" + M + "39" + M, "80" + M + "2" + M}));
    QVERIFY(!d->grpDirty());
}

void TestPrefs::addingAGroup()
{
    frmPrefs *d = openPrefs();
    d->TabPanel1->setCurrentIndex(2);
    d->PopupMenu1->setCurrentIndex(0);
    // A duplicate name is accepted. The new group gets empty categories, becomes the current item,
    // and focus returns to the name field for the next one.
    QTest::keyClicks(d->EditField2, QStringLiteral("Gold"));
    QVERIFY(d->PushButton7->isEnabled());
    QTest::mouseClick(d->PushButton7, Qt::LeftButton);
    QCOMPARE(rowsOf(d->PopupMenu1), (QStringList{"Gold", "Gold"}));
    QCOMPARE(d->PopupMenu1->currentIndex(), 1);
    QCOMPARE(d->tempGroups(), (QStringList{"4" + M + "39" + M, ""}));
    QVERIFY(tickedOf(d->ListBox2).isEmpty());
    QVERIFY(d->ListBox2->isEnabled());
    QVERIFY(d->PushButton6->isEnabled());
    QVERIFY(!d->PushButton8->isEnabled());
    QVERIFY(!d->PushButton7->isEnabled());
    QVERIFY(d->EditField2->text().isEmpty());
    QCOMPARE(d->focusWidget(), d->EditField2);
    QVERIFY(d->grpDirty());
}

void TestPrefs::addGroupFollowsTheTypedName()
{
    frmPrefs *d = openPrefs();
    d->TabPanel1->setCurrentIndex(2);
    d->EditField2->setFocus();
    // Text after each key: " " (blanks only, disabled), " S" (enabled), " " (disabled again). The
    // Left key leaves " " unchanged but enables Add, and adding a blanks-only name then adds
    // nothing.
    QTest::keyClick(d->EditField2, Qt::Key_Space);
    QVERIFY(!d->PushButton7->isEnabled()); // blanks only
    QTest::keyClick(d->EditField2, Qt::Key_S);
    QVERIFY(d->PushButton7->isEnabled());
    QTest::keyClick(d->EditField2, Qt::Key_Backspace);
    QVERIFY(!d->PushButton7->isEnabled());
    // A key that leaves the text as it was enables the button; adding
    // blanks then does nothing.
    QTest::keyClick(d->EditField2, Qt::Key_Left);
    QVERIFY(d->PushButton7->isEnabled());
    d->PushButton7->click();
    QCOMPARE(d->PopupMenu1->count(), 1);
    QVERIFY(!d->grpDirty());
}

void TestPrefs::deletingAGroup()
{
    frmPrefs *d = openPrefs();
    // Nothing selected: nothing happens.
    d->PushButton6->setEnabled(true);
    d->PushButton6->click();
    QCOMPARE(d->PopupMenu1->count(), 1);
    QVERIFY(!d->grpDirty());

    d->PopupMenu1->setCurrentIndex(0);
    // Deleting the only group empties the combo and tempGroups and disables the check list and
    // Store. Delete itself stays enabled.
    QTest::mouseClick(d->PushButton6, Qt::LeftButton);
    QCOMPARE(d->PopupMenu1->count(), 0);
    QCOMPARE(d->PopupMenu1->currentIndex(), -1);
    QVERIFY(d->tempGroups().isEmpty());
    QVERIFY(tickedOf(d->ListBox2).isEmpty());
    QVERIFY(!d->ListBox2->isEnabled());
    QVERIFY(!d->PushButton8->isEnabled());
    QVERIFY(d->PushButton6->isEnabled());
    QVERIFY(d->grpDirty());
}

// --------------------------------------------------------------------- save

void TestPrefs::saveShowsTheChangesAtOnce_data()
{
    // view is the main-window list open during the save; with edit false, the save writes the
    // values the dialog opened with.
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("edit");
    // clang-format off
    QTest::newRow("collection") << int(ViewType::Collection) << true;
    QTest::newRow("wish list") << int(ViewType::WishList) << true;
    QTest::newRow("search statistics") << int(ViewType::Searches) << true;
    QTest::newRow("collection, nothing edited") << int(ViewType::Collection) << false;
    // clang-format on
}

void TestPrefs::saveShowsTheChangesAtOnce()
{
    QFETCH(int, view);
    QFETCH(bool, edit);
    Window1 *w = mainWindow(view);
    const int listed = w->ListBox1->ListCount();
    frmPrefs *d = openPrefs();
    // The expected colour is the picked one when editing, else the default 239, 255, 239.
    const QColor chosen = edit ? QColor(200, 100, 50) : QColor(239, 255, 239);
    if (edit) {
        m_prompts->answerColor(chosen);
        QTest::mouseClick(d->Rectangle1, Qt::LeftButton);
        d->CheckBox1->setChecked(false);
        d->ListBox1->setCurrentRow(4);
        d->EditField1->setText(QStringLiteral("Two Cents 'shield'"));
        d->PushButton4->click();
        d->EditField2->setText(QStringLiteral("Shields"));
        d->PushButton7->click();
        // The new "Shields" group ticks row 4, stored as "4»".
        clickCheckBox(d->ListBox2, 4);
        d->PushButton8->click();
    }
    // PushButton1 saves, accepts and clears both dirty flags before closing.
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->CatDirty() && !d->grpDirty());

    QCOMPARE(Module1::AltGridColor, chosen);
    QCOMPARE(Module1::UseDollarSign, !edit);
    // The colour is written as six hex digits: 200, 100, 50 gives C8 64 32, so "C86432"; 239, 255,
    // 239 gives "EFFFEF".
    QCOMPARE(setting(QStringLiteral("Color"), QStringLiteral("AltGrid")), edit ? "C86432" : "EFFFEF");
    QCOMPARE(setting(QStringLiteral("Options"), QStringLiteral("UseDollarSign")), edit ? "0" : "1");
    const QString name = edit ? QStringLiteral("Two Cents 'shield'") : QStringLiteral("Two Cents");
    // Renaming list row 4 changes gCoinTypes slot 5 and the fifth CoinCats row.
    QCOMPARE(Module1::gCoinTypes.at(5), name);
    QCOMPARE(catNames().at(4), name);
    const QStringList groups =
        edit ? QStringList{"Gold|4" + M + "39" + M, "Shields|4" + M} : QStringList{"Gold|4" + M + "39" + M};
    QCOMPARE(groupRows(), groups);
    // The filter shows the new names and groups.
    QCOMPARE(w->PopupMenu1->itemText(7), name);
    // 3 leading rows, 73 categories and one group make 77 items; the added group is appended at
    // row 77 as "Group - Shields".
    QCOMPARE(w->PopupMenu1->count(), edit ? 78 : 77);
    if (edit)
        QCOMPARE(w->PopupMenu1->itemText(77), QStringLiteral("Group - Shields"));

    // The save redraws the list without changing how many rows it shows.
    QCOMPARE(w->ListBox1->ListCount(), listed);
    if (view == ViewType::Collection) {
        QCOMPARE(w->ListBox1->Cell(0, MainListModel::Category), name);
        // With the dollar option off, the cost loses only its "$"; the thousands separator and two
        // decimals stay.
        QCOMPARE(w->ListBox1->Cell(0, MainListModel::Cost),
                 edit ? QStringLiteral("1,234.50") : QStringLiteral("$1,234.50"));
    } else if (view == ViewType::WishList) {
        QCOMPARE(w->ListBox1->Cell(0, MainListModel::Category), name);
    }
    // The alternate rows are drawn in the new colour at once, in every
    // view; looked at in a cell that holds no text.
    const int odd = 1;
    QVERIFY(w->ListBox1->ListCount() > odd);
    // The column index read in each view is one that holds no text there, so the sampled pixel is
    // pure background.
    const int emptyColumn = view == ViewType::Collection ? 4 : view == ViewType::WishList ? 9 : 3;
    const QImage shot = w->ListBox1->viewport()->grab().toImage();
    const int x = w->ListBox1->columnViewportPosition(emptyColumn) + w->ListBox1->columnWidth(emptyColumn) - 6;
    const int top = w->ListBox1->visualRect(w->ListBox1->model()->index(odd, 0)).top();
    // The shot holds device pixels: the list's pixel (x, y) has the device
    // pixel (x * ratio, y * ratio) at its top left.
    const qreal dpr = shot.devicePixelRatio();
    // At ratio 1.5, for example, list pixel (100, 30) is read at device pixel (150, 45).
    QCOMPARE(QColor(shot.pixel(int(x * dpr), int((top + 10) * dpr))),
             expectedLine10(odd, w->ListBox1->ListCount(), w->ListBox1->CellTag(odd, 1), chosen));
}

void TestPrefs::filterRowAfterTheSave_data()
{
    // filterRow is the filter row chosen before the save; the other columns give the row, text and
    // listed-coin count expected afterwards.
    QTest::addColumn<int>("filterRow");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("listedAfter");
    // clang-format off
    QTest::newRow("renamed category stays chosen") << 7 << "rename" << 7 << "Two Pence" << 2;
    // Row 76 is "Gold", the only group; once it is deleted the filter falls back to row 0, "All",
    // listing all 3 coins.
    QTest::newRow("deleted last group gives All") << GroupRow << "deleteGold" << 0 << "All" << 3;
    // "Fives" (row 4, so category 5) sits below "Gold"; deleting "Gold" moves it up into row 76,
    // which lists 2 coins.
    QTest::newRow("group below moves up into the row") << GroupRow << "deleteGoldKeepSecond" << GroupRow << "Group - Fives" << 2;
    QTest::newRow("no row chosen gives All") << -1 << "rename" << 0 << "All" << 3;
    // clang-format on
}

void TestPrefs::filterRowAfterTheSave()
{
    QFETCH(int, filterRow);
    QFETCH(QString, edit);
    QFETCH(int, rowAfter);
    QFETCH(QString, textAfter);
    QFETCH(int, listedAfter);
    // The extra group goes in before the window opens, so the main filter lists it as row 77.
    if (edit == "deleteGoldKeepSecond")
        QVERIFY(Module1::CoinDB->insertRecord(CoinTables::Groupings,
                                              {{C::grpName, QStringLiteral("Fives")}, {C::grpCats, "4" + M}}));
    Window1 *w = mainWindow();
    w->PopupMenu1->setCurrentIndex(filterRow);
    frmPrefs *d = openPrefs();
    if (edit == "rename") {
        d->ListBox1->setCurrentRow(4);
        d->EditField1->setText(QStringLiteral("Two Pence"));
        d->PushButton4->click();
    } else {
        // Deletes group 0, "Gold".
        d->PopupMenu1->setCurrentIndex(0);
        d->PushButton6->click();
    }
    d->PushButton1->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(w->PopupMenu1->currentIndex(), rowAfter);
    QCOMPARE(w->PopupMenu1->currentText(), textAfter);
    QCOMPARE(w->ListBox1->ListCount(), listedAfter);
}

void TestPrefs::failedSaveKeepsTheDialogOpen_data()
{
    QTest::addColumn<bool>("otherProgram"); // another program holds the file, else the database refuses a group
    // clang-format off
    QTest::newRow("group refused") << false;
    QTest::newRow("file in use by another program") << true;
    // clang-format on
}

void TestPrefs::failedSaveKeepsTheDialogOpen()
{
    QFETCH(bool, otherProgram);
    Window1 *w = mainWindow();
    // The filter is set to the "Gold" group, to show a failed save leaves the filter on it.
    w->PopupMenu1->setCurrentIndex(GroupRow);
    // A second connection to the same file; in the in-use case it takes the exclusive lock.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QString message = QStringLiteral("group refused by the test");
    if (otherProgram)
        message = QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was changed; try "
                                 "again when it is free.")
                      .arg(m_db);
    else
        QVERIFY(
            Module1::CoinDB->execute(QStringLiteral("CREATE TRIGGER refuseGroup BEFORE INSERT ON Groupings "
                                                    "WHEN NEW.grpName = 'Refused' "
                                                    "BEGIN SELECT RAISE(ABORT, 'group refused by the test'); END")));
    frmPrefs *d = openPrefs();
    m_prompts->answerColor(QColor(1, 2, 3));
    QTest::mouseClick(d->Rectangle1, Qt::LeftButton);
    d->CheckBox1->setChecked(false);
    d->ListBox1->setCurrentRow(0);
    d->EditField1->setText(QStringLiteral("Early"));
    d->PushButton4->click();
    d->EditField2->setText(QStringLiteral("Refused"));
    d->PushButton7->click();
    if (otherProgram)
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    m_prompts->expectMessage(message);
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    // The error carries the Stop icon. For a refused group the database text need only appear
    // within the message; for the lock it must be the whole message.
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(m_prompts->messages().last().contains(message));
    if (otherProgram) {
        QCOMPARE(m_prompts->messages().last(), message); // that message alone
        // Rolling back frees the file for the retry below.
        QVERIFY(other.rollback());
    }
    // The dialog stays open with every edit.
    QVERIFY(d->isVisible());
    QVERIFY(frmPrefs::exists());
    QVERIFY(d->CatDirty() && d->grpDirty());
    QCOMPARE(d->ListBox1->item(0)->text(), QStringLiteral("Early"));
    QCOMPARE(rowsOf(d->PopupMenu1), (QStringList{"Gold", "Refused"}));
    QCOMPARE(d->Rectangle1->color(), QColor(1, 2, 3));
    QVERIFY(!d->CheckBox1->isChecked());
    QVERIFY(!d->ProgressWheel1->isVisible());
    // Nothing was stored or applied.
    QCOMPARE(Module1::AltGridColor, QColor(239, 255, 239));
    QVERIFY(Module1::UseDollarSign);
    QCOMPARE(Module1::gCoinTypes.at(1), QStringLiteral("Colonial"));
    QCOMPARE(setting(QStringLiteral("Color"), QStringLiteral("AltGrid")), QString());
    QCOMPARE(catNames().first(), QStringLiteral("Colonial"));
    QCOMPARE(groupRows(), QStringList{"Gold|4" + M + "39" + M});
    QCOMPARE(w->PopupMenu1->currentIndex(), GroupRow);
    QCOMPARE(w->PopupMenu1->itemText(3), QStringLiteral("Colonial"));
    // The failed save leaves no transaction open on the app's connection.
    QVERIFY(!Module1::CoinDB->inTransaction());

    // Once the database takes it, the same dialog saves.
    if (!otherProgram)
        QVERIFY(Module1::CoinDB->execute(QStringLiteral("DROP TRIGGER refuseGroup")));
    // The same dialog instance, with the same edits, saves on the second try; the new group has no
    // ticks and is stored as "Refused|".
    QTest::mouseClick(d->PushButton1, Qt::LeftButton);
    QVERIFY(!d->isVisible());
    QCOMPARE(catNames().first(), QStringLiteral("Early"));
    QCOMPARE(groupRows(), (QStringList{"Gold|4" + M + "39" + M, "Refused|"}));
    QCOMPARE(w->PopupMenu1->itemText(3), QStringLiteral("Early"));
}

// -------------------------------------------------------------------- tools

void TestPrefs::openDatabaseLocation_data()
{
    // "open" uses the seeded database, "none" a CoinDatabase built with no file, and "missing"
    // drops the database after the dialog has filled its label.
    QTest::addColumn<QString>("database");
    QTest::addColumn<int>("openerStatus"); // below 0: no opener on PATH
    // clang-format off
    QTest::newRow("opens the folder") << "open" << 0;
    QTest::newRow("no file browser") << "open" << 3;
    QTest::newRow("no opener at all") << "open" << -1;
    QTest::newRow("no database file") << "none" << 0;
    QTest::newRow("no database object") << "missing" << 0;
    // clang-format on
}

void TestPrefs::openDatabaseLocation()
{
    QFETCH(QString, database);
    QFETCH(int, openerStatus);
    // Only an opener exit status of 0 counts as a working file browser.
    const bool browser = openerStatus == 0;
    if (database == "none")
        Module1::CoinDB = std::make_unique<CoinDatabase>();
    frmPrefs *d = openPrefs();
    if (database == "missing")
        Module1::CoinDB.reset();
    // An unsaved rename, used to show the tool keeps the dialog's edits.
    d->ListBox1->setCurrentRow(0);
    d->EditField1->setText(QStringLiteral("Early"));
    d->PushButton4->click();
    const StandInOpener opener(m_folders->path(QStringLiteral("opener")), openerStatus);
    QVERIFY(opener.ok());
    m_prompts->useSystemOpener = true;
    const QString folder = QFileInfo(m_db).absolutePath();
    // When the folder cannot be shown, a Caution message giving its native path is expected.
    if (database == "open" && !browser)
        m_prompts->expectMessage(QDir::toNativeSeparators(folder));
    // The action is called directly; the item text is given here in lower case and below in
    // capitals, unlike the menu's own text.
    d->StaticText4_ContextualMenuAction(QStringLiteral("open database location"));
    if (database == "open") {
        QCOMPARE(m_prompts->openedUrls, QList<QUrl>{QUrl::fromLocalFile(folder)});
        QVERIFY(m_prompts->openedUrls.first().isLocalFile());
        // The open result is recorded only after the opener process finishes, hence the polling
        // compare.
        QTRY_COMPARE(m_prompts->openResults, QList<bool>{browser});
        // A negative status runs no opener, so no argument is recorded.
        if (openerStatus >= 0)
            QCOMPARE(opener.argument(), folder);
        QCOMPARE(m_prompts->messages().size(), browser ? 0 : 1);
        if (!browser)
            QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Caution));
    } else {
        QVERIFY(m_prompts->openedUrls.isEmpty());
        QVERIFY(m_prompts->calls.isEmpty());
    }
    QVERIFY(d->isVisible());
    QVERIFY(d->CatDirty());
    QCOMPARE(d->ListBox1->item(0)->text(), QStringLiteral("Early"));
}

void TestPrefs::compactFromTheDialog_data()
{
    // answer is the scripted reply to the compact confirmation; message is the notice expected
    // afterwards, or none.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("cancelled") << int(ConfirmResult::Cancel) << QString();
    QTest::newRow("compacted") << int(ConfirmResult::Action) << "Compacting Complete.";
    // clang-format on
}

void TestPrefs::compactFromTheDialog()
{
    QFETCH(int, answer);
    QFETCH(QString, message);
    Window1 *w = mainWindow();
    // The third coin is deleted behind the window's back, so the list still shows 3 rows until
    // compacting refills it.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("DELETE FROM Coins WHERE RowID = ?"), {m_rowIds.at(2)}));
    frmPrefs *d = openPrefs();
    d->ListBox1->setCurrentRow(0);
    d->EditField1->setText(QStringLiteral("Early"));
    d->PushButton4->click();
    m_prompts->answerConfirm(ConfirmResult(answer));
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    d->StaticText4_ContextualMenuAction(QStringLiteral("Compact Database"));
    // The confirmation offers "Compact Database" and "Cancel".
    QCOMPARE(m_prompts->calls.first().buttons, (QStringList{"Compact Database", "Cancel"}));
    QCOMPARE(m_prompts->plainMessages(), message.isEmpty() ? QStringList() : QStringList{message});
    // Compacting refills the list (the deleted coin is gone from it); the
    // dialog stays open with its edits.
    QCOMPARE(w->ListBox1->ListCount(), answer == int(ConfirmResult::Action) ? 2 : 3);
    QVERIFY(d->isVisible());
    QVERIFY(d->CatDirty());
    // Leaving without saving keeps the old names, compacted or not.
    d->PushButton2->click();
    QCOMPARE(catNames().first(), QStringLiteral("Colonial"));
    QCOMPARE(Module1::gCoinTypes.at(1), QStringLiteral("Colonial"));
}

void TestPrefs::clearThumbnailsForgetsTheListedCoins()
{
    Window1 *w = mainWindow();
    // The window's thumbnail cache gets entries for two listed coins and one RowID the list does
    // not show.
    ThumbnailCache &cache = w->myPicts();
    cache.clear();
    const QImage placeholder(4, 4, QImage::Format_RGB32);
    cache.create(m_rowIds.at(0), placeholder);
    cache.create(m_rowIds.at(2), placeholder);
    cache.create(QStringLiteral("a coin not listed"), placeholder);
    frmPrefs *d = openPrefs();
    // Clearing removes only the entries of coins the main list shows, asks nothing, and leaves the
    // dialog open.
    d->StaticText4_ContextualMenuAction(QStringLiteral("CLEAR THUMBNAILS"));
    QCOMPARE(cache.indexOf(m_rowIds.at(0)), -1);
    QCOMPARE(cache.indexOf(m_rowIds.at(2)), -1);
    QVERIFY(cache.indexOf(QStringLiteral("a coin not listed")) >= 0);
    QVERIFY(m_prompts->calls.isEmpty());
    QVERIFY(d->isVisible());
}

void TestPrefs::locationMenuOffersTheThreeTools()
{
    frmPrefs *d = openPrefs();
    // The label must be on screen so the context menu can appear.
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QStringList offered;
    bool chose = false;
    // QMenu::exec blocks inside sendEvent, so a 5 ms timer polls for the popup and drives it from
    // inside the menu's own loop.
    auto *poll = new QTimer(m_guard.get());
    poll->setInterval(5);
    connect(poll, &QTimer::timeout, m_guard.get(), [&, poll] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopping first keeps a later tick from acting on the menu a second time.
        poll->stop();
        for (QAction *a : menu->actions())
            offered << a->text();
        // The first item, chosen with the keyboard.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        chose = true;
    });
    poll->start();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, d->StaticText4->mapToGlobal(at));
    QApplication::sendEvent(d->StaticText4, &event);
    // sendEvent returns only after the menu has closed, so the flag is already set here.
    QVERIFY(chose);
    QCOMPARE(offered, (QStringList{"Open Database Location", "Compact Database", "Clear Thumbnails"}));
    // The first item opened the database's folder, as the direct call does.
    QCOMPARE(m_prompts->openedUrls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(m_db).absolutePath())});
}

// Builds the QApplication and runs every private slot in declaration order, each data row
// separately.
QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
