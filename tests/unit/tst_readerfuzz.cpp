// The readers of outside files fed thousands of damaged inputs made from a
// fixed seed: the comma- and tab-delimited import, the XML collection file,
// the settings file and the pictures (16-bit PNGs too). None may crash or hang, and whatever
// a reader refuses leaves the coin database as it was.
#include "app/CoinDatabase.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "editor/CoinPictures.h"
#include "editor/PngFiles.h"
#include "exchange/CoinImport.h"
#include "exchange/XmlExchange.h"
#include "FuzzInputs.h"
#include "SanitizerBuild.h"
#include "TestFixtures.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

namespace {

constexpr quint32 Seed = 20261214;
// How many damaged copies each reader is fed: half as many in a build that a
// sanitizer slows down, so that a loaded machine runs them well within the
// time limit (every extreme input stays).
constexpr int damagedCopies(int copies)
{
    return SlowSanitizerBuild ? copies / 2 : copies;
}

// Warnings of the image decoders about broken files say nothing here and
// would bury the test's own output.
class QuietWarnings {
public:
    QuietWarnings() { m_old = qInstallMessageHandler(drop); }
    ~QuietWarnings() { qInstallMessageHandler(m_old); }

private:
    static void drop(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtFatalMsg)
            qFatal("%s", qPrintable(message));
    }
    QtMessageHandler m_old;
};

// What the collection holds, and whether SQLite finds the file sound.
struct DatabaseState {
    QStringList counts;
    QString integrity;
    bool operator==(const DatabaseState &o) const { return counts == o.counts && integrity == o.integrity; }
};

DatabaseState stateOf(CoinDatabase &db)
{
    DatabaseState s;
    for (const char *table : {"Coins", "WishList", "SearchStats"})
        s.counts
            << TestDatabases::column(db, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).value(0);
    s.integrity = TestDatabases::column(db, QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char(' '));
    return s;
}

QString describe(const DatabaseState &s)
{
    return s.counts.join(QLatin1Char('/')) + QLatin1Char(' ') + s.integrity;
}

// Where a failing case says which input it was.
QByteArray caseName(int n, const QByteArray &bytes)
{
    return "case " + QByteArray::number(n) + " (" + QByteArray::number(bytes.size()) +
           " bytes): " + bytes.left(80).toHex();
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class TestReaderFuzz : public QObject, private FolderFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void delimitedImport();
    void xmlCollection();
    void settingsFile();
    void pictures();

private:
    std::unique_ptr<CoinDatabase> m_db;
};

