// The list commands without widgets: the contextual menu per view,
// selection and column, the chosen item's command, the coin summary, the
// row-colour text and the searched-count increase.
#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "listcommands/ListCommands.h"
#include "tests/support/TestDatabases.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ListCommands;

// The cases are grouped by the function under test: menu items, the command named by an item, cell
// writes, colour text, the summary, the delete question and the increase of the searched count.
class TestListCommands : public QObject {
    Q_OBJECT
private slots:
    void contextMenu_data();
    void contextMenu();
    void chosenItemNamesItsCommand_data();
    void chosenItemNamesItsCommand();
    void cellWrite_data();
    void cellWrite();
    void rowColorText_data();
    void rowColorText();
    void summary_data();
    void summary();
    void deleteQuestionFollowsTheView();
    void increaseSearched_data();
    void increaseSearched();
    void increaseSearchedIsAllOrNothing();
};

void TestListCommands::contextMenu_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("items");
    const QStringList pics{"Edit Row",           "Edit Cell",        "Hide", "-", "Delete", "-",
                           "View Front Picture", "View Back Picture"};
    // picsNoCell is the full menu for a row with pictures, minus "Edit Cell" at index 1. It is
    // used for the columns that cannot be edited.
    QStringList picsNoCell = pics;
    picsNoCell.removeAt(1);
    // clang-format off
    QTest::newRow("list disabled: no menu") << false << 1 << true << true << 1 << QStringList();
    // With nothing selected, only the view's add item is offered. The search view says "Add New
    // Search", and the two coin views say "Add New Coin".
    QTest::newRow("collection, nothing selected") << true << 1 << false << true << 1 << QStringList{"Add New Coin"};
    QTest::newRow("wish list, nothing selected") << true << 2 << false << false << 1 << QStringList{"Add New Coin"};
    QTest::newRow("searches, nothing selected") << true << 3 << false << false << 1 << QStringList{"Add New Search"};
    // In the collection with pictures, Year, Comments and Value can be edited. Category, both
    // picture cells and a negative column cannot.
    QTest::newRow("collection with pictures, year") << true << 1 << true << true << 1 << pics;
    QTest::newRow("collection with pictures, comments") << true << 1 << true << true << 9 << pics;
    QTest::newRow("collection with pictures, value") << true << 1 << true << true << 6 << pics;
    QTest::newRow("collection with pictures, category") << true << 1 << true << true << 0 << picsNoCell;
    QTest::newRow("collection with pictures, front picture") << true << 1 << true << true << 7 << picsNoCell;
    QTest::newRow("collection with pictures, back picture") << true << 1 << true << true << 8 << picsNoCell;
    QTest::newRow("collection with pictures, column below 0") << true << 1 << true << true << -1 << picsNoCell;
    // Without pictures, the picture items and the separator in front of them are left out.
    QTest::newRow("collection without pictures, cost") << true << 1 << true << false << 5 << QStringList{"Edit Row", "Edit Cell", "Hide", "-", "Delete"};
    QTest::newRow("collection without pictures, category") << true << 1 << true << false << 0 << QStringList{"Edit Row", "Hide", "-", "Delete"};
    // The wish list puts "Move to Collection" between two separators, ahead of "Delete".
    QTest::newRow("wish list, mint") << true << 2 << true << false << 2 << QStringList{"Edit Row",           "Edit Cell", "Hide",  "-", "Move to Collection", "-",         "Delete"};
    QTest::newRow("wish list, quantity column (hidden there)") << true << 2 << true << false << 3 << QStringList{"Edit Row", "Hide", "-", "Move to Collection", "-", "Delete"};
    // In the searches view, Description and Found can be edited, while Percent and a column number
    // far past the last cannot.
    QTest::newRow("searches, description") << true << 3 << true << false << 0 << QStringList{"Edit Row", "Edit Cell", "Hide", "-", "Delete"};
    QTest::newRow("searches, found") << true << 3 << true << false << 2 << QStringList{"Edit Row", "Edit Cell", "Hide", "-", "Delete"};
    QTest::newRow("searches, percent") << true << 3 << true << false << 3 << QStringList{"Edit Row", "Hide", "-", "Delete"};
    QTest::newRow("searches, huge column") << true << 3 << true << false << 1000000 << QStringList{"Edit Row", "Hide", "-", "Delete"};
    // clang-format on
}

