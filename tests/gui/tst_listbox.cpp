// The main list box: width expressions, row height, selection, clicks and
// the per-cell paint hooks.
#include "app/FreedMemory.h"
#include "HiddenRuns.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/RowPainter.h"

#include <functional>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <thread>

namespace {

// Fills the list with `rows` rows, whose colours are still to come when
// `coloursPending`.
void fill(ListBox1 &lb, int rows, bool coloursPending = false)
{
    QVector<MainListModel::Row> v(rows);
    for (int i = 0; i < rows; ++i) {
        v[i].cells.set(0, QStringLiteral("Cat %1").arg(i));
        v[i].cells.set(9, QStringLiteral("comment %1").arg(i));
        v[i].setRowId(QStringLiteral("id%1").arg(i));
        v[i].tag1Pending = coloursPending;
    }
    lb.listModel()->setRows(std::move(v));
}

// Shows three rows of the list, 800 by 200 with the collection's widths,
// the text in the column of the second row; false when the window did not
// show.
[[nodiscard]] bool showText(ListBox1 &lb, int column, const QString &text)
{
    fill(lb, 3);
    lb.SetCell(1, column, text);
    lb.resize(800, 200);
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    lb.show();
    return QTest::qWaitForWindowExposed(&lb);
}

// Each letter with 40 of the combining marks U+0300-U+034E (marks of no
// width in the fonts the tests use).
QString zalgo(const QString &letters)
{
    QString text;
    for (qsizetype i = 0; i < letters.size(); ++i) {
        text += letters.at(i);
        for (int m = 0; m < 40; ++m)
            text += QChar(char16_t(0x0300 + (7 * i + 13 * m) % 0x4f));
    }
    return text;
}

QList<int> sectionSizes(const ListBox1 &lb)
{
    QList<int> sizes;
    for (int i = 0; i < 10; ++i)
        sizes << (lb.isColumnHidden(i) ? 0 : lb.horizontalHeader()->sectionSize(i));
    return sizes;
}

} // namespace

class TestListBox : public QObject {
    Q_OBJECT
private slots:
    void computeWidths_data();
    void computeWidths();
    void appearance();
    void expressionsAreKeptAndApplied();
    void missingTrailingEntriesLeaveColumns();
    void zeroHidesAColumn();
    void starColumnFollowsResize();
    void userDragHoldsPixelWidth();
    void rowHeight();
    void rowHeightOf100000Rows();
    void selection();
    void singleSelection();
    void cellClicked();
    void clearSortHeading();
    void paintHooks();
    void viewportOutsideTheCellsAsBefore_data();
    void viewportOutsideTheCellsAsBefore();
    void scrollBarLooksAsTheStyleDrawsIt_data();
    void scrollBarLooksAsTheStyleDrawsIt();
    void scrollBarKeptWhileItsSliderStays();
    void whatLiesUnderAKeptBarIsNotPainted();
    void freedMemoryWaitsForTheFirstPaintOfRows_data();
    void freedMemoryWaitsForTheFirstPaintOfRows();
    void cellsShowTheStartOfLongTexts_data();
    void cellsShowTheStartOfLongTexts();
    void longTextsAreNotLaidOutWhole_data();
    void longTextsAreNotLaidOutWhole();
    void everyCellIsLaidOutWithinItsWidth_data();
    void everyCellIsLaidOutWithinItsWidth();
    void unsettledStartsAreDoubledAtMostTwice_data();
    void unsettledStartsAreDoubledAtMostTwice();
    void aCellIsLaidOutAgainOnlyWhenItChanges_data();
    void aCellIsLaidOutAgainOnlyWhenItChanges();
    void cellsShowEveryMarkOfRealWriting_data();
    void cellsShowEveryMarkOfRealWriting();
    void repeatedDirectionMarksLeaveTheTailInSight_data();
    void repeatedDirectionMarksLeaveTheTailInSight();
    void theWorstTextIsLaidOutWithinTheBound();
};

void TestListBox::computeWidths_data()
{
    QTest::addColumn<QString>("expressions");
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("widths");
    // clang-format off
    QTest::newRow("collection") << "135,50,50,55,55,64,64,66,66,1*" << 761 << QList<int>{135, 50, 50, 55, 55, 64, 64, 66, 66, 156};
    QTest::newRow("collection narrow") << "135,50,50,55,55,64,64,66,66,1*" << 500 << QList<int>{135, 50, 50, 55, 55, 64, 64, 66, 66, 0};
    QTest::newRow("wish list") << "135,50,50,1*" << 761 << QList<int>{135, 50, 50, 526};
    QTest::newRow("search") << "125,70,70,70,1*" << 761 << QList<int>{125, 70, 70, 70, 426};
    QTest::newRow("hidden pictures") << "135,50,50,55,55,64,64,0,0,1*" << 761 << QList<int>{135, 50, 50, 55, 55, 64, 64, 0, 0, 288};
    QTest::newRow("0 hides") << "0" << 300 << QList<int>{0};
    QTest::newRow("2*,1*") << "2*,1*" << 300 << QList<int>{200, 100};
    QTest::newRow("2*,1* odd") << "2*,1*" << 301 << QList<int>{200, 101};
    QTest::newRow("*,50") << "*,50" << 300 << QList<int>{250, 50};
    QTest::newRow("stars share rest") << "100,1*,1*" << 301 << QList<int>{100, 100, 101};
    QTest::newRow("no star") << "10,20" << 300 << QList<int>{10, 20};
    QTest::newRow("spaces") << " 10 , 2* " << 100 << QList<int>{10, 90};
    QTest::newRow("percent") << "50%,1*" << 200 << QList<int>{100, 100};
    // Stored expressions far past any screen are held within bounds.
    QTest::newRow("percent 1e308") << "1e308%,1*" << 200 << QList<int>{1000000, 0};
    QTest::newRow("percent 1e999") << "1e999%,1*" << 0 << QList<int>{0, 0};
    QTest::newRow("width 1e308") << "1e308,1*" << 200 << QList<int>{1000000, 0};
    QTest::newRow("star 1e308 beside a star") << "1e308*,1*" << 300 << QList<int>{299, 1};
    QTest::newRow("two stars 1e999") << "1e999*,1e999*" << 301 << QList<int>{150, 151};
    // clang-format on
}

void TestListBox::computeWidths()
{
    QFETCH(QString, expressions);
    QFETCH(int, total);
    QFETCH(QList<int>, widths);
    QCOMPARE(ListBox1::computeWidths(expressions.split(QLatin1Char(',')), total), widths);
}

