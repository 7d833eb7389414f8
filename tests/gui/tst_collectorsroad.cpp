// One collector's road through the program, step by step on one set of
// folders and one program run: a new coin database, coins through the
// editor, an edit, the wish list, the searches, the commands on the rows,
// every export, an import into a second database, printing, the search
// chart, the preferences, then quitting and starting again. Each step is a
// test function that goes on from where the one before it left off.
#include "app/App.h"
#include "app/CoinColumns.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Money.h"
#include "app/Startup.h"
#include "charts/chartingPicture.h"
#include "charts/frmChart.h"
#include "dialogs/frmAddCoinWishList.h"
#include "dialogs/frmAddSearch.h"
#include "editor/CoinPictures.h"
#include "editor/frmAddCoin.h"
#include "editor/PictureBox.h"
#include "exchange/frmImport.h"
#include "exchange/ListExport.h"
#include "listcommands/frmChangeType.h"
#include "listcommands/frmIncCoinSearch.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "PdfPages.h"
#include "preferences/frmPrefs.h"
#include "ShellTestHelpers.h"
#include "TestFixtures.h"
#include "WindowFixture.h"
#include "WindowSteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace C = CoinColumns;
using ShellTest::onNextModal;
using WindowSteps::chooseMenuItem;

namespace {

// A control character that none of the test's values contain, so a row joined with it can be split
// back into exactly the fields it was built from, as exchangedColumns does.
const QString Sep = QString(QChar(0x1F)); // between the fields of a row read back

// A picture of two colours, left and right.
QImage halves(int w, int h, QColor left, QColor right)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    // The right half starts at w / 2 and is w - w / 2 wide, so an odd width is still covered to
    // its last column: for w = 5 it starts at 2 and is 3 wide. The painter is a temporary, so it
    // finishes painting before the image is returned.
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

// Every row of a statement, its fields joined; a long field (a picture)
// by its digest.
QStringList rowsOf(const QString &file, const QString &sql)
{
    CoinDatabase db(file);
    // A failure comes back as a one-line list that names the file or the error, so a comparison
    // against it fails and shows why rather than matching an empty result.
    if (!db.connect())
        return {QStringLiteral("<cannot open %1>").arg(file)};
    auto rs = db.select(sql);
    if (!rs)
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    QStringList rows;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList fields;
        for (int f = 0; f < rs->fieldCount(); ++f) {
            const QString value = rs->field(f);
            // A field longer than 200 characters, such as a stored picture, becomes its
            // 40-character SHA-1 hex digest, so two databases still compare field for field
            // without huge strings in a failure report.
            fields << (value.size() > 200
                           ? QString::fromLatin1(
                                 QCryptographicHash::hash(value.toUtf8(), QCryptographicHash::Sha1).toHex())
                           : value);
        }
        rows << fields.join(Sep);
    }
    // The read is only trusted once finishRead succeeds; rows already gathered are dropped if it
    // reports an error.
    if (!db.finishRead(*rs))
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    return rows;
}

// What a coin database holds, every table, in a fixed order.
QStringList everything(const QString &file)
{
    // "--" marks each boundary between the five tables, so a complete snapshot has exactly four of
    // them, and a row cannot silently shift from one table into the next between two snapshots.
    return rowsOf(file, QStringLiteral("SELECT * FROM Coins ORDER BY RowID")) + QStringList{"--"} +
           rowsOf(file, QStringLiteral("SELECT * FROM WishList ORDER BY RowID")) + QStringList{"--"} +
           rowsOf(file, QStringLiteral("SELECT * FROM SearchStats ORDER BY RowID")) + QStringList{"--"} +
           rowsOf(file, QStringLiteral("SELECT * FROM CoinCats ORDER BY CatIndex")) + QStringList{"--"} +
           rowsOf(file, QStringLiteral("SELECT * FROM Groupings ORDER BY grpName"));
}

