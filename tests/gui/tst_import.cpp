// The coin import wizard, driven by its widgets' names: a new wizard, the
// file choice, a reading that fails, the mapping page and reading again, an
// import through the menu command into the collection, a refused row that
// keeps every coin out, a Cancel that leaves a reading that does not return,
// and the keys that close the wizard or do not.
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "EndlessStream.h"
#include "exchange/CoinImport.h"
#include "exchange/frmImport.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "QtPoolUnwatched.h"
#include "ShellTestHelpers.h"
#include "SilentPipe.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

// How a chosen file fails to open when the wizard reads it.
enum class Unreadable { DeletedAfterChoosing, Folder, NoPermission };
// A file too large to import: one that says its size, or an endless stream.
enum class Oversized { File, EndlessStream };

// The label text that StaticText10 shows once an import run has ended; the tests wait for it with
// QTRY_COMPARE rather than polling the run itself.
const QString Done = QStringLiteral("Importing Done.");

// Finds a control of type W anywhere under the wizard by its objectName, since findChild searches
// recursively. When none matches it warns with the name and returns null, so a test that reaches a
// missing control shows which name it asked for.
template <typename W>
W *child(QWidget *wizard, const char *name)
{
    W *w = wizard->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

using TestWidgets::rowsOf;

// The seven field menus of the mapping page, in the order of their labels: Year, Mint, Grade,
// Cost, Value, Comments, Quantity. PopupMenu1, the category menu, is not among them.
// readsFilesAsSpreadsheetsSaveThem pairs these by index with its list of column names.
const char *const FieldPopups[] = {"PopupMenu2", "PopupMenu3", "PopupMenu4", "PopupMenu5",
                                   "PopupMenu6", "PopupMenu7", "PopupMenu8"};

} // namespace

// Registering both enums lets QTest::addColumn and QFETCH carry them in a data table.
Q_DECLARE_METATYPE(Unreadable)
Q_DECLARE_METATYPE(Oversized)

class TestImport : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newWizardShowsTheFilePage();
    void categoriesAreTheCurrentNames();
    void radioButtonsAreOneGroup();
    // Each *_data slot fills the rows that the slot of the same name without the suffix runs
    // through, once per row.
    void chooseFile_data();
    void chooseFile();
    void unreadableFileStaysOnTheFilePage();
    void failedReadingKeepsTheEarlierOne();
    void openingFailureNamesFileAndReason_data();
    void openingFailureNamesFileAndReason();
    void tooLargeIsRefused_data();
    void tooLargeIsRefused();
    void noMemoryLeftRefusesTheFile_data();
    void noMemoryLeftRefusesTheFile();
    void cancelEndsAnEndlessReading();
    void readingFillsTheMappingPage_data();
    void readingFillsTheMappingPage();
    void backThenNextReadsAgainWithTheNewOptions();
    void importThroughTheMenu();
    void refusedRowKeepsEveryCoinOut_data();
    void refusedRowKeepsEveryCoinOut();
    void readsFilesAsSpreadsheetsSaveThem_data();
    void readsFilesAsSpreadsheetsSaveThem();
    void refusesOrCapsWhatIsNoCoinList_data();
    void refusesOrCapsWhatIsNoCoinList();
    void cancelWhileReading();
    void cancelLetsASilentReadingGo();
    void escapeClosesOnlyBeforeTheImport_data();
    void escapeClosesOnlyBeforeTheImport();
    void returnPressesNoButton();
    void tabFollowsTheMappingPageFromTopToBottom();
    void nextUseIsANewWizard();

private:
    // Writes bytes to a file of that name in the scratch folder and returns its full path. A
    // failed open or short write only warns, so the test fails later at its own check.
    QString writeFile(const QString &name, const QByteArray &bytes);
    // Gets the wizard singleton and shows it without exec(), so the test keeps control and drives
    // it through its widgets.
    frmImport *openWizard();
    // Chooses the file and reads it: the wizard on its mapping page.
    void readFile(frmImport *wizard, const QString &path, bool tabs = false, bool headings = false);
    // Number of rows in Coins. It is 1 after init, so each test compares against 1 to prove that
    // nothing was stored.
    int coinCount() const;

    QtPoolUnwatched m_qtPool; // the wizard's pages are painted
    // The context object passed to every onNextModal call. It is made fresh in init and destroyed
    // in cleanup, so each test starts with its own.
    std::unique_ptr<QObject> m_guard;
};

void TestImport::initTestCase()
{
    // File type tables are set up once, before the first test slot runs.
    FileTypes::_Initialize();
}

// Gives each test the same starting data: one coin in Coins and one WishList row. The count of 1
// that coinCount() reports and the wish list ListCount of 1 both come from here.
void TestImport::init()
{
    setUpWindowTest();
    m_guard = std::make_unique<QObject>();
    {
        // This connection lives only inside the braces, so the seed rows are written and the
        // connection is closed before the global Module1::CoinDB opens its own.
        CoinDatabase db(m_db);
        QVERIFY(db.connect());
        TestDatabases::addCoin(db, 2, QStringLiteral("1880"), QStringLiteral("CC"));
        QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                             {QStringLiteral("CatIndex"), 7},
                                                             {QStringLiteral("Year"), QStringLiteral("1893")}}));
    }
    // The wizard and the main window reach the database through this global connection, so it must
    // be open before any wizard is made.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
}

void TestImport::cleanup()
{
    // Clears any injected job failure first, so a failure set by noMemoryLeftRefusesTheFile cannot
    // reach the next test.
    ParallelWork::Testing::failJob(0); // a test that failed half way leaves no fault behind
    // The wizard is a singleton that outlives a test unless deleted here. Deleting it means the
    // next test's openWizard gets a new one.
    if (frmImport::exists())
        delete frmImport::instance();
    // No reading that was let go is left running after the test.
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    // The guard goes before tearDownWindowTest, so handlers tied to it end while the window
    // fixture still exists.
    m_guard.reset();
    tearDownWindowTest();
}

QString TestImport::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_folders->path(name);
    QFile file(path);
    // Both the open and the byte count are checked. A short write counts as failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

frmImport *TestImport::openWizard()
{
    // instance() makes the wizard when none exists. frmImport::exists() is false again only after
    // the wizard has been deleted.
    frmImport *d = frmImport::instance();
    d->show();
    // Activation lets the key tests send Escape, Return and Tab to a focused window.
    d->activateWindow();
    return d;
}

void TestImport::readFile(frmImport *d, const QString &path, bool tabs, bool headings)
{
    // Chooses the file through the scripted open dialog, sets the delimiter and headings options,
    // presses Next and waits for the mapping page. The tests call it whenever the file page itself
    // is not what they check.
    WindowSteps::readImportFile(*m_prompts, d, path, tabs, headings);
}

int TestImport::coinCount() const
{
    // column() returns the query's first column as strings; value(0) on an empty list gives an
    // invalid QVariant, so the result would then be 0.
    return ShellTest::column(m_db, QStringLiteral("SELECT count(*) FROM Coins")).value(0).toInt();
}

// ------------------------------------------------------------ file page

