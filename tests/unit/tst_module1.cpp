// The shared routines of Module1: row keys, white made transparent, the
// leading-number rule, the stored row colour, and the reliable delete.
#include "app/Errors.h"
#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "mainwindow/Thumbnails.h"
#include "TestDatabases.h"

#include <limits>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Each slot pair named X_data and X is a data-driven test: QtTest runs X once for each row that
// X_data adds.
class TestModule1 : public QObject {
    Q_OBJECT
private slots:
    void rowUidHasTheFormOfAKey();
    void rowUidsAreEvenlySpread();

    void transparent_data();
    void transparent();
    void transparentKeepsEveryOtherPixelOfAProjectPicture_data();
    void transparentKeepsEveryOtherPixelOfAProjectPicture();
    void transparentOfNoPictureThrows();

    void val_data();
    void val();
    void clampInt_data();
    void clampInt();
    void altGridFromHexOfOverflowingText_data();
    void altGridFromHexOfOverflowingText();
    void altGridHexRoundTrip_data();
    void altGridHexRoundTrip();

    void macDeleteBugDeletes_data();
    void macDeleteBugDeletes();
    void macDeleteBugGivesUp();

    void resetGlobalsResetsEveryOne();
};

void TestModule1::rowUidHasTheFormOfAKey()
{
    // A row key must be exactly 128 characters, each an ASCII digit or letter.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Za-z]{128}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString id = Module1::CreateRowUID();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // Any duplicate among the 200 keys would leave the set smaller than 200.
    QCOMPARE(seen.size(), 200);
}

void TestModule1::rowUidsAreEvenlySpread()
{
    // The kind (digit, capital, small letter) is drawn first, each a third of
    // the time; then a character of that kind. So a given digit turns up
    // 1/30 of the time and a given letter 1/78.
    const int calls = 2000;
    QHash<QChar, int> counts;
    int digits = 0, capitals = 0, smalls = 0;
    for (int i = 0; i < calls; ++i) {
        for (const QChar c : Module1::CreateRowUID()) {
            ++counts[c];
            if (c.isDigit())
                ++digits;
            else if (c.isUpper())
                ++capitals;
            else
                ++smalls;
        }
    }
    // Counts the characters drawn: 2000 calls of 128 characters each give 256000.
    const double total = 128.0 * calls;
    // Each kind must take a third of all characters, within one percentage point. That is about
    // 85333 of 256000, give or take 2560.
    for (const int n : {digits, capitals, smalls})
        QVERIFY2(qAbs(n / total - 1.0 / 3) < 0.01, qPrintable(QStringLiteral("kind share %1").arg(n / total)));
    // All 62 possible characters (10 digits, 26 capitals, 26 small letters) must appear at least
    // once.
    QCOMPARE(counts.size(), 62);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Worked example: a digit should appear 256000/30, about 8533 times, and a letter
        // 256000/78, about 3282 times. Each count must lie within 10 percent of its figure.
        const double expected = total / (it.key().isDigit() ? 30 : 78);
        QVERIFY2(
            qAbs(it.value() - expected) < 0.1 * expected,
            qPrintable(QStringLiteral("'%1' %2 times, about %3 expected").arg(it.key()).arg(it.value()).arg(expected)));
    }
}

namespace {
// Builds a 20 by 10 opaque white picture with a 4 by 4 black square at x 5 to 8, y 2 to 5. It also
// sets two nearly white corner pixels to show that only exact white is made transparent.
QImage whiteWithBlackMark()
{
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 5; x < 9; ++x)
        for (int y = 2; y < 6; ++y)
            image.setPixel(x, y, qRgb(0, 0, 0));
    // Each channel is 254, one short of white, so this pixel must stay opaque.
    image.setPixel(0, 9, qRgb(254, 254, 254));
    image.setPixel(19, 0, qRgb(255, 255, 254));
    return image;
}
} // namespace

