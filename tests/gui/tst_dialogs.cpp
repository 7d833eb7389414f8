// The wish-list, search and coin-addition dialogs over the main window,
// driven by their widgets' names: opening in each mode, the checks of a
// save, adding and editing against a temporary database, the failures that
// keep a dialog open, and the coin addition of the found count.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "dialogs/frmAddCoinWishList.h"
#include "dialogs/frmAddSearch.h"
#include "dialogs/frmSearchPlus.h"
#include "dialogs/SearchRecords.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "WindowFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace C = CoinColumns;
using ShellTest::column;

namespace {
// The text every trigger made by refuse() raises, so a test can expect it as the message the
// dialog shows when the database refuses a save.
const QString Refused = QStringLiteral("refused by the test");

// Another program writing to the database file (when `held`), until released.
struct HeldByAnotherProgram {
    // The message is worked out when the object is built, so a test can expect it before clicking;
    // the second connection is opened only when `held` is true.
    HeldByAnotherProgram(const QString &file, bool held) : db(file), message(CoinStore::inUseMessage(file))
    {
        // An exclusive transaction on this second connection keeps the dialog's own connection
        // from writing until release() rolls it back.
        if (held)
            QVERIFY(db.connect() && db.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    }
    // Rolls back only while a transaction is open, so calling it on an object built with `held`
    // false does nothing.
    void release()
    {
        if (db.inTransaction())
            QVERIFY(db.rollback());
    }
    CoinDatabase db;
    QString message;
};
// RowIDs of the two records that init() seeds before each test; edit-mode tests open the dialogs
// on them.
const QString WishKey = QStringLiteral("wish-1916");
const QString SearchKey = QStringLiteral("search-roll");

// Compares the label's WindowText colour with pure red exactly; the tests use it to tell the
// labels of required fields from the others.
bool isRed(QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
}

// The modal dialog that the action opens, handed to `act` once shown.
void whileModal(QObject *guard, const std::function<void(QDialog *)> &act, const std::function<void()> &open)
{
    // Set inside the callback, so the check after open() fails the test when no modal dialog was
    // shown.
    bool acted = false;
    // Registered before open() because `act` must run while open() is still inside the dialog, and
    // must close it for open() to return.
    ShellTest::onNextModal(guard, [&](QDialog *d) {
        act(d);
        acted = true;
    });
    open();
    QVERIFY(acted);
}
} // namespace

// Each private slot is run by QtTest as a test, with init() before and cleanup() after every data
// row; WindowFixture supplies m_db, m_prompts, openMainWindow() and the set-up and tear-down
// calls.
class TestDialogs : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    // Run once for the whole executable, before any init().
    void initTestCase();
    void init();
    void cleanup();

    // Each `_data` slot adds the columns and rows that the slot of the same name fetches with
    // QFETCH.
    void wishListOpens_data();
    void wishListOpens();
    void wishListSaveChecks_data();
    void wishListSaveChecks();
    void wishListAddStaysOpenForTheNextYear();
    void wishListEdit_data();
    void wishListEdit();
    void wishListEditOfAnEntryThatIsGone();
    void wishListStoredCategoryWithoutARow_data();
    void wishListStoredCategoryWithoutARow();
    void wishListRefusedSaveKeepsTheInput_data();
    void wishListRefusedSaveKeepsTheInput();
    void mintFieldTypesCapitals_data();
    void mintFieldTypesCapitals();
    void escapeClosesWithoutSaving_data();
    void escapeClosesWithoutSaving();
    void tabOrder_data();
    void tabOrder();
    void openingWithoutADatabaseKeepsNoDialog();

    void searchOpens_data();
    void searchOpens();
    void searchSaveChecks_data();
    void searchSaveChecks();
    void searchAddStaysOpen();
    void searchEditClosesAndRefills();
    void searchEditOfARecordThatIsGone();
    void searchRefusedSaveKeepsTheInput_data();
    void searchRefusedSaveKeepsTheInput();

    void coinAdditionRaisesTheFoundCount_data();
    void coinAdditionRaisesTheFoundCount();
    void coinAdditionTwiceInARow();
    void coinAdditionDialogByItself();

private:
    // Both helpers set Module1::AddEditMode and Module1::EditRowID before instance(), because the
    // tests see the dialog it builds take its title and fields from them.
    frmAddCoinWishList *openWish(int mode, const QString &rowId = QString());
    frmAddSearch *openSearch(int mode, const QString &rowId = QString());
    // Adds a trigger to the test database so that saves of a matching row fail.
    void refuse(const QString &table, const QString &column, const QString &value);
    // Gives -1 when no prompt was recorded, so a comparison with an icon fails instead of reading
    // from an empty list.
    int lastIcon() const { return m_prompts->calls.isEmpty() ? -1 : m_prompts->calls.last().icon; }

    // Made anew in init() and reset in cleanup(), so it lasts exactly one test.
    std::unique_ptr<QObject> m_guard;
};

void TestDialogs::initTestCase()
{
    FileTypes::_Initialize();
}

// A fresh window fixture, then one wish-list and one search record written through a separate
// connection, then Module1::CoinDB, the connection the dialogs use.
void TestDialogs::init()
{
    setUpWindowTest();
    m_guard = std::make_unique<QObject>();
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // CatIndex 5 is shown as popup row 4; wishListEdit shows the other direction, where choosing
    // row 9 stores 10.
    QVERIFY(db.insertRecord(CoinTables::WishList, {{C::RowID, WishKey},
                                                   {C::CatIndex, 5},
                                                   {C::Year, QStringLiteral("1916")},
                                                   {C::Mint, QStringLiteral("D")},
                                                   {C::Comments, QStringLiteral("full bands")}}));
    // The search popup row equals the stored coin type, so CoinType "3" opens on row 3; Searched
    // and Found are stored as text here.
    QVERIFY(db.insertRecord(CoinTables::SearchStats, {{C::RowID, SearchKey},
                                                      {C::Description, QStringLiteral("Bank roll")},
                                                      {C::Searched, QStringLiteral("40.5")},
                                                      {C::Found, QStringLiteral("2")},
                                                      {C::CoinType, QStringLiteral("3")}}));
    // Replaced in each test, so a test that resets it (openingWithoutADatabaseKeepsNoDialog) does
    // not affect the next one.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
}

