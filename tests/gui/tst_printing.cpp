// The main window's print commands: the dialogs in order, cancelling, the
// shown list of each view printed to a PDF file, rows left out by Hide, and
// a printer that fails.
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "PdfPages.h"
#include "ScriptedPrompts.h"
#include "TestDatabases.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTest>

// Each test gets a freshly filled database from init and a main window from WindowFixture; every
// dialog answer is scripted on m_prompts before the menu command runs, and the printout is judged
// by the pages pdfPages counts in m_pdf.
class TestPrinting : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cancelledDialogsPrintNothing_data();
    void cancelledDialogsPrintNothing();
    void printsTheShownList_data();
    void printsTheShownList();
    void rowsTakenOutOfTheListAreLeftOut();
    void blankFormIsOnePageAndKeepsTheColumnLists();
    void collectionKeepsTheLinePositionsOfItsPages();
    void printerFailureIsReported();
    void pdfFileIsReplacedWhole();
    void linkToAPipeIsLeftAsItIs();
    void menuItemsRunTheCommands_data();
    void menuItemsRunTheCommands();

private:
    // The print dialog's answer: a PDF file on a Letter page without margins.
    void printToPdf();
    // Set again by every init, so the missing-folder path chosen in printerFailureIsReported never
    // carries into the next test.
    QString m_pdf;
};

void TestPrinting::initTestCase()
{
    // Runs once before the first test, not before each one.
    FileTypes::_Initialize();
}

void TestPrinting::init()
{
    // Must come first: it provides m_db, m_folders and m_prompts, which the rest of init and the
    // tests use.
    setUpWindowTest();
    const QString &file = m_db;
    CoinDatabase db(file);
    QVERIFY(db.connect());
    // 40 coins, 40 wishes, 3 searches: two pages, two pages, one page.
    DatabaseTransaction transaction(db);
    // Coin i gets type 1 + i % 5, so the types cycle 1 to 5, and years 1900 to 1939; the wishes
    // all share CatIndex 7 with years 1850 to 1889.
    for (int i = 0; i < 40; ++i) {
        TestDatabases::addCoin(db, 1 + i % 5, QString::number(1900 + i), QStringLiteral("D"),
                               QStringLiteral("Coin %1's comment").arg(i));
        QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                             {QStringLiteral("CatIndex"), 7},
                                                             {QStringLiteral("Year"), QString::number(1850 + i)},
                                                             {QStringLiteral("Comments"), QStringLiteral("want")}}));
    }
    for (int i = 0; i < 3; ++i)
        QVERIFY(db.insertRecord(QStringLiteral("SearchStats"),
                                {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                 {QStringLiteral("Description"), QStringLiteral("Bank roll %1").arg(i)},
                                 {QStringLiteral("Searched"), QStringLiteral("50")},
                                 {QStringLiteral("Found"), QString::number(i)},
                                 {QStringLiteral("CoinType"), QStringLiteral("1")}}));
    // All 83 rows are committed before Module1::CoinDB opens the same file, so the window reads
    // the full data.
    QVERIFY(transaction.commit());
    Module1::CoinDB = std::make_unique<CoinDatabase>(file);
    m_pdf = m_folders->path(QStringLiteral("printed.pdf"));
}

void TestPrinting::cleanup()
{
    tearDownWindowTest();
}

void TestPrinting::printToPdf()
{
    WindowSteps::printToPdf(*m_prompts, m_pdf);
}

void TestPrinting::cancelledDialogsPrintNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("pageSetupConfirmed");
    // Three views with two cancel points each, plus two blank-form rows: eight cases in all.
    for (const int view : {1, 2, 3}) {
        // clang-format off
        QTest::addRow("print list, view %d, page setup cancelled", view) << "mnuPrintList" << view << false;
        QTest::addRow("print list, view %d, print dialog cancelled", view) << "mnuPrintList" << view << true;
        // clang-format on
    }
    // clang-format off
    QTest::newRow("blank form, page setup cancelled") << "mnuPrintBlank" << 1 << false;
    QTest::newRow("blank form, print dialog cancelled") << "mnuPrintBlank" << 1 << true;
    // clang-format on
}