void TestModule1::transparent_data()
{
    QTest::addColumn<QImage>("source");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("expected"); // ARGB of the result there

    const QImage marked = whiteWithBlackMark();
    // clang-format off
    QTest::newRow("white background") << marked << QPoint(0, 0) << qRgba(0, 0, 0, 0);
    QTest::newRow("white background, far corner") << marked << QPoint(19, 9) << qRgba(0, 0, 0, 0);
    QTest::newRow("black mark stays opaque") << marked << QPoint(6, 3) << qRgba(0, 0, 0, 255);
    QTest::newRow("254 stays opaque") << marked << QPoint(0, 9) << qRgba(254, 254, 254, 255);
    QTest::newRow("one channel below white stays") << marked << QPoint(19, 0) << qRgba(255, 255, 254, 255);
    // clang-format on

    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::white);
    // The smallest possible picture, all white, must become fully transparent.
    QTest::newRow("1x1 white") << one << QPoint(0, 0) << qRgba(0, 0, 0, 0);

    // A picture that already has alpha. Pixel 1 is white with alpha 0 and must stay transparent,
    // not come back opaque.
    QImage halfWhite(2, 1, QImage::Format_ARGB32);
    halfWhite.setPixel(0, 0, qRgba(255, 255, 255, 255));
    halfWhite.setPixel(1, 0, qRgba(255, 255, 255, 0));
    QTest::newRow("see-through white stays see-through") << halfWhite << QPoint(1, 0) << qRgba(0, 0, 0, 0);
}

void TestModule1::transparent()
{
    QFETCH(QImage, source);
    QFETCH(QPoint, at);
    QFETCH(QRgb, expected);
    // A deep copy is taken before the call, so the final compare shows that Transparent left its
    // argument unchanged.
    const QImage before = source.copy();
    const QImage result = Module1::Transparent(source);
    QCOMPARE(result.size(), source.size());
    // The result must carry alpha even when the source is RGB32, which has none.
    QVERIFY(result.hasAlphaChannel());
    const QRgb got = result.pixel(at);
    QCOMPARE(qAlpha(got), qAlpha(expected));
    // The colour of a fully transparent pixel is not checked, only that it can be seen through.
    if (qAlpha(expected) > 0)
        QCOMPARE(got, expected);
    QCOMPARE(source, before);
}

void TestModule1::transparentKeepsEveryOtherPixelOfAProjectPicture_data()
{
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("aboutpic") << "aboutpic";
    QTest::newRow("logo") << "QuorvaleLogo2x1";
    QTest::newRow("button") << "Coinbutton16";
    // clang-format on
}

void TestModule1::transparentKeepsEveryOtherPixelOfAProjectPicture()
{
    QFETCH(QString, name);
    const QImage &picture = ProjectPictures::picture(name);
    QVERIFY(!picture.isNull());
    // The palette picture goes straight into Transparent, so the function must handle Indexed8
    // input and not only 32-bit input.
    QCOMPARE(picture.format(), QImage::Format_Indexed8); // kept as the palette picture it is stored as
    // A 32-bit copy used only as the reference to compare each pixel of the result against.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const QImage result = Module1::Transparent(picture);
    QCOMPARE(result.size(), picture.size());
    int whites = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb in = source.pixel(x, y);
            const QRgb out = result.pixel(x, y);
            // There are three cases. Opaque white must become fully transparent. Any other opaque
            // pixel must come through unchanged. A partly transparent pixel may differ in alpha by
            // at most one step.
            if (in == qRgba(255, 255, 255, 255)) {
                ++whites;
                QCOMPARE(qAlpha(out), 0);
            } else if (qAlpha(in) == 255) {
                QCOMPARE(out, in);
            } else {
                QVERIFY(qAbs(qAlpha(out) - qAlpha(in)) <= 1);
            }
        }
    }
    // With no white pixel at all, the loop would prove nothing about white being made transparent.
    QVERIFY2(whites > 0, "the picture has a white background to make transparent");
    // The kept picture itself is not changed.
    QCOMPARE(ProjectPictures::picture(name).convertToFormat(QImage::Format_ARGB32), source);
}

