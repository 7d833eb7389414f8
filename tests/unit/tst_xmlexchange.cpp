// The XML collection file: the streamed export against a plain string
// build, the reading rules of the import (positions, defaults, entities and
// bare ampersands), one transaction per section, and the round trip.
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "exchange/XmlExchange.h"
#include "mainwindow/ListFormats.h"
#include "SanitizerBuild.h"
#include "TestFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

using XmlExchange::ImportResult;

namespace {

// Category names by index, set as Module1::gCoinTypes in init and passed to every export. Index 0
// is the empty name, so a coin whose CatIndex is empty or missing gets an empty CategoryDesc. An
// index of 4 or more, or below 0, is described as "Unknown" (see categoryDesc_data).
const QStringList CoinTypes{"", "Half Cents", "Cents", "Dimes"};

// The columns a coin keeps through the XML file.
const QString KeptColumns =
    QStringLiteral("CatIndex, Year, Mint, Quantity, Grade, Cost, EstValue, PhotoFrontvc, PhotoBackvc, Comments");

// A device that takes `room` bytes, then fails every write.
class FullDevice : public QIODevice {
public:
    // Opens itself write-only on construction, so it can go straight to exportCoins. `room` is the
    // number of bytes it will still accept.
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    // Nothing is ever read from this device; a read only reports failure.
    qint64 readData(char *, qint64) override { return -1; }
    // Takes a write whole or not at all; it never accepts part of one. With room 300, a first
    // write of 64 KiB is refused and the room stays 300. With room 200000, three writes of 64 KiB
    // (196608 bytes) are taken, leaving 3392, and a fourth is refused.
    qint64 writeData(const char *, qint64 len) override
    {
        // A refused write leaves m_room as it was, so only a write that fits in what is left can
        // still pass.
        if (len > m_room)
            return -1;
        m_room -= len;
        return len;
    }

private:
    // Bytes the device still takes; only accepted writes lower it, and it never goes below 0.
    qint64 m_room;
};

// The plain way to write the file: one query, every value escaped by hand.
QByteArray oracleExport(CoinDatabase &db, const QStringList &coinTypes)
{
    // Replaces '&' first, so the '&' of each entity added by the later replacements is not escaped
    // a second time; an apostrophe is left as it is. A literal carriage return in XML text is read
    // back as a line feed by any XML reader, while the character reference &#13; comes back as the
    // carriage return itself.
    auto esc = [](QString t) {
        t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
        t.replace('\r', "&#13;");
        return t;
    };
    // Base64 of the bytes, cut into lines of 76 characters joined by '\n', with no line end after
    // the last one. For example, 100 bytes give 136 characters: one line of 76 and one of 60.
    auto b64 = [](const QByteArray &bytes) {
        const QByteArray plain = bytes.toBase64();
        QList<QByteArray> lines;
        for (int i = 0; i < plain.size(); i += 76)
            lines << plain.mid(i, 76);
        return QString::fromLatin1(lines.join('\n'));
    };
    // The whole file is built as one string, with no XML declaration and no blanks between
    // elements, and is turned into UTF-8 only at the end.
    QString out = "<CoinXML><Coins>";
    // _rowid_ breaks ties between coins of the same category and year, so the order is total and
    // the export under test must produce this exact sequence.
    auto rs = db.select("SELECT * FROM Coins ORDER BY CatIndex, Year, _rowid_");
    // A failed select leaves rs null, so the file is then just the empty Coins element.
    for (; rs && !rs->eof(); rs->moveNext()) {
        const QString cat = rs->field("CatIndex");
        // Category carries the raw CatIndex text, even when it is not a number. CategoryDesc is
        // the name found for it in coinTypes.
        out += "<CoinRecord><Category>" + esc(cat) + "</Category><CategoryDesc>" + esc(CategoryName(cat, coinTypes)) +
               "</CategoryDesc>";
        // These five columns go out under their own column names, each escaped as text.
        for (const char *name : {"Year", "Mint", "Quantity", "Grade", "Cost"}) {
            const QString column = QString::fromLatin1(name);
            out += QString("<%1>").arg(column) + esc(rs->field(column)) + QString("</%1>").arg(column);
        }
        // The estimated value is written under the element name Value, not under its column name.
        out += "<Value>" + esc(rs->field("EstValue")) + "</Value>";
        // A removed picture (flag "0") leaves its field empty.
        const bool front = rs->field("PhotoFront") != "0", back = rs->field("PhotoBack") != "0";
        // The stored thumbnail text is itself encoded again: its UTF-8 bytes go into base64 lines,
        // so the file holds base64 of that text.
        out += "<Front>" + (front ? b64(rs->field("PhotoFrontvc").toUtf8()) : QString()) + "</Front>";
        out += "<Back>" + (back ? b64(rs->field("PhotoBackvc").toUtf8()) : QString()) + "</Back>";
        // Comments are always written in base64, never as escaped text, so any markup in them
        // never reaches the XML as characters.
        out += "<Comments>" + b64(rs->field("Comments").toUtf8()) + "</Comments></CoinRecord>";
    }
    return (out + "</Coins></CoinXML>").toUtf8();
}

// The file as a QXmlStreamWriter writes it, one query for every coin: text
// values with a carriage return as a character reference and without the
// characters XML cannot carry, the rest in base64.
QByteArray streamWriterExport(CoinDatabase &db, const QStringList &coinTypes)
{
    // Tells whether the character at i can stand in XML 1.0 text. Below 0x20, only tab, line feed
    // and carriage return pass. A surrogate half passes only as part of a pair in the right order.
    // U+FFFE and U+FFFF never pass. Characters refused here are simply left out of the expected
    // file.
    auto carried = [](const QString &text, qsizetype i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20)
            return u == 0x9 || u == 0xA || u == 0xD;
        if (QChar::isHighSurrogate(u))
            return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (QChar::isLowSurrogate(u))
            return i > 0 && text.at(i - 1).isHighSurrogate();
        return u != 0xFFFE && u != 0xFFFF;
    };
    // The writer adds no declaration and no formatting, so its bytes can match the export's
    // exactly. Its text is UTF-8.
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // Writes one element whose text is `text` with the characters XML cannot carry dropped and
    // each carriage return written as &#13;.
    auto value = [&](const QString &name, const QString &text) {
        xml.writeStartElement(name);
        // Writing empty characters closes the start tag, so an empty value comes out as
        // <Name></Name>, not <Name/>.
        xml.writeCharacters(QString());
        // Characters collected since the last carriage return. They are handed to the writer,
        // which escapes the markup, before the reference is written.
        QString run;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!carried(text, i))
                continue;
            // Example: "a\rb" goes out as "a", then the reference &#13;, then "b".
            if (text.at(i) != '\r') {
                run += text.at(i);
                continue;
            }
            // Flushes the text collected so far before the reference, so the order of the
            // characters is kept.
            xml.writeCharacters(run);
            run.clear();
            xml.writeEntityReference("#13");
        }
        // Writes the text after the last carriage return, which may be empty.
        xml.writeCharacters(run);
        xml.writeEndElement();
    };
    xml.writeStartElement("CoinXML");
    xml.writeStartElement("Coins");
    // Closes the Coins start tag, so a collection without coins still gives <Coins></Coins>.
    xml.writeCharacters(QString());
    // Same query and order as oracleExport, so both references see the coins in one sequence.
    auto rs = db.select("SELECT * FROM Coins ORDER BY CatIndex, Year, _rowid_");
    for (; rs && !rs->eof(); rs->moveNext()) {
        xml.writeStartElement("CoinRecord");
        const QString cat = rs->field("CatIndex");
        value("Category", cat);
        value("CategoryDesc", CategoryName(cat, coinTypes));
        for (const char *name : {"Year", "Mint", "Quantity", "Grade", "Cost"})
            value(QString::fromLatin1(name), rs->field(QString::fromLatin1(name)));
        value("Value", rs->field("EstValue"));
        // Pictures are encoded with the library's own base64Lines and then pass through value(),
        // so line ends and escaping are handled as for any text.
        value("Front", rs->field("PhotoFront") == "0"
                           ? QString()
                           : QString::fromLatin1(XmlExchange::base64Lines(rs->fieldBytes("PhotoFrontvc"))));
        value("Back", rs->field("PhotoBack") == "0"
                          ? QString()
                          : QString::fromLatin1(XmlExchange::base64Lines(rs->fieldBytes("PhotoBackvc"))));
        value("Comments", QString::fromLatin1(XmlExchange::base64Lines(rs->fieldBytes("Comments"))));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    return bytes;
}

// The plain way to repair ampersands: the whole text at once, CDATA
// sections (to their end, or to the end of the text) left as they are.
QString oracleRepair(const QString &text)
{
    // An ampersand is bare unless it begins &amp; &lt; &gt; &quot; &apos;, a decimal reference of
    // 1 to 29 digits, or a hex reference of 1 to 28 digits, each ended by ';'. "&nbsp;" is bare
    // and becomes "&amp;nbsp;". So is "&#" followed by 32 digits and ';', which becomes "&amp;#"
    // and the digits.
    static const QRegularExpression bare(
        QStringLiteral("&(?!(?:amp|lt|gt|quot|apos);|#[0-9]{1,29};|#x[0-9A-Fa-f]{1,28};)"));
    QString out;
    qsizetype i = 0;
    for (;;) {
        // Looks for the next CDATA section from i. Everything before it gets the ampersand repair.
        const qsizetype start = text.indexOf(QStringLiteral("<![CDATA["), i);
        // The text between i and the section's start, or all the rest when there is no further
        // section.
        QString outside = text.mid(i, start < 0 ? -1 : start - i);
        out += outside.replace(bare, QStringLiteral("&amp;"));
        if (start < 0)
            break;
        // The search starts after the nine characters of "<![CDATA[", so the opening mark itself
        // cannot be taken as part of "]]>".
        const qsizetype end = text.indexOf(QStringLiteral("]]>"), start + 9);
        // A CDATA section with no end keeps the rest of the text unrepaired.
        if (end < 0) {
            out += text.mid(start);
            break;
        }
        // The section is copied through its "]]>", and the search goes on after it.
        out += text.mid(start, end + 3 - start);
        i = end + 3;
    }
    return out;
}