// Deletes any dialog a test left behind, so the next test's instance() builds a new one in the
// mode that test sets; the guard goes next, then the window fixture.
void TestDialogs::cleanup()
{
    if (frmSearchPlus::exists())
        delete frmSearchPlus::instance();
    if (frmAddSearch::exists())
        delete frmAddSearch::instance();
    if (frmAddCoinWishList::exists())
        delete frmAddCoinWishList::instance();
    m_guard.reset();
    tearDownWindowTest();
}

// show() rather than ShowModal(), so the test keeps control and can click and type while the
// dialog is open; activateWindow() is for the tests that wait for it to become active.
frmAddCoinWishList *TestDialogs::openWish(int mode, const QString &rowId)
{
    Module1::AddEditMode = mode;
    Module1::EditRowID = rowId;
    frmAddCoinWishList *d = frmAddCoinWishList::instance();
    d->show();
    d->activateWindow();
    return d;
}

frmAddSearch *TestDialogs::openSearch(int mode, const QString &rowId)
{
    Module1::AddEditMode = mode;
    Module1::EditRowID = rowId;
    frmAddSearch *d = frmAddSearch::instance();
    d->show();
    d->activateWindow();
    return d;
}

// The database refuses rows whose column holds the value, on insert and update.
void TestDialogs::refuse(const QString &table, const QString &column, const QString &value)
{
    // Makes two triggers, refuseINSERT and refuseUPDATE, with the arguments pasted into the SQL
    // text, so a value holding a single quote would break the statement. For example
    // refuse("WishList", "Mint", "X") aborts any insert or update whose new Mint is 'X' with the
    // Refused text. A second call in one test would repeat the trigger names.
    for (const char *when : {"INSERT", "UPDATE"})
        QVERIFY(Module1::CoinDB->execute(QStringLiteral("CREATE TRIGGER refuse%1 BEFORE %1 ON %2 WHEN NEW.%3 = '%4' "
                                                        "BEGIN SELECT RAISE(ABORT, '%5'); END")
                                             .arg(QLatin1String(when), table, column, value, Refused)));
}

// ------------------------------------------------------------ wish list

void TestDialogs::wishListOpens_data()
{
    // Expected window title, caption of the save button, popup row and year for each mode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("categoryRow");
    QTest::addColumn<QString>("year");
    // clang-format off
    QTest::newRow("add") << 1 << "Add Coin(s) to Wish List" << "Add" << -1 << "";
    // Stored CatIndex 5 selects row 4, and the stored year is loaded.
    QTest::newRow("edit") << 2 << "Edit Coin" << "Edit Wish List" << 4 << "1916";
    // Any mode other than 1 opens the dialog for editing.
    QTest::newRow("any mode but 1 edits") << 0 << "Edit Coin" << "Edit Wish List" << 4 << "1916";
    // clang-format on
}

// Opens the dialog over the wish-list view and checks its texts, the loaded record, the
// required-field colours, its fixed layout and its window.
void TestDialogs::wishListOpens()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QFETCH(int, categoryRow);
    QFETCH(QString, year);
    openMainWindow(ViewType::WishList);
    // WishKey is passed even in add mode; the "add" row shows that mode 1 loads nothing from it.
    frmAddCoinWishList *d = openWish(mode, WishKey);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), title);
    QCOMPARE(d->PushButton1->text(), caption);
    QVERIFY(d->PushButton1->isDefault());
    QCOMPARE(d->PushButton2->text(), QStringLiteral("Close"));
    // 73 rows, where row i shows gCoinTypes.at(i + 1), so entry 0 of that list is never offered.
    QCOMPARE(d->PopupMenu1->count(), 73);
    QCOMPARE(d->PopupMenu1->itemText(0), Module1::gCoinTypes.at(1));
    QCOMPARE(d->PopupMenu1->itemText(72), Module1::gCoinTypes.at(73));
    QCOMPARE(d->PopupMenu1->currentIndex(), categoryRow);
    QCOMPARE(d->EditField1->text(), year);
    QCOMPARE(d->EditField2->text(), mode == 1 ? QString() : QStringLiteral("D"));
    QCOMPARE(d->EditField6->toPlainText(), mode == 1 ? QString() : QStringLiteral("full bands"));
    // Loading the entry is not the user's choice of a category.
    QVERIFY(!d->didTypeChange);
    QCOMPARE(d->StaticText1->text(), QStringLiteral("Category:"));
    QCOMPARE(d->StaticText2->text(), QStringLiteral("Year:"));
    QCOMPARE(d->StaticText3->text(), QStringLiteral("Mint:"));
    QCOMPARE(d->StaticText9->text(), QStringLiteral("Comments:"));
    // Category and year are required, so their labels are red; mint and comments are not.
    QVERIFY(isRed(d->StaticText1) && isRed(d->StaticText2));
    QVERIFY(!isRed(d->StaticText3) && !isRed(d->StaticText9));
    // The content widget has a fixed size, and the category label sits at a fixed point inside it.
    QCOMPARE(d->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(673, 204));
    QCOMPARE(d->StaticText1->mapTo(d->findChild<QWidget *>(QStringLiteral("content")), QPoint()), QPoint(40, 38));
    // The dialog's own edit menu bar, shown; none of the main window's commands.
    auto *bar = d->findChild<MenuBar3 *>();
    QVERIFY(bar);
    QVERIFY(bar->isVisible());
    QVERIFY(!d->findChild<QAction *>(QStringLiteral("mnuPrintList")));
    // Its parent is the main window, and it has a title bar without a close button, so only the
    // buttons or Escape close it.
    QVERIFY(d->parentWidget() == Window1::instance());
    QVERIFY(d->windowFlags() & Qt::WindowTitleHint);
    QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
}

void TestDialogs::wishListSaveChecks_data()
{
    // Category row, year typed, and the note expected from the save.
    QTest::addColumn<int>("categoryRow");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("no category, year fine") << -1 << "1950" << "Please choose a category.";
    // With both inputs wrong, only the category is reported, so the category check runs before the
    // year check.
    QTest::newRow("no category and a bad year: category first") << -1 << "3001" << "Please choose a category.";
    // Row 0 is a valid category; the year must lie from 0 to 3000, so 3001 and -1 fail.
    QTest::newRow("year 3001") << 0 << "3001" << "Please enter a year between 0 and 3000";
    QTest::newRow("year -1") << 0 << "-1" << "Please enter a year between 0 and 3000";
    // clang-format on
}