void TestListBox::appearance()
{
    ListBox1 lb;
    QVERIFY(!lb.showGrid());
    QVERIFY(!lb.horizontalHeader()->isHidden());
    QVERIFY(lb.verticalHeader()->isHidden());
    QCOMPARE(lb.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(lb.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(lb.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(lb.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(lb.model(), lb.listModel());
    QCOMPARE(lb.DefaultRowHeight(), 20);
    QCOMPARE(lb.verticalHeader()->defaultSectionSize(), 20);
    QCOMPARE(lb.ColumnWidths().split(QLatin1Char(',')).size(), 10);
    lb.SetHeading(1, QStringLiteral("Year"));
    QCOMPARE(lb.Heading(1), QStringLiteral("Year"));
    QCOMPARE(lb.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Year"));
    lb.AddRow(QStringLiteral("x"));
    lb.SetCell(0, 3, QStringLiteral("q"));
    lb.SetCellTag(0, 0, QStringLiteral("RID"));
    QCOMPARE(lb.ListCount(), 1);
    QCOMPARE(lb.LastIndex(), 0);
    QCOMPARE(lb.Cell(0, 3), QStringLiteral("q"));
    QCOMPARE(lb.CellTag(0, 0), QStringLiteral("RID"));
    QCOMPARE(lb.listModel()->rowOfRowID(QStringLiteral("rid")), 0);
    lb.RemoveRow(0);
    QCOMPARE(lb.ListCount(), 0);
}

void TestListBox::expressionsAreKeptAndApplied()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    const QString collection = QStringLiteral("135,50,50,55,55,64,64,66,66,1*");
    lb.SetColumnWidths(collection);
    QCOMPARE(lb.ColumnWidths(), collection);
    QCOMPARE(lb.ColumnWidthExpression(0), QStringLiteral("135"));
    QCOMPARE(lb.ColumnWidthExpression(9), QStringLiteral("1*"));
    const int total = lb.viewport()->width();
    QCOMPARE(sectionSizes(lb), ListBox1::computeWidths(collection.split(QLatin1Char(',')), total));
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), total - 605);
    // Every column fits: no horizontal scroll bar.
    QTRY_COMPARE(lb.horizontalScrollBar()->maximum(), 0);
    lb.SetColumnWidth(5, QStringLiteral("100"));
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,100,64,66,66,1*"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(5), 100);
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), total - 641);
    // Filling the list does not lose the widths.
    fill(lb, 100);
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,100,64,66,66,1*"));
    QTRY_COMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 641);
}

void TestListBox::missingTrailingEntriesLeaveColumns()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,0"));
    lb.SetColumnWidths(QStringLiteral("135,50,50,1*"));
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,1*,55,64,64,0,0,0"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(3), lb.viewport()->width() - 135 - 100 - 55 - 128);
    QVERIFY(lb.isColumnHidden(9));
}

void TestListBox::zeroHidesAColumn()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    QVERIFY(lb.isColumnHidden(7));
    QVERIFY(lb.isColumnHidden(8));
    QVERIFY(!lb.isColumnHidden(9));
    QCOMPARE(lb.ColumnWidthExpression(7), QStringLiteral("0"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 473);
    // Show Pictures on: the columns come back 66 wide.
    lb.SetColumnWidth(7, QStringLiteral("66"));
    lb.SetColumnWidth(8, QStringLiteral("66"));
    QVERIFY(!lb.isColumnHidden(7));
    QCOMPARE(lb.columnWidth(7), 66);
    QCOMPARE(lb.columnWidth(8), 66);
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 605);
    lb.SetColumnWidth(0, QStringLiteral("0"));
    QVERIFY(lb.isColumnHidden(0));
}

void TestListBox::starColumnFollowsResize()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    lb.resize(1000, 400);
    QTRY_COMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 605);
    QVERIFY(lb.viewport()->width() > 900);
    lb.resize(700, 400);
    QTRY_COMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 605);
    // The vertical scroll bar narrows the viewport: the star column follows.
    const int before = lb.viewport()->width();
    fill(lb, 500);
    QTRY_VERIFY(lb.viewport()->width() < before);
    QTRY_COMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 605);
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
}

void TestListBox::userDragHoldsPixelWidth()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    // A drag resizes through the header.
    lb.horizontalHeader()->resizeSection(2, 80);
    QCOMPARE(lb.ColumnWidthExpression(2), QStringLiteral("80"));
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,80,55,55,64,64,66,66,1*"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(2), 80);
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 635);
    // Dragging the star column makes it a pixel width too.
    lb.horizontalHeader()->resizeSection(9, 90);
    QCOMPARE(lb.ColumnWidthExpression(9), QStringLiteral("90"));
    QCOMPARE(lb.horizontalHeader()->sectionSize(9), 90);
    // Setting the expressions again forgets the drags.
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    // A resize of the window is no drag.
    lb.resize(900, 400);
    QTRY_COMPARE(lb.horizontalHeader()->sectionSize(9), lb.viewport()->width() - 605);
    QCOMPARE(lb.ColumnWidths(), QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    lb.SetColumnsResizable(false);
    QCOMPARE(lb.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    lb.SetColumnsResizable(true);
    QCOMPARE(lb.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

void TestListBox::rowHeight()
{
    ListBox1 lb;
    fill(lb, 50);
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    QCOMPARE(lb.rowHeight(0), 20);
    lb.SetDefaultRowHeight(66);
    QCOMPARE(lb.DefaultRowHeight(), 66);
    QCOMPARE(lb.rowHeight(0), 66);
    QCOMPARE(lb.rowHeight(49), 66);
    QCOMPARE(lb.rowViewportPosition(3), 3 * 66);
    lb.AddRow(QStringLiteral("new"));
    QCOMPARE(lb.rowHeight(50), 66);
    lb.SetDefaultRowHeight(20);
    QCOMPARE(lb.rowHeight(0), 20);
    QCOMPARE(lb.rowHeight(50), 20);
    QCOMPARE(lb.rowViewportPosition(3), 3 * 20);
    lb.SetDefaultRowHeight(12);
    QCOMPARE(lb.rowHeight(7), 12);
}

void TestListBox::rowHeightOf100000Rows()
{
    ListBox1 lb;
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    QVector<MainListModel::Row> rows(100000);
    for (int i = 0; i < rows.size(); ++i)
        rows[i].setRowId(QString::number(i));
    lb.listModel()->setRows(std::move(rows));
    QCOMPARE(lb.ListCount(), 100000);
    QCOMPARE(lb.model()->rowCount(), 100000);
    lb.SetDefaultRowHeight(66);
    QCOMPARE(lb.rowHeight(0), 66);
    QCOMPARE(lb.rowHeight(99999), 66);
    lb.SetDefaultRowHeight(20);
    QCOMPARE(lb.rowHeight(0), 20);
    QCOMPARE(lb.rowHeight(50000), 20);
    QCOMPARE(lb.rowHeight(99999), 20);
    lb.DeleteAllRows();
    QCOMPARE(lb.ListCount(), 0);
    QCOMPARE(lb.model()->rowCount(), 0);
}

void TestListBox::selection()
{
    ListBox1 lb;
    fill(lb, 10);
    QCOMPARE(lb.ListIndex(), -1);
    QVERIFY(lb.SelectedRows().isEmpty());
    auto *sm = lb.selectionModel();
    for (int r : {7, 2, 5})
        sm->select(lb.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(lb.ListIndex(), 2);
    QCOMPARE(lb.SelectedRows(), (QList<int>{2, 5, 7}));
    QVERIFY(lb.Selected(5));
    QVERIFY(!lb.Selected(3));
    QVERIFY(!lb.Selected(99));
    sm->select(QItemSelection(lb.model()->index(3, 0), lb.model()->index(4, 9)), QItemSelectionModel::Select);
    QCOMPARE(lb.SelectedRows(), (QList<int>{2, 3, 4, 5, 7}));
    lb.SetListIndex(4);
    QCOMPARE(lb.ListIndex(), 4);
    QCOMPARE(lb.SelectedRows(), QList<int>{4});
    QCOMPARE(lb.currentIndex().row(), 4);
    lb.SetListIndex(-1);
    QCOMPARE(lb.ListIndex(), -1);
    QVERIFY(lb.SelectedRows().isEmpty());
    lb.SetListIndex(10); // beyond the last row: nothing selected
    QCOMPARE(lb.ListIndex(), -1);
    // Clicks with Ctrl select several rows.
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, {}, lb.visualRect(lb.model()->index(1, 0)).center());
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      lb.visualRect(lb.model()->index(6, 0)).center());
    QCOMPARE(lb.SelectedRows(), (QList<int>{1, 6}));
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      lb.visualRect(lb.model()->index(3, 0)).center());
    QVERIFY(lb.SelectedRows().contains(3));
    QVERIFY(lb.SelectedRows().contains(6));
    // Removing every row leaves nothing selected.
    lb.DeleteAllRows();
    QCOMPARE(lb.ListIndex(), -1);
}

void TestListBox::singleSelection()
{
    ListBox1 lb;
    fill(lb, 10);
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetMultipleSelection(false);
    QCOMPARE(lb.selectionMode(), QAbstractItemView::SingleSelection);
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, {}, lb.visualRect(lb.model()->index(1, 0)).center());
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      lb.visualRect(lb.model()->index(6, 0)).center());
    QCOMPARE(lb.SelectedRows(), QList<int>{6});
    lb.SetMultipleSelection(true);
    QCOMPARE(lb.selectionMode(), QAbstractItemView::ExtendedSelection);
}