// Every coin as the texts of the kept columns, sorted: what "the same
// coins" means after a trip through the file.
QStringList coinsOf(CoinDatabase &db)
{
    // Each coin becomes one string of its kept columns joined by U+001F, and the list is sorted.
    // This makes the order of insertion and the RowID (not a kept column) irrelevant when two
    // databases are compared.
    QStringList coins;
    auto rs = db.select("SELECT " + KeptColumns + " FROM Coins");
    for (; rs && !rs->eof(); rs->moveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fieldCount(); ++i)
            values << rs->field(i);
        coins << values.join(QChar(0x1F));
    }
    coins.sort();
    return coins;
}

// Inserts one coin into Coins with the given columns and a fresh RowID. Columns not named are left
// to the table.
void addCoin(CoinDatabase &db, const QList<QPair<QString, QVariant>> &values)
{
    // The RowID comes first from Module1::CreateRowUID, and the caller's values follow it.
    QList<QPair<QString, QVariant>> record{{"RowID", Module1::CreateRowUID()}};
    record << values;
    // A refused insert fails the test with the database's message. The return that QVERIFY2 makes
    // leaves only addCoin, not the test that called it.
    QVERIFY2(db.insertRecord("Coins", record), qPrintable(db.errorMessage()));
}

// Runs importCollection over the bytes through a read-only QBuffer, as the import would read a
// file.
ImportResult importText(CoinDatabase &db, const QByteArray &text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return XmlExchange::importCollection(db, buffer);
}

// readers -1 leaves the number of reader threads to the export. On failure it returns a marked
// text holding the message, so a QCOMPARE against the expected file shows why the export failed.
QByteArray exportText(CoinDatabase &db, const QStringList &coinTypes = CoinTypes, int readers = -1)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const XmlExchange::ExportResult r = XmlExchange::exportCoins(db, coinTypes, buffer, readers);
    return r.ok ? buffer.data() : QByteArray("<failed: ") + r.message.toUtf8() + ">";
}

// Row count of a table. A failed query gives an empty list, whose value(0) is an empty string and
// counts as 0.
int count(CoinDatabase &db, const QString &table)
{
    return TestDatabases::column(db, "SELECT count(*) FROM " + table).value(0).toInt();
}

} // namespace

// FolderFixture gives each test function its own folder (m_dir) through setUpFolder and
// tearDownFolder.
class TestXmlExchange : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportGolden();
    void exportMatchesPlainBuild_data();
    void exportMatchesPlainBuild();
    void exportMatchesStreamWriter();
    void exportEmptyCollection();
    void exportWriteFailure_data();
    void exportWriteFailure();
    void exportToFileFailureLeavesNoFile();
    void exportReadFailure_data();
    void exportReadFailure();
    void exportToFileNamesWhatFailed_data();
    void exportToFileNamesWhatFailed();
    void exportFailingReaderWritesNothing_data();
    void exportFailingReaderWritesNothing();
    void categoryDesc_data();
    void categoryDesc();
    void roundTripGivesTheSameCoins();
    void roundTripOfManyCoins();
    void removedPictureStaysRemoved_data();
    void removedPictureStaysRemoved();

    void importByPosition();
    void importDefaults_data();
    void importDefaults();
    void importEntitiesAndBareAmpersands_data();
    void importEntitiesAndBareAmpersands();
    void ampersandsInEveryEncoding_data();
    void ampersandsInEveryEncoding();
    void importRejected_data();
    void importRejected();
    void importExpandsNoDeclaredEntity_data();
    void importExpandsNoDeclaredEntity();
    void importNothing_data();
    void importNothing();
    void importFailingSectionRollsBackAlone();
    void importTwiceAddsTwice();
    void importLargeValuesAcrossChunks();
    void importManyRecords_data();
    void importManyRecords();
    void importFailingSideStoresNothing_data();
    void importFailingSideStoresNothing();

    // Helpers of the exchange tested on their own: the chunked ampersand repair against whole-text
    // repair, and the base64 decoder against QByteArray::fromBase64.
    void ampersandRepairChunkedMatchesWhole();
    void fromBase64MatchesQt_data();
    void fromBase64MatchesQt();

private:
    // A new database for each test function, made in init and dropped in cleanup before its folder
    // goes.
    std::unique_ptr<CoinDatabase> m_db;
    CoinDatabase &db() { return *m_db; }
    // Makes a database file of the current form in the test folder and connects to it.
    std::unique_ptr<CoinDatabase> freshDatabase(const QString &name);
};

void TestXmlExchange::init()
{
    setUpFolder();
    // Sets the program-wide category names to the same list the tests pass to the export, so both
    // sources of names agree.
    Module1::gCoinTypes = CoinTypes;
    m_db = freshDatabase("coins.rdb2");
}

void TestXmlExchange::cleanup()
{
    ParallelWork::Testing::failJob(0); // a test that failed half way leaves no fault behind
    // The database is closed before the folder that holds its file is removed.
    m_db.reset();
    tearDownFolder();
}

std::unique_ptr<CoinDatabase> TestXmlExchange::freshDatabase(const QString &name)
{
    const QString path = m_dir->filePath(name);
    TestDatabases::make(path, TestDatabases::Form::Current);
    auto db = std::make_unique<CoinDatabase>(path);
    // A database that cannot be opened stops the whole run, not just this test.
    if (!db->connect())
        qFatal("cannot open %s", qPrintable(path));
    return db;
}

void TestXmlExchange::exportGolden()
{
    // One coin with every hard case of the fixed file: markup in Mint, quotes in Grade, markup and
    // an apostrophe in Comments, a front thumbnail whose flag "0" keeps it out of the file, and no
    // back thumbnail.
    addCoin(db(), {{"CatIndex", "2"},
                   {"Year", "1950"},
                   {"Mint", "D&<S>"},
                   {"Quantity", "2"},
                   {"Grade", "MS \"60\""},
                   {"Cost", "1234.5"},
                   {"EstValue", "$5"},
                   {"PhotoFrontvc", "QUJD"},
                   {"Comments", "O'Hara <b>"},
                   {"PhotoFront", "0"}});
    // Added second, but written first, because the export sorts by CatIndex and "1" comes before
    // "2".
    addCoin(db(), {{"CatIndex", "1"}, {"Year", "1801"}});
    // Values are written as stored, with no conversion: Cost "1234.5" and Value "$5" stay as they
    // are. Both Front elements are empty, and the comment goes out in base64.
    const QByteArray expected =
        "<CoinXML><Coins>"
        "<CoinRecord><Category>1</Category><CategoryDesc>Half Cents</CategoryDesc><Year>1801</Year><Mint></Mint>"
        "<Quantity></Quantity><Grade></Grade><Cost></Cost><Value></Value><Front></Front><Back></Back>"
        "<Comments></Comments></CoinRecord>"
        "<CoinRecord><Category>2</Category><CategoryDesc>Cents</CategoryDesc><Year>1950</Year>"
        "<Mint>D&amp;&lt;S&gt;</Mint><Quantity>2</Quantity><Grade>MS &quot;60&quot;</Grade><Cost>1234.5</Cost>"
        "<Value>$5</Value><Front></Front><Back></Back><Comments>TydIYXJhIDxiPg==</Comments></CoinRecord>"
        "</Coins></CoinXML>";
    QCOMPARE(exportText(db()), expected);
}

void TestXmlExchange::exportMatchesPlainBuild_data()
{
    // The coins read here or by reader threads of their own, in blocks;
    // inside a transaction they are all read here.
    QTest::addColumn<int>("readers");
    // Numbers of coins are chosen around whole and partial blocks for three readers.
    QTest::addColumn<int>("coins");
    QTest::addColumn<bool>("inTransaction");
    // clang-format off
    QTest::newRow("as many readers as help") << -1 << 60 << false;
    // Each of these rows uses a fixed number of reader threads on the same 60 coins.
    QTest::newRow("one reader") << 1 << 60 << false;
    QTest::newRow("two readers") << 2 << 60 << false;
    QTest::newRow("three readers") << 3 << 60 << false;
    // 63 coins leave a last block shorter than the rest.
    QTest::newRow("three readers, one coin short of a whole block") << 3 << 63 << false;
    // 15 coins and three readers: some readers may get nothing to read.
    QTest::newRow("three readers, too few coins for them") << 3 << 15 << false;
    QTest::newRow("three readers, a single coin") << 3 << 1 << false;
    // Inside an open transaction, so the export must read on this connection and still give the
    // same file.
    QTest::newRow("three readers inside a transaction") << 3 << 60 << true;
    // clang-format on
}

