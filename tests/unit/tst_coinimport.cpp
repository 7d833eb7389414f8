// The coin import's core: the file's text, its records and fields, the
// field discovery of the mapping page, the values of each mapping rule, and
// the run that stores every record in one transaction, or none.
#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "exchange/CoinImport.h"
#include "tests/support/EndlessStream.h"
#include "tests/support/TestDatabases.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

namespace C = CoinColumns;
// Registered so a QTest data column can hold whole texts' records, each record a list of field
// values.
Q_DECLARE_METATYPE(QList<QStringList>)
using CoinImport::Mapping;
// Registered so the mapping itself can be a data column of the value tests.
Q_DECLARE_METATYPE(CoinImport::Mapping)
using FileStatus = CoinImport::FileText::Status;
// Registered so the expected outcome of reading a file can be a data column.
Q_DECLARE_METATYPE(FileStatus)
Q_DECLARE_METATYPE(CoinImport::Reading::Outcome)

// Where the bytes read for an import come from.
enum class Source { File, EndlessStream, LinkToZeros };
// Registered so each row of the file-reading test can name which kind of source it builds.
Q_DECLARE_METATYPE(Source)

namespace {

// Every column fed by one position.
Mapping allFrom(int position)
{
    Mapping m;
    // Only the seven value columns are set; catIndex keeps whatever Mapping gives it by default.
    // With Mapping::None every column takes no field, and the value tests expect six empty values
    // and a quantity of "1".
    m.year = m.mint = m.grade = m.cost = m.estValue = m.comments = m.quantity = position;
    return m;
}

// The argument order is year, mint, grade, cost, estValue, comments, quantity, which is not the
// order of the stored columns. A position of -1 takes no field, and catIndex is 1 unless given.
Mapping columns(int year, int mint, int grade, int cost, int estValue, int comments, int quantity, int catIndex = 1)
{
    Mapping m;
    m.catIndex = catIndex;
    m.year = year;
    m.mint = mint;
    m.grade = grade;
    m.cost = cost;
    m.estValue = estValue;
    m.comments = comments;
    m.quantity = quantity;
    return m;
}

// Collects the text of each record the reader finds, so a test can compare how a text is cut into
// records without looking at its fields.
QStringList recordsOf(const QString &text, QChar delimiter = QLatin1Char(','))
{
    QStringList records;
    CoinImport::RecordReader reader(text, delimiter);
    while (reader.next())
        records << reader.record().toString();
    return records;
}

// The obvious reading of the rules, character by character: the records
// of a text as lists of field values.
QList<QStringList> readObviously(const QString &text, QChar d)
{
    const QChar quote = QLatin1Char('"');
    const qsizetype n = text.size();
    // CR and LF are each a line end on their own, so CR LF is two ends with nothing between them,
    // and the skip below drops that.
    auto lineEnd = [&](qsizetype i) { return text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'); };
    QList<QStringList> records;
    qsizetype i = 0;
    for (;;) {
        // Skipping every line end before a record is what makes empty lines, and the second half
        // of CR LF, yield no record.
        while (i < n && lineEnd(i))
            ++i;
        // Line ends at the very end of the text add no record.
        if (i >= n)
            break;
        QStringList fields;
        for (;;) {
            QString value;
            // A field opening with a quote is quoted when a closing one follows.
            qsizetype closing = -1;
            // The search for the closing quote is not bounded by the line, so a quoted field may
            // hold CR or LF. A doubled quote is stepped over as one escaped quote. If no lone
            // quote follows, closing stays -1 and the opening quote is read below as an ordinary
            // character. For example, "a""b has no closing quote and keeps all five characters.
            if (i < n && text[i] == quote) {
                for (qsizetype j = i + 1; j < n && closing < 0; ++j) {
                    if (text[j] != quote)
                        continue;
                    if (j + 1 < n && text[j + 1] == quote)
                        ++j;
                    else
                        closing = j;
                }
            }
            if (closing >= 0) {
                // Copies what lies between the quotes and keeps one of each doubled quote, so "say
                // ""hi""" gives say "hi".
                for (qsizetype j = i + 1; j < closing; ++j) {
                    value += text[j];
                    if (text[j] == quote)
                        ++j; // one of a doubled quote
                }
                // Reading goes on after the closing quote, and the loop below appends anything up
                // to the next delimiter. So "a"b c gives ab c, and "a" "b" gives a "b".
                i = closing + 1;
            }
            // Reads an unquoted field, or the tail after a closing quote, up to a delimiter or a
            // line end.
            while (i < n && text[i] != d && !lineEnd(i))
                value += text[i++];
            fields << value;
            // A delimiter starts a new field only when more of the line follows it. A delimiter at
            // the end of the text or before a line end is consumed without adding a field. So a,b,
            // gives two fields, a,b,, gives a, b and one empty field, and a lone comma gives one
            // empty field.
            if (i < n && text[i] == d && i + 1 < n && !lineEnd(i + 1)) {
                ++i;
                continue;
            }
            if (i < n && text[i] == d)
                ++i;
            // The record ends at a line end or at the end of the text. The line end itself is
            // skipped when the next record begins.
            break;
        }
        records << fields;
    }
    return records;
}

// What the stored coins hold, read the same way for both databases.
const QString CacheSize = QStringLiteral("PRAGMA cache_size");
// Turns each stored coin into one string. quote() keeps NULL, text and numbers apart, so the
// comparison also checks how each value was stored. RowID is compared only by its length because
// every import makes new keys. The last three columns are not set by either import, so both
// databases must also agree on them. ORDER BY oid follows the order of insertion.
const QString StoredCoins = QStringLiteral(
    "SELECT CatIndex || '|' || quote(Year) || '|' || quote(Mint) || '|' || quote(Quantity) || '|' || quote(Grade) "
    "|| '|' || quote(Cost) || '|' || quote(Comments) || '|' || quote(EstValue) || '|' || length(RowID) "
    "|| '|' || quote(PhotoFront) || quote(pBigFront) || quote(RowColor) FROM Coins ORDER BY oid");

// The obvious import: split the whole text at once, store row by row.
void importPlainly(CoinDatabase &db, const QString &text, QChar delimiter, const Mapping &m)
{
    DatabaseTransaction transaction(db); // one write to the disk, not one per row
    for (const QStringList &fields : readObviously(text, delimiter)) {
        // A position outside the record, such as -1 or one past its last field, gives an empty
        // value.
        auto at = [&](int p) { return p >= 0 && p < fields.size() ? fields.at(p) : QString(); };
        // Removes every dollar sign and comma, so "$1,250.00" becomes "1250.00".
        auto money = [](QString s) { return s.remove(QLatin1Char('$')).remove(QLatin1Char(',')); };
        // The quantity is kept as typed when Module1::Val of it is at least 1; otherwise it
        // becomes "1". So "3" stays "3", while "0", "-2" and an empty field all become "1".
        const QString quantity = Module1::Val(at(m.quantity)) >= 1 ? at(m.quantity) : QStringLiteral("1");
        // The columns are listed in the same order that rowOf gives, so both imports write the
        // same set of columns.
        QVERIFY(db.insertRecord(CoinTables::Coins, {{C::RowID, Module1::CreateRowUID()},
                                                    {C::CatIndex, QString::number(m.catIndex)},
                                                    {C::Year, at(m.year)},
                                                    {C::Mint, at(m.mint)},
                                                    {C::Quantity, quantity},
                                                    {C::Grade, at(m.grade)},
                                                    {C::Cost, money(at(m.cost))},
                                                    {C::Comments, at(m.comments)},
                                                    {C::EstValue, money(at(m.estValue))}}));
    }
    QVERIFY(transaction.commit());
}

} // namespace

// Each private slot is one test, and the slots with a _data partner run once per data row. Through
// init, every test begins with a new database that holds a single coin.
class TestCoinImport : public QObject {
    Q_OBJECT
private slots:
    void init();