void TestImport::newWizardShowsTheFilePage()
{
    frmImport *d = openWizard();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(d->windowTitle(), QStringLiteral("Import Coins"));
    // The dialog keeps this fixed size of 416 by 500.
    QCOMPARE(d->size(), QSize(416, 500));
    QVERIFY(d->isModal());
    // No title-bar close button: the wizard closes only through Cancel, Done or Escape.
    QVERIFY(!(d->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    // Three pages: 0 chooses the file, 1 maps fields, 2 shows the import's progress. The other
    // tests use these indexes throughout.
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->count(), 3);
    QCOMPARE(child<QPushButton>(d, "PushButton3")->text(), QStringLiteral("Choose File"));
    QVERIFY(child<QLabel>(d, "StaticText1")->text().isEmpty());
    QCOMPARE(child<QRadioButton>(d, "RadioButton1_0")->text(), QStringLiteral("Tab Delimited"));
    QCOMPARE(child<QRadioButton>(d, "RadioButton1_1")->text(), QStringLiteral("Comma Delimited"));
    QVERIFY(!child<QRadioButton>(d, "RadioButton1_0")->isChecked());
    // Comma-delimited is the default, and headings are off until the user checks them.
    QVERIFY(child<QRadioButton>(d, "RadioButton1_1")->isChecked());
    QCOMPARE(child<QCheckBox>(d, "CheckBox1")->text(), QStringLiteral("First Row Contains Headings"));
    QVERIFY(!child<QCheckBox>(d, "CheckBox1")->isChecked());
    auto *next = child<QPushButton>(d, "PushButton2");
    QCOMPARE(next->text(), QStringLiteral("Next >>"));
    // Next stays disabled until a file has been chosen.
    QVERIFY(!next->isEnabled());
    // Back is hidden on the first page, though its text is already set.
    QVERIFY(!child<QPushButton>(d, "PushButton4")->isVisible());
    QCOMPARE(child<QPushButton>(d, "PushButton4")->text(), QStringLiteral("<< Back"));
    QVERIFY(child<QPushButton>(d, "PushButton1")->isVisible());
    QVERIFY(child<QPushButton>(d, "PushButton1")->isEnabled());
    // The busy wheel and Timer1 are idle until a reading or an import starts.
    QVERIFY(!child<BusyWheel>(d, "ProgressWheel1")->isVisible());
    QVERIFY(!child<QTimer>(d, "Timer1")->isActive());
    QCOMPARE(child<QLabel>(d, "StaticText10")->text(), QStringLiteral("Importing..."));
    // The mapping page's labels, in their order.
    QStringList labels;
    // StaticText11, the Quantity label, comes before StaticText9, Sample Data. The list follows
    // the page's visual order, not the numbering of the names.
    for (const char *name : {"StaticText2", "StaticText3", "StaticText4", "StaticText5", "StaticText6", "StaticText7",
                             "StaticText8", "StaticText11", "StaticText9"})
        labels << child<QLabel>(d, name)->text();
    QCOMPARE(labels, (QStringList{"Category:", "Year:", "Mint:", "Grade:", "Cost:", "Value:", "Comments:", "Quantity:",
                                  "Sample Data:"}));
    // Field menus stay empty until a file has been read, because their items are the file's field
    // names.
    for (const char *name : FieldPopups)
        QCOMPARE(child<QComboBox>(d, name)->count(), 0);
    // No button is the default one.
    for (QPushButton *b : d->findChildren<QPushButton *>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
}

void TestImport::categoriesAreTheCurrentNames()
{
    // The name is changed before the wizard is made, so the test shows that the menu reads
    // gCoinTypes when the wizard is built.
    Module1::gCoinTypes[1] = QStringLiteral("Early coppers");
    frmImport *d = openWizard();
    auto *category = child<QComboBox>(d, "PopupMenu1");
    // 73 items, with item i showing gCoinTypes[i + 1]: item 0 is entry 1 and item 72 is entry 73.
    // gCoinTypes[0] is never offered.
    QCOMPARE(category->count(), 73);
    QCOMPARE(category->currentIndex(), 0);
    QCOMPARE(category->currentText(), QStringLiteral("Early coppers"));
    QCOMPARE(category->itemText(72), Module1::gCoinTypes.at(73));
}

void TestImport::radioButtonsAreOneGroup()
{
    frmImport *d = openWizard();
    auto *tab = child<QRadioButton>(d, "RadioButton1_0");
    auto *comma = child<QRadioButton>(d, "RadioButton1_1");
    // Clicking either button unchecks the other, so the two act as one exclusive group.
    QTest::mouseClick(tab, Qt::LeftButton);
    QVERIFY(tab->isChecked() && !comma->isChecked());
    QTest::mouseClick(comma, Qt::LeftButton);
    QVERIFY(comma->isChecked() && !tab->isChecked());
}

void TestImport::chooseFile_data()
{
    // Each entry is one press of Choose File. A name is written as a file and offered to the open
    // dialog, while "" answers the dialog with an empty path, as a cancel does.
    QTest::addColumn<QStringList>("answers"); // "" cancels
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("nextEnabled");
    // clang-format off
    QTest::newRow("cancelled before any file") << QStringList{""} << "" << false;
    QTest::newRow("a file") << QStringList{"coins.csv"} << "coins.csv" << true;
    QTest::newRow("a file, then another") << QStringList{"coins.csv", "more.txt"} << "more.txt" << true;
    // A later cancel leaves the earlier choice in place, both the label and d->f.
    QTest::newRow("a file, then cancelled: the file stays") << QStringList{"coins.csv", ""} << "coins.csv" << true;
    // clang-format on
}

void TestImport::chooseFile()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, shown);
    QFETCH(bool, nextEnabled);
    frmImport *d = openWizard();
    // Tracks the path of the last real choice, which d->f must equal. For the first row it stays a
    // null QString, which QCOMPARE treats as equal to an empty f.
    QString last;
    for (const QString &answer : answers) {
        // Each chosen file holds one record, enough to be readable.
        const QString path = answer.isEmpty() ? QString() : writeFile(answer, "1909,S\n");
        if (!path.isEmpty())
            last = path;
        m_prompts->answerOpenFile(path);
        QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    }
    // The open dialog is asked for CSV and TXT files.
    QCOMPARE(m_prompts->calls.last().typeNames, QStringLiteral("CSV;TXT"));
    // The label shows only the file name, while d->f holds the full path.
    QCOMPARE(child<QLabel>(d, "StaticText1")->text(), shown);
    QCOMPARE(child<QPushButton>(d, "PushButton2")->isEnabled(), nextEnabled);
    QCOMPARE(d->f, last);
    // Choosing a file never leaves the file page; only Next reads it.
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
}

void TestImport::unreadableFileStaysOnTheFilePage()
{
    frmImport *d = openWizard();
    // gone.csv is never written, so choosing it works but opening it on Next fails.
    m_prompts->answerOpenFile(m_folders->path(QStringLiteral("gone.csv")));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    // The expected message is registered before the click that raises it.
    m_prompts->expectMessage(QStringLiteral("Error opening file."));
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    // QTRY because the reading runs off the GUI thread and ends later.
    QTRY_VERIFY(!d->isReading());
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QVERIFY(!child<QPushButton>(d, "PushButton4")->isVisible());
    QVERIFY(!child<BusyWheel>(d, "ProgressWheel1")->isVisible());
    // Next is enabled again after the failure, so the user can retry or choose another file.
    QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
    QCOMPARE(child<QListWidget>(d, "ListBox1")->count(), 0);
}