void TestListCommands::contextMenu()
{
    QFETCH(bool, enabled);
    QFETCH(int, view);
    QFETCH(bool, selected);
    QFETCH(bool, pictures);
    QFETCH(int, column);
    QFETCH(QStringList, items);
    // Only the fields set below are given values; every other field of MenuState keeps its
    // default.
    MenuState s;
    s.listEnabled = enabled;
    s.view = view;
    s.rowSelected = selected;
    s.picturesShown = pictures;
    s.clickedColumn = column;
    QCOMPARE(contextMenuItems(s), items);
}

void TestListCommands::chosenItemNamesItsCommand_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("command");
    // clang-format off
    QTest::newRow("as shown") << "Move to Collection" << "Move to Collection";
    // commandOf matches a menu item's text without regard to letter case and returns the item's
    // own spelling.
    QTest::newRow("other letter case") << "DELETE" << "Delete";
    QTest::newRow("lower case") << "edit cell" << "Edit Cell";
    // A separator and an empty text both name no command, and "Hide " shows that a trailing blank
    // is not trimmed.
    QTest::newRow("separator") << "-" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("with a blank more") << "Hide " << "";
    // clang-format on
}

void TestListCommands::chosenItemNamesItsCommand()
{
    QFETCH(QString, text);
    QFETCH(QString, command);
    QCOMPARE(commandOf(text), command);
}

void TestListCommands::cellWrite_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // An empty column name means that the cell is not written at all.
    QTest::addColumn<QString>("stored"); // column name
    QTest::addColumn<QString>("value");
    // clang-format off
    QTest::newRow("collection year") << 1 << 1 << "1909-S" << "Year" << "1909-S";
    // "$" and "," are both removed from the cost, so "$1,234.50" is stored as "1234.50".
    QTest::newRow("collection cost loses $ and ,") << 1 << 5 << "$1,234.50" << "Cost" << "1234.50";
    // The comma in the value is also removed, not read as a decimal point, so "12,50" is stored as
    // "1250".
    QTest::newRow("collection value, decimal comma") << 1 << 6 << "12,50" << "EstValue" << "1250";
    // Comments keep "$", "," and quotes exactly as typed.
    QTest::newRow("collection comments as typed") << 1 << 9 << "O'Hara's $5, mint" << "Comments" << "O'Hara's $5, mint";
    // An empty quantity still names its column, with an empty value.
    QTest::newRow("collection quantity empty") << 1 << 3 << "" << "Quantity" << "";
    QTest::newRow("collection category not edited") << 1 << 0 << "Dime" << "" << "";
    QTest::newRow("collection picture not edited") << 1 << 7 << "x" << "" << "";
    QTest::newRow("wish list comments") << 2 << 9 << "want" << "Comments" << "want";
    QTest::newRow("wish list quantity not edited") << 2 << 3 << "2" << "" << "";
    QTest::newRow("searches description") << 3 << 0 << "Roll" << "Description" << "Roll";
    QTest::newRow("searches found") << 3 << 2 << "7" << "Found" << "7";
    QTest::newRow("searches percent not edited") << 3 << 3 << "50%" << "" << "";
    // View 0 and a negative column write nothing.
    QTest::newRow("no view") << 0 << 1 << "x" << "" << "";
    QTest::newRow("column below 0") << 1 << -1 << "x" << "" << "";
    // clang-format on
}

void TestListCommands::cellWrite()
{
    QFETCH(int, view);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, value);
    const CellWrite w = ListCommands::cellWrite(view, column, text);
    QCOMPARE(w.column, stored);
    QCOMPARE(w.value, value);
    // Exactly the cells the contextual menu offers for editing.
    MenuState s;
    s.view = view;
    // A column name must come back exactly when the view is 1 to 3 and editableColumns lists the
    // column. This ties cellWrite to the cells that the menu offers for editing.
    QCOMPARE(!stored.isEmpty(), view >= 1 && view <= 3 && editableColumns(s).contains(column));
}

