// The list keeps the values as read and makes a cell's text when it is
// asked for. For stored values of every awkward kind, each cell of each view
// must show what the obvious read gives: every field read as text, row by
// row, and formatted there and then. The exports of the rows read the list's
// way must equal those of the obvious texts.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/ViewType.h"
#include "exchange/ListExport.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListFormats.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/ListReaders.h"
#include "mainwindow/MainListModel.h"
#include "TestDatabases.h"

#include <QTemporaryDir>
#include <QTest>

using namespace ListQueries;

namespace {

// The cells of a row the obvious way: each field read as text, formatted
// row by row.
QStringList plainCollectionCells(const RecordSet &rs, const QStringList &types, bool dollarSign)
{
    // Builds the ten collection cells in column order: category name from CatIndex, the plain text
    // of Year, Mint, Quantity and Grade, Cost and EstValue formatted as money, a single blank in
    // columns 7 and 8, then Comments. rowColor is stored but never shown, so it gets no cell.
    return {CategoryName(rs.field(QStringLiteral("CatIndex")), types),
            rs.field(QStringLiteral("Year")),
            rs.field(QStringLiteral("Mint")),
            rs.field(QStringLiteral("Quantity")),
            rs.field(QStringLiteral("Grade")),
            MoneyDisplay(rs.field(QStringLiteral("Cost")), dollarSign),
            MoneyDisplay(rs.field(QStringLiteral("EstValue")), dollarSign),
            QStringLiteral(" "),
            QStringLiteral(" "),
            rs.field(QStringLiteral("Comments"))};
}

// Only columns 0, 1, 2 and 9 carry wish-list data; QStringList(n) starts with n empty strings, so
// the other columns are expected to stay empty.
QStringList plainWishCells(const RecordSet &rs, const QStringList &types)
{
    QStringList cells(MainListModel::ColumnCount);
    cells[0] = CategoryName(rs.field(QStringLiteral("CatIndex")), types);
    cells[1] = rs.field(QStringLiteral("Year"));
    cells[2] = rs.field(QStringLiteral("Mint"));
    cells[9] = rs.field(QStringLiteral("Comments"));
    return cells;
}

// The search view shows Description, Searched and Found as text, and CoinType in the last column.
QStringList plainSearchCells(const RecordSet &rs)
{
    QStringList cells(MainListModel::ColumnCount);
    cells[0] = rs.field(QStringLiteral("Description"));
    cells[1] = rs.field(QStringLiteral("Searched"));
    cells[2] = rs.field(QStringLiteral("Found"));
    // Column 3 is computed from the already filled Found and Searched texts, so it must come after
    // the assignments to cells[1] and cells[2].
    cells[3] = PercentDisplay(cells[2], cells[1]);
    cells[9] = rs.field(QStringLiteral("CoinType"));
    return cells;
}

// Every inserted record gets a RowID given as text, so expected rows can be keyed by it and
// matched to the list's rows.
QPair<QString, QVariant> rowId(const char *id)
{
    return {QStringLiteral("RowID"), QString::fromLatin1(id)};
}

// Wraps rows in a snapshot of one view, so two snapshots that differ only in how their rows were
// made can have their exports compared.
ListSnapshot snapshotOf(int view, const QVector<MainListModel::Row> &rows)
{
    ListSnapshot s;
    s.view = view;
    s.rows = rows;
    s.columnWidths.fill(50); // every cell written
    return s;
}

} // namespace

// Checks that cell texts made on demand from stored values equal a plain field-by-field read, in
// the model and in every export.
class TestListCells : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cellsShowWhatAPlainReadShows_data();
    void cellsShowWhatAPlainReadShows();
    void givenTextsAreKeptAsGiven_data();
    void givenTextsAreKeptAsGiven();

private:
    // Category names indexed by CatIndex, shared by the plain cells and the list readers.
    QStringList m_types;
};

void TestListCells::initTestCase()
{
    // The list starts with one empty name before CreateCoinTypes is given it. The assignment below
    // then needs at least six entries.
    m_types = QStringList{QString()};
    Categories::CreateCoinTypes(m_types);
    m_types[5] = QStringLiteral("Münzen ✓"); // a category name beyond ASCII
}