    void decodeText_data();
    void decodeText();
    void readFileFailsWithoutAFile();
    void readFileReadsTheBytes();
    void readFileRefusesBinaryAndTooLarge_data();
    void readFileRefusesBinaryAndTooLarge();
    void cancelStopsAnEndlessReading();
    void refusalsNameTheFile_data();
    void refusalsNameTheFile();
    void fieldsOf_data();
    void fieldsOf();
    void records_data();
    void records();
    void quotedFields_data();
    void quotedFields();
    void readerMatchesTheObviousReading();
    void discoverFields_data();
    void discoverFields();
    void moneyAndQuantity_data();
    void moneyAndQuantity();
    void valuesOf_data();
    void valuesOf();
    void rowOfNamesEveryColumnAsText();

    void runStoresWhatThePlainImportStores_data();
    void runStoresWhatThePlainImportStores();
    void runStoresValuesAsTyped();
    void runOfNoRecordsStoresNothing_data();
    void runOfNoRecordsStoresNothing();
    void refusedRowTakesBackTheWholeImport_data();
    void refusedRowTakesBackTheWholeImport();
    void failedCommitKeepsNothing();
    void unfinishedRunKeepsNothing();
    void progressCountsCharactersRead();

private:
    // Counts rows through the test's own connection, so it also sees rows an open import
    // transaction has not yet committed.
    int coinCount()
    {
        return TestDatabases::column(*m_db, QStringLiteral("SELECT count(*) FROM Coins")).value(0).toInt();
    }
    // One temporary folder serves the whole test object. The database file in it is made again at
    // the same path before each test.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<CoinDatabase> m_db;
};

void TestCoinImport::init()
{
    // Sets the store's change observer to none before each test stores anything.
    CoinStore::setChangeObserver(nullptr);
    m_path = m_dir.filePath(QStringLiteral("import.rdb2"));
    TestDatabases::make(m_path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(m_path);
    QVERIFY(m_db->connect());
    // The one coin already present makes every count start at 1. That lets a test show that an
    // import taken back removed only its own rows.
    TestDatabases::addCoin(*m_db, 3, QStringLiteral("1890"), QStringLiteral("CC"), QStringLiteral("already there"));
}

// ------------------------------------------------------------ reading

void TestCoinImport::decodeText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ASCII") << QByteArray("1909,S,VDB\n") << QStringLiteral("1909,S,VDB\n");
    // Bytes that form valid UTF-8 are decoded as UTF-8.
    QTest::newRow("UTF-8") << QByteArray("Caf\xC3\xA9,\xE2\x82\xAC" "5") << QStringLiteral("Café,€5");
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBFYear,Mint\r\n") << QStringLiteral("Year,Mint\r\n");
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QString();
    // Only one leading byte-order mark is dropped. A second one stays in the text as U+FEFF.
    QTest::newRow("one mark dropped, a second kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QString(QChar(0xFEFF)) + QLatin1Char('a');
    QTest::newRow("Latin-1") << QByteArray("Caf\xE9,1\xBD") << QStringLiteral("Café,1½");
    // When the bytes are not valid UTF-8, each byte is read as one character. A lead byte at the
    // very end, with no continuation after it, counts as invalid.
    QTest::newRow("Latin-1 ending in a lead byte of UTF-8") << QByteArray("Pi\xC3") << QStringLiteral("PiÃ");
    QTest::newRow("Latin-1 after a byte-order mark") << QByteArray("\xEF\xBB\xBF\xE9t\xE9") << QStringLiteral("été");
    // An overlong form is rejected as UTF-8, so both bytes are read as single-byte characters.
    QTest::newRow("overlong UTF-8 is no UTF-8") << QByteArray("\xC0\xAF") << QStringLiteral("À¯");
    QTest::newRow("UTF-16 LE with its mark") << QByteArray("\xFF\xFEY\0\t\0\xAC\x20\r\0\n\0", 12) << QStringLiteral("Y\t€\r\n");
    QTest::newRow("UTF-16 BE with its mark") << QByteArray("\xFE\xFF\0Y\0\t\x20\xAC\0\r\0\n", 12) << QStringLiteral("Y\t€\r\n");
    // After a UTF-16 mark, a second mark is decoded as text rather than dropped.
    QTest::newRow("UTF-16 LE: a second mark is text") << QByteArray("\xFF\xFE\xFF\xFE" "a\0", 6) << QString(QChar(0xFEFF)) + QLatin1Char('a');
    QTest::newRow("UTF-16 mark alone") << QByteArray("\xFF\xFE") << QString();
    // A UTF-16 LE mark followed by two zero bytes is still read as UTF-16, not as UTF-32. The zero
    // code units stay in the text as NUL characters.
    QTest::newRow("UTF-32 LE: its NULs stay") << QByteArray("\xFF\xFE\0\0a\0\0\0", 8) << QString(QChar(0)) + QLatin1Char('a') + QChar(0);
    // clang-format on
    QByteArray high;
    // Builds every byte from 0x80 to 0x9F. The expected text maps the five unassigned ones to the
    // control character of the same number.
    for (int b = 0x80; b <= 0x9F; ++b)
        high += char(b);
    // clang-format off
    QTest::newRow("Windows-1252 0x80 to 0x9F, the five undefined as they are")
        << high
        << QStringLiteral("\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D"
                          "\u017D\u008F\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
                          "\u0153\u009D\u017E\u0178");
    QTest::newRow("Windows-1252 in a line") << QByteArray("O\x92" "Brien \x93" "5\x94 \x96 \x80" "5\x85\xE9") << QStringLiteral("O’Brien “5” – €5…é");
    // Curly quotes in valid UTF-8 stay UTF-8 and are not taken for Windows-1252.
    QTest::newRow("UTF-8 with curly quotes stays UTF-8") << QByteArray("O\xE2\x80\x99" "Brien \xE2\x82\xAC" "5") << QStringLiteral("O’Brien €5");
    // clang-format on
}

void TestCoinImport::decodeText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CoinImport::decodeText(bytes), text);
}