void TestPrinting::cancelledDialogsPrintNothing()
{
    QFETCH(QString, command);
    QFETCH(int, view);
    QFETCH(bool, pageSetupConfirmed);
    Window1 *w = openMainWindow(view);
    printToPdf();
    // Snapshot of the column lists and row count, so the test can check that a cancelled print
    // leaves the window as it was.
    const QList<int> widths = w->Grid1ColumnWidths;
    const QList<int> pixels = w->Grid1ColumnWidthPixels;
    const int rows = w->ListBox1->ListCount();
    m_prompts->answerPageSetup(pageSetupConfirmed);
    // The print dialog is reached only after page setup is confirmed, so only then is a second
    // answer scripted.
    if (pageSetupConfirmed)
        m_prompts->answerPrint(false);
    QCOMPARE(w->invokeMenuHandler(command), false);
    QVERIFY(!QFile::exists(m_pdf));
    QVERIFY(m_prompts->messages().isEmpty());
    // One prompt when page setup is cancelled, two when the print dialog also came up; in neither
    // case is any message shown.
    QCOMPARE(m_prompts->calls.size(), pageSetupConfirmed ? 2 : 1);
    QCOMPARE(w->Grid1ColumnWidths, widths);
    QCOMPARE(w->Grid1ColumnWidthPixels, pixels);
    QCOMPARE(w->ListBox1->ListCount(), rows);
    QCOMPARE(Module1::gViewType, view);
}

void TestPrinting::printsTheShownList_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    // clang-format off
    QTest::newRow("collection: 40 coins, 37 a page") << 1 << 40 << 2;
    QTest::newRow("wish list: 40 wishes, 36 a page") << 2 << 40 << 2;
    QTest::newRow("searches: 3 rows") << 3 << 3 << 1;
    // clang-format on
}

void TestPrinting::printsTheShownList()
{
    QFETCH(int, view);
    QFETCH(int, rows);
    QFETCH(int, pages);
    Window1 *w = openMainWindow(view);
    QCOMPARE(w->ListBox1->ListCount(), rows);
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuPrintList")), false);
    QCOMPARE(m_prompts->calls.size(), 2);
    QCOMPARE(m_prompts->calls.at(0).kind, ScriptedPrompts::Kind::PageSetup);
    QCOMPARE(m_prompts->calls.at(1).kind, ScriptedPrompts::Kind::Print);
    QCOMPARE(pdfPages(m_pdf), pages);
    // Printing changes nothing shown.
    QCOMPARE(w->ListBox1->ListCount(), rows);
    QCOMPARE(Module1::gViewType, view);
}

void TestPrinting::rowsTakenOutOfTheListAreLeftOut()
{
    // 40 coins make two pages; with three rows taken out of the list (as
    // Hide does) and one hidden in the view, 36 are shown: one page.
    Window1 *w = openMainWindow(ViewType::Collection);
    // The second RemoveRow(5) takes out what was row 6 before the first removal; after the three
    // removals 37 rows remain, and hiding row 10 leaves 36 shown, within the 37 a page.
    w->ListBox1->RemoveRow(5);
    w->ListBox1->RemoveRow(5);
    w->ListBox1->RemoveRow(0);
    w->ListBox1->setRowHidden(10, true);
    w->ListBox1->SetListIndex(3); // the selection doesn't matter
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    QCOMPARE(pdfPages(m_pdf), 1);

    // One more row shown again: 38 rows, two pages.
    QFile::remove(m_pdf);
    // The old printout is removed before this, so the second count reads only the new file: 37
    // rows shown again plus the added one make 38, past the 37 a page.
    w->ListBox1->setRowHidden(10, false);
    w->ListBox1->AddRow(QStringLiteral("Extra"));
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    QCOMPARE(pdfPages(m_pdf), 2);
}

void TestPrinting::blankFormIsOnePageAndKeepsTheColumnLists()
{
    Window1 *w = openMainWindow(ViewType::WishList);
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuPrintBlank")), false);
    QCOMPARE(pdfPages(m_pdf), 1);
    // After a blank form both column lists hold nine zeros.
    QCOMPARE(w->Grid1ColumnWidths, QList<int>(9, 0));
    QCOMPARE(w->Grid1ColumnWidthPixels, QList<int>(9, 0));
}