void TestModule1::transparentOfNoPictureThrows()
{
    // An empty picture is reported by a thrown exception, not by an empty result.
    QVERIFY_THROWS_EXCEPTION(NilObjectException, Module1::Transparent(QImage()));
}

void TestModule1::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // clang-format off
    QTest::newRow("integer") << "1909" << 1909.0;
    QTest::newRow("decimal") << "12.50" << 12.5;
    QTest::newRow("leading number") << "12abc" << 12.0;
    QTest::newRow("negative with tail") << "-3.5x" << -3.5;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("leading blanks") << "  42 coins" << 42.0;
    QTest::newRow("fraction only") << ".25" << 0.25;
    // A comma ends the number, so "1,000" gives 1.
    QTest::newRow("thousands comma stops") << "1,000" << 1.0;
    QTest::newRow("exponent") << "2e3" << 2000.0;
    // An 'e' with no digits after it is not an exponent, so "2eagle" gives 2.
    QTest::newRow("e without digits") << "2eagle" << 2.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("sign only") << "-" << 0.0;
    // The &h or &H prefix reads hex digits up to the first character that is not one. For example,
    // "&h1g" gives 1.
    QTest::newRow("hex") << "&hFF" << 255.0;
    QTest::newRow("hex small letters") << "&Hc0ffee" << double(0xc0ffee);
    QTest::newRow("hex stops at non-digit") << "&h1g" << 1.0;
    QTest::newRow("hex without digits") << "&hzz" << 0.0;
    // Anything before the number other than blanks or a sign gives 0.
    QTest::newRow("money sign is no number") << "$12" << 0.0;
    // clang-format on
    // Numbers too large for their type are clamped, never undefined.
    const double maxDouble = std::numeric_limits<double>::max();
    // This is exactly 2^64. It is also the double nearest to 2^64 - 1, which is why the sixteen-F
    // row expects it.
    const double twoTo64 = 18446744073709551616.0;
    // clang-format off
    QTest::newRow("20 digits") << "12345678901234567890" << 12345678901234567890.0;
    QTest::newRow("1e308") << "1e308" << 1e308;
    // A value past the largest double clamps to that double instead of becoming infinity.
    QTest::newRow("1e309 is clamped") << "1e309" << maxDouble;
    QTest::newRow("-1e309 is clamped") << "-1e309" << -maxDouble;
    QTest::newRow("400 digits are clamped") << QString(400, QLatin1Char('9')) << maxDouble;
    // A value too small to represent gives 0.
    QTest::newRow("1e-400 is 0") << "1e-400" << 0.0;
    QTest::newRow("16 hex digits") << "&hFFFFFFFFFFFFFFFF" << twoTo64; // 2^64 - 1 as a double
    // Hex values wider than 64 bits clamp to 2^64 rather than wrapping around.
    QTest::newRow("20 hex digits are clamped") << "&hFFFFFFFFFFFFFFFFFFFF" << twoTo64;
    QTest::newRow("hex 2^80 is clamped") << "&h100000000000000000000" << twoTo64;
    // 2^63 still fits in 64 unsigned bits, so it comes back exactly.
    QTest::newRow("hex 2^63") << "&h8000000000000000" << 9223372036854775808.0;
    // clang-format on
}