void TestListCells::cellsShowWhatAPlainReadShows_data()
{
    QTest::addColumn<QVariant>("value");
    // Twenty thousand repetitions with commas and quotes, to test the length of a cell and CSV
    // quoting together.
    QString longComment;
    for (int i = 0; i < 20000; ++i)
        longComment += QStringLiteral("word, \"%1\" ").arg(i);
    // clang-format off
    QTest::newRow("NULL") << QVariant();
    QTest::newRow("whole REAL") << QVariant(2500.0);
    QTest::newRow("negative whole REAL") << QVariant(-3.0);
    QTest::newRow("REAL with a fraction") << QVariant(12.5);
    QTest::newRow("REAL with many digits") << QVariant(1.0 / 3.0);
    QTest::newRow("huge REAL") << QVariant(1e300);
    QTest::newRow("integer") << QVariant(qint64(7));
    QTest::newRow("negative integer, no category") << QVariant(qint64(-1));
    QTest::newRow("unknown category index") << QVariant(qint64(999));
    // 2^62 has more digits than a double holds exactly, so a read that went through floating point
    // would show a different number.
    QTest::newRow("integer past 2^53") << QVariant(qint64(1) << 62);
    QTest::newRow("empty text") << QVariant(QStringLiteral(""));
    QTest::newRow("number as text") << QVariant(QStringLiteral("4"));
    QTest::newRow("money as text") << QVariant(QStringLiteral("1234.5"));
    QTest::newRow("money with a dollar sign") << QVariant(QStringLiteral("$1,234.50"));
    QTest::newRow("money with grouping") << QVariant(QStringLiteral("1,234"));
    QTest::newRow("money with three decimals") << QVariant(QStringLiteral("0.125"));
    // Rounds to zero while negative, which tests whether a minus sign survives on a zero amount.
    QTest::newRow("negative money rounding to zero") << QVariant(QStringLiteral("-0.001"));
    QTest::newRow("number with blanks in front") << QVariant(QStringLiteral("  12"));
    QTest::newRow("number with an exponent") << QVariant(QStringLiteral("1e3"));
    QTest::newRow("text beyond ASCII") << QVariant(QStringLiteral("Zürich 1¢ 硬币"));
    QTest::newRow("text beyond the first plane") << QVariant(QStringLiteral("\U0001FA99 coin"));
    QTest::newRow("line breaks, quotes and markup") << QVariant(QStringLiteral("a\r\nb \"q\", <&>\n"));
    QTest::newRow("very long comment") << QVariant(longComment);
    // Five raw bytes that are not valid UTF-8, stored as a byte array rather than text.
    QTest::newRow("bytes that are no UTF-8") << QVariant(QByteArray("\xff\xfe A\xc3", 5));
    // clang-format on
}

