// The main window's exports and the XML exchange, driven through the menu
// handlers, the separator dialog's widgets and the scripted dialogs.
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/frmAbout.h"
#include "app/Module1.h"
#include "exchange/frmExportCSV.h"
#include "exchange/ListExport.h"
#include "exchange/XmlExchange.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ListExport::Format;
using ShellTest::onNextModal;
using WindowSteps::chooseSeparator;
// Registers ListExport::Format as a metatype, so that webPageAndPlainText_data can declare it as a
// QTest column and webPageAndPlainText can read it back with QFETCH.
Q_DECLARE_METATYPE(ListExport::Format)

namespace {

// Reads the whole file. If the file cannot be opened it returns the marker "<missing>" rather than
// empty bytes, so a comparison with the expected export fails with a readable value.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Each test opens the main window through the privately inherited WindowFixture. It scripts the
// answers in m_prompts, calls a menu handler by name, and then checks the recorded prompt calls
// and the bytes written under m_folders.
class TestExchange : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyListGivesTheNoteAlone_data();
    void emptyListGivesTheNoteAlone();
    void commaSeparatedThroughTheDialog_data();
    void commaSeparatedThroughTheDialog();
    void webPageAndPlainText_data();
    void webPageAndPlainText();
    void hiddenRowsAndColumnsAreLeftOut();
    void cancelledSaveWritesNothing();
    void fileThatCannotBeCreated();
    void linkToAPipeIsLeftAsItIs();
    void menuItemsReachTheHandlers();

    void separatorDialogStartsOnComma();
    void separatorDialogRefusesAnEmptyOther();
    void separatorDialogCannotBeCancelled();

    void xmlExportShowsTheWholeCollection();
    void xmlExportOfAnEmptyCollection();
    void xmlExportCancelled();
    void xmlImportStoresAndRefills();
    void xmlImportMessages_data();
    void xmlImportMessages();

private:
    // Resolves a bare file name inside the test's scratch folder, so no test writes outside it.
    QString path(const QString &name) const { return m_folders->path(name); }
    // The owner handed to onNextModal for each one-shot dialog hook. It is made fresh in init and
    // destroyed first in cleanup, so a hook one row sets up is not left for the next row.
    std::unique_ptr<QObject> m_guard;
};

void TestExchange::initTestCase()
{
    // The file types are registered once for the whole run, before any row, rather than in init.
    FileTypes::_Initialize();
}