void TestListBox::cellClicked()
{
    ListBox1 lb;
    fill(lb, 10);
    lb.resize(800, 400);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,66,66,1*"));
    QSignalSpy spy(&lb, &ListBox1::cellClicked);
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, {}, lb.visualRect(lb.model()->index(3, 2)).center());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QCOMPARE(spy.at(0).at(1).toInt(), 2);
    QCOMPARE(lb.ListIndex(), 3); // the row is selected when the signal comes
    // Other buttons: no click.
    QTest::mouseClick(lb.viewport(), Qt::RightButton, {}, lb.visualRect(lb.model()->index(4, 2)).center());
    QCOMPARE(spy.count(), 1);
    // Below the last row: no cell.
    QTest::mouseClick(lb.viewport(), Qt::LeftButton, {}, QPoint(20, lb.viewport()->height() - 3));
    QCOMPARE(spy.count(), 1);
}

void TestListBox::clearSortHeading()
{
    ListBox1 lb;
    lb.horizontalHeader()->setSortIndicatorShown(true);
    lb.horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    lb.ClearSortHeading();
    QVERIFY(!lb.horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(lb.horizontalHeader()->sortIndicatorSection(), -1);
    QVERIFY(!lb.isSortingEnabled());
}

void TestListBox::paintHooks()
{
    ListBox1 lb;
    fill(lb, 4);
    lb.SetCellTag(2, 1, QStringLiteral("255,0,0"));
    lb.SetColumnAlignment(5, Qt::AlignRight);
    lb.resize(800, 400);
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));

    struct Call {
        QRect rect;
        int row, column;
        QPoint origin;
    };
    QList<Call> backgrounds, texts;
    lb.cellBackgroundPaint = [&](QPainter &g, const QRect &cell, int row, int column) {
        backgrounds.append({cell, row, column, g.deviceTransform().map(QPoint(0, 0))});
        paintRowBackground(g, cell.width(), cell.height(), row, lb.ListCount(), lb.CellTag(row, 1),
                           QColor(239, 255, 239));
        return false;
    };
    lb.cellTextPaint = [&](QPainter &g, const QRect &cell, int row, int column) {
        texts.append({cell, row, column, g.deviceTransform().map(QPoint(0, 0))});
        if (column == 9) {
            paintCoinTypeName(g, cell.height(), QStringLiteral("3"));
            return true;
        }
        return column == 1; // column 1: the list draws no text
    };
    lb.SetListIndex(1);
    const int keptBefore = RowPainter::keptBackgroundPictures();
    const QImage shot = lb.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = lb.viewport()->devicePixelRatioF();
    // The cells' backgrounds were kept as pictures at the screen's ratio.
    QVERIFY(RowPainter::keptBackgroundPictures() > keptBefore);

    // Every visible cell of every row was painted, with a (0,0,W,H) rect.
    QCOMPARE(backgrounds.size(), 4 * 8);
    QCOMPARE(texts.size(), 4 * 8);
    for (const Call &c : backgrounds) {
        QCOMPARE(c.rect.topLeft(), QPoint(0, 0));
        QCOMPARE(c.rect.height(), 20);
        QCOMPARE(c.rect.width(), lb.columnWidth(c.column));
        QVERIFY(c.column != 7 && c.column != 8);
        QCOMPARE(c.origin, QPoint(qRound(lb.columnViewportPosition(c.column) * dpr),
                                  qRound(lb.rowViewportPosition(c.row) * dpr)));
    }
    QCOMPARE(shot.size(), lb.viewport()->size() * dpr);
    // The shot holds device pixels: a pixel of the list at (x, y) has the
    // device pixel (x * ratio, y * ratio) at its top-left.
    const auto pixelAt = [&](int x, int y) { return QColor(shot.pixel(int(x * dpr), int(y * dpr))); };

    // Row 0 (unselected): the gradient itself; line 10 is 245,246,247.
    const int x2 = lb.columnViewportPosition(2) + 10;
    QCOMPARE(pixelAt(x2, 10), QColor(245, 246, 247));
    QCOMPARE(pixelAt(x2, 0), QColor(240, 240, 240));
    QCOMPARE(pixelAt(x2, 19), QColor(153, 153, 153));
    // Row 2: its own colour; line 10 is 255,127,127.
    QCOMPARE(pixelAt(x2, 40 + 10), QColor(255, 127, 127));
    // Row 1 is selected: the highlight covers the gradient, translucently.
    const QColor selected = pixelAt(x2, 20 + 10);
    QVERIFY(selected != QColor(226, 242, 226));
    const QColor highlight = lb.palette().color(QPalette::Active, QPalette::Highlight);
    QVERIFY(selected != highlight || highlight == QColor(226, 242, 226));
    // Below the last row: no gradient.
    QCOMPARE(pixelAt(x2, 4 * 20 + 10), lb.palette().color(QPalette::Base));
    // Column 1 (text hook true): only the gradient, no text pixels.
    const int x1 = lb.columnViewportPosition(1);
    for (int y = 1; y < 19; ++y)
        for (int x = x1 + 1; x < x1 + lb.columnWidth(1) - 1; ++x)
            QCOMPARE(pixelAt(x, y), RowPainter::gradientLineColor(RowPainter::EvenTop, RowPainter::EvenBottom, y, 20));
    // Column 0 (text hook false): the list draws the text.
    bool textPixels = false;
    for (int y = 1; y < 19 && !textPixels; ++y)
        for (int x = 1; x < 100 && !textPixels; ++x)
            textPixels =
                pixelAt(x, y) != RowPainter::gradientLineColor(RowPainter::EvenTop, RowPainter::EvenBottom, y, 20);
    QVERIFY(textPixels);
}

