// The readers of stored numbers must agree: the quick reading of the list
// fill and of the money cells against Module1::Val and a plain money format
// built from it, over many generated texts.
#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include <cmath>
#include <cstring>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Money as the list shows it, the slow and obvious way: Val, two decimals,
// thousands grouped, the sign in front of the digits, "$" in front of all.
QString slowMoney(const QString &stored, bool dollarSign)
{
    // Val is the reference reading; the sign is dropped here and put back below, so that grouping
    // only ever sees digits, e.g. "-1234567.891" gives "1234567.89".
    const double v = Module1::Val(stored);
    QString fixed = QString::number(std::fabs(v), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString intPart = fixed.left(point);
    const QString fraction = fixed.mid(point + 1);
    // Commas go in from the right so that earlier positions stay valid: "1234567" (size 7) takes
    // one at 4, then at 1, giving "1,234,567", and k = -2 ends the loop.
    for (qsizetype k = intPart.size() - 3; k > 0; k -= 3)
        intPart.insert(k, QLatin1Char(','));
    // A value that rounds to 0.00, such as "-0" or "-0.001", shows no minus sign.
    const bool zero = intPart == QLatin1String("0") && fraction == QLatin1String("00");
    // The "$" comes before the minus, so -3 shows as "$-3.00".
    QString text = dollarSign ? QStringLiteral("$") : QString();
    if (v < 0 && !zero)
        text += QLatin1Char('-');
    return text + intPart + QLatin1Char('.') + fraction;
}

// Builds count random decimal digits; a count of zero gives an empty string.
QString digits(QRandomGenerator &rng, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + rng.bounded(10));
    return s;
}

// Texts of the shapes stored numbers take, and the odd ones around them.
QString generatedText(QRandomGenerator &rng)
{
    // Repeated empty entries weight the draw: three of five texts have no sign and half have no
    // front.
    static const char *const signs[] = {"", "", "", "-", "+"};
    static const char *const fronts[] = {"", "", "", "", " ", "$", "&h", "&H"};
    static const char *const tails[] = {"",      "",     "",  "",    "e",  "e5", "E-2",
                                        "e+308", "e400", " ", "abc", ",5", ".",  "..1"};
    QString t = QString::fromLatin1(fronts[rng.bounded(8)]) + QString::fromLatin1(signs[rng.bounded(5)]);
    if (rng.bounded(4) == 0)
        t += QString(rng.bounded(1, 6), QLatin1Char('0')); // leading zeros
    // One text in four gets 12 to 20 integer digits, past what is exact in a double; the rest get
    // 0 to 7.
    const int intDigits = rng.bounded(4) == 0 ? rng.bounded(12, 21) : rng.bounded(0, 8);
    t += digits(rng, intDigits);
    if (rng.bounded(2) == 0)
        t += QLatin1Char('.') + digits(rng, rng.bounded(0, 5));
    t += QString::fromLatin1(tails[rng.bounded(14)]);
    if (rng.bounded(20) == 0)
        t += QString(rng.bounded(30, 60), QLatin1Char('7')); // long texts
    return t;
}

bool sameDouble(double a, double b)
{
    // Any NaN matches any NaN; identical bits match, and plain equality also lets 0.0 and -0.0
    // match.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0 || a == b;
}

} // namespace

class TestNumberReaders : public QObject {
    Q_OBJECT
private slots:
    void readersAgreeOnChosenTexts_data();
    void readersAgreeOnChosenTexts();
    void readersAgreeOnGeneratedTexts();
};

void TestNumberReaders::readersAgreeOnChosenTexts_data()
{
    QTest::addColumn<QString>("text");
    // The empty text gets the tag "(empty)" because a row needs a readable name.
    for (const char *t : {"",
                          "0",
                          "-0",
                          "-0.00",
                          "1450.0",
                          "12.5",
                          "12.50",
                          "12.505",
                          "0.125",
                          "-3",
                          "+7",
                          "007.10",
                          "1234567890123",
                          "999999999999.99",
                          "9999999999999.995",
                          "-1234567.891",
                          ".5",
                          "5.",
                          "-.",
                          "1e3",
                          "1e",
                          "2.5E-2",
                          "  42",
                          "42abc",
                          "&hFF",
                          "&h",
                          "1,200",
                          "$5",
                          "12345678901234567890"})
        QTest::newRow(t[0] ? t : "(empty)") << QString::fromLatin1(t);
}

void TestNumberReaders::readersAgreeOnChosenTexts()
{
    QFETCH(QString, text);
    // The quick reader must give what Val gives, bit for bit apart from NaN and signed zero.
    QVERIFY(sameDouble(LeadingNumber(text), Module1::Val(text)));
    QCOMPARE(MoneyDisplay(text, false), slowMoney(text, false));
    QCOMPARE(MoneyDisplay(text, true), slowMoney(text, true));
}

void TestNumberReaders::readersAgreeOnGeneratedTexts()
{
    // A fixed seed makes the same 20000 texts on every run, so a failure can be reproduced;
    // QVERIFY2 prints the failing text.
    QRandomGenerator rng(20261214);
    for (int i = 0; i < 20000; ++i) {
        const QString text = generatedText(rng);
        QVERIFY2(sameDouble(LeadingNumber(text), Module1::Val(text)), qPrintable(text));
        // Even rounds check the display with "$", odd rounds without.
        const bool dollar = i % 2 == 0;
        QCOMPARE(MoneyDisplay(text, dollar), slowMoney(text, dollar));
    }
}

QTEST_GUILESS_MAIN(TestNumberReaders)
#include "tst_numberreaders.moc"
