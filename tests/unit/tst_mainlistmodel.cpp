// The main list's rows: cells, tags, headings, alignment, the RowID index
// and the speed of a whole-list fill.
#include "HiddenRuns.h"
#include "mainwindow/MainListModel.h"
#include "toolkit/CodePoints.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The last end of a character of `text` (as `characters`, a finder over
// it, finds them) within `most` units; a first character longer than that
// is cut between code points.
qsizetype lastEndWithin(QTextBoundaryFinder &characters, const QString &text, qsizetype most)
{
    qsizetype end = std::clamp<qsizetype>(most, 0, text.size());
    if (end == text.size())
        return end;
    characters.setPosition(end);
    while (end > 0 && !characters.isAtBoundary())
        characters.setPosition(--end);
    if (end == 0) {
        end = std::max<qsizetype>(most, 0);
        if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            --end;
    }
    return end;
}

// Fills the model with one row whose comments hold `held`, shown as `form`.
void holdInComments(MainListModel &m, const QByteArray &held, ListCells::Form form)
{
    ListCells::Maker made;
    made.bytes().append(held);
    made.end(MainListModel::Comments, form);
    MainListModel::Row row;
    row.cells = made.take();
    m.setRows({row});
}

MainListModel::Row makeRow(int i)
{
    MainListModel::Row r;
    r.cells.set(0, QStringLiteral("Cat %1").arg(i % 7));
    r.cells.set(1, QString::number(1900 + i % 120));
    r.cells.set(9, QStringLiteral("comment %1").arg(i));
    r.setRowId(QStringLiteral("RowID%1abc").arg(i));
    r.tag1 = i % 5 ? QString() : QStringLiteral("255,0,0");
    return r;
}

} // namespace

class TestMainListModel : public QObject {
    Q_OBJECT
private slots:
    void pendingRowColoursArriveByRowId();
    void addSetAndReadCells();
    void onlyTagsZeroAndOneAreKept();
    void rowIdLookupIgnoresCase();
    void lookupAfterRemoveRow();
    void lookupAfterDeleteAllRows();
    void lookupAfterRetagging();
    void firstRowWinsOnDuplicateRowIDs();
    void rowIdsOfAnyTextAreFound_data();
    void rowIdsOfAnyTextAreFound();
    void manyRowsTaggedOneByOneAreFound();
    void setRowRewritesInPlace();
    void dataRolesAndHeadings();
    void signalsForViews();
    void setRowsOf100000();
    void shownStartKeepsAFewCharactersOfNoWidth_data();
    void shownStartKeepsAFewCharactersOfNoWidth();
    void hiddenRunsKeepWhatShows_data();
    void hiddenRunsKeepWhatShows();
    void characterStartAsTheWholeTextFindsIt_data();
    void characterStartAsTheWholeTextFindsIt();
    void quickLooksAtCodePointsAgreeWithTheirProperties();
};

void TestMainListModel::addSetAndReadCells()
{
    MainListModel m;
    QCOMPARE(m.ListCount(), 0);
    QCOMPARE(m.LastIndex(), -1);
    m.AddRow(QStringLiteral("Cents"));
    m.AddRow(QStringLiteral("Dimes"));
    QCOMPARE(m.ListCount(), 2);
    QCOMPARE(m.LastIndex(), 1);
    QCOMPARE(m.rowCount(), 2);
    QCOMPARE(m.columnCount(), 10);
    QCOMPARE(m.Cell(0, MainListModel::Category), QStringLiteral("Cents"));
    QCOMPARE(m.Cell(1, MainListModel::Category), QStringLiteral("Dimes"));
    QCOMPARE(m.Cell(1, MainListModel::Cost), QString());
    m.SetCell(1, MainListModel::Cost, QStringLiteral("1,234.50"));
    m.SetCell(0, MainListModel::Comments, QStringLiteral("nice"));
    QCOMPARE(m.Cell(1, MainListModel::Cost), QStringLiteral("1,234.50"));
    QCOMPARE(m.Cell(0, MainListModel::Comments), QStringLiteral("nice"));
    QCOMPARE(m.rowAt(1).cells.text(MainListModel::Cost), QStringLiteral("1,234.50"));
    // Out of range reads give "" and writes change nothing.
    QCOMPARE(m.Cell(2, 0), QString());
    QCOMPARE(m.Cell(0, 10), QString());
    QCOMPARE(m.Cell(-1, 0), QString());
    m.SetCell(5, 0, QStringLiteral("x"));
    QCOMPARE(m.ListCount(), 2);
    m.RemoveRow(0);
    QCOMPARE(m.ListCount(), 1);
    QCOMPARE(m.Cell(0, MainListModel::Category), QStringLiteral("Dimes"));
    m.RemoveRow(7); // nothing
    QCOMPARE(m.ListCount(), 1);
}

