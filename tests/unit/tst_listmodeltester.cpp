// The main list's model keeps Qt's model rules through every change the
// list makes: Qt's own model checker watches it.
#include "mainwindow/MainListModel.h"

#include <QAbstractItemModelTester>
#include <QTest>

// Runs a series of edits on a MainListModel while QAbstractItemModelTester watches every signal
// and index it produces.
class TestListModelTester : public QObject {
    Q_OBJECT
private slots:
    void modelKeepsQtsRulesThroughEveryChange();
};

void TestListModelTester::modelKeepsQtsRulesThroughEveryChange()
{
    MainListModel model;
    // In QtTest mode, any rule the tester sees broken fails this test function, so the edits below
    // need only a few count checks of their own.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 5; ++i) {
        model.AddRow(QStringLiteral("row %1").arg(i));
        // Each row gets a cell edit and two tag edits, so the tester also sees changes to existing
        // rows and not only insertions.
        model.SetCell(i, 9, QStringLiteral("comment"));
        model.SetCellTag(i, 0, QStringLiteral("id%1").arg(i));
        model.SetCellTag(i, 1, QStringLiteral("255,0,0"));
    }
    model.SetHeading(3, QStringLiteral("Qty"));
    model.SetColumnAlignment(3, Qt::AlignRight);
    // Removing row 2 and then the last row takes five rows down to three, covering one removal
    // from the middle and one from the end.
    model.RemoveRow(2);
    model.RemoveRow(model.LastIndex());
    QCOMPARE(model.ListCount(), 3);
    MainListModel::Row row;
    row.cells.set(0, QStringLiteral("rewritten"));
    row.setRowId(QStringLiteral("idX"));
    model.setRow(1, row);
    // setRows replaces the three rows with fifty at once, each with its own RowID and tag1Pending
    // set.
    QVector<MainListModel::Row> rows(50);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].setRowId(QString::number(i));
        rows[i].tag1Pending = true;
    }
    model.setRows(rows);
    QCOMPARE(model.rowCount(), 50);
    QCOMPARE(model.rowOfRowID(QStringLiteral("49")), 49);
    QVERIFY(model.setLoadedRowColor(QStringLiteral("49"), QStringLiteral("1,2,3")));
    // An empty colour string must still be accepted for a listed RowID.
    QVERIFY(model.setLoadedRowColor(QStringLiteral("0"), QString()));
    model.DeleteAllRows();
    QCOMPARE(model.rowCount(), 0);
    // Replacing an already empty model with no rows must leave the count at zero without breaking
    // the tester's rules.
    model.setRows({});
    QCOMPARE(model.rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestListModelTester)
#include "tst_listmodeltester.moc"