// Both modes refuse the same input, show a Note prompt, and leave the dialog open with every value
// as typed.
void TestDialogs::wishListSaveChecks()
{
    QFETCH(int, categoryRow);
    QFETCH(QString, year);
    QFETCH(QString, message);
    // Each pass deletes its dialog, so the second instance() builds one in mode 2.
    for (int mode : {1, 2}) {
        frmAddCoinWishList *d = openWish(mode, WishKey);
        d->PopupMenu1->setCurrentIndex(categoryRow);
        d->EditField1->setText(year);
        d->EditField2->setText(QStringLiteral("P"));
        // Expected before the click, because the prompt is shown while the click is handled.
        m_prompts->expectMessage(message);
        d->PushButton1->click();
        QCOMPARE(m_prompts->messages().last(), message);
        QCOMPARE(lastIcon(), int(MessageIcon::Note));
        QVERIFY(d->isVisible());
        QCOMPARE(d->EditField1->text(), year);
        QCOMPARE(d->EditField2->text(), QStringLiteral("P"));
        QCOMPARE(d->PopupMenu1->currentIndex(), categoryRow);
        delete d;
    }
    // After both modes only the seeded row is stored, so no failed check wrote anything.
    QCOMPARE(column(m_db, QStringLiteral("SELECT Year || Mint FROM WishList")), QStringList{QStringLiteral("1916D")});
}

void TestDialogs::wishListAddStaysOpenForTheNextYear()
{
    // Adds one entry with Return, checks the stored row, the list and the selection left for the
    // next year, then adds a second entry by typing over that selection.
    Window1 *w = openMainWindow(ViewType::WishList);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    frmAddCoinWishList *d = openWish(1);
    // Waits for the window to be active, because the key clicks below need it to have focus.
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->PopupMenu1->setCurrentIndex(4);
    QTest::keyClicks(d->EditField1, QStringLiteral("1969"));
    // The lowercase "s" is stored as "S", because the mint field types capitals (see
    // mintFieldTypesCapitals).
    QTest::keyClicks(d->EditField2, QStringLiteral("s"));
    QTest::keyClicks(d->EditField6, QStringLiteral("O'Hara's"));
    d->EditField1->setFocus();
    // Return in the year field presses PushButton1, the default button, which saves in add mode.
    QTest::keyClick(d->EditField1, Qt::Key_Return); // the default button
    QVERIFY(d->isVisible());
    // The new row has CatIndex 5 from popup row 4, and the apostrophes of the comment are stored
    // as typed.
    QCOMPARE(column(m_db,
                    QStringLiteral("SELECT CatIndex || '/' || Year || '/' || Mint || '/' || Comments FROM "
                                   "WishList WHERE RowID <> ?"),
                    {WishKey}),
             QStringList{QStringLiteral("5/1969/S/O'Hara's")});
    // The new record gets a RowID 128 characters long, distinct from WishKey.
    QCOMPARE(column(m_db, QStringLiteral("SELECT length(RowID) FROM WishList WHERE RowID <> ?"), {WishKey}),
             QStringList{QStringLiteral("128")});
    // Every value kept; the digits that change for the next year selected.
    QCOMPARE(d->PopupMenu1->currentIndex(), 4);
    QCOMPARE(d->EditField1->text(), QStringLiteral("1969"));
    QCOMPARE(d->EditField2->text(), QStringLiteral("S"));
    QCOMPARE(d->EditField6->toPlainText(), QStringLiteral("O'Hara's"));
    // QTRY_VERIFY, because the focus may move after the click has returned.
    QTRY_VERIFY(d->EditField1->hasFocus());
    QCOMPARE(d->EditField1->selectedText(), QStringLiteral("69"));
    // The main list shows it.
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QStringList years;
    for (int r = 0; r < w->ListBox1->ListCount(); ++r)
        years << w->ListBox1->Cell(r, MainListModel::Year);
    QVERIFY(years.contains(QStringLiteral("1969")));

    // Typing over the selection and Return adds the next year.
    QTest::keyClicks(d->EditField1, QStringLiteral("70"));
    QCOMPARE(d->EditField1->text(), QStringLiteral("1970"));
    QTest::keyClick(d->EditField1, Qt::Key_Return);
    QCOMPARE(column(m_db, QStringLiteral("SELECT Year FROM WishList ORDER BY Year")),
             (QStringList{QStringLiteral("1916"), QStringLiteral("1969"), QStringLiteral("1970")}));
    // 1970 + 1 = 1971 differs from 1970 only in the last digit, so only "0" is selected; after
    // 1969, the next year 1970 differed in the last two digits, so "69" was selected.
    QCOMPARE(d->EditField1->selectedText(), QStringLiteral("0"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
}

void TestDialogs::wishListEdit_data()
{
    // Whether the test picks a category before saving the edit.
    QTest::addColumn<bool>("chooseCategory");
    // clang-format off
    QTest::newRow("category untouched") << false;
    QTest::newRow("category chosen") << true;
    // clang-format on
}

// An edit saves the typed values into the seeded record without splicing them into SQL, closes the
// dialog as Accepted, and refreshes the list.
void TestDialogs::wishListEdit()
{
    QFETCH(bool, chooseCategory);
    Window1 *w = openMainWindow(ViewType::WishList);
    // Set to true so the check at the end shows whether the save switched the view.
    w->DidHide = true; // only a view switch clears it
    frmAddCoinWishList *d = openWish(2, WishKey);
    // The category in the database changes behind the dialog's back: an
    // edit that does not choose one leaves it alone.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE WishList SET CatIndex = 6")));
    if (chooseCategory)
        d->PopupMenu1->setCurrentIndex(9);
    // A comma with "Comments=" in the year, and quotes with SQL in the comments: the expected row
    // shows both stored verbatim and no other column changed.
    d->EditField1->setText(QStringLiteral("1999, Comments=x"));
    d->EditField2->setText(QStringLiteral("S"));
    d->EditField6->setPlainText(QStringLiteral("it's'; DROP TABLE WishList; --"));
    d->PushButton1->click();
    // Unlike an add, a successful edit hides the dialog and sets its result to Accepted.
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(column(m_db, QStringLiteral("SELECT RowID || '/' || CatIndex || '/' || Year || '/' || Mint || '/' || "
                                         "Comments FROM WishList")),
             QStringList{WishKey + (chooseCategory ? QStringLiteral("/10") : QStringLiteral("/6")) +
                         QStringLiteral("/1999, Comments=x/S/it's'; DROP TABLE WishList; --")});
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Year), QStringLiteral("1999, Comments=x"));
    QCOMPARE(w->DidHide, !chooseCategory); // a chosen category switches to the wish list anew
    QCOMPARE(Module1::gViewType, int(ViewType::WishList));
}