void TestMainListModel::onlyTagsZeroAndOneAreKept()
{
    MainListModel m;
    m.AddRow(QString());
    m.SetCellTag(0, 0, QStringLiteral("abc"));
    m.SetCellTag(0, 1, QStringLiteral("10,20,30"));
    m.SetCellTag(0, 2, QStringLiteral("ignored"));
    QCOMPARE(m.CellTag(0, 0), QStringLiteral("abc"));
    QCOMPARE(m.CellTag(0, 1), QStringLiteral("10,20,30"));
    QCOMPARE(m.CellTag(0, 2), QString());
    QCOMPARE(m.CellTag(0, 9), QString());
    QCOMPARE(m.CellTag(3, 0), QString());
    QCOMPARE(m.rowAt(0).rowId(), QStringLiteral("abc"));
    QCOMPARE(m.rowAt(0).tag1, QStringLiteral("10,20,30"));
}

void TestMainListModel::rowIdLookupIgnoresCase()
{
    MainListModel m;
    for (int i = 0; i < 5; ++i) {
        m.AddRow(QString::number(i));
        m.SetCellTag(i, 0, QStringLiteral("AbC%1xYz").arg(i));
    }
    QCOMPARE(m.rowOfRowID(QStringLiteral("AbC3xYz")), 3);
    QCOMPARE(m.rowOfRowID(QStringLiteral("abc3xyz")), 3);
    QCOMPARE(m.rowOfRowID(QStringLiteral("ABC0XYZ")), 0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("abc9xyz")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("abc3xy")), -1);
    QCOMPARE(m.rowOfRowID(QString()), -1);
    // Rows added after a lookup are found too.
    m.AddRow(QStringLiteral("5"));
    m.SetCellTag(5, 0, QStringLiteral("late"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("LATE")), 5);
}

void TestMainListModel::lookupAfterRemoveRow()
{
    MainListModel m;
    for (int i = 0; i < 6; ++i) {
        m.AddRow(QString::number(i));
        m.SetCellTag(i, 0, QStringLiteral("id%1").arg(i));
    }
    QCOMPARE(m.rowOfRowID(QStringLiteral("id4")), 4);
    m.RemoveRow(1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id1")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id0")), 0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id2")), 1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("ID4")), 3);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id5")), 4);
    m.RemoveRow(4);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id5")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id4")), 3);
    m.RemoveRow(0);
    m.RemoveRow(0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id3")), 0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id4")), 1);
}

void TestMainListModel::lookupAfterDeleteAllRows()
{
    MainListModel m;
    for (int i = 0; i < 3; ++i) {
        m.AddRow(QString::number(i));
        m.SetCellTag(i, 0, QStringLiteral("id%1").arg(i));
    }
    QCOMPARE(m.rowOfRowID(QStringLiteral("id2")), 2);
    m.DeleteAllRows();
    QCOMPARE(m.ListCount(), 0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id2")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("id0")), -1);
    m.AddRow(QStringLiteral("again"));
    m.SetCellTag(0, 0, QStringLiteral("id2"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("ID2")), 0);
}

void TestMainListModel::lookupAfterRetagging()
{
    MainListModel m;
    for (int i = 0; i < 4; ++i) {
        m.AddRow(QString::number(i));
        m.SetCellTag(i, 0, QStringLiteral("id%1").arg(i));
    }
    QCOMPARE(m.rowOfRowID(QStringLiteral("id2")), 2);
    m.SetCellTag(2, 0, QStringLiteral("new2"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("id2")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("NEW2")), 2);
    m.SetCellTag(2, 0, QString());
    QCOMPARE(m.rowOfRowID(QStringLiteral("new2")), -1);
    QCOMPARE(m.rowOfRowID(QString()), 2); // the first row with an empty RowID
}

void TestMainListModel::firstRowWinsOnDuplicateRowIDs()
{
    MainListModel m;
    for (int i = 0; i < 4; ++i)
        m.AddRow(QString::number(i));
    m.SetCellTag(3, 0, QStringLiteral("dup"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("dup")), 3);
    m.SetCellTag(1, 0, QStringLiteral("DUP"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("dup")), 1);
    m.SetCellTag(1, 0, QStringLiteral("other"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("dup")), 3);
    QVector<MainListModel::Row> rows(3);
    rows[0].setRowId(QStringLiteral("x"));
    rows[1].setRowId(QStringLiteral("y"));
    rows[2].setRowId(QStringLiteral("X"));
    m.setRows(rows);
    QCOMPARE(m.rowOfRowID(QStringLiteral("x")), 0);
}

void TestMainListModel::rowIdsOfAnyTextAreFound_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("asRead"); // as a reader keeps it (UTF-8 bytes) or as given
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QString long128;
    for (int i = 0; i < 128; ++i)
        long128 += QChar(i % 3 == 0 ? 'A' + i % 26 : (i % 3 == 1 ? 'a' + i % 26 : '0' + i % 10));
    const QString sameStart = QString(40, QLatin1Char('A'));
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    for (const bool asRead : {true, false}) {
        const char *const how = asRead ? "read" : "given";
        QTest::addRow("%s: 128 letters and digits, asked in lower case", how)
            << long128 << asRead << long128.toLower() << true;
        QTest::addRow("%s: 128 letters and digits, asked in upper case", how)
            << long128 << asRead << long128.toUpper() << true;
        QTest::addRow("%s: the same first 32 letters, another end", how)
            << sameStart + QStringLiteral("x") << asRead << sameStart + QStringLiteral("y") << false;
        QTest::addRow("%s: the same first letters, one more", how)
            << sameStart << asRead << sameStart + QStringLiteral("a") << false;
        QTest::addRow("%s: accented capitals", how)
            << QStringLiteral("ÄÖÜ-coin") << asRead << QStringLiteral("äöü-COIN") << true;
        QTest::addRow("%s: Greek", how) << QStringLiteral("ΣΑΒ") << asRead << QStringLiteral("σαβ") << true;
        QTest::addRow("%s: another accented letter", how)
            << QStringLiteral("Ä-coin") << asRead << QStringLiteral("Ö-coin") << false;
        QTest::addRow("%s: a single character", how) << QStringLiteral("q") << asRead << QStringLiteral("Q") << true;
    }
    // A lone half of a surrogate pair has no UTF-8 form: kept as given.
    QTest::newRow("given: a lone half of a pair") << lone << false << lone << true;
    QTest::newRow("given: a lone half of a pair, another end") << lone << false << lone + QStringLiteral("y") << false;
}

