// PNG files of 16 bits a channel decoded straight to 8 bits, against Qt's
// own reading of the same file converted to 8 bits (the slow oracle); and
// pictures too large to be read, told in words with their size.
#include "app/ParallelWork.h"
#include "editor/CoinPictures.h"
#include "editor/PngFiles.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using TestPictures::DeepKind;

class TestLargePictures : public QObject {
    Q_OBJECT
private slots:
    void sixteenBitPngAsQtReadsIt_data();
    void sixteenBitPngAsQtReadsIt();
    void readScaledAsQtReadsIt_data();
    void readScaledAsQtReadsIt();
    void turnedByItsOrientation_data();
    void turnedByItsOrientation();
    void onlySixteenBitPngsTakeThisRoad_data();
    void onlySixteenBitPngsTakeThisRoad();
    void tooLargeInWords_data();
    void tooLargeInWords();
    void tooLargePictureSaysItsSize_data();
    void tooLargePictureSaysItsSize();
    void damagedFileSaysSo();
    void readAskedToStopGivesNothing();
};

namespace {

// The decoder's reading of the file at `size`, with the picture reader's
// rule of what is too large.
QImage decoded(const QByteArray &file, const QSize &size = QSize(), QString *reason = nullptr)
{
    const PngFiles::Decoded d = PngFiles::read(file, size, CoinPictures::tooLargeReason);
    if (reason)
        *reason = d.reason;
    return d.picture;
}

// What Qt's reader gives for the file, converted to 8 bits a channel.
QImage qtRead(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return CoinPictures::eightBitsAChannel(reader.read());
}

// The furthest apart two pictures of one format and size are: of every
// pixel, and of the opaque ones alone (where `wanted` has alpha 255 or
// none). -1 for both when their formats or sizes differ. Compared as
// non-premultiplied pixels, or as premultiplied ones (as they are drawn:
// the colour of a nearly transparent pixel of a scaled picture, averaged
// premultiplied, is only as exact as its alpha allows).
struct Apart {
    int any = -1;
    int opaque = -1;
    QString where;
};
Apart apart(const QImage &seen, const QImage &wanted, bool premultiplied = false)
{
    Apart result;
    if (seen.format() != wanted.format() || seen.size() != wanted.size())
        return result;
    result.any = result.opaque = 0;
    const QImage::Format compared = premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    const QImage a = seen.convertToFormat(compared);
    const QImage b = wanted.convertToFormat(compared);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int off = TestPictures::pixelApart(p, q);
            if (off > result.any) {
                result.any = off;
                result.where = QStringLiteral("(%1, %2): %3 where %4 was wanted")
                                   .arg(x)
                                   .arg(y)
                                   .arg(p, 8, 16, QLatin1Char('0'))
                                   .arg(q, 8, 16, QLatin1Char('0'));
            }
            if (qAlpha(q) == 255)
                result.opaque = std::max(result.opaque, off);
        }
    }
    return result;
}

const QList<QPair<const char *, DeepKind>> &kinds()
{
    static const QList<QPair<const char *, DeepKind>> all{{"grey", DeepKind::Grey},
                                                          {"grey, transparent colour", DeepKind::GreyTransparentColour},
                                                          {"grey and alpha", DeepKind::GreyAlpha},
                                                          {"RGB", DeepKind::Rgb},
                                                          {"RGB, transparent colour", DeepKind::RgbTransparentColour},
                                                          {"RGBA", DeepKind::Rgba}};
    return all;
}

// TestPictures::deepPng(), each file made once.
QByteArray madeOnce(const QSize &size, DeepKind kind, bool interlaced)
{
    static QHash<QString, QByteArray> made;
    const QString key =
        QStringLiteral("%1x%2 %3 %4").arg(size.width()).arg(size.height()).arg(int(kind)).arg(interlaced);
    if (!made.contains(key))
        made.insert(key, TestPictures::deepPng(size, kind, interlaced));
    return made.value(key);
}

// A PNG file whose header tells that size and depth, with no rows.
QByteArray headerOnly(const QSize &size, int bitDepth, int colourType)
{
    return TestPictures::pngFile(size, bitDepth, colourType, QByteArray());
}

// The file without its chunk of that type.
QByteArray withoutChunk(const QByteArray &file, const char *type)
{
    const qsizetype at = file.indexOf(type);
    if (at < 4)
        return file;
    const quint32 length = qFromBigEndian<quint32>(file.constData() + at - 4);
    return file.left(at - 4) + file.mid(at + 4 + qsizetype(length) + 4);
}

