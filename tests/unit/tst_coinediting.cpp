// The coin editor's rules without its window: the checks, money and row
// colours, typing rules, the wish-list hand-over, picture texts and
// thumbnails, the viewer's fit to the screen, and adding, editing and
// loading coins in a temporary database.
#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/Module1.h"
#include "editor/CoinEditing.h"
#include "editor/CoinEntry.h"
#include "editor/CoinPictures.h"
#include "editor/PictureReads.h"
#include "mainwindow/Thumbnails.h"
#include "tests/support/NoRegularFile.h"
#include "tests/support/TestDatabases.h"
#include "tests/support/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <sys/stat.h>

namespace C = CoinColumns;
using TestPictures::discWithHalfTransparentEdge;
using TestPictures::furthestPixelApart;
using TestPictures::gifOf;

namespace {

// Encodes the image in memory with Qt's writer for the named format and returns the bytes. Several
// tests feed these bytes to the picture code, as if they were the file a user chose.
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the writer is given it, or there is nowhere for
    // the encoded bytes to go.
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// A picture whose left half is red and right half blue.
QImage halves(int w, int h)
{
    // RGB32 has no alpha, so every pixel of this picture is opaque and the thumbnail tests see
    // pure red and blue.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    // For an odd width the blue half is the larger one: with w = 5, red covers x 0 to 1 and blue
    // covers x 2 to 4. The temporary painter is destroyed at the end of the statement, so the
    // painting is finished before the image is returned.
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, Qt::blue);
    return image;
}

// A JPEG whose EXIF orientation says "turn a quarter clockwise".
QByteArray jpegTurnedQuarter(const QImage &image)
{
    // The picture is encoded upright first. Its orientation then comes only from the inserted
    // segment, so a reader that ignores the segment returns the picture 100 wide instead of 40.
    QByteArray jpeg = encode(image, "JPEG");
    const QByteArray exif = QByteArray::fromHex("FFE10022"
                                                "457869660000"             // "Exif\0\0"
                                                "49492A0008000000"         // little-endian TIFF, IFD at 8
                                                "0100"                     // one entry
                                                "120103000100000006000000" // Orientation = 6
                                                "00000000");
    // Every segment of the encoded JPEG follows the inserted one unchanged, so the pixels are
    // still those of the upright picture.
    jpeg.insert(2, exif); // after the start-of-image marker
    return jpeg;
}

// The largest difference of a channel between a pixel of the picture and the
// blend of `colour` with white nearest to it: small when every pixel is
// `colour`, white, or a mix of the two.
int furthestFromBlend(const QImage &image, const QColor &colour)
{
    // The three channels of the wanted colour, compared against each pixel's channels below.
    const int own[3] = {colour.red(), colour.green(), colour.blue()};
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int seen[3] = {qRed(p), qGreen(p), qBlue(p)};
            // The share of the colour in the nearest blend (least squares).
            double num = 0, den = 0;
            for (int c = 0; c < 3; ++c) {
                num += double(255 - seen[c]) * (255 - own[c]);
                den += double(255 - own[c]) * (255 - own[c]);
            }
            // The share is clamped to [0, 1]. A pixel darker than the colour is then measured
            // against the colour itself, not against a blend beyond it. Worked for gold
            // (200,150,50): den = 55²+105²+205² = 56075. A black pixel gives num = 255·365 =
            // 93075, a share of 1.66 clamped to 1. It is measured against gold and is off by 200
            // in red. A white pixel gives share 0 and is off by 0.
            const double share = std::clamp(num / den, 0.0, 1.0);
            for (int c = 0; c < 3; ++c) {
                const double blend = 255 - share * (255 - own[c]);
                // Only the largest channel difference over the whole picture is kept, rounded to a
                // whole number.
                worst = std::max(worst, int(std::lround(std::abs(seen[c] - blend))));
            }
        }
    }
    return worst;
}

// True only for text cut into lines of exactly 76 characters, each ending in LF, with only the
// last line allowed to be shorter but not empty, and no CR anywhere. One 76-character line plus LF
// splits into that line and an empty string, and passes. Empty text fails because it does not end
// in LF.
bool linesOf76(const QString &text)
{
    if (!text.endsWith(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size() - 1; ++i) {
        const bool last = i == lines.size() - 2;
        // Lines are checked in turn. All but the last one must be exactly 76 long. The last one
        // may be 1 to 76 long.
        if (lines.at(i).isEmpty() || lines.at(i).size() > 76 || (!last && lines.at(i).size() != 76))
            return false;
    }
    // Because the text ends in LF, the split always leaves an empty string after the last line.
    return lines.last().isEmpty();
}

} // namespace

// QTest runs each private slot as a test. A slot named X_data fills the table of rows that slot X
// fetches with QFETCH, and X runs once for each row. The helpers and fields below are shared by
// the storing tests.
class TestCoinEditing : public QObject {
    Q_OBJECT
private slots:
    // QTest calls init() before every test function. Each test therefore starts from the database
    // it builds, holding one coin, which the row counts below depend on.
    void init();

    // Field rules.
    void checks_data();
    void checks();
    void moneyText_data();
    void moneyText();
    void maskMinusHashDot00_data();
    void maskMinusHashDot00();
    void moneyEditText_data();
    void moneyEditText();
    void dollarSign_data();
    void dollarSign();
    void upperCaseKeys_data();
    void upperCaseKeys();
    void rowColors_data();
    void rowColors();

    // Pictures.
    void pictureTextLines_data();
    void pictureTextLines();
    void pictureTextAnyLineEnd_data();
    void pictureTextAnyLineEnd();
    void thumbnailSizes_data();
    void thumbnailSizes();
    void thumbnailIsJpegOnWhite();
    void thumbnailBlendsEdgeWithWhite_data();
    void thumbnailBlendsEdgeWithWhite();
    void everyPictureKindAsItsRgbaCopy_data();
    void everyPictureKindAsItsRgbaCopy();
    void unreadablePictureSaysWhy_data();
    void unreadablePictureSaysWhy();
    void edgeInsideAReducedPixel_data();
    void edgeInsideAReducedPixel();
    void notAPicture_data();
    void notAPicture();
    void pictureFileRead_data();
    void pictureFileRead();
    void exifOrientationApplied();
    void largePhotoReadSmall();
    void fitToScreen_data();
    void fitToScreen();
    void fitNeverBelowOnePixel_data();
    void fitNeverBelowOnePixel();

    // Storing.
    void addStoresEveryColumn();
    void addProgress_data();
    void addProgress();
    void addWithoutPictureStoresFlagsOnly();
    void editWritesOnlyWhatChanged_data();
    void editWritesOnlyWhatChanged();
    void editOfMissingCoinIsNotFound();
    void refusedSaveStoresNothingAndSaysWhy_data();
    void refusedSaveStoresNothingAndSaysWhy();
    void loadReadsTheEditableColumns();
    void loadTellsMissingFromFailed();
    void bigPictureRoundTrip();

private:
    // Reads one value of one coin as text.
    QString field(const QString &rowId, const QString &column);
    // Builds a picture side as if the picture had been chosen from a file.
    PictureSide sideFromFile(const QImage &image, const char *format = "PNG");
    // The folder that holds the database file. It lives as long as the test object, so every
    // init() reuses the same path in it.
    QTemporaryDir m_dir;
    std::unique_ptr<CoinDatabase> m_db;
    // The row id of the coin that init() adds. The edit and load tests change and read this row.
    QString m_existing;
};