void TestMainListModel::rowIdsOfAnyTextAreFound()
{
    QFETCH(QString, stored);
    QFETCH(bool, asRead);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    // Among other rows, so that the lookup probes past rows of other keys.
    QVector<MainListModel::Row> rows(300);
    for (int i = 0; i < rows.size(); ++i)
        rows[i] = makeRow(i);
    MainListModel::Row &held = rows[123];
    if (asRead) {
        ListCells::Maker made;
        made.bytes().append("shown");
        made.end(MainListModel::Comments, ListCells::Form::Text);
        made.bytes().append(stored.toUtf8());
        made.end(ListCells::RowIdSlot, ListCells::Form::Text);
        held.cells = made.take();
    } else {
        held.cells.set(MainListModel::Comments, QStringLiteral("shown"));
        held.setRowId(stored);
    }
    QCOMPARE(held.rowId(), stored);
    QCOMPARE(held.cells.idHash(), quint32(rowIdHash(stored)));
    QCOMPARE(held.cells.text(MainListModel::Comments), QStringLiteral("shown")); // the RowID shows nowhere

    MainListModel m;
    m.setRows(rows);
    QCOMPARE(m.CellTag(123, 0), stored);
    QCOMPARE(m.rowOfRowID(stored), 123);
    QCOMPARE(m.rowOfRowID(asked), found ? 123 : -1);
    // Tagged anew, one row at a time: the same answers.
    MainListModel tagged;
    for (int i = 0; i < rows.size(); ++i) {
        tagged.AddRow(QString::number(i));
        QCOMPARE(tagged.rowOfRowID(QStringLiteral("none")), -1); // an index at every step
        tagged.SetCellTag(i, 0, rows.at(i).rowId());
    }
    QCOMPARE(tagged.rowOfRowID(stored), 123);
    QCOMPARE(tagged.rowOfRowID(asked), found ? 123 : -1);
    QCOMPARE(tagged.rowOfRowID(QStringLiteral("rowid299ABC")), 299);
}

void TestMainListModel::manyRowsTaggedOneByOneAreFound()
{
    // The index grows while rows are tagged after lookups, and a row whose
    // RowID changes is found by the new one only.
    MainListModel m;
    QCOMPARE(m.rowOfRowID(QStringLiteral("id0")), -1);
    for (int i = 0; i < 1000; ++i) {
        m.AddRow(QString::number(i));
        m.SetCellTag(i, 0, QStringLiteral("id%1").arg(i));
        QCOMPARE(m.rowOfRowID(QStringLiteral("ID%1").arg(i)), i);
    }
    for (int i = 0; i < 1000; i += 7)
        m.SetCellTag(i, 0, QStringLiteral("new%1").arg(i));
    for (int i = 0; i < 1000; ++i) {
        QCOMPARE(m.rowOfRowID(QStringLiteral("id%1").arg(i)), i % 7 ? i : -1);
        QCOMPARE(m.rowOfRowID(QStringLiteral("NEW%1").arg(i)), i % 7 ? -1 : i);
    }
}

void TestMainListModel::setRowRewritesInPlace()
{
    MainListModel m;
    m.setRows({makeRow(0), makeRow(1), makeRow(2)});
    QCOMPARE(m.rowOfRowID(QStringLiteral("rowid1ABC")), 1);
    MainListModel::Row r = makeRow(1);
    r.cells.set(5, QStringLiteral("5.00"));
    r.setRowId(QStringLiteral("changed"));
    r.tag1 = QStringLiteral("1,2,3");
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    m.setRow(1, r);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(m.ListCount(), 3);
    QCOMPARE(m.Cell(1, MainListModel::Cost), QStringLiteral("5.00"));
    QCOMPARE(m.CellTag(1, 1), QStringLiteral("1,2,3"));
    QCOMPARE(m.rowOfRowID(QStringLiteral("RowID1abc")), -1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("CHANGED")), 1);
    QCOMPARE(m.rowOfRowID(QStringLiteral("rowid2abc")), 2);
}