void TestReaderFuzz::init()
{
    setUpFolder();
    // Thousands of files are written and truncated: in memory where the
    // machine offers a memory file system, so the disk sets no pace.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        auto inMemory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tallomint-fuzz-XXXXXX"));
        if (inMemory->isValid())
            m_dir = std::move(inMemory);
    }
    Module1::gCoinTypes = TestFiles::defaultCategories();
    const QString path = filePath(QStringLiteral("coins.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(path);
    QVERIFY(m_db->connect());
    TestDatabases::addCoin(*m_db, 3, QStringLiteral("1900"), QStringLiteral("S"), QStringLiteral("kept"));
    // Thousands of commits: a crash of the machine is no risk to a test's
    // file, so none of them waits for the disk.
    QVERIFY(m_db->execute(QStringLiteral("PRAGMA synchronous = OFF")));
}

void TestReaderFuzz::cleanup()
{
    m_db.reset();
    tearDownFolder();
}

void TestReaderFuzz::delimitedImport()
{
    const QList<QByteArray> valid{
        "1901,S,2,VF,$1,200,1500,first\r\n1902,D,1,XF,12.5,20,second\r\n",
        "Year\tMint\tQty\tGrade\n1850\tO\t3\tAU\n1851\t\t\t\n",
        "\xEF\xBB\xBF"
        "Jahr,Prägung,Stück\n1871,A,1\n",
        "1776,\xE9t\xE9,1\r1777,caf\xE9,2\r",
        "a,b,c,\n,,\n\n\nx\n",
    };
    QList<QByteArray> inputs;
    // The extremes, then the damaged copies.
    inputs << QByteArray() << QByteArray(4096, '\0') << QByteArray(1000000, ',') + "\n1,2\n"
           << "1900," + QByteArray(200000, 'x') + "\n"
           << QByteArray("1\n").repeated(50000) << QByteArray("\xFF\xFE\x31\x00,\x00\x32\x00\n\x00")
           << QByteArray(3000, '\xC3');
    FuzzInputs fuzz(Seed);
    for (int n = 0; n < damagedCopies(1500); ++n)
        inputs << fuzz.next(valid);

    const QString file = filePath(QStringLiteral("import.txt"));
    CoinImport::Mapping mapping;
    mapping.catIndex = 5;
    mapping.year = 0;
    mapping.mint = 1;
    mapping.quantity = 2;
    mapping.cost = 4;
    mapping.comments = 6;
    int imported = 0, refused = 0;
    for (int n = 0; n < inputs.size(); ++n) {
        const QByteArray &bytes = inputs.at(n);
        QVERIFY(TestFiles::writeBytes(file, bytes));
        const QChar delimiter = n % 2 ? QLatin1Char('\t') : QLatin1Char(',');
        const CoinImport::Reading reading = CoinImport::readImportFile(file, delimiter, n % 3 == 0);
        if (reading.outcome != CoinImport::Reading::Outcome::Read) {
            QVERIFY2(!reading.message(file).isEmpty(), caseName(n, bytes).constData());
            ++refused;
            continue;
        }
        const CoinImport::Fields &fields = reading.fields;
        QVERIFY2(fields.sample.size() == fields.names.size(), caseName(n, bytes).constData());
        QVERIFY2(!fields.names.isEmpty() && fields.names.size() <= CoinImport::MaxOfferedFields,
                 caseName(n, bytes).constData());

        // Every fourth reading goes on into the collection: all of its
        // records become coins, or none does.
        if (n % 4)
            continue;
        qint64 records = 0;
        CoinImport::RecordReader reader(fields.records, delimiter);
        while (reader.next(0))
            ++records;
        if (records > 2000)
            continue;
        const DatabaseState before = stateOf(*m_db);
        CoinImportRun run(*m_db, fields.records, delimiter, mapping);
        bool ok = run.start();
        while (ok && !run.atEnd())
            ok = run.step(100);
        ok = ok && run.finish();
        DatabaseState expected = before;
        if (ok) {
            expected.counts[0] = QString::number(before.counts[0].toLongLong() + records);
            QCOMPARE(run.stored(), records);
            ++imported;
        }
        const DatabaseState after = stateOf(*m_db);
        QVERIFY2(after == expected, qPrintable(QString::fromLatin1(caseName(n, bytes)) + QStringLiteral(": ") +
                                               describe(before) + QStringLiteral(" -> ") + describe(after)));
    }
    qInfo("%d inputs: %d refused, %d imported", int(inputs.size()), refused, imported);
    QVERIFY(imported > 0);
}

void TestReaderFuzz::xmlCollection()
{
    // Valid files: the program's own export of a coin with pictures and
    // comments, and a file with all three sections.
    const QString thumb = CoinPictures::thumbnailText(QImage(8, 8, QImage::Format_RGB32));
    QVERIFY(m_db->execute(QStringLiteral("UPDATE Coins SET PhotoFrontvc = ?, PhotoFront = 1, Comments = ?"),
                          {thumb, QStringLiteral("O'Hara & sons <1900>")}));
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    QVERIFY(XmlExchange::exportCoins(*m_db, Module1::gCoinTypes, exported).ok);
    const QList<QByteArray> valid{
        exported.data(),
        "<?xml version=\"1.0\"?>\n<CoinXML><Coins><CoinRecord><Category>4</Category><CategoryDesc>x</CategoryDesc>"
        "<Year>1901</Year><Mint>S &amp; D</Mint></CoinRecord></Coins>"
        "<Wish><WishRecord><Category>2</Category><D/><Year>1950</Year><Mint>&#x41;</Mint></WishRecord></Wish>"
        "<Searches><S><Description>Zm9v</Description><Searched>3</Searched><Found>1</Found>"
        "<Type>7</Type></S></Searches></CoinXML>\n",
        "<CoinXML><Coins></Coins></CoinXML>",
    };
    QList<QByteArray> inputs;
    const QByteArray record = "<R><C>1</C><D/><Y>1</Y></R>";
    inputs << QByteArray() << QByteArray(4096, '\0')
           << "<CoinXML>" + QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000) + "</CoinXML>"
           << "<CoinXML><Coins><R>" + QByteArray("<F>1</F>").repeated(200000) + "</R></Coins></CoinXML>"
           << "<CoinXML><Coins><R><F>" + QByteArray(1000000, 'x') + "</F></R></Coins></CoinXML>"
           << "<CoinXML><Coins>" + record.repeated(3000) + "</Coins></CoinXML>"
           << "<CoinXML><Coins><R><F>" + QByteArray("&").repeated(300000) + "</F></R></Coins></CoinXML>"
           << "<CoinXML><Coins><R><F>&#" + QByteArray(300000, '1') + ";</F></R></Coins></CoinXML>";
    FuzzInputs fuzz(Seed + 1);
    for (int n = 0; n < damagedCopies(1500); ++n)
        inputs << fuzz.next(valid);

    int complete = 0, refused = 0;
    DatabaseState before = stateOf(*m_db);
    for (int n = 0; n < inputs.size(); ++n) {
        const QByteArray &bytes = inputs.at(n);
        QBuffer in;
        in.setData(bytes);
        in.open(QIODevice::ReadOnly);
        const XmlExchange::ImportResult result = XmlExchange::importCollection(*m_db, in);
        const DatabaseState after = stateOf(*m_db);
        const QByteArray name = caseName(n, bytes) + " status " + QByteArray::number(result.status);
        QCOMPARE(after.integrity, QStringLiteral("ok"));
        if (result.status == XmlExchange::ImportResult::Complete) {
            ++complete;
            QVERIFY2(after.counts[0].toLongLong() == before.counts[0].toLongLong() + result.coins &&
                         after.counts[1].toLongLong() == before.counts[1].toLongLong() + result.wishes &&
                         after.counts[2].toLongLong() == before.counts[2].toLongLong() + result.searches,
                     name.constData());
            // What it stored goes again, so the file stays small and each
            // check of its integrity quick.
            QVERIFY(m_db->execute(QStringLiteral("DELETE FROM Coins WHERE rowid <> (SELECT min(rowid) FROM Coins)")));
            QVERIFY(m_db->execute(QStringLiteral("DELETE FROM WishList")));
            QVERIFY(m_db->execute(QStringLiteral("DELETE FROM SearchStats")));
            before = stateOf(*m_db);
            continue;
        }
        ++refused;
        QVERIFY2(result.status != XmlExchange::ImportResult::DatabaseError, name.constData());
        QVERIFY2(after == before, name.constData());
    }
    qInfo("%d inputs: %d refused, %d stored", int(inputs.size()), refused, complete);
    QVERIFY(complete > 0 && refused > 0);
}