// A missing file, an empty path and a folder all fail to open. Only the missing file is checked
// for its exact reason text; for the folder, a non-empty reason is enough.
void TestCoinImport::readFileFailsWithoutAFile()
{
    const auto missing = CoinImport::readFile(m_dir.filePath(QStringLiteral("missing.csv")));
    QCOMPARE(missing.status, FileStatus::CannotOpen);
    QCOMPARE(missing.reason, QStringLiteral("No such file or directory"));
    QCOMPARE(CoinImport::readFile(QString()).status, FileStatus::CannotOpen);
    const auto folder = CoinImport::readFile(m_dir.path());
    QCOMPARE(folder.status, FileStatus::CannotOpen);
    QVERIFY(!folder.reason.isEmpty());
}

// After reading, the mark is gone and the CR LF, CR and LF are kept as they are. The lone 0xE9
// makes the whole file fail as UTF-8, so it is read single-byte as é.
void TestCoinImport::readFileReadsTheBytes()
{
    const QString path = m_dir.filePath(QStringLiteral("coins.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\xEF\xBB\xBF"
               "Year\r\n1943\rS\xE9rie\n");
    file.close();
    const auto text = CoinImport::readFile(path);
    QCOMPARE(text.status, FileStatus::Read);
    QCOMPARE(text.text, QStringLiteral("Year\r\n1943\rSérie\n"));
}

void TestCoinImport::readFileRefusesBinaryAndTooLarge_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<QByteArray>("bytes"); // the file, or the unit the stream repeats
    QTest::addColumn<qint64>("limit");     // 0: the program's own
    QTest::addColumn<FileStatus>("status");
    const QByteArray line("1909,S,VF,$5,a comment\n");
    const QByteArray utf16("\xFF\xFE"
                           "1\0"
                           "9\0"
                           "0\0"
                           "9\0"
                           ",\0"
                           "S\0"
                           "\n\0",
                           16);
    // clang-format off
    QTest::newRow("link to /dev/zero: binary in its first 64 KB") << Source::LinkToZeros << QByteArray() << qint64(0) << FileStatus::NotText;
    // The limit here is 1 << 20, that is 1,048,576 bytes, so the NUL is found long before the
    // limit could apply.
    QTest::newRow("endless stream, NUL in its first 64 KB") << Source::EndlessStream << QByteArray("1909,S\0\n", 9) << qint64(1 << 20) << FileStatus::NotText;
    // With no NUL anywhere, the only way the endless stream can end is by passing the 1 MiB limit.
    QTest::newRow("endless stream of text passes the limit") << Source::EndlessStream << line << qint64(1 << 20) << FileStatus::TooLarge;
    // Each line is 23 bytes, so 10,000 lines make 230,000 bytes, more than the limit of 100,000.
    QTest::newRow("file larger than the limit") << Source::File << line.repeated(10000) << qint64(100000) << FileStatus::TooLarge;
    // A file of exactly the limit, 230,000 bytes, is still read, so the limit itself is allowed.
    QTest::newRow("file of the limit exactly") << Source::File << line.repeated(10000) << qint64(line.size() * 10000) << FileStatus::Read;
    // 4,000 lines of 23 bytes are 92,000 bytes, past the first 65,536. The check for NUL therefore
    // covers the whole file, not only its start.
    QTest::newRow("file with a NUL after its first 64 KB") << Source::File << line.repeated(4000) + QByteArray("\0\n", 2) << qint64(0) << FileStatus::NotText;
    // About 2.3 million bytes of text after a leading NUL. The refusal has to come from the NUL
    // even though the reading goes on past its first piece.
    QTest::newRow("file with a NUL at its start, larger than a piece") << Source::File << QByteArray("\0\n", 2) + line.repeated(100000) << qint64(0) << FileStatus::NotText;
    // A mark and seven code units make 16 bytes, and 10,000 more repeats add 140,000 bytes. In
    // text marked as UTF-16, the zero high bytes are not taken for NUL.
    QTest::newRow("UTF-16 text: its zero bytes are no NUL") << Source::File << utf16 + utf16.mid(2).repeated(10000) << qint64(0) << FileStatus::Read;
    // Two zero bytes in a row form one zero code unit, which is a real NUL in UTF-16.
    QTest::newRow("UTF-16 text holding a NUL") << Source::File << utf16 + QByteArray("\0\0", 2) + utf16.mid(2) << qint64(0) << FileStatus::NotText;
    // clang-format on
}

void TestCoinImport::readFileRefusesBinaryAndTooLarge()
{
    QFETCH(Source, source);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, limit);
    QFETCH(FileStatus, status);
    const QString path = m_dir.filePath(QStringLiteral("coins.csv"));
    // Removes what an earlier row left at this path, since QFile::link does not replace an
    // existing file.
    QFile::remove(path);
    std::unique_ptr<EndlessStream> stream;
    switch (source) {
    case Source::File: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        break;
    }
    case Source::EndlessStream:
        stream = std::make_unique<EndlessStream>(path, bytes);
        QVERIFY(stream->isMade());
        break;
    case Source::LinkToZeros:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    }
    // The limit is set only around the call and put back to 0 at once, so later rows and tests
    // read with the program's own limit.
    CoinImport::setImportSizeLimitForTests(limit);
    const auto read = CoinImport::readFile(path);
    CoinImport::setImportSizeLimitForTests(0);
    QCOMPARE(read.status, status);
    // A file that was read must give the same text that decodeText gives for its bytes. A refused
    // file must give no text at all.
    if (status == FileStatus::Read)
        QCOMPARE(read.text, CoinImport::decodeText(bytes));
    else
        QVERIFY(read.text.isEmpty());
    if (stream)
        QTRY_VERIFY(stream->hasEnded()); // the reading let go of it
    // After any outcome, no reading is still running.
    QCOMPARE(CoinImport::readingsUnderWay(), 0);
}

void TestCoinImport::cancelStopsAnEndlessReading()
{
    // The program's own limit: only the Cancel ends this reading early.
    const QString path = m_dir.filePath(QStringLiteral("endless.csv"));
    EndlessStream stream(path, QByteArray("1909,S,VF\n"));
    QVERIFY(stream.isMade());
    // Shared between the test thread and the reading. It is atomic because the other thread sets
    // it while the reading checks it.
    std::atomic_bool cancel{false};
    std::thread user([&] {
        // The user waits until the reading is well under way.
        while (stream.written() < (8 << 20) && !stream.hasEnded())
            std::this_thread::yield();
        cancel = true;
    });
    const CoinImport::Reading reading = CoinImport::readImportFile(path, QLatin1Char(','), false, &cancel);
    user.join();
    QCOMPARE(reading.outcome, CoinImport::Reading::Outcome::Cancelled);
    QVERIFY(reading.fields.records.isEmpty());
    // The reading stopped before the program's size limit, so the outcome came from the cancel
    // flag and not from a TooLarge refusal.
    QVERIFY(stream.written() < CoinImport::MaxImportBytes);
    QTRY_VERIFY(stream.hasEnded());
    QCOMPARE(CoinImport::readingsUnderWay(), 0);
}