void TestCoinEditing::init()
{
    // Every init() uses the same file name. The database built here replaces the one the previous
    // test changed, including one whose Coins table was dropped.
    const QString path = m_dir.filePath(QStringLiteral("editing.rdb2"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    m_db = std::make_unique<CoinDatabase>(path);
    QVERIFY(m_db->connect());
    // Later tests read this row back as CatIndex 5, Year 1950, Mint D and Comments "old".
    m_existing = TestDatabases::addCoin(*m_db, 5, QStringLiteral("1950"), QStringLiteral("D"), QStringLiteral("old"));
}

QString TestCoinEditing::field(const QString &rowId, const QString &column)
{
    // The column text is pasted into the SQL. Tests can therefore pass an expression such as
    // "PhotoFront || '/' || PhotoBack" and read its result as if it were a column.
    const QStringList values =
        TestDatabases::column(*m_db, QStringLiteral("SELECT %1 FROM Coins WHERE RowID = ?").arg(column), {rowId});
    // A missing row gives "<no row>" rather than an empty string. A coin that was not stored
    // therefore never matches an expected empty value.
    return values.value(0, QStringLiteral("<no row>"));
}

PictureSide TestCoinEditing::sideFromFile(const QImage &image, const char *format)
{
    PictureSide side;
    // The encoded bytes are kept as they are. The add tests compare the stored full picture with
    // them byte for byte.
    side.fileBytes = encode(image, format);
    side.thumbnail = CoinPictures::makeThumbnail(side.fileBytes);
    // All three flags are set, so the save code treats the side as a new picture that has its file
    // and must be written.
    side.has = true;
    side.hasFile = true;
    side.changed = true;
    return side;
}

// ------------------------------------------------------------- field rules

void TestCoinEditing::checks_data()
{
    // row is the chosen category row, with -1 meaning none chosen. message is what check() must
    // return; an empty string means the entry is accepted.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    const QString category = QStringLiteral("Please choose a category.");
    const QString year = QStringLiteral("Please enter a year between 0 and 3000");
    const QString quantity = QStringLiteral("Please enter a quantity between 1 and 32767.");
    // clang-format off
    QTest::newRow("no category, whatever else") << -1 << "-5" << "0" << category;
    QTest::newRow("first category, all fine") << 0 << "1999" << "2" << QString();
    QTest::newRow("year 0 passes") << 3 << "0" << "1" << QString();
    QTest::newRow("empty year counts as 0") << 3 << "" << "1" << QString();
    QTest::newRow("year 3000 passes") << 3 << "3000" << "1" << QString();
    QTest::newRow("year -1") << 3 << "-1" << "1" << year;
    QTest::newRow("year 3001") << 3 << "3001" << "1" << year;
    QTest::newRow("year 3000.5") << 3 << "3000.5" << "1" << year;
    // "1e999" lies beyond the range of a double, and it is refused like any year above 3000.
    QTest::newRow("year huge") << 3 << "1e999" << "1" << year;
    QTest::newRow("year checked before quantity") << 3 << "4000" << "0" << year;
    QTest::newRow("quantity 1") << 3 << "1999" << "1" << QString();
    QTest::newRow("quantity 32767") << 3 << "1999" << "32767" << QString();
    // 1.5 passes but 0.5 does not. The quantity is compared as a number against 1 and 32767, and a
    // fraction is not refused as such.
    QTest::newRow("quantity 1.5") << 3 << "1999" << "1.5" << QString();
    QTest::newRow("quantity 0") << 3 << "1999" << "0" << quantity;
    QTest::newRow("quantity 0.5") << 3 << "1999" << "0.5" << quantity;
    QTest::newRow("quantity 32768") << 3 << "1999" << "32768" << quantity;
    QTest::newRow("quantity without number") << 3 << "1999" << "many" << quantity;
    QTest::newRow("quantity empty") << 3 << "1999" << "" << quantity;
    QTest::newRow("quantity negative") << 3 << "1999" << "-2" << quantity;
    // clang-format on
}

// The year is checked before the quantity. When both are bad, as in the 4000/0 row, only the
// year's message comes back.
void TestCoinEditing::checks()
{
    QFETCH(int, row);
    QFETCH(QString, year);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    QCOMPARE(CoinEntry::check(row, year, quantity), message);
}

void TestCoinEditing::moneyText_data()
{
    // typed is what the user entered in a money box. stored is the text MoneyText() makes of it
    // for the database.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // clang-format off
    QTest::newRow("dollars and grouping") << "$1,234.50" << "1234.50";
    QTest::newRow("words stay") << "12 dollars" << "12 dollars";
    QTest::newRow("empty") << "" << "";
    // Text made of nothing but signs and commas ends up empty.
    QTest::newRow("only signs") << "$,$" << "";
    QTest::newRow("blanks stay") << " $5 " << " 5 ";
    // clang-format on
}

void TestCoinEditing::moneyText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(CoinEntry::MoneyText(typed), stored);
}

void TestCoinEditing::maskMinusHashDot00_data()
{
    // FormatMinusHashDot00 writes a number with two decimals, no thousands grouping and no zero
    // before the point.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("12.5") << 12.5 << "12.50";
    QTest::newRow("0") << 0.0 << ".00";
    QTest::newRow("0.5") << 0.5 << ".50";
    QTest::newRow("-3") << -3.0 << "-3.00";
    QTest::newRow("-0.5") << -0.5 << "-.50";
    // 2.346 is rounded, not cut, to two places.
    QTest::newRow("rounds up") << 2.346 << "2.35";
    // -0.001 rounds to zero. Zero is written as ".00", with no minus sign.
    QTest::newRow("tiny negative has no sign") << -0.001 << ".00";
    QTest::newRow("no grouping") << 1234567.891 << "1234567.89";
    // 1e15 is still written out in full, with no exponent.
    QTest::newRow("huge") << 1e15 << "1000000000000000.00";
    // clang-format on
}

void TestCoinEditing::maskMinusHashDot00()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CoinEntry::FormatMinusHashDot00(value), text);
}

void TestCoinEditing::moneyEditText_data()
{
    // stored is the money text as it sits in the database. shown is what the editor's box displays
    // for it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("empty stays empty") << "" << "";
    QTest::newRow("12.5") << "12.5" << "12.50";
    QTest::newRow("0") << "0" << ".00";
    QTest::newRow("-3") << "-3" << "-3.00";
    // Text without a number reads as 0 and so shows as ".00".
    QTest::newRow("text without number") << "ask" << ".00";
    // A value too large for a double is shown as it was stored rather than formatted.
    QTest::newRow("too large to hold") << "1e999" << "1e999";
    // Grouping commas and a dollar sign are dropped before the number is read. "1,200" therefore
    // becomes 1200 and shows as "1200.00".
    QTest::newRow("grouped thousands") << "1,200" << "1200.00";
    QTest::newRow("dollar and grouping") << "$2,500" << "2500.00";
    QTest::newRow("grouped with cents") << "1,200.50" << "1200.50";
    QTest::newRow("dollar and cents") << "$0.99" << ".99";
    // clang-format on
}

void TestCoinEditing::moneyEditText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(CoinEntry::MoneyEditText(stored), shown);
}

void TestCoinEditing::dollarSign_data()
{
    // on says whether the dollar sign is wanted. text and caret describe the box after a key was
    // typed. newText and newCaret describe the box after withDollarSign().
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("newText"); // "" = unchanged
    QTest::addColumn<int>("newCaret");
    // clang-format off
    QTest::newRow("typed 5") << true << "5" << 1 << "$5" << 2;
    // When the leading "$" of "$12" has been deleted, it comes back, and the caret at 0 moves to
    // 1, after the restored sign.
    QTest::newRow("dollar deleted from $12") << true << "12" << 0 << "$12" << 1;
    QTest::newRow("empty stays empty") << true << "" << 0 << "" << 0;
    QTest::newRow("already there") << true << "$5" << 2 << "" << 0;
    QTest::newRow("off") << false << "5" << 1 << "" << 0;
    // clang-format on
}

void TestCoinEditing::dollarSign()
{
    QFETCH(bool, on);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, newText);
    QFETCH(int, newCaret);
    const auto changed = CoinEntry::withDollarSign(text, caret, on);
    // An empty newText in the table stands for "no change". In that case withDollarSign() must
    // return an empty optional.
    if (newText.isEmpty()) {
        QVERIFY(!changed);
        return;
    }
    QVERIFY(changed);
    QCOMPARE(changed->first, newText);
    QCOMPARE(changed->second, newCaret);
}

void TestCoinEditing::upperCaseKeys_data()
{
    QTest::addColumn<QString>("key");
    // An empty typed value means the key is typed as it is. That matches upperCaseKey() returning
    // an empty optional.
    QTest::addColumn<QString>("typed"); // "" = typed as it is
    // clang-format off
    QTest::newRow("s") << "s" << "S";
    QTest::newRow("a") << "a" << "A";
    QTest::newRow("z") << "z" << "Z";
    QTest::newRow("capital") << "S" << "";
    QTest::newRow("digit") << "7" << "";
    QTest::newRow("hyphen") << "-" << "";
    // Only a to z are raised. The accented é is typed as it is.
    QTest::newRow("e acute") << QStringLiteral("\u00E9") << "";
    QTest::newRow("no text") << "" << "";
    // clang-format on
}

void TestCoinEditing::upperCaseKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    const auto result = CoinEntry::upperCaseKey(key);
    // value_or(QString()) turns the "no change" result into the empty string the table uses for
    // it.
    QCOMPARE(result.value_or(QString()), typed);
}

void TestCoinEditing::rowColors_data()
{
    // text is the stored row colour. ok says whether it is read as a colour at all.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QColor>("color");
    // clang-format off
    QTest::newRow("empty is white") << "" << true << QColor(255, 255, 255);
    QTest::newRow("blank is white") << "   " << true << QColor(255, 255, 255);
    QTest::newRow("0,128,255") << "0,128,255" << true << QColor(0, 128, 255);
    QTest::newRow("fourth ignored") << "1,2,3,4" << true << QColor(1, 2, 3);
    // Each part is read as a number, with the fraction cut off (12.9 becomes 12) and then held
    // within 0 to 255, so 300 becomes 255 and -4 becomes 0.
    QTest::newRow("out of range kept within") << "300,-4,12.9" << true << QColor(255, 0, 12);
    // Fewer than three parts is no colour. The optional comes back empty, and RowColorText is not
    // tried.
    QTest::newRow("single number") << "255" << false << QColor();
    QTest::newRow("two parts") << "1,2" << false << QColor();
    // clang-format on
}

void TestCoinEditing::rowColors()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QColor, color);
    const auto read = CoinEntry::rowColorFromText(text);
    QCOMPARE(bool(read), ok);
    if (ok) {
        QCOMPARE(*read, color);
        // A colour that was read writes back as "r,g,b" with its channels. The text of a read
        // colour therefore round-trips.
        QCOMPARE(CoinEntry::RowColorText(*read),
                 QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue()));
    }
    // These two lines do not depend on the row and run once for each row of the table.
    QCOMPARE(CoinEntry::RowColorText(Qt::white), QStringLiteral("255,255,255"));
    QCOMPARE(CoinEntry::RowColorText(Qt::red), QStringLiteral("255,0,0"));
}

// ---------------------------------------------------------------- pictures

void TestCoinEditing::pictureTextLines_data()
{
    // The length of the data that is turned into picture text and back.
    QTest::addColumn<int>("bytes");
    // clang-format off
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    // 57 bytes fill exactly one 76-character line. 58 bytes spill one byte onto a second line.
    QTest::newRow("exactly one line (57 bytes)") << 57;
    QTest::newRow("one more") << 58;
    QTest::newRow("many lines") << 10000;
    // clang-format on
}