void TestListBox::viewportOutsideTheCellsAsBefore_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("widths");
    QTest::addColumn<int>("scrolledRight"); // pixels
    QTest::addColumn<bool>("hook");         // a background hook paints the cells
    // clang-format off
    QTest::newRow("rows past the bottom") << 40 << "135,50,50,55,55,64,64,0,0,1*" << 0 << true;
    QTest::newRow("rows short of the bottom") << 4 << "135,50,50,55,55,64,64,0,0,1*" << 0 << true;
    QTest::newRow("columns short of the right") << 4 << "135,50,50,55,55,64,64,0,0,90" << 0 << true;
    QTest::newRow("scrolled to the right") << 30 << "335,250,250,55,55,64,64,0,0,90" << 120 << true;
    QTest::newRow("no rows") << 0 << "135,50,50,55,55,64,64,0,0,1*" << 0 << true;
    QTest::newRow("no background hook") << 4 << "135,50,50,55,55,64,64,0,0,90" << 0 << false;
    // clang-format on
}

// The viewport fills only what the cells leave: every device pixel is what
// the viewport filling itself whole before the cells gave.
void TestListBox::viewportOutsideTheCellsAsBefore()
{
    QFETCH(int, rows);
    QFETCH(QString, widths);
    QFETCH(int, scrolledRight);
    QFETCH(bool, hook);
    ListBox1 lists[2];
    for (ListBox1 &lb : lists) {
        fill(lb, rows);
        lb.resize(800, 400);
        lb.SetColumnWidths(widths);
        if (hook)
            lb.cellBackgroundPaint = [&lb](QPainter &g, const QRect &cell, int row, int) {
                paintRowBackground(g, cell.width(), cell.height(), row, lb.ListCount(), QString(),
                                   QColor(239, 255, 239));
                return false;
            };
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));
        if (rows > 1)
            lb.SetListIndex(1);
        QTRY_VERIFY(lb.horizontalScrollBar()->maximum() >= scrolledRight);
        lb.horizontalScrollBar()->setValue(scrolledRight);
    }
    QCOMPARE(lists[0].horizontalScrollBar()->value(), scrolledRight);
    QCOMPARE(lists[1].horizontalScrollBar()->value(), scrolledRight);
    // The second list's viewport fills itself whole first, as it did.
    lists[1].viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    const QImage shot = lists[0].viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage before = lists[1].viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.size(), before.size());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != before.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("device pixel %1,%2: %3 instead of %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QColor(shot.pixel(x, y)).name(), QColor(before.pixel(x, y)).name())));
}

void TestListBox::everyCellIsLaidOutWithinItsWidth_data()
{
    QTest::addColumn<QString>("text");
    QString digits;
    for (int i = 0; digits.size() < 10000; ++i)
        digits += QString::number(i % 1000) + (i % 7 ? QStringLiteral(" ") : QStringLiteral("  "));
    QString words;
    for (int i = 0; words.size() < 10000; ++i)
        words += QStringLiteral("Morgan dollar, very fine ");
    QString emoji;
    for (char32_t c = 0x1F600; emoji.size() < 20000; c = c == 0x1F64F ? 0x1F600 : c + 1)
        emoji += QString::fromUcs4(&c, 1);
    QString marks = QStringLiteral("e");
    for (int i = 0; i < 20000; ++i)
        marks += QChar(char16_t(0x0300 + i % 0x4f));
    QString letters;
    for (int i = 0; i < 5500; ++i)
        letters += QLatin1Char("Zalgo Mint "[i % 11]);
    // clang-format off
    QTest::newRow("10,000 ordinary letters") << words.left(10000);
    QTest::newRow("10,000 digits and blanks") << digits.left(10000);
    QTest::newRow("10,000 emoji") << emoji;
    QTest::newRow("a letter, 20,000 zero-width spaces, a tail") << (QStringLiteral("Z") + QString(20000, QChar(0x200b)) + QStringLiteral("TAIL"));
    QTest::newRow("a letter with 20,000 combining marks") << marks;
    QTest::newRow("5,500 letters with 40 marks each") << zalgo(letters);
    // clang-format on
}

// Whatever a text holds, its cell lays out one start about as long as the
// cell's width can show (four units a pixel), and shows what the whole
// text shows there.
void TestListBox::everyCellIsLaidOutWithinItsWidth()
{
    QFETCH(QString, text);
    MainListModel model;
    model.AddRow(QString());
    model.SetCell(0, MainListModel::Comments, text);
    const QFontMetrics metrics(QApplication::font());
    for (const int width : {1, 20, 60, 300, 2000}) {
        const ListBox1::ShownText shown = ListBox1::shownText(model, 0, MainListModel::Comments, metrics, width);
        QVERIFY2(shown.laidOut <= ListBox1::FirstStart(width),
                 qPrintable(QStringLiteral("%1 units laid out at %2 px").arg(shown.laidOut).arg(width)));
        QCOMPARE(shown.text, HiddenRuns::cut(metrics.elidedText(text, Qt::ElideRight, width)));
    }
}

void TestListBox::unsettledStartsAreDoubledAtMostTwice_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wholeShows"); // the cut is the whole text's
    // Narrow letters in a small font, each with as many marks as are kept.
    const QString narrow = (QStringLiteral("i") + QString(ListCells::KeptNoWidth, QChar(0x0307))).repeated(3000);
    // clang-format off
    QTest::newRow("narrow letters with marks: cut late in the first start") << narrow << true;
    QTest::newRow("left-to-right marks that take no room, then a tail") << (QStringLiteral("a") + QString(100000, QChar(0x200e)) + QStringLiteral("TAIL")) << false;
    QTest::newRow("marks of both directions by turns, then a tail") << (QStringLiteral("a") + QStringLiteral("\u200e\u200f").repeated(50000) + QStringLiteral("TAIL")) << false;
    // clang-format on
}

// A start whose cut may lie elsewhere in the whole text, or that fits while
// more follows, is followed by longer ones, but never by more than two.
void TestListBox::unsettledStartsAreDoubledAtMostTwice()
{
    QFETCH(QString, text);
    QFETCH(bool, wholeShows);
    MainListModel model;
    model.AddRow(QString());
    model.SetCell(0, MainListModel::Comments, text);
    QFont small = QApplication::font();
    small.setPixelSize(5);
    const QFontMetrics metrics(small);
    for (const int width : {60, 300}) {
        const ListBox1::ShownText shown = ListBox1::shownText(model, 0, MainListModel::Comments, metrics, width);
        QVERIFY2(shown.laidOut <= ListBox1::MostLaidOut(width),
                 qPrintable(QStringLiteral("%1 units laid out at %2 px").arg(shown.laidOut).arg(width)));
        if (wholeShows) {
            QCOMPARE(shown.text, HiddenRuns::cut(metrics.elidedText(text, Qt::ElideRight, width)));
        } else {
            // Only a start of what takes no room was laid out: an ellipsis says more follows.
            QVERIFY(shown.text.endsWith(QChar(0x2026)));
            QVERIFY(text.startsWith(shown.text.chopped(1)));
        }
    }
}