void TestCoinImport::refusalsNameTheFile_data()
{
    using Outcome = CoinImport::Reading::Outcome;
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("cannot open") << Outcome::CannotOpen << "No such file or directory" << "Error opening file.\n\"/data/coins.csv\": No such file or directory";
    QTest::newRow("no text") << Outcome::NotText << "" << "\"coins.csv\" is not a comma- or tab-delimited text file.";
    QTest::newRow("too large") << Outcome::TooLarge << "" << "\"coins.csv\" is too large to import.";
    QTest::newRow("cancelled") << Outcome::Cancelled << "" << "";
    // clang-format on
}

void TestCoinImport::refusalsNameTheFile()
{
    using Outcome = CoinImport::Reading::Outcome;
    QFETCH(Outcome, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    CoinImport::Reading reading;
    reading.outcome = outcome;
    reading.reason = reason;
    QCOMPARE(reading.message(QStringLiteral("/data/coins.csv")), message);
}

void TestCoinImport::fieldsOf_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("fields");
    // clang-format off
    QTest::newRow("two fields") << "a,b" << "," << QStringList{"a", "b"};
    // A delimiter at the end of a record adds no empty field. The same rule governs the reference
    // reading.
    QTest::newRow("a closing comma adds no field") << "a,b," << "," << QStringList{"a", "b"};
    QTest::newRow("two commas enclose an empty field") << "a,,c" << "," << QStringList{"a", "", "c"};
    QTest::newRow("two closing commas: one empty field") << "a,b,," << "," << QStringList{"a", "b", ""};
    // Even an empty record has one field, which is empty.
    QTest::newRow("empty record: one empty field") << "" << "," << QStringList{""};
    QTest::newRow("a comma alone: one empty field") << "," << "," << QStringList{""};
    // Blanks around a value are kept; fields are not trimmed.
    QTest::newRow("blanks stay") << " a , b " << "," << QStringList{" a ", " b "};
    QTest::newRow("a quoted comma stays in its field") << "\"Liberty, seated\",1876" << "," << QStringList{"Liberty, seated", "1876"};
    QTest::newRow("tabs") << "1909\tS\t$5,000.00" << "\t" << QStringList{"1909", "S", "$5,000.00"};
    // With a comma delimiter, tabs are ordinary characters, so the whole line is one field.
    QTest::newRow("tab file read with commas: one field") << "1909\tS" << "," << QStringList{"1909\tS"};
    // clang-format on
}

void TestCoinImport::fieldsOf()
{
    QFETCH(QString, record);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, fields);
    QCOMPARE(CoinImport::fieldsOf(record, delimiter.at(0)), fields);
}

void TestCoinImport::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    const QStringList three{"a", "b", "c"};
    // clang-format off
    QTest::newRow("LF") << "a\nb\nc\n" << three;
    QTest::newRow("CR LF") << "a\r\nb\r\nc\r\n" << three;
    QTest::newRow("CR") << "a\rb\rc\r" << three;
    QTest::newRow("mixed") << "a\r\nb\nc\r" << three;
    // LF followed by CR is two line ends with no empty record between them.
    QTest::newRow("LF CR") << "a\n\rb\n\rc" << three;
    QTest::newRow("no final line end") << "a\nb\nc" << three;
    QTest::newRow("no line end at all") << "a,b,c" << QStringList{"a,b,c"};
    QTest::newRow("empty lines are no records") << "\r\n\na\n\n\r\nb\r\rc\n\n" << three;
    QTest::newRow("empty text") << "" << QStringList();
    QTest::newRow("line ends alone") << "\r\n\r\n\n" << QStringList();
    // A line of blanks is not empty, so it counts as a record.
    QTest::newRow("blanks make a record") << " \n" << QStringList{" "};
    // clang-format on
}

void TestCoinImport::records()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QCOMPARE(recordsOf(text), records);
    CoinImport::RecordReader reader(text, QLatin1Char(','));
    while (reader.next()) {
    }
    // After the last record, the reader's position is the full length of the text, including any
    // trailing line ends.
    QCOMPARE(reader.position(), text.size());
}

void TestCoinImport::quotedFields_data()
{
    // "|" stands for the delimiter; every row runs with commas and tabs.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QList<QStringList>>("records");
    struct Case {
        const char *name;
        const char *text;
        QList<QStringList> records;
    };
    const Case cases[] = {
        {"the delimiter inside quotes", "\"$1|250.00\"|2", {{"$1|250.00", "2"}}},
        {"every field quoted", "\"1909\"|\"S\"|\"\"\n\"1910\"", {{"1909", "S", ""}, {"1910"}}},
        {"an empty quoted field", "a|\"\"|b", {{"a", "", "b"}}},
        {"a doubled quote is one", "\"say \"\"hi\"\"\"|x", {{"say \"hi\"", "x"}}},
        {"a doubled quote alone", "\"\"\"\"", {{"\""}}},
        {"LF inside quotes", "\"a\nb\"|c\nd", {{"a\nb", "c"}, {"d"}}},
        {"CR inside quotes", "\"a\rb\"|c\rd", {{"a\rb", "c"}, {"d"}}},
        {"CR LF inside quotes", "\"a\r\nb\"|c\r\nd", {{"a\r\nb", "c"}, {"d"}}},
        {"an empty line inside quotes", "\"a\n\nb\"\n\nc", {{"a\n\nb"}, {"c"}}},
        {"a closing quote on a later line", "\"a|b\nc|d\"|e\nf", {{"a|b\nc|d", "e"}, {"f"}}},
        {"text after the closing quote stays", "\"a\"b c|d", {{"ab c", "d"}}},
        {"a quote after the closing quote stays", "\"a\" \"b\"|c", {{"a \"b\"", "c"}}},
        {"an unclosed quote is a character", "\"a|b\nc|d", {{"\"a", "b"}, {"c", "d"}}},
        {"an unclosed quote after doubled ones", "x|\"a\"\"b\n1", {{"x", "\"a\"\"b"}, {"1"}}},
        {"a quote inside an unquoted field", "a\"b|c\"d\ne", {{"a\"b", "c\"d"}, {"e"}}},
        {"a quote after blanks is a character", " \"a|b\"", {{" \"a", "b\""}}},
        {"a delimiter after a quoted field ends it", "\"a\"|", {{"a"}}},
        {"quoted delimiter at the end is a value", "a|\"|\"", {{"a", "|"}}},
        {"a quote alone", "\"", {{"\""}}},
        {"a quoted line end alone is a record", "\"\n\"", {{"\n"}}},
    };
    for (const Case &c : cases) {
        for (const char *d : {",", "\t"}) {
            QString text = QString::fromUtf8(c.text);
            // The pipe is replaced in both the text and the expected fields. For the tab rows, a
            // quoted "$1|250.00" therefore holds a tab.
            text.replace(QLatin1Char('|'), QLatin1String(d));
            QList<QStringList> records = c.records;
            for (QStringList &fields : records)
                fields.replaceInStrings(QStringLiteral("|"), QLatin1String(d));
            // Row names such as "a doubled quote is one, tabs" tell the two delimiters apart.
            QTest::addRow("%s, %s", c.name, *d == ',' ? "commas" : "tabs") << text << QString::fromLatin1(d) << records;
        }
    }
}