void TestImport::failedReadingKeepsTheEarlierOne()
{
    frmImport *d = openWizard();
    // A good file is read first, with headings on, so the failed reading that follows has
    // something it could overwrite.
    readFile(d, writeFile(QStringLiteral("coins.csv"), "Year,Mint\r\n1909,S\r\n"), false, true);
    QTest::mouseClick(child<QPushButton>(d, "PushButton4"), Qt::LeftButton);
    m_prompts->answerOpenFile(m_folders->path(QStringLiteral("gone.csv")));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    m_prompts->expectMessage(QStringLiteral("Error opening file."));
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_VERIFY(!d->isReading());
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    // Menus and sample still come from coins.csv: a reading that fails leaves the earlier results
    // alone.
    QCOMPARE(rowsOf(child<QComboBox>(d, "PopupMenu2")), (QStringList{"Year", "Mint", "<None>"}));
    QCOMPARE(rowsOf(child<QListWidget>(d, "ListBox1")), (QStringList{"Year - 1909", "Mint - S"}));
    // Buffer holds the data records without the heading line; here that is "1909,S\r\n".
    QCOMPARE(d->Buffer, QStringLiteral("1909,S\r\n"));
}

// ------------------------------------------------------------ mapping page

void TestImport::readingFillsTheMappingPage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<bool>("headings");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sample");
    // clang-format off
    QTest::newRow("commas, headings, CR LF")
        << QByteArray("Year,Mint,Cost\r\n1909,S,$5\r\n") << false << true << QStringList{"Year", "Mint", "Cost"}
        << QStringList{"Year - 1909", "Mint - S", "Cost - $5"};
    // Line ends may be a bare CR. With headings off the fields are named Field1, Field2 and so on,
    // and the sample shows the first record.
    QTest::newRow("tabs, no headings, CR") << QByteArray("1909\tS\r1910\tD\r") << true << false << QStringList{"Field1", "Field2"} << QStringList{"Field1 - 1909", "Field2 - S"};
    // The literal is split after \xE9 because a hex escape would otherwise swallow the following
    // 'e'. The byte is read as Latin-1 é. A short first record shows its missing field as empty:
    // "Atelier - ".
    QTest::newRow("Latin-1, LF, a short first record") << QByteArray("Ann\xE9" "e,Atelier\n1909\n") << false << true << QStringList{"Année", "Atelier"} << QStringList{"Année - 1909", "Atelier - "};
    // With no line end at all and headings off, the single line is read as data.
    QTest::newRow("headings alone, read as data") << QByteArray("Year,Mint") << false << false << QStringList{"Field1", "Field2"} << QStringList{"Field1 - Year", "Field2 - Mint"};
    // clang-format on
}

void TestImport::readingFillsTheMappingPage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tabs);
    QFETCH(bool, headings);
    QFETCH(QStringList, names);
    QFETCH(QStringList, sample);
    frmImport *d = openWizard();
    // The file is read off the GUI thread: the file page waits, busy.
    m_prompts->answerOpenFile(writeFile(QStringLiteral("coins.csv"), bytes));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    // The options are set after the file is chosen and before Next, which is when the reading uses
    // them.
    child<QRadioButton>(d, tabs ? "RadioButton1_0" : "RadioButton1_1")->setChecked(true);
    child<QCheckBox>(d, "CheckBox1")->setChecked(headings);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    // Checked right after the click: the reading has started but not ended. The wizard stays on
    // page 0 with the wheel shown and both Next and Choose File disabled.
    QVERIFY(d->isReading());
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QVERIFY(child<BusyWheel>(d, "ProgressWheel1")->isVisible());
    QVERIFY(!child<QPushButton>(d, "PushButton2")->isEnabled());
    QVERIFY(!child<QPushButton>(d, "PushButton3")->isEnabled());
    // The page turns to 1 only once the reading has ended.
    QTRY_COMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 1);
    QVERIFY(!d->isReading());
    // FieldsNote appears only when the file has more fields than the menus offer; see
    // refusesOrCapsWhatIsNoCoinList.
    QVERIFY(!child<QLabel>(d, "FieldsNote")->isVisible());
    QCOMPARE(d->Delim, tabs ? QStringLiteral("\t") : QStringLiteral(","));
    for (const char *name : FieldPopups) {
        auto *popup = child<QComboBox>(d, name);
        // Each menu lists the field names with "<None>" last and starts on the first field.
        QCOMPARE(rowsOf(popup), names + QStringList{"<None>"});
        QCOMPARE(popup->currentIndex(), 0);
    }
    QCOMPARE(rowsOf(child<QListWidget>(d, "ListBox1")), sample);
    QVERIFY(child<QPushButton>(d, "PushButton4")->isVisible());
    QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
    QVERIFY(!child<BusyWheel>(d, "ProgressWheel1")->isVisible());
}