void TestListCells::cellsShowWhatAPlainReadShows()
{
    QFETCH(QVariant, value);
    // The database lives in a temporary directory and is deleted with it at the end of each row.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cells.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current, 0);
    CoinDatabase db(path);
    QVERIFY(db.connect());
    // Empties the three tables so only the rows inserted below are read. The count of two coin
    // rows checked later depends on this.
    for (const char *table : {"Coins", "WishList", "SearchStats"})
        QVERIFY(db.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table)));
    // The value in every field; again with a known category and numbers
    // beside it where the view computes from two fields.
    const auto with = [&value](QStringList columns) {
        QList<QPair<QString, QVariant>> record;
        for (const QString &column : columns)
            record << qMakePair(column, value);
        return record;
    };
    const QStringList coinColumns{QStringLiteral("CatIndex"), QStringLiteral("Year"),     QStringLiteral("Mint"),
                                  QStringLiteral("Quantity"), QStringLiteral("Grade"),    QStringLiteral("Cost"),
                                  QStringLiteral("EstValue"), QStringLiteral("Comments"), QStringLiteral("rowColor")};
    const QStringList wishColumns{QStringLiteral("CatIndex"), QStringLiteral("Year"), QStringLiteral("Mint"),
                                  QStringLiteral("Comments")};
    const QStringList searchColumns{QStringLiteral("Description"), QStringLiteral("Searched"), QStringLiteral("Found"),
                                    QStringLiteral("CoinType")};
    // Category 5 is the one renamed beyond ASCII in initTestCase.
    const QPair<QString, QVariant> known{QStringLiteral("CatIndex"), 5};
    QVERIFY(db.insertRecord(QStringLiteral("Coins"), with(coinColumns) << rowId("c1")));
    // The second coin has the value in every column but CatIndex, so the other cells are checked
    // beside a category that resolves to a name.
    QVERIFY(db.insertRecord(QStringLiteral("Coins"), with(coinColumns.mid(1)) << known << rowId("c2")));
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), with(wishColumns) << rowId("w1")));
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), with(wishColumns.mid(1)) << known << rowId("w2")));
    QVERIFY(db.insertRecord(QStringLiteral("SearchStats"), with(searchColumns) << rowId("s1")));
    // s2 has a real Searched count and s3 a real Found count, so the percentage is also computed
    // with the value on only one side.
    QVERIFY(db.insertRecord(QStringLiteral("SearchStats"),
                            with({QStringLiteral("Description"), QStringLiteral("Found"), QStringLiteral("CoinType")})
                                << qMakePair(QStringLiteral("Searched"), QVariant(7)) << rowId("s2")));
    QVERIFY(
        db.insertRecord(QStringLiteral("SearchStats"),
                        with({QStringLiteral("Description"), QStringLiteral("Searched"), QStringLiteral("CoinType")})
                            << qMakePair(QStringLiteral("Found"), QVariant(3)) << rowId("s3")));

    // The filter spans category indexes 0 through the last one, so rows with unknown or negative
    // indexes are read as well.
    const int lastCategory = int(m_types.size()) - 1;
    // Every check runs twice, with money shown with and without a dollar sign.
    for (const bool dollarSign : {false, true}) {
        // The obvious read, row by row.
        QHash<QString, QStringList> expected;
        auto all = db.select(QStringLiteral("SELECT * FROM Coins"));
        QVERIFY(all);
        for (; !all->eof(); all->moveNext())
            expected.insert(all->field(QStringLiteral("RowID")), plainCollectionCells(*all, m_types, dollarSign));
        QCOMPARE(expected.size(), 2);

        // The list's read, and the one row read again after an edit.
        auto rows =
            CollectionReader::read(db, forFilterRow(Table::Coins, 0, lastCategory, {}), m_types, dollarSign, {1});
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        QVector<MainListModel::Row> plainRows;
        for (const MainListModel::Row &row : *rows) {
            const QStringList cells = expected.value(row.rowId());
            for (int c = 0; c < MainListModel::ColumnCount; ++c)
                QCOMPARE(row.cells.text(c), cells.at(c));
            // Reads the one coin again by its RowID and SQLite rowid, as after an edit.
            // collectionRow must build the same cells the bulk read built.
            auto one = CollectionReader::selectCoin(
                db, QStringLiteral("RowID, CatIndex, Year, Mint, Quantity, Grade, Cost, EstValue, Comments, rowColor"),
                row.rowId(), row.sqlRowid);
            QVERIFY(one && !one->eof());
            const MainListModel::Row alone =
                CollectionReader::collectionRow(*one, CollectionReader::CoinFields::of(*one), m_types, dollarSign);
            for (int c = 0; c < MainListModel::ColumnCount; ++c)
                QCOMPARE(alone.cells.text(c), cells.at(c));
            // The plain rows are made from the expected texts, not the list's, so the exports
            // below compare the two reads.
            plainRows << ListSnapshot::row(cells);
        }
        // The model shows them so, and the exports write them so.
        MainListModel model;
        model.setRows(*rows);
        for (int r = 0; r < model.ListCount(); ++r)
            for (int c = 0; c < MainListModel::ColumnCount; ++c) {
                // The tag of column 0 is used as the RowID key into the expected cells.
                QCOMPARE(model.Cell(r, c), expected.value(model.CellTag(r, 0)).at(c));
                // The model's display data must equal its Cell text for every column.
                QCOMPARE(model.data(model.index(r, c)).toString(), model.Cell(r, c));
            }
        const ListSnapshot listed = snapshotOf(ViewType::Collection, *rows);
        const ListSnapshot plain = snapshotOf(ViewType::Collection, plainRows);
        // CSV is compared with both comma and tab separators.
        for (const QString &separator : {QStringLiteral(","), QStringLiteral("\t")})
            QCOMPARE(ListExport::csv(listed, separator), ListExport::csv(plain, separator));
        QCOMPARE(ListExport::html(listed), ListExport::html(plain));
        QCOMPARE(ListExport::text(listed), ListExport::text(plain));
    }

    // The wish list and search views have no money columns, so they take no dollar-sign setting.
    const struct {
        int view;
        QString table;
    } others[] = {{ViewType::WishList, QStringLiteral("WishList")},
                  {ViewType::Searches, QStringLiteral("SearchStats")}};
    for (const auto &other : others) {
        QHash<QString, QStringList> expected;
        auto all = db.select(QStringLiteral("SELECT * FROM ") + other.table);
        QVERIFY(all);
        for (; !all->eof(); all->moveNext())
            expected.insert(all->field(QStringLiteral("RowID")),
                            other.view == ViewType::WishList ? plainWishCells(*all, m_types) : plainSearchCells(*all));
        // Searches are read whole, with no filter row.
        const auto rows =
            other.view == ViewType::WishList
                ? ListReaders::readWishList(db, forFilterRow(Table::WishList, 0, lastCategory, {}), m_types)
                : ListReaders::readSearches(db);
        QVERIFY(rows);
        QCOMPARE(rows->size(), expected.size());
        QVector<MainListModel::Row> plainRows;
        for (const MainListModel::Row &row : *rows) {
            // Checked first because QHash::value would return an empty list for an unknown RowID,
            // and cells.at(c) would then fail out of range.
            QVERIFY(expected.contains(row.rowId()));
            const QStringList cells = expected.value(row.rowId());
            for (int c = 0; c < MainListModel::ColumnCount; ++c)
                QCOMPARE(row.cells.text(c), cells.at(c));
            plainRows << ListSnapshot::row(cells);
        }
        const ListSnapshot listed = snapshotOf(other.view, *rows);
        const ListSnapshot plain = snapshotOf(other.view, plainRows);
        QCOMPARE(ListExport::csv(listed, QStringLiteral(",")), ListExport::csv(plain, QStringLiteral(",")));
        QCOMPARE(ListExport::html(listed), ListExport::html(plain));
        QCOMPARE(ListExport::text(listed), ListExport::text(plain));
    }
}