void TestCoinImport::quotedFields()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QList<QStringList>, records);
    // The reference reading is checked against the table first. The reader is then held to the
    // same table.
    QCOMPARE(readObviously(text, delimiter.at(0)), records);
    QList<QStringList> read;
    CoinImport::RecordReader reader(text, delimiter.at(0));
    while (reader.next()) {
        QStringList fields;
        for (const CoinImport::Field &field : reader.fields()) {
            fields << field.value();
            // A field's length is that of its value, after doubled quotes collapse to one, not the
            // length of its raw span in the text.
            QCOMPARE(field.length, fields.last().size());
        }
        read << fields;
        // A record read on its own gives the same fields.
        QCOMPARE(CoinImport::fieldsOf(reader.record(), delimiter.at(0)), fields);
    }
    QCOMPARE(read, records);
    // The reader must also have consumed the whole text, including line ends inside quotes and at
    // the end.
    QCOMPARE(reader.position(), text.size());
}

void TestCoinImport::readerMatchesTheObviousReading()
{
    // Short texts of the characters that matter, compared with the obvious
    // reading: fields, their count and longest value, and what is kept.
    QRandomGenerator random(20261214);
    // The nine characters include three quotes, so about one character in three is a quote, and
    // quoting cases come up often.
    const QString alphabet = QStringLiteral("ab,\t\"\"\"\r\n");
    for (int t = 0; t < 4000; ++t) {
        QString text;
        // Texts are between 0 and 23 characters long, so empty texts are included.
        const int length = random.bounded(24);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(int(alphabet.size())));
        for (QChar d : {QLatin1Char(','), QLatin1Char('\t')}) {
            const QList<QStringList> expected = readObviously(text, d);
            CoinImport::RecordReader reader(text, d);
            // next(2) reads the values of at most the first two fields. The checks below require
            // that it still counts every field and finds the same records.
            CoinImport::RecordReader firstTwo(text, d);
            int r = 0;
            while (reader.next()) {
                QVERIFY2(firstTwo.next(2), qPrintable(text));
                QVERIFY2(r < expected.size(), qPrintable(text));
                QStringList fields;
                qsizetype longest = 0;
                for (const CoinImport::Field &field : reader.fields()) {
                    fields << field.value();
                    longest = qMax(longest, fields.last().size());
                }
                QVERIFY2(fields == expected.at(r), qPrintable(text));
                QCOMPARE(reader.fieldCount(), fields.size());
                QCOMPARE(reader.longestField(), longest);
                QCOMPARE(firstTwo.fields().size(), qMin(2, int(fields.size())));
                QCOMPARE(firstTwo.fieldCount(), fields.size());
                ++r;
            }
            // When the full reader is done, the two-field reader must be done too.
            QVERIFY2(!firstTwo.next(2), qPrintable(text));
            QCOMPARE(r, expected.size());
        }
    }
}

void TestCoinImport::discoverFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("headings");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sample");
    QTest::addColumn<QStringList>("records");
    // The same two data records are used by all twelve rows the loops make: three kinds of line
    // end, with and without a final end, with and without headings.
    const QStringList data{"1909,S,VDB", "1955,,doubled die"};
    const QStringList headings{"Year", "Mint", "Comments"};
    const QStringList numbered{"Field1", "Field2", "Field3"};
    const QStringList first{"1909", "S", "VDB"};
    const char *ends[][2] = {{"CR LF", "\r\n"}, {"CR", "\r"}, {"LF", "\n"}};
    for (const auto &end : ends) {
        const QString e = QString::fromLatin1(end[1]);
        const QString body = data.join(e);
        for (bool last : {true, false}) {
            const QString tail = last ? e : QString();
            const QString how =
                QStringLiteral("%1%2").arg(QLatin1String(end[0]), QLatin1String(last ? "" : ", no final end"));
            // clang-format off
            QTest::addRow("%s, headings", qPrintable(how)) << QStringLiteral("Year,Mint,Comments") + e + body + tail << "," << true << headings << first << data;
            // Without headings, the names are numbered Field1, Field2 and so on, as many as the
            // first record has fields, and that record is the sample.
            QTest::addRow("%s, no headings", qPrintable(how)) << body + tail << "," << false << numbered << first << data;
            // clang-format on
        }
    }
    // clang-format off
    QTest::newRow("mixed ends, headings") << "Year,Mint,Comments\n1909,S,VDB\r\n1955,,doubled die\r" << "," << true << headings << first << data;
    QTest::newRow("mixed ends, no headings") << "1909,S,VDB\r1955,,doubled die\r\n" << "," << false << numbered << first << data;
    QTest::newRow("tabs, headings") << "Year\tCost\r\n1909\t$5,000.00\r\n" << "\t" << true << QStringList{"Year", "Cost"} << QStringList{"1909", "$5,000.00"} << QStringList{"1909\t$5,000.00"};
    QTest::newRow("tabs, no headings") << "1909\t$5,000.00\n1910\t$2"
                                       << "\t" << false << QStringList{"Field1", "Field2"}
                                       << QStringList{"1909", "$5,000.00"}
                                       << QStringList{"1909\t$5,000.00", "1910\t$2"};
    // A tab file read with commas has one field per record, so there is one name and one sample
    // value.
    QTest::newRow("tab file read with commas") << "1909\tS\n1910\tD\n" << "," << false << QStringList{"Field1"} << QStringList{"1909\tS"} << QStringList{"1909\tS", "1910\tD"};
    // A comma at the end of the headings adds no name, so three names are found.
    QTest::newRow("headings ending with a comma") << "Year,Mint,Cost,\n1,2,3\n" << "," << true << QStringList{"Year", "Mint", "Cost"} << QStringList{"1", "2", "3"} << QStringList{"1,2,3"};
    QTest::newRow("an empty heading") << "Year,,Cost\n1,2,3\n" << "," << true << QStringList{"Year", "", "Cost"} << QStringList{"1", "2", "3"} << QStringList{"1,2,3"};
    // The sample is padded with empty values up to the number of names.
    QTest::newRow("first record shorter than the headings") << "Year,Mint,Cost\n1909\n" << "," << true << QStringList{"Year", "Mint", "Cost"} << QStringList{"1909", "", ""} << QStringList{"1909"};
    // The sample is cut to the number of names, while the record itself keeps all its fields.
    QTest::newRow("first record longer than the headings") << "Year\n1909,S\n" << "," << true << QStringList{"Year"} << QStringList{"1909"} << QStringList{"1909,S"};
    QTest::newRow("empty lines before and between") << "\r\n\nYear\n\n1909\n" << "," << true << QStringList{"Year"} << QStringList{"1909"} << QStringList{"1909"};
    // Headings with nothing after them give empty sample values and no records.
    QTest::newRow("headings alone") << "Year,Mint\r\n" << "," << true << QStringList{"Year", "Mint"} << QStringList{"", ""} << QStringList();
    // An empty file still gives one name and one sample value, both empty, since its one empty
    // record has one empty field.
    QTest::newRow("empty file, headings") << "" << "," << true << QStringList{""} << QStringList{""} << QStringList();
    QTest::newRow("empty file, no headings") << "" << "," << false << QStringList{"Field1"} << QStringList{""} << QStringList();
    QTest::newRow("one line without an end, headings") << "Year,Mint" << "," << true << QStringList{"Year", "Mint"} << QStringList{"", ""} << QStringList();
    QTest::newRow("one line without an end, no headings") << "1909,S" << "," << false << QStringList{"Field1", "Field2"} << QStringList{"1909", "S"} << QStringList{"1909,S"};
    // clang-format on
}