void TestCoinEditing::pictureTextLines()
{
    QFETCH(int, bytes);
    // The fill i·37+11 modulo 256 steps by an odd amount, so it runs through every byte value, not
    // just printable ones.
    QByteArray data(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        data[i] = char((i * 37 + 11) & 0xFF);
    const QString text = CoinPictures::pictureText(data);
    if (bytes == 0) {
        // Empty data gives a null text. pictureBytes() of that text must give empty data back.
        QCOMPARE(text, QString());
    } else {
        QVERIFY2(linesOf76(text), qPrintable(text.left(200)));
        // Each line carries 57 bytes, so the number of lines is the byte count divided by 57 and
        // rounded up. For 10000 bytes that is (10000+56)/57 = 176, since 175 lines hold 9975
        // bytes.
        QCOMPARE(text.count(QLatin1Char('\n')), (bytes + 56) / 57);
    }
    QCOMPARE(CoinPictures::pictureBytes(text), data);
}

void TestCoinEditing::pictureTextAnyLineEnd_data()
{
    // The line end put in place of each LF, to mimic picture text stored by other tools or edited
    // by hand.
    QTest::addColumn<QString>("lineEnd");
    // clang-format off
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR") << "\r";
    QTest::newRow("CRLF") << "\r\n";
    QTest::newRow("none") << "";
    // clang-format on
}

void TestCoinEditing::pictureTextAnyLineEnd()
{
    QFETCH(QString, lineEnd);
    const QByteArray png = encode(halves(30, 20), "PNG");
    QString text = CoinPictures::pictureText(png);
    // Every LF is replaced, including the last one. In the "none" row the whole text becomes one
    // long line.
    text.replace(QLatin1Char('\n'), lineEnd);
    QCOMPARE(CoinPictures::pictureBytes(text), png);
    // The decoded bytes are still a readable picture of the original 30 by 20.
    QCOMPARE(CoinPictures::readPicture(CoinPictures::pictureBytes(text)).size(), QSize(30, 20));
}

void TestCoinEditing::thumbnailSizes_data()
{
    // Each side of the thumbnail is capped at 64 on its own, so the proportions are not kept.
    // 640x480 becomes 64x64, and 100x40 becomes 64x40.
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("thumbnail");
    // clang-format off
    QTest::newRow("640x480 squeezed") << QSize(640, 480) << QSize(64, 64);
    QTest::newRow("100x40") << QSize(100, 40) << QSize(64, 40);
    QTest::newRow("50x30 unscaled") << QSize(50, 30) << QSize(50, 30);
    QTest::newRow("30x200") << QSize(30, 200) << QSize(30, 64);
    QTest::newRow("1x1") << QSize(1, 1) << QSize(1, 1);
    QTest::newRow("64x64") << QSize(64, 64) << QSize(64, 64);
    QTest::newRow("4000x3000") << QSize(4000, 3000) << QSize(64, 64);
    // clang-format on
}

void TestCoinEditing::thumbnailSizes()
{
    QFETCH(QSize, source);
    QFETCH(QSize, thumbnail);
    QCOMPARE(CoinPictures::thumbnailSize(source), thumbnail);
    // Photos come as JPEG; small pictures as PNG.
    const char *format = source.width() * source.height() > 1000000 ? "JPEG" : "PNG";
    const QImage made = CoinPictures::makeThumbnail(encode(halves(source.width(), source.height()), format));
    QCOMPARE(made.size(), thumbnail);
    // The top-left pixel must be red and the bottom-right one blue. Below 4 pixels wide, as in the
    // 1x1 row, a single pixel cannot show both halves, so the check is left out.
    if (thumbnail.width() >= 4) {
        // The whole source is drawn into the whole thumbnail.
        const QRgb first = made.pixel(0, 0);
        const QRgb last = made.pixel(made.width() - 1, made.height() - 1);
        QVERIFY(qRed(first) > 200 && qBlue(first) < 60);
        QVERIFY(qBlue(last) > 200 && qRed(last) < 60);
    }
}

void TestCoinEditing::thumbnailIsJpegOnWhite()
{
    // ARGB32 keeps alpha. After the fill, only the black left half is opaque.
    QImage transparent(40, 40, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    QPainter(&transparent).fillRect(0, 0, 20, 40, Qt::black);
    const QImage thumbnail = CoinPictures::makeThumbnail(encode(transparent, "PNG"));
    // At 40x40 the picture is under the 64 cap and keeps its size.
    QCOMPARE(thumbnail.size(), QSize(40, 40));
    const QString text = CoinPictures::thumbnailText(thumbnail);
    QVERIFY(linesOf76(text));
    const QByteArray bytes = CoinPictures::pictureBytes(text);
    // Stored thumbnail text always holds JPEG, which has no alpha. The transparent half has to
    // become a colour when it is stored.
    QVERIFY(bytes.startsWith("\xFF\xD8")); // JPEG
    const QImage stored = CoinPictures::readPicture(bytes);
    QCOMPARE(stored.size(), QSize(40, 40));
    // x = 35 lies in the transparent right half and x = 5 in the black left half. Both are sampled
    // at mid-height.
    QVERIFY(qGray(stored.pixel(35, 20)) > 240); // the transparent part is white
    QVERIFY(qGray(stored.pixel(5, 20)) < 20);
}

void TestCoinEditing::thumbnailBlendsEdgeWithWhite_data()
{
    // file is the bytes of a whole picture file. thumbnail is the size the thumbnail made from it
    // must have.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("thumbnail");
    const QColor gold(200, 150, 50);
    // 200x160 is over the cap and is reduced to 64x64. 48x40 is under it and keeps its size.
    const QSize big(200, 160), small(48, 40);
    // A GIF knows no half transparency: its edge is half transparent once
    // scaled down.
    QImage indexed = discWithHalfTransparentEdge(big, QImage::Format_ARGB32, gold)
                         .convertToFormat(QImage::Format_Indexed8, {qRgb(0, 0, 0), gold.rgb()}, Qt::ThresholdDither);
    // clang-format off
    QTest::newRow("8-bit PNG") << encode(discWithHalfTransparentEdge(big, QImage::Format_ARGB32, gold), "PNG") << QSize(64, 64);
    QTest::newRow("16-bit PNG") << encode(discWithHalfTransparentEdge(big, QImage::Format_RGBA64, gold), "PNG") << QSize(64, 64);
    QTest::newRow("16-bit PNG at its own size") << encode(discWithHalfTransparentEdge(small, QImage::Format_RGBA64, gold), "PNG") << small;
    // gifOf() is given the palette entry 0, which is black. A black pixel that showed through
    // would lie far from every blend of gold with white.
    QTest::newRow("GIF with a transparent colour") << gifOf(indexed, 0) << QSize(64, 64);
    // clang-format on
}

void TestCoinEditing::thumbnailBlendsEdgeWithWhite()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, thumbnail);
    const QColor gold(200, 150, 50);
    // The thumbnail is checked twice: as made, and again after it is stored as text and read back.
    const QImage made = CoinPictures::makeThumbnail(file);
    QCOMPARE(made.size(), thumbnail);
    const QImage stored = CoinPictures::readPicture(CoinPictures::pictureBytes(CoinPictures::thumbnailText(made)));
    QCOMPARE(stored.size(), thumbnail);
    for (const QImage &image : {made, stored}) {
        // The disc in the middle, white at the corners.
        const QRgb middle = image.pixel(thumbnail.width() / 2, thumbnail.height() / 2);
        // Red and blue of the middle pixel must each be within 11 of gold. This shows the disc is
        // there and was not lightened by the blending.
        QVERIFY(std::abs(qRed(middle) - gold.red()) < 12 && std::abs(qBlue(middle) - gold.blue()) < 12);
        QVERIFY(qGray(image.pixel(0, 0)) > 245);
    }
    // Each pixel is gold, white or a blend of the two, never darker: a
    // black edge strays by 150 and more. The picture reader's scaling strays
    // a little where the edge is faint, the stored JPEG a little more.
    const int madeOff = furthestFromBlend(made, gold);
    // The bound for the stored copy is looser than for the thumbnail as made, because the JPEG it
    // is stored as adds its own error.
    QVERIFY2(madeOff <= 32, qPrintable(QStringLiteral("a pixel %1 off").arg(madeOff)));
    const int storedOff = furthestFromBlend(stored, gold);
    QVERIFY2(storedOff <= 48, qPrintable(QStringLiteral("a stored pixel %1 off").arg(storedOff)));
}