// What the file's pixels are. Qt 6.4 reads a 16-bit RGB file with a
// transparent colour with its channels out of place; its oracle is Qt's
// reading of the same file without the transparent colour, whose block
// (the bottom left quarter, where deepPng() puts it) is then transparent.
QImage oracle(const QByteArray &file, DeepKind kind)
{
    if (kind != DeepKind::RgbTransparentColour)
        return qtRead(file);
    QImage picture = qtRead(withoutChunk(file, "tRNS")).convertToFormat(QImage::Format_ARGB32);
    for (int y = picture.height() / 2; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 2; ++x)
            picture.setPixel(x, y, 0);
    return picture;
}

} // namespace

void TestLargePictures::sixteenBitPngAsQtReadsIt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<int>("format"); // QImage::Format
    for (const auto &[name, kind] : kinds()) {
        const bool alpha = kind != DeepKind::Grey && kind != DeepKind::Rgb;
        const QImage::Format format = alpha                    ? QImage::Format_ARGB32
                                      : kind == DeepKind::Grey ? QImage::Format_Grayscale8
                                                               : QImage::Format_RGB32;
        for (const bool interlaced : {false, true}) {
            for (const QSize &size : {QSize(1, 1), QSize(37, 23), QSize(160, 120)})
                QTest::addRow("%s, %s, %dx%d", name, interlaced ? "interlaced" : "not interlaced", size.width(),
                              size.height())
                    << int(kind) << size << interlaced << int(format);
        }
    }
}

// Every pixel within 3/255 of Qt's reading converted to 8 bits, and the
// opaque ones equal, in the format that conversion gives.
void TestLargePictures::sixteenBitPngAsQtReadsIt()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(bool, interlaced);
    QFETCH(int, format);
    const QByteArray file = TestPictures::deepPng(size, DeepKind(kind), interlaced);
    QVERIFY(!file.isEmpty());
    QVERIFY(TestPictures::pngHeader(file).startsWith(QStringLiteral("16-bit")));
    const QImage wanted = oracle(file, DeepKind(kind));
    QCOMPARE(int(wanted.format()), format);
    QString reason;
    const QImage seen = decoded(file, QSize(), &reason);
    QVERIFY2(!seen.isNull(), qPrintable(reason));
    QCOMPARE(int(seen.format()), format);
    const Apart off = apart(seen, wanted);
    QVERIFY2(off.any >= 0 && off.any <= 3, qPrintable(QStringLiteral("%1 off at %2").arg(off.any).arg(off.where)));
    QVERIFY2(off.opaque == 0, qPrintable(QStringLiteral("an opaque pixel %1 off").arg(off.opaque)));
    // The picture reader's own road takes it too.
    QCOMPARE(CoinPictures::readPicture(file), seen);
}

void TestLargePictures::readScaledAsQtReadsIt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("source");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<QSize>("size");
    const QSize small(160, 120), large(601, 433);
    for (const auto &[name, kind] : kinds()) {
        QTest::addRow("%s, to a thumbnail", name) << int(kind) << small << false << QSize(64, 48);
        QTest::addRow("%s, to 1 by 1", name) << int(kind) << small << false << QSize(1, 1);
        QTest::addRow("%s, at its own size", name) << int(kind) << small << false << small;
        QTest::addRow("%s, enlarged", name) << int(kind) << small << false << QSize(200, 130);
        // Reduced while decoded to twice the size asked for, then scaled.
        QTest::addRow("%s, large, to a thumbnail", name) << int(kind) << large << false << QSize(64, 48);
        QTest::addRow("%s, large, to 100 by 30", name) << int(kind) << large << false << QSize(100, 30);
        QTest::addRow("%s, large, to just under a quarter", name) << int(kind) << large << false << QSize(150, 108);
        QTest::addRow("%s, large, to a quarter", name) << int(kind) << large << false << QSize(151, 109);
        QTest::addRow("%s, large, interlaced, to a thumbnail", name) << int(kind) << large << true << QSize(64, 48);
    }
}