void TestExchange::init()
{
    // This must come first, because m_db, m_folders and m_prompts used below are set up here.
    setUpWindowTest();
    m_guard = std::make_unique<QObject>();
    // With the dollar sign on, the money columns read "$0.00", "$1250.00" in the CSV rows and
    // "$1,250.00" in the text rows.
    Module1::UseDollarSign = true;
    // The settings file lives in the scratch folder, so each row starts from its own settings.
    Module1::myINI = std::make_unique<iniClass>(path(QStringLiteral("coin2.ini")));
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Only this coin's row id is kept, so the UPDATE below can give it a cost, a value and a
    // grade. Its comment and that grade both contain commas, which show how each format treats a
    // comma. The third coin's mint "S&<" and its non-ASCII comment test escaping and UTF-8 output.
    const QString a = TestDatabases::addCoin(db, 5, "1950", "D", "Arrows, no drapery");
    TestDatabases::addCoin(db, 1, "1801", "", "");
    TestDatabases::addCoin(db, 40, "1928", "S&<", "caf\u00e9 \u00bb");
    // Both values are stored as strings. The CSV rows show the cost as $1250.00 and the text rows
    // as $1,250.00.
    QVERIFY(db.execute("UPDATE Coins SET Cost = ?, EstValue = ?, Grade = ? WHERE RowID = ?",
                       {"1250", "2400", "VF, cleaned", a}));
    // The single wish list row uses category 5, the same as the first coin, so every wish list
    // export starts with "Two Cents".
    QVERIFY(db.insertRecord(
        "WishList",
        {{"RowID", Module1::CreateRowUID()}, {"CatIndex", 5}, {"Year", "1916"}, {"Comments", "want, soon"}}));
    // The description's comma is dropped in the comma-separated row ("Bank roll") but kept in the
    // HTML and text rows. Found 1 of Searched 3 appears as 33.333%, and CoinType 3 appears as
    // "Dime".
    QVERIFY(db.insertRecord("SearchStats", {{"RowID", Module1::CreateRowUID()},
                                            {"Description", "Bank, roll"},
                                            {"Searched", "3"},
                                            {"Found", "1"},
                                            {"CoinType", "3"}}));
    // The shared database handle is created only after the seeding, on the same file the window
    // reads.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

void TestExchange::cleanup()
{
    // The dialog hooks are released before the window fixture is torn down.
    m_guard.reset();
    tearDownWindowTest();
}

void TestExchange::emptyListGivesTheNoteAlone_data()
{
    // Three views times three handlers gives nine rows, each expecting the same note.
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("handler");
    for (int view : {1, 2, 3})
        for (const char *handler : {"mnuExport", "mnuExportHTML", "mnuExportText"})
            QTest::addRow("view %d, %s", view, handler) << view << QString::fromLatin1(handler);
}

void TestExchange::emptyListGivesTheNoteAlone()
{
    QFETCH(int, view);
    QFETCH(QString, handler);
    Window1 *w = openMainWindow(view);
    // Only the window's list is emptied and the database keeps its rows, so the note depends on
    // the list alone.
    w->ListBox1->DeleteAllRows();
    bool dialogShown = false;
    // The hook records any dialog that appears. On the empty-list path only the note may show,
    // never the separator dialog.
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        dialogShown = true;
        dialog->done(QDialog::Accepted);
    });
    m_prompts->expectMessage(QStringLiteral("There are no coins in the list to export."));
    QVERIFY(w->invokeMenuHandler(handler));
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.at(0).icon, int(MessageIcon::Note));
    QVERIFY(!dialogShown);
    QCOMPARE(Module1::gSep, QString()); // the separator is not even set
}

void TestExchange::commaSeparatedThroughTheDialog_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("proposed");
    // The row column is the separator dialog's popup index: 0 is Comma, 1 is Tab and 2 is Other,
    // where the typed text is used.
    QTest::addColumn<QByteArray>("expected");
    // clang-format off
    QTest::newRow("collection, Comma")
        << 1 << 0 << ""
        << ","
        << "Coin List Export"
        << QByteArray("Colonial,1801,,1,,$0.00,$0.00,,\r"
                      "Two Cents,1950,D,1,\"VF, cleaned\",$1250.00,$2400.00,Arrows; no drapery,\r"
                      "Currency - $5 (Gold Certificate),1928,S&<,1,,$0.00,$0.00,caf\xc3\xa9 \xc2\xbb,\r");
    // With a tab separator, no field is quoted or changed, and commas stay as they are.
    QTest::newRow("collection, Tab")
        << 1 << 1 << ""
        << "\t"
        << "Coin List Export"
        << QByteArray("Colonial\t1801\t\t1\t\t$0.00\t$0.00\t\t\r"
                      "Two Cents\t1950\tD\t1\tVF, cleaned\t$1250.00\t$2400.00\tArrows, no drapery\t\r"
                      "Currency - $5 (Gold Certificate)\t1928\tS&<\t1\t\t$0.00\t$0.00\tcaf\xc3\xa9 \xc2\xbb\t\r");
    // The typed "  ;  " is trimmed to ";". A comma inside a field then needs no change, so "want,
    // soon" is kept.
    QTest::newRow("wish list, Other with a semicolon between spaces")
        << 2 << 2 << "  ;  "
        << ";"
        << "Wish List Export" << QByteArray("Two Cents;1916;;want, soon;\r");
    // Other with a typed comma behaves like Comma: the description loses its comma and gSep
    // becomes ",".
    QTest::newRow("searches, Other with a comma typed") << 3 << 2 << "," << "," << "Search List Export" << QByteArray("Bank roll,{searched},1,33.333%,Dime,\r");
    // clang-format on
}