// Both conversions truncate toward zero and clamp to the range of the target type. NaN gives 0.
void TestModule1::clampInt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("asInt");
    QTest::addColumn<qint64>("asInt64");
    const int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();
    const qint64 longMax = std::numeric_limits<qint64>::max(), longMin = std::numeric_limits<qint64>::min();
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    QTest::newRow("0") << 0.0 << 0 << qint64(0);
    QTest::newRow("truncated toward zero") << 2.9 << 2 << qint64(2);
    QTest::newRow("negative truncated toward zero") << -2.9 << -2 << qint64(-2);
    QTest::newRow("int max") << 2147483647.0 << intMax << qint64(intMax);
    QTest::newRow("just below int max") << 2147483646.9 << 2147483646 << qint64(2147483646);
    // 2^31 is one past the int maximum. The int result clamps, while the 64-bit result keeps the
    // value.
    QTest::newRow("past int max") << 2147483648.0 << intMax << qint64(2147483648LL);
    QTest::newRow("int min") << -2147483648.0 << intMin << qint64(intMin);
    QTest::newRow("past int min") << -2147483649.5 << intMin << qint64(-2147483649LL);
    // 2^63 is one past the qint64 maximum and clamps. -2^63 is exactly the qint64 minimum.
    QTest::newRow("2^63") << 9223372036854775808.0 << intMax << longMax;
    QTest::newRow("-2^63") << -9223372036854775808.0 << intMin << longMin;
    // The largest double below 2^63 still converts exactly, without clamping.
    QTest::newRow("largest below 2^63") << 9223372036854774784.0 << intMax << qint64(9223372036854774784LL);
    QTest::newRow("1e308") << 1e308 << intMax << longMax;
    QTest::newRow("-1e308") << -1e308 << intMin << longMin;
    QTest::newRow("infinity") << inf << intMax << longMax;
    QTest::newRow("minus infinity") << -inf << intMin << longMin;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0 << qint64(0);
    // clang-format on
}

void TestModule1::clampInt()
{
    QFETCH(double, value);
    QFETCH(int, asInt);
    QFETCH(qint64, asInt64);
    QCOMPARE(Module1::ClampInt(value), asInt);
    QCOMPARE(Module1::ClampInt64(value), asInt64);
}

// AltGridFromHex keeps only the low 24 bits as red, green and blue. For example, "7A0B0C0D" drops
// the 7A and gives 0B, 0C, 0D.
void TestModule1::altGridFromHexOfOverflowingText_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QColor>("color");
    // clang-format off
    QTest::newRow("six digits") << "C0FFEE" << QColor(0xc0, 0xff, 0xee);
    QTest::newRow("only the low 24 bits") << "7A0B0C0D" << QColor(0x0b, 0x0c, 0x0d);
    QTest::newRow("13 digits, still exact") << "10000000B0C0D" << QColor(0x0b, 0x0c, 0x0d);
    // Text too large for 64 bits gives the largest value. Its low 24 bits are all ones, which is
    // white.
    QTest::newRow("20 digits: the largest value") << "FFFFFFFFFFFFFFFFFFFF" << QColor(255, 255, 255);
    QTest::newRow("2^80: the largest value") << "100000000000000000000" << QColor(255, 255, 255);
    // clang-format on
}

void TestModule1::altGridFromHexOfOverflowingText()
{
    QFETCH(QString, hex);
    QFETCH(QColor, color);
    QCOMPARE(Module1::AltGridFromHex(hex).rgba(), color.rgba());
}

void TestModule1::val()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(Module1::Val(text), expected);
}

void TestModule1::altGridHexRoundTrip_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("hex");
    // clang-format off
    QTest::newRow("default") << QColor(239, 255, 239) << "EFFFEF";
    // AltGridHex writes the colour as RRGGBB in capital hex with no leading zeros. So blue alone
    // is "FF" and black is "0".
    QTest::newRow("blue has no leading zeros") << QColor(0, 0, 255) << "FF";
    QTest::newRow("green") << QColor(0, 16, 0) << "1000";
    QTest::newRow("black") << QColor(0, 0, 0) << "0";
    QTest::newRow("white") << QColor(255, 255, 255) << "FFFFFF";
    // (1, 2, 3) becomes 0x010203. With the leading zero dropped, that is "10203".
    QTest::newRow("mixed") << QColor(1, 2, 3) << "10203";
    // clang-format on
}

void TestModule1::altGridHexRoundTrip()
{
    QFETCH(QColor, color);
    QFETCH(QString, hex);
    QCOMPARE(Module1::AltGridHex(color), hex);
    // Reading the hex back must give the same colour, so a stored setting survives a save and
    // load.
    QCOMPARE(Module1::AltGridFromHex(hex).rgba(), color.rgba());
}