void TestListBox::aCellIsLaidOutAgainOnlyWhenItChanges_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>(
        "laidOut"); // cells laid out again; -1: every cell in sight with a text, -2: the comments in sight
    // clang-format off
    QTest::newRow("painted again") << "repaint" << 0;
    QTest::newRow("a row selected") << "select" << 0;
    QTest::newRow("scrolled away and back") << "scroll" << 0;
    QTest::newRow("a comment changed") << "cell" << 1;
    QTest::newRow("a row written again") << "row" << 2;
    QTest::newRow("a row's colour arriving after its first paint") << "colour arrives" << 0;
    QTest::newRow("a row's colour set") << "colour" << 0;
    QTest::newRow("the same rows shown again, their colours to come") << "same rows" << 0;
    QTest::newRow("a coin's pictures changed") << "pictures" << 0;
    QTest::newRow("the comments' alignment changed") << "alignment" << 0;
    QTest::newRow("a comment set as it was") << "same cell" << 0;
    QTest::newRow("a row deleted") << "remove" << -1;
    QTest::newRow("the list resized, its comments narrower") << "resize" << -2;
    QTest::newRow("another font") << "font" << -1;
    QTest::newRow("filled anew") << "fill" << -1;
    // clang-format on
}

// A cell is laid out when it is first painted, and again only when its text,
// its width or the font has changed; it always shows its text as it is now.
void TestListBox::aCellIsLaidOutAgainOnlyWhenItChanges()
{
    QFETCH(QString, change);
    QFETCH(int, laidOut);
    ListBox1 lb;
    fill(lb, 200, change == QLatin1String("colour arrives") || change == QLatin1String("same rows"));
    lb.resize(700, 300);
    lb.SetColumnWidths(QStringLiteral("135,50,50,55,55,64,64,0,0,1*"));
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    const auto paint = [&lb] { return !lb.viewport()->grab().isNull(); };
    const auto inSight = [&lb] {
        QList<QPoint> cells;
        for (int row = lb.rowAt(0); row >= 0 && row <= lb.rowAt(lb.viewport()->height() - 1); ++row)
            for (int column = 0; column < MainListModel::ColumnCount; ++column)
                if (!lb.isColumnHidden(column) && lb.columnViewportPosition(column) < lb.viewport()->width() &&
                    !lb.Cell(row, column).isEmpty())
                    cells << QPoint(column, row);
        return cells;
    };
    QVERIFY(paint());
    const int first = lb.cellLayouts();
    QVERIFY(first >= inSight().size());

    if (change == QLatin1String("select")) {
        lb.SetListIndex(lb.rowAt(0) + 1);
    } else if (change == QLatin1String("scroll")) {
        lb.scrollToBottom();
        QVERIFY(paint());
        lb.scrollToTop();
    } else if (change == QLatin1String("cell")) {
        lb.SetCell(2, MainListModel::Comments, QStringLiteral("O'Hara's cent, \u00e9 \U0001F600"));
    } else if (change == QLatin1String("row")) {
        MainListModel::Row row = lb.listModel()->rowAt(2);
        row.cells.set(MainListModel::Comments, QStringLiteral("written again"));
        lb.listModel()->setRow(2, row);
    } else if (change == QLatin1String("colour arrives")) {
        QVERIFY(lb.listModel()->setLoadedRowColor(QStringLiteral("id2"), QStringLiteral("255,0,0")));
    } else if (change == QLatin1String("colour")) {
        lb.SetCellTag(2, 1, QStringLiteral("0,0,255"));
    } else if (change == QLatin1String("same rows")) {
        lb.listModel()->setRows(lb.listModel()->rows());
        QVERIFY(lb.listModel()->rowColorPending(2));
    } else if (change == QLatin1String("pictures")) {
        lb.listModel()->rowChanged(2);
    } else if (change == QLatin1String("alignment")) {
        lb.SetColumnAlignment(MainListModel::Comments, Qt::AlignRight);
    } else if (change == QLatin1String("same cell")) {
        lb.SetCell(2, MainListModel::Comments, lb.Cell(2, MainListModel::Comments));
    } else if (change == QLatin1String("remove")) {
        lb.RemoveRow(0);
    } else if (change == QLatin1String("resize")) {
        lb.resize(560, 300);
    } else if (change == QLatin1String("font")) {
        QFont font = lb.font();
        font.setPointSizeF(font.pointSizeF() * 1.5);
        lb.setFont(font);
    } else if (change == QLatin1String("fill")) {
        fill(lb, 150);
    }
    const int scrolled = lb.cellLayouts() - first; // the cells further down, in the scroll
    QVERIFY(paint());
    const int again = lb.cellLayouts() - first - scrolled;
    const QList<QPoint> cells = inSight();
    const auto comments = std::count_if(cells.cbegin(), cells.cend(),
                                        [](const QPoint &cell) { return cell.x() == MainListModel::Comments; });
    QCOMPARE(again, laidOut == -1 ? int(cells.size()) : laidOut == -2 ? int(comments) : laidOut);
    if (change == QLatin1String("scroll"))
        QVERIFY(scrolled > 0);

    // What each cell shows is what its text shows now, at its width now.
    const int margin = lb.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &lb) + 1;
    const QFontMetrics metrics(lb.font());
    for (const QPoint &cell : cells) {
        const int width = lb.columnWidth(cell.x()) - 2 * margin;
        if (width <= 0)
            continue;
        QCOMPARE(lb.paintedText(cell.y(), cell.x()),
                 ListBox1::shownText(*lb.listModel(), cell.y(), cell.x(), metrics, width).text);
    }
}

void TestListBox::cellsShowEveryMarkOfRealWriting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QString forty = QStringLiteral("e");
    for (int m = 0; m < 40; ++m)
        forty += QChar(char16_t(0x0300 + m));
    // clang-format off
    QTest::newRow("a Tibetan stack, four marks on a letter") << QStringLiteral("\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F7E") << QStringLiteral("\u0F56\u0F66\u0F92\u0FB2\u0F74\u0F7E");
    QTest::newRow("pointed Hebrew with cantillation, five marks on the shin") << QStringLiteral("\u05D4\u05B7\u05E9\u05B8\u05BC\u05C1\u05BD\u0596\u05DE\u05B7\u05D9\u05B4\u05DD") << QStringLiteral("\u05D4\u05B7\u05E9\u05B8\u05BC\u05C1\u05BD\u0596\u05DE\u05B7\u05D9\u05B4\u05DD");
    QTest::newRow("Vietnamese written decomposed") << QStringLiteral("Tie\u0302\u0301ng Vie\u0323\u0302t, \u0111o\u0302\u0300ng") << QStringLiteral("Tie\u0302\u0301ng Vie\u0323\u0302t, \u0111o\u0302\u0300ng");
    QTest::newRow("Devanagari with nukta and virama") << QStringLiteral("\u0915\u093C\u094D\u0937\u093F \u0921\u093C\u0940") << QStringLiteral("\u0915\u093C\u094D\u0937\u093F \u0921\u093C\u0940");
    QTest::newRow("a keycap emoji") << QStringLiteral("1\uFE0F\u20E3 cent") << QStringLiteral("1\uFE0F\u20E3 cent");
    QTest::newRow("a subdivision flag (tag characters)") << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F penny") << QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F penny");
    QTest::newRow("40 marks on one letter: the first eight") << forty + QStringLiteral(" end") << forty.left(9) + QStringLiteral(" end");
    // clang-format on
}