void TestCoinEditing::everyPictureKindAsItsRgbaCopy_data()
{
    // kind is one kind of picture file. read is the format Qt reads it in. picture is the size of
    // the file. thumbnail is the size expected from it.
    QTest::addColumn<TestPictures::PictureKind>("kind");
    QTest::addColumn<int>("read"); // the QImage::Format that Qt's reader gives the file in
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");
    using F = QImage::Format;
    // The format of each kind of TestPictures::everyPictureKind(), in its order.
    const QList<F> formats = {
        F::Format_Mono,   F::Format_Indexed8, F::Format_Indexed8, F::Format_Grayscale8, F::Format_Grayscale16, // grey
        F::Format_Mono,   F::Format_Indexed8, F::Format_Indexed8, F::Format_Indexed8,   F::Format_RGBA64, // with tRNS
        F::Format_RGB32,  F::Format_RGBX64,   F::Format_ARGB32,   F::Format_RGBA64,   // RGB, then with tRNS
        F::Format_Mono,   F::Format_Indexed8, F::Format_Indexed8, F::Format_Indexed8, // palette
        F::Format_Mono,   F::Format_Indexed8, F::Format_Indexed8, F::Format_Indexed8, // with tRNS
        F::Format_ARGB32, F::Format_RGBA64,   F::Format_ARGB32,   F::Format_RGBA64,   // grey and alpha, RGBA
        F::Format_ARGB32};                                                            // GIF
    const QList<TestPictures::PictureKind> kinds = TestPictures::everyPictureKind();
    // This count check keeps the list above in step with everyPictureKind(). If a kind is added or
    // removed there, the _data function fails here.
    QCOMPARE(kinds.size(), formats.size());
    // 48x40 stays at its own size. 128x128 is reduced exactly by half to 64x64. 200x160 is reduced
    // by more than half to 64x64. With the 27 kinds that gives 81 rows.
    const QSize own(48, 40), half(128, 128), belowHalf(200, 160), reduced(64, 64);
    for (int i = 0; i < kinds.size(); ++i) {
        const QByteArray name = kinds.at(i).name().toUtf8();
        QTest::addRow("%s, at its own size", name.constData()) << kinds.at(i) << int(formats.at(i)) << own << own;
        QTest::addRow("%s, to half", name.constData()) << kinds.at(i) << int(formats.at(i)) << half << reduced;
        QTest::addRow("%s, below half", name.constData()) << kinds.at(i) << int(formats.at(i)) << belowHalf << reduced;
    }
}

// The thumbnail of a picture of any kind is that of the 8-bit RGBA file of
// the same pixels: as made (what the editor's box shows), as stored (JPEG,
// read as the editor reads it) and as the list decodes it from the stored
// coin. Its band at half opacity shows blended with white, its opaque band
// unblended.
void TestCoinEditing::everyPictureKindAsItsRgbaCopy()
{
    QFETCH(TestPictures::PictureKind, kind);
    QFETCH(int, read);
    QFETCH(QSize, picture);
    QFETCH(QSize, thumbnail);
    const QByteArray file = TestPictures::stripesFile(kind, picture);
    const QImage pixels = TestPictures::stripes(kind, picture);
    const QByteArray copy = TestPictures::rgbaFile(pixels);
    // The file must really be of its kind: a GIF signature, or a PNG header with the kind's bit
    // depth and colour type.
    if (kind.isGif())
        QVERIFY(file.startsWith("GIF89a"));
    else
        QCOMPARE(TestPictures::pngHeader(file),
                 QStringLiteral("%1-bit, colour type %2").arg(kind.bitDepth).arg(kind.colourType));
    QCOMPARE(TestPictures::pngHeader(copy), QStringLiteral("8-bit, colour type 6"));
    // Qt's reader has to give the format listed for the kind. If it did not, the row would not
    // test the path it names.
    QCOMPARE(int(QImage::fromData(file).format()), read);
    // With tolerance 0, both the copy and the picture reader at its own size must give exactly the
    // wanted pixels.
    QString apart = furthestPixelApart(QImage::fromData(copy), pixels, 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the RGBA file: ") + apart));
    apart = furthestPixelApart(CoinPictures::readPicture(file), pixels, 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("read at its own size: ") + apart));

    const QImage made = CoinPictures::makeThumbnail(file);
    const QImage madeCopy = CoinPictures::makeThumbnail(copy);
    QCOMPARE(made.size(), thumbnail);
    QCOMPARE(madeCopy.size(), thumbnail);
    // The thumbnail of each kind is compared with the thumbnail of its 8-bit RGBA copy. That copy
    // is the reference every kind is held to, within 3 per channel.
    apart = furthestPixelApart(made, madeCopy, 3);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    // The band's middle blended with white, the opaque band's not at all.
    const auto middle = [&](const QImage &image, TestPictures::Stripe stripe) {
        // A one-pixel-high strip of the thumbnail, taken at the middle row of the given stripe.
        return image.copy(0, TestPictures::middleOf(thumbnail, stripe), thumbnail.width(), 1);
    };
    const auto filled = [&](const QColor &colour) {
        // An opaque row of one colour, as wide as the thumbnail, to compare a strip against.
        QImage row(thumbnail.width(), 1, QImage::Format_RGB32);
        row.fill(colour);
        return row;
    };
    apart = furthestPixelApart(middle(made, TestPictures::Stripe::Band), filled(TestPictures::bandOverWhite(kind)), 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the band's middle over white: ") + apart));
    apart = furthestPixelApart(middle(made, TestPictures::Stripe::OpaqueBand),
                               filled(TestPictures::opaqueBandColour(kind)), 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the opaque band's middle: ") + apart));

    const auto stored = [](const QImage &thumb) {
        // The thumbnail goes through the same path as a stored one: thumbnail text, then bytes,
        // then a read picture.
        return CoinPictures::readPicture(CoinPictures::pictureBytes(CoinPictures::thumbnailText(thumb)));
    };
    apart = furthestPixelApart(stored(made), stored(madeCopy), 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("stored: ") + apart));

    const auto listed = [this](const QByteArray &bytes, const QImage &thumb) {
        // Each call adds a real coin with this front side to the test database. It then decodes
        // the coin's thumbnails the way the list does.
        CoinInput input;
        input.categoryRow = 0;
        input.front.fileBytes = bytes;
        input.front.thumbnail = thumb;
        input.front.has = input.front.hasFile = input.front.changed = true;
        QString rowId;
        const StoreResult r = CoinEditing::addCoin(*m_db, input, &rowId);
        // A failed add gives a null image. Its size then fails the comparison that follows,
        // instead of the test crashing.
        return r.ok ? decodeThumbnails(*m_db, rowId).front : QImage();
    };
    const QImage list = listed(file, made), listCopy = listed(copy, madeCopy);
    QCOMPARE(list.size(), thumbnail);
    apart = furthestPixelApart(list, listCopy, 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("in the list: ") + apart));
}

void TestCoinEditing::unreadablePictureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The reason must begin with these words; it may say more after them.
    QTest::addColumn<QString>("words"); // how the reason begins
    // Whether the picture is refused for its size rather than because it cannot be read.
    QTest::addColumn<bool>("tooLarge");
    const QString endsEarly = QStringLiteral("The picture's file is damaged (The file ends before its picture does)");
    const QString header = QStringLiteral("The picture's header is damaged");
    const QString impossible = QStringLiteral("The picture's header tells an impossible size, 0 by 0 pixels");
    // 2147483647 by 1 is 2147.483647 megapixels, written with one decimal as 2147.5.
    const QString widest = QStringLiteral(
        "The picture is 2147483647 by 1 pixels (2147.5 megapixels), more than the 200 megapixels a picture may have");
    // 100000 by 100000 is 10^10 pixels, 10000.0 megapixels, far over the 200 allowed.
    const QByteArray bmp = TestPictures::bmpHeaders(QSize(100000, 100000));
    QTest::newRow("PNG cut after its signature")
        << TestPictures::stripesFile({6, 8, false}, QSize(40, 30)).left(8) << endsEarly << false;
    for (const int bits : {8, 16}) {
        const QByteArray picture = TestPictures::stripesFile({6, bits, false}, QSize(40, 30));
        QByteArray wrongCrc = picture;
        // Byte 32 is the last of the four checksum bytes that end the PNG header chunk: an 8-byte
        // signature, then 4 bytes of length, 4 of type, 13 of data, then the checksum at bytes 29
        // to 32.
        wrongCrc[32] = char(wrongCrc.at(32) ^ 0x01);
        QByteArray wrongData = picture;
        // XOR with 0x55 changes four bits of the byte 20 places from the end. The row takes this
        // as damage to the picture data, not to a header.
        wrongData[picture.size() - 20] = char(picture.at(picture.size() - 20) ^ 0x55);
        // clang-format off
        QTest::addRow("%d-bit PNG cut after its header", bits) << picture.left(33) << endsEarly << false;
        QTest::addRow("%d-bit PNG cut short", bits) << picture.left(picture.size() / 2) << endsEarly << false;
        QTest::addRow("%d-bit PNG, a wrong header checksum", bits) << wrongCrc << header << false;
        QTest::addRow("%d-bit PNG of 0 by 0", bits) << TestPictures::pngFile(QSize(0, 0), bits, 6, QByteArray()) << impossible << false;
        // The header tells a width of INT_MAX. The file is refused as too large, not as damaged.
        QTest::addRow("%d-bit PNG of 2147483647 by 1", bits) << TestPictures::pngFile(QSize(INT_MAX, 1), bits, 6, QByteArray()) << widest << true;
        QTest::addRow("%d-bit PNG, damaged data", bits) << wrongData << QStringLiteral("The picture's file is damaged") << false;
        // clang-format on
    }
    QTest::newRow("JPEG of SOI and APP0 alone")
        << QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000") << endsEarly << false;
    QTest::newRow("BMP header of 100000 by 100000")
        << bmp
        << QStringLiteral("The picture is 100000 by 100000 pixels (10000.0 megapixels), more than the 200 megapixels "
                          "a picture may have")
        << true;
}