void TestListCells::givenTextsAreKeptAsGiven_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << QString();
    QTest::newRow("ASCII") << QStringLiteral("1,234.50");
    QTest::newRow("beyond ASCII") << QStringLiteral("Zürich");
    // A lone high surrogate is invalid UTF-16. It must be kept as is, not replaced or dropped.
    QTest::newRow("a lone half of a surrogate pair") << QString(QChar(0xD800)) + QStringLiteral("x");
    // A NUL inside the text must not cut it short.
    QTest::newRow("a NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // clang-format on
}

// A text given to a cell (an edit, a coin written over its row) reads back
// as given, and the other cells keep theirs.
void TestListCells::givenTextsAreKeptAsGiven()
{
    QFETCH(QString, text);
    MainListModel::Row row =
        ListSnapshot::row({QStringLiteral("Cat"), QStringLiteral("1909"), QStringLiteral("S"), QStringLiteral("2"),
                           QStringLiteral("VF"), QStringLiteral("$1.00"), QStringLiteral("$2.00"), QStringLiteral(" "),
                           QStringLiteral(" "), QStringLiteral("Dad's")});
    // Records every cell's text before any edit. The lambda runs at once.
    const QStringList before = [&row] {
        QStringList texts;
        for (int c = 0; c < MainListModel::ColumnCount; ++c)
            texts << row.cells.text(c);
        return texts;
    }();
    for (int column = 0; column < MainListModel::ColumnCount; ++column) {
        // Each column is edited on a fresh copy, so only that one cell may differ from the
        // recorded texts.
        MainListModel::Row edited = row;
        edited.cells.set(column, text);
        for (int c = 0; c < MainListModel::ColumnCount; ++c) {
            QCOMPARE(edited.cells.text(c), c == column ? text : before.at(c));
            // textInto must replace a string that already holds other text, not append to it.
            QString reused = QStringLiteral("left over from another cell");
            edited.cells.textInto(c, reused);
            QCOMPARE(reused, edited.cells.text(c));
        }
    }
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestListCells)
#include "tst_listcells.moc"