void TestListCommands::rowColorText_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("orange") << QColor(255, 128, 0) << "255,128,0";
    QTest::newRow("black") << QColor(0, 0, 0) << "0,0,0";
    QTest::newRow("white") << QColor(255, 255, 255) << "255,255,255";
    QTest::newRow("no leading zeros") << QColor(7, 40, 9) << "7,40,9";
    // clang-format on
}

void TestListCommands::rowColorText()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(ListCommands::rowColorText(color), text);
}

void TestListCommands::summary_data()
{
    // Each row gives quantity, cost and value, in that order, as the texts shown in the list.
    QTest::addColumn<QList<QStringList>>("rows"); // quantity, cost, value
    QTest::addColumn<QString>("text");
    // cr is character 13, a carriage return. Every summary line ends with it, the last line
    // included.
    const QString cr(QChar(13));
    auto text = [cr](const QString &count, const QString &cost, const QString &value) {
        return "Coin Count: " + count + cr + "Recorded cost: " + cost + cr + "Recorded value: " + value + cr;
    };
    // clang-format off
    QTest::newRow("empty list") << QList<QStringList>{} << text("0", "$0.00", "$0.00");
    // The quantities 3 and 1 add up to a count of 4. The costs 1.00 and 0.10 add up to $1.10, and
    // the empty value counts as 0.
    QTest::newRow("quantities summed, not rows") << QList<QStringList>{{"3", "$1.00", "$2.00"}, {"1", "$0.10", ""}} << text("4", "$1.10", "$2.00");
    // A quantity of 2.5 counts as 2, and empty cost and value cells count as $0.00.
    QTest::newRow("fraction truncated") << QList<QStringList>{{"2.5", "", ""}} << text("2", "$0.00", "$0.00");
    // A cost with no "$" is still read. The output groups thousands and shows two decimals, so
    // "$12,345" becomes "$12,345.00".
    QTest::newRow("grouping removed before reading") << QList<QStringList>{{"1", "1,234.56", "$12,345"}} << text("1", "$1,234.56", "$12,345.00");
    QTest::newRow("count without grouping") << QList<QStringList>{{"12345", "", ""}} << text("12345", "$0.00", "$0.00");
    // Text with no leading number counts as 0 in all three cells.
    QTest::newRow("no leading number counts 0") << QList<QStringList>{{"abc", "n/a", "-"}} << text("0", "$0.00", "$0.00");
    // Money is shown to two decimals, so 1,000,000.005 appears as $1,000,000.01.
    QTest::newRow("millions grouped") << QList<QStringList>{{"1", "$1,000,000.005", "$2,500,000"}} << text("1", "$1,000,000.01", "$2,500,000.00");
    // clang-format on
}

void TestListCommands::summary()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, text);
    QList<SummaryRow> summaryRows;
    for (const QStringList &r : rows)
        summaryRows.append({r.at(0), r.at(1), r.at(2)});
    QCOMPARE(summaryText(summaryRows), text);
}

void TestListCommands::deleteQuestionFollowsTheView()
{
    // Views 1 and 2 ask about coins and view 3 asks about searches. The action text, the cancel
    // text and the message all follow the view.
    QCOMPARE(deleteSelectionQuestion(1).actionText, QStringLiteral("Delete Coins"));
    QCOMPARE(deleteSelectionQuestion(2).cancelText, QStringLiteral("Keep Coins"));
    QCOMPARE(deleteSelectionQuestion(2).message, QStringLiteral("Are you sure that you want to delete these coins?"));
    QCOMPARE(deleteSelectionQuestion(3).actionText, QStringLiteral("Delete Searches"));
    QCOMPARE(deleteSelectionQuestion(3).cancelText, QStringLiteral("Keep Searches"));
    QCOMPARE(deleteSelectionQuestion(3).message,
             QStringLiteral("Are you sure that you want to delete these searches?"));
}