void TestCoinImport::discoverFields()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(bool, headings);
    QFETCH(QStringList, names);
    QFETCH(QStringList, sample);
    QFETCH(QStringList, records);
    const CoinImport::Fields fields = CoinImport::discoverFields(text, delimiter.at(0), headings);
    QCOMPARE(fields.names, names);
    QCOMPARE(fields.sample, sample);
    // The remaining text is compared as records, so it is the records, not the exact line ends,
    // that must match.
    QCOMPARE(recordsOf(fields.records), records);
    // Without headings nothing of the text is left out.
    if (!headings)
        QCOMPARE(fields.records, text);
}

// ------------------------------------------------------------ values

void TestCoinImport::moneyAndQuantity_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("quantity");
    // clang-format off
    QTest::newRow("empty") << "" << "" << "1";
    QTest::newRow("$12.50") << "$12.50" << "12.50" << "1";
    // A quantity of at least 1 is kept as typed, so "12.50" stays as it is.
    QTest::newRow("12.50") << "12.50" << "12.50" << "12.50";
    QTest::newRow("$1,200") << "$1,200" << "1200" << "1";
    // Commas are removed only for money. As a quantity, "1,250.00" stays exactly as typed.
    QTest::newRow("1,250.00") << "1,250.00" << "1250.00" << "1,250.00";
    QTest::newRow("two dollar signs") << "$$5" << "5" << "1";
    // Only dollar signs and commas are removed, so the minus stays in front.
    QTest::newRow("minus before the sign") << "-$3" << "-3" << "1";
    QTest::newRow("letters stay") << "USD 5" << "USD 5" << "1";
    QTest::newRow("0") << "0" << "0" << "1";
    QTest::newRow("-2") << "-2" << "-2" << "1";
    // A quantity below 1 becomes "1", even when it is a fraction above zero.
    QTest::newRow("0.5") << "0.5" << "0.5" << "1";
    QTest::newRow("1") << "1" << "1" << "1";
    QTest::newRow("3") << "3" << "3" << "3";
    QTest::newRow("a word") << "three" << "three" << "1";
    // The leading blank is kept in both results, which shows that nothing is trimmed.
    QTest::newRow("blank before the number") << " 4" << " 4" << " 4";
    // A number beyond the range of integers is still kept as typed for both.
    QTest::newRow("huge") << "99999999999999999999" << "99999999999999999999" << "99999999999999999999";
    // clang-format on
}

void TestCoinImport::moneyAndQuantity()
{
    QFETCH(QString, typed);
    QFETCH(QString, money);
    QFETCH(QString, quantity);
    QCOMPARE(CoinImport::moneyText(typed), money);
    QCOMPARE(CoinImport::quantityText(typed), quantity);
}

void TestCoinImport::valuesOf_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<Mapping>("mapping");
    QTest::addColumn<QStringList>("values"); // year, mint, grade, cost, value, comments, quantity
    // The quoted "$1,250.00" counts as one field, so the record has seven fields, at positions 0
    // to 6.
    const QString r = QStringLiteral("1909,S,VF-20,$12.50,\"$1,250.00\",VDB,3");
    // The quoted "$1,250.00" is one field.
    // clang-format off
    QTest::newRow("each column its own field") << r << "," << columns(0, 1, 2, 3, 4, 5, 6) << QStringList{"1909", "S", "VF-20", "12.50", "1250.00", "VDB", "3"};
    QTest::newRow("tabs keep commas inside a field")
        << "1909\tS\tVF-20\t$12.50\t$1,250.00\tVDB, key date\t3"
        << "\t" << columns(0, 1, 2, 3, 4, 5, 6)
        << QStringList{"1909", "S", "VF-20", "12.50", "1250.00", "VDB, key date", "3"};
    // "1909" is at least 1, so even the quantity keeps it.
    QTest::newRow("every column at field 0: quantity from a year") << r << "," << allFrom(0) << QStringList{"1909", "1909", "1909", "1909", "1909", "1909", "1909"};
    // Year and comments both take field 6, which is "3". Cost and value both take field 3. The
    // quantity's position, 7, lies past the last field, so it becomes "1".
    QTest::newRow("two columns from one field") << r << "," << columns(6, 1, 2, 3, 3, 6, 7) << QStringList{"3", "S", "VF-20", "12.50", "12.50", "3", "1"};
    QTest::newRow("<None> takes no field") << r << "," << allFrom(Mapping::None) << QStringList{"", "", "", "", "", "", "1"};
    QTest::newRow("positions past the record's end stay empty") << "1909,S" << "," << columns(0, 1, 2, 3, 4, 5, 6) << QStringList{"1909", "S", "", "", "", "", "1"};
    // The closing comma adds no field, so position 2 is already past the end and gives empty
    // values.
    QTest::newRow("a closing comma is no field") << "1909,S," << "," << columns(0, 1, 2, 2, 2, 2, 2) << QStringList{"1909", "S", "", "", "", "", "1"};
    QTest::newRow("an empty field between commas") << "1909,,S" << "," << columns(0, 1, 2, 1, 1, 1, 1) << QStringList{"1909", "", "S", "", "", "", "1"};
    // Only the quantity is mapped; every other column is given -1 and stays empty.
    QTest::newRow("quantity 0 becomes 1") << "0" << "," << columns(-1, -1, -1, -1, -1, -1, 0) << QStringList{"", "", "", "", "", "", "1"};
    QTest::newRow("quantity -2 becomes 1") << "-2" << "," << columns(-1, -1, -1, -1, -1, -1, 0) << QStringList{"", "", "", "", "", "", "1"};
    // Apostrophes, markup and SQL text come out as typed; valuesOf changes none of them.
    QTest::newRow("apostrophes and markup as typed")
        << "O'Brien's <b>hoard</b>; DROP TABLE Coins"
        << "," << columns(-1, -1, -1, -1, -1, 0, -1)
        << QStringList{"", "", "", "", "", "O'Brien's <b>hoard</b>; DROP TABLE Coins", "1"};
    // clang-format on
}