void TestImport::backThenNextReadsAgainWithTheNewOptions()
{
    frmImport *d = openWizard();
    // A tab-delimited file read with the defaults (comma, no headings) gives a single field,
    // Field1, holding the whole line.
    const QString path = writeFile(QStringLiteral("coins.txt"), "Year\tMint\n1909\tS\n");
    readFile(d, path);
    QCOMPARE(rowsOf(child<QComboBox>(d, "PopupMenu3")), (QStringList{"Field1", "<None>"}));
    // Changes made on the mapping page, so the test can check which ones survive going back.
    child<QComboBox>(d, "PopupMenu3")->setCurrentIndex(1);
    child<QComboBox>(d, "PopupMenu1")->setCurrentIndex(9);

    // Back only switches to page 0. The chosen file and the Next button are kept.
    QTest::mouseClick(child<QPushButton>(d, "PushButton4"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QVERIFY(!child<QPushButton>(d, "PushButton4")->isVisible());
    QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
    QCOMPARE(child<QLabel>(d, "StaticText1")->text(), QStringLiteral("coins.txt"));

    // With tabs and headings the same file now gives two named fields.
    child<QRadioButton>(d, "RadioButton1_0")->setChecked(true);
    child<QCheckBox>(d, "CheckBox1")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_COMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 1);
    for (const char *name : FieldPopups) {
        // Every field menu is rebuilt from the new reading and reset to its first item, which
        // drops the <None> chosen before.
        QCOMPARE(rowsOf(child<QComboBox>(d, name)), (QStringList{"Year", "Mint", "<None>"}));
        QCOMPARE(child<QComboBox>(d, name)->currentIndex(), 0);
    }
    QCOMPARE(rowsOf(child<QListWidget>(d, "ListBox1")), (QStringList{"Year - 1909", "Mint - S"}));
    // The category is the user's, not the file's.
    QCOMPARE(child<QComboBox>(d, "PopupMenu1")->currentIndex(), 9);
}

// ------------------------------------------------------------ the import

void TestImport::importThroughTheMenu()
{
    // 3,000 coins, every kind of line end, a heading line.
    QByteArray bytes("Year;Mint;Cost;Note;Count\r\n");
    // Line ends rotate with i % 3 among CR LF, LF and CR, so one file mixes all three.
    const char *ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 3000; ++i)
        bytes += QStringLiteral("%1\tD\t$1,%2.50\tO'Brien #%3\t%4")
                     .arg(1800 + i % 200)
                     .arg(i % 1000, 3, 10, QLatin1Char('0'))
                     .arg(i)
                     .arg(i % 3)
                     .toUtf8() +
                 ends[i % 3];
    // The heading is written with ';' and turned into tabs here. No data line contains ';', so
    // only the heading changes.
    bytes.replace(';', '\t');
    const QString path = writeFile(QStringLiteral("hoard.txt"), bytes);

    Window1 *w = Window1::instance();
    w->show();
    // Starts on the wish list, which holds the one WishList row from init, so the switch to the
    // collection afterwards can be seen.
    w->ChoseWishList();
    QCOMPARE(w->ListBox1->ListCount(), 1);

    // Set inside the handler, so the test can tell that the handler ran at all.
    bool acted = false;
    // The menu command shows the wizard modally, so the steps run inside the handler given for the
    // next modal dialog, while the command waits.
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmImport *>(dialog);
        QVERIFY(d);
        readFile(d, path, true, true);
        // Item i of the category menu is category i + 1, so index 4 stores CatIndex 5.
        child<QComboBox>(d, "PopupMenu1")->setCurrentIndex(4); // category 5
        // Menu items follow the file's headings: 0 Year, 1 Mint, 2 Cost, 3 Note, 4 Count, then 5
        // <None>.
        child<QComboBox>(d, "PopupMenu2")->setCurrentIndex(0); // Year
        child<QComboBox>(d, "PopupMenu3")->setCurrentIndex(1); // Mint
        child<QComboBox>(d, "PopupMenu4")->setCurrentIndex(5); // Grade: <None>
        child<QComboBox>(d, "PopupMenu5")->setCurrentIndex(2); // Cost
        child<QComboBox>(d, "PopupMenu6")->setCurrentIndex(2); // Value: the cost too
        child<QComboBox>(d, "PopupMenu7")->setCurrentIndex(3); // Comments
        child<QComboBox>(d, "PopupMenu8")->setCurrentIndex(4); // Quantity
        auto *bar = child<QProgressBar>(d, "ProgressBar1");
        // The spy records every value the bar takes, so the run's progress can be checked
        // afterwards.
        QSignalSpy progress(bar, &QProgressBar::valueChanged);

        auto *next = child<QPushButton>(d, "PushButton2");
        // Next on the mapping page starts the import: page 2, the button reads Done and is
        // disabled, Back is hidden and Cancel disabled while Timer1 runs.
        QTest::mouseClick(next, Qt::LeftButton);
        // Importing: nothing but the progress until the run has ended.
        QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 2);
        QCOMPARE(next->text(), QStringLiteral("Done"));
        QVERIFY(!next->isEnabled());
        QVERIFY(!child<QPushButton>(d, "PushButton4")->isVisible());
        QVERIFY(!child<QPushButton>(d, "PushButton1")->isEnabled());
        QVERIFY(child<QTimer>(d, "Timer1")->isActive());
        // Escape is ignored while the import runs; the wizard stays open.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());

        // Up to 60 seconds for the 3,000 records to be stored.
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d, "StaticText10")->text(), Done, 60000);
        QVERIFY(next->isEnabled());
        QVERIFY(!child<QPushButton>(d, "PushButton1")->isVisible());
        QVERIFY(!child<QPushButton>(d, "PushButton4")->isVisible());
        // After the run, Done is enabled, Cancel is hidden and the bar is disabled.
        QVERIFY(!bar->isEnabled());
        QCOMPARE(bar->maximum(), d->run()->total());
        QVERIFY(d->run()->total() > 0);
        QVERIFY(d->Buffer.isEmpty()); // the records are let go once stored
        // The bar ends at its maximum, and the spied values must rise strictly from one change to
        // the next.
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(!progress.isEmpty());
        for (int i = 1; i < progress.size(); ++i)
            QVERIFY(progress.at(i).at(0).toInt() > progress.at(i - 1).at(0).toInt());
        QCOMPARE(d->run()->stored(), 3000);
        // Done is not Escape: the key does nothing now either.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        // Done closes the wizard, and the menu command then returns.
        QTest::mouseClick(next, Qt::LeftButton);
        acted = true;
    });
    // Returns false here, only after the wizard has closed and the handler has run.
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuImportCoins")), false);
    QVERIFY(acted);
    // The wizard is deleted once it closes, so the next use of the menu command makes a new one.
    QVERIFY(!frmImport::exists());

    // The main window shows the collection, the new coins in it.
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    // 3001 is the coin from init plus the 3,000 imported.
    QCOMPARE(w->ListBox1->ListCount(), 3001);
    QCOMPARE(coinCount(), 3001);
    QCOMPARE(ShellTest::column(m_db, QStringLiteral("SELECT count(*) FROM Coins WHERE CatIndex = 5")),
             QStringList{"3000"});
    // Line 1: cost $1,001.50, quantity 1.
    QCOMPARE(ShellTest::column(m_db,
                               QStringLiteral("SELECT Year || '|' || Mint || '|' || quote(Grade) || '|' || "
                                              "(Cost = 1001.5) || '|' || (EstValue = 1001.5) || '|' || "
                                              "Comments || '|' || Quantity FROM Coins WHERE Comments = ?"),
                               {QStringLiteral("O'Brien #1")}),
             QStringList{"1801|D|''|1|1|O'Brien #1|1"});
    // Quantity 0 became 1, 2 stayed 2.
    QCOMPARE(ShellTest::column(m_db,
                               QStringLiteral("SELECT Quantity FROM Coins WHERE Comments IN (?, ?) "
                                              "ORDER BY Comments"),
                               {QStringLiteral("O'Brien #2999"), QStringLiteral("O'Brien #3")}),
             (QStringList{"2", "1"}));
}

void TestImport::refusedRowKeepsEveryCoinOut_data()
{
    // Two ways the import can fail: a trigger aborts one insert, or a second connection holds the
    // database exclusively.
    QTest::addColumn<bool>("otherProgram"); // another program holds the file, else the database refuses a row
    // clang-format off
    QTest::newRow("row refused") << false;
    QTest::newRow("file in use by another program") << true;
    // clang-format on
}

