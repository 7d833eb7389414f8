// The comma-separated export read back by the coin import: a collection of
// hard texts (quotes, every separator, line breaks, accents, amounts with
// "$" and thousands commas) exported as the list shows it, the file read as
// the import wizard reads it, its records stored in a second database, and
// every coin's year, mint, grade, amounts, comments and quantity compared.
#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "app/Money.h"
#include "exchange/CoinImport.h"
#include "exchange/ListExport.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListQueries.h"
#include "TestFixtures.h"

#include <algorithm>
#include <QTest>

namespace C = CoinColumns;

namespace {

// A coin as the user typed it; amounts are stored as the editor stores them.
struct HardCoin {
    int catIndex;
    QString year, mint, grade, cost, value, comments, quantity;
};

const QList<HardCoin> &hardCoins()
{
    static const QList<HardCoin> coins{
        {2, "1921", "W,", "AU, cleaned", "$1,250.00", "$2,400", "He said \"keep it\", then left", "2"},
        {5, "1880", "CC", "\"Gem\" BU", "$12.50", "0.75", "line one\r\nline two\nline three\rend", "1"},
        {5, "1909", "S;", "VF\t35", "3", "$1,000,000.00", "Café » Münze; naïve, ½ tab\there | pipe", "10"},
        {1, "\"1776\"", "\"", "\"\"", "0", "5.25", "\"Dangerous\"", "3"},
        {40, "1964", "D\r\nP", "MS-65 \"PL\"", "-4", "$99.99", "ends with a separator,", "1"},
        {3, "1955", "", "", "1", "2", "", "1"},
        {7, "2000", "P", "»", "7", "8", "\",\"\t\"\r\n\"|;", "4"},
        {7, "1800", "  padded  ", " ", "1", "1", "  O'Brien's, spaces both sides  \n", "1,000"},
        {9, "1921-D", "«O»", "\"", "$0.01", "$1,234.56", "\"", "12"},
        {9, "1933", "\U0001FA99", "MS-6\U0001D7DE", "$12,345,678.90", "$0", "\U0001FA99, \"\U0001F4B0\"\r\n", "7"},
        {11, "1799", "D", "G-4", "5", "6", QString(5000, QLatin1Char('"')) + QStringLiteral(",\n\t;|"), "1"},
    };
    return coins;
}

// The columns compared, as the program reads them.
const QString ComparedColumns = QStringLiteral("Year, Mint, Grade, Cost, EstValue, Comments, Quantity");

// Every coin of a database as one line of its compared columns, sorted.
QStringList storedCoins(CoinDatabase &db)
{
    QStringList coins;
    auto rs = db.select(QStringLiteral("SELECT %1 FROM Coins").arg(ComparedColumns));
    if (!rs)
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    for (; !rs->eof(); rs->moveNext()) {
        QStringList fields;
        for (int f = 0; f < rs->fieldCount(); ++f)
            fields << rs->field(f);
        coins << fields.join(QChar(0x1F));
    }
    if (!db.finishRead(*rs))
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    std::sort(coins.begin(), coins.end());
    return coins;
}

} // namespace

class TestCsvRoundTrip : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    void init() { setUpFolder(); }
    void cleanup() { tearDownFolder(); }

    void exportedListImportsAsItWas_data();
    void exportedListImportsAsItWas();
};

void TestCsvRoundTrip::exportedListImportsAsItWas_data()
{
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("dollarSign");
    // The import wizard offers the comma and the tab; the reader under it
    // takes any one character, so a single-character "Other" separator is
    // read back here too. A separator of more characters cannot be.
    // clang-format off
    QTest::newRow("comma") << "," << true;
    QTest::newRow("comma, amounts without a dollar sign") << "," << false;
    QTest::newRow("tab") << "\t" << true;
    QTest::newRow("other: a semicolon") << ";" << true;
    QTest::newRow("other: a bar") << "|" << false;
    // clang-format on
}