void TestCoinImport::valuesOf()
{
    QFETCH(QString, record);
    QFETCH(QString, delimiter);
    QFETCH(Mapping, mapping);
    QFETCH(QStringList, values);
    const CoinImport::Values v = CoinImport::valuesOf(record, delimiter.at(0), mapping);
    // Compared in the order of the data column: year, mint, grade, cost, value, comments,
    // quantity.
    QCOMPARE((QStringList{v.year, v.mint, v.grade, v.cost, v.estValue, v.comments, v.quantity}), values);
}

void TestCoinImport::rowOfNamesEveryColumnAsText()
{
    // The values are given in the same order as the data column above: year, mint, grade, cost,
    // estValue, comments, quantity.
    CoinImport::Values v{"1909", "S", "VF", "12.50", "20", "VDB", "2"};
    const FieldValues row = CoinImport::rowOf(QStringLiteral("key"), 42, v);
    QStringList names, values;
    for (const auto &pair : row) {
        names << pair.first;
        QCOMPARE(pair.second.typeId(), int(QMetaType::QString));
        values << pair.second.toString();
    }
    // rowOf gives the key and the category first, then the columns in the order the plain import
    // writes them. Every value is text, the category 42 included.
    QCOMPARE(names, (QStringList{C::RowID, C::CatIndex, C::Year, C::Mint, C::Quantity, C::Grade, C::Cost, C::Comments,
                                 C::EstValue}));
    QCOMPARE(values, (QStringList{"key", "42", "1909", "S", "2", "VF", "12.50", "VDB", "20"}));
}

// ------------------------------------------------------------ the run

void TestCoinImport::runStoresWhatThePlainImportStores_data()
{
    QTest::addColumn<int>("perStep");
    QTest::addColumn<QString>("delimiter");
    // clang-format off
    QTest::newRow("one record a step, commas") << 1 << ",";
    QTest::newRow("seven a step, commas") << 7 << ",";
    // 100,000 records a step is more than the text holds, so the whole import runs in one step.
    QTest::newRow("all in one step, tabs") << 100000 << "\t";
    // clang-format on
}

void TestCoinImport::runStoresWhatThePlainImportStores()
{
    QFETCH(int, perStep);
    QFETCH(QString, delimiter);
    const QChar d = delimiter.at(0);
    // Records of every shape, with every kind of line end.
    const QStringList shapes{
        "1909|S|VF|$12.50|$1,250.00|VDB|3",
        "1916|D|G-4|0|20|Mercury, 'key'|0",
        "|||||",
        "1955",
        "1964|P|MS-65|1,000|$5|proof|-2|extra|more",
        "2000|W||$|$$|ünïcödé|word|",
        "\"1921\"|\"D\"|\"VF\"|\"$1,250.00\"|\"$2|000\"|\"Morgan, \"\"key\"\"\r\nsecond line\"|\"2\"",
        "\"\"|\"a\"b|c\"d|\"\"\"\"|\"\n\"|"};
    const QStringList endings{"\r\n", "\n", "\r", "\n\n", "\r\n\r\n"};
    QString text;
    // 60 records cycle through the eight shapes and five line endings. A quoted CR LF in one shape
    // and a quoted LF in another put line ends inside fields.
    for (int i = 0; i < 60; ++i)
        text += QString(shapes.at(i % shapes.size())).replace(QLatin1Char('|'), d) + endings.at(i % endings.size());
    // One more record, with no line end, makes 61 records in all.
    text += QStringLiteral("1799") + d + QStringLiteral("no line end");
    // Category 17, with fields 0 to 6 feeding year through quantity.
    const Mapping m = columns(0, 1, 2, 3, 4, 5, 6, 17);

    const QString plainPath = m_dir.filePath(QStringLiteral("plain.rdb2"));
    TestDatabases::make(plainPath, TestDatabases::Form::Current);
    CoinDatabase plain(plainPath);
    QVERIFY(plain.connect());
    // The plain database starts with the same coin, so both hold 62 rows at the end.
    TestDatabases::addCoin(plain, 3, QStringLiteral("1890"), QStringLiteral("CC"), QStringLiteral("already there"));
    importPlainly(plain, text, d, m);

    const QStringList cacheBefore = TestDatabases::column(*m_db, CacheSize);
    CoinImportRun run(*m_db, text, d, m);
    QVERIFY(run.start());
    // The run keeps more pages in memory while it lasts, and gives them back.
    QCOMPARE(TestDatabases::column(*m_db, CacheSize), QStringList{QString::number(-CoinImportRun::PageCacheKiB)});
    int steps = 0;
    while (!run.atEnd()) {
        QVERIFY(run.step(perStep));
        ++steps;
    }
    QVERIFY(run.finish());
    QCOMPARE(run.state(), CoinImportRun::State::Done);
    QCOMPARE(run.stored(), 61);
    // The number of steps is 61 divided by perStep and rounded up: 61, 9 and 1 for the three rows.
    QCOMPARE(steps, (61 + perStep - 1) / perStep);
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(TestDatabases::column(*m_db, CacheSize), cacheBefore);

    const QStringList stored = TestDatabases::column(*m_db, StoredCoins);
    QCOMPARE(stored.size(), 62);
    // The same strings mean the same values stored as the same types in the same order.
    QCOMPARE(stored, TestDatabases::column(plain, StoredCoins));
    // New keys, every one its own.
    const QStringList keys = TestDatabases::column(*m_db, QStringLiteral("SELECT DISTINCT RowID FROM Coins"));
    QCOMPARE(keys.size(), 62);
}

void TestCoinImport::runStoresValuesAsTyped()
{
    // The text has no quotes, so "$1,200" is split into the fields "$1" and "200", and the record
    // has seven fields.
    const QString text = QStringLiteral("1909,S,VF-20,$1,200,O'Brien's hoard,0\r\n");
    // Cost from the "$1" field, Value from "200", Quantity from "0".
    CoinImportRun run(*m_db, text, QLatin1Char(','), columns(0, 1, 2, 3, 4, 5, 6, 73));
    QVERIFY(run.start());
    QVERIFY(run.step(10));
    QVERIFY(run.atEnd());
    QVERIFY(run.finish());
    // Cost and value are compared as numbers, 1 and 200, and the typed quantity "0" is stored as
    // 1.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT CatIndex || '|' || Year || '|' || Mint || '|' || "
                                                         "Grade || '|' || (Cost = 1) || '|' || (EstValue = 200) || "
                                                         "'|' || Comments || '|' || Quantity FROM Coins "
                                                         "WHERE Year = 1909")),
             QStringList{"73|1909|S|VF-20|1|1|O'Brien's hoard|1"});
    // With a tab delimiter, "$1,200" stays one field, and its cost becomes 1200.
    const CoinImport::Values v =
        CoinImport::valuesOf(QStringLiteral("$1,200"), QLatin1Char('\t'), columns(-1, -1, -1, 0, 0, -1, 0));
    QCOMPARE(v.cost, QStringLiteral("1200"));
}