void TestPrinting::collectionKeepsTheLinePositionsOfItsPages()
{
    Window1 *w = openMainWindow(ViewType::Collection);
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    // In the expected values, each pixel entry from the third to the seventh is the one before it
    // plus six times that column's width plus one, for example 140 + 6 × 7 + 1 = 183.
    QCOMPARE(w->Grid1ColumnWidths, (QList<int>{0, 23, 7, 6, 7, 8, 9, 9, 31}));
    QCOMPARE(w->Grid1ColumnWidthPixels, (QList<int>{0, 140, 183, 220, 263, 312, 367, 422, 0}));
}

void TestPrinting::printerFailureIsReported()
{
    Window1 *w = openMainWindow(ViewType::Searches);
    // A path inside a folder that doesn't exist, so the PDF cannot be written.
    m_pdf = m_folders->path(QStringLiteral("no such folder/printed.pdf"));
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    m_prompts->expectMessage(QStringLiteral("Unable to print."));
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    // The last prompt is the failure message, which must carry the Stop icon.
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(!QFile::exists(m_pdf));
}

void TestPrinting::pdfFileIsReplacedWhole()
{
    // A file already there is replaced by the complete printout, and no
    // temporary file is left beside it.
    QFile old(m_pdf);
    // The existing file holds text that is not a PDF, so the checks below can tell whether it was
    // replaced.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("not a PDF");
    old.close();
    Window1 *w = openMainWindow(ViewType::Collection);
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    QCOMPARE(pdfPages(m_pdf), 2);
    QFile printed(m_pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    // A PDF starts with this header, so the old content is gone from the start of the file.
    QVERIFY(printed.read(5) == "%PDF-");
    // Only printed.pdf may match printed*, which rules out any side file left in the folder.
    QCOMPARE(QDir(QFileInfo(m_pdf).absolutePath()).entryList({QStringLiteral("printed*")}, QDir::Files),
             QStringList{QStringLiteral("printed.pdf")});
}

void TestPrinting::linkToAPipeIsLeftAsItIs()
{
    // A PDF file chosen where a link to a named pipe lies is refused, named
    // in the message; nothing takes the pipe's place.
    const QString pipe = m_folders->path(QStringLiteral("pipe"));
    QVERIFY(TestFiles::makePipe(pipe));
    // m_pdf becomes a symbolic link whose target is the pipe.
    QVERIFY(QFile::link(pipe, m_pdf));
    Window1 *w = openMainWindow(ViewType::Searches);
    printToPdf();
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    m_prompts->expectMessage(QStringLiteral("Unable to print."));
    w->invokeMenuHandler(QStringLiteral("mnuPrintList"));
    QCOMPARE(m_prompts->messages().size(), 1);
    // The message adds a second line naming the chosen path with native separators.
    QCOMPARE(m_prompts->messages().first(), QStringLiteral("Unable to print.\n\"%1\": A named pipe, not a regular file")
                                                .arg(QDir::toNativeSeparators(m_pdf)));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // Returns an empty string when the link and the pipe are as they were; otherwise its text
    // explains the failure.
    const QString change = TestFiles::linkToPipeChange(m_pdf, pipe);
    QVERIFY2(change.isEmpty(), qPrintable(change));
}

void TestPrinting::menuItemsRunTheCommands_data()
{
    QTest::addColumn<QString>("item");
    // clang-format off
    QTest::newRow("Print List") << "mnuPrintList";
    QTest::newRow("Print Blank Coin Form") << "mnuPrintBlank";
    // clang-format on
}

void TestPrinting::menuItemsRunTheCommands()
{
    QFETCH(QString, item);
    Window1 *w = openMainWindow(ViewType::Collection);
    // The command must be registered as a handler and also be reachable as an enabled menu action.
    QVERIFY(w->menuHandlerNames().contains(item));
    QAction *action = MenuBar1::instance()->item(item);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    // Cancelling page setup ends the command after one prompt, so no print dialog answer is
    // needed.
    m_prompts->answerPageSetup(false);
    action->trigger();
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.first().kind, ScriptedPrompts::Kind::PageSetup);
}

// Creates the application object and runs the private slots; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