// A text of real writing that fits is drawn as it is stored, every mark on
// its letters kept; only marks beyond any orthography (more than eight on
// one letter) are left out, and the work stays bounded.
void TestListBox::cellsShowEveryMarkOfRealWriting()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    ListBox1 lb;
    QVERIFY(showText(lb, MainListModel::Comments, text));
    QVERIFY(!lb.viewport()->grab().isNull());
    QCOMPARE(lb.paintedText(1, MainListModel::Comments), shown);
    const QFontMetrics metrics(lb.font());
    for (const int width : {300, 2000}) {
        const ListBox1::ShownText cell =
            ListBox1::shownText(*lb.listModel(), 1, MainListModel::Comments, metrics, width);
        QCOMPARE(cell.text, shown);
        QVERIFY(cell.laidOut <= ListBox1::FirstStart(width));
    }
}

void TestListBox::repeatedDirectionMarksLeaveTheTailInSight_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("visible"); // what shows, the format characters left out
    const QString lrm(QChar(0x200E));
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const QString other = QStringLiteral("\u05E2\u05D5\u05DC\u05DD");
    // clang-format off
    QTest::newRow("600 left-to-right marks in the Mint") << QStringLiteral("Z") + lrm.repeated(600) + QStringLiteral("TAIL") << int(MainListModel::Mint) << "ZTAIL";
    QTest::newRow("4,000 left-to-right marks in the comments") << QStringLiteral("Z") + lrm.repeated(4000) + QStringLiteral("TAIL") << int(MainListModel::Comments) << "ZTAIL";
    QTest::newRow("5,000 zero-width characters and left-to-right marks by turns") << QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060\u200e").repeated(1000) + QStringLiteral("TAIL") << int(MainListModel::Comments) << "ZTAIL";
    QTest::newRow("right-to-left marks among right-to-left words") << hebrew + QString(3000, QChar(0x200F)) + QStringLiteral(" ") + other << int(MainListModel::Comments) << QString(hebrew + QStringLiteral(" ") + other);
    QTest::newRow("zero-width spaces and joiners in the Mint") << QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060").repeated(150) + QStringLiteral("TAIL") << int(MainListModel::Mint) << "ZTAIL";
    QTest::newRow("zero-width spaces and joiners in the comments") << QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060").repeated(1000) + QStringLiteral("TAIL") << int(MainListModel::Comments) << "ZTAIL";
    QTest::newRow("20,000 zero-width spaces") << QStringLiteral("Z") + QString(20000, QChar(0x200B)) + QStringLiteral("TAIL") << int(MainListModel::Comments) << "ZTAIL";
    // clang-format on
}

// A direction mark repeated before anything that takes room steers no more
// than the first: such marks take no room and are cut with the characters
// of no width around them, so that a text that fits shows whole, its tail
// too, as the whole text shows.
void TestListBox::repeatedDirectionMarksLeaveTheTailInSight()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(QString, visible);
    ListBox1 lb;
    QVERIFY(showText(lb, column, text));
    QVERIFY(!lb.viewport()->grab().isNull());
    const QString painted = lb.paintedText(1, column);
    QString shows = painted;
    shows.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    QCOMPARE(shows, visible);
    QCOMPARE(painted, HiddenRuns::cut(text));
    const QFontMetrics metrics(lb.font());
    const int margin = lb.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &lb) + 1;
    const int width = lb.columnWidth(column) - 2 * margin;
    QCOMPARE(metrics.elidedText(text, Qt::ElideRight, width), text); // the whole text fits
    QVERIFY(ListBox1::shownText(*lb.listModel(), 1, column, metrics, width).laidOut <= ListBox1::FirstStart(width));
}

// The text that lays out the most of all that were tried: zero-width
// characters between direction marks of both directions by turns (each
// takes room, as it steers), so that the first start fits while more
// follows, then emoji joined into one character, within which the next
// start ends: it is laid out twice, ended between code points and then
// between characters, and then the last start once. All stay within
// MostLaidOut.
void TestListBox::theWorstTextIsLaidOutWithinTheBound()
{
    const QString padding = QStringLiteral("\u200e\u200b\u200b\u200b\u200b\u200b\u200b\u200b\u200b"
                                           "\u200f\u200b\u200b\u200b\u200b\u200b\u200b\u200b\u200b");
    const QString family = QStringLiteral("\U0001F468\u200d\U0001F469\u200d\U0001F467\u200d\U0001F466");
    const QFontMetrics metrics(QApplication::font());
    qsizetype most = 0;
    for (const int width : {5, 16, 20, 30, 60}) {
        const qsizetype first = ListBox1::FirstStart(width);
        for (qsizetype units = first; units < 2 * first; ++units) {
            MainListModel model;
            model.AddRow(QString());
            model.SetCell(0, MainListModel::Comments,
                          padding.repeated(units / padding.size() + 1).left(units) + family.repeated(100));
            const ListBox1::ShownText shown = ListBox1::shownText(model, 0, MainListModel::Comments, metrics, width);
            QVERIFY2(shown.laidOut <= ListBox1::MostLaidOut(width),
                     qPrintable(QStringLiteral("%1 units laid out at %2 px").arg(shown.laidOut).arg(width)));
            most = std::max(most, shown.laidOut * 100 / first);
        }
    }
    // The bound is near what such a text lays out: more than eight first starts.
    QVERIFY2(most > 800, qPrintable(QStringLiteral("at most %1 hundredths of a first start").arg(most)));
}

QTEST_MAIN(TestListBox)
#include "tst_listbox.moc"

void TestListBox::scrollBarLooksAsTheStyleDrawsIt_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("value");
    // clang-format off
    QTest::newRow("tall, at the top") << 700 << 2000 << 0;
    QTest::newRow("tall, in the middle") << 700 << 2000 << 1000;
    QTest::newRow("tall, at the end") << 700 << 2000 << -1;
    QTest::newRow("a band and a line") << 150 << 500 << 7;
    QTest::newRow("lower than a band") << 120 << 100 << 3;
    // clang-format on
}