// A file that is no picture that can be read is named with its cause in
// words (the file ends early, its header is damaged or tells an impossible
// size, the picture is too large), never with the reader's bare "Unknown
// error" or "Unable to read image data": chosen in the editor, and shown in
// the viewer at its own size and reduced.
void TestCoinEditing::unreadablePictureSaysWhy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, words);
    QFETCH(bool, tooLarge);
    // True when the text is free of the two bare messages of Qt's reader.
    const auto inWords = [](const QString &text) {
        return !text.contains(QStringLiteral("Unknown error")) &&
               !text.contains(QStringLiteral("Unable to read image data"));
    };
    QTemporaryDir dir;
    // The file is named "picture" with no extension. The messages below quote that name.
    const QString path = dir.filePath(QStringLiteral("picture"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    const PictureReads::Chosen chosen = PictureReads::readChosen(path);
    // The file itself could be read. Only the picture in it could not, and that is what the two
    // messages below distinguish.
    QVERIFY(chosen.file.read());
    QVERIFY(!chosen.read());
    QVERIFY2(chosen.reason.startsWith(words), qPrintable(chosen.reason));
    QCOMPARE(chosen.tooLarge, tooLarge);
    const QString message = PictureReads::failureMessage(chosen, path);
    // The first line of the editor's message depends on tooLarge alone. The reason follows later
    // in the message.
    const QString first = tooLarge ? QStringLiteral("The picture \"picture\" is too large to be read.")
                                   : QStringLiteral("The file \"picture\" is not a picture that can be read.");
    QVERIFY2(message.startsWith(first) && message.contains(chosen.reason) && inWords(message), qPrintable(message));
    // An invalid QSize reads the picture at its own size, and 20x15 reads it reduced. Both paths
    // must fail with the same reason.
    for (const QSize &size : {QSize(), QSize(20, 15)}) {
        const PictureReads::Viewed viewed = PictureReads::readViewed(bytes, size);
        QVERIFY(viewed.picture.isNull());
        QVERIFY2(viewed.reason.startsWith(words), qPrintable(viewed.reason));
        QCOMPARE(viewed.tooLarge, tooLarge);
        const QString shown =
            tooLarge ? QStringLiteral("The stored picture cannot be shown: it is too large.")
                     : QStringLiteral("The stored picture cannot be shown: it is no picture that can be read.");
        // The viewer's message is exactly one line, then a newline, then the reason and a full
        // stop.
        QCOMPARE(PictureReads::failureMessage(viewed), shown + QLatin1Char('\n') + viewed.reason + QLatin1Char('.'));
        QVERIFY2(inWords(viewed.reason), qPrintable(viewed.reason));
    }
}

void TestCoinEditing::edgeInsideAReducedPixel_data()
{
    QTest::addColumn<TestPictures::PictureKind>("kind");
    for (const TestPictures::PictureKind &kind : TestPictures::everyPictureKind())
        QTest::addRow("%s", kind.name().toUtf8().constData()) << kind;
}

// Reduced from 200 to 66 rows, a picture of any kind has the edge between
// its background and its band (at row 50) in the middle of reduced row 16,
// which covers rows 48.5 to 51.5: that pixel is the average of both,
// premultiplied, as worked out by hand (TestPictures::edgeOverWhite()); an
// average of pixels that are not premultiplied gives the colour of the
// transparent background half the weight and darkens the edge. So is it in
// the 8-bit RGBA file of the same pixels. Read as the viewer reads, and as
// the picture reader reads.
void TestCoinEditing::edgeInsideAReducedPixel()
{
    QFETCH(TestPictures::PictureKind, kind);
    // 66 reduced rows for 200 rows of picture. Row 16 runs from 16·200/66 ≈ 48.5 to 17·200/66 ≈
    // 51.5, so the edge at row 50 falls in its middle.
    const QSize picture(200, 200), reduced(64, 66);
    const int edgeRow = 16;
    // These two lines make sure the edge between background and band really lies between rows 49
    // and 50 of the stripes.
    QCOMPARE(TestPictures::stripeOf(picture, 49), TestPictures::Stripe::Background);
    QCOMPARE(TestPictures::stripeOf(picture, 50), TestPictures::Stripe::Band);
    QImage wanted(reduced.width(), 1, QImage::Format_RGB32);
    wanted.fill(TestPictures::edgeOverWhite(kind));
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("the file"), TestPictures::stripesFile(kind, picture)},
        {QStringLiteral("its RGBA copy"), TestPictures::rgbaFile(TestPictures::stripes(kind, picture))}};
    // The file of each kind and its RGBA copy must both give the worked-out colour at the edge.
    for (const auto &[name, bytes] : files) {
        const PictureReads::Viewed viewed = PictureReads::readViewed(bytes, reduced);
        QCOMPARE(viewed.picture.size(), reduced);
        // The picture reader, asked for the same size, has to give the same image as the viewer.
        QCOMPARE(CoinPictures::readPicture(bytes, reduced), viewed.picture);
        // The reduced picture is laid over white before the edge row is compared. The transparent
        // part then shows as it does on screen.
        const QImage over = CoinPictures::overWhite(viewed.picture, reduced);
        const QString apart = furthestPixelApart(over.copy(0, edgeRow, reduced.width(), 1), wanted, 3);
        QVERIFY2(apart.isEmpty(), qPrintable(name + QStringLiteral(": ") + apart));
    }
}

void TestCoinEditing::notAPicture_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("text") << QByteArray("Year,Mint\n1999,D\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut JPEG") << encode(halves(64, 64), "JPEG").left(20);
    // clang-format on
}

void TestCoinEditing::notAPicture()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(CoinPictures::makeThumbnail(bytes).isNull());
    QVERIFY(CoinPictures::readPicture(bytes).isNull());
    // Without a picture there is no valid size either.
    QVERIFY(!CoinPictures::pictureSize(bytes).isValid());
    // A null image gives an empty text rather than the text of an empty JPEG.
    QCOMPARE(CoinPictures::thumbnailText(QImage()), QString());
}

void TestCoinEditing::pictureFileRead_data()
{
    using S = CoinPictures::PictureFile::Status;
    QTest::addColumn<QString>("kind");
    // A limit of 0 calls the overload without a limit, so the program's own bound applies.
    QTest::addColumn<qint64>("limit"); // 0: the program's own
    QTest::addColumn<int>("status");
    // How many bytes the result keeps. It is 0 whenever the file is not read.
    QTest::addColumn<qint64>("size"); // of the bytes kept
    QTest::addColumn<qint64>("bytesRead");
    // The reason expected at the end of the message. An empty reason means the one that follows
    // from the limit, worked out below.
    QTest::addColumn<QString>("reason");
    // The most bytes read of a file that turns out not to be a picture. The 249 MB rows expect
    // exactly this many, not the whole file.
    const qint64 head = CoinPictures::PictureHeadBytes;
    // A file read whole is kept small, sparse or not: each of its bytes is
    // read. The program's own bound is tried on a file refused unread.
    const qint64 smallBound = 3 * 1000 * 1000;
    // clang-format off
    QTest::newRow("regular file, read whole") << "picture" << qint64(0) << int(S::Read) << qint64(100000) << qint64(100000) << QString();
    QTest::newRow("empty file") << "empty" << qint64(0) << int(S::NotAPicture) << qint64(0) << qint64(0) << "The file is empty";
    QTest::newRow("sparse file of exactly a smaller bound") << "bound" << smallBound << int(S::Read) << smallBound << smallBound << QString();
    // One byte over the program's bound is refused from its size alone, and nothing is read.
    QTest::newRow("sparse file one byte over the bound") << "over" << qint64(0) << int(S::TooLarge) << qint64(0) << qint64(0) << QString();
    QTest::newRow("file of exactly a smaller limit") << "picture" << qint64(100000) << int(S::Read) << qint64(100000) << qint64(100000) << QString();
    // 100000 bytes against a limit of 99999 is refused, while a limit of exactly 100000 is read
    // whole. The limit itself is allowed.
    QTest::newRow("file over a smaller limit") << "picture" << qint64(99999) << int(S::TooLarge) << qint64(0) << qint64(0) << QString();
    // The file's size says 0, but reading stops at 17 bytes, one past the limit of 16. That one
    // extra byte is enough to know the file is too large.
    QTest::newRow("file that holds more than its size tells") << "proc" << qint64(16) << int(S::TooLarge) << qint64(0) << qint64(17) << QString();
    QTest::newRow("sparse file of 249 MB, no picture") << "no picture" << qint64(0) << int(S::NotAPicture) << qint64(0) << head << "Unsupported image format";
    QTest::newRow("text, then a hole up to 249 MB") << "text" << qint64(0) << int(S::NotAPicture) << qint64(0) << head << "Unsupported image format";
    // Opening a FIFO for reading waits until a writer opens it, and this one never gets a writer.
    // Such a file has to be refused by its type, before anything is read, which is why 0 bytes are
    // expected.
    QTest::newRow("named pipe without a writer") << "pipe" << qint64(0) << int(S::NotRegular) << qint64(0) << qint64(0) << "A named pipe, not a regular file";
    QTest::newRow("link to /dev/zero") << "device" << qint64(0) << int(S::NotRegular) << qint64(0) << qint64(0) << "A device, not a regular file";
    QTest::newRow("folder") << "folder" << qint64(0) << int(S::NotRegular) << qint64(0) << qint64(0) << "A folder, not a regular file";
    QTest::newRow("socket") << "socket" << qint64(0) << int(S::NotRegular) << qint64(0) << qint64(0) << "A socket, not a regular file";
    QTest::newRow("missing file") << "missing" << qint64(0) << int(S::CannotOpen) << qint64(0) << qint64(0) << "No such file or directory";
    // clang-format on
}