void TestExchange::commaSeparatedThroughTheDialog()
{
    QFETCH(int, view);
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QString, separator);
    QFETCH(QString, proposed);
    QFETCH(QByteArray, expected);
    Window1 *w = openMainWindow(view);
    const QString target = path(QStringLiteral("list.csv"));
    m_prompts->answerSaveFile(target);
    // The lambda captures by value because it runs later, inside the modal loop. It first makes
    // sure the dialog is the separator form, then picks the row and types the text.
    onNextModal(m_guard.get(), [=](QDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("frmExportCSV"));
        chooseSeparator(dialog, row, typed);
    });
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExport")));
    // Only the save prompt is recorded. Its text is the proposed file name and its typeNames holds
    // the file type offered.
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.at(0).text, proposed);
    QCOMPARE(m_prompts->calls.at(0).typeNames, QStringLiteral("CSV"));
    QCOMPARE(Module1::gSep, separator);
    // The searched count as the list shows the stored number.
    expected.replace("{searched}", w->ListBox1->Cell(0, MainListModel::Searched).toUtf8());
    QCOMPARE(readFile(target), expected);
}

void TestExchange::webPageAndPlainText_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("contains");
    // clang-format off
    QTest::newRow("web page, collection")
        << 1 << Format::Html << "CollectionList.html"
        << "HTML"
        << QByteArray("<TR><TD>Currency - $5 (Gold Certificate)<TD>1928<TD ALIGN=CENTER>S&amp;&lt;<TD ALIGN=CENTER>1"
                      "<TD ALIGN=CENTER>-<TD ALIGN=CENTER>$0.00<TD ALIGN=CENTER>$0.00<TD>caf&#233; &#187;</TABLE>");
    QTest::newRow("web page, wish list") << 2 << Format::Html << "WishList.html" << "HTML" << QByteArray("<TR><TD>Two Cents<TD>1916<TD ALIGN=CENTER>-<TD>want, soon<");
    QTest::newRow("web page, searches") << 3 << Format::Html << "SearchList.html" << "HTML" << QByteArray("<TR><TD>Bank, roll<TD>{searched}<TD ALIGN=CENTER>1<TD ALIGN=CENTER>33.333%<TD>Dime<");
    // The text format separates fields with two spaces, uses thousands separators and ends each
    // line with "\n", with no trailing separator.
    QTest::newRow("plain text, collection") << 1 << Format::Text << "Coin List Text" << "TXT" << QByteArray("Two Cents  1950  D  1  VF, cleaned  $1,250.00  $2,400.00  Arrows, no drapery\n");
    // The wish list's empty third field leaves four spaces between the year and the comment.
    QTest::newRow("plain text, wish list") << 2 << Format::Text << "Wish List Text" << "TXT" << QByteArray("Two Cents  1916    want, soon\n");
    QTest::newRow("plain text, searches") << 3 << Format::Text << "Search List Text" << "TXT" << QByteArray("Bank, roll  {searched}  1  33.333%  Dime\n");
    // clang-format on
}

void TestExchange::webPageAndPlainText()
{
    QFETCH(int, view);
    QFETCH(Format, format);
    QFETCH(QString, proposed);
    QFETCH(QString, type);
    QFETCH(QByteArray, contains);
    Window1 *w = openMainWindow(view);
    const QString target = path(QStringLiteral("list.out"));
    m_prompts->answerSaveFile(target);
    QVERIFY(w->invokeMenuHandler(format == Format::Html ? QStringLiteral("mnuExportHTML")
                                                        : QStringLiteral("mnuExportText")));
    QCOMPARE(m_prompts->calls.size(), 1);
    QCOMPARE(m_prompts->calls.at(0).text, proposed);
    QCOMPARE(m_prompts->calls.at(0).typeNames, type);
    const QByteArray written = readFile(target);
    contains.replace("{searched}", w->ListBox1->Cell(0, MainListModel::Searched).toUtf8());
    // On failure, the whole written file is printed so the mismatch can be seen.
    QVERIFY2(written.contains(contains), written.constData());
    // The file is the format of the list as shown, nothing else.
    QCOMPARE(written, ListExport::build(format, w->listSnapshot(), QString()));
    // The HTML ends with a footer link built from frmAbout::webAddress(). The text has one
    // "\n"-terminated line per list row, so the newline count equals ListCount.
    if (format == Format::Html)
        QVERIFY(
            written.endsWith("<a href=\"" + frmAbout::webAddress().toUtf8() + "\">Quorvale Software, LLC</a>.</p>"));
    else
        QCOMPARE(written.count('\n'), w->ListBox1->ListCount());
}