// Read at a size, as the thumbnail and the viewer read: as Qt's reading
// converted to 8 bits, then scaled.
void TestLargePictures::readScaledAsQtReadsIt()
{
    QFETCH(int, kind);
    QFETCH(QSize, source);
    QFETCH(bool, interlaced);
    QFETCH(QSize, size);
    const QByteArray file = madeOnce(source, DeepKind(kind), interlaced);
    const QImage wanted = CoinPictures::scaledPicture(oracle(file, DeepKind(kind)), size);
    const QImage seen = CoinPictures::readPicture(file, size);
    QCOMPARE(seen.size(), size);
    const Apart off = apart(seen, wanted, true);
    QVERIFY2(off.any >= 0 && off.any <= 3, qPrintable(QStringLiteral("%1 off at %2").arg(off.any).arg(off.where)));
}

void TestLargePictures::turnedByItsOrientation_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("size"); // asked for; invalid: its own
    for (int orientation = 1; orientation <= 8; ++orientation) {
        QTest::addRow("%d, at its own size", orientation) << orientation << QSize();
        QTest::addRow("%d, read at 15 by 20", orientation) << orientation << QSize(15, 20);
    }
}

// Turned upright by its EXIF orientation as the picture reader turns it
// (Qt 6.4's PNG reader leaves a PNG file's orientation unread). Read at 15
// by 20, the picture is averaged (premultiplied) while it is decoded, and
// compared as it is drawn, premultiplied, as readScaledAsQtReadsIt compares.
void TestLargePictures::turnedByItsOrientation()
{
    QFETCH(int, orientation);
    QFETCH(QSize, size);
    const QByteArray file = TestPictures::deepPng(QSize(40, 30), DeepKind::Rgba, false, 7, orientation);
    QVERIFY(file.contains("eXIf"));
    QImage wanted = qtRead(file);
    if (size.isValid())
        wanted = CoinPictures::scaledPicture(wanted, size);
    const QImage seen = CoinPictures::readPicture(file, size);
    const Apart off = apart(seen, wanted, size.isValid());
    QVERIFY2(off.any >= 0 && off.any <= 3, qPrintable(QStringLiteral("%1 off at %2").arg(off.any).arg(off.where)));
}

void TestLargePictures::onlySixteenBitPngsTakeThisRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("taken");
    const QByteArray deep = TestPictures::deepPng(QSize(4, 3), DeepKind::Rgb);
    QByteArray eight = deep;
    eight[24] = 8;
    // clang-format off
    QTest::newRow("16-bit PNG") << deep << true;
    QTest::newRow("its header alone") << deep.left(33) << true;
    QTest::newRow("8-bit PNG") << eight << false;
    QTest::newRow("cut inside the header") << deep.left(24) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("JPEG") << QByteArray::fromHex("ffd8ffe000104a464946") << false;
    // clang-format on
}

void TestLargePictures::onlySixteenBitPngsTakeThisRoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    QCOMPARE(PngFiles::isSixteenBit(bytes), taken);
}

void TestLargePictures::tooLargeInWords_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::addColumn<QString>("reason");
    const QString pixels =
        QStringLiteral("The picture is %1 (%2 megapixels), more than the 200 megapixels a picture may have");
    const QString memory =
        QStringLiteral("The picture is %1: read whole it would take %2 MB, more than the 800 MB a picture may take");
    // clang-format off
    QTest::newRow("nothing") << QSize(0, 0) << 4 << "";
    QTest::newRow("1 by 1") << QSize(1, 1) << 4 << "";
    QTest::newRow("200 megapixels") << QSize(20000, 10000) << 4 << "";
    QTest::newRow("200 megapixels, one row") << QSize(200000000, 1) << 1 << "";
    QTest::newRow("a pixel more") << QSize(200000001, 1) << 1 << pixels.arg(QStringLiteral("200000001 by 1 pixels"), QStringLiteral("200.000001"));
    QTest::newRow("ten pixels more") << QSize(200000010, 1) << 1 << pixels.arg(QStringLiteral("200000010 by 1 pixels"), QStringLiteral("200.00001"));
    QTest::newRow("a row more") << QSize(20000, 10001) << 4 << pixels.arg(QStringLiteral("20000 by 10001 pixels"), QStringLiteral("200.02"));
    QTest::newRow("grey, a row more") << QSize(20000, 10001) << 1 << pixels.arg(QStringLiteral("20000 by 10001 pixels"), QStringLiteral("200.02"));
    QTest::newRow("half a megapixel more") << QSize(20050, 10000) << 4 << pixels.arg(QStringLiteral("20050 by 10000 pixels"), QStringLiteral("200.5"));
    QTest::newRow("a tenth more") << QSize(20000, 11000) << 4 << pixels.arg(QStringLiteral("20000 by 11000 pixels"), QStringLiteral("220.0"));
    QTest::newRow("300 megapixels") << QSize(20000, 15000) << 4 << pixels.arg(QStringLiteral("20000 by 15000 pixels"), QStringLiteral("300.0"));
    QTest::newRow("widest") << QSize(2147483647, 1) << 1 << pixels.arg(QStringLiteral("2147483647 by 1 pixels"), QStringLiteral("2147.5"));
    QTest::newRow("largest") << QSize(2147483647, 2147483647) << 8 << pixels.arg(QStringLiteral("2147483647 by 2147483647 pixels"), QStringLiteral("4611686014132.4"));
    QTest::newRow("8 bytes a pixel, 800 MB") << QSize(10000, 10000) << 8 << "";
    QTest::newRow("8 bytes a pixel, a row more") << QSize(10000, 10001) << 8 << memory.arg(QStringLiteral("10000 by 10001 pixels")).arg(801);
    // clang-format on
}