void TestCoinEditing::pictureFileRead()
{
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QFETCH(int, status);
    QFETCH(qint64, size);
    QFETCH(qint64, bytesRead);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every kind is given the same .png name, so its suffix tells the reader nothing about what
    // kind of file it is.
    QString path = dir.filePath(kind + QStringLiteral(".png"));
    // A picture's head, then bytes of no meaning up to 100,000 bytes.
    const QByteArray png = encode(halves(30, 20), "PNG");
    QByteArray content;
    if (kind == QLatin1String("picture")) {
        content = png;
        // The picture is padded to 100000 bytes. The rows with a limit around 100000 then test the
        // size check, not the picture.
        for (int i = 0; content.size() < 100000; ++i)
            content.append(char(i * 7 + i / 256));
    } else if (kind == QLatin1String("text")) {
        content = "Year,Mint\n1999,D\n";
    } else if (kind == QLatin1String("bound")) {
        content = png;
    }
    if (kind == QLatin1String("picture") || kind == QLatin1String("empty") || kind == QLatin1String("text") ||
        kind == QLatin1String("bound") || kind == QLatin1String("no picture") || kind == QLatin1String("over")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        // Past what was written, a hole: no disk is taken.
        const qint64 bound = limit > 0 ? limit : CoinPictures::MaxPictureFileBytes;
        if (kind == QLatin1String("bound") || kind == QLatin1String("over"))
            QVERIFY(file.resize(bound + (kind == QLatin1String("over") ? 1 : 0)));
        else if (kind == QLatin1String("text") || kind == QLatin1String("no picture"))
            QVERIFY(file.resize(249 * 1000 * 1000));
    } else if (kind == QLatin1String("proc")) {
        // A regular file whose size says 0, as one that grows after its
        // size was taken.
        path = QStringLiteral("/proc/self/status");
        struct stat info {};
        // The row is skipped where this file is not a regular file reported at size 0. Only then
        // does it test a file that holds more than its size says.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
            QSKIP("no /proc/self/status of size 0 here");
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // A link to /dev/zero, which reads as zeros without end. It has to be refused as a device,
        // not read until the limit.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("folder")) {
        // The folder gets the same name the other kinds use as a file.
        QVERIFY(QDir(dir.path()).mkdir(kind + QStringLiteral(".png")));
    } else if (kind == QLatin1String("socket")) {
        QVERIFY(NoRegularFile::makeSocket(path));
    }

    // The result is Read only when the whole file was read.
    const CoinPictures::PictureFile read =
        limit > 0 ? CoinPictures::readPictureFile(path, limit) : CoinPictures::readPictureFile(path);
    QCOMPARE(int(read.status), status);
    QCOMPARE(read.read(), status == int(CoinPictures::PictureFile::Status::Read));
    QCOMPARE(qint64(read.bytes.size()), size);
    // A file refused for what it is, or for its size, is read no further
    // than that shows.
    QCOMPARE(read.bytesRead, bytesRead);
    if (kind == QLatin1String("picture") && read.read())
        QCOMPARE(read.bytes, content);
    // The bytes past the PNG head are the hole and must read as zeros. This shows the whole sparse
    // file up to the bound was read.
    if (kind == QLatin1String("bound")) {
        QVERIFY(read.bytes.startsWith(png));
        QVERIFY(std::all_of(read.bytes.cbegin() + png.size(), read.bytes.cend(), [](char c) { return c == 0; }));
    }
    const QString message = read.failureMessage(path);
    if (read.read()) {
        QCOMPARE(message, QString());
        return;
    }
    // The message names the file, and on its second line the path and why.
    const QString name = QFileInfo(path).fileName();
    QVERIFY2(message.startsWith(QStringLiteral("The file \"%1\" ").arg(name)), qPrintable(message));
    // With no reason given, the reason is the size: "Larger than <limit> bytes" for an explicit
    // limit, "Larger than 250 MB" for the program's own. For the row with limit 99999 that is
    // "Larger than 99999 bytes".
    const QString why = !reason.isEmpty() ? reason
                        : limit > 0       ? QStringLiteral("Larger than %1 bytes").arg(limit)
                                          : QStringLiteral("Larger than 250 MB");
    // The path in the message uses the platform's separators.
    QVERIFY2(message.endsWith(QStringLiteral("\n\"%1\": %2").arg(QDir::toNativeSeparators(path), why)),
             qPrintable(message));
}

void TestCoinEditing::exifOrientationApplied()
{
    // Stored as 100 wide and 40 high, red left and blue right; shown turned
    // a quarter clockwise: 40 wide and 100 high, red on top.
    const QByteArray jpeg = jpegTurnedQuarter(halves(100, 40));
    // pictureSize() already applies the turn, so it gives the size as shown: 40 by 100.
    QCOMPARE(CoinPictures::pictureSize(jpeg), QSize(40, 100));
    const QImage full = CoinPictures::readPicture(jpeg);
    QCOMPARE(full.size(), QSize(40, 100));
    // After the quarter turn clockwise, the red left half is on top. It is sampled at y = 5, and
    // the blue half at y = 95.
    QVERIFY(qRed(full.pixel(20, 5)) > 200 && qBlue(full.pixel(20, 5)) < 60);
    QVERIFY(qBlue(full.pixel(20, 95)) > 200 && qRed(full.pixel(20, 95)) < 60);
    const QImage thumbnail = CoinPictures::makeThumbnail(jpeg);
    // The turned picture is 40x100. The width is under the cap and is kept, while the height is
    // capped at 64.
    QCOMPARE(thumbnail.size(), QSize(40, 64));
    QVERIFY(qRed(thumbnail.pixel(20, 3)) > 200);
    QVERIFY(qBlue(thumbnail.pixel(20, 60)) > 200);
    // A reduced read also comes out turned, at the asked 20x50.
    QCOMPARE(CoinPictures::readPicture(jpeg, QSize(20, 50)).size(), QSize(20, 50));
}

void TestCoinEditing::largePhotoReadSmall()
{
    // 9000 by 5000 needs more memory than Qt decodes whole by default
    // (128 MB); read small it is no trouble.
    QImage big(9000, 5000, QImage::Format_RGB32);
    // A single colour keeps the JPEG small, while its decoded size stays 9000·5000·4 = 180,000,000
    // bytes.
    big.fill(Qt::red);
    const QByteArray jpeg = encode(big, "JPEG");
    // The full image is dropped before decoding, so the test does not hold it while the reads
    // below run.
    big = QImage();
    QCOMPARE(CoinPictures::pictureSize(jpeg), QSize(9000, 5000));
    QCOMPARE(CoinPictures::makeThumbnail(jpeg).size(), QSize(64, 64));
    // The fit is asked for first. The picture is then read directly at that size, never decoded
    // whole.
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(QSize(9000, 5000), QSize(1280, 900));
    const QImage shown = CoinPictures::readPicture(jpeg, fit.size);
    QCOMPARE(shown.size(), fit.size);
    QVERIFY(qRed(shown.pixel(fit.size.width() / 2, fit.size.height() / 2)) > 200);
}

void TestCoinEditing::fitToScreen_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("passes");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("topLeft");
    // With a margin of 60, this screen leaves 740 by 540 for the picture.
    const QSize s(800, 600);
    // clang-format off
    QTest::newRow("740x540 unchanged") << QSize(740, 540) << s << 0 << QSize(740, 540) << QPoint(30, 30);
    // Each pass keeps 95% of each side, cut to a whole number: 740·0.95 = 703 and 541·0.95 =
    // 513.95 → 513. The result is centred at (800−703)/2 = 48.5 → 48 and (600−513)/2 = 43.5 → 43.
    QTest::newRow("740x541") << QSize(740, 541) << s << 1 << QSize(703, 513) << QPoint(48, 43);
    QTest::newRow("741x540") << QSize(741, 540) << s << 1 << QSize(703, 513) << QPoint(48, 43);
    // The heights run 700, 665, 631, 599, 569, 540, 513. After five passes the picture is 695x540,
    // and 540 is not below 540, so a sixth pass gives 660x513.
    QTest::newRow("900x700, 540 is not below 540") << QSize(900, 700) << s << 6 << QSize(660, 513) << QPoint(70, 43);
    // When only one side is too large, the other one shrinks too, from 100 to 95. The picture is
    // centred at (600−95)/2 = 252.5 → 252.
    QTest::newRow("741x100, one side too large") << QSize(741, 100) << s << 1 << QSize(703, 95) << QPoint(48, 252);
    // Twelve passes take 999 through 949, 901, 855, 812, 771, 732, 695, 660, 627, 595 and 565 down
    // to 536. 536 is the first value below 540.
    QTest::newRow("999x999") << QSize(999, 999) << s << 12 << QSize(536, 536) << QPoint(132, 32);
    QTest::newRow("300x200") << QSize(300, 200) << s << 0 << QSize(300, 200) << QPoint(250, 200);
    // clang-format on
}

void TestCoinEditing::fitToScreen()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    QFETCH(int, passes);
    QFETCH(QSize, size);
    QFETCH(QPoint, topLeft);
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(picture, screen);
    QCOMPARE(fit.passes, passes);
    // reduced is true exactly when at least one pass was made.
    QCOMPARE(fit.reduced, passes > 0);
    QCOMPARE(fit.size, size);
    QCOMPARE(fit.topLeft, topLeft);
}

void TestCoinEditing::fitNeverBelowOnePixel_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("screen");
    // clang-format off
    QTest::newRow("a thread of a picture") << QSize(100000, 3) << QSize(800, 600);
    QTest::newRow("tall thread") << QSize(2, 90000) << QSize(800, 600);
    // A screen no larger than its margin leaves no room at all. The picture then ends at 1x1.
    QTest::newRow("screen no larger than the margin") << QSize(500, 500) << QSize(60, 40);
    // Two billion by two billion is large enough to need many passes, and the numbers along the
    // way are large.
    QTest::newRow("huge both ways") << QSize(2000000000, 2000000000) << QSize(1280, 900);
    // clang-format on
}

