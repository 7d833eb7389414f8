// Which main-menu items are enabled, and what the delete item reads, for each
// view, with and without a selected row, before and after rows were hidden.
#include "mainwindow/MenuEnabling.h"

#include <QTest>

class TestMenuEnabling : public QObject {
    Q_OBJECT
private slots:
    void outcome_data();
    void outcome();
    void unhideAllFollowsTheHiddenFlagOnly_data();
    void unhideAllFollowsTheHiddenFlagOnly();
};

void TestMenuEnabling::outcome_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<bool>("didHide");
    // Expected, in menu order of the rules: Coin Summary, Set Selection Row
    // Color, Default Column Widths, Search Chart, Hide Selection, Unhide All,
    // the delete item, Change Coin Type; then the delete item's text.
    QTest::addColumn<bool>("coinCount");
    QTest::addColumn<bool>("rowColor");
    QTest::addColumn<bool>("columnWidths");
    QTest::addColumn<bool>("searchChart");
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("unhide");
    QTest::addColumn<bool>("del");
    QTest::addColumn<bool>("changeType");
    QTest::addColumn<QString>("deleteText");

    const QString coins = QStringLiteral("Delete Coin(s)");
    const QString searches = QStringLiteral("Delete Searches");
    const bool Y = true, N = false;

    //                                                      view sel  hid   sum rowc widt chrt hide unhd del  chg
    // clang-format off
    QTest::newRow("collection, none selected") << 1 << -1 << N << Y << Y << Y << N << N << N << N << N << coins;
    QTest::newRow("collection, none selected, hidden") << 1 << -1 << Y << Y << Y << Y << N << N << Y << N << N << coins;
    QTest::newRow("collection, first row") << 1 << 0 << N << Y << Y << Y << N << Y << N << Y << Y << coins;
    QTest::newRow("collection, later row, hidden") << 1 << 41 << Y << Y << Y << Y << N << Y << Y << Y << Y << coins;
    QTest::newRow("wish list, none selected") << 2 << -1 << N << N << N << N << N << N << N << N << N << coins;
    QTest::newRow("wish list, none selected, hidden") << 2 << -1 << Y << N << N << N << N << N << Y << N << N << coins;
    QTest::newRow("wish list, first row") << 2 << 0 << N << N << N << N << N << Y << N << Y << Y << coins;
    QTest::newRow("wish list, later row, hidden") << 2 << 3 << Y << N << N << N << N << Y << Y << Y << Y << coins;
    QTest::newRow("searches, none selected") << 3 << -1 << N << N << N << N << Y << N << N << N << N << searches;
    QTest::newRow("searches, none selected, hidden") << 3 << -1 << Y << N << N << N << Y << N << Y << N << N << searches;
    QTest::newRow("searches, first row") << 3 << 0 << N << N << N << N << Y << Y << N << Y << N << searches;
    QTest::newRow("searches, later row, hidden") << 3 << 12 << Y << N << N << N << Y << Y << Y << Y << N << searches;
    // A view number outside 1..3 enables no view-bound item and leaves the
    // delete item's text as it is.
    QTest::newRow("no view, none selected") << 0 << -1 << N << N << N << N << N << N << N << N << N << QString();
    QTest::newRow("view 4, row selected") << 4 << 2 << N << N << N << N << N << Y << N << Y << Y << QString();
    QTest::newRow("negative view, selected, hidden") << -1 << 0 << Y << N << N << N << N << Y << Y << Y << Y << QString();
    // clang-format on
}

void TestMenuEnabling::outcome()
{
    QFETCH(int, viewType);
    QFETCH(int, listIndex);
    QFETCH(bool, didHide);
    const MenuEnabling e = MenuEnabling::compute(viewType, listIndex, didHide);
    QTEST(e.enabled(QStringLiteral("mnuCoinCount")), "coinCount");
    QTEST(e.enabled(QStringLiteral("mnuSelectionRowColor")), "rowColor");
    QTEST(e.enabled(QStringLiteral("mnuDefaultColumnWIdths")), "columnWidths");
    QTEST(e.enabled(QStringLiteral("mnuSearchChart")), "searchChart");
    QTEST(e.enabled(QStringLiteral("mnuHideSelection")), "hide");
    QTEST(e.enabled(QStringLiteral("mnuUnhideAll")), "unhide");
    QTEST(e.enabled(QStringLiteral("mnuDeleteCoins")), "del");
    QTEST(e.enabled(QStringLiteral("mnuChangeType")), "changeType");
    QTEST(e.deleteText, "deleteText");
    QCOMPARE(e.items.size(), 8); // every list-bound item has its entry
}

void TestMenuEnabling::unhideAllFollowsTheHiddenFlagOnly_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<int>("listIndex");
    for (int view = 1; view <= 3; ++view)
        for (int index : {-1, 0, 9})
            QTest::addRow("view %d, index %d", view, index) << view << index;
}

void TestMenuEnabling::unhideAllFollowsTheHiddenFlagOnly()
{
    QFETCH(int, viewType);
    QFETCH(int, listIndex);
    QVERIFY(MenuEnabling::compute(viewType, listIndex, true).enabled(QStringLiteral("mnuUnhideAll")));
    QVERIFY(!MenuEnabling::compute(viewType, listIndex, false).enabled(QStringLiteral("mnuUnhideAll")));
}

QTEST_GUILESS_MAIN(TestMenuEnabling)
#include "tst_menuenabling.moc"