// An edit whose RowID matches no record reports a Stop error on opening, still builds the dialog
// with empty fields, and refuses each later save that passes the checks.
void TestDialogs::wishListEditOfAnEntryThatIsGone()
{
    openMainWindow(ViewType::WishList);
    m_prompts->expectMessage(QStringLiteral("Error finding coin to edit."));
    frmAddCoinWishList *d = openWish(2, QStringLiteral("gone"));
    QCOMPARE(lastIcon(), int(MessageIcon::Stop));
    QCOMPARE(d->windowTitle(), QStringLiteral("Edit Coin"));
    QCOMPARE(d->PopupMenu1->currentIndex(), -1);
    QVERIFY(d->EditField1->text().isEmpty());

    // With no category the category note comes first, so the checks run before the record is
    // looked up again.
    m_prompts->expectMessage(QStringLiteral("Please choose a category."));
    d->PushButton1->click();
    d->PopupMenu1->setCurrentIndex(2);
    d->EditField1->setText(QStringLiteral("1921"));
    // Now the input passes the checks, so the save looks for the record and fails with the same
    // Stop error.
    m_prompts->expectMessage(QStringLiteral("Error finding coin to edit."));
    d->PushButton1->click();
    QCOMPARE(lastIcon(), int(MessageIcon::Stop));
    QVERIFY(d->isVisible()); // nothing was saved: the input stays
    QCOMPARE(d->EditField1->text(), QStringLiteral("1921"));
    QCOMPARE(d->PopupMenu1->currentIndex(), 2);
    // Only the seeded record remains; the failed edit did not add one.
    QCOMPARE(column(m_db, QStringLiteral("SELECT count(*) FROM WishList")), QStringList{QStringLiteral("1")});
}

void TestDialogs::wishListStoredCategoryWithoutARow_data()
{
    // Stored CatIndex values that match no popup row: empty, 0 (which would be row -1), text, and
    // 99, past the 73 rows.
    QTest::addColumn<QVariant>("stored");
    // clang-format off
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("0") << QVariant(0);
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc"));
    QTest::newRow("beyond the last category") << QVariant(99);
    // clang-format on
}

void TestDialogs::wishListStoredCategoryWithoutARow()
{
    QFETCH(QVariant, stored);
    // Bound as a parameter, so each value is stored with its QVariant type.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE WishList SET CatIndex = ?"), {stored}));
    frmAddCoinWishList *d = openWish(2, WishKey);
    // No row is selected, yet the rest of the record loads.
    QCOMPARE(d->PopupMenu1->currentIndex(), -1);
    QCOMPARE(d->EditField1->text(), QStringLiteral("1916"));
    // A category that matches no row counts as no choice, so saving asks for one.
    m_prompts->expectMessage(QStringLiteral("Please choose a category."));
    d->PushButton1->click();
    QVERIFY(d->isVisible());
}

void TestDialogs::wishListRefusedSaveKeepsTheInput_data()
{
    QTest::addColumn<int>("mode");
    // Rows where the file is held fail by the lock; the other rows fail by the trigger from
    // refuse().
    QTest::addColumn<bool>("otherProgram"); // another program holds the file, else the database refuses
    // clang-format off
    QTest::newRow("add") << 1 << false;
    QTest::newRow("edit") << 2 << false;
    QTest::newRow("add, file in use by another program") << 1 << true;
    QTest::newRow("edit, file in use by another program") << 2 << true;
    // clang-format on
}

// A save that fails, by a trigger or by the lock of another connection, shows the error in a plain
// box and leaves the dialog open, its input kept and the database and list unchanged.
void TestDialogs::wishListRefusedSaveKeepsTheInput()
{
    QFETCH(int, mode);
    QFETCH(bool, otherProgram);
    Window1 *w = openMainWindow(ViewType::WishList);
    // The trigger aborts any save whose mint is "X", the value typed below.
    if (!otherProgram)
        refuse(CoinTables::WishList, C::Mint, QStringLiteral("X"));
    frmAddCoinWishList *d = openWish(mode, WishKey);
    d->PopupMenu1->setCurrentIndex(7);
    d->EditField1->setText(QStringLiteral("1883"));
    d->EditField2->setText(QStringLiteral("X"));
    // The selection is cleared so the check below can show that the dialog did not select the
    // year, as it does after a successful add.
    d->EditField1->setSelection(0, 0);
    // Taken only now, after the dialog has read its record, so that only the save meets the lock.
    HeldByAnotherProgram other(m_db, otherProgram);
    m_prompts->expectMessage(otherProgram ? other.message : Refused);
    d->PushButton1->click();
    if (otherProgram)
        QCOMPARE(m_prompts->plainMessages(), QStringList{other.message}); // that message alone, in the plain box
    else
        QCOMPARE(m_prompts->plainMessages(), QStringList{Refused}); // the database's text in the plain box
    // Released before the checks below read the database file.
    other.release();
    QVERIFY(d->isVisible());
    QCOMPARE(d->EditField1->text(), QStringLiteral("1883"));
    QCOMPARE(d->EditField2->text(), QStringLiteral("X"));
    QCOMPARE(d->PopupMenu1->currentIndex(), 7);
    QVERIFY(d->EditField1->selectedText().isEmpty()); // nothing looks saved
    // "51916D" is CatIndex 5, year 1916 and mint D, the seeded record unchanged in every row.
    QCOMPARE(column(m_db, QStringLiteral("SELECT CatIndex || Year || Mint FROM WishList")),
             QStringList{QStringLiteral("51916D")});
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Year), QStringLiteral("1916"));
}