void TestXmlExchange::exportMatchesPlainBuild()
{
    QFETCH(int, readers);
    QFETCH(int, coins);
    QFETCH(bool, inTransaction);
    // Many coins with ties, gaps, long pictures, odd characters and types;
    // a value missing from a coin next to one that has it.
    QRandomGenerator random(7);
    // Coins are generated from a fixed seed (7), so each data row builds the same collection.
    for (int i = 0; i < coins; ++i) {
        // A base64 text of 0 to 399 'x' bytes serves as the picture. A length of 0 gives an empty
        // picture.
        const QString picture = QString::fromLatin1(QByteArray(int(random.bounded(400)), 'x').toBase64());
        // CatIndex is null for every seventh coin; otherwise it runs from -2 to 5, so some
        // categories fall outside the list. Every fifth Year is empty. Each Grade divisible by 4
        // holds "\r\n", Mint holds markup and a character outside the Basic Multilingual Plane,
        // and PhotoFront is "0" for i % 5 == 1.
        addCoin(db(), {{"CatIndex", i % 7 == 0 ? QVariant() : QVariant(QString::number(random.bounded(-2, 6)))},
                       {"Year", i % 5 == 0 ? QVariant("") : QVariant(int(1790 + random.bounded(40)))},
                       {"Mint", QString("M%1 & <%2> \u00bb \U0001F600").arg(i).arg(i % 3)},
                       {"Quantity", QVariant(i)},
                       {"Grade", i % 4 == 0 ? QString("a\r\nb") : QString("G")},
                       {"Cost", i % 2 ? QVariant(2500.0) : QVariant(12.25)},
                       {"EstValue", QVariant()},
                       {"PhotoFrontvc", i % 3 ? QVariant(picture) : QVariant()},
                       {"PhotoBackvc", picture},
                       {"Comments", QString("line 1\nline \"2\" \u00e9").repeated(i % 4)},
                       {"PhotoFront", i % 5 == 1 ? QVariant("0") : QVariant(i % 2)},
                       {"PhotoBack", i % 6 == 2 ? QVariant() : QVariant(i % 3 ? "1" : "0")}});
    }
    // The transaction stays open through the export and is committed only after the comparison.
    if (inTransaction)
        QVERIFY(db().beginTransaction());
    // The export under test must match the hand-built file byte for byte.
    QCOMPARE(exportText(db(), CoinTypes, readers), oracleExport(db(), CoinTypes));
    if (inTransaction)
        QVERIFY(db().commit());
}

void TestXmlExchange::exportMatchesStreamWriter()
{
    // Values of every hard character: markup, quotes, line ends, controls
    // XML cannot carry, lone halves of surrogate pairs, non-characters.
    const QStringList pieces{"a",  "<",          ">",      "&",      "\"",     "'",      "\r",    "\n",
                             "\t", "\r\n",       "\u00bb", "\u00e9", "\u20ac", "\x01",   "\x0b",  "\x1f",
                             " ",  "\U0001F600", "&amp;",  "]]>",    "\uFFFE", "\uFFFF", "\uFFFD"};
    // Lone halves of one surrogate pair. Drawn alone, or in the wrong order, they make text that
    // XML cannot carry.
    const QList<QChar> halves{QChar(0xD83D), QChar(0xDE00)};
    QRandomGenerator random(3);
    // A text of 0 to 5 pieces. Each piece has a 1 in 8 chance of being a lone surrogate half
    // instead of one of the hard pieces.
    auto hard = [&] {
        QString text;
        for (int k = int(random.bounded(6)); k > 0; --k)
            text += random.bounded(8) == 0 ? QString(halves.at(int(random.bounded(2))))
                                           : pieces.at(int(random.bounded(pieces.size())));
        return text;
    };
    for (int i = 0; i < 80; ++i) {
        // Hard texts are spread over the text columns as well as CatIndex, Quantity and Cost, so
        // dropping and escaping are checked in every field, including CategoryDesc lookups on
        // non-numeric categories.
        addCoin(db(), {{"CatIndex", i % 9 == 0 ? QVariant(hard()) : QVariant(int(random.bounded(5)))},
                       {"Year", hard()},
                       {"Mint", hard()},
                       {"Quantity", i % 3 ? QVariant(i) : QVariant(hard())},
                       {"Grade", hard()},
                       {"Cost", i % 2 ? QVariant(2500.0) : QVariant(hard())},
                       {"EstValue", i % 4 ? QVariant(0.5) : QVariant()},
                       {"PhotoFrontvc", QString::fromLatin1(QByteArray(int(random.bounded(300)), 'f').toBase64())},
                       {"PhotoBackvc", i % 5 ? QVariant(hard()) : QVariant()},
                       {"Comments", hard()},
                       {"PhotoFront", QVariant(int(random.bounded(2)))},
                       {"PhotoBack", i % 7 ? QVariant(QStringLiteral("1")) : QVariant(QStringLiteral("0"))}});
    }
    // The export must leave out the same characters and write the same references as
    // QXmlStreamWriter does.
    QCOMPARE(exportText(db()), streamWriterExport(db(), CoinTypes));
    // Large enough to go to the device in several pieces: each value alone
    // is more than a piece (64 KiB), even in a sanitizer build, which writes
    // less of them.
    const QString big = QString::fromLatin1(QByteArray(SlowSanitizerBuild ? 60000 : 200000, 'b').toBase64());
    // Four more coins with big pictures. In a normal build, 200000 bytes give 266668 base64
    // characters, which the export encodes again to more than 355000. In a sanitizer build, 60000
    // bytes give 80000 characters, still more than 64 KiB once encoded again.
    for (int i = 0; i < 4; ++i)
        addCoin(db(),
                {{"CatIndex", QStringLiteral("1")}, {"PhotoFrontvc", big}, {"PhotoBackvc", big}, {"Mint", hard()}});
    QCOMPARE(exportText(db()), streamWriterExport(db(), CoinTypes));
}

// No coins: just the two wrapping elements, with nothing written between them.
void TestXmlExchange::exportEmptyCollection()
{
    QCOMPARE(exportText(db()), QByteArray("<CoinXML><Coins></Coins></CoinXML>"));
}

void TestXmlExchange::exportWriteFailure_data()
{
    // The device refuses the first piece or a later one; the coins written
    // before it are counted alike however many readers read them.
    QTest::addColumn<int>("readers");
    // Bytes the FullDevice accepts before it refuses a write.
    QTest::addColumn<qint64>("room");
    // clang-format off
    QTest::newRow("one reader, the first piece refused") << 1 << qint64(300);
    // 300 bytes are less than the first piece, so no coin reaches the device.
    QTest::newRow("three readers, the first piece refused") << 3 << qint64(300);
    // 200000 bytes take a few whole pieces, then refuse one part of the way through the file.
    QTest::newRow("one reader, a later piece refused") << 1 << qint64(200000);
    QTest::newRow("three readers, a later piece refused") << 3 << qint64(200000);
    // clang-format on
}

void TestXmlExchange::exportWriteFailure()
{
    QFETCH(int, readers);
    QFETCH(qint64, room);
    // A 6000-byte picture is at least 8000 base64 characters, and at least 10700 more after the
    // export encodes it again. The 40 coins therefore come to well over 200000 bytes, and the
    // later refusal lands inside the coins.
    const QString picture = QString::fromLatin1(XmlExchange::base64Lines(QByteArray(6000, 'p')));
    for (int i = 0; i < 40; ++i)
        addCoin(db(), {{"CatIndex", "1"}, {"Year", QString::number(1900 + i)}, {"PhotoFrontvc", picture}});
    FullDevice full(room);
    const XmlExchange::ExportResult r = XmlExchange::exportCoins(db(), CoinTypes, full, readers);
    QVERIFY(!r.ok);
    QCOMPARE(r.failure, XmlExchange::ExportResult::Failure::Write);
    // The message for a refused write is a fixed text, with no file name, since the device has
    // none.
    QCOMPARE(r.message, QStringLiteral("Error creating file."));
    // At least one coin was not written when the device refused.
    QVERIFY(r.coins < 40);
    // As many as one reader writes before the same refusal: the device gets
    // the same pieces.
    FullDevice same(room);
    // A fresh device with the same room and one reader gives the count to expect. Both exports
    // send it the same pieces.
    const int expectedCoins = XmlExchange::exportCoins(db(), CoinTypes, same, 1).coins;
    // Below one 64 KiB piece of room, not a single coin is counted as written; with 200000 bytes
    // of room, some are.
    QVERIFY(room < 64 * 1024 ? expectedCoins == 0 : expectedCoins > 0);
    // The count of coins written does not depend on how many reader threads read them.
    QCOMPARE(r.coins, expectedCoins);
}

void TestXmlExchange::exportToFileFailureLeavesNoFile()
{
    addCoin(db(), {{"CatIndex", "1"}});
    // The folder "missing" does not exist, so the file cannot be created.
    const QString path = m_dir->filePath("missing/Coin Database XML.xml");
    const XmlExchange::ExportResult r = XmlExchange::exportCoinsToFile(db(), CoinTypes, path);
    QVERIFY(!r.ok);
    // The file and the system's reason on the second line.
    QCOMPARE(
        r.message,
        QStringLiteral("Error creating file.\n\"%1\": No such file or directory").arg(QDir::toNativeSeparators(path)));
    // A failed export leaves no file behind at that path.
    QVERIFY(!QFileInfo::exists(path));
    // Right after the failure, an export to a good path still works and writes the coin.
    const QString good = m_dir->filePath("out.xml");
    QVERIFY(XmlExchange::exportCoinsToFile(db(), CoinTypes, good).ok);
    QFile file(good);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("<CoinXML><Coins><CoinRecord>"));
}

void TestXmlExchange::exportReadFailure_data()
{
    // The database cannot be read: the answer is the same whether the coins
    // would have been read here or by reader threads.
    QTest::addColumn<int>("readers");
    // True: another connection holds the database locked. False: the Coins table is dropped.
    QTest::addColumn<bool>("locked"); // else the table is missing
    // clang-format off
    QTest::newRow("one reader, no table") << 1 << false;
    QTest::newRow("three readers, no table") << 3 << false;
    QTest::newRow("one reader, held by another program") << 1 << true;
    QTest::newRow("three readers, held by another program") << 3 << true;
    // clang-format on
}