void TestImport::refusedRowKeepsEveryCoinOut()
{
    QFETCH(bool, otherProgram);
    // A second connection to the same database. It holds the exclusive lock in the other-program
    // row.
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    const QString inUse = QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was "
                                         "changed; try again when it is free.")
                              .arg(m_db);
    // The trigger aborts only the insert of a row whose Year is 'bad'.
    if (!otherProgram)
        QVERIFY(Module1::CoinDB->execute(
            QStringLiteral("CREATE TRIGGER refuseImport BEFORE INSERT ON Coins "
                           "WHEN NEW.Year = 'bad' BEGIN SELECT RAISE(ABORT, 'year refused'); END")));
    QByteArray bytes;
    // 500 records; record 400 is "bad,S" and every other one is year 1900 + i with mint D. So 400
    // good rows come before the refused one.
    for (int i = 0; i < 500; ++i)
        bytes += i == 400 ? QByteArray("bad,S\n") : QByteArray::number(1900 + i) + ",D\n";
    frmImport *d = openWizard();
    readFile(d, writeFile(QStringLiteral("coins.csv"), bytes));
    // Mint takes Field2, while Year stays on Field1, the menu's default.
    child<QComboBox>(d, "PopupMenu3")->setCurrentIndex(1);
    // The lock is taken after the file has been read, so only the import meets it.
    if (otherProgram)
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    m_prompts->expectMessage(QStringLiteral("No coin was imported."));
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    // QTRY because the import ends off the GUI thread and then shows exactly one message.
    QTRY_COMPARE(m_prompts->messages().size(), 1);
    if (otherProgram) {
        // The message is "No coin was imported." and a blank line, followed by the in-use text
        // naming the database.
        QCOMPARE(m_prompts->messages().first(), QStringLiteral("No coin was imported.\n\n") + inUse);
        // Releasing the lock lets the retry below go through.
        QVERIFY(other.rollback());
    } else {
        QVERIFY(m_prompts->messages().first().contains(QLatin1String("year refused")));
    }
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // Still only the coin from init: none of the 400 rows before the refused one was kept.
    QCOMPARE(coinCount(), 1);
    // The failed import leaves no transaction open on the global connection.
    QVERIFY(!Module1::CoinDB->inTransaction());
    // Back on the mapping page as the user left it, free to go on.
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 1);
    QCOMPARE(child<QComboBox>(d, "PopupMenu3")->currentIndex(), 1);
    QCOMPARE(child<QPushButton>(d, "PushButton2")->text(), QStringLiteral("Next >>"));
    QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
    QVERIFY(child<QPushButton>(d, "PushButton4")->isVisible());
    QVERIFY(child<QPushButton>(d, "PushButton1")->isEnabled());
    QVERIFY(child<QPushButton>(d, "PushButton1")->isVisible());
    QVERIFY(d->isVisible());
    // The run object stays on the wizard after a failure, in state Failed.
    QCOMPARE(d->run()->state(), CoinImportRun::State::Failed);

    // Without the refusal the same wizard imports every coin.
    if (!otherProgram)
        QVERIFY(Module1::CoinDB->execute(QStringLiteral("DROP TRIGGER refuseImport")));
    // The same wizard, mapping unchanged, imports again once the refusal is gone.
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(d, "StaticText10")->text(), Done);
    // 501 is the coin from init plus all 500 records, 'bad' included.
    QCOMPARE(coinCount(), 501);
    // The "bad,S" record is the one coin with mint S.
    QCOMPARE(ShellTest::column(m_db, QStringLiteral("SELECT count(*) FROM Coins WHERE Mint = 'S'")), QStringList{"1"});
}

// ------------------------------------------------------------ spreadsheet files

void TestImport::readsFilesAsSpreadsheetsSaveThem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("tabs");
    QTest::addColumn<QStringList>("sample");
    // Fields of the one stored coin, joined with '|' in this order; an unmapped column shows
    // empty.
    QTest::addColumn<QString>("stored"); // Year|Mint|Cost|Value|Comments|Quantity
    // clang-format off
    QTest::newRow("CSV quoting fields with commas")
        << QByteArray("\"Year\",\"Mint\",\"Cost\",\"Value\",\"Comments\",\"Quantity\"\r\n"
                      "1909,S,\"$1,250.00\",\"$2,000\",\"Lincoln, \"\"VDB\"\"\r\nkey date\",2\r\n")
        << false << QStringList{"Year - 1909",
                                "Mint - S",
                                "Cost - $1,250.00",
                                "Value - $2,000",
                                "Comments - Lincoln, \"VDB\"\r\nkey date",
                                "Quantity - 2"}
        << "1909|S|1250.0|2000.0|Lincoln, \"VDB\"\r\nkey date|2";
    // clang-format on
    QByteArray unicode("\xFF\xFE");
    // Written as the FF FE mark followed by this string's UTF-16 code units just as they lie in
    // memory.
    const QString tabbed = QStringLiteral("Year\tComments\tCost\r\n1909\tCafé, €5 \"fine\"\t$5\r\n");
    unicode += QByteArray(reinterpret_cast<const char *>(tabbed.utf16()), tabbed.size() * 2);
    // clang-format off
    QTest::newRow("Unicode text: UTF-16 with its mark, tabs") << unicode << true << QStringList{"Year - 1909", "Comments - Café, €5 \"fine\"", "Cost - $5"} << "1909||5.0||Café, €5 \"fine\"|1";
    // The literal is split after each \x92 and \x80, because a following hex digit such as 'B' or
    // '5' would otherwise join the escape. These bytes are read as ’ and €. The Value "€5" is
    // stored as that text.
    QTest::newRow("Windows CSV: curly apostrophe and euro sign")
        << QByteArray("Year,Comments,Value\r\n1921,\"O\x92"
                      "Brien\x92s \x80"
                      "5 hoard\",\x80"
                      "5\r\n")
        << false << QStringList{"Year - 1921", "Comments - O’Brien’s €5 hoard", "Value - €5"}
        << "1921|||€5|O’Brien’s €5 hoard|1";
    // clang-format on
}

void TestImport::readsFilesAsSpreadsheetsSaveThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, tabs);
    QFETCH(QStringList, sample);
    QFETCH(QString, stored);
    frmImport *d = openWizard();
    readFile(d, writeFile(QStringLiteral("coins.csv"), bytes), tabs, true);
    QCOMPARE(rowsOf(child<QListWidget>(d, "ListBox1")), sample);
    // Each column from the field of its name, none when the file has none.
    const QStringList columns{"Year", "Mint", "Grade", "Cost", "Value", "Comments", "Quantity"};
    for (int c = 0; c < columns.size(); ++c) {
        auto *popup = child<QComboBox>(d, FieldPopups[c]);
        const int row = popup->findText(columns.at(c));
        // A column absent from the file gets the last item, <None>.
        popup->setCurrentIndex(row >= 0 ? row : popup->count() - 1);
    }
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(d, "StaticText10")->text(), Done);
    // The coin from init plus the single record.
    QCOMPARE(coinCount(), 2);
    QCOMPARE(
        ShellTest::column(m_db, QStringLiteral("SELECT Year || '|' || Mint || '|' || Cost || '|' || EstValue || "
                                               "'|' || Comments || '|' || Quantity FROM Coins WHERE CatIndex = 1")),
        QStringList{stored});
}

// ------------------------------------------------------------ refusals