void TestReaderFuzz::settingsFile()
{
    const QList<QByteArray> valid{
        "[Tallomint]\rDBLocation=/home/ann/coins.rdb2\rUseDollarSign=1\r[Window]\rLeft=10\rTop=20\r",
        "[Window]\r\nLeft=-4\r\n\r\n[Tallomint]\nDBLocation=C:\\Coins\\Münzen.rdb2\n",
        "; a note\n[tallomint]\rdblocation=\xE9t\xE9\r[Tallomint]\rDBLocation=second\r",
        "DBLocation=before any section\r[Tallomint]",
    };
    QList<QByteArray> inputs;
    inputs << QByteArray() << QByteArray(4096, '\0') << QByteArray(1000000, '[')
           << "[Tallomint]\r" + QByteArray(500000, '=') << "[Tallomint" + QByteArray(300000, '\xF0') + "]\r"
           << QByteArray("[Tallomint]\r").repeated(20000) << "[" + QByteArray(200000, '\xC3') + "]\rDBLocation=x\r";
    FuzzInputs fuzz(Seed + 2);
    for (int n = 0; n < damagedCopies(2000); ++n)
        inputs << fuzz.next(valid);

    const QString path = filePath(QStringLiteral("coin2.ini"));
    iniClass ini(path);
    const QString value = QStringLiteral("/tmp/Müller's coins.rdb2");
    for (int n = 0; n < inputs.size(); ++n) {
        const QByteArray &bytes = inputs.at(n);
        QVERIFY(TestFiles::writeBytes(path, bytes));
        QString read;
        const int length = ini.GetPreference(QStringLiteral("Tallomint"), QStringLiteral("DBLocation"), read);
        QVERIFY2(length == read.size(), caseName(n, bytes).constData());
        // The writer keeps what comes before the section it changes. A file
        // without any section gets the section added at its end.
        const QByteArray written =
            iniClass::withPreference(bytes, QStringLiteral("Tallomint"), QStringLiteral("DBLocation"), value);
        if (!bytes.contains('[')) {
            QByteArray expected = bytes;
            if (!expected.isEmpty() && !expected.endsWith('\r') && !expected.endsWith('\n'))
                expected += '\r';
            QVERIFY2(written == expected + "[Tallomint]\rDBLocation=" + value.toUtf8() + "\r",
                     caseName(n, bytes).constData());
            QVERIFY(TestFiles::writeBytes(path, written));
            QCOMPARE(ini.GetPreference(QStringLiteral("Tallomint"), QStringLiteral("DBLocation"), read),
                     int(value.size()));
            QCOMPARE(read, value);
        }
    }
}