void TestExchange::hiddenRowsAndColumnsAreLeftOut()
{
    Window1 *w = openMainWindow(1);
    w->ListBox1->SetColumnWidth(4, QStringLiteral("0")); // the grade column hidden
    // The commands as a user gives them, from the menu.
    auto choose = [w](const QString &item) { WindowSteps::chooseMenuItem(w, item); };
    // Scripts the save answer, exports through the menu and returns the bytes. A new name on each
    // call means an earlier file is never read back by mistake.
    auto exportText = [this, &choose](const QString &name) {
        const QString target = path(name);
        m_prompts->answerSaveFile(target);
        choose(QStringLiteral("mnuExportText"));
        return readFile(target);
    };
    // These are the last two coins with the grade column left out, so "VF, cleaned" is missing.
    // The same two lines are also the tail of the full export.
    const QByteArray rest = "Two Cents  1950  D  1  $1,250.00  $2,400.00  Arrows, no drapery\n"
                            "Currency - $5 (Gold Certificate)  1928  S&<  1  $0.00  $0.00  caf\xc3\xa9 \xc2\xbb\n";
    const QByteArray all = exportText(QStringLiteral("all.txt"));
    // The full export has three lines; the first, not matched here, is the Colonial coin.
    QVERIFY2(all.endsWith(rest) && all.count('\n') == 3, all.constData());

    // Selects the first row (Colonial) and hides it, so the next export must hold only the other
    // two lines.
    w->ListBox1->SetListIndex(0);
    choose(QStringLiteral("mnuHideSelection"));
    QCOMPARE(exportText(QStringLiteral("hidden.txt")), rest);

    choose(QStringLiteral("mnuUnhideAll"));
    // The list is read anew with the columns of the view's settings.
    w->ListBox1->SetColumnWidth(4, QStringLiteral("0"));
    // After unhiding and hiding the grade column again, the export matches the first one byte for
    // byte.
    QCOMPARE(exportText(QStringLiteral("unhidden.txt")), all);
}

void TestExchange::cancelledSaveWritesNothing()
{
    Window1 *w = openMainWindow(1);
    // An empty answer stands for the user cancelling the save dialog.
    m_prompts->answerSaveFile(QString());
    onNextModal(m_guard.get(), [](QDialog *dialog) { chooseSeparator(dialog, 1, QString()); });
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExport")));
    QCOMPARE(Module1::gSep, QStringLiteral("\t")); // kept after the cancel
    m_prompts->answerSaveFile(QString());
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportHTML")));
    // Cancelling shows no message at all, for both CSV and HTML.
    QCOMPARE(m_prompts->messages(), QStringList());
    // No export file of either kind is left in the scratch folder.
    QCOMPARE(QDir(m_folders->path(QString())).entryList({"*.csv", "*.html"}, QDir::Files), QStringList());
}

void TestExchange::fileThatCannotBeCreated()
{
    Window1 *w = openMainWindow(2);
    QVERIFY(QDir().mkpath(path(QStringLiteral("taken"))));
    // The two targets cannot be created: one lies in a folder that does not exist, and the other
    // is an existing directory.
    for (const QString &target : {path(QStringLiteral("missing/list.txt")), path(QStringLiteral("taken"))}) {
        m_prompts->answerSaveFile(target);
        m_prompts->expectMessage(QStringLiteral("Error creating file."));
        QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportText")));
        // Prompt calls pile up over both passes, so the last one is this pass's error, shown with
        // the Stop icon.
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    }
    // The handler neither creates the missing folder nor touches the existing directory.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    QVERIFY(QFileInfo(path(QStringLiteral("taken"))).isDir());
}