// The columns a list export carries to the import, of every coin, sorted.
// The export writes amounts as the list shows them, so they are compared
// as amounts: an empty value is shown, written and read back as 0.
QStringList exchangedColumns(const QString &file)
{
    QStringList rows;
    for (const QString &row :
         rowsOf(file, QStringLiteral("SELECT Year, Mint, Grade, Cost, EstValue, Comments, Quantity FROM Coins"))) {
        QStringList fields = row.split(Sep);
        // Any other count means rowsOf returned its error line, or a value held the separator, so
        // the row is returned alone and the comparison fails on it.
        if (fields.size() != 7)
            return {row};
        for (int money : {3, 4})
            fields[money] = QString::number(Money::amountOf(fields.at(money)), 'f', 2);
        rows << fields.join(Sep);
    }
    // Sorted because the import may store the coins in another order and under other RowIDs than
    // the export read them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Every cell of the list and the row colour each row is painted with.
QStringList shownList(ListBox1 *list)
{
    QStringList rows;
    for (int r = 0; r < list->ListCount(); ++r) {
        QStringList cells;
        // Only the first ten columns are read. Tag 0 holds the coin's RowID and tag 1 its row
        // colour, which is set only once the row has been painted.
        for (int c = 0; c < 10; ++c)
            cells << list->Cell(r, c);
        cells << list->CellTag(r, 0) << list->CellTag(r, 1);
        rows << cells.join(Sep);
    }
    return rows;
}

// Selects the rows of these coins in the main list, and only them.
void selectCoins(Window1 *w, const QStringList &rowIds)
{
    // Clearing the selection first is what makes the rows given the only ones selected. A RowID
    // that is not in the list fails the check with that id as the message.
    w->ListBox1->SetListIndex(-1);
    for (const QString &id : rowIds) {
        const int row = w->RowID2RowIndex(id);
        QVERIFY2(row >= 0, qPrintable(id));
        w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

} // namespace

// QTest runs the private slots in the order they are declared, with init and cleanup around each,
// so the steps below must stay in this order. PromptedFixture supplies m_prompts, m_folders and
// the set-up and tear-down calls.
class TestCollectorsRoad : public QObject, private PromptedFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void createsADatabase();
    void addsCoinsThroughTheEditor();
    void editLeavesTheAmountsAlone();
    void movesAWishToTheCollection();
    void recordsSearches();
    void worksOnTheRows();
    void exportsTheList();
    void importsIntoASecondDatabase();
    void printsTheCollection();
    void showsTheSearchChart();
    void changesThePreferences();
    void quitsAndStartsAgain();

private:
    QString path(const QString &name) const { return m_folders->path(name); }
    // The column argument may be any SQL expression, such as several columns joined with '|'. A
    // RowID with no coin yields "<no coin>" rather than an empty string, so a missing row cannot
    // pass for an empty value.
    QString coinField(const QString &rowId, const QString &column) const
    {
        return ShellTest::column(m_first, QStringLiteral("SELECT %1 FROM Coins WHERE RowID = ?").arg(column), {rowId})
            .value(0, QStringLiteral("<no coin>"));
    }
    QString setting(const QString &section, const QString &key) const
    {
        QString value;
        // The settings file is read anew on each call, so the result shows what has reached the
        // disk, not what is held in memory.
        iniClass(Startup::settingsFilePath()).GetPreference(section, key, value);
        return value;
    }
    // Looked up on every call, because quitsAndStartsAgain destroys the window and a new one takes
    // its place.
    Window1 *window() const { return Window1::instance(); }

    // The context object the modal handlers of a step are registered with. It is recreated in init
    // and reset in cleanup, so each step's handlers are bound to that step alone.
    std::unique_ptr<QObject> m_guard;
    QString m_first, m_second; // the collector's database, and the one imported into
    QString m_front, m_back;   // picture files
    // Later steps rely on these positions: 0 to 2 are the editor's coins, in the order they were
    // stored, and 3 is the coin moved from the wish list.
    QStringList m_coins;       // the editor's three coins, then the moved wish
    QString m_commaFile;       // the comma-separated export
    QColor m_altColour;        // chosen in the preferences
    QString m_renamed;         // category 5's new name
};

void TestCollectorsRoad::initTestCase()
{
    setUpPromptedTest();
    QVERIFY(QDir().mkpath(path(QStringLiteral("Documents"))));
    m_first = path(QStringLiteral("Documents/My Coins.rdb2"));
    m_second = path(QStringLiteral("Documents/Imported.rdb2"));
    m_front = path(QStringLiteral("front.png"));
    m_back = path(QStringLiteral("back.jpg"));
    // Two sizes and two formats, so that the later byte-for-byte comparison with the stored
    // pictures would catch a picture that was re-encoded or swapped between front and back.
    QVERIFY(halves(640, 480, Qt::red, Qt::blue).save(m_front, "PNG"));
    QVERIFY(halves(200, 300, Qt::green, Qt::black).save(m_back, "JPEG"));
}

void TestCollectorsRoad::cleanupTestCase()
{
    // The guard goes first so that no pending modal handler can run while the chart and the main
    // window are being closed.
    m_guard.reset();
    if (frmChart::exists())
        frmChart::closeShared();
    Window1::destroyInstance();
    tearDownPromptedTest();
}

void TestCollectorsRoad::init()
{
    m_guard = std::make_unique<QObject>();
}

void TestCollectorsRoad::cleanup()
{
    // Both results are taken before the prompts object is replaced, and the check comes last, so
    // the next step starts with fresh answers even when this step fails.
    m_guard.reset();
    // Every step uses the answers it scripted and meets no other dialog.
    const bool answered = m_prompts->allAnswered();
    const QString report = m_prompts->unexpected.join(QLatin1Char('\n')) +
                           QStringLiteral("\n%1 scripted answers unused").arg(m_prompts->pending());
    m_prompts.reset();
    m_prompts = std::make_unique<ScriptedPrompts>();
    QVERIFY2(answered, qPrintable(report));
}

// ------------------------------------------------------------ the road

void TestCollectorsRoad::createsADatabase()
{
    QStringList modals;
    // Scripts where the save prompt puts the new database; the dialog handler then picks the
    // choice that creates a new file.
    m_prompts->answerSaveFile(m_first);
    onNextModal(m_guard.get(), [&modals](QDialog *dialog) {
        modals << dialog->objectName();
        TestWidgets::clickButton(dialog, "PushButton1"); // create a new database
    });
    QVERIFY(App::instance()->Event_Open());
    QCOMPARE(modals, QStringList{"frmCreateDB"});
    QCOMPARE(Module1::CoinDB->databaseFile(), m_first);
    QCOMPARE(setting(QStringLiteral("Database"), QStringLiteral("Path")), m_first);
    // A newly created database comes with 73 categories.
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT count(*) FROM CoinCats")), QStringList{"73"});
    Window1 *w = window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    QCOMPARE(w->ListBox1->ListCount(), 0);
    QVERIFY(Module1::UseDollarSign);
}

void TestCollectorsRoad::addsCoinsThroughTheEditor()
{
    Window1 *w = window();
    // A mark, an apostrophe, a comma and a line break, so the exports below must escape or quote
    // each of them.
    const QString hardComments = QStringLiteral("O'Hara's \u00BB find, with a comma\nand a line break");
    bool acted = false;
    // All three coins are entered in one session of the editor, because its store button keeps the
    // editor open for the next coin.
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *e = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(e);
        QCOMPARE(e->windowTitle(), QStringLiteral("Add Coin(s)"));
        // The first coin with both pictures, chosen by a click on each box.
        m_prompts->answerOpenFile(m_front);
        QTest::mouseClick(e->Canvas1, Qt::LeftButton, {}, QPoint(30, 30));
        m_prompts->answerOpenFile(m_back);
        QTest::mouseClick(e->Canvas2, Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_VERIFY(!e->reading()); // each picture is read on a thread of its own
        QVERIFY(e->front().has && e->back().has);
        // The menu index is one less than the stored category: index 4 is stored as CatIndex 5,
        // index 1 as 2 and index 39 as 40.
        e->PopupMenu1->setCurrentIndex(4); // category 5
        e->EditField1->setText(QStringLiteral("1864"));
        // Typed with key clicks so the editor's own handling of input runs; the lowercase "p" is
        // stored as "P" and "au-50" as "AU-50".
        QTest::keyClicks(e->EditField2, QStringLiteral("p"));
        e->EditField3->setText(QStringLiteral("2"));
        QTest::keyClicks(e->EditField4, QStringLiteral("au-50"));
        // Grouped amounts are stored as plain numbers: "1,250.00" becomes 1250.0, "2,400" becomes
        // 2400.0 and "1,000,000" becomes 1000000.0.
        e->EditField5->setText(QStringLiteral("1,250.00"));
        e->EditField7->setText(QStringLiteral("2,400"));
        e->EditField6->setPlainText(QStringLiteral("Large motto"));
        e->PushButton1->click();
        QVERIFY(e->coinStored());
        m_coins << e->storedRowID();
        // The second: an apostrophe, a mark, a comma and a line break in its comments.
        e->PopupMenu1->setCurrentIndex(1);
        e->EditField1->setText(QStringLiteral("1909"));
        e->EditField2->setText(QStringLiteral("S"));
        e->EditField3->setText(QStringLiteral("1"));
        e->EditField4->setText(QStringLiteral("VF, CLEANED"));
        e->EditField5->setText(QStringLiteral("12.50"));
        e->EditField7->setText(QStringLiteral("20"));
        e->EditField6->setPlainText(hardComments);
        e->PushButton1->click();
        // A RowID different from the previous one shows the second store added a new coin rather
        // than overwriting the first.
        QVERIFY(e->coinStored() && e->storedRowID() != m_coins.last());
        m_coins << e->storedRowID();
        // The third: separators, quotes and accents where they are allowed.
        e->PopupMenu1->setCurrentIndex(39);
        e->EditField1->setText(QStringLiteral("1928"));
        e->EditField2->setText(QStringLiteral("W,"));
        e->EditField3->setText(QStringLiteral("3"));
        e->EditField4->setText(QStringLiteral("\"GEM\" BU"));
        e->EditField5->setText(QStringLiteral("0.75"));
        e->EditField7->setText(QStringLiteral("1,000,000"));
        e->EditField6->setPlainText(QStringLiteral("Caf\u00e9 \u00bb M\u00fcnze; na\u00efve\ttab"));
        e->PushButton1->click();
        QVERIFY(e->coinStored() && e->storedRowID() != m_coins.last());
        m_coins << e->storedRowID();
        e->PushButton2->click(); // Close
        acted = true;
    });
    // In the collection view this button opens the coin editor.
    w->BevelButton2->click();
    QVERIFY(acted);
    QVERIFY(!frmAddCoin::exists());

    QCOMPARE(m_coins.size(), 3);
    const QString stored = QStringLiteral("CatIndex || '|' || Year || '|' || Mint || '|' || Quantity || '|' || Grade "
                                          "|| '|' || Cost || '|' || EstValue || '|' || Comments");
    QCOMPARE(coinField(m_coins.at(0), stored), QStringLiteral("5|1864|P|2|AU-50|1250.0|2400.0|Large motto"));
    QCOMPARE(coinField(m_coins.at(1), stored), QStringLiteral("2|1909|S|1|VF, CLEANED|12.5|20.0|") + hardComments);
    QCOMPARE(coinField(m_coins.at(2), stored),
             QStringLiteral("40|1928|W,|3|\"GEM\" BU|0.75|1000000.0|Caf\u00e9 \u00bb M\u00fcnze; na\u00efve\ttab"));
    // The pictures of the first coin, as chosen; none on the others.
    QCOMPARE(coinField(m_coins.at(0), QStringLiteral("PhotoFront || PhotoBack")), QStringLiteral("11"));
    QFile front(m_front);
    QVERIFY(front.open(QIODevice::ReadOnly));
    // The large pictures are stored as the chosen files' bytes, unchanged.
    QCOMPARE(CoinPictures::pictureBytes(coinField(m_coins.at(0), C::pBigFront)), front.readAll());
    QFile back(m_back);
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(CoinPictures::pictureBytes(coinField(m_coins.at(0), C::pBigBack)), back.readAll());
    for (int i = 1; i < 3; ++i)
        QCOMPARE(coinField(m_coins.at(i), QStringLiteral("PhotoFront || PhotoBack")), QStringLiteral("00"));
    // On screen, in category order.
    QCOMPARE(w->ListBox1->ListCount(), 3);
    // The list is sorted by category, so coin 1 (category 2) comes first, coin 0 (category 5)
    // second and coin 2 (category 40) last.
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_coins.at(1));
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Comments), hardComments);
    // With the dollar sign in use, the stored 1250.0 is shown as "$1,250.00".
    QCOMPARE(w->ListBox1->Cell(1, MainListModel::Cost), QStringLiteral("$1,250.00"));
}