void TestXmlExchange::exportReadFailure()
{
    QFETCH(int, readers);
    QFETCH(bool, locked);
    // 40 coins, so that with three readers each would have coins to read.
    for (int i = 0; i < 40; ++i)
        addCoin(db(), {{"CatIndex", "1"}, {"Year", QString::number(1900 + i)}});
    // A second connection to the same database file. It stays open, holding its lock, until the
    // test returns.
    CoinDatabase other(db().databaseFile());
    if (locked) {
        QVERIFY(other.connect());
        // An exclusive transaction on the other connection blocks reads. The 20 ms busy timeout
        // makes the export's read give up quickly instead of waiting.
        QVERIFY(other.execute("BEGIN EXCLUSIVE"));
        db().setBusyTimeout(20);
    } else {
        QVERIFY(db().execute("DROP TABLE Coins"));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const XmlExchange::ExportResult r = XmlExchange::exportCoins(db(), CoinTypes, buffer, readers);
    QVERIFY(!r.ok);
    QCOMPARE(r.failure, XmlExchange::ExportResult::Failure::Read);
    // No coin is counted, and nothing reaches the buffer, not even the opening elements.
    QCOMPARE(r.coins, 0);
    // The message carries the database's own error text.
    QVERIFY2(r.message.contains(QLatin1String(locked ? "locked" : "no such table: Coins")), qPrintable(r.message));
    QVERIFY(buffer.data().isEmpty());
}

void TestXmlExchange::exportToFileNamesWhatFailed_data()
{
    // What failed decides the message: a file that could not be made is
    // named with the system's reason, a database that could not be read
    // speaks for itself, without the file.
    using Failure = XmlExchange::ExportResult::Failure;
    QTest::addColumn<bool>("fileCanBeMade");
    QTest::addColumn<bool>("tableThere");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("messageStart");
    // clang-format off
    QTest::newRow("written") << true << true << Failure::None << QString();
    // A file that cannot be made: the message starts with the fixed text, then a new line and the
    // quoted path.
    QTest::newRow("the file cannot be made") << false << true << Failure::Write << QStringLiteral("Error creating file.\n\"");
    // An unreadable database: the message is the database error alone, with no file name.
    QTest::newRow("the coins cannot be read") << true << false << Failure::Read << QStringLiteral("no such table: Coins");
    // clang-format on
}

void TestXmlExchange::exportToFileNamesWhatFailed()
{
    using Failure = XmlExchange::ExportResult::Failure;
    QFETCH(bool, fileCanBeMade);
    QFETCH(bool, tableThere);
    QFETCH(Failure, failure);
    QFETCH(QString, messageStart);
    addCoin(db(), {{"CatIndex", "1"}});
    if (!tableThere)
        QVERIFY(db().execute("DROP TABLE Coins"));
    // "missing/out.xml" lies in a folder that does not exist, so the file cannot be created.
    const QString path = m_dir->filePath(QString::fromLatin1(fileCanBeMade ? "out.xml" : "missing/out.xml"));
    const XmlExchange::ExportResult r = XmlExchange::exportCoinsToFile(db(), CoinTypes, path);
    QCOMPARE(r.ok, failure == Failure::None);
    QCOMPARE(r.failure, failure);
    QVERIFY2(r.message.startsWith(messageStart), qPrintable(r.message));
    // Only a write failure names the path in its message.
    QCOMPARE(r.message.contains(QDir::toNativeSeparators(path)), failure == Failure::Write);
    // The file exists only after success; a read failure leaves no file either.
    QCOMPARE(QFileInfo::exists(path), failure == Failure::None);
}

void TestXmlExchange::categoryDesc_data()
{
    QTest::addColumn<QVariant>("catIndex");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("desc");
    // clang-format off
    QTest::newRow("a category") << QVariant(3) << "3" << "Dimes";
    // Only the leading number picks the name: "2.9 cents" gives index 2, "Cents". The Category
    // element still carries the whole text.
    QTest::newRow("leading number of a text") << QVariant("2.9 cents") << "2.9 cents" << "Cents";
    // An empty category and a missing one both use element 0, whose name is empty.
    QTest::newRow("empty: element 0") << QVariant("") << "" << "";
    QTest::newRow("no value: element 0") << QVariant() << "" << "";
    // Indexes above the last element, or below 0, are described as "Unknown".
    QTest::newRow("above the list") << QVariant(99) << "99" << "Unknown";
    QTest::newRow("below 0") << QVariant(-1) << "-1" << "Unknown";
    // clang-format on
}

void TestXmlExchange::categoryDesc()
{
    QFETCH(QVariant, catIndex);
    QFETCH(QString, category);
    QFETCH(QString, desc);
    addCoin(db(), {{"CatIndex", catIndex}});
    const QByteArray xml = exportText(db());
    // The failure message shows the whole exported file.
    QVERIFY2(xml.contains("<Category>" + category.toUtf8() + "</Category><CategoryDesc>" + desc.toUtf8() +
                          "</CategoryDesc>"),
             xml.constData());
    // Every record has its eleven fields.
    QCOMPARE(xml.count("<CoinRecord>"), 1);
    // Eleven field end tags, plus </CoinRecord>, </Coins> and </CoinXML>, make 14.
    QCOMPARE(xml.count("</"), 11 + 3);
}

void TestXmlExchange::roundTripGivesTheSameCoins()
{
    // A thumbnail text of base64 lines, used on the front of one coin and the back of another.
    const QString thumb = QString::fromLatin1(XmlExchange::base64Lines(QByteArray(3000, '\x7f')));
    // pBigFront and rowColor are set here so the test can show they are not carried through the
    // file. PhotoBackvc is empty, and Grade holds "\r\n" and a character beyond ASCII.
    addCoin(db(), {{"CatIndex", "5"},
                   {"Year", "1950"},
                   {"Mint", "D & S <x>"},
                   {"Quantity", "3"},
                   {"Grade", "AU\r\n58 \u00bb"},
                   {"Cost", "2500"},
                   {"EstValue", "12.5"},
                   {"PhotoFrontvc", thumb},
                   {"PhotoBackvc", ""},
                   {"Comments", "Arrows, \"no\" <drapery> \u00e9"},
                   {"PhotoFront", "1"},
                   {"PhotoBack", "0"},
                   {"pBigFront", "BIG"},
                   {"rowColor", "255,0,0"}});
    // Category 99 lies outside the list, Year -5 is negative, and Cost "$1,000" is not a number:
    // all must come back exactly as stored. Its front flag is "0" and it has only a back
    // thumbnail.
    addCoin(db(),
            {{"CatIndex", "99"}, {"Year", "-5"}, {"Cost", "$1,000"}, {"PhotoBackvc", thumb}, {"PhotoFront", "0"}});
    // A coin with nothing but its category, so every other column comes back empty.
    addCoin(db(), {{"CatIndex", "1"}});
    QByteArray file = exportText(db());
    auto target = freshDatabase("target.rdb2");
    const ImportResult r = importText(*target, file);
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(r.coins, 3);
    // The file holds one section, the coins, so only one section is stored.
    QCOMPARE(r.sectionsStored, 1);
    // The kept columns match. The flags read next, ordered by CatIndex, are these: coin 1 has no
    // thumbnails, "00"; coin 5 has a front thumbnail and an empty back, "10"; coin 99 has a back
    // thumbnail only, "01".
    QCOMPARE(coinsOf(*target), coinsOf(db()));
    // Flags follow the thumbnails; no big pictures, no colour; new keys.
    QCOMPARE(TestDatabases::column(*target, "SELECT PhotoFront || PhotoBack FROM Coins ORDER BY CatIndex"),
             (QStringList{"00", "10", "01"}));
    // Big pictures and row colours are not in the file, so the new database has none.
    QCOMPARE(TestDatabases::column(*target, "SELECT count(*) FROM Coins WHERE pBigFront IS NOT NULL OR "
                                            "pBigBack IS NOT NULL OR rowColor IS NOT NULL"),
             QStringList{"0"});
    const QStringList oldIds = TestDatabases::column(db(), "SELECT RowID FROM Coins");
    // Every imported coin gets a new 128-character key, none of them one of the source's keys.
    for (const QString &id : TestDatabases::column(*target, "SELECT RowID FROM Coins")) {
        QCOMPARE(id.size(), 128);
        QVERIFY(!oldIds.contains(id));
    }
    // The export writes only coins, so the wish list and searches stay empty.
    QCOMPARE(count(*target, "WishList"), 0);
    QCOMPARE(count(*target, "SearchStats"), 0);
}

void TestXmlExchange::roundTripOfManyCoins()
{
    // Enough coins for the reader threads on both sides, with pictures of
    // many lines, apostrophes, text beyond ASCII and empty or missing
    // fields next to filled ones: every kept column comes back as it was.
    QRandomGenerator random(5);
    for (int i = 0; i < 90; ++i) {
        // Pictures of 0 to 2999 bytes, made of a letter that changes with i, give base64 texts of
        // many lines.
        const QString picture =
            QString::fromLatin1(XmlExchange::base64Lines(QByteArray(int(random.bounded(3000)), char('a' + i % 26))));
        // Every second to seventh coin leaves a column null or empty, beside coins that have it
        // filled.
        addCoin(db(), {{"CatIndex", QString::number(i % 4)},
                       {"Year", i % 6 == 0 ? QVariant() : QVariant(QString::number(1800 + i))},
                       {"Mint", i % 5 == 0 ? QString() : QString("O'Brien's é 😀 %1").arg(i)},
                       {"Quantity", i % 3 == 0 ? QVariant() : QVariant(i)},
                       {"Grade", i % 2 ? QString("AU 'x'") : QString()},
                       {"Cost", i % 7 ? QVariant(QString("$%1.25").arg(i)) : QVariant()},
                       {"EstValue", i % 4 ? QVariant(QString::number(i * 2)) : QVariant()},
                       {"PhotoFrontvc", i % 3 ? QVariant(picture) : QVariant()},
                       {"PhotoBackvc", i % 4 == 1 ? QVariant() : QVariant(picture)},
                       {"Comments", i % 2 ? QString("it's » %1\nline").arg(i).repeated(i % 5) : QString()},
                       {"PhotoFront", i % 3 ? "1" : "0"},
                       {"PhotoBack", i % 4 == 1 ? "0" : "1"}});
    }
    auto target = freshDatabase("target.rdb2");
    // Three reader threads on the export side. The import reads the same bytes as one text.
    const ImportResult r = importText(*target, exportText(db(), CoinTypes, 3));
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(r.coins, 90);
    QCOMPARE(coinsOf(*target), coinsOf(db()));
}

void TestXmlExchange::removedPictureStaysRemoved_data()
{
    // The flags and thumbnails of front and back as stored, and what the
    // export writes and a new database holds after the import: the flags,
    // then which thumbnails are there.
    QTest::addColumn<QVariant>("frontFlag");
    QTest::addColumn<QVariant>("backFlag");
    QTest::addColumn<bool>("frontThumb");
    QTest::addColumn<bool>("backThumb");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("imported");
    // clang-format off
    QTest::newRow("front removed, back shown") << QVariant("0") << QVariant("1") << true << true << "-B" << "01|-B";
    // Each row gives the flags and thumbnails as stored, then the expected results. "Written"
    // gives F or B for a side carried in the file and "-" for an empty element. "Imported" gives
    // the flags, then the thumbnails present.
    QTest::newRow("back removed, front shown") << QVariant("1") << QVariant("0") << true << true << "F-" << "10|F-";
    // The integer 0 counts as a removed picture just as the text "0" does.
    QTest::newRow("both removed") << QVariant("0") << QVariant(0) << true << true << "--" << "00|--";
    // A side flagged as removed with no thumbnail is written empty, and its flag stays 0.
    QTest::newRow("removed without a thumbnail") << QVariant("0") << QVariant("0") << false << false << "--" << "00|--";
    QTest::newRow("shown") << QVariant("1") << QVariant("1") << true << true << "FB" << "11|FB";
    // A null or empty flag is not a removal: the thumbnails are written, and they come back
    // flagged 1.
    QTest::newRow("no flag: the thumbnail is written") << QVariant() << QVariant("") << true << true << "FB" << "11|FB";
    // Only "0" removes a picture, so flags such as "2" or "yes" leave it shown.
    QTest::newRow("a flag other than 0 is no removal") << QVariant("2") << QVariant("yes") << true << true << "FB" << "11|FB";
    // clang-format on
}

void TestXmlExchange::removedPictureStaysRemoved()
{
    QFETCH(QVariant, frontFlag);
    QFETCH(QVariant, backFlag);
    QFETCH(bool, frontThumb);
    QFETCH(bool, backThumb);
    QFETCH(QString, written);
    QFETCH(QString, imported);
    const QString front = QString::fromLatin1(XmlExchange::base64Lines(QByteArray(200, 'F')));
    const QString back = QString::fromLatin1(XmlExchange::base64Lines(QByteArray(200, 'B')));
    addCoin(db(), {{"CatIndex", "1"},
                   {"PhotoFrontvc", frontThumb ? QVariant(front) : QVariant()},
                   {"PhotoBackvc", backThumb ? QVariant(back) : QVariant()},
                   {"PhotoFront", frontFlag},
                   {"PhotoBack", backFlag}});
    const QByteArray file = exportText(db());
    // Returns `letter` when the element carries the base64 of the stored thumbnail text, '-' when
    // the element is empty, and '?' for anything else.
    auto sideWritten = [&file](const char *name, const QString &thumb, char letter) {
        // The file carries the stored text in base64.
        const QByteArray element =
            QByteArray("<") + name + ">" + XmlExchange::base64Lines(thumb.toLatin1()) + "</" + name + ">";
        return file.contains(element) ? letter : file.contains(QByteArray("<") + name + "></" + name + ">") ? '-' : '?';
    };
    QCOMPARE(QString(QChar(sideWritten("Front", front, 'F'))) + QChar(sideWritten("Back", back, 'B')), written);

    auto target = freshDatabase("target.rdb2");
    // After the import, each flag follows from whether its thumbnail came back.
    QCOMPARE(importText(*target, file).status, ImportResult::Complete);
    // Gives F or B for each thumbnail present in the new database, and '-' for each side that is
    // null.
    const QString thumbs = TestDatabases::column(*target, "SELECT CASE WHEN PhotoFrontvc IS NULL THEN '-' ELSE "
                                                          "'F' END || CASE WHEN PhotoBackvc IS NULL THEN '-' ELSE "
                                                          "'B' END FROM Coins")
                               .value(0);
    const QString flags = TestDatabases::column(*target, "SELECT PhotoFront || PhotoBack FROM Coins").value(0);
    // Example, "front removed, back shown": the file has an empty Front and a full Back, so the
    // new database holds flags "01" and only the back thumbnail, "01|-B".
    QCOMPARE(flags + "|" + thumbs, imported);
    // The thumbnails that came back are the ones stored.
    if (thumbs.contains('F'))
        QCOMPARE(TestDatabases::column(*target, "SELECT PhotoFrontvc FROM Coins"), QStringList{front});
}

// The file's first section holds coins, the second the wish list and the third searches; a fourth
// section is ignored. The fields of a record are read by their place in it.
void TestXmlExchange::importByPosition()
{
    // Names are never compared; indentation between elements is no field.
    const QByteArray file =
        "<?xml version=\"1.0\"?>\n<Root>\n"
        "  <A>\n"
        "    <R><c>3</c><ignored>Dimes</ignored><y>1916</y><m>D</m><q>2</q><g>VF</g><c>1.5</c><v>3</v>"
        "<f>QUJD</f><b></b><n>bm90ZQ==</n><big>FRONT</big><big>BACK</big><extra>x</extra></R>\n"
        "  </A>\n"
        "  <B><W><c>2</c><x/><y>1909</y><m>S</m><n>d2FudA==</n><more/></W></B>\n"
        "  <C><S><d>Um9sbA==</d><s>10</s><f>4</f><t>5</t></S><S><d></d></S></C>\n"
        "  <D><R><c>1</c></R></D>\n"
        "</Root>\n";
    // Element names differ from the export's, and the second field is skipped, yet all three
    // sections are stored.
    const ImportResult r = importText(db(), file);
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(r.sectionsStored, 3);
    // The coin's fields in order: category, a skipped description, year, mint, quantity, grade,
    // cost, value, front, back, comments, then two big pictures. Any further element is dropped.
    // The value comes back as a real, 3.0. The front flag is 1 with a decoded thumbnail; the empty
    // back gives flag 0 and a null thumbnail.
    QCOMPARE(TestDatabases::column(db(), "SELECT CatIndex || '|' || Year || '|' || Mint || '|' || Quantity || '|' || "
                                         "Grade || '|' || Cost || '|' || EstValue || '|' || PhotoFront || "
                                         "PhotoFrontvc || '|' || PhotoBack || ifnull(PhotoBackvc, 'NULL') || '|' || "
                                         "Comments || '|' || pBigFront || pBigBack FROM Coins"),
             QStringList{"3|1916|D|2|VF|1.5|3.0|1ABC|0NULL|note|FRONTBACK"});
    // A wish's fields: category, a skipped field, year, mint, then comments, decoded from base64.
    // Empty elements in between still take their place.
    QCOMPARE(
        TestDatabases::column(db(), "SELECT CatIndex || '|' || Year || '|' || Mint || '|' || Comments FROM WishList"),
        QStringList{"2|1909|S|want"});
    // A search's fields: description (decoded from base64), searched, found, coin type. The second
    // search has an empty description and no other fields, so it stores nulls and the default coin
    // type 1.
    QCOMPARE(TestDatabases::column(db(), "SELECT ifnull(Description, 'NULL') || '|' || ifnull(Searched, 'NULL') "
                                         "|| '|' || ifnull(Found, 'NULL') || '|' || CoinType FROM SearchStats "
                                         "ORDER BY _rowid_"),
             (QStringList{"Roll|10.0|4|5", "NULL|NULL|NULL|1"}));
    // Only the first section's coin is stored; the fourth section's record adds nothing.
    QCOMPARE(count(db(), "Coins"), 1); // the fourth section is ignored
}

void TestXmlExchange::importDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("sql");
    // Each row gives a small file, a query and its one expected result. An empty category element
    // in the first row gives category 1, flags 0 and 0, and a null Year and front thumbnail.
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("coin: empty category is 1")
        << QByteArray("<r><s><c><a></a></c></s></r>")
        << "SELECT CatIndex || PhotoFront || PhotoBack || typeof(Year) || typeof(PhotoFrontvc) FROM Coins"
        << "100nullnull";
    // A record with no fields at all gets the same defaults as one with an empty category.
    QTest::newRow("coin: a record without fields") << QByteArray("<r><s><c/></s></r>") << "SELECT CatIndex || PhotoFront || PhotoBack FROM Coins" << "100";
    // A category outside the name list is stored as read, not replaced by the default.
    QTest::newRow("coin: category outside the list stored as read") << QByteArray("<r><s><c><a>99</a></c></s></r>") << "SELECT CatIndex FROM Coins" << "99";
    // The ninth field is the front thumbnail. Once it is present, its flag is stored as 1 whatever
    // the file says. The back, empty, is flagged 0.
    QTest::newRow("coin: a thumbnail whose flag was 0 comes back flagged")
        << QByteArray("<r><s><c><a>1</a><b/><c/><d/><e/><f/><g/><h/><i>QQ==</i></c></s></r>")
        << "SELECT PhotoFront || PhotoFrontvc || PhotoBack FROM Coins"
        << "1A0";
    // A blank is kept as a value: " " as category and year, not replaced by the defaults.
    QTest::newRow("coin: a blank value is a value") << QByteArray("<r><s><c><a> </a><b/><c> </c></c></s></r>") << "SELECT '[' || CatIndex || Year || ']' FROM Coins" << "[  ]";
    QTest::newRow("wish: empty category is 1") << QByteArray("<r><s/><w><e><a/></e></w></r>") << "SELECT CatIndex || typeof(Comments) FROM WishList" << "1null";
    // The fourth field of a search, the coin type, is empty and becomes 1; searched 1 is stored as
    // the real 1.0.
    QTest::newRow("search: empty coin type is 1")
        << QByteArray("<r><s/><w/><q><e><a>QQ==</a><b>1</b><c>0</c><d></d></e></q></r>")
        << "SELECT Description || '|' || Searched || '|' || Found || '|' || CoinType FROM SearchStats"
        << "A|1.0|0|1";
    // Empty sections still count as read, so the import completes without adding any coins.
    QTest::newRow("empty sections are stored all the same") << QByteArray("<r><s/><w/><q/></r>") << "SELECT count(*) FROM Coins" << "0";
    // clang-format on
}