void TestImport::refusesOrCapsWhatIsNoCoinList_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("headings");
    // The message expected when the file is refused. When it is empty the file is read, and the
    // other columns describe the mapping page.
    QTest::addColumn<QString>("refusal"); // "" when the file is read
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("firstSample");

    // wide is one line of the numbers 1 to 10,000 separated by commas. hundred is Field1 to
    // Field100, the names the menus are expected to offer.
    QByteArray wide;
    QStringList hundred;
    for (int i = 1; i <= 10000; ++i) {
        wide += (i > 1 ? "," : "") + QByteArray::number(i);
        if (i <= 100)
            hundred << QStringLiteral("Field%1").arg(i);
    }
    // clang-format off
    QTest::newRow("10,000 fields") << "coins.csv" << wide + "\n" << false << "" << hundred << "First 100 of 10,000 fields offered" << "Field1 - 1";
    // clang-format on
    QStringList headingNames;
    for (int i = 1; i <= 100; ++i)
        headingNames << QString::number(i);
    // clang-format off
    QTest::newRow("10,000 headings") << "coins.csv" << wide + "\r\n1909\r\n" << true << "" << headingNames << "First 100 of 10,000 fields offered" << "1 - 1909";
    // The line is cut just before ",101,", leaving exactly 100 fields and no line end: nothing is
    // capped, so no note.
    QTest::newRow("100 fields: no note") << "coins.csv" << wide.left(wide.indexOf(",101,")) << false << "" << hundred << "" << "Field1 - 1";
    // clang-format on
    const QByteArray longest(65536, 'x');
    // clang-format off
    QTest::newRow("a field of 65,536 characters, shown cut") << "coins.csv" << "1909," + longest + "\n" << false << "" << QStringList{"Field1", "Field2"} << "" << "Field1 - 1909";
    QTest::newRow("a field of 65,537 characters on line 3")
        << "coins.csv"
        << "1909,S\n\n1910," + longest + "x\n1911\n"
        << false << "Line 3 of \"coins.csv\" holds a field of more than 65,536 characters." << QStringList() << ""
        << "";
    QTest::newRow("a 1 MB field, no delimiter") << "big.txt" << QByteArray(1 << 20, '7') << false << "Line 1 of \"big.txt\" holds a field of more than 65,536 characters." << QStringList() << "" << "";
    // The length is given because the literal holds NUL bytes, which would otherwise end it at the
    // first \x00.
    QTest::newRow("NUL bytes") << "coins.bin" << QByteArray("1909,S\n\x00\x01\xFF\xFE,3\n", 14) << false << "\"coins.bin\" is not a comma- or tab-delimited text file." << QStringList() << "" << "";
    // Lengths are given for the same reason: these literals contain NUL bytes.
    QTest::newRow("UTF-32 with its mark")
        << "coins.txt"
        << QByteArray("\xFF\xFE\0\0"
                      "1\0\0\0\n\0\0\0",
                      12)
        << false << "\"coins.txt\" is not a comma- or tab-delimited text file." << QStringList() << ""
        << "";
    QTest::newRow("UTF-16 without a mark")
        << "coins.csv" << QByteArray("1\x00,\x00S\x00\n\x00", 8) << false
        << "\"coins.csv\" is not a comma- or tab-delimited text file." << QStringList() << ""
        << "";
    QTest::newRow("empty") << "coins.csv" << QByteArray() << false << "\"coins.csv\" holds no coins to import." << QStringList() << "" << "";
    // Lines that are only line ends hold no records.
    QTest::newRow("empty lines") << "coins.csv" << QByteArray("\r\n\n\r") << false << "\"coins.csv\" holds no coins to import." << QStringList() << "" << "";
    // With headings on, a heading line followed by an empty line leaves no records.
    QTest::newRow("headings only") << "coins.csv" << QByteArray("Year,Mint\r\n\r\n") << true << "\"coins.csv\" holds no coins to import." << QStringList() << "" << "";
    // clang-format on
}

void TestImport::refusesOrCapsWhatIsNoCoinList()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, headings);
    QFETCH(QString, refusal);
    QFETCH(QStringList, names);
    QFETCH(QString, note);
    QFETCH(QString, firstSample);
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(writeFile(name, bytes));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    // Only the headings option is set; every row is read with the default comma delimiter.
    child<QCheckBox>(d, "CheckBox1")->setChecked(headings);
    // Registered only for rows that expect a refusal; the other rows show no message.
    if (!refusal.isEmpty())
        m_prompts->expectMessage(refusal);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_VERIFY(!d->isReading());
    auto *sampleList = child<QListWidget>(d, "ListBox1");
    // A refused file leaves the wizard on page 0, ready again, with nothing buffered, sampled or
    // stored. The rest of the test applies only to files that were read.
    if (!refusal.isEmpty()) {
        QCOMPARE(m_prompts->messages(), QStringList{refusal});
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
        QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
        QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
        QVERIFY(d->Buffer.isEmpty());
        QCOMPARE(sampleList->count(), 0);
        QCOMPARE(coinCount(), 1);
        return;
    }
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 1);
    for (const char *popup : FieldPopups)
        QCOMPARE(rowsOf(child<QComboBox>(d, popup)), names + QStringList{"<None>"});
    auto *noteLabel = child<QLabel>(d, "FieldsNote");
    // The note is shown exactly when the row expects one, and its text then matches.
    QCOMPARE(noteLabel->isVisible(), !note.isEmpty());
    QCOMPARE(noteLabel->text(), note);
    QCOMPARE(sampleList->count(), names.size());
    QCOMPARE(sampleList->item(0)->text(), firstSample);
    // No sample value is shown longer than 100 characters.
    for (const QString &row : rowsOf(sampleList))
        QVERIFY(row.size() <= row.indexOf(QLatin1String(" - ")) + 3 + 100);
    // Only the 65,536-character row has two names. Its second sample shows the first 100 x's.
    if (names.size() == 2)
        QCOMPARE(sampleList->item(1)->text(), QStringLiteral("Field2 - ") + QString(100, QLatin1Char('x')));
    // The whole file is imported, the long field as it stands.
    child<QComboBox>(d, "PopupMenu7")->setCurrentIndex(names.size() > 1 ? 1 : 0);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(d, "StaticText10")->text(), Done);
    // Each readable row holds one record, so one coin joins the one from init.
    QCOMPARE(coinCount(), 2);
    if (names.size() == 2)
        QCOMPARE(ShellTest::column(m_db, QStringLiteral("SELECT length(Comments) FROM Coins WHERE Year = '1909'")),
                 QStringList{"65536"});
}

void TestImport::openingFailureNamesFileAndReason_data()
{
    QTest::addColumn<Unreadable>("kind");
    // The system's reason text that should follow the path in the message.
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("deleted after it was chosen") << Unreadable::DeletedAfterChoosing << "No such file or directory";
    QTest::newRow("a folder by the chosen name") << Unreadable::Folder << "file to open is a directory";
    QTest::newRow("no permission to read it") << Unreadable::NoPermission << "Permission denied";
    // clang-format on
}