void TestMainListModel::dataRolesAndHeadings()
{
    MainListModel m;
    m.AddRow(QStringLiteral("Cents"));
    m.SetCell(0, 6, QStringLiteral("12.00"));
    QCOMPARE(m.data(m.index(0, 0)).toString(), QStringLiteral("Cents"));
    QCOMPARE(m.data(m.index(0, 6), Qt::DisplayRole).toString(), QStringLiteral("12.00"));
    const auto alignment = [&](int column) {
        return Qt::Alignment(m.data(m.index(0, column), Qt::TextAlignmentRole).toInt());
    };
    QCOMPARE(alignment(0), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(m.ColumnAlignment(9), Qt::AlignLeft | Qt::AlignVCenter);
    m.SetColumnAlignment(6, Qt::AlignRight);
    QCOMPARE(alignment(6), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(m.ColumnAlignment(6), Qt::AlignRight | Qt::AlignVCenter);
    m.SetColumnAlignment(1, Qt::AlignHCenter | Qt::AlignTop);
    QCOMPARE(alignment(1), Qt::AlignHCenter | Qt::AlignTop);
    QVERIFY(!m.data(m.index(0, 0), Qt::DecorationRole).isValid());

    QCOMPARE(m.Heading(3), QString());
    m.SetHeading(3, QStringLiteral("Quantity"));
    QCOMPARE(m.Heading(3), QStringLiteral("Quantity"));
    QCOMPARE(m.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Quantity"));
    QVERIFY(!m.headerData(0, Qt::Vertical).isValid());
    QVERIFY(m.flags(m.index(0, 0)) & Qt::ItemIsSelectable);
    QVERIFY(!(m.flags(m.index(0, 0)) & Qt::ItemIsEditable));
}

void TestMainListModel::signalsForViews()
{
    MainListModel m;
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
    QSignalSpy header(&m, &QAbstractItemModel::headerDataChanged);
    m.AddRow(QStringLiteral("a"));
    m.AddRow(QStringLiteral("b"));
    QCOMPARE(inserted.count(), 2);
    m.SetCell(1, 2, QStringLiteral("D"));
    QCOMPARE(changed.count(), 1);
    m.SetCell(1, 2, QStringLiteral("D")); // unchanged: no signal
    QCOMPARE(changed.count(), 1);
    m.SetCellTag(1, 1, QStringLiteral("1,2,3")); // the row's colour: whole row
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().column(), 0);
    QCOMPARE(changed.last().at(1).value<QModelIndex>().column(), 9);
    m.SetHeading(0, QStringLiteral("Category"));
    QCOMPARE(header.count(), 1);
    m.RemoveRow(0);
    QCOMPARE(removed.count(), 1);
    m.setRows({makeRow(1)});
    m.DeleteAllRows();
    QCOMPARE(reset.count(), 2);
}

void TestMainListModel::setRowsOf100000()
{
    QVector<MainListModel::Row> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append(makeRow(i));
    MainListModel m;
    m.setRows(std::move(rows));
    QCOMPARE(m.ListCount(), 100000);
    QCOMPARE(m.rowOfRowID(QStringLiteral("ROWID99999ABC")), 99999);
    QCOMPARE(m.rowOfRowID(QStringLiteral("rowid0abc")), 0);
    for (int i = 0; i < 100000; i += 997)
        QCOMPARE(m.rowOfRowID(QStringLiteral("rowid%1ABC").arg(i)), i);
    // Removing rows keeps the answers right.
    m.RemoveRow(0);
    QCOMPARE(m.rowOfRowID(QStringLiteral("rowid99999abc")), 99998);
    QCOMPARE(m.rowOfRowID(QStringLiteral("rowid0abc")), -1);
    QCOMPARE(m.Cell(0, MainListModel::Comments), QStringLiteral("comment 1"));
    QCOMPARE(m.CellTag(0, 1), QString());
    QCOMPARE(m.CellTag(4, 1), QStringLiteral("255,0,0"));
}

void TestMainListModel::pendingRowColoursArriveByRowId()
{
    MainListModel model;
    QVector<MainListModel::Row> rows(4);
    for (int i = 0; i < 4; ++i) {
        rows[i].setRowId(QStringLiteral("Coin") + QString::number(i));
        rows[i].tag1Pending = true;
    }
    rows[3].tag1Pending = false;
    rows[3].tag1 = QStringLiteral("4,5,6"); // read with the row
    model.setRows(rows);
    // A pending colour reads "" until it arrives; the model reads nothing itself.
    QCOMPARE(model.CellTag(1, 1), QString());
    QVERIFY(model.rowColorPending(1));
    QVERIFY(!model.rowColorPending(3));
    QVERIFY(!model.rowColorPending(-1));
    QVERIFY(!model.rowColorPending(4));
    QCOMPARE(model.CellTag(3, 1), QStringLiteral("4,5,6"));

    // It arrives by RowID (letter case ignored) and repaints the whole row.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setLoadedRowColor(QStringLiteral("COIN1"), QStringLiteral("1,2,3")));
    QCOMPARE(model.CellTag(1, 1), QStringLiteral("1,2,3"));
    QVERIFY(!model.rowColorPending(1));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), model.index(1, 0));
    QCOMPARE(changed.first().at(1).value<QModelIndex>(), model.index(1, 9));
    // An empty stored colour counts as read.
    QVERIFY(model.setLoadedRowColor(QStringLiteral("Coin0"), QString()));
    QVERIFY(!model.rowColorPending(0));
    // Only once, and only for a listed row still waiting.
    QVERIFY(!model.setLoadedRowColor(QStringLiteral("Coin1"), QStringLiteral("9,9,9")));
    QCOMPARE(model.CellTag(1, 1), QStringLiteral("1,2,3"));
    QVERIFY(!model.setLoadedRowColor(QStringLiteral("Coin3"), QStringLiteral("9,9,9")));
    QVERIFY(!model.setLoadedRowColor(QStringLiteral("not listed"), QStringLiteral("9,9,9")));
    QVERIFY(!model.setLoadedRowColor(QString(), QStringLiteral("9,9,9")));
    QCOMPARE(changed.size(), 2);

    // A tag set by the program wins over a stored one read later.
    model.SetCellTag(2, 1, QStringLiteral("7,7,7"));
    QVERIFY(!model.setLoadedRowColor(QStringLiteral("Coin2"), QStringLiteral("1,1,1")));
    QCOMPARE(model.CellTag(2, 1), QStringLiteral("7,7,7"));

    // Removing a row moves the rows after it: their colours are asked for
    // anew and land on the right row, never on a neighbour.
    model.RemoveRow(0);
    QVERIFY(model.rowColorPending(0));
    QCOMPARE(model.CellTag(0, 1), QString());
    QCOMPARE(model.CellTag(1, 1), QStringLiteral("7,7,7"));
    QVERIFY(model.setLoadedRowColor(QStringLiteral("Coin1"), QStringLiteral("1,2,3")));
    QCOMPARE(model.CellTag(0, 1), QStringLiteral("1,2,3"));
    QCOMPARE(model.CellTag(2, 1), QStringLiteral("4,5,6"));

    // New rows forget the colours read for the old ones.
    model.setRows(rows);
    QVERIFY(model.rowColorPending(1));
    QCOMPARE(model.CellTag(1, 1), QString());
}