void TestCollectorsRoad::editLeavesTheAmountsAlone()
{
    Window1 *w = window();
    const QString id = m_coins.at(0);
    // quote() shows the stored type as well as the value, so a form that re-saved the amounts from
    // their shown text, even as equal numbers, would change this string.
    const QString amounts = QStringLiteral("quote(Cost) || '|' || quote(EstValue)");
    const QString before = coinField(id, amounts);
    const QString comments = coinField(id, C::Comments);
    w->ListBox1->SetListIndex(w->RowID2RowIndex(id));
    bool edited = false;
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *e = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(e);
        QCOMPARE(e->EditField1->text(), QStringLiteral("1864"));
        // Only the digits are checked, not how the field formats the amount.
        QVERIFY2(e->EditField5->text().contains(QLatin1String("1250")), qPrintable(e->EditField5->text()));
        QVERIFY(e->front().has && e->back().has);
        e->EditField4->setText(QStringLiteral("AU-55"));
        e->PushButton1->click(); // Save
        edited = true;
    });
    // The context-menu action opens the editor on the selected row, and the dialog may appear
    // after the call returns, hence the waits below.
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Row"));
    QTRY_VERIFY(edited);
    QTRY_VERIFY(!frmAddCoin::exists());
    QCOMPARE(coinField(id, C::Grade), QStringLiteral("AU-55"));
    QCOMPARE(coinField(id, amounts), before);
    QCOMPARE(coinField(id, C::Comments), comments);
    // The edit must keep both pictures, although only the grade was touched.
    QCOMPARE(coinField(id, QStringLiteral("PhotoFront || PhotoBack")), QStringLiteral("11"));
    QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(id), MainListModel::Grade), QStringLiteral("AU-55"));
}