void TestImport::openingFailureNamesFileAndReason()
{
    QFETCH(Unreadable, kind);
    QFETCH(QString, reason);
    const QString path = m_folders->path(QStringLiteral("coins.csv"));
    // A folder made at the path stands in the file's place; the other rows write a real file
    // there.
    if (kind == Unreadable::Folder)
        QVERIFY(QDir().mkpath(path));
    else
        writeFile(QStringLiteral("coins.csv"), "1909,S\n");
    if (kind == Unreadable::NoPermission) {
        // Leaves only the owner's write permission.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QFile probe(path);
        // When the running user can still open it, this row cannot show the failure and is
        // skipped.
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("This user reads files without read permission.");
    }
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(path);
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    if (kind == Unreadable::DeletedAfterChoosing)
        QVERIFY(QFile::remove(path));
    m_prompts->expectMessage(QStringLiteral("Error opening file."));
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_VERIFY(!d->isReading());
    QCOMPARE(m_prompts->calls.last().text,
             QStringLiteral("Error opening file.\n\"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
}

void TestImport::tooLargeIsRefused_data()
{
    QTest::addColumn<Oversized>("kind");
    // clang-format off
    QTest::newRow("a file larger than the limit") << Oversized::File;
    QTest::newRow("an endless stream that passes it") << Oversized::EndlessStream;
    // clang-format on
}

void TestImport::tooLargeIsRefused()
{
    QFETCH(Oversized, kind);
    // 28 bytes a line; 20,000 lines make 560,000 bytes, more than the 262,144-byte test limit set
    // below.
    const QByteArray line("1909,S,VF,$5,$6,a comment,1\n");
    const QString path = m_folders->path(QStringLiteral("coins.csv"));
    std::unique_ptr<EndlessStream> stream;
    if (kind == Oversized::File)
        writeFile(QStringLiteral("coins.csv"), line.repeated(20000));
    else
        stream = std::make_unique<EndlessStream>(path, line);
    // A limit of 256 KB stands for the program's own.
    CoinImport::setImportSizeLimitForTests(256 * 1024);
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(path);
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    m_prompts->expectMessage(QStringLiteral("\"coins.csv\" is too large to import."));
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_VERIFY(!d->isReading());
    // Reset as soon as the reading has ended, ahead of any check that could end the test early.
    CoinImport::setImportSizeLimitForTests(0);
    QCOMPARE(m_prompts->calls.last().text, QStringLiteral("\"coins.csv\" is too large to import."));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // Nothing of it is kept or stored; the file page stays.
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QVERIFY(d->Buffer.isEmpty());
    QCOMPARE(child<QListWidget>(d, "ListBox1")->count(), 0);
    QCOMPARE(coinCount(), 1);
    if (stream)
        QTRY_VERIFY(stream->hasEnded());
}

void TestImport::noMemoryLeftRefusesTheFile_data()
{
    // Passed to failJob as its second argument.
    QTest::addColumn<int>("checkpoints"); // where the reading runs out: 0 at once
    // clang-format off
    QTest::newRow("before the file is read") << 0;
    QTest::newRow("half way through its records") << 2;
    // clang-format on
}

void TestImport::noMemoryLeftRefusesTheFile()
{
    // The reading runs out of memory on its thread: the file is refused with
    // a message naming it, as a list export is, and the wizard stays.
    QFETCH(int, checkpoints);
    const QString path =
        writeFile(QStringLiteral("coins.csv"), QByteArray("1909,S,VF,$5,$6,a comment,1\n").repeated(20000));
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(path);
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    const QString expected =
        FileTypes::failureMessage(QStringLiteral("Error opening file."), path,
                                  ParallelWork::failureMessage(std::make_exception_ptr(std::bad_alloc())));
    // Pins the message text: the file's native path in quotes, then the memory reason.
    QCOMPARE(expected, QStringLiteral("Error opening file.\n\"%1\": There was not enough memory to finish. Nothing was "
                                      "changed.")
                           .arg(QDir::toNativeSeparators(path)));
    m_prompts->expectMessage(expected);
    ParallelWork::Testing::failJob(1, checkpoints); // the reading is the next job
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_VERIFY(!d->isReading());
    // Read before the injection is cleared. A count of 1 means only the reading ran, and nothing
    // was retried or stored.
    const int started = ParallelWork::Testing::jobsStarted();
    ParallelWork::Testing::failJob(0);
    QCOMPARE(started, 1);
    QCOMPARE(m_prompts->calls.last().text, expected);
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // Nothing of it is kept or stored; the file page stays, ready again.
    QVERIFY(frmImport::exists());
    QCOMPARE(frmImport::instance(), d);
    QVERIFY(d->isVisible());
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QVERIFY(d->Buffer.isEmpty());
    QCOMPARE(child<QListWidget>(d, "ListBox1")->count(), 0);
    // The field menus stay empty: nothing from the failed reading is kept.
    QCOMPARE(child<QComboBox>(d, "PopupMenu2")->count(), 0);
    QVERIFY(child<QPushButton>(d, "PushButton2")->isEnabled());
    QCOMPARE(coinCount(), 1);
    // With memory enough, the same file reads.
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QTRY_COMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 1);
    // With the injection cleared the file reads, and its seven fields fill the sample.
    QCOMPARE(child<QListWidget>(d, "ListBox1")->count(), 7);
}

void TestImport::cancelEndsAnEndlessReading()
{
    // The program's own limit: only the Cancel ends this reading early.
    const QString path = m_folders->path(QStringLiteral("endless.csv"));
    // The stream writes this line again and again for as long as it is read.
    EndlessStream stream(path, QByteArray("1909,S,VF,$5,$6,a comment,1\n"));
    QVERIFY(stream.isMade());
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(path);
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QVERIFY(d->isReading());
    // More than 4 MiB (4,194,304 bytes) read, so the reading is well past its start.
    QTRY_VERIFY(stream.written() > (4 << 20)); // well under way
    QTest::mouseClick(child<QPushButton>(d, "PushButton1"), Qt::LeftButton);
    // Cancel hides the wizard at once, without waiting for the reading.
    QVERIFY(!d->isVisible());
    // The reading ends by itself, the wizard still there, and lets the
    // stream go; its end shows nothing.
    QTRY_COMPARE(CoinImport::readingsUnderWay(), 0);
    QTRY_VERIFY(stream.hasEnded());
    // Less than MaxImportBytes was written, so the Cancel, not the size limit, ended the reading.
    QVERIFY(stream.written() < CoinImport::MaxImportBytes);
    // The wizard object still exists, and its reading flag clears.
    QTRY_VERIFY(!d->isReading());
    QVERIFY(d->Buffer.isEmpty());
    QCOMPARE(coinCount(), 1);
}

void TestImport::cancelWhileReading()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "1909,S,VF,$5,$6,a comment of some length,1\n";
    frmImport *d = openWizard();
    m_prompts->answerOpenFile(writeFile(QStringLiteral("coins.csv"), bytes));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
    QVERIFY(d->isReading());
    // Cancel stays enabled while the file is read.
    QVERIFY(child<QPushButton>(d, "PushButton1")->isEnabled());
    QTest::mouseClick(child<QPushButton>(d, "PushButton1"), Qt::LeftButton);
    QVERIFY(!d->isVisible());
    delete d; // as the menu command does when the wizard closes
    // A new wizard reads on, untouched by the one that went.
    frmImport *next = openWizard();
    readFile(next, writeFile(QStringLiteral("more.csv"), "1910,D\n"));
    // The new wizard's sample comes from more.csv alone.
    QCOMPARE(rowsOf(child<QListWidget>(next, "ListBox1")), (QStringList{"Field1 - 1910", "Field2 - D"}));
    QCOMPARE(coinCount(), 1);
}