void TestCoinEditing::fitNeverBelowOnePixel()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, screen);
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(picture, screen);
    QVERIFY(fit.size.width() >= 1 && fit.size.height() >= 1);
    QVERIFY(fit.reduced);
    // The picture fits when both sides are strictly below the screen less 60. 1x1 is accepted when
    // nothing can fit.
    const bool fits = fit.size.width() < screen.width() - 60 && fit.size.height() < screen.height() - 60;
    QVERIFY(fits || fit.size == QSize(1, 1));
}

// ------------------------------------------------------------------ storing

void TestCoinEditing::addStoresEveryColumn()
{
    CoinInput input;
    // Category rows count from 0 and CatIndex from 1, so row 4 is stored as 5.
    input.categoryRow = 4;
    input.year = QStringLiteral("1999");
    input.quantity = QStringLiteral("2");
    input.mint = QStringLiteral("D");
    input.grade = QStringLiteral("MS-63");
    // The cost is stored as a number, without the dollar sign and the comma. It is therefore
    // compared by its value through Val.
    input.cost = QStringLiteral("$1,234.50");
    input.value = QStringLiteral("12 dollars");
    // Quotes, an SQL comment and SQL keywords are stored verbatim. This shows the text reaches the
    // database as a value, not as part of the statement.
    input.comments = QStringLiteral("O'Hara's \"best\" -- DROP TABLE Coins; \u00BB");
    input.rowColor = QColor(255, 0, 0);
    input.front = sideFromFile(halves(640, 480), "PNG");
    QString rowId;
    const StoreResult r = CoinEditing::addCoin(*m_db, input, &rowId);
    QVERIFY2(r.ok, qPrintable(r.message));
    // The new row id is 128 characters long.
    QCOMPARE(rowId.size(), 128);
    QCOMPARE(field(rowId, C::CatIndex), QStringLiteral("5"));
    QCOMPARE(field(rowId, C::Year), QStringLiteral("1999"));
    QCOMPARE(field(rowId, C::Quantity), QStringLiteral("2"));
    QCOMPARE(field(rowId, C::Mint), QStringLiteral("D"));
    QCOMPARE(field(rowId, C::Grade), QStringLiteral("MS-63"));
    QCOMPARE(Module1::Val(field(rowId, C::Cost)), 1234.5);
    QCOMPARE(field(rowId, C::EstValue), QStringLiteral("12 dollars"));
    QCOMPARE(field(rowId, C::Comments), input.comments); // an apostrophe stays an apostrophe
    QCOMPARE(field(rowId, C::rowColor), QStringLiteral("255,0,0"));
    QCOMPARE(field(rowId, C::PhotoFront), QStringLiteral("1"));
    QCOMPARE(field(rowId, C::PhotoBack), QStringLiteral("0"));
    // field() pastes this expression into the SELECT, so "1" means the back's thumbnail and full
    // picture are both NULL.
    QCOMPARE(field(rowId, QStringLiteral("PhotoBackvc IS NULL AND pBigBack IS NULL")), QStringLiteral("1"));
    const QString thumbText = field(rowId, C::PhotoFrontvc);
    const QString bigText = field(rowId, C::pBigFront);
    QVERIFY(linesOf76(thumbText));
    QVERIFY(linesOf76(bigText));
    const QImage thumb = CoinPictures::readPicture(CoinPictures::pictureBytes(thumbText));
    QVERIFY(thumb.width() <= 64 && thumb.height() <= 64);
    // The 640x480 source gives a 64x64 thumbnail, because each side is capped at 64.
    QCOMPARE(thumb.size(), QSize(64, 64));
    QCOMPARE(CoinPictures::pictureBytes(bigText), input.front.fileBytes); // the file's bytes, unchanged
    // There are two coins: the one from init() and the one just added.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"2"});
}

void TestCoinEditing::addProgress_data()
{
    QTest::addColumn<bool>("front");
    QTest::addColumn<bool>("frontFile");
    QTest::addColumn<bool>("back");
    // The progress values the save reports, in order. The rows show that 1, 8 and 9 always come. A
    // front adds 2, and 3 and 4 come with a front file. A back file adds 5 to 7.
    QTest::addColumn<QList<int>>("steps");
    // clang-format off
    QTest::newRow("no pictures") << false << false << false << QList<int>{1, 8, 9};
    QTest::newRow("front from a file") << true << true << false << QList<int>{1, 2, 3, 4, 8, 9};
    QTest::newRow("front without file, back from a file") << true << false << true << QList<int>{1, 2, 5, 6, 7, 8, 9};
    // clang-format on
}

void TestCoinEditing::addProgress()
{
    QFETCH(bool, front);
    QFETCH(bool, frontFile);
    QFETCH(bool, back);
    QFETCH(QList<int>, steps);
    CoinInput input;
    input.categoryRow = 0;
    if (front) {
        input.front = sideFromFile(halves(10, 10));
        // The front keeps its picture and thumbnail, but in the second and third rows it is marked
        // as having no file.
        input.front.hasFile = frontFile;
    }
    if (back)
        input.back = sideFromFile(halves(10, 10));
    QList<int> seen;
    QString rowId;
    // The callback gets each progress value as the save reaches it.
    QVERIFY(CoinEditing::addCoin(*m_db, input, &rowId, [&seen](int v) { seen << v; }).ok);
    QCOMPARE(seen, steps);
    // The full front picture is stored only when the front has a file.
    QCOMPARE(field(rowId, C::pBigFront).isEmpty(), !frontFile);
}

void TestCoinEditing::addWithoutPictureStoresFlagsOnly()
{
    CoinInput input;
    input.categoryRow = 72;
    input.year = QString();
    QString rowId;
    QVERIFY(CoinEditing::addCoin(*m_db, input, &rowId).ok);
    QCOMPARE(field(rowId, C::Year), QString()); // an empty year is stored empty
    // Row 72 is stored as CatIndex 73.
    QCOMPARE(field(rowId, C::CatIndex), QStringLiteral("73"));
    // No quantity was set on the input, and the stored quantity is 1.
    QCOMPARE(field(rowId, C::Quantity), QStringLiteral("1"));
    QCOMPARE(field(rowId, C::Cost), QString());
    // No colour was set, and the row is stored white.
    QCOMPARE(field(rowId, C::rowColor), QStringLiteral("255,255,255"));
    QCOMPARE(field(rowId, QStringLiteral("PhotoFront || '/' || PhotoBack")), QStringLiteral("0/0"));
    QCOMPARE(field(rowId, QStringLiteral("PhotoFrontvc IS NULL AND pBigFront IS NULL")), QStringLiteral("1"));
    // A side that has a picture without its thumbnail being encodable is refused before anything is stored.
    CoinInput broken = input;
    // Marked as having a picture but given no thumbnail. The save throws and adds no row, and the
    // count below stays at 2.
    broken.front.has = true;
    QVERIFY_THROWS_EXCEPTION(std::exception, CoinEditing::addCoin(*m_db, broken, nullptr));
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT COUNT(*) FROM Coins")), QStringList{"2"});
}

void TestCoinEditing::editWritesOnlyWhatChanged_data()
{
    QTest::addColumn<bool>("categoryChanged");
    QTest::addColumn<QString>("cost");
    // kept: the stored picture stays, unchanged. removed: the user took the picture away. new: a
    // picture chosen from a file.
    QTest::addColumn<QString>("frontState"); // "kept", "removed", "new"
    QTest::addColumn<QString>("expectedCat");
    QTest::addColumn<double>("expectedCost");
    QTest::addColumn<QString>("expectedFlag");
    // clang-format off
    QTest::newRow("nothing but fields") << false << "$12.50" << "kept" << "5" << 12.5 << "1";
    // With the category changed, row 8 is stored as CatIndex 9.
    QTest::newRow("category changed") << true << "12.50" << "kept" << "9" << 12.5 << "1";
    // A cost that is empty or only blanks leaves the stored 7.25 in place.
    QTest::newRow("blank cost keeps the stored one") << false << "  " << "kept" << "5" << 7.25 << "1";
    QTest::newRow("empty cost keeps the stored one") << false << "" << "kept" << "5" << 7.25 << "1";
    QTest::newRow("picture removed: only the flag") << false << "1" << "removed" << "5" << 1.0 << "0";
    QTest::newRow("new picture") << false << "1" << "new" << "5" << 1.0 << "1";
    // clang-format on
}