// Covers a plain file, a name starting with a dot, and a file without write permission.
void TestModule1::macDeleteBugDeletes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("readOnly");
    // clang-format off
    QTest::newRow("plain file") << "picture.jpg" << false;
    QTest::newRow("hidden file") << ".picture.jpg" << false;
    QTest::newRow("read-only file") << "locked.png" << true;
    // clang-format on
}

void TestModule1::macDeleteBugDeletes()
{
    QFETCH(QString, name);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("picture bytes");
    file.close();
    if (readOnly)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
    Module1::MacDeleteBug(path);
    QVERIFY(!QFileInfo::exists(path));
}

void TestModule1::macDeleteBugGivesUp()
{
    // A folder with something in it cannot be deleted as a file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    // It returns, leaving what it cannot delete in place.
    Module1::MacDeleteBug(path);
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(QFileInfo::exists(path + QStringLiteral("/inside")));
    // A null path throws rather than being silently ignored.
    QVERIFY_THROWS_EXCEPTION(NilObjectException, Module1::MacDeleteBug(QString()));
}

void TestModule1::resetGlobalsResetsEveryOne()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("coins.rdb"));
    TestDatabases::make(path, TestDatabases::Form::Current);
    // Every global away from its starting value.
    Module1::CoinDB = std::make_unique<CoinDatabase>(path);
    Module1::myINI = std::make_unique<iniClass>();
    Module1::gCoinTypes = QStringList{QString(), QStringLiteral("Cents")};
    Module1::gViewType = ViewType::Searches;
    Module1::AltGridColor = QColor(1, 2, 3);
    Module1::UseDollarSign = true;
    Module1::AddEditMode = 2;
    Module1::EditRowID = QStringLiteral("row");
    Module1::MoveEntry = {3, QStringLiteral("1909"), QStringLiteral("D"), QStringLiteral("x")};
    Module1::EditCoinTypeIndex = std::numeric_limits<qint64>::max();
    Module1::EditCoinTypeValue = -1;
    Module1::CoinAdder = std::numeric_limits<qint64>::min();
    Module1::gSep = QStringLiteral("/");
    Module1::isOpeningFromAppOpen = true;
    // The test keeps its own reference, so use_count at the end shows whether the globals released
    // theirs.
    auto loader = std::make_shared<cPictThread>();
    loader->myRow_ID = QStringLiteral("row");
    Module1::mypThreads.append(loader);
    Module1::pt = loader;
    Module1::UpdateTheseRows = QStringList{QStringLiteral("row")};

    Module1::ResetGlobals();

    QVERIFY(!Module1::CoinDB);
    QVERIFY(!Module1::myINI);
    // After the reset, gCoinTypes holds one null string. It is not an empty list.
    QCOMPARE(Module1::gCoinTypes, QStringList{QString()});
    QCOMPARE(Module1::gViewType, 0);
    QCOMPARE(Module1::AltGridColor, QColor(0, 0, 0));
    QCOMPARE(Module1::UseDollarSign, false);
    QCOMPARE(Module1::AddEditMode, 0);
    QVERIFY(Module1::EditRowID.isEmpty());
    // The reset sets categoryRow to -1, not 0.
    QCOMPARE(Module1::MoveEntry.categoryRow, -1);
    QVERIFY(Module1::MoveEntry.year.isEmpty() && Module1::MoveEntry.mint.isEmpty());
    QVERIFY(Module1::MoveEntry.comments.isEmpty());
    QCOMPARE(Module1::EditCoinTypeIndex, qint64(0));
    QCOMPARE(Module1::EditCoinTypeValue, qint64(0));
    QCOMPARE(Module1::CoinAdder, qint64(0));
    QVERIFY(Module1::gSep.isEmpty());
    QCOMPARE(Module1::isOpeningFromAppOpen, false);
    QVERIFY(Module1::mypThreads.isEmpty());
    QVERIFY(!Module1::pt);
    QVERIFY(Module1::UpdateTheseRows.isEmpty());
    // A count of 1 means both mypThreads and pt released the loader, leaving only this local.
    QCOMPARE(loader.use_count(), 1L); // the queue let go of its loader
}

QTEST_GUILESS_MAIN(TestModule1)
#include "tst_module1.moc"
