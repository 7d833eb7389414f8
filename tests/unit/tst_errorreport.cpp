// The report of an error that nothing caught: its kind, the system, the
// version, and the call stack from the last entry to the first.
#include "app/ErrorReport.h"
#include "app/Errors.h"

#include <QTest>

namespace {
// DerivedNilObject subclasses NilObjectException to show that the report names the base kind for a
// derived error.
class DerivedNilObject : public NilObjectException {
public:
    using NilObjectException::NilObjectException;
};

// withStack takes the error by value, sets its stack and returns it, which gives an error that
// carries a stack.
template <typename Error>
Error withStack(Error error, const QStringList &stack)
{
    error.stack = stack;
    return error;
}
} // namespace

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    void kindNames_data();
    void kindNames();
    void reportLines_data();
    void reportLines();
};

void TestErrorReport::kindNames_data()
{
    // which selects one of the error constructions in the switch in kindNames.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("firstLine");
    // clang-format off
    QTest::newRow("nil object") << 0 << "Error: Nil Object Exception";
    QTest::newRow("out of bounds") << 1 << "Error: Out of Bounds";
    QTest::newRow("type mismatch") << 2 << "Error: Type Mismatch";
    QTest::newRow("derived from nil object") << 3 << "Error: Nil Object Exception";
    // A PlatformError of no particular kind and a standard library error both give "Error: " with
    // an empty kind.
    QTest::newRow("platform error of no kind") << 4 << "Error: ";
    QTest::newRow("standard library error") << 5 << "Error: ";
    // clang-format on
}

void TestErrorReport::kindNames()
{
    QFETCH(int, which);
    QFETCH(QString, firstLine);
    const QString where = QStringLiteral("Window1.OpenDB");
    QString report;
    switch (which) {
    case 0:
        report = ErrorReport::build(NilObjectException(QStringLiteral("no db"), where), QStringLiteral("1.0"));
        break;
    case 1:
        report = ErrorReport::build(OutOfBoundsException(QStringLiteral("row 9"), where), QStringLiteral("1.0"));
        break;
    case 2:
        report = ErrorReport::build(TypeMismatchException(QStringLiteral("text"), where), QStringLiteral("1.0"));
        break;
    case 3:
        report = ErrorReport::build(DerivedNilObject(QStringLiteral("no db"), where), QStringLiteral("1.0"));
        break;
    case 4:
        report = ErrorReport::build(PlatformError(QStringLiteral("odd"), where), QStringLiteral("1.0"));
        break;
    default:
        report = ErrorReport::build(std::out_of_range("vector"), QStringLiteral("1.0"));
        break;
    }
    // The report's lines are the kind, the OS, the version and then the stack.
    const QStringList lines = report.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), firstLine);
    QCOMPARE(lines.value(1), QStringLiteral("OS: Linux"));
    QCOMPARE(lines.value(2), QStringLiteral("Version: 1.0"));
    // The error's message is no part of the report.
    QVERIFY(!report.contains(QLatin1String("no db")) && !report.contains(QLatin1String("vector")));
    // The where argument becomes the single stack entry, ended by "***". The standard library
    // error has no stack, so its fourth line is empty.
    QCOMPARE(lines.value(3), which == 5 ? QString() : where + QStringLiteral("***"));
}

void TestErrorReport::reportLines_data()
{
    QTest::addColumn<QStringList>("stack");
    QTest::addColumn<QString>("report");
    // clang-format off
    QTest::newRow("no stack") << QStringList{} << "Error: Type Mismatch\nOS: Linux\nVersion: 2.3.1\n";
    QTest::newRow("one entry") << QStringList{"frmPrefs.Save"} << "Error: Type Mismatch\nOS: Linux\nVersion: 2.3.1\nfrmPrefs.Save***";
    QTest::newRow("three entries, last first") << QStringList{"first", "second", "third"} << "Error: Type Mismatch\nOS: Linux\nVersion: 2.3.1\nthird***second***first***";
    // clang-format on
}

void TestErrorReport::reportLines()
{
    QFETCH(QStringList, stack);
    QFETCH(QString, report);
    // Both forms of build must give the same text: one from a kind name and a stack, one from an
    // error carrying that stack.
    QCOMPARE(ErrorReport::build(QStringLiteral("Type Mismatch"), QStringLiteral("2.3.1"), stack), report);
    QCOMPARE(ErrorReport::build(withStack(TypeMismatchException(QStringLiteral("x")), stack), QStringLiteral("2.3.1")),
             report);
}

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