void TestXmlExchange::importDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    const ImportResult r = importText(db(), file);
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(TestDatabases::column(db(), sql), QStringList{expected});
}

void TestXmlExchange::importEntitiesAndBareAmpersands_data()
{
    QTest::addColumn<QByteArray>("mint");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("bare ampersand of an older file") << QByteArray("S&D") << "S&D";
    // An ampersand at the very end of a value is kept as written.
    QTest::newRow("bare ampersand at the end") << QByteArray("S&") << "S&";
    QTest::newRow("escaped ampersand") << QByteArray("S&amp;D") << "S&D";
    QTest::newRow("less-than and quotes") << QByteArray("&lt;b&gt; &quot;x&quot; &apos;") << "<b> \"x\" '";
    QTest::newRow("decimal reference") << QByteArray("&#187;") << "\u00bb";
    QTest::newRow("hex reference") << QByteArray("&#xE9;") << "\u00e9";
    QTest::newRow("carriage return reference") << QByteArray("a&#13;b") << "a\rb";
    // An undeclared named entity is stored as its own text, not refused.
    QTest::newRow("undeclared name read as written") << QByteArray("&nbsp;") << "&nbsp;";
    // Neither "&T" nor "&amp" without a semicolon is a reference, so both are kept as they are.
    QTest::newRow("no semicolon") << QByteArray("AT&T rolls &amp") << "AT&T rolls &amp";
    // Without a declaration the file is read as UTF-8, the XML default.
    QTest::newRow("UTF-8 text") << QByteArray("caf\xc3\xa9") << "caf\u00e9";
    // clang-format on
}