void TestCoinImport::runOfNoRecordsStoresNothing_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << "";
    // These line ends form no record, so the run is already at its end once started.
    QTest::newRow("empty lines alone") << "\r\n\n\r";
    // clang-format on
}

void TestCoinImport::runOfNoRecordsStoresNothing()
{
    QFETCH(QString, text);
    CoinImportRun run(*m_db, text, QLatin1Char(','), Mapping());
    QVERIFY(run.start());
    QVERIFY(run.atEnd());
    // A step, and a finish, still succeed with nothing to store. The count stays at the one coin
    // from init.
    QVERIFY(run.step(5));
    QVERIFY(run.finish());
    QCOMPARE(run.stored(), 0);
    QCOMPARE(coinCount(), 1);
}

void TestCoinImport::refusedRowTakesBackTheWholeImport_data()
{
    QTest::addColumn<int>("perStep");
    QTest::addColumn<int>("refused"); // the line the database refuses (from 0)
    // clang-format off
    QTest::newRow("first line, one step") << 100 << 0;
    QTest::newRow("middle line, one step") << 100 << 25;
    QTest::newRow("last line, one step") << 100 << 49;
    QTest::newRow("after four steps stored") << 10 << 45;
    QTest::newRow("one a step, the last") << 1 << 49;
    // clang-format on
}

void TestCoinImport::refusedRowTakesBackTheWholeImport()
{
    QFETCH(int, perStep);
    QFETCH(int, refused);
    // Aborts any insert whose mint is X, so the chosen line fails in the database itself.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER refuseImport BEFORE INSERT ON Coins WHEN NEW.Mint = 'X' "
                                         "BEGIN SELECT RAISE(ABORT, 'mint X refused'); END")));
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("%1,%2\n").arg(1900 + i).arg(i == refused ? QStringLiteral("X") : QStringLiteral("D"));
    CoinImportRun run(*m_db, text, QLatin1Char(','), columns(0, 1, -1, -1, -1, -1, -1));
    QVERIFY(run.start());
    bool ok = true;
    // Stepping stops at the first step that fails.
    while (ok && !run.atEnd())
        ok = run.step(perStep);
    QVERIFY(!ok);
    QCOMPARE(run.state(), CoinImportRun::State::Failed);
    QVERIFY2(run.message().contains(QLatin1String("mint X refused")), qPrintable(run.message()));
    // Rows stored before the refusal are taken back with it, so the count of stored rows is 0
    // again.
    QCOMPARE(run.stored(), 0);
    // Once the run has failed, a further step and the finish both fail.
    QVERIFY(!run.step(1));
    QVERIFY(!run.finish());
    QVERIFY(!m_db->inTransaction());
    // The cache is back to -2000, the same size seen after a run left unfinished.
    QCOMPARE(TestDatabases::column(*m_db, CacheSize), QStringList{"-2000"});
    QCOMPARE(coinCount(), 1);
    // The next change is saved on its own again.
    TestDatabases::addCoin(*m_db, 1, QStringLiteral("2001"));
    CoinDatabase other(m_path);
    QVERIFY(other.connect(true));
    QCOMPARE(TestDatabases::column(other, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"2"});
}

void TestCoinImport::failedCommitKeepsNothing()
{
    // A busy timeout of 0 makes the commit fail at once, without waiting for the other connection
    // to let go.
    QVERIFY(m_db->execute(QStringLiteral("PRAGMA busy_timeout = 0")));
    CoinImportRun run(*m_db, QStringLiteral("1909\n1910\n"), QLatin1Char(','), columns(0, -1, -1, -1, -1, -1, -1));
    QVERIFY(run.start());
    QVERIFY(run.step(10));
    {
        // Another program reading the file keeps the commit from writing it.
        CoinDatabase reader(m_path);
        QVERIFY(reader.connect(true));
        QVERIFY(reader.beginTransaction());
        // Inside its open read, the other connection still sees only the one coin, not the run's
        // two uncommitted rows.
        QCOMPARE(TestDatabases::column(reader, QStringLiteral("SELECT count(*) FROM Coins")), QStringList{"1"});
        QVERIFY(!run.finish());
        QCOMPARE(run.state(), CoinImportRun::State::Failed);
        QVERIFY(!run.message().isEmpty());
        // The failed commit leaves no transaction open on the test's connection.
        QVERIFY(!m_db->inTransaction());
        QVERIFY(reader.rollback());
    }
    QCOMPARE(coinCount(), 1);
}

void TestCoinImport::unfinishedRunKeepsNothing()
{
    {
        // Three records, of which only two are stored before the run goes out of scope without a
        // finish.
        CoinImportRun run(*m_db, QStringLiteral("1909\n1910\n1911\n"), QLatin1Char(','), allFrom(0));
        QVERIFY(run.start());
        QVERIFY(run.step(2));
        QCOMPARE(run.stored(), 2);
        QCOMPARE(coinCount(), 3); // seen inside the open transaction
    }
    // When the run is destroyed unfinished, its transaction is closed, the cache is put back and
    // neither stored row remains.
    QVERIFY(!m_db->inTransaction());
    QCOMPARE(TestDatabases::column(*m_db, CacheSize), QStringList{"-2000"});
    QCOMPARE(coinCount(), 1);
}

void TestCoinImport::progressCountsCharactersRead()
{
    // The text is 19 characters long: 1909 with CR LF ends at 6, the empty CR LF runs to 8, 1910
    // with LF ends at 13, and 19111 with CR ends at 19.
    const QString text = QString::fromLatin1("1909\r\n\r\n1910\n19111\r"); // its own memory, counted
    CoinImportRun run(*m_db, text, QLatin1Char(','), allFrom(0));
    QCOMPARE(run.total(), text.size());
    QCOMPARE(run.consumed(), 0);
    QVERIFY(run.start());
    QList<qsizetype> seen;
    while (!run.atEnd()) {
        QVERIFY(run.step(1));
        seen << run.consumed();
    }
    // After each step, the count of consumed characters includes the line end after the record.
    // The empty line after the first record is counted with the second, which gives 6, 13 and 19.
    QCOMPARE(seen, (QList<qsizetype>{6, 13, 19}));
    // While the run lasts, the text's data is shared with it, so the caller's string is not the
    // only holder.
    QVERIFY(!text.isDetached()); // the run reads the caller's text, not a copy
    QVERIFY(run.finish());
    // Done: the counts stay, the text is let go.
    QCOMPARE(run.total(), text.size());
    QCOMPARE(run.consumed(), 19);
    QVERIFY(run.atEnd());
    // After the finish, the caller's string is once more the only holder of its data.
    QVERIFY(text.isDetached());
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestCoinImport)
#include "tst_coinimport.moc"