void TestExchange::linkToAPipeIsLeftAsItIs()
{
    // A target that leads to something other than a regular file is
    // refused, named in the message; nothing takes the pipe's place.
    Window1 *w = openMainWindow(1);
    const QString pipe = path(QStringLiteral("pipe"));
    const QString target = path(QStringLiteral("list.txt"));
    QVERIFY(TestFiles::makePipe(pipe));
    // list.txt becomes a symbolic link to the named pipe, so the save target leads to something
    // that is not a regular file.
    QVERIFY(QFile::link(pipe, target));
    m_prompts->answerSaveFile(target);
    m_prompts->expectMessage(QStringLiteral("Error creating file."));
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportText")));
    QCOMPARE(m_prompts->messages().size(), 1);
    // The message's second line names the target in native separators and then the reason.
    QCOMPARE(m_prompts->messages().first(),
             QStringLiteral("Error creating file.\n\"%1\": A named pipe, not a regular file")
                 .arg(QDir::toNativeSeparators(target)));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // linkToPipeChange returns a description of any change to the link or the pipe; an empty
    // result means both are as made.
    const QString change = TestFiles::linkToPipeChange(target, pipe);
    QVERIFY2(change.isEmpty(), qPrintable(change));
}

void TestExchange::menuItemsReachTheHandlers()
{
    Window1 *w = openMainWindow(3);
    m_prompts->answerSaveFile(QString());
    // Triggering the menu bar's actions directly reaches the same handlers. View 3 proposes the
    // search list names, and each save is cancelled.
    MenuBar1::instance()->item(QStringLiteral("mnuExportText"))->trigger();
    m_prompts->answerSaveFile(QString());
    MenuBar1::instance()->item(QStringLiteral("mnuExportHTML"))->trigger();
    QCOMPARE(m_prompts->calls.size(), 2);
    QCOMPARE(m_prompts->calls.at(0).text, QStringLiteral("Search List Text"));
    QCOMPARE(m_prompts->calls.at(1).text, QStringLiteral("SearchList.html"));
    // The XML export is registered by name, and no menu holds it.
    QVERIFY(w->menuHandlerNames().contains(QStringLiteral("mnuExportDBasXML")));
    QVERIFY(!MenuBar1::instance()->item(QStringLiteral("mnuExportDBasXML")));
}

void TestExchange::separatorDialogStartsOnComma()
{
    frmExportCSV dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export"));
    QCOMPARE(dialog.size(), QSize(342, 103));
    // The dialog has no close button; Escape and close() also leave it open (see
    // separatorDialogCannotBeCancelled).
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(dialog.StaticText1->text(), QStringLiteral("Field Separator:"));
    QCOMPARE(dialog.PopupMenu1->currentText(), QStringLiteral("Comma"));
    QCOMPARE(dialog.PopupMenu1->count(), 3);
    QCOMPARE(dialog.PopupMenu1->itemText(2), QStringLiteral("Other"));
    QVERIFY(!dialog.TextField1->isEnabled());
    QVERIFY(dialog.TextField1->text().isEmpty());
    // Because Next is the default button, Return presses it.
    QVERIFY(dialog.PushButton2->isDefault());
    QCOMPARE(dialog.PushButton2->text(), QStringLiteral("Next"));
    // Other enables the field; another row disables it and keeps its text.
    dialog.PopupMenu1->setCurrentIndex(2);
    QVERIFY(dialog.TextField1->isEnabled());
    dialog.TextField1->setText(QStringLiteral("xyz"));
    dialog.PopupMenu1->setCurrentIndex(1);
    QVERIFY(!dialog.TextField1->isEnabled());
    QCOMPARE(dialog.TextField1->text(), QStringLiteral("xyz"));
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return); // Return presses "Next"
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Tab was the row chosen, so gSep is a tab. The "xyz" left in the disabled field is ignored.
    QCOMPARE(Module1::gSep, QStringLiteral("\t"));
}