void TestCollectorsRoad::movesAWishToTheCollection()
{
    Window1 *w = window();
    chooseMenuItem(w, QStringLiteral("mnuViewWishList"));
    QCOMPARE(Module1::gViewType, int(ViewType::WishList));
    const QString wish = QStringLiteral("full bands, \"FB\" \u00bb");
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmAddCoinWishList *>(dialog);
        QVERIFY(d);
        // Menu index 6 is stored as category 7, and the typed "d" is stored as "D".
        d->PopupMenu1->setCurrentIndex(6); // category 7
        d->EditField1->setText(QStringLiteral("1916"));
        QTest::keyClicks(d->EditField2, QStringLiteral("d"));
        d->EditField6->setPlainText(wish);
        d->PushButton1->click(); // Add: the dialog stays for the next
        QVERIFY(d->isVisible());
        d->PushButton2->click(); // Close
    });
    w->BevelButton2->click();
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT CatIndex || '|' || Year || '|' || Mint || '|' || "
                                                       "Comments FROM WishList")),
             QStringList{QStringLiteral("7|1916|D|") + wish});
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->Cell(0, MainListModel::Comments), wish);

    w->ListBox1->SetListIndex(0);
    // Confirms the move before the editor opens, filled in from the wish.
    m_prompts->answerConfirm(ConfirmResult::Action);
    QString moved;
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *e = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(e);
        QCOMPARE(e->EditField1->text(), QStringLiteral("1916"));
        QCOMPARE(e->EditField6->toPlainText(), wish);
        // The editor is given the values a wish does not have; "ms-65" is stored as "MS-65" and
        // "150" as 150.0.
        QTest::keyClicks(e->EditField4, QStringLiteral("ms-65"));
        e->EditField5->setText(QStringLiteral("150"));
        e->PushButton1->click();
        moved = e->storedRowID();
    });
    w->ListBox1_ContextualMenuAction(QStringLiteral("Move to Collection"));
    QVERIFY(!moved.isEmpty());
    m_coins << moved;
    // The move deletes the wish, so the wish list view is left empty.
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT count(*) FROM WishList")), QStringList{"0"});
    QCOMPARE(coinField(moved, QStringLiteral("CatIndex || '|' || Year || '|' || Mint || '|' || Grade || '|' || Cost "
                                             "|| '|' || Comments")),
             QStringLiteral("7|1916|D|MS-65|150.0|") + wish);
    QCOMPARE(w->ListBox1->ListCount(), 0);
}