namespace {
// The helper stores one SearchStats record whose RowID and Description are both id. If the insert
// fails, QVERIFY marks the test as failed and returns only from this helper.
void addSearch(CoinDatabase &db, const QString &id, const QVariant &searched, int type)
{
    QVERIFY(db.insertRecord(CoinTables::SearchStats, {{CoinColumns::RowID, id},
                                                      {QStringLiteral("Description"), id},
                                                      {CoinColumns::Searched, searched},
                                                      {CoinColumns::CoinType, type}}));
}
} // namespace

void TestListCommands::increaseSearched_data()
{
    // stored is a QVariant, so the Searched cell can hold either text or a real number.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("amount");
    QTest::addColumn<QString>("after");
    // clang-format off
    QTest::newRow("whole number") << QVariant("2500") << qint64(100) << "2600";
    QTest::newRow("stored as real") << QVariant(2500.0) << qint64(100) << "2600";
    // 12.7 plus 1 gives 13, with the fraction dropped.
    QTest::newRow("fraction cut") << QVariant("12.7") << qint64(1) << "13";
    QTest::newRow("empty counts 0") << QVariant("") << qint64(5) << "5";
    // The count is not held at 0, so 50 minus 100 leaves -50.
    QTest::newRow("may go below 0") << QVariant("50") << qint64(-100) << "-50";
    // 4000000000 is larger than a 32-bit int can hold, so the sum has to be kept in 64 bits.
    QTest::newRow("huge") << QVariant("2000000000") << qint64(2000000000) << "4000000000";
    // clang-format on
}

void TestListCommands::increaseSearched()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, amount);
    QFETCH(QString, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.rdb2"));
    // Each row builds a new current-form database inside its own temporary directory.
    TestDatabases::make(path, TestDatabases::Form::Current);
    CoinDatabase db(path);
    QVERIFY(db.connect());
    addSearch(db, QStringLiteral("a"), stored, 4);
    // A record of coin type 3 holding "7" must come through unchanged, which shows that only
    // records of the given type are raised.
    addSearch(db, QStringLiteral("other type"), QStringLiteral("7"), 3);
    // increaseSearched takes a coin type and an amount. It reports success in r.ok, and on failure
    // r.message explains why.
    const StoreResult r = ListCommands::increaseSearched(db, 4, amount);
    QVERIFY2(r.ok, qPrintable(r.message));
    // The query returns the stored cells as text, so the expected value is compared as a string.
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT Searched FROM SearchStats WHERE RowID = 'a'")),
             QStringList{after});
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT Searched FROM SearchStats WHERE CoinType = 3")),
             QStringList{"7"});
    // A type with no records changes nothing and is no failure.
    QVERIFY(ListCommands::increaseSearched(db, 6, amount).ok);
}

void TestListCommands::increaseSearchedIsAllOrNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    CoinDatabase db(path);
    QVERIFY(db.connect());
    addSearch(db, QStringLiteral("a"), QStringLiteral("1"), 2);
    addSearch(db, QStringLiteral("b"), QStringLiteral("2"), 2);
    addSearch(db, QStringLiteral("c"), QStringLiteral("3"), 2);
    // All three records have coin type 2. The trigger aborts any update of row b with the message
    // 'disk full'.
    QVERIFY(db.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON SearchStats WHEN OLD.RowID = 'b' "
                                      "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    const StoreResult r = ListCommands::increaseSearched(db, 2, 10);
    // The failure must be reported, and the message must carry the database's own text.
    QVERIFY(!r.ok);
    QVERIFY2(r.message.contains(QStringLiteral("disk full")), qPrintable(r.message));
    // All three counts must still read 1, 2 and 3, so any row raised before the failure has to be
    // undone.
    QCOMPARE(TestDatabases::column(db, QStringLiteral("SELECT Searched FROM SearchStats ORDER BY RowID")),
             (QStringList{"1", "2", "3"}));
}

QTEST_GUILESS_MAIN(TestListCommands)
#include "tst_listcommands.moc"
