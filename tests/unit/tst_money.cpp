// The one money rule that the editor, the import, the list commands and the
// printouts share: every "$" and every "," dropped, the rest kept as typed,
// and the amount read as the leading number of what is left.
#include "app/Money.h"

#include <cfloat>
#include <QTest>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void withoutSignsAndAmount_data();
    void withoutSignsAndAmount();
};

void TestMoney::withoutSignsAndAmount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("amount");

    // clang-format off
    QTest::newRow("dollar and thousands") << "$1,200" << "1200" << 1200.0;
    QTest::newRow("cents kept") << "$1,234.50" << "1234.50" << 1234.5;
    QTest::newRow("plain number") << "45" << "45" << 45.0;
    QTest::newRow("empty") << "" << "" << 0.0;
    QTest::newRow("only signs") << "$,$," << "" << 0.0;
    QTest::newRow("zero") << "$0" << "0" << 0.0;
    QTest::newRow("minus before the sign") << "-$3" << "-3" << -3.0;
    QTest::newRow("minus after the sign") << "$-1,000.25" << "-1000.25" << -1000.25;
    QTest::newRow("every comma, not only groups") << "1,2,3" << "123" << 123.0;
    QTest::newRow("comma as decimal mark") << "1.234,5" << "1.2345" << 1.2345;
    QTest::newRow("words stay") << "12 dollars" << "12 dollars" << 12.0;
    QTest::newRow("no leading number") << "USD 5" << "USD 5" << 0.0;
    QTest::newRow("blanks stay") << " $5 " << " 5 " << 5.0;
    QTest::newRow("huge") << "$99,999,999,999,999,999,999" << "99999999999999999999" << 1e20;
    QTest::newRow("beyond a double") << "$" + QString(400, QLatin1Char('9')) << QString(400, QLatin1Char('9')) << DBL_MAX;
    // clang-format on
}

void TestMoney::withoutSignsAndAmount()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(double, amount);
    QCOMPARE(Money::withoutSigns(typed), stored);
    QCOMPARE(Money::amountOf(typed), amount);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