void TestMainListModel::shownStartKeepsAFewCharactersOfNoWidth_data()
{
    QTest::addColumn<QByteArray>("held"); // the cell's bytes
    QTest::addColumn<int>("form");        // ListCells::Form
    using F = ListCells::Form;
    const QByteArray pair = QStringLiteral("\U0001F600").toUtf8(); // two UTF-16 units in four bytes
    QByteArray mixed;
    for (int i = 0; i < 5000; ++i)
        mixed += QByteArrayLiteral("a\xc3\xa9\xe2\x82\xac") + pair;
    QByteArray wrong = mixed;
    for (int i = 0; i < wrong.size(); i += 7)
        wrong[i] = char(0x80 + i % 0x40); // bytes that begin no character, and characters cut
    QByteArray random;
    quint32 seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        random += char(seed >> 24);
    }
    const QByteArray utf16 = QByteArray(reinterpret_cast<const char *>(u"\u00e9t\U0001F600\u00e9"), 10).repeated(3000);
    const QByteArray zeroWidth =
        (QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060").repeated(1500) + QStringLiteral("TAIL"))
            .toUtf8(); // spaces, non-joiners, joiners, word joiners
    QString manyMarks = QStringLiteral("e");
    for (int i = 0; i < 5000; ++i)
        manyMarks += QChar(i % 2 ? 0x0301 : 0x0302);
    manyMarks += QStringLiteral("END\u2192");
    QString zalgo; // each letter with 40 of the combining marks U+0300-U+034E
    for (int i = 0; i < 3000; ++i) {
        zalgo += QLatin1Char("Zalgo "[i % 6]);
        for (int m = 0; m < 40; ++m)
            zalgo += QChar(0x0300 + (7 * i + 13 * m) % 0x4f);
    }
    // A regional indicator pair (a flag), a hand with its skin tone, a family
    // of three joined by zero-width joiners.
    const QString emoji =
        QStringLiteral("\U0001F1EB\U0001F1F7\U0001F44D\U0001F3FD\U0001F468\u200d\U0001F469\u200d\U0001F467")
            .repeated(1000);
    // clang-format off
    QTest::newRow("empty") << QByteArray() << int(F::Empty);
    QTest::newRow("short ASCII") << QByteArray("1909-S VDB") << int(F::Text);
    QTest::newRow("10,000,000 ASCII characters") << QByteArray(10000000, 'x') << int(F::Text);
    QTest::newRow("two, three and four bytes a character") << mixed << int(F::Text);
    QTest::newRow("a BOM first") << (QByteArray("\xef\xbb\xbf") + mixed) << int(F::Text);
    QTest::newRow("wrong UTF-8") << wrong << int(F::Text);
    QTest::newRow("random bytes") << random << int(F::Text);
    QTest::newRow("UTF-16") << utf16 << int(F::Utf16);
    QTest::newRow("money") << QByteArray("1234567.5") << int(F::Money);
    QTest::newRow("money with a dollar sign") << QByteArray("-0.5") << int(F::DollarMoney);
    QTest::newRow("a picture cell") << QByteArray() << int(F::Blank);
    QTest::newRow("line ends of two characters") << QByteArray("ab\r\n").repeated(3000) << int(F::Text);
    QTest::newRow("zero-width spaces and joiners") << zeroWidth << int(F::Text);
    QTest::newRow("direction marks of both kinds, repeated among zero-width characters") << (QStringLiteral("Z") + QStringLiteral("\u200b\u200e\u200c\u200e\u200f\u200d\u200f\u200f").repeated(1500) + QStringLiteral("TAIL")).toUtf8() << int(F::Text);
    QTest::newRow("a letter with 5,000 marks, then more") << manyMarks.toUtf8() << int(F::Text);
    QTest::newRow("Zalgo text, 40 marks a letter") << zalgo.toUtf8() << int(F::Text);
    QTest::newRow("flags, skin tones, joined emoji") << emoji.toUtf8() << int(F::Text);
    QTest::newRow("joined emoji as UTF-16") << QByteArray(reinterpret_cast<const char *>(emoji.utf16()), emoji.size() * 2) << int(F::Utf16);
    // clang-format on
}