void TestReaderFuzz::pictures()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, (x * y) % 256));
    // Also a palette PNG with half-transparent entries; and PNG files of 16
    // bits a channel, which go to a decoder of their own (libpng, row by
    // row): grey, grey with alpha, RGB with a transparent colour and RGBA,
    // one interlaced.
    using TestPictures::DeepKind;
    const QList<QByteArray> valid{encoded(image, "PNG"),
                                  encoded(image, "JPEG"),
                                  encoded(image, "BMP"),
                                  encoded(image.scaled(7, 90), "PNG"),
                                  encoded(image.scaled(90, 7), "JPEG"),
                                  TestPictures::stripesFile({3, 8, true}, QSize(40, 30)),
                                  TestPictures::stripesFile({2, 16, true}, QSize(40, 30)),
                                  TestPictures::deepPng(QSize(30, 20), DeepKind::Grey),
                                  TestPictures::deepPng(QSize(20, 30), DeepKind::GreyAlpha, true),
                                  TestPictures::deepPng(QSize(25, 25), DeepKind::RgbTransparentColour),
                                  TestPictures::deepPng(QSize(40, 12), DeepKind::Rgba, false, 3, 6)};
    for (const QByteArray &bytes : valid)
        QVERIFY(!CoinPictures::readPicture(bytes).isNull());
    QList<QByteArray> inputs;
    inputs << QByteArray() << QByteArray(4096, '\0') << QByteArray(200000, '\xFF');
    FuzzInputs fuzz(Seed + 3);
    for (int n = 0; n < damagedCopies(3000); ++n)
        inputs << fuzz.next(valid, n % 8 == 0);

    QuietWarnings quiet;
    int decoded = 0;
    for (int n = 0; n < inputs.size(); ++n) {
        const QByteArray &bytes = inputs.at(n);
        const QByteArray name = caseName(n, bytes);
        // The stored form gives the bytes back, whatever they are.
        QVERIFY2(CoinPictures::pictureBytes(CoinPictures::pictureText(bytes)) == bytes, name.constData());
        const QSize size = CoinPictures::pictureSize(bytes);
        QString why;
        const QImage small = CoinPictures::readPicture(bytes, QSize(20, 20), &why);
        // A refusal names its cause in words, not with the reader's bare phrase.
        QVERIFY2(!small.isNull() || (!why.isEmpty() && !why.contains(QStringLiteral("Unknown error")) &&
                                     !why.contains(QStringLiteral("Unable to read image data"))),
                 qPrintable(QString::fromLatin1(name) + QStringLiteral(": ") + why));
        const QImage thumbnail = CoinPictures::makeThumbnail(bytes);
        // Refuses all but PNGs of 16 bits, or of 8 without a palette, whatever their damage.
        PngFiles::read(bytes, QSize(), CoinPictures::tooLargeReason);
        PngFiles::read(bytes, QSize(20, 20), CoinPictures::tooLargeReason);
        if (thumbnail.isNull())
            continue;
        ++decoded;
        QVERIFY2(size.isValid(), name.constData());
        QVERIFY2(thumbnail.width() <= 64 && thumbnail.height() <= 64, name.constData());
        QVERIFY2(!small.isNull(), name.constData());
        QVERIFY2(!CoinPictures::thumbnailText(thumbnail).isEmpty(), name.constData());
    }
    // Damaged bytes of the stored form itself.
    for (int n = 0; n < damagedCopies(500); ++n)
        CoinPictures::readPicture(
            CoinPictures::pictureBytes(fuzz.next({CoinPictures::pictureText(valid.at(0)).toLatin1()})));
    qInfo("%d inputs: %d decoded", int(inputs.size()), decoded);
    QVERIFY(decoded > 0);
}

QTEST_GUILESS_MAIN(TestReaderFuzz)
#include "tst_readerfuzz.moc"