void TestDialogs::mintFieldTypesCapitals_data()
{
    // Text already in the field (all of it selected), characters typed, and the text expected.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("small letter") << "" << "s" << "S";
    QTest::newRow("capital") << "" << "S" << "S";
    QTest::newRow("digit") << "" << "5" << "5";
    QTest::newRow("punctuation") << "" << "-" << "-";
    // A lowercase accented letter is left as typed, not made a capital.
    QTest::newRow("letter with an accent") << "" << QString(QChar(0xE9)) << QString(QChar(0xE9));
    // Typing over the selected "ab" gives just the capital "C".
    QTest::newRow("in place of a selection") << "ab" << "c" << "C";
    QTest::newRow("several") << "" << "cc/o" << "CC/O";
    // clang-format on
}

// Each character is sent as its own key event with its text, so the field sees what a user would
// type.
void TestDialogs::mintFieldTypesCapitals()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, after);
    frmAddCoinWishList *d = openWish(1);
    QVERIFY(QTest::qWaitForWindowActive(d));
    // The field is filled, selected and focused, so the first character replaces any text in it.
    d->EditField2->setText(before);
    d->EditField2->selectAll();
    d->EditField2->setFocus();
    for (const QChar c : typed) {
        // A key of its own for a letter QTest cannot type by its character.
        const Qt::Key key = c.unicode() < 128 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_Eacute;
        // The key event carries the lowercase text, so the capital in the field comes from the
        // dialog, not from the test.
        QTest::sendKeyEvent(QTest::Click, d->EditField2, key, QString(c), Qt::NoModifier);
    }
    QCOMPARE(d->EditField2->text(), after);
    // Shortcuts still reach the field: Ctrl+A selects, it types no "A".
    QTest::keyClick(d->EditField2, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(d->EditField2->text(), after);
    QCOMPARE(d->EditField2->selectedText(), after);
}

// Each dialog, with each way of closing it without saving.
void TestDialogs::escapeClosesWithoutSaving_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("key");
    // clang-format off
    QTest::newRow("wish list, Escape") << "wish" << "escape";
    QTest::newRow("wish list, Close") << "wish" << "close";
    QTest::newRow("search, Escape") << "search" << "escape";
    QTest::newRow("search, Close") << "search" << "close";
    // clang-format on
}

// Opens either dialog in edit mode with ShowModal(), changes a field, closes it by Escape or by
// the Close button, and checks that no table changed and that the dialog is gone.
void TestDialogs::escapeClosesWithoutSaving()
{
    QFETCH(QString, dialog);
    QFETCH(QString, key);
    openMainWindow(dialog == QLatin1String("wish") ? ViewType::WishList : ViewType::Searches);
    // Snapshots of both tables, for the comparison once the dialog has closed.
    const QStringList wishBefore = column(m_db, QStringLiteral("SELECT * FROM WishList"));
    const QStringList searchBefore = column(m_db, QStringLiteral("SELECT * FROM SearchStats"));
    // The same globals that openWish() and openSearch() set, since here the dialog is opened
    // through ShowModal().
    Module1::AddEditMode = 2;
    Module1::EditRowID = dialog == QLatin1String("wish") ? WishKey : SearchKey;
    whileModal(
        m_guard.get(),
        [&](QDialog *d) {
            // Found by object name, because `d` is only known as a QDialog.
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("EditField1"));
            // A change that the table snapshots would show if it were saved.
            field->setText(QStringLiteral("1"));
            if (key == QLatin1String("escape"))
                QTest::keyClick(field, Qt::Key_Escape);
            else
                d->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
        },
        [&] {
            // ShowModal() returns only after `act` has closed the dialog.
            if (dialog == QLatin1String("wish"))
                frmAddCoinWishList::instance()->ShowModal();
            else
                frmAddSearch::instance()->ShowModal();
        });
    // Gone once closed: the next use makes a new one.
    QVERIFY(!frmAddCoinWishList::exists());
    QVERIFY(!frmAddSearch::exists());
    QCOMPARE(column(m_db, QStringLiteral("SELECT * FROM WishList")), wishBefore);
    QCOMPARE(column(m_db, QStringLiteral("SELECT * FROM SearchStats")), searchBefore);
}

void TestDialogs::tabOrder_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("order");
    // The wish-list order, tested in add mode only.
    const QStringList wish{"PopupMenu1", "EditField1", "EditField2", "EditField6", "PushButton1", "PushButton2"};
    // clang-format off
    QTest::newRow("wish list") << "wish" << 1 << wish;
    // In add mode PushButton3 (the plus button) is disabled, so Tab skips it.
    QTest::newRow("search, add: + is disabled") << "search" << 1 << QStringList{"EditField1", "EditField2", "EditField3", "PopupMenu1", "PushButton1", "PushButton2"};
    QTest::newRow("search, edit") << "search" << 2 << QStringList{"EditField1",  "EditField2",  "EditField3", "PopupMenu1", "PushButton3", "PushButton1", "PushButton2"};
    // clang-format on
}

// Starting from the first named widget, each Tab moves the focus to the next name in the row's
// list.
void TestDialogs::tabOrder()
{
    QFETCH(QString, dialog);
    QFETCH(int, mode);
    QFETCH(QStringList, order);
    // Casts both kinds of dialog to their common base, so the loop below works for either.
    QDialog *d = dialog == QLatin1String("wish") ? static_cast<QDialog *>(openWish(mode, WishKey))
                                                 : static_cast<QDialog *>(openSearch(mode, SearchKey));
    QVERIFY(QTest::qWaitForWindowActive(d));
    auto *first = d->findChild<QWidget *>(order.first());
    first->setFocus();
    // Waits until the focus has reached the first widget before Tab is sent.
    QTRY_VERIFY(first->hasFocus());
    for (int i = 1; i < order.size(); ++i) {
        // Each Tab is sent to whichever widget holds the focus, and its object name is compared
        // with the next expected name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order.at(i));
    }
}

// Without Module1::CoinDB, instance() of either dialog throws NilObjectException and keeps no
// half-built dialog, so a later instance() starts anew.
void TestDialogs::openingWithoutADatabaseKeepsNoDialog()
{
    Module1::CoinDB.reset();
    Module1::AddEditMode = 2;
    QVERIFY_THROWS_EXCEPTION(NilObjectException, frmAddCoinWishList::instance());
    QVERIFY(!frmAddCoinWishList::exists());
    QVERIFY_THROWS_EXCEPTION(NilObjectException, frmAddSearch::instance());
    QVERIFY(!frmAddSearch::exists());
}