void TestImport::cancelLetsASilentReadingGo()
{
    // The file is a pipe whose writer says nothing, as a network file that
    // has stopped answering: the reading waits in its read. Cancel closes
    // the wizard at once and the main window goes on; the reading ends when
    // the pipe does, later, and shows nothing.
    const QString path = m_folders->path(QStringLiteral("silent.csv"));
    // A pipe at the path whose writer sends nothing until release().
    SilentPipe pipe(path);
    QVERIFY(pipe.isMade());
    Window1 *w = Window1::instance();
    w->show();
    w->ChoseWishList();
    // The wish list row from init, seen before the switch below.
    QCOMPARE(w->ListBox1->ListCount(), 1);

    bool cancelled = false;
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmImport *>(dialog);
        QVERIFY(d);
        m_prompts->answerOpenFile(path);
        QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(d, "PushButton2"), Qt::LeftButton);
        QVERIFY(d->isReading());
        // The reading has opened the file and gone past its look at the
        // stop flag: it waits in its read, where Cancel cannot reach it.
        QTRY_VERIFY(pipe.readerWaitsInRead());
        QTest::mouseClick(child<QPushButton>(d, "PushButton1"), Qt::LeftButton);
        cancelled = true;
    });
    // The menu command returns while the reading still waits in the pipe.
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuImportCoins")), false);
    QVERIFY(cancelled);
    QVERIFY(!frmImport::exists());
    // Back while the reading still waits: nobody waited for it.
    QCOMPARE(CoinImport::readingsUnderWay(), 1);
    QCOMPARE(ParallelWork::workLetGo(), 1);

    // The window is in use meanwhile: it switches its list, and a new wizard
    // reads a file.
    w->ChoseCollection();
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(w->ListBox1->ListCount(), 1);
    frmImport *next = openWizard();
    readFile(next, writeFile(QStringLiteral("more.csv"), "1910,D\n"));
    QCOMPARE(rowsOf(child<QListWidget>(next, "ListBox1")), (QStringList{"Field1 - 1910", "Field2 - D"}));
    delete next;

    // The pipe ends, and so does the reading that was let go.
    pipe.release();
    QTRY_COMPARE(CoinImport::readingsUnderWay(), 0);
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    QCOMPARE(coinCount(), 1);
}

// ------------------------------------------------------------ keys

void TestImport::escapeClosesOnlyBeforeTheImport_data()
{
    // 0 is Escape on the file page, 1 is Escape on the mapping page, and -1 presses Cancel on the
    // mapping page.
    QTest::addColumn<int>("page");
    // clang-format off
    QTest::newRow("file page") << 0;
    QTest::newRow("mapping page") << 1;
    QTest::newRow("Cancel on the mapping page") << -1;
    // clang-format on
}

void TestImport::escapeClosesOnlyBeforeTheImport()
{
    QFETCH(int, page);
    frmImport *d = openWizard();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // Both mapping-page rows read a file first to reach page 1.
    if (page != 0)
        readFile(d, writeFile(QStringLiteral("coins.csv"), "1909,S\n"));
    if (page < 0)
        QTest::mouseClick(child<QPushButton>(d, "PushButton1"), Qt::LeftButton);
    else
        QTest::keyClick(d, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // Each way of closing rejects the dialog, and nothing is stored.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QCOMPARE(coinCount(), 1);
}

void TestImport::returnPressesNoButton()
{
    frmImport *d = openWizard();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    // A file is chosen so Next is enabled and could react if Return reached it.
    m_prompts->answerOpenFile(writeFile(QStringLiteral("coins.csv"), "1909,S\n"));
    QTest::mouseClick(child<QPushButton>(d, "PushButton3"), Qt::LeftButton);
    for (const char *name : {"PushButton2", "PushButton1", "PushButton3"}) {
        child<QPushButton>(d, name)->setFocus();
        // The key goes to the focused widget, or to the dialog when no widget holds focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Return);
    }
    // Return on the dialog itself must not act either.
    QTest::keyClick(d, Qt::Key_Return);
    QVERIFY(d->isVisible());
    // Still on page 0 with no sample: neither Return pressed Next.
    QCOMPARE(child<QStackedWidget>(d, "PagePanel1")->currentIndex(), 0);
    QCOMPARE(child<QListWidget>(d, "ListBox1")->count(), 0);
}

void TestImport::tabFollowsTheMappingPageFromTopToBottom()
{
    frmImport *d = openWizard();
    // Waits until the window is active, which the focus checks below need.
    QVERIFY(QTest::qWaitForWindowActive(d));
    // A file with three fields, so every field menu is filled.
    readFile(d, writeFile(QStringLiteral("coins.csv"), "1909,S,3\n1910,D,1\n"));
    child<QComboBox>(d, "PopupMenu1")->setFocus();
    QTRY_VERIFY(child<QComboBox>(d, "PopupMenu1")->hasFocus());
    QStringList order{QStringLiteral("PopupMenu1")};
    // Eleven Tabs from the category menu yield the twelve names checked below.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // The category, the fields, Quantity, the sample list, then the buttons
    // from left to right.
    QCOMPARE(order, (QStringList{"PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4", "PopupMenu5", "PopupMenu6",
                                 "PopupMenu7", "PopupMenu8", "ListBox1", "PushButton1", "PushButton4", "PushButton2"}));
}

void TestImport::nextUseIsANewWizard()
{
    Window1 *w = Window1::instance();
    w->show();
    const QString path = writeFile(QStringLiteral("coins.csv"), "Year,Mint\n1909,S\n");
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmImport *>(dialog);
        // The first use reads a file with tabs and headings, then Escape closes the wizard.
        readFile(d, path, true, true);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuImportCoins")), false);
    // Closing deletes the wizard, so the second use gets a new one.
    QVERIFY(!frmImport::exists());
    bool fresh = false;
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmImport *>(dialog);
        // Collected inside the handler, because the wizard is gone once the menu command returns.
        // Every check must hold: no file, nothing buffered, comma, no headings, page 0, empty
        // menus and Next disabled.
        fresh = d->f.isEmpty() && d->Buffer.isEmpty() && child<QRadioButton>(d, "RadioButton1_1")->isChecked() &&
                !child<QCheckBox>(d, "CheckBox1")->isChecked() &&
                child<QStackedWidget>(d, "PagePanel1")->currentIndex() == 0 &&
                child<QComboBox>(d, "PopupMenu2")->count() == 0 && !child<QPushButton>(d, "PushButton2")->isEnabled();
        QTest::mouseClick(child<QPushButton>(d, "PushButton1"), Qt::LeftButton);
    });
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuImportCoins")), false);
    QVERIFY(fresh);
    QCOMPARE(coinCount(), 1);
}

// Makes the application object and runs every private slot of TestImport. The .moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