void TestCollectorsRoad::recordsSearches()
{
    Window1 *w = window();
    chooseMenuItem(w, QStringLiteral("mnuViewSearch"));
    QCOMPARE(Module1::gViewType, int(ViewType::Searches));
    onNextModal(m_guard.get(), [](QDialog *dialog) {
        auto *d = qobject_cast<frmAddSearch *>(dialog);
        QVERIFY(d);
        const QList<QStringList> searches{{"Bank roll, O'Hara's", "50", "2"}, {"Jar \u00bb pennies", "200", "1"}};
        for (const QStringList &s : searches) {
            d->EditField1->setText(s.at(0));
            d->EditField2->setText(s.at(1));
            d->EditField3->setText(s.at(2));
            // Unlike the coin editor, this popup's index is stored as CoinType unchanged: index 3
            // gives CoinType 3.
            d->PopupMenu1->setCurrentIndex(3);
            d->PushButton1->click(); // Add
        }
        d->PushButton2->click(); // Close
    });
    w->BevelButton2->click();
    const QString searches = QStringLiteral("SELECT Description || '|' || Searched || '|' || Found || '|' || CoinType "
                                            "FROM SearchStats ORDER BY Description");
    // Searched is stored as a real number ("50.0"), Found as an integer ("2").
    QCOMPARE(ShellTest::column(m_first, searches),
             (QStringList{"Bank roll, O'Hara's|50.0|2|3", "Jar \u00bb pennies|200.0|1|3"}));
    QCOMPARE(w->ListBox1->ListCount(), 2);

    // Both searches of the coin type searched 25 more.
    onNextModal(m_guard.get(), [](QDialog *dialog) {
        auto *d = qobject_cast<frmIncCoinSearch *>(dialog);
        QVERIFY(d);
        d->PopupMenu1->setCurrentIndex(3);
        // Selecting all first makes the typed "25" replace the field's content instead of adding
        // to it.
        d->EditField1->selectAll();
        QTest::keyClicks(d->EditField1, QStringLiteral("25"));
        d->PushButton2->click();
    });
    w->BevelButton3->click();
    // Each search of CoinType 3 gains 25 searched: 50 becomes 75 and 200 becomes 225. Found is
    // unchanged.
    QCOMPARE(ShellTest::column(m_first, searches),
             (QStringList{"Bank roll, O'Hara's|75.0|2|3", "Jar \u00bb pennies|225.0|1|3"}));
    QStringList shown;
    for (int r = 0; r < w->ListBox1->ListCount(); ++r)
        shown << w->ListBox1->Cell(r, MainListModel::Description) + QLatin1Char('|') +
                     w->ListBox1->Cell(r, MainListModel::Searched);
    // Sorted because the test does not depend on the order of the rows in the list.
    shown.sort();
    QCOMPARE(shown, (QStringList{"Bank roll, O'Hara's|75", "Jar \u00bb pennies|225"}));

    // Three more coins found in the bank roll, added with the "+" of its editor.
    auto bankRoll = [w] {
        for (int r = 0; r < w->ListBox1->ListCount(); ++r)
            if (w->ListBox1->Cell(r, MainListModel::Description) == QLatin1String("Bank roll, O'Hara's"))
                return r;
        return -1;
    };
    QVERIFY(bankRoll() >= 0);
    w->ListBox1->SetListIndex(bankRoll());
    bool saved = false;
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmAddSearch *>(dialog);
        QVERIFY(d);
        QCOMPARE(d->EditField3->text(), QStringLiteral("2"));
        bool added = false;
        // The handler for the "+" dialog is registered before its button is clicked, inside the
        // outer handler, since it opens on top of the search editor.
        onNextModal(m_guard.get(), [&added](QDialog *plus) {
            QCOMPARE(plus->objectName(), QStringLiteral("frmSearchPlus"));
            plus->findChild<QLineEdit *>(QStringLiteral("EditField1"))->setText(QStringLiteral("3"));
            plus->findChild<QPushButton *>(QStringLiteral("PushButton2"))->click();
            added = true;
        });
        d->PushButton3->click();
        QVERIFY(added);
        // The three found are added to the two already there: 2 + 3 = 5. Searched stays at 75.
        QCOMPARE(d->EditField3->text(), QStringLiteral("5"));
        d->PushButton1->click(); // Save
        saved = true;
    });
    w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Row"));
    QTRY_VERIFY(saved);
    QTRY_VERIFY(!frmAddSearch::exists());
    QCOMPARE(ShellTest::column(m_first, searches),
             (QStringList{"Bank roll, O'Hara's|75.0|5|3", "Jar \u00bb pennies|225.0|1|3"}));
    QVERIFY(bankRoll() >= 0);
    QCOMPARE(w->ListBox1->Cell(bankRoll(), MainListModel::Found), QStringLiteral("5"));
}

void TestCollectorsRoad::worksOnTheRows()
{
    Window1 *w = window();
    chooseMenuItem(w, QStringLiteral("mnuViewCollection"));
    // Back in the collection view: the editor's three coins and the one moved from the wish list.
    QCOMPARE(w->ListBox1->ListCount(), 4);

    // Hide one coin, then show every coin again.
    selectCoins(w, {m_coins.at(2)});
    chooseMenuItem(w, QStringLiteral("mnuHideSelection"));
    QCOMPARE(w->ListBox1->ListCount(), 3);
    QCOMPARE(w->RowID2RowIndex(m_coins.at(2)), -1);
    // Hiding removes the coin from the list only; the database still holds all four.
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"4"});
    chooseMenuItem(w, QStringLiteral("mnuUnhideAll"));
    QCOMPARE(w->ListBox1->ListCount(), 4);
    QVERIFY(w->RowID2RowIndex(m_coins.at(2)) >= 0);

    // Two coins get a row colour of their own.
    selectCoins(w, {m_coins.at(0), m_coins.at(2)});
    m_prompts->answerColor(QColor(200, 30, 90));
    chooseMenuItem(w, QStringLiteral("mnuSelectionRowColor"));
    // The colour is stored as text of its three components, "200,30,90", on each selected coin.
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT RowID FROM Coins WHERE rowColor = '200,30,90'")).size(),
             2);
    QCOMPARE(coinField(m_coins.at(0), C::rowColor), QStringLiteral("200,30,90"));
    QCOMPARE(coinField(m_coins.at(2), C::rowColor), QStringLiteral("200,30,90"));
    // Tag 1 is set when a row is painted, so a repaint is forced and the checks wait for it.
    w->ListBox1->viewport()->update();
    QTRY_COMPARE(w->ListBox1->CellTag(w->RowID2RowIndex(m_coins.at(0)), 1), QStringLiteral("200,30,90"));
    QTRY_COMPARE(w->ListBox1->CellTag(w->RowID2RowIndex(m_coins.at(2)), 1), QStringLiteral("200,30,90"));

    // The third coin moves to category 10.
    selectCoins(w, {m_coins.at(2)});
    // Confirms the change of type, whose dialog is scripted by the handler below.
    m_prompts->answerConfirm(ConfirmResult::Action);
    onNextModal(m_guard.get(), [](QDialog *dialog) {
        auto *d = qobject_cast<frmChangeType *>(dialog);
        QVERIFY(d);
        // Menu index 9 is stored as CatIndex 10; the coin keeps the row colour it was given above.
        d->PopupMenu1->setCurrentIndex(9);
        d->PushButton2->click();
    });
    chooseMenuItem(w, QStringLiteral("mnuChangeType"));
    QCOMPARE(coinField(m_coins.at(2), C::CatIndex), QStringLiteral("10"));
    QCOMPARE(coinField(m_coins.at(2), C::rowColor), QStringLiteral("200,30,90"));
    QCOMPARE(w->ListBox1->ListCount(), 4);
    // Column 0 shows the category name, taken from gCoinTypes by CatIndex.
    QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(m_coins.at(2)), 0), Module1::gCoinTypes.at(10));
}