// --------------------------------------------------------------- search

void TestDialogs::searchOpens_data()
{
    QTest::addColumn<int>("mode");
    // The CoinType stored before opening, the caption of the save button, the popup row expected,
    // and whether the plus button is enabled.
    QTest::addColumn<QString>("storedType");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("typeRow");
    QTest::addColumn<bool>("plusEnabled");
    // clang-format off
    QTest::newRow("add") << 1 << "3" << "Add" << 0 << false;
    QTest::newRow("edit") << 2 << "3" << "Edit" << 3 << true;
    // An empty stored type opens on row 0, "Unknown".
    QTest::newRow("edit, empty coin type is Unknown") << 2 << "" << "Edit" << 0 << true;
    // Type 8 lies past the 7 rows, so no row is selected.
    QTest::newRow("edit, coin type with no row") << 2 << "8" << "Edit" << -1 << true;
    // clang-format on
}

// Opens the search dialog in each mode and checks its texts, the loaded record, the red labels,
// its layout, and in edit mode what a save stores as the coin type.
void TestDialogs::searchOpens()
{
    QFETCH(int, mode);
    QFETCH(QString, storedType);
    QFETCH(QString, caption);
    QFETCH(int, typeRow);
    QFETCH(bool, plusEnabled);
    // Set before the dialog opens, because opening in edit mode reads the record.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE SearchStats SET CoinType = ?"), {storedType}));
    openMainWindow(ViewType::Searches);
    frmAddSearch *d = openSearch(mode, SearchKey);
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QStringLiteral("Search Statistics"));
    QCOMPARE(d->PushButton1->text(), caption);
    QVERIFY(d->PushButton1->isDefault());
    // The plus button that opens the coin addition is enabled only for an edit.
    QCOMPARE(d->PushButton3->isEnabled(), plusEnabled);
    QCOMPARE(d->PopupMenu1->count(), 7);
    QCOMPARE(d->PopupMenu1->itemText(0), QStringLiteral("Unknown"));
    QCOMPARE(d->PopupMenu1->itemText(6), QStringLiteral("Dollar"));
    QCOMPARE(d->PopupMenu1->currentIndex(), typeRow);
    QCOMPARE(d->EditField1->text(), mode == 1 ? QString() : QStringLiteral("Bank roll"));
    QCOMPARE(d->EditField2->text(), mode == 1 ? QString() : QStringLiteral("40.5"));
    QCOMPARE(d->EditField3->text(), mode == 1 ? QString() : QStringLiteral("2"));
    // All four labels are red, so every field counts as required.
    for (QLabel *l : {d->StaticText1, d->StaticText2, d->StaticText3, d->StaticText4})
        QVERIFY(isRed(l));
    QCOMPARE(d->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(650, 149));
    QVERIFY(d->findChild<MenuBar3 *>() && d->findChild<MenuBar3 *>()->isVisible());

    // A coin type the popup cannot show is kept as stored by a save.
    if (mode == 2) {
        d->PushButton1->click();
        // quote() would wrap a text value in single quotes, so the bare digits show the type is
        // saved as a number: the stored "" opens on row 0 and is saved as 0, while "8", with no
        // row, is saved as 8.
        QCOMPARE(column(m_db, QStringLiteral("SELECT quote(CoinType) FROM SearchStats")),
                 QStringList{typeRow < 0 ? QStringLiteral("8") : QString::number(typeRow)});
    }
}

void TestDialogs::searchSaveChecks_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("message");
    // The note for a count outside 0 to 2000000000; searchAddStaysOpen shows 2000000000 itself is
    // accepted.
    const QString quantity = QStringLiteral("Please enter a quantity between 0 and 2000000000.");
    // clang-format off
    QTest::newRow("empty description with a bad count") << "" << "-1" << "2" << "Please enter a search description.";
    QTest::newRow("searched above the top") << "Roll" << "2000000001" << "2" << quantity;
    QTest::newRow("searched below 0") << "Roll" << "-1" << "2" << quantity;
    // 2000000000.5 is just above the top, so fractions count against the limit.
    QTest::newRow("found above the top") << "Roll" << "5" << "2000000000.5" << quantity;
    // clang-format on
}

// Each failing input, in both modes, shows a Note, keeps the dialog open with the fields as typed,
// and stores nothing.
void TestDialogs::searchSaveChecks()
{
    QFETCH(QString, description);
    QFETCH(QString, searched);
    QFETCH(QString, found);
    QFETCH(QString, message);
    for (int mode : {1, 2}) {
        frmAddSearch *d = openSearch(mode, SearchKey);
        d->EditField1->setText(description);
        d->EditField2->setText(searched);
        d->EditField3->setText(found);
        d->EditField2->setFocus();
        m_prompts->expectMessage(message);
        d->PushButton1->click();
        QCOMPARE(m_prompts->messages().last(), message);
        QCOMPARE(lastIcon(), int(MessageIcon::Note));
        QVERIFY(d->isVisible());
        QCOMPARE(d->EditField1->text(), description);
        QCOMPARE(d->EditField2->text(), searched);
        QCOMPARE(d->EditField3->text(), found);
        delete d;
    }
    QCOMPARE(column(m_db, QStringLiteral("SELECT Description FROM SearchStats")),
             QStringList{QStringLiteral("Bank roll")});
}