void TestCsvRoundTrip::exportedListImportsAsItWas()
{
    QFETCH(QString, separator);
    QFETCH(bool, dollarSign);
    QStringList coinTypes = TestFiles::defaultCategories();
    coinTypes[2] = QStringLiteral("\"Odd\", one » \"two\"");
    coinTypes[7] = QStringLiteral("Tab\tand|bar;");

    const QString fromPath = filePath(QStringLiteral("from.rdb2"));
    TestDatabases::make(fromPath, TestDatabases::Form::Current);
    CoinDatabase from(fromPath);
    QVERIFY(from.connect());
    for (const HardCoin &c : hardCoins())
        QVERIFY(from.insertRecord(CoinTables::Coins, {{C::RowID, Module1::CreateRowUID()},
                                                      {C::CatIndex, c.catIndex},
                                                      {C::Year, c.year},
                                                      {C::Mint, c.mint},
                                                      {C::Grade, c.grade},
                                                      {C::Cost, Money::withoutSigns(c.cost)},
                                                      {C::EstValue, Money::withoutSigns(c.value)},
                                                      {C::Comments, c.comments},
                                                      {C::Quantity, c.quantity}}));

    // The list as the window fills it, every column shown.
    const ListQuery all =
        ListQueries::forFilterRow(ListQueries::Table::Coins, 0, int(coinTypes.size()) - 1, QStringList());
    const auto rows = CollectionReader::read(from, all, coinTypes, dollarSign, {1});
    QVERIFY(rows);
    QCOMPARE(rows->size(), hardCoins().size());
    ListSnapshot list;
    list.view = ViewType::Collection;
    list.rows = *rows;
    list.columnWidths.fill(60);
    const QString file = filePath(QStringLiteral("Coin List Export.csv"));
    QVERIFY(ListExport::writeFile(file, ListExport::csv(list, separator)));

    // Read as the wizard reads it: no headings, eight fields a record.
    const CoinImport::Reading reading = CoinImport::readImportFile(file, separator.at(0), false);
    QCOMPARE(int(reading.outcome), int(CoinImport::Reading::Outcome::Read));
    QCOMPARE(reading.fields.fieldCount, 8);
    QCOMPARE(reading.fields.sample.at(1), rows->first().cells.text(1));

    const QString toPath = filePath(QStringLiteral("to.rdb2"));
    TestDatabases::make(toPath, TestDatabases::Form::Current);
    CoinDatabase to(toPath);
    QVERIFY(to.connect());
    CoinImport::Mapping mapping;
    mapping.catIndex = 4;
    mapping.year = 1;
    mapping.mint = 2;
    mapping.quantity = 3;
    mapping.grade = 4;
    mapping.cost = 5;
    mapping.estValue = 6;
    mapping.comments = 7;
    CoinImportRun run(to, reading.fields.records, separator.at(0), mapping);
    QVERIFY(run.start());
    while (!run.atEnd())
        QVERIFY(run.step(2));
    QVERIFY2(run.finish(), qPrintable(run.message()));
    QCOMPARE(run.stored(), hardCoins().size());

    // The coins as they were, but for the export's own change: with the
    // comma as separator the comments' commas are semicolons.
    QStringList expected = storedCoins(from);
    if (separator == QLatin1String(",")) {
        for (QString &coin : expected) {
            const qsizetype comments = coin.section(QChar(0x1F), 0, 4).size() + 1;
            const qsizetype length = coin.section(QChar(0x1F), 5, 5).size();
            coin.replace(comments, length, coin.mid(comments, length).replace(QLatin1Char(','), QLatin1Char(';')));
        }
        std::sort(expected.begin(), expected.end());
    }
    QCOMPARE(storedCoins(to), expected);
    QCOMPARE(TestDatabases::column(to, QStringLiteral("SELECT DISTINCT CatIndex FROM Coins")), QStringList{"4"});
}

QTEST_GUILESS_MAIN(TestCsvRoundTrip)
#include "tst_csvroundtrip.moc"