void TestLargePictures::tooLargeInWords()
{
    QFETCH(QSize, size);
    QFETCH(int, bytesPerPixel);
    QFETCH(QString, reason);
    QCOMPARE(CoinPictures::tooLargeReason(size, bytesPerPixel), reason);
}

void TestLargePictures::tooLargePictureSaysItsSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QString words = QStringLiteral(
        "The picture is 20000 by 15000 pixels (300.0 megapixels), more than the 200 megapixels a picture may have");
    // clang-format off
    QTest::newRow("16-bit RGBA") << headerOnly(QSize(20000, 15000), 16, 6) << words;
    QTest::newRow("16-bit grey") << headerOnly(QSize(20000, 15000), 16, 0) << words;
    QTest::newRow("8-bit RGBA") << headerOnly(QSize(20000, 15000), 8, 6) << words;
    QTest::newRow("8-bit RGB") << headerOnly(QSize(20000, 15000), 8, 2) << words;
    // clang-format on
}

// A picture refused as too large says so with its size, not as the
// picture reader's "Unable to read image data".
void TestLargePictures::tooLargePictureSaysItsSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QCOMPARE(CoinPictures::pictureSize(bytes), QSize(20000, 15000));
    for (const QSize &size : {QSize(), QSize(64, 48)}) {
        QString why;
        QVERIFY(CoinPictures::readPicture(bytes, size, &why).isNull());
        QCOMPARE(why, reason);
    }
    QString why;
    QVERIFY(CoinPictures::makeThumbnail(bytes, &why).isNull());
    QCOMPARE(why, reason);
}

void TestLargePictures::damagedFileSaysSo()
{
    QByteArray file = TestPictures::deepPng(QSize(160, 120), DeepKind::Rgba);
    QString why;
    QVERIFY(decoded(file.left(file.size() / 2), QSize(), &why).isNull());
    QVERIFY2(why.startsWith(QStringLiteral("The picture's file is damaged (")), qPrintable(why));
    file[file.size() / 2] = char(file.at(file.size() / 2) ^ 0x55); // a wrong checksum of its data
    why.clear();
    QVERIFY(decoded(file, QSize(), &why).isNull());
    QVERIFY2(why.startsWith(QStringLiteral("The picture's file is damaged (")), qPrintable(why));
}

// A read in work that was asked to stop ends at once, with nothing.
void TestLargePictures::readAskedToStopGivesNothing()
{
    const QByteArray file = TestPictures::deepPng(QSize(64, 200), DeepKind::Rgb);
    QImage read;
    ParallelWork::Jobs jobs;
    jobs.runHere([&] { read = decoded(file); });
    QVERIFY(!read.isNull());
    jobs.stop();
    PngFiles::Decoded stopped;
    jobs.runHere([&] { stopped = PngFiles::read(file, QSize(), CoinPictures::tooLargeReason); });
    QVERIFY(stopped.picture.isNull());
    QVERIFY(stopped.reason.isEmpty());
    QVERIFY(!stopped.tooLarge);
    QString why = QStringLiteral("untouched");
    jobs.runHere([&] { read = CoinPictures::readPicture(file, QSize(), &why); });
    QVERIFY(read.isNull());
    QCOMPARE(why, QStringLiteral("untouched"));
    jobs.finish();
}

QTEST_GUILESS_MAIN(TestLargePictures)
#include "tst_largepictures.moc"