void TestXmlExchange::importEntitiesAndBareAmpersands()
{
    QFETCH(QByteArray, mint);
    QFETCH(QString, stored);
    // The fourth field of a coin is the mint; the repaired and expanded text of `mint` must be
    // stored there.
    const ImportResult r = importText(db(), "<r><s><c><a>1</a><b/><c>1</c><d>" + mint + "</d></c></s></r>");
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(TestDatabases::column(db(), "SELECT Mint FROM Coins"), QStringList{stored});
}

void TestXmlExchange::ampersandsInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("stored");
    // clang-format off
    const struct {
        // Each form pairs an encoding, whether a byte-order mark is written, and the encoding
        // named in the declaration.
        const char *name;
        QStringConverter::Encoding encoding;
        bool mark;
        const char *declared;
    } forms[] = {
        {"UTF-8", QStringConverter::Utf8, false, "UTF-8"},
        {"UTF-8 with a byte-order mark", QStringConverter::Utf8, true, "UTF-8"},
        {"UTF-16 LE with a byte-order mark", QStringConverter::Utf16LE, true, "UTF-16"},
        {"UTF-16 BE with a byte-order mark", QStringConverter::Utf16BE, true, "UTF-16"},
    };
    // Each mint pairs the value as written in the file with the text that should be stored.
    const struct {
        const char *name;
        const char *mint;
        const char *stored;
    } mints[] = {
        {"bare ampersand", "S&D", "S&D"},
        {"escaped ampersand", "S&amp;D", "S&D"},
        {"ampersand in CDATA", "<![CDATA[S&D]]>", "S&D"},
        {"reference in CDATA stays text", "<![CDATA[S&amp;D]]>", "S&amp;D"},
        {"CDATA and a bare ampersand after it", "<![CDATA[S&]]>D&\u00e9", "S&D&\u00e9"},
    };
    // A comment long enough that the record comes in a later piece of the file.
    const QString padding = QStringLiteral("<!--") + QString(40000, QLatin1Char('x')) + QStringLiteral("-->");
    // Four forms, five mints, each with and without padding: forty rows in all.
    for (const auto &form : forms) {
        for (const auto &mint : mints) {
            for (const bool padded : {false, true}) {
                // The padding comment comes before the root element, so the record is read only in
                // a later piece of the file.
                const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(form.declared)) +
                                     (padded ? padding : QString()) + QStringLiteral("<r><s><c><a>1</a><b/><c>1</c><d>") +
                                     QString::fromUtf8(mint.mint) + QStringLiteral("</d></c></s></r>");
                // The whole text, declaration included, is encoded in the form's encoding, with a
                // byte-order mark when the form asks for one.
                QStringEncoder encoder(form.encoding, form.mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
                const QByteArray bytes = encoder.encode(text);
                // The row name joins the form, the mint and whether padding comes first.
                QTest::addRow("%s, %s%s", form.name, mint.name, padded ? ", after a long comment" : "") << bytes << QString::fromUtf8(mint.stored);
            }
        }
    }
    // A declaration naming an encoding of one byte a character.
    QTest::newRow("ISO-8859-1 as declared, bare ampersand") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><s><c><a>1</a><b/><c>1</c><d>S\xe9&D</d></c></s></r>") << QStringLiteral("S\u00e9&D");
    // clang-format on
}

void TestXmlExchange::ampersandsInEveryEncoding()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, stored);
    const ImportResult r = importText(db(), file);
    QCOMPARE(r.status, ImportResult::Complete);
    QCOMPARE(r.coins, 1);
    QCOMPARE(TestDatabases::column(db(), "SELECT Mint FROM Coins"), QStringList{stored});
}

void TestXmlExchange::importRejected_data()
{
    QTest::addColumn<QByteArray>("file");
    // clang-format off
    QTest::newRow("a less-than sign in a value") << QByteArray("<r><s><c><a>1<2</a></c></s></r>");
    // The last section has a mismatched end tag. The earlier, well-formed coin and wish sections
    // must not be kept either.
    QTest::newRow("a fault in the last section after good ones") << QByteArray("<r><s><c><a>1</a></c></s><w><e><a>2</a></e></w><q><e><a>x</b></e></q></r>");
    QTest::newRow("cut short") << QByteArray("<r><s><c><a>1</a></c>");
    QTest::newRow("not XML") << QByteArray("Category,Year\r1,1900\r");
    QTest::newRow("two roots") << QByteArray("<r><s/></r><r/>");
    // &#0; refers to no character that XML allows.
    QTest::newRow("a reference to no character") << QByteArray("<r><s><c><a>&#0;</a></c></s></r>");
    // An empty file, blanks only, or a declaration without an element all have no root, so each is
    // refused as a parse error.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("blanks only") << QByteArray(" \n\t ");
    QTest::newRow("a declaration only") << QByteArray("<?xml version=\"1.0\"?>");
    // clang-format on
}

void TestXmlExchange::importRejected()
{
    QFETCH(QByteArray, file);
    const ImportResult r = importText(db(), file);
    QCOMPARE(r.status, ImportResult::ParseError);
    // A parse error leaves all three tables empty.
    QCOMPARE(count(db(), "Coins") + count(db(), "WishList") + count(db(), "SearchStats"), 0);
}

void TestXmlExchange::importExpandsNoDeclaredEntity_data()
{
    QTest::addColumn<QByteArray>("declarations");
    QTest::addColumn<QByteArray>("reference");
    // clang-format off
    QTest::newRow("internal") << QByteArray("<!ENTITY e \"EXPANDED\">") << QByteArray("&e;");
    // SECRET is replaced with the path of a file the test writes, so an expansion of the entity
    // would read it.
    QTest::newRow("a local file") << QByteArray("<!ENTITY e SYSTEM \"file://SECRET\">") << QByteArray("&e;");
    // Ten references at each of three levels: d would expand to 1000 copies of the text.
    QTest::newRow("nested, a thousand-fold")
        << QByteArray("<!ENTITY a \"EXPANDED\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">")
        << QByteArray("&d;");
    // clang-format on
}

void TestXmlExchange::importExpandsNoDeclaredEntity()
{
    QFETCH(QByteArray, declarations);
    QFETCH(QByteArray, reference);
    // The file holds the same text the entities would expand to, so any expansion or file read
    // would show in the stored mint.
    QFile secret(m_dir->filePath("secret.txt"));
    declarations.replace("SECRET", QFile::encodeName(secret.fileName()));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("EXPANDED");
    secret.close();
    // The declarations stand in an internal DTD subset before the root element.
    const ImportResult r = importText(db(), "<?xml version=\"1.0\"?><!DOCTYPE r [" + declarations +
                                                "]><r><s><c><a>1</a><b/><c>1</c><d>" + reference + "</d></c></s></r>");
    // The reference is kept as written: nothing declared is expanded, no
    // file is read.
    QCOMPARE(r.status, ImportResult::Complete);
    // Example: "&d;" is stored as the four characters "&d;".
    QCOMPARE(TestDatabases::column(db(), "SELECT Mint FROM Coins"), QStringList{QString::fromLatin1(reference)});
}

void TestXmlExchange::importNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    // clang-format off
    QTest::newRow("root without children") << QByteArray("<CoinXML></CoinXML>");
    // A root with no section elements, written empty, as a pair of tags, or with text only, leaves
    // nothing to read.
    QTest::newRow("empty root element") << QByteArray("<CoinXML/>");
    QTest::newRow("root with text only") << QByteArray("<CoinXML>\n  text\n</CoinXML>");
    // clang-format on
}