// What a cell can show is the start of its text with no more than a few
// characters of no width in a row, made without its whole text: up to the
// last end of a character (as drawn) within the units asked for, whatever
// the text holds and wherever the cut falls, and no more of the text is
// read than was asked.
void TestMainListModel::shownStartKeepsAFewCharactersOfNoWidth()
{
    QFETCH(QByteArray, held);
    QFETCH(int, form);
    MainListModel m;
    holdInComments(m, held, ListCells::Form(form));
    const QString whole = m.Cell(0, MainListModel::Comments);
    QVERIFY(form == int(ListCells::Form::Empty) || !whole.isEmpty());
    const QString kept = HiddenRuns::cut(whole);
    QList<qsizetype> mosts{-1, 0, 1, 2, 3, 5, 17, 1000, 4097, qsizetype(1) << 40};
    if (kept.size() < 100000) // a cut near the end of a huge text shows no more
        mosts << kept.size() - 1 << kept.size() << kept.size() + 1;
    for (const qsizetype mostRead : {qsizetype(0), qsizetype(100), qsizetype(1) << 40}) {
        for (const qsizetype most : std::as_const(mosts)) {
            const ListCells::ShownStart shown = m.CellShownStart(0, MainListModel::Comments, most, mostRead);
            const qsizetype wanted = std::max<qsizetype>(most, 0);
            const qsizetype readAtMost = std::max(mostRead, wanted + 2) + 1;
            if (shown.readCut) {
                // The read stopped before enough was kept: all that was kept of it.
                QVERIFY(readAtMost < whole.size());
                QVERIFY(!shown.whole);
                QCOMPARE(shown.text, HiddenRuns::cut(whole.left(readAtMost)));
                QVERIFY(shown.text.size() < wanted + 2);
                continue;
            }
            // Where the cut lies depends on no more than two units after it.
            const QString start = kept.left(wanted + 2);
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, start);
            const qsizetype end = lastEndWithin(characters, start, most);
            QCOMPARE(shown.text, kept.left(end));
            QCOMPARE(shown.whole, wanted >= kept.size());
            // Ended between code points: all that the units asked for hold.
            const ListCells::ShownStart units =
                m.CellShownStart(0, MainListModel::Comments, most, mostRead, ListCells::End::BetweenCodePoints);
            QString upTo = kept.left(wanted);
            if (upTo.size() < kept.size() && !upTo.isEmpty() && upTo.back().isHighSurrogate())
                upTo.chop(1);
            QCOMPARE(units.text, upTo);
            QCOMPARE(units.whole, shown.whole);
            // No more than so many code points that take room.
            for (const qsizetype taking : {qsizetype(0), qsizetype(3), qsizetype(50)}) {
                qsizetype before = 0; // where the one after `taking` of them begins
                qsizetype width = 1;
                for (qsizetype count = 0; before < kept.size(); before += width) {
                    codePointAt(kept, before, &width);
                    if (!HiddenRuns::takesNoRoomAt(kept, before) && count++ == taking)
                        break;
                }
                const ListCells::ShownStart few = m.CellShownStart(0, MainListModel::Comments, most, mostRead,
                                                                   ListCells::End::BetweenCodePoints, taking);
                if (few.readCut)
                    continue;
                QString fewer = kept.left(std::min(wanted, before));
                if (fewer.size() < kept.size() && !fewer.isEmpty() && fewer.back().isHighSurrogate())
                    fewer.chop(1);
                QCOMPARE(few.text, fewer);
                QCOMPARE(few.whole, fewer.size() == kept.size());
            }
        }
    }
    QCOMPARE(m.CellShownStart(0, 10, 5, 5).text, QString());
    QCOMPARE(m.CellShownStart(1, MainListModel::Comments, 5, 5).text, QString());
}