// An add by Return stores a new record, keeps the values, selects the description for the next
// entry, and updates the list; a second click with the same values adds a second record.
void TestDialogs::searchAddStaysOpen()
{
    Window1 *w = openMainWindow(ViewType::Searches);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    frmAddSearch *d = openSearch(1);
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->EditField1->setText(QStringLiteral("Pat's roll"));
    // Exactly the top of the range, accepted; the found count is left empty.
    d->EditField2->setText(QStringLiteral("2000000000"));
    d->EditField3->setText(QString());
    d->PopupMenu1->setCurrentIndex(6);
    d->EditField2->setFocus();
    QTest::keyClick(d->EditField2, Qt::Key_Return);
    QVERIFY(d->isVisible());
    // Searched is stored as the number 2000000000.0, Found as an empty text (quote() gives ''),
    // CoinType as row 6, and the new RowID is 128 characters long.
    QCOMPARE(column(m_db,
                    QStringLiteral("SELECT Description || '|' || Searched || '|' || quote(Found) || '|' || "
                                   "CoinType || '|' || length(RowID) FROM SearchStats WHERE RowID <> ?"),
                    {SearchKey}),
             QStringList{QStringLiteral("Pat's roll|2000000000.0|''|6|128")});
    QCOMPARE(d->EditField2->text(), QStringLiteral("2000000000"));
    QCOMPARE(d->PopupMenu1->currentIndex(), 6);
    QTRY_VERIFY(d->EditField1->hasFocus());
    // After an add the description is focused and selected in full, ready to be typed over.
    QCOMPARE(d->EditField1->selectedText(), QStringLiteral("Pat's roll"));
    QCOMPARE(w->ListBox1->ListCount(), 2);
    // The new record is the list's second row.
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Description), QStringLiteral("Pat's roll"));

    // Saving the same values again is not treated as a duplicate: a second record with its own
    // RowID is stored.
    d->PushButton1->click(); // the same values again: a second record
    QCOMPARE(column(m_db, QStringLiteral("SELECT count(DISTINCT RowID) FROM SearchStats WHERE Description = ?"),
                    {QStringLiteral("Pat's roll")}),
             QStringList{QStringLiteral("2")});
    QCOMPARE(w->ListBox1->ListCount(), 3);
}

// An edit stores the typed texts as they are, quotes and commas included, then closes the dialog
// as Accepted and refreshes the list.
void TestDialogs::searchEditClosesAndRefills()
{
    Window1 *w = openMainWindow(ViewType::Searches);
    frmAddSearch *d = openSearch(2, SearchKey);
    d->EditField1->setText(QStringLiteral("Pat's roll', Found='999"));
    d->EditField2->setText(QStringLiteral("12.5"));
    d->EditField3->setText(QStringLiteral("1,500"));
    d->PopupMenu1->setCurrentIndex(5);
    d->PushButton1->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(column(m_db, QStringLiteral("SELECT RowID || '|' || Description || '|' || Searched || '|' || Found || "
                                         "'|' || CoinType FROM SearchStats")),
             QStringList{SearchKey + QStringLiteral("|Pat's roll', Found='999|12.5|1,500|5")});
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Description), QStringLiteral("Pat's roll', Found='999"));
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Found), QStringLiteral("1,500"));
}

// An edit whose RowID matches no record shows one Stop error on opening, keeps the fields empty
// and the Edit caption, and refuses the later save while keeping the typed text.
void TestDialogs::searchEditOfARecordThatIsGone()
{
    openMainWindow(ViewType::Searches);
    m_prompts->expectMessage(QStringLiteral("Error finding search to edit."));
    frmAddSearch *d = openSearch(2, QStringLiteral("gone"));
    // Exactly one message, the one shown while the dialog was built.
    QCOMPARE(m_prompts->messages(), QStringList{"Error finding search to edit."});
    QCOMPARE(lastIcon(), int(MessageIcon::Stop));
    QVERIFY(d->EditField1->text().isEmpty() && d->EditField2->text().isEmpty() && d->EditField3->text().isEmpty());
    QCOMPARE(d->PushButton1->text(), QStringLiteral("Edit"));
    d->EditField1->setText(QStringLiteral("Roll"));
    m_prompts->expectMessage(QStringLiteral("Error finding search to edit."));
    d->PushButton1->click();
    QCOMPARE(lastIcon(), int(MessageIcon::Stop));
    QVERIFY(d->isVisible());
    QCOMPARE(d->EditField1->text(), QStringLiteral("Roll"));
    QCOMPARE(column(m_db, QStringLiteral("SELECT Description FROM SearchStats")),
             QStringList{QStringLiteral("Bank roll")});
}

void TestDialogs::searchRefusedSaveKeepsTheInput_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("otherProgram"); // another program holds the file, else the database refuses
    // clang-format off
    QTest::newRow("add") << 1 << false;
    QTest::newRow("edit") << 2 << false;
    QTest::newRow("add, file in use by another program") << 1 << true;
    QTest::newRow("edit, file in use by another program") << 2 << true;
    // clang-format on
}

// The search dialog's counterpart of wishListRefusedSaveKeepsTheInput, with the trigger on a
// description of "bad".
void TestDialogs::searchRefusedSaveKeepsTheInput()
{
    QFETCH(int, mode);
    QFETCH(bool, otherProgram);
    Window1 *w = openMainWindow(ViewType::Searches);
    if (!otherProgram)
        refuse(CoinTables::SearchStats, C::Description, QStringLiteral("bad"));
    frmAddSearch *d = openSearch(mode, SearchKey);
    d->EditField1->setText(QStringLiteral("bad"));
    d->EditField3->setText(QStringLiteral("7"));
    // Clears the selection, so the check below can show that the failed save selected nothing.
    d->EditField1->setSelection(0, 0);
    HeldByAnotherProgram other(m_db, otherProgram);
    m_prompts->expectMessage(otherProgram ? other.message : Refused);
    d->PushButton1->click();
    if (otherProgram)
        QCOMPARE(m_prompts->plainMessages(), QStringList{other.message}); // that message alone, in the plain box
    else
        QCOMPARE(m_prompts->plainMessages(), QStringList{Refused}); // the database's text in the plain box
    other.release();
    QVERIFY(d->isVisible());
    QCOMPARE(d->EditField1->text(), QStringLiteral("bad"));
    QCOMPARE(d->EditField3->text(), QStringLiteral("7"));
    QVERIFY(d->EditField1->selectedText().isEmpty());
    // The seeded record still holds "Bank roll" and 2, in every row.
    QCOMPARE(column(m_db, QStringLiteral("SELECT Description || '|' || Found FROM SearchStats")),
             QStringList{QStringLiteral("Bank roll|2")});
    QCOMPARE(w->ListBox1->ListCount(), 1);
}

// -------------------------------------------------------- coin addition