void TestCollectorsRoad::exportsTheList()
{
    Window1 *w = window();
    QCOMPARE(w->ListBox1->ListCount(), 4);
    struct Kind {
        int row;
        QString typed, separator, file;
        QByteArray comments; // the second coin's comments as written
    };
    // Row 0 chooses a comma and row 1 a tab; the typed " ; " is trimmed to ";". With the comma as
    // separator, the commas inside the comments are written as semicolons. With any separator, the
    // comments are quoted, their line break kept, and the » written as its UTF-8 bytes.
    const QList<Kind> kinds{
        {0, "", ",", "comma.csv", "\"O'Hara's \xc2\xbb find; with a comma\nand a line break\","},
        {1, "", "\t", "tab.csv", "\"O'Hara's \xc2\xbb find, with a comma\nand a line break\"\t"},
        {2, " ; ", ";", "semicolon.csv", "\"O'Hara's \xc2\xbb find, with a comma\nand a line break\";"},
    };
    for (const Kind &kind : kinds) {
        const QString file = path(kind.file);
        m_prompts->answerSaveFile(file);
        onNextModal(m_guard.get(),
                    [kind](QDialog *dialog) { WindowSteps::chooseSeparator(dialog, kind.row, kind.typed); });
        chooseMenuItem(w, QStringLiteral("mnuExport"));
        // The chosen separator is remembered in gSep after the export.
        QCOMPARE(Module1::gSep, kind.separator);
        const QByteArray written = TestFiles::readBytes(file);
        // The file must be byte for byte what ListExport::build makes from the current list, so
        // the menu path adds nothing of its own.
        QCOMPARE(written, ListExport::build(ListExport::Format::Csv, w->listSnapshot(), kind.separator));
        QVERIFY2(written.contains(kind.comments), written.constData());
        // Four carriage returns; the line break inside the comments adds none, since it is written
        // as a bare "\n".
        QCOMPARE(written.count('\r'), 4);
    }
    // The comma file is kept for the import into the second database.
    m_commaFile = path(QStringLiteral("comma.csv"));

    m_prompts->answerSaveFile(path(QStringLiteral("list.html")));
    // The HTML and text exports ask for no separator, so a save answer is all they need.
    chooseMenuItem(w, QStringLiteral("mnuExportHTML"));
    const QByteArray page = TestFiles::readBytes(path(QStringLiteral("list.html")));
    QCOMPARE(page, ListExport::build(ListExport::Format::Html, w->listSnapshot(), QString()));
    // In HTML the » is written as the entity &#187;, and the line break is kept.
    QVERIFY(page.contains("<TD>O'Hara's &#187; find, with a comma\nand a line break<TR>"));
    // Five rows: one more than the four coins.
    QCOMPARE(page.count("<TR>"), 5);

    m_prompts->answerSaveFile(path(QStringLiteral("list.txt")));
    chooseMenuItem(w, QStringLiteral("mnuExportText"));
    const QByteArray text = TestFiles::readBytes(path(QStringLiteral("list.txt")));
    QCOMPARE(text, ListExport::build(ListExport::Format::Text, w->listSnapshot(), QString()));
    // The text export separates the columns with two spaces and shows the grade changed in the
    // edit step.
    QVERIFY(text.contains("1864  P  2  AU-55  $1,250.00  $2,400.00  Large motto\n"));
    // Fresh prompts at the start of the step, so five calls means the five save prompts answered
    // here and no other prompt.
    QCOMPARE(m_prompts->calls.size(), 5);
}

void TestCollectorsRoad::importsIntoASecondDatabase()
{
    Window1 *w = window();
    // The columns as they come back: with the comma as separator the
    // comments' commas were written as semicolons.
    QStringList expected;
    // The expected columns are read from the first database before it is closed.
    for (const QString &coin : exchangedColumns(m_first)) {
        QStringList fields = coin.split(Sep);
        // Field 5 is Comments, the only column whose commas the comma export turns into
        // semicolons.
        fields[5].replace(QLatin1Char(','), QLatin1Char(';'));
        expected << fields.join(Sep);
    }
    std::sort(expected.begin(), expected.end());

    // A second, new database.
    m_prompts->answerSaveFile(m_second);
    onNextModal(m_guard.get(), [](QDialog *dialog) { TestWidgets::clickButton(dialog, "PushButton1"); });
    chooseMenuItem(w, QStringLiteral("mnuNewOpenCoinDB"));
    // Clears any quit request left by the switch of database, so the test run goes on.
    ShellTest::clearQuitRequest();
    QCOMPARE(Module1::CoinDB->databaseFile(), m_second);
    QTRY_VERIFY(w->isVisible());
    QCOMPARE(w->ListBox1->ListCount(), 0);

    // The comma-separated file into it, every column from its field.
    bool imported = false;
    onNextModal(m_guard.get(), [&](QDialog *dialog) {
        auto *d = qobject_cast<frmImport *>(dialog);
        QVERIFY(d);
        WindowSteps::readImportFile(*m_prompts, d, m_commaFile);
        QCOMPARE(d->PopupMenu2->count(), 9); // eight fields and "<None>"
        // Category 3 is given to every imported coin, which is why the check below finds only
        // CatIndex 3. Each other popup picks a field by its position in the file, with 0 for
        // "<None>".
        d->PopupMenu1->setCurrentIndex(2);   // category 3
        d->PopupMenu2->setCurrentIndex(1);   // Year
        d->PopupMenu3->setCurrentIndex(2);   // Mint
        d->PopupMenu4->setCurrentIndex(4);   // Grade
        d->PopupMenu5->setCurrentIndex(5);   // Cost
        d->PopupMenu6->setCurrentIndex(6);   // Value
        d->PopupMenu7->setCurrentIndex(7);   // Comments
        d->PopupMenu8->setCurrentIndex(3);   // Quantity
        // The same button starts the import and, once "Importing Done." is shown, closes the
        // dialog.
        QTest::mouseClick(d->PushButton2, Qt::LeftButton);
        QTRY_COMPARE(d->StaticText10->text(), QStringLiteral("Importing Done."));
        QCOMPARE(d->run()->stored(), 4);
        QTest::mouseClick(d->PushButton2, Qt::LeftButton); // Done
        imported = true;
    });
    chooseMenuItem(w, QStringLiteral("mnuImportCoins"));
    QVERIFY(imported);
    QCOMPARE(w->ListBox1->ListCount(), 4);
    // Only the exchanged columns are compared, since categories and pictures do not travel through
    // the list export.
    QCOMPARE(exchangedColumns(m_second), expected);
    QCOMPARE(ShellTest::column(m_second, QStringLiteral("SELECT DISTINCT CatIndex FROM Coins")), QStringList{"3"});

    // Back to the collector's own database.
    m_prompts->answerOpenFile(m_first);
    // This choice opens an existing database, picked with the scripted open-file answer.
    onNextModal(m_guard.get(), [](QDialog *dialog) { TestWidgets::clickButton(dialog, "PushButton3"); });
    chooseMenuItem(w, QStringLiteral("mnuNewOpenCoinDB"));
    ShellTest::clearQuitRequest();
    QCOMPARE(Module1::CoinDB->databaseFile(), m_first);
    // Reopening the first database also writes its path back to the settings, so the restart in
    // the last step opens it.
    QCOMPARE(setting(QStringLiteral("Database"), QStringLiteral("Path")), m_first);
    QTRY_VERIFY(w->isVisible());
    QCOMPARE(w->ListBox1->ListCount(), 4);
    QVERIFY(w->RowID2RowIndex(m_coins.at(0)) >= 0);
}