void TestMainListModel::hiddenRunsKeepWhatShows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    const QString lrm(QChar(0x200E));
    const QString rlm(QChar(0x200F));
    const QString zwsp(QChar(0x200B));
    QString forty = QStringLiteral("e");
    for (int m = 0; m < 40; ++m)
        forty += QChar(char16_t(0x0300 + m));
    const QString cycling = QStringLiteral("\u200b\u200c\u200d\u2060\u200e");
    const QString hebrew =
        QStringLiteral("\u05D4\u05B7\u05E9\u05B8\u05BC\u05C1\u05BD\u0596\u05DE\u05B7\u05D9\u05B4\u05DD");
    // clang-format off
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("a Tibetan stack, four marks on a letter") << QStringLiteral("\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F7E") << QStringLiteral("\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F7E");
    QTest::newRow("pointed Hebrew with cantillation, five marks on a letter") << hebrew << hebrew;
    QTest::newRow("eight marks on a letter") << forty.left(9) << forty.left(9);
    QTest::newRow("40 marks on a letter: the first eight") << forty << forty.left(9);
    QTest::newRow("a subdivision flag: six tags") << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F") << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F");
    QTest::newRow("600 left-to-right marks in a row: the first and eight") << QStringLiteral("Z") + lrm.repeated(600) + QStringLiteral("TAIL") << QStringLiteral("Z") + lrm.repeated(9) + QStringLiteral("TAIL");
    QTest::newRow("zero-width characters and a left-to-right mark, 1,000 times") << QStringLiteral("Z") + cycling.repeated(1000) + QStringLiteral("TAIL") << QStringLiteral("Z") + cycling.left(4) + lrm + cycling.left(4) + lrm + cycling.left(3) + QStringLiteral("TAIL");
    QTest::newRow("a mark again after eight zero-width spaces is dropped") << lrm + zwsp.repeated(8) + lrm + QStringLiteral("a") << lrm + zwsp.repeated(8) + QStringLiteral("a");
    QTest::newRow("the first mark after eight zero-width spaces is kept") << QStringLiteral("a") + zwsp.repeated(8) + lrm + zwsp + QStringLiteral("b") << QStringLiteral("a") + zwsp.repeated(8) + lrm + zwsp + QStringLiteral("b");
    QTest::newRow("marks of both directions by turns all steer") << QStringLiteral("Z") + (lrm + rlm).repeated(10) + QStringLiteral("TAIL") << QStringLiteral("Z") + (lrm + rlm).repeated(10) + QStringLiteral("TAIL");
    QTest::newRow("the same mark after a letter steers again") << (QStringLiteral("a") + lrm).repeated(20) << (QStringLiteral("a") + lrm).repeated(20);
    QTest::newRow("right-to-left marks among right-to-left words") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") + rlm.repeated(3000) + QStringLiteral(" \u05E2\u05D5\u05DC\u05DD") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD") + rlm.repeated(9) + QStringLiteral(" \u05E2\u05D5\u05DC\u05DD");
    QTest::newRow("Arabic letter marks") << QStringLiteral("\u0627") + QString(QChar(0x061C)).repeated(30) + QStringLiteral("1") << QStringLiteral("\u0627") + QString(QChar(0x061C)).repeated(9) + QStringLiteral("1");
    // clang-format on
}

// Of every run of characters that take no room a cell keeps the first
// eight: every mark that real writing puts on a letter, and of a direction
// mark repeated in a row the first and no more than eight after it, which
// steer no more than the first; the slow copy of the rule agrees.
void TestMainListModel::hiddenRunsKeepWhatShows()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(ListCells::withoutHiddenRuns(text), kept);
    QCOMPARE(HiddenRuns::cut(text), kept);
}