void TestXmlExchange::importNothing()
{
    QFETCH(QByteArray, file);
    const ImportResult r = importText(db(), file);
    // NothingToRead is not a parse error: the file is well-formed but has no section to store.
    QCOMPARE(r.status, ImportResult::NothingToRead);
    QCOMPARE(r.sectionsStored, 0);
    QCOMPARE(count(db(), "Coins"), 0);
}

void TestXmlExchange::importFailingSectionRollsBackAlone()
{
    // The second wish-list record is refused: the coins stay, the first wish
    // goes back out with its section, the searches are never reached.
    QVERIFY(db().execute("CREATE TEMP TRIGGER refuse BEFORE INSERT ON WishList WHEN NEW.Year = 1999 "
                         "BEGIN SELECT RAISE(ABORT, 'no 1999 please'); END"));
    // The coin section stores two coins. The second wish has Year 1999, which the trigger refuses.
    const QByteArray file = "<r><s><c><a>1</a></c><c><a>2</a></c></s>"
                            "<w><e><a>1</a><b/><c>1998</c></e><e><a>1</a><b/><c>1999</c></e></w>"
                            "<q><e><a>QQ==</a></e></q></r>";
    const ImportResult r = importText(db(), file);
    // The database error comes with the trigger's message.
    QCOMPARE(r.status, ImportResult::DatabaseError);
    QVERIFY2(r.message.contains("no 1999 please"), qPrintable(r.message));
    // Only the coin section was stored. The wish list went back out whole, including its accepted
    // 1998 wish, and the searches were never reached.
    QCOMPARE(r.sectionsStored, 1);
    QCOMPARE(count(db(), "Coins"), 2);
    QCOMPARE(count(db(), "WishList"), 0);
    QCOMPARE(count(db(), "SearchStats"), 0);
    // No transaction is left open after the failed section.
    QVERIFY(!db().inTransaction());

    // A missing table in the first section stores nothing.
    QVERIFY(db().execute("DROP TABLE Coins"));
    // With Coins dropped, the very first section fails, so nothing is stored and the wish list is
    // not reached.
    const ImportResult second = importText(db(), "<r><s><c><a>1</a></c></s><w><e><a>1</a></e></w></r>");
    QCOMPARE(second.status, ImportResult::DatabaseError);
    QVERIFY2(second.message.contains("Coins"), qPrintable(second.message));
    QCOMPARE(second.sectionsStored, 0);
    QCOMPARE(count(db(), "WishList"), 0);
}

void TestXmlExchange::importTwiceAddsTwice()
{
    // One coin and one wish, imported twice over.
    const QByteArray file = "<r><s><c><a>1</a><b/><c>1900</c></c></s><w><e><a>2</a></e></w></r>";
    QCOMPARE(importText(db(), file).status, ImportResult::Complete);
    QCOMPARE(importText(db(), file).status, ImportResult::Complete);
    QCOMPARE(count(db(), "Coins"), 2);
    QCOMPARE(count(db(), "WishList"), 2);
    // A second import adds rows rather than replacing them: each coin gets its own key, two
    // distinct ones in all.
    QCOMPARE(TestDatabases::column(db(), "SELECT count(DISTINCT RowID) FROM Coins"), QStringList{"2"});
}

void TestXmlExchange::importLargeValuesAcrossChunks()
{
    // Values and references that straddle the reader's chunks arrive whole.
    QByteArray big;
    for (int i = 0; i < 40000; ++i)
        big += "x&amp;y&" + QByteArray::number(i % 10) + "&#187;";
    // The twelfth field of a coin is its first big picture, which holds the long value as text.
    const QByteArray file = "<r><s><c><a>1</a><b/><c/><d/><e/><f/><g/><h/><i/><j/><k/><l>" + big + "</l></c></s></r>";
    QCOMPARE(importText(db(), file).status, ImportResult::Complete);
    QString expected;
    // Each "&amp;" and "&#187;" is expanded, while the bare "&" before a digit is kept. Around
    // 600000 bytes of value make sure many references fall across the reader's chunk boundaries.
    for (int i = 0; i < 40000; ++i)
        expected += "x&y&" + QString::number(i % 10) + "\u00bb";
    QCOMPARE(TestDatabases::column(db(), "SELECT pBigFront FROM Coins").value(0), expected);
}

void TestXmlExchange::importManyRecords_data()
{
    // Far more records than the reader hands over at a time, so that the
    // reading runs ahead of the storing and waits for it.
    QTest::addColumn<QByteArray>("end");      // what follows the last record of the searches
    // The trigger refuses the wish whose Year equals this value.
    QTest::addColumn<int>("refusedWishYear"); // -1: none refused
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("stored"); // coins, wishes, searches
    // clang-format off
    QTest::newRow("every record stored, in order") << QByteArray("</q></r>") << -1 << int(ImportResult::Complete) << QList<int>{300, 200, 151};
    // A fault after all the records means nothing is kept from any section, unlike a database
    // error.
    QTest::newRow("a fault after them all stores nothing") << QByteArray("</q><x></r>") << -1 << int(ImportResult::ParseError) << QList<int>{0, 0, 0};
    QTest::newRow("cut short after them all stores nothing") << QByteArray("</q>") << -1 << int(ImportResult::ParseError) << QList<int>{0, 0, 0};
    // Refusing the eighth wish (year 7) rolls back the wish section; the coins stored before it
    // stay, and the searches are never stored.
    QTest::newRow("a wish refused early keeps only the coins") << QByteArray("</q></r>") << 7 << int(ImportResult::DatabaseError) << QList<int>{300, 0, 0};
    // clang-format on
}