void TestCollectorsRoad::printsTheCollection()
{
    Window1 *w = window();
    const QString pdf = path(QStringLiteral("collection.pdf"));
    // Scripts the printer to write into this PDF; the page-setup and print dialogs are then
    // accepted.
    WindowSteps::printToPdf(*m_prompts, pdf);
    m_prompts->answerPageSetup(true);
    m_prompts->answerPrint(true);
    chooseMenuItem(w, QStringLiteral("mnuPrintList"));
    // Just the page-setup and print prompts.
    QCOMPARE(m_prompts->calls.size(), 2);
    QCOMPARE(pdfPages(pdf), 1); // four coins: one page
    QCOMPARE(w->ListBox1->ListCount(), 4);
    // Printing leaves the list and its view as they were.
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
}

void TestCollectorsRoad::showsTheSearchChart()
{
    Window1 *w = window();
    chooseMenuItem(w, QStringLiteral("mnuViewSearch"));
    // The chart is built from the search view, which is shown first.
    chooseMenuItem(w, QStringLiteral("mnuSearchChart"));
    QVERIFY(frmChart::exists());
    frmChart *chart = frmChart::instance();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    // The chart may fill in after it is shown, hence the waits for the bar chart and its two
    // values.
    QTRY_VERIFY(chart->barchart != nullptr);
    QTRY_COMPARE(chart->barchart->values.size(), 2);
    // One bar a search in list order, as high as its share of finds.
    QStringList tags, percents, shares, bars;
    for (int r = 0; r < w->ListBox1->ListCount(); ++r) {
        tags << w->ListBox1->Cell(r, MainListModel::Description);
        percents << w->ListBox1->Cell(r, MainListModel::Percent);
        // Each bar is expected to equal Val of the row's percent cell times 100, in list row
        // order.
        shares << QString::number(Module1::Val(w->ListBox1->Cell(r, MainListModel::Percent)) * 100);
    }
    for (const double v : chart->barchart->values)
        bars << QString::number(v);
    QCOMPARE(chart->barchart->yTag, tags);
    QCOMPARE(bars, shares);
    percents.sort();
    // Three decimals, with no leading zero below one: 5 found of 75 searched is 6.667%, and 1 of
    // 225 is .444%.
    QCOMPARE(percents, (QStringList{".444%", "6.667%"})); // 1 of 225 and 5 of 75 searched
    // Leaving the searches closes it.
    chooseMenuItem(w, QStringLiteral("mnuViewCollection"));
    // Either the chart is closed or it is hidden.
    QTRY_VERIFY(!frmChart::exists() || !frmChart::instance()->isVisible());
}