void TestMainListModel::characterStartAsTheWholeTextFindsIt_data()
{
    QTest::addColumn<QString>("text");
    // Code points whose neighbours decide where characters end: Latin, CJK,
    // Arabic and Devanagari letters, marks, spacing marks, prefixes, joiners,
    // regional indicators, emoji with modifiers and variation selectors,
    // Hangul syllable parts, Thai, line ends, controls, tags.
    const QList<char32_t> tricky = {
        'a',     'Z',     ' ',    '1',     '.',     0xA9,    0xE9,    0x4E2D, 0x0627, 0x0644,  0x0915,  0x094D,
        0x0937,  0x093E,  0x0301, 0x0308,  0x0600,  0x0D4E,  0x111C2, 0x200D, 0x200C, 0x1F1EB, 0x1F1F7, 0x1F468,
        0x1F469, 0x1F3FD, 0xFE0F, 0x2764,  0x1100,  0x1161,  0x11A8,  0xAC00, 0x0E01, 0x0E33,  0x0EB3,  '\r',
        '\n',    0x01,    0xAD,   0xE0067, 0xE007F, 0x1F3F4, 0x05D0,  0x05B8, 0x20E3, 0x1F600, 0xFF9E,  0x30AB};
    for (const quint32 seed : {1u, 2u, 3u, 4u}) {
        QRandomGenerator random(seed);
        QString text;
        while (text.size() < 4000) {
            const char32_t c = tricky.at(random.bounded(int(tricky.size())));
            text += QString::fromUcs4(&c, 1);
        }
        QTest::newRow(qPrintable(QStringLiteral("random, seed %1").arg(seed))) << text;
    }
    // Code points of plain scripts, each a character as drawn on its own:
    // Latin, Greek, Cyrillic, Han, kana, digits, punctuation, symbols, emoji.
    const QList<char32_t> plain = {'a',    'Z',    ' ',     '7',     ',',     0xA9,    0xE9,    0x0107,
                                   0x03B1, 0x044F, 0x4E2D,  0x30AB,  0x3042,  0x2764,  0x20A4,  0x2211,
                                   0x2014, 0x00BF, 0x1F600, 0x1F468, 0x1F3F4, 0x1D11E, 0x20000, 0xFF21};
    for (const quint32 seed : {5u, 6u}) {
        QRandomGenerator random(seed);
        QString text;
        while (text.size() < 4000) {
            const char32_t c = plain.at(random.bounded(int(plain.size())));
            text += QString::fromUcs4(&c, 1);
        }
        QTest::newRow(qPrintable(QStringLiteral("plain scripts, seed %1").arg(seed))) << text;
    }
    // clang-format off
    QTest::newRow("ordinary letters") << QStringLiteral("Morgan dollar, very fine. ").repeated(40);
    QTest::newRow("flags") << QStringLiteral("a\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA\U0001F1EE\U0001F1F9b").repeated(20);
    QTest::newRow("a family joined, with skin tones") << QStringLiteral("\U0001F468\U0001F3FD\u200d\U0001F469\u200d\U0001F467 x").repeated(20);
    QTest::newRow("a letter with marks") << (QStringLiteral("e") + QString(300, QChar(0x0301)) + QStringLiteral("nd"));
    // clang-format on
}

// Where a character begins, found without the boundary finder in a text of
// plain scripts, is where the finder finds it in the whole text.
void TestMainListModel::characterStartAsTheWholeTextFindsIt()
{
    QFETCH(QString, text);
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QStringList wrong;
    for (qsizetype at = -1; at <= text.size() + 1; ++at) {
        const qsizetype clamped = std::clamp<qsizetype>(at, 0, text.size());
        characters.setPosition(clamped);
        const qsizetype wanted = characters.isAtBoundary() ? clamped : characters.toPreviousBoundary();
        const qsizetype found = ListCells::characterStart(text, at);
        if (found != wanted && wrong.size() < 5)
            wrong << QStringLiteral("at %1: %2 instead of %3").arg(at).arg(found).arg(wanted);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// The quick answers about a code point (without its properties where its
// block tells enough) are what its properties say, for every code point.
void TestMainListModel::quickLooksAtCodePointsAgreeWithTheirProperties()
{
    QStringList wrong;
    for (char32_t c = 0; c <= 0x10FFFF && wrong.size() < 5; ++c) {
        if (ListCells::hasNoWidth(c) != HiddenRuns::hasNoWidth(c))
            wrong << QStringLiteral("U+%1 of no width: %2").arg(uint(c), 4, 16).arg(ListCells::hasNoWidth(c));
        if (ListCells::isDirectionMark(c) != HiddenRuns::isDirectionMark(c))
            wrong << QStringLiteral("U+%1 a direction mark: %2").arg(uint(c), 4, 16).arg(ListCells::isDirectionMark(c));
        if (!ListCells::isPictograph(c) || QChar::category(c) == QChar::Other_NotAssigned)
            continue; // one not assigned yet takes the left-to-right direction, and is drawn as a box
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirL || d == QChar::DirR || d == QChar::DirAL || QChar::script(c) > QChar::Script_Common ||
            HiddenRuns::hasNoWidth(c))
            wrong << QStringLiteral("U+%1 is no plain pictograph").arg(uint(c), 4, 16);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    QVERIFY(ListCells::isPictograph(0x1F600));
    QVERIFY(!ListCells::isPictograph(0x1F1EB)); // a regional indicator pairs up
}

QTEST_GUILESS_MAIN(TestMainListModel)
#include "tst_mainlistmodel.moc"