void TestListBox::scrollBarLooksAsTheStyleDrawsIt()
{
    // The list's vertical bar keeps its background between paints; it must
    // look exactly as the program's style paints the same bar at once, also
    // after its value, its size and its state change.
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(int, value);
    ListBox1 lb;
    fill(lb, rows);
    lb.resize(400, height);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    QScrollBar *bar = lb.verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QStyle *own = bar->style();
    QVERIFY(own != lb.style());

    const QList<std::function<void()>> changes{
        [&] { bar->setValue(value < 0 ? bar->maximum() : value); },
        [&] { bar->setValue(bar->maximum() / 3); },
        [&] { lb.resize(400, height + 37); },
        [&] { bar->setEnabled(false); },
    };
    for (int i = 0; i < changes.size(); ++i) {
        changes.at(i)();
        QTRY_VERIFY(bar->isVisible());
        bar->setStyle(own);
        const int copiesBefore = lb.scrollBarBackgroundCopies();
        const QImage kept = bar->grab().toImage();
        // The kept background served that paint, at any device pixel ratio
        // at which the bar covers whole device pixels (at 1.5, a bar of an
        // odd height does not, and is drawn as the style draws it).
        const qreal dpr = bar->devicePixelRatioF();
        const auto onWholePixels = [dpr](int length) { return std::floor(length * dpr) == length * dpr; };
        if (onWholePixels(bar->width()) && onWholePixels(bar->height()))
            QVERIFY(lb.scrollBarBackgroundCopies() > copiesBefore);
        bar->setStyle(lb.style());
        const QImage whole = bar->grab().toImage();
        QVERIFY(!whole.isNull());
        QCOMPARE(kept.size(), whole.size());
        if (kept != whole)
            QFAIL(qPrintable(QStringLiteral("the bar differs after change %1").arg(i)));
    }
}

// In a long list a step moves the slider by less than a pixel: the kept bar
// serves the next paint as it is, and still looks as the style draws it.
void TestListBox::scrollBarKeptWhileItsSliderStays()
{
    ListBox1 lb;
    fill(lb, 100000);
    lb.resize(400, 700);
    lb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lb));
    QScrollBar *bar = lb.verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QStyle *own = bar->style();
    // A bar that paints itself whole grabs as an opaque picture.
    const auto grabbed = [bar] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto asTheStyleDrawsIt = [&] {
        bar->setStyle(lb.style());
        const QImage whole = grabbed();
        bar->setStyle(own);
        return whole;
    };

    // The bar is kept only where it covers whole device pixels: at a ratio
    // of 1, 1.5 or 2 the bar, 14 pixels wide, does; at 1.25 it is 17.5
    // device pixels wide, and the style draws it at every paint. Which of
    // the two holds follows from the bar's size at the screen's ratio; both
    // must look as the style draws the bar.
    const qreal dpr = bar->devicePixelRatioF();
    const auto onWholePixels = [dpr](int length) { return std::floor(length * dpr) == length * dpr; };
    const bool kept = onWholePixels(bar->width()) && onWholePixels(bar->height());
    const int copiesBefore = lb.scrollBarBackgroundCopies();

    bar->setValue(50000);
    const QImage middle = grabbed();
    const int drawn = lb.scrollBarsDrawn();
    bar->setValue(50001);
    const QImage oneRowOn = grabbed();
    QCOMPARE(lb.scrollBarsDrawn(), drawn);
    QCOMPARE(lb.scrollBarBackgroundCopies() > copiesBefore, kept);
    QVERIFY(oneRowOn == middle);
    QVERIFY(oneRowOn == asTheStyleDrawsIt());

    // At either end the slider stands on other pixels: a kept bar is drawn anew.
    for (const int value : {bar->maximum(), bar->minimum()}) {
        const int before = lb.scrollBarsDrawn();
        bar->setValue(value);
        const QImage atTheEnd = grabbed();
        QCOMPARE(lb.scrollBarsDrawn() > before, kept);
        QVERIFY(atTheEnd != middle);
        QVERIFY(atTheEnd == asTheStyleDrawsIt());
    }
}

namespace {

// Counts a widget's paints.
class Paints : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

// A step of a scroll repaints the rows and the bar; while the bar is copied
// whole from its kept picture, the list's frame under it is not painted too.
// A bar drawn otherwise has it painted again.
void TestListBox::whatLiesUnderAKeptBarIsNotPainted()
{
    QWidget window;
    ListBox1 *lb = new ListBox1(&window);
    fill(*lb, 5000);
    lb->setGeometry(0, 0, 400, 500);
    window.resize(400, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar *bar = lb->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    // At a fractional ratio (1.5) the bar may lie between device pixels;
    // it is then always drawn as the style draws it.
    const qreal dpr = bar->devicePixelRatioF();
    const QRect placed(bar->mapTo(&window, QPoint(0, 0)), bar->size());
    for (const int length : {placed.x(), placed.y(), placed.width(), placed.height()})
        if (std::floor(length * dpr) != length * dpr)
            QSKIP("the bar does not lie on whole device pixels at this ratio");
    Paints frame, barPaints;
    lb->installEventFilter(&frame);
    bar->installEventFilter(&barPaints);
    const auto step = [&](int value) {
        bar->setValue(value);
        QTRY_VERIFY(barPaints.count > 0);
        QCoreApplication::processEvents();
    };
    step(100); // the first kept paint
    frame.count = barPaints.count = 0;
    const int copies = lb->scrollBarBackgroundCopies();
    step(200);
    QVERIFY(lb->scrollBarBackgroundCopies() > copies);
    QCOMPARE(frame.count, 0);

    // Drawn once otherwise (through a painter that scales it), the bar is
    // painted again with what lies under it.
    QImage scaled(bar->width() * 2, bar->height() * 2, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&scaled);
        painter.scale(1.5, 1.5);
        const int before = lb->scrollBarBackgroundCopies();
        frame.count = barPaints.count = 0;
        bar->render(&painter);
        QCOMPARE(lb->scrollBarBackgroundCopies(), before);
    }
    barPaints.count = 0;
    QTRY_VERIFY(barPaints.count > 0);
    QVERIFY(frame.count > 0);
    frame.count = barPaints.count = 0;
    step(300);
    QCOMPARE(frame.count, 0);

    // Under another style the bar paints as that style does, over what lies under it.
    bar->setStyle(lb->style());
    frame.count = barPaints.count = 0;
    step(400);
    QVERIFY(frame.count > 0);
}

namespace {

// Notes what the give-backs had done when the list's rows were first painted.
class PaintWatch : public QObject {
public:
    bool painted = false;
    FreedMemory::Stats atPaint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint) {
            painted = true;
            atPaint = FreedMemory::stats();
        }
        return QObject::eventFilter(watched, event);
    }
};

bool giveBacksSettled()
{
    const FreedMemory::Stats s = FreedMemory::stats();
    return !s.pending && !s.running;
}

} // namespace

void TestListBox::freedMemoryWaitsForTheFirstPaintOfRows_data()
{
    QTest::addColumn<bool>("rowsShownBefore");
    // clang-format off
    QTest::newRow("the first fill, before the list was ever shown") << false;
    QTest::newRow("a later fill of the list on screen") << true;
    // clang-format on
}