void TestCollectorsRoad::changesThePreferences()
{
    Window1 *w = window();
    m_altColour = QColor(200, 100, 50);
    m_renamed = QStringLiteral("Two Cents 'shield' \u00bb");
    m_prompts->answerColor(m_altColour);
    onNextModal(m_guard.get(), [this](QDialog *dialog) {
        auto *d = qobject_cast<frmPrefs *>(dialog);
        QVERIFY(d);
        // Clicking the colour box asks for a colour, answered with m_altColour scripted above.
        QTest::mouseClick(d->Rectangle1, Qt::LeftButton);
        QCOMPARE(d->Rectangle1->color(), m_altColour);
        d->TabPanel1->setCurrentIndex(1);
        // Row 4 on the categories tab is CatIndex 5, renamed with PushButton4.
        d->ListBox1->setCurrentRow(4);
        d->EditField1->setText(m_renamed);
        d->PushButton4->click();
        d->TabPanel1->setCurrentIndex(2);
        // On the groups tab, PushButton7 adds the group typed here; checking row 4 and PushButton8
        // give it category 5.
        QTest::keyClicks(d->EditField2, QStringLiteral("Shields, \"old\""));
        d->PushButton7->click();
        WindowSteps::clickCheckBox(d->ListBox2, 4);
        d->PushButton8->click();
        QTest::mouseClick(d->PushButton1, Qt::LeftButton); // Save and Close
    });
    chooseMenuItem(w, QStringLiteral("mnuPrefs"));
    QVERIFY(!frmPrefs::exists());
    QCOMPARE(Module1::AltGridColor, m_altColour);
    // The colour is saved as the hex of its components: 200, 100, 50 gives C8, 64, 32.
    QCOMPARE(setting(QStringLiteral("Color"), QStringLiteral("AltGrid")), QStringLiteral("C86432"));
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT CatName FROM CoinCats WHERE CatIndex = 5")),
             QStringList{m_renamed});
    QCOMPARE(ShellTest::column(m_first, QStringLiteral("SELECT grpName || '|' || grpCats FROM Groupings")),
             QStringList{QStringLiteral("Shields, \"old\"|4\u00bb")});
    QCOMPARE(Module1::gCoinTypes.at(5), m_renamed);
    // The new group is added as the last entry of the main window's filter.
    QCOMPARE(w->PopupMenu1->itemText(w->PopupMenu1->count() - 1), QStringLiteral("Group - Shields, \"old\""));
    QCOMPARE(w->ListBox1->Cell(w->RowID2RowIndex(m_coins.at(0)), 0), m_renamed);
    // The new group lists the coins of its category alone.
    w->PopupMenu1->setCurrentIndex(w->PopupMenu1->count() - 1);
    // Filtering on the group leaves only coin 0, the one coin in category 5.
    QCOMPARE(w->ListBox1->ListCount(), 1);
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_coins.at(0));
    // Entry 0 shows the four coins again.
    w->PopupMenu1->setCurrentIndex(0);
    QCOMPARE(w->ListBox1->ListCount(), 4);
}

void TestCollectorsRoad::quitsAndStartsAgain()
{
    Window1 *w = window();
    // Everything checked after the restart is captured while the first run is still up.
    const QStringList held = everything(m_first);
    QCOMPARE(held.count(QStringLiteral("--")), 4);
    const QStringList shown = shownList(w->ListBox1);
    QStringList filterRows = TestWidgets::rowsOf(w->PopupMenu1);
    const QRect frame = w->geometry();
    const QString widths = w->ListBox1->ColumnWidths();
    const bool pictures = w->CheckBox1->isChecked();

    // File > Quit closes every window; the main window saves its place.
    MenuBar1::instance()->item(QStringLiteral("FileQuit"))->trigger();
    QTRY_VERIFY(!w->isVisible());
    ShellTest::clearQuitRequest();
    // The window width saved at quit equals the width the frame had just before.
    QCOMPARE(setting(QStringLiteral("Window"), QStringLiteral("Width")), QString::number(frame.width()));
    // The settings are read after the quit, so the restart must leave the file byte for byte as it
    // is.
    const QByteArray settings = TestFiles::readBytes(Startup::settingsFilePath());

    // A new start: nothing of the old run is left in memory.
    Window1::destroyInstance();
    // Drops the window and the global state, so every value below has to come back from the
    // database and the settings.
    Module1::ResetGlobals();
    QStringList modals;
    // Any dialog that appears is recorded and rejected. None is expected, because the settings
    // already point to an existing database.
    onNextModal(m_guard.get(), [&modals](QDialog *dialog) {
        modals << dialog->objectName();
        dialog->reject();
    });
    QVERIFY(App::instance()->Event_Open());
    w = window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(modals, QStringList{});
    QCOMPARE(Module1::CoinDB->databaseFile(), m_first);
    QCOMPARE(Module1::AltGridColor, m_altColour);
    QVERIFY(Module1::UseDollarSign);
    QCOMPARE(Module1::gCoinTypes.at(5), m_renamed);
    QCOMPARE(TestWidgets::rowsOf(w->PopupMenu1), filterRows);
    QCOMPARE(w->geometry(), frame);
    QCOMPARE(w->ListBox1->ColumnWidths(), widths);
    QCOMPARE(w->CheckBox1->isChecked(), pictures);
    QCOMPARE(Module1::gViewType, int(ViewType::Collection));
    // The list as it was shown, colours included once painted.
    w->ListBox1->viewport()->update();
    QTRY_COMPARE(shownList(w->ListBox1), shown);
    // The first coin's thumbnails shown again, as the editor stored them.
    const QString id = m_coins.at(0);
    // The stored thumbnails are decoded, to compare against what the main window shows.
    const QImage front = CoinPictures::readPicture(CoinPictures::pictureBytes(coinField(id, C::PhotoFrontvc)));
    const QImage back = CoinPictures::readPicture(CoinPictures::pictureBytes(coinField(id, C::PhotoBackvc)));
    QVERIFY(!front.isNull() && !back.isNull());
    // Thumbnails load after the window is shown, so the coin's entry is waited for.
    QTRY_VERIFY(w->RowID2PhotoIndex(id) >= 0);
    auto shownSide = [w, &id](bool frontSide) {
        const cPictClass &entry = w->myPicts().at(w->RowID2PhotoIndex(id));
        // Both sides are converted to one format, so only the pixels are compared, not how each
        // image is held.
        return (frontSide ? entry.FrontPicture : entry.BackPicture).convertToFormat(QImage::Format_RGB32);
    };
    QTRY_COMPARE(shownSide(true), front.convertToFormat(QImage::Format_RGB32));
    QTRY_COMPARE(shownSide(false), back.convertToFormat(QImage::Format_RGB32));
    // Every value where it was, and the settings as the quit left them.
    QCOMPARE(everything(m_first), held);
    QCOMPARE(TestFiles::readBytes(Startup::settingsFilePath()), settings);
}

int main(int argc, char **argv)
{
    // File types are set up before the application object is made, and the main window is attached
    // to it before the steps run.
    FileTypes::_Initialize();
    App app(argc, argv);
    Window1::attachToApp();
    TestCollectorsRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_collectorsroad.moc"