void TestCoinEditing::editWritesOnlyWhatChanged()
{
    QFETCH(bool, categoryChanged);
    QFETCH(QString, cost);
    QFETCH(QString, frontState);
    QFETCH(QString, expectedCat);
    QFETCH(double, expectedCost);
    QFETCH(QString, expectedFlag);
    // The stored coin: category 5, cost 7.25, value 3, both pictures.
    const QString oldThumb = CoinPictures::thumbnailText(halves(20, 20));
    // Any bytes will do here. The test only checks that the texts of a side that is not written
    // stay as they were.
    const QString oldBig = CoinPictures::pictureText(QByteArray("old big picture"));
    // Sets up the coin from init() as a coin that has both pictures and a cost and value. The edit
    // must leave untouched whatever it does not change.
    QVERIFY(
        m_db->execute(QStringLiteral("UPDATE Coins SET Cost = '7.25', EstValue = '3', PhotoFront = '1', PhotoBack = "
                                     "'1', PhotoFrontvc = ?, PhotoBackvc = ?, pBigFront = ?, pBigBack = ? "
                                     "WHERE RowID = ?"),
                      {oldThumb, oldThumb, oldBig, oldBig, m_existing}));
    CoinInput input;
    input.categoryRow = 8;
    input.year = QStringLiteral("1951");
    input.quantity = QStringLiteral("3");
    input.mint = QStringLiteral("S");
    input.grade = QStringLiteral("AU");
    input.cost = cost;
    input.value = QString(); // blank: the stored value stays
    input.comments = QStringLiteral("it's mine");
    input.rowColor = QColor(0, 128, 255);
    // has without changed is the state of a picture loaded from the coin. Such a side writes no
    // picture column.
    input.front.has = true; // the stored thumbnail, loaded
    input.back.has = true;
    if (frontState == QLatin1String("removed")) {
        // A default side has no picture. changed is then set so the removal is saved, which writes
        // PhotoFront as 0.
        input.front = PictureSide();
        input.front.changed = true; // removal after a choice keeps the mark
    } else if (frontState == QLatin1String("new")) {
        input.front = sideFromFile(halves(100, 40));
    }
    QList<int> seen;
    // The coin is edited in place under its row id. categoryChanged decides whether CatIndex is
    // written at all.
    const StoreResult r =
        CoinEditing::editCoin(*m_db, m_existing, input, categoryChanged, [&seen](int v) { seen << v; });
    QVERIFY2(r.ok, qPrintable(r.message));
    // Exactly one row is changed, the coin from init().
    QCOMPARE(r.rowsChanged, 1);
    QCOMPARE(field(m_existing, C::CatIndex), expectedCat);
    QCOMPARE(field(m_existing, C::Year), QStringLiteral("1951"));
    QCOMPARE(field(m_existing, C::Quantity), QStringLiteral("3"));
    QCOMPARE(field(m_existing, C::Mint), QStringLiteral("S"));
    QCOMPARE(field(m_existing, C::Grade), QStringLiteral("AU"));
    // Money columns hold numbers: compared by their value.
    QCOMPARE(Module1::Val(field(m_existing, C::Cost)), expectedCost);
    // The blank value leaves the stored 3 in place.
    QCOMPARE(Module1::Val(field(m_existing, C::EstValue)), 3.0); // a blank value leaves it
    QCOMPARE(field(m_existing, C::Comments), QStringLiteral("it's mine"));
    QCOMPARE(field(m_existing, C::rowColor), QStringLiteral("0,128,255"));
    QCOMPARE(field(m_existing, C::PhotoFront), expectedFlag);
    // The back was kept: none of its columns were written.
    QCOMPARE(field(m_existing, C::PhotoBack), QStringLiteral("1"));
    QCOMPARE(field(m_existing, C::PhotoBackvc), oldThumb);
    QCOMPARE(field(m_existing, C::pBigBack), oldBig);
    if (frontState == QLatin1String("new")) {
        QCOMPARE(CoinPictures::pictureBytes(field(m_existing, C::pBigFront)), input.front.fileBytes);
        QCOMPARE(CoinPictures::readPicture(CoinPictures::pictureBytes(field(m_existing, C::PhotoFrontvc))).size(),
                 QSize(64, 40));
        // A new front reports the same steps as adding a coin with a front file.
        QCOMPARE(seen, (QList<int>{1, 2, 3, 4, 8, 9}));
    } else {
        // Kept or removed: the stored texts stay; readers go by the flag.
        QCOMPARE(field(m_existing, C::PhotoFrontvc), oldThumb);
        QCOMPARE(field(m_existing, C::pBigFront), oldBig);
        QCOMPARE(seen, (QList<int>{1, 8, 9}));
    }
}

void TestCoinEditing::editOfMissingCoinIsNotFound()
{
    CoinInput input;
    input.categoryRow = 1;
    // "gone" matches no row. categoryChanged is true, so the update would write CatIndex if the
    // row existed.
    const StoreResult r = CoinEditing::editCoin(*m_db, QStringLiteral("gone"), input, true);
    QVERIFY(!r.ok);
    QVERIFY(r.notFound);
    // The single coin keeps its CatIndex of 5, not the 2 that row 1 would give.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT CatIndex FROM Coins")), QStringList{"5"});
}

void TestCoinEditing::refusedSaveStoresNothingAndSaysWhy_data()
{
    QTest::addColumn<bool>("edit");
    // clang-format off
    QTest::newRow("add") << false;
    QTest::newRow("edit") << true;
    // clang-format on
}

void TestCoinEditing::refusedSaveStoresNothingAndSaysWhy()
{
    QFETCH(bool, edit);
    // Triggers that abort every insert and every update with their own message. They make the save
    // fail inside the database.
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER full1 BEFORE INSERT ON Coins BEGIN SELECT RAISE(ABORT, "
                                         "'the disk is full'); END")));
    QVERIFY(m_db->execute(QStringLiteral("CREATE TRIGGER full2 BEFORE UPDATE ON Coins BEGIN SELECT RAISE(ABORT, "
                                         "'the disk is full'); END")));
    CoinInput input;
    input.categoryRow = 2;
    input.year = QStringLiteral("2001");
    input.front = sideFromFile(halves(10, 10));
    QString rowId;
    const StoreResult r =
        edit ? CoinEditing::editCoin(*m_db, m_existing, input, true) : CoinEditing::addCoin(*m_db, input, &rowId);
    QVERIFY(!r.ok);
    QVERIFY(!r.notFound);
    // The database's message reaches the result. This shows why the save failed.
    QVERIFY2(r.message.contains(QStringLiteral("the disk is full")), qPrintable(r.message));
    // rowId stays empty when the add fails.
    QVERIFY(rowId.isEmpty());
    // Neither the add nor the edit left a trace: the coin is still 5/1950, with no new row.
    QCOMPARE(TestDatabases::column(*m_db, QStringLiteral("SELECT CatIndex || '/' || Year FROM Coins")),
             QStringList{"5/1950"});
}

void TestCoinEditing::loadReadsTheEditableColumns()
{
    const QString thumb = CoinPictures::thumbnailText(halves(30, 20));
    // Cost and Quantity are set as numbers and EstValue as an empty string. loadCoin() must give
    // all of them back as text.
    QVERIFY(m_db->execute(QStringLiteral("UPDATE Coins SET Cost = 12.5, EstValue = '', Grade = 'VF', Quantity = 3, "
                                         "PhotoFront = 1, PhotoFrontvc = ?, rowColor = '0,128,255' WHERE RowID = ?"),
                          {thumb, m_existing}));
    StoredCoin coin;
    QCOMPARE(CoinEditing::loadCoin(*m_db, m_existing, &coin), CoinEditing::LoadStatus::Found);
    QCOMPARE(coin.catIndex, QStringLiteral("5"));
    QCOMPARE(coin.year, QStringLiteral("1950"));
    QCOMPARE(coin.mint, QStringLiteral("D"));
    QCOMPARE(coin.quantity, QStringLiteral("3"));
    QCOMPARE(coin.grade, QStringLiteral("VF"));
    // The number 12.5 comes back as the text "12.5", not in the money format.
    QCOMPARE(coin.cost, QStringLiteral("12.5"));
    QCOMPARE(coin.estValue, QString());
    QCOMPARE(coin.comments, QStringLiteral("old"));
    QCOMPARE(coin.photoFront, QStringLiteral("1"));
    // PhotoBack was not touched here and reads "0" from the coin as init() added it.
    QCOMPARE(coin.photoBack, QStringLiteral("0"));
    QCOMPARE(coin.rowColor, QStringLiteral("0,128,255"));
    QCOMPARE(CoinPictures::readPicture(CoinPictures::pictureBytes(coin.photoFrontvc)).size(), QSize(30, 20));
}

void TestCoinEditing::loadTellsMissingFromFailed()
{
    StoredCoin coin;
    // A row id that matches nothing is Missing, not Failed.
    QCOMPARE(CoinEditing::loadCoin(*m_db, QStringLiteral("nobody"), &coin), CoinEditing::LoadStatus::Missing);
    QVERIFY(m_db->execute(QStringLiteral("DROP TABLE Coins")));
    QString message;
    // With the table gone the query itself fails, and the message says why.
    QCOMPARE(CoinEditing::loadCoin(*m_db, m_existing, &coin, &message), CoinEditing::LoadStatus::Failed);
    // The database's error names the missing Coins table.
    QVERIFY(message.contains(QStringLiteral("Coins")));
}

void TestCoinEditing::bigPictureRoundTrip()
{
    CoinInput input;
    input.categoryRow = 0;
    // Only the back is given, and it comes from a JPEG file.
    input.back = sideFromFile(halves(300, 200), "JPEG");
    QString rowId;
    QVERIFY(CoinEditing::addCoin(*m_db, input, &rowId).ok);
    // The stored full pictures, as the picture viewer decodes them.
    const auto stored = [this, &rowId](const QString &column) {
        const auto rs = CoinStore(*m_db).selectRow(CoinTables::Coins, rowId, {column});
        // The bytes are read back from the row the way the picture viewer gets them. "no row"
        // stands out when the row cannot be read.
        return rs && !rs->eof() ? CoinPictures::pictureBytes(rs->fieldBytes(column)) : QByteArray("no row");
    };
    QCOMPARE(stored(CoinColumns::pBigBack), input.back.fileBytes);
    // The front was never given. Its full picture decodes to empty bytes.
    QCOMPARE(stored(CoinColumns::pBigFront), QByteArray());
}

QTEST_MAIN(TestCoinEditing)
#include "tst_coinediting.moc"