void TestExchange::separatorDialogRefusesAnEmptyOther()
{
    // gSep is preset, so the test can show that a refused Next leaves it unchanged.
    Module1::gSep = QStringLiteral(",");
    frmExportCSV dialog;
    dialog.show();
    dialog.PopupMenu1->setCurrentIndex(2);
    // Only spaces count as empty after trimming, so Next shows the plain message and the dialog
    // stays open.
    dialog.TextField1->setText(QStringLiteral("   "));
    m_prompts->expectMessage(QStringLiteral("Please select a separator."));
    QTest::mouseClick(dialog.PushButton2, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_prompts->plainMessages(), QStringList{"Please select a separator."});
    QCOMPARE(Module1::gSep, QStringLiteral(","));
    // The typed text is trimmed before it is stored, so " :: " becomes "::".
    dialog.TextField1->setText(QStringLiteral(" :: "));
    QTest::mouseClick(dialog.PushButton2, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(Module1::gSep, QStringLiteral("::"));
}

void TestExchange::separatorDialogCannotBeCancelled()
{
    frmExportCSV dialog;
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    dialog.close();
    QVERIFY(dialog.isVisible());
    // done() is called directly, because neither Escape nor close() ends the dialog.
    dialog.done(QDialog::Accepted); // only "Next" does this in the program
}

void TestExchange::xmlExportShowsTheWholeCollection()
{
    Window1 *w = openMainWindow(2);
    // The export starts from the wish list view, with a category filter and the checkbox off.
    w->PopupMenu1->setCurrentIndex(7); // one category
    w->CheckBox1->setChecked(false);
    const QString target = path(QStringLiteral("coins.xml"));
    // Prompt order is the note, then the save dialog, then the done message, which is why the save
    // call is at index 1.
    m_prompts->expectMessage(QStringLiteral("Please Note: Depending on the size of your coin database, this "
                                            "function could take awhile."));
    m_prompts->answerSaveFile(target);
    m_prompts->expectMessage(QStringLiteral("Done exporting coin database as XML."));
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportDBasXML")));
    QCOMPARE(m_prompts->calls.at(1).text, QStringLiteral("Coin Database XML"));
    QCOMPARE(m_prompts->calls.at(1).typeNames, QStringLiteral("XML"));
    QCOMPARE(m_prompts->plainMessages().size(), 2); // both messages in the plain box
    QCOMPARE(m_prompts->plainMessages(), m_prompts->messages());
    // Afterwards the window shows the collection again: the first category, the checkbox on and
    // all three coins, whatever view it started in.
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(w->PopupMenu1->currentIndex(), 0);
    QVERIFY(w->CheckBox1->isChecked());
    QCOMPARE(w->ListBox1->ListCount(), 3);
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // The expected bytes are built by XmlExchange::exportCoins into a memory buffer, and the file
    // must match them exactly.
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QVERIFY(XmlExchange::exportCoins(db, Module1::gCoinTypes, expected).ok);
    const QByteArray written = readFile(target);
    QCOMPARE(written, expected.data());
    QCOMPARE(written.count("<CoinRecord>"), 3);
    QVERIFY(written.contains("<Mint>S&amp;&lt;</Mint>"));
}

void TestExchange::xmlExportOfAnEmptyCollection()
{
    Window1 *w = openMainWindow(3);
    // The coins are deleted after the window opened. The note appears in the plain box, and the
    // no-coins message then appears in the other box.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("DELETE FROM Coins")));
    m_prompts->expectMessage(QStringLiteral("Please Note"));
    m_prompts->expectMessage(QStringLiteral("There are no coins in the list to export."));
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportDBasXML")));
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(m_prompts->calls.size(), 2);
    QVERIFY(m_prompts->calls.at(0).plain);
    QVERIFY(!m_prompts->calls.at(1).plain);
}

void TestExchange::xmlExportCancelled()
{
    Window1 *w = openMainWindow(1);
    m_prompts->expectMessage(QStringLiteral("Please Note"));
    m_prompts->answerSaveFile(QString());
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportDBasXML")));
    m_prompts->expectMessage(QStringLiteral("Please Note"));
    // On the second run the save target's folder does not exist, so the export ends with a Stop
    // error and creates nothing.
    m_prompts->answerSaveFile(path(QStringLiteral("missing/coins.xml")));
    m_prompts->expectMessage(QStringLiteral("Error creating file."));
    QVERIFY(w->invokeMenuHandler(QStringLiteral("mnuExportDBasXML")));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
}

void TestExchange::xmlImportStoresAndRefills()
{
    Window1 *w = openMainWindow(1);
    // A file of an older copy: a bare ampersand, a category beyond the list.
    const QString file = path(QStringLiteral("old.xml"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The input has a category number beyond the list, a bare "&" in the mint, and a wish
        // section whose record uses short element names.
        out.write("<CoinXML><Coins><CoinRecord><Category>99</Category><CategoryDesc>?</CategoryDesc>"
                  "<Year>1776</Year><Mint>A&B</Mint><Quantity>1</Quantity></CoinRecord></Coins>"
                  "<Wish><W><Category>3</Category><D/><Year>1909</Year></W></Wish></CoinXML>");
    }
    m_prompts->answerOpenFile(file);
    m_prompts->expectMessage(QStringLiteral("Import Complete!"));
    w->OpenCoinDBXML();
    QCOMPARE(m_prompts->calls.at(0).typeNames, QStringLiteral("XML"));
    QCOMPARE(m_prompts->plainMessages(), QStringList{"Import Complete!"});
    // The window holds three seeded coins plus the imported one, without any manual refresh.
    QCOMPARE(w->ListBox1->ListCount(), 4);        // refilled at once
    const int row = w->ListBox1->ListCount() - 1; // category 99 sorts last
    // The unknown category is shown as "Unknown" while CatIndex 99 is stored unchanged, and the
    // mint is read back as "A&B".
    QCOMPARE(w->ListBox1->Cell(row, MainListModel::Category), QStringLiteral("Unknown"));
    QCOMPARE(w->ListBox1->Cell(row, MainListModel::Mint), QStringLiteral("A&B"));
    QCOMPARE(ShellTest::column(*Module1::CoinDB, QStringLiteral("SELECT CatIndex FROM Coins WHERE Year = 1776")),
             QStringList{"99"});
    // The wish list now holds the seeded row and the imported one.
    w->ChoseWishList();
    QCOMPARE(w->ListBox1->ListCount(), 2);
}

void TestExchange::xmlImportMessages_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no such file
    QTest::addColumn<QString>("message");    // "" none
    QTest::addColumn<int>("icon");           // -1: the plain message box
    // clang-format off
    QTest::newRow("no such file") << QByteArray("<none>") << "Error opening coin xml file." << -1;
    // "1<2" makes the content malformed, so it fails to parse just as the empty and blank files
    // do.
    QTest::newRow("not XML") << QByteArray("<a><b>1<2</b></a>") << "Error parsing XML" << -1;
    QTest::newRow("empty file") << QByteArray() << "Error parsing XML" << -1;
    QTest::newRow("blank file") << QByteArray(" \r\n\t") << "Error parsing XML" << -1;
    // A root with no sections imports nothing and shows no message, so the three seeded coins
    // remain.
    QTest::newRow("a root without sections") << QByteArray("<CoinXML></CoinXML>") << "" << -1;
    // The elements carry other names, yet the first section still stores one coin. The second
    // section fails because the test drops the WishList table, and SQLite's text is shown with
    // icon 2.
    QTest::newRow("the database refuses") << QByteArray("<r><s><c><a>1</a></c></s><w><e><a>1</a></e></w></r>") << "no such table: WishList" << 2;
    // clang-format on
}

void TestExchange::xmlImportMessages()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(int, icon);
    Window1 *w = openMainWindow(1);
    const QString file = path(QStringLiteral("in.xml"));
    if (content != "<none>") {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // Only the refused-database row drops the table, before the import runs.
    if (message.contains(QLatin1String("WishList")))
        QVERIFY(Module1::CoinDB->execute(QStringLiteral("DROP TABLE WishList")));
    m_prompts->answerOpenFile(file);
    if (!message.isEmpty())
        m_prompts->expectMessage(message);
    w->OpenCoinDBXML();
    if (!message.isEmpty()) {
        QCOMPARE(m_prompts->calls.last().icon, icon);
        // An icon below zero means the message must have gone to the plain box.
        QCOMPARE(m_prompts->calls.last().plain, icon < 0);
    }
    // Coins stored by a section before a refused one are shown.
    const int coins = message.contains(QLatin1String("WishList")) ? 4 : 3;
    QCOMPARE(w->ListBox1->ListCount(), coins);
    QCOMPARE(ShellTest::column(*Module1::CoinDB, QStringLiteral("SELECT count(*) FROM Coins")),
             QStringList{QString::number(coins)});
    // A cancelled open dialog does nothing.
    m_prompts->answerOpenFile(QString());
    w->OpenCoinDBXML();
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestExchange)
#include "tst_exchange.moc"