void TestListBox::freedMemoryWaitsForTheFirstPaintOfRows()
{
    // A fill frees the rows before it and the readers' own memory, and asks
    // for it to be handed back, which a thread of its own does. The first
    // fill's waits until its rows are painted: the first screen of the
    // collection comes first. A later fill's goes at once.
    QFETCH(bool, rowsShownBefore);
    ListBox1 lb;
    lb.resize(400, 300);
    if (rowsShownBefore) {
        fill(lb, 20);
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));
        PaintWatch shown;
        lb.viewport()->installEventFilter(&shown);
        lb.viewport()->update();
        QTRY_VERIFY(shown.painted);
        lb.viewport()->removeEventFilter(&shown);
    }
    QTRY_VERIFY(giveBacksSettled());
    const FreedMemory::Stats before = FreedMemory::stats();
    PaintWatch watch;
    lb.viewport()->installEventFilter(&watch);

    QVector<MainListModel::Row> rows(500);
    for (int i = 0; i < rows.size(); ++i)
        rows[i].cells.set(0, QString::number(i));
    lb.listModel()->setRows(std::move(rows));
    FreedMemory::giveBack(); // as the fill's readers ask
    if (rowsShownBefore) {
        // Not held (no hold taken by the fill): handed back at once.
        QCOMPARE(FreedMemory::stats().holds, before.holds);
        QTRY_VERIFY(FreedMemory::stats().done > before.done);
    } else {
        QVERIFY(FreedMemory::stats().pending);
        QCOMPARE(FreedMemory::stats().done, before.done); // held: it cannot have begun
        lb.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lb));
        QTRY_VERIFY(FreedMemory::stats().done > before.done);
        QVERIFY(watch.painted);
        // When the rows were painted, the give-back was asked for and had not begun.
        QVERIFY(watch.atPaint.pending);
        QVERIFY(!watch.atPaint.running);
        QCOMPARE(watch.atPaint.done, before.done);
    }
    QVERIFY(FreedMemory::stats().lastThread != std::this_thread::get_id());
    QCOMPARE(FreedMemory::stats().holds, before.holds);
}

void TestListBox::cellsShowTheStartOfLongTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("marksOnly"); // no width after the first character
    const QString marks = QStringLiteral("a") + QString(100000, QChar(0x0301));
    const QString zeroWidth = QStringLiteral("Z") + QStringLiteral("\u200b\u200c\u200d\u2060").repeated(1000) +
                              QStringLiteral("TAIL"); // spaces, non-joiners, joiners, word joiners
    QString manyMarks = QStringLiteral("e");
    for (int i = 0; i < 2000; ++i)
        manyMarks += QChar(i % 2 ? 0x0301 : 0x0302);
    manyMarks += QStringLiteral("END\u2192");
    // clang-format off
    QTest::newRow("short") << QStringLiteral("Morgan dollar, O'Hara's") << int(MainListModel::Comments) << false;
    QTest::newRow("empty") << QString() << int(MainListModel::Comments) << false;
    QTest::newRow("100,000 letters") << QString(100000, QLatin1Char('x')) << int(MainListModel::Comments) << false;
    QTest::newRow("lines") << (QStringLiteral("ab\r\ncd\ne\rf ") + QString(30000, QLatin1Char('g'))) << int(MainListModel::Comments) << false;
    QTest::newRow("accents, a euro sign, a pair of halves") << QStringLiteral("\u00e9\u20ac\U0001F600").repeated(20000) << int(MainListModel::Comments) << false;
    QTest::newRow("right to left") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd ").repeated(20000) << int(MainListModel::Comments) << false;
    QTest::newRow("zero-width spaces and joiners, then a tail") << zeroWidth << int(MainListModel::Comments) << false;
    QTest::newRow("a letter with 2,000 marks, then more") << manyMarks << int(MainListModel::Comments) << false;
    QTest::newRow("Zalgo Mint, 40 marks a letter") << zalgo(QStringLiteral("Zalgo")) << int(MainListModel::Mint) << false;
    QTest::newRow("Zalgo comments, 40 marks a letter") << zalgo(QStringLiteral("Zalgo came to the coin list and stayed").repeated(3)) << int(MainListModel::Comments) << false;
    QTest::newRow("digits, then letters of another script further on") << (QStringLiteral("12  ") + QString(300, QChar(0x200b)) + QStringLiteral("\u0915\u094d\u0937 ").repeated(50)) << int(MainListModel::Comments) << false;
    QTest::newRow("marks of no width") << marks << int(MainListModel::Comments) << true;
    // clang-format on
}

// A cell shows its text as the whole text would show it: whole where it
// fits, else cut after the last character that fits, with no more than a
// few characters of no width in a row. Of a long text only a start is made
// and laid out: about as long as the width can show.
void TestListBox::cellsShowTheStartOfLongTexts()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(bool, marksOnly);
    MainListModel model;
    model.AddRow(QString());
    model.SetCell(0, column, text);
    const QFontMetrics metrics(QApplication::font());
    QString oneLine = text;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    for (const int width : {1, 5, 20, 40, 60, 300, 2000}) {
        const ListBox1::ShownText shown = ListBox1::shownText(model, 0, column, metrics, width);
        QVERIFY(shown.laidOut <= ListBox1::FirstStart(width));
        if (marksOnly && metrics.horizontalAdvance(text.left(1)) <= width) {
            // More than the most read fits: an ellipsis says that more follows.
            QVERIFY(shown.text.endsWith(QChar(0x2026)));
            QCOMPARE(shown.text.chopped(1), HiddenRuns::cut(text.left(ListBox1::MostRead)));
        } else {
            QCOMPARE(shown.text, HiddenRuns::cut(metrics.elidedText(oneLine, Qt::ElideRight, width)));
        }
    }
    QCOMPARE(ListBox1::shownText(model, 0, column, metrics, 0).text.isEmpty(), true);
}

void TestListBox::longTextsAreNotLaidOutWhole_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("10,000,000 letters") << QString(10000000, QLatin1Char('w'));
    QTest::newRow("a letter, 10,000,000 zero-width spaces, a tail") << (QStringLiteral("Z") + QString(10000000, QChar(0x200b)) + QStringLiteral("TAIL"));
    QTest::newRow("a letter with 10,000,000 marks") << (QStringLiteral("e") + QString(10000000, QChar(0x0301)) + QStringLiteral("END"));
    // clang-format on
}

// A coin whose comments hold 10,000,000 characters: its row paints, and
// what its cell shows is found by laying out no more than its width can show
// (or, where characters of no width fill the start, no more than the most).
void TestListBox::longTextsAreNotLaidOutWhole()
{
    QFETCH(QString, text);
    ListBox1 lb;
    QVERIFY(showText(lb, MainListModel::Comments, text));
    const QImage shot = lb.viewport()->grab().toImage();
    QVERIFY(!shot.isNull());
    const int width = lb.columnWidth(MainListModel::Comments);
    QVERIFY(width > 100);
    const ListBox1::ShownText shown =
        ListBox1::shownText(*lb.listModel(), 1, MainListModel::Comments, QFontMetrics(lb.font()), width);
    QVERIFY(shown.laidOut > 0);
    QVERIFY(shown.laidOut <= ListBox1::FirstStart(width));
    QVERIFY(shown.text.endsWith(QChar(0x2026)));
    QVERIFY(HiddenRuns::cut(text).startsWith(shown.text.chopped(1)));
    const QString painted = lb.paintedText(1, MainListModel::Comments);
    QVERIFY(painted.endsWith(QChar(0x2026)));
    QVERIFY(HiddenRuns::cut(text).startsWith(painted.chopped(1)));
}