void TestXmlExchange::importManyRecords()
{
    QFETCH(QByteArray, end);
    QFETCH(int, refusedWishYear);
    QFETCH(int, status);
    QFETCH(QList<int>, stored);
    // A temporary trigger on this connection, so it does not outlast the test.
    if (refusedWishYear >= 0)
        QVERIFY(db().execute(QString("CREATE TEMP TRIGGER refuse BEFORE INSERT ON WishList WHEN NEW.Year = %1 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(refusedWishYear)));
    // A thumbnail of 2000 'T' bytes in base64 lines, used for both sides of every coin.
    const QByteArray thumb = XmlExchange::base64Lines(QByteArray(2000, 'T'));
    QByteArray file = "<r><s>";
    QStringList coinYears, wishYears, searched;
    for (int i = 0; i < 300; ++i) {
        // Year i keeps the order of the coins visible after the import.
        file += "<c><a>1</a><b/><c>" + QByteArray::number(i) + "</c><d/><e/><f/><g/><h/><i>" + thumb + "</i><j>" +
                thumb + "</j></c>";
        coinYears << QString::number(i);
    }
    file += "</s><w>";
    for (int i = 0; i < 200; ++i) {
        file += "<e><a>2</a><b/><c>" + QByteArray::number(i) + "</c></e>";
        wishYears << QString::number(i);
    }
    file += "</w><q>";
    for (int i = 0; i < 151; ++i) {
        // Searches have an empty description and Searched i, stored as the real "i.0".
        file += "<e><a/><b>" + QByteArray::number(i) + "</b></e>";
        searched << QString::number(i) + ".0";
    }
    // `end` closes, damages or cuts the file after the last search record.
    file += end;

    const ImportResult r = importText(db(), file);
    QCOMPARE(int(r.status), status);
    QCOMPARE(count(db(), "Coins"), stored.at(0));
    QCOMPARE(count(db(), "WishList"), stored.at(1));
    QCOMPARE(count(db(), "SearchStats"), stored.at(2));
    // Neither the failure of a section nor a parse error leaves a transaction open.
    QVERIFY(!db().inTransaction());
    if (stored.at(0) > 0) {
        // Records are stored in the order of the file.
        QCOMPARE(TestDatabases::column(db(), "SELECT Year FROM Coins ORDER BY _rowid_"), coinYears);
        // Each thumbnail comes back decoded to the 2000 stored characters, the same on both sides.
        QCOMPARE(TestDatabases::column(db(), "SELECT count(*) FROM Coins WHERE PhotoFrontvc = '" + QString(2000, 'T') +
                                                 "' AND PhotoBackvc = PhotoFrontvc"),
                 QStringList{"300"});
    }
    if (stored.at(1) > 0)
        QCOMPARE(TestDatabases::column(db(), "SELECT Year FROM WishList ORDER BY _rowid_"), wishYears);
    // Searched is a real, so concatenating it with an empty string gives its text, "i.0".
    if (stored.at(2) > 0)
        QCOMPARE(TestDatabases::column(db(), "SELECT Searched || '' FROM SearchStats ORDER BY _rowid_"), searched);
}

void TestXmlExchange::exportFailingReaderWritesNothing_data()
{
    // With the file, the number of readers is left to the export. Machines with fewer than four
    // threads are skipped.
    QTest::addColumn<bool>("toFile");     // through the file the menu writes, with readers as the machine has
    QTest::addColumn<int>("failing");     // the reader thread that runs out of memory (1 to 3)
    QTest::addColumn<int>("checkpoints"); // 0: as it starts; else at that coin of its own
    // clang-format off
    QTest::newRow("the first reader, as it starts") << false << 1 << 0;
    // The second reader fails at its fifth coin; with 60 coins in blocks, it has coins to read
    // before that.
    QTest::newRow("the second reader, at its fifth coin") << false << 2 << 5;
    QTest::newRow("the last reader, at its first coin") << false << 3 << 1;
    QTest::newRow("to a file, a reader half way") << true << 2 << 9;
    // clang-format on
}

void TestXmlExchange::exportFailingReaderWritesNothing()
{
    // A reader thread that runs out of memory (a big collection's pictures)
    // fails the export with the failure named; the file stays as it was.
    QFETCH(bool, toFile);
    QFETCH(int, failing);
    QFETCH(int, checkpoints);
    // Below four threads the file export uses no reader threads, so there is no reader to fail.
    if (toFile && ParallelWork::threadCount() < 4)
        QSKIP("this machine exports on one connection");
    // CatIndex runs 0 to 2 with years in order, giving 60 coins.
    for (int i = 0; i < 60; ++i) // several blocks for each of three readers
        addCoin(db(), {{"CatIndex", QString::number(i % 3)}, {"Year", QString::number(1800 + i)}});
    const QStringList before = coinsOf(db());
    // Writes an earlier export at the target path; a failed export must leave it byte for byte.
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
    const QString path = m_dir->filePath("out/Coin Database XML.xml");
    const QByteArray old = "an earlier export";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Arms the failure: job `failing` fails at checkpoint `checkpoints`, or as it starts when that
    // is 0.
    ParallelWork::Testing::failJob(failing, checkpoints);
    XmlExchange::ExportResult r;
    if (toFile) {
        r = XmlExchange::exportCoinsToFile(db(), CoinTypes, path);
    } else {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        r = XmlExchange::exportCoins(db(), CoinTypes, buffer, 3);
    }
    // Read before disarming, so the count covers only this export.
    const int started = ParallelWork::Testing::jobsStarted();
    // Disarmed at once, so the export at the end of this test runs whole.
    ParallelWork::Testing::failJob(0);
    QVERIFY(!r.ok);
    // The failing reader really was started: no fewer jobs ran than its number.
    QVERIFY(started >= failing);
    // The message names the running out of memory.
    QVERIFY2(r.message.contains("not enough memory"), qPrintable(r.message));
    QCOMPARE(coinsOf(db()), before);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // Besides the old file, the folder holds no other file, hidden or not, left by the failed
    // export.
    QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"Coin Database XML.xml"});
    // Nothing is left behind: the next export is whole.
    QCOMPARE(exportText(db(), CoinTypes, 3), oracleExport(db(), CoinTypes));
}

void TestXmlExchange::importFailingSideStoresNothing_data()
{
    QTest::addColumn<int>("failing");     // 1: the side that reads the file; 2: the side that stores it
    QTest::addColumn<int>("checkpoints"); // 0: as it starts; else at that event (a section's start or end, a record)
    // clang-format off
    QTest::newRow("the reading side, as it starts") << 1 << 0;
    // Events count from 1: the coin section is events 1 to 102, the wishes 103 to 184, and the
    // searches 185 to 226. Event 150 is the 47th wish record.
    QTest::newRow("the reading side, in the wish list") << 1 << 150;
    QTest::newRow("the storing side, as it starts") << 2 << 0;
    // Event 130 is the 27th wish record; event 200 is the 15th search record.
    QTest::newRow("the storing side, in the wish list") << 2 << 130;
    QTest::newRow("the storing side, in the searches") << 2 << 200;
    // clang-format on
}

void TestXmlExchange::importFailingSideStoresNothing()
{
    // Either side of the import running out of memory (a big file) fails
    // it with the failure named, and the database is as it was: not even
    // the sections stored before are kept.
    QFETCH(int, failing);
    QFETCH(int, checkpoints);
    // Two coins already stored. After a failure, the database must still hold exactly these.
    addCoin(db(), {{"CatIndex", "1"}, {"Year", "1801"}});
    addCoin(db(), {{"CatIndex", "2"}, {"Year", "1802"}});
    const QStringList before = coinsOf(db());
    QByteArray file = "<r><s>"; // events: 1 + 100 + 1 coins, 1 + 80 + 1 wishes, 1 + 40 + 1 searches
    for (int i = 0; i < 100; ++i)
        file += "<c><a>1</a><b/><c>" + QByteArray::number(1900 + i) + "</c></c>";
    file += "</s><w>";
    for (int i = 0; i < 80; ++i)
        file += "<e><a>2</a><b/><c>" + QByteArray::number(i) + "</c></e>";
    file += "</w><q>";
    for (int i = 0; i < 40; ++i)
        file += "<e><a/><b>" + QByteArray::number(i) + "</b></e>";
    file += "</q></r>";

    // Arms the failure of side `failing` at event `checkpoints`.
    ParallelWork::Testing::failJob(failing, checkpoints);
    const ImportResult r = importText(db(), file);
    const int started = ParallelWork::Testing::jobsStarted();
    ParallelWork::Testing::failJob(0);
    // The import runs exactly two jobs, one reading and one storing.
    QCOMPARE(started, 2);
    // Running out of memory is reported as a database error, whichever side it hits.
    QCOMPARE(int(r.status), int(ImportResult::DatabaseError));
    // Unlike a refused record, this failure keeps no section stored before it, even the coin
    // section.
    QCOMPARE(r.sectionsStored, 0);
    QVERIFY2(r.message.contains("not enough memory"), qPrintable(r.message));
    QCOMPARE(coinsOf(db()), before);
    QCOMPARE(count(db(), "WishList"), 0);
    QCOMPARE(count(db(), "SearchStats"), 0);
    QVERIFY(!db().inTransaction());
    // Nothing is left behind: the same file then imports whole.
    const ImportResult again = importText(db(), file);
    // Once disarmed, the same file imports whole, adding 100 coins to the 2 already stored.
    QCOMPARE(int(again.status), int(ImportResult::Complete));
    QCOMPARE(count(db(), "Coins"), 102);
    QCOMPARE(count(db(), "WishList"), 80);
    QCOMPARE(count(db(), "SearchStats"), 40);
}

void TestXmlExchange::ampersandRepairChunkedMatchesWhole()
{
    // Pieces that split names, references, CDATA marks and a 32-digit reference. A random join
    // places every kind of boundary between two feeds.
    const QList<QByteArray> pieces{
        "&",         "amp;",   "&amp",   ";",   "&lt;", "&l",   "t",
        "&#",        "187",    ";",      "&#x", "E9;",  "&#x;", "&#;",
        "&quot",     "&apos;", "&nbsp;", "a",   "<b>",  "&&",   "#12345678901234567890123456789012;",
        "<![CDATA[", "]]>",    "<![CD",  "]]",  "]",    "<",    "\u00e9&"};
    QRandomGenerator random(11);
    // 200 texts of 1 to 29 pieces each, from a fixed seed (11).
    for (int round = 0; round < 200; ++round) {
        QString text;
        const int n = int(random.bounded(1, 30));
        for (int i = 0; i < n; ++i)
            text += QString::fromUtf8(pieces.at(int(random.bounded(pieces.size()))));
        // The expected repair of the whole text at once.
        const QString expected = oracleRepair(text);
        XmlExchange::AmpersandRepair whole;
        // One feed of the whole text, marked as last, must give the same result.
        QCOMPARE(whole.feed(text, true), expected);
        // The same text is then fed in chunks of 1 to 7 characters.
        for (int size = 1; size <= 7; ++size) {
            XmlExchange::AmpersandRepair chunked;
            QString out;
            // Chunks are marked not last, so the repair must hold back a tail it cannot yet decide
            // on, such as "&am", until the next chunk or the end.
            for (int i = 0; i < text.size(); i += size)
                out += chunked.feed(text.mid(i, size), false);
            // An empty last feed gives out what was held back.
            out += chunked.feed(QString(), true);
            // The chunked output, joined, must equal the whole-text repair.
            QCOMPARE(out, expected);
        }
    }
}

void TestXmlExchange::fromBase64MatchesQt_data()
{
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("empty") << QString();
    // Each row is a text; fromBase64 must decode it exactly as QByteArray::fromBase64 decodes its
    // Latin-1 bytes.
    QTest::newRow("whole groups") << QString("QUJDREVG");
    QTest::newRow("one padding sign") << QString("QUI=");
    QTest::newRow("two padding signs") << QString("QQ==");
    QTest::newRow("no padding, two left over") << QString("QUJDQQ");
    QTest::newRow("no padding, three left over") << QString("QUJDQUI");
    QTest::newRow("a single character") << QString("Q");
    // Padding in the middle, then more groups after it.
    QTest::newRow("padding in the middle") << QString("QQ==QUJD");
    QTest::newRow("lines of 76") << QString::fromLatin1(XmlExchange::base64Lines(QByteArray(500, '\xfe')));
    // Line ends, blanks and tabs between groups.
    QTest::newRow("carriage returns and blanks") << QString("QU\r\nJD RE\tVG");
    // A character outside the alphabet in the middle of a group.
    QTest::newRow("a stray character inside a group") << QString("QU*JDREVGR0hJ");
    // '-' and '_' belong to the other base64 alphabet, not to the one in use here.
    QTest::newRow("the other alphabet's characters") << QString("QU-JD_REVG");
    // toLatin1 turns every character above U+00FF into '?', so the expected side sees '?' where
    // fromBase64 gets the original character.
    QTest::newRow("Latin-1 and beyond") << QString("Q\u00e9UJ\u00ffD\u20acRE\U0001F600VG");
    // All 256 byte values in base64 lines.
    QTest::newRow("every byte value") << QString::fromLatin1(XmlExchange::base64Lines([] {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all += char(i);
        return all;
    }()));
    // clang-format on
    // Random mixtures of the alphabet and other characters.
    const QString pieces = QString("ABCXYZabcxyz0189+/=\n\r -_*\u00e9\u0100");
    QRandomGenerator random(17);
    // 40 random texts of 0 to 59 characters, from a fixed seed (17).
    for (int round = 0; round < 40; ++round) {
        QString text;
        for (int k = int(random.bounded(60)); k > 0; --k)
            text += pieces.at(int(random.bounded(pieces.size())));
        QTest::addRow("random %d", round) << text;
    }
}

void TestXmlExchange::fromBase64MatchesQt()
{
    QFETCH(QString, text);
    // The Latin-1 bytes of the text give the expected result.
    QCOMPARE(XmlExchange::fromBase64(text), QByteArray::fromBase64(text.toLatin1()));
}

QTEST_GUILESS_MAIN(TestXmlExchange)
#include "tst_xmlexchange.moc"