void TestDialogs::coinAdditionRaisesTheFoundCount_data()
{
    // Text in the found field, the count the coin-addition dialog shows, what is typed there, how
    // that dialog is closed, and the found field afterwards.
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("shownCount");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("add") << "10" << "10" << "5" << "add" << "15";
    // The sum keeps only its whole part: 10 + 2.7 = 12.7 is shown as 12, and in the next row 10 -
    // 2.5 = 7.5 as 7.
    QTest::newRow("Return adds") << "10" << "10" << "2.7" << "return" << "12";
    QTest::newRow("a negative number lowers it") << "10" << "10" << "-2.5" << "add" << "7";
    QTest::newRow("below zero") << "2" << "2" << "-5" << "add" << "-3";
    QTest::newRow("nothing typed") << "10" << "10" << "" << "add" << "10";
    // Typing nothing, or words with no number, adds 0.
    QTest::newRow("words add nothing") << "10" << "10" << "some" << "add" << "10";
    // The shown count is the whole part of the field, 12 for 12.7; closing without adding still
    // writes that whole part back.
    QTest::newRow("Cancel keeps the whole part") << "12.7" << "12" << "5" << "cancel" << "12";
    QTest::newRow("Escape") << "12.7" << "12" << "5" << "escape" << "12";
    QTest::newRow("close box") << "12.7" << "12" << "5" << "closebox" << "12";
    // An empty found field is shown and written back as 0.
    QTest::newRow("empty found becomes 0") << "" << "0" << "" << "cancel" << "0";
    QTest::newRow("negative count shown with its sign") << "-3" << "-3" << "" << "cancel" << "-3";
    // 1e30 does not fit in 64 bits, so the count stops at the largest qint64 value and adding 1
    // leaves it there.
    QTest::newRow("huge found saturates") << "1e30" << "9223372036854775807" << "1" << "add" << "9223372036854775807";
    // clang-format on
}

// The plus button opens the coin-addition dialog modally on the found field's value; each way of
// closing it writes the result back into the field and Module1::CoinAdder without touching the
// database.
void TestDialogs::coinAdditionRaisesTheFoundCount()
{
    QFETCH(QString, found);
    QFETCH(QString, shownCount);
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, after);
    // Edit mode, since in add mode the plus button is disabled.
    frmAddSearch *d = openSearch(2, SearchKey);
    QVERIFY(QTest::qWaitForWindowActive(d));
    // Only the field is changed; the addition starts from its text, not from the stored 2.
    d->EditField3->setText(found);
    whileModal(
        m_guard.get(),
        [&](QDialog *plus) {
            QCOMPARE(plus->objectName(), QStringLiteral("frmSearchPlus"));
            QCOMPARE(plus->windowTitle(), QStringLiteral("Coin Addition"));
            QCOMPARE(plus->findChild<QLabel *>(QStringLiteral("StaticText2"))->text(), shownCount);
            auto *field = plus->findChild<QLineEdit *>(QStringLiteral("EditField1"));
            QVERIFY(field->text().isEmpty());
            field->setFocus();
            QTest::keyClicks(field, typed);
            // "add" and "return" add the typed number; "cancel", "escape" and "closebox" leave
            // without adding.
            if (way == QLatin1String("add"))
                plus->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
            else if (way == QLatin1String("return"))
                QTest::keyClick(field, Qt::Key_Return);
            else if (way == QLatin1String("cancel"))
                plus->findChild<QPushButton *>(QStringLiteral("PushButton1"))->click();
            else if (way == QLatin1String("escape"))
                QTest::keyClick(field, Qt::Key_Escape);
            else
                plus->close();
        },
        [&] { d->PushButton3->click(); });
    // The coin-addition dialog is deleted once closed, so each opening builds a new one.
    QVERIFY(!frmSearchPlus::exists());
    QCOMPARE(d->EditField3->text(), after);
    // Module1::CoinAdder holds the same count as the field afterwards.
    QCOMPARE(Module1::CoinAdder, after.toLongLong());
    // Nothing is saved until the next save.
    QCOMPARE(column(m_db, QStringLiteral("SELECT Found FROM SearchStats")), QStringList{QStringLiteral("2")});
}

// Two additions in a row add up (2 + 3 = 5, then 5 + 4 = 9), each new dialog shows the field's
// current count with an empty entry, and only the next save stores the result.
void TestDialogs::coinAdditionTwiceInARow()
{
    frmAddSearch *d = openSearch(2, SearchKey);
    for (const char *typed : {"3", "4"}) {
        whileModal(
            m_guard.get(),
            [&](QDialog *plus) {
                QCOMPARE(plus->findChild<QLabel *>(QStringLiteral("StaticText2"))->text(), d->EditField3->text());
                auto *field = plus->findChild<QLineEdit *>(QStringLiteral("EditField1"));
                QVERIFY(field->text().isEmpty());
                field->setText(QLatin1String(typed));
                plus->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
            },
            [&] { d->PushButton3->click(); });
    }
    QCOMPARE(d->EditField3->text(), QStringLiteral("9"));
    // The save in edit mode stores the field, 9, as Found.
    d->PushButton1->click();
    QCOMPARE(column(m_db, QStringLiteral("SELECT Found FROM SearchStats")), QStringList{QStringLiteral("9")});
}

// The coin-addition dialog opened directly: it shows Module1::CoinAdder, and its add action adds
// the number the entry starts with.
void TestDialogs::coinAdditionDialogByItself()
{
    // Set before instance(), because the dialog shows this count.
    Module1::CoinAdder = -3;
    frmSearchPlus *plus = frmSearchPlus::instance();
    // While it is open, instance() returns that same dialog.
    QCOMPARE(frmSearchPlus::instance(), plus); // the open one
    QCOMPARE(plus->StaticText2->text(), QStringLiteral("-3"));
    QCOMPARE(plus->StaticText1->text(), QStringLiteral("Current Coin Count"));
    QCOMPARE(plus->StaticText3->text(), QStringLiteral("plus"));
    QVERIFY(plus->PushButton2->isDefault());
    // Unlike the other two dialogs it has no menu bar, and it keeps the close button in its title
    // bar.
    QVERIFY(!plus->findChild<QMenuBar *>()); // no menu bar of its own
    QVERIFY(plus->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(plus->findChild<QWidget *>(QStringLiteral("content"))->size(), QSize(235, 185));
    plus->EditField1->setText(QStringLiteral("10 more"));
    // "10 more" adds its leading number, 10, so -3 becomes 7.
    plus->PushButton2_Action();
    QCOMPARE(Module1::CoinAdder, qint64(7));
}

// Builds the application object and runs every private slot of TestDialogs, with its data rows.
QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
