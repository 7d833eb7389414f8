/*
 * Generates a synthetic coin database for benchmarking. One generator with a fixed seed drives
 * every random choice, so the values depend on the order of the draws. Coin pictures are painted
 * with QPainter, encoded as JPEG and stored as base64 text in lines of 76 characters. build makes
 * a handful of pictures once, creates the file and its tables, then inserts the coins, a wish
 * list, search statistics and one group, all inside a single transaction that it commits at the
 * end. coinCount reopens a file and counts the rows of its Coins table.
 */
#include "BenchDatabase.h"

#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Module1.h"

#include <cmath>
#include <exception>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QVector>
#include <random>

namespace BenchDatabase {

namespace {

// One stream on stderr serves every message; Qt::endl flushes it, so progress appears as it
// happens.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// A fixed seed: the same N gives the same coins (apart from the RowIDs).
std::mt19937 &rng()
{
    // uniform, chance and pick all draw from this generator, so adding or reordering a draw
    // changes every coin after it.
    static std::mt19937 generator(20260117u);
    return generator;
}

int uniform(int low, int high)
{
    // Both bounds are included: uniform(1, 3) gives 1, 2 or 3.
    return std::uniform_int_distribution<int>(low, high)(rng());
}

bool chance(double p)
{
    // True with probability p: chance(0.25) holds about once in four calls.
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng()) < p;
}

template <typename T, size_t N>
const T &pick(const T (&items)[N])
{
    // The array size is known at compile time, so the index always runs from 0 to N-1.
    return items[size_t(uniform(0, int(N) - 1))];
}

const QColor Metals[] = {QColor(184, 115, 51), QColor(196, 196, 200), QColor(212, 175, 55), QColor(150, 150, 140),
                         QColor(170, 120, 80)};

// A coin seen from the front or the back: a disc with a rim and a device.
void paintCoin(QImage &image, int variant, bool back, int noise)
{
    // Uses its own generator, so painting draws nothing from the shared one and repeats exactly
    // for the same variant, side and width: variant 2, back, width 64 gives the seed 2*7919+13+64
    // = 15915.
    std::mt19937 local(uint32_t(variant * 7919 + (back ? 13 : 0) + image.width()));
    auto jitter = [&local](int range) { return std::uniform_int_distribution<int>(-range, range)(local); };

    image.fill(QColor(248 + jitter(4) / 2, 248 + jitter(4) / 2, 246));
    // The variant picks the metal cyclically: variant 7 gets Metals[2].
    const QColor metal = Metals[size_t(variant) % (sizeof(Metals) / sizeof(Metals[0]))];
    const qreal w = image.width();
    // The disc is inset by 6% on each side; at width 64 it starts at 3.84 and is 56.32 across.
    const QRectF disc(w * 0.06, w * 0.06, w * 0.88, w * 0.88);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(disc.center() - QPointF(w * 0.15, w * 0.15), w * 0.6);
    shine.setColorAt(0.0, metal.lighter(150));
    shine.setColorAt(0.7, metal);
    shine.setColorAt(1.0, metal.darker(160));
    p.setPen(QPen(metal.darker(200), w / 40.0));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(metal.darker(140), w / 64.0));
    p.drawEllipse(disc.adjusted(w * 0.06, w * 0.06, -w * 0.06, -w * 0.06));
    // The device: a profile (an ellipse) on the front, a star or a wreath on the back.
    p.setPen(QPen(metal.darker(180), w / 50.0));
    if (!back) {
        p.setBrush(metal.darker(115));
        p.drawEllipse(QRectF(w * (0.32 + jitter(3) / 100.0), w * 0.26, w * 0.34, w * 0.46));
    } else {
        QPainterPath star;
        // Stars have 5 to 8 points. The vertices alternate between the outer radius (even i) and
        // the inner radius (odd i), starting straight up. Variant 1 gives 6 points, so 12 vertices
        // 30 degrees apart.
        const int points = 5 + variant % 4;
        for (int i = 0; i < points * 2; ++i) {
            const qreal angle = M_PI * i / points - M_PI / 2;
            const qreal radius = (i % 2 ? 0.12 : 0.28) * w;
            const QPointF at(w / 2 + radius * std::cos(angle), w / 2 + radius * std::sin(angle));
            if (i == 0)
                star.moveTo(at);
            else
                star.lineTo(at);
        }
        star.closeSubpath();
        p.setBrush(metal.darker(125));
        p.drawPath(star);
    }
    p.end();
    // Wear and scratches: a little noise, more for a photograph.
    if (noise > 0) {
        for (int y = 0; y < image.height(); ++y) {
            // Reading a scan line as QRgb needs the 32-bit format the callers use. Each pixel gets
            // the same offset on all three channels, clamped to 0..255, so the noise changes
            // brightness, not hue.
            QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int d = jitter(noise);
                const QRgb c = line[x];
                line[x] =
                    qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255), qBound(0, qBlue(c) + d, 255));
            }
        }
    }
}

QByteArray jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save leaves the bytes empty.
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

QString thumbnailText(int variant, bool back)
{
    QImage image(64, 64, QImage::Format_RGB32);
    // Thumbnail noise runs from 6 to 10 by variant % 5.
    paintCoin(image, variant, back, 6 + variant % 5);
    return pictureText(jpeg(image, -1)); // the encoder's default quality, as the editor saves
}

// A full photograph of a coin whose JPEG file is close to 200 KB.
QString bigPictureText(int variant)
{
    const int target = 200 * 1024;
    QImage image(1000, 1000, QImage::Format_RGB32);
    paintCoin(image, variant, false, 18);
    int low = 5, high = 98;
    QByteArray best;
    // A binary search over quality 5..98 on the assumption that the file grows with quality: too
    // small raises low, otherwise high falls. The first try is quality 51. The closest size seen
    // is kept, not the last one tried.
    while (low <= high) {
        const int quality = (low + high) / 2;
        const QByteArray bytes = jpeg(image, quality);
        if (best.isEmpty() || std::abs(bytes.size() - target) < std::abs(best.size() - target))
            best = bytes;
        if (bytes.size() < target)
            low = quality + 1;
        else
            high = quality - 1;
    }
    return pictureText(best);
}

// The empty entry is drawn as often as any other, so about one coin in seven has no mint.
const char *const Mints[] = {"P", "D", "S", "O", "CC", "W", ""};
// The grades mix formats and include an empty one, so code that reads grades meets every shape.
const char *const Grades[] = {"MS-63", "MS-65", "MS-64", "MS-60", "MS-67", "MS-70", "AU-55", "AU-58",
                              "AU-50", "XF-40", "XF-45", "VF-20", "VF-30", "F-12",  "F-15",  "VG-8",
                              "G-4",   "AG-3",  "PR-69", "PF-65", "PO-1",  "",      "Unc",   "BU"};
// The phrases include apostrophes, a semicolon and a question mark.
const char *const Phrases[] = {"Nice luster",
                               "Light toning on the reverse",
                               "Grandpa's coin",
                               "Found in change",
                               "Don't clean!",
                               "Cleaned long ago, fine hairlines",
                               "From an original bank roll",
                               "Small rim ding at 3 o'clock",
                               "Holder's scratched, coin is fine",
                               "Full steps",
                               "Full bands",
                               "Struck through grease",
                               "Doubled die obverse?",
                               "Key date",
                               "Gift from Aunt May's estate",
                               "Ex O'Brien collection",
                               "Bought at the county fair coin show",
                               "Rainbow toning, very pretty",
                               "Weak strike on the eagle's breast",
                               "Certified; see the label",
                               "Needs a better holder",
                               "Trade it in when an upgrade turns up",
                               "Mint set coin",
                               "Dark but original surfaces",
                               "It's the one from the 1970s album"};
// Colours are stored as "r,g,b" text.
const char *const RowColors[] = {"255,200,200", "200,255,200", "255,255,180", "200,220,255", "230,200,255"};

QString comments()
{
    // A quarter of the coins get no comment.
    if (chance(0.25))
        return QString();
    QStringList parts;
    // The ternary only calls uniform when the 3% case fails. Nine joined phrases can run past 255
    // characters, so the cut below is really reached.
    const int count = chance(0.03) ? 9 : uniform(1, 3);
    for (int i = 0; i < count; ++i)
        parts << QString::fromUtf8(pick(Phrases));
    QString text = parts.join(QStringLiteral(". "));
    return text.left(255);
}

// A money text as the editor stores it: "12.5", "1450", "0.25".
QString money(double value)
{
    // Works in whole cents. 12.5 becomes 1250 cents, which is not a whole amount, so it is written
    // "12.50" and one zero is chopped to give "12.5". 1450 gives "1450", and 0.25 stays "0.25".
    const double cents = std::round(value * 100.0);
    if (std::fmod(cents, 100.0) == 0.0)
        return QString::number(qint64(cents / 100.0));
    QString text = QString::number(cents / 100.0, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

double randomCost()
{
    // Most coins are cheap, a few are dear.
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(rng());
    // Squaring r favours small costs, which range from e^-1.5 (about 0.22) to e^8.5 (about 4915);
    // r = 0.5 gives e^1, about 2.72.
    return std::exp(-1.5 + r * r * 10.0);
}

bool check(CoinDatabase &db, bool ok, const char *what)
{
    // Returns ok unchanged, so callers can write if (!check(...)) return false after logging.
    if (!ok)
        err() << "bench: " << what << ": " << db.errorMessage() << Qt::endl;
    return ok;
}

} // namespace

QString pictureText(const QByteArray &bytes)
{
    const QByteArray base64 = bytes.toBase64();
    QString text;
    // The space reserved counts one newline per 76 characters.
    text.reserve(int(base64.size() + base64.size() / 76 + 1));
    // 200 base64 characters become lines of 76, 76 and 48 joined by "\n", with no newline at the
    // end.
    for (qsizetype at = 0; at < base64.size(); at += 76) {
        if (at > 0)
            text += QLatin1Char('\n');
        text += QLatin1String(base64.constData() + at, int(qMin<qsizetype>(76, base64.size() - at)));
    }
    return text;
}

qint64 coinCount(const QString &path)
{
    CoinDatabase db(path);
    if (!db.connect(true))
        return -1;
    auto rs = db.select(QStringLiteral("SELECT count(*) FROM Coins"));
    // -1 also when the count query fails or returns no row.
    if (!rs || rs->eof())
        return -1;
    return rs->field(0).toLongLong();
}

bool build(const QString &path, int coins)
{
    QElapsedTimer clock;
    clock.start();
    err() << "bench: building " << coins << " coins in " << path << Qt::endl;

    // A handful of pictures, reused with a little variation.
    QVector<QString> fronts, backs, bigs;
    // Twelve thumbnail variants per side and four full pictures are made once and reused, so the
    // costly quality search runs only four times.
    for (int v = 0; v < 12; ++v) {
        fronts << thumbnailText(v, false);
        backs << thumbnailText(v, true);
    }
    for (int v = 0; v < 4; ++v)
        bigs << bigPictureText(v);
    err() << "bench: thumbnails of " << fronts.first().size() << "-" << backs.last().size()
          << " characters, full pictures of " << bigs.first().size() << " characters" << Qt::endl;

    CoinDatabase db(path);
    if (!check(db, db.createDatabaseFile(), "cannot create the database"))
        return false;
    try {
        CoinSchema::CreateNewDatabaseTables(db);
    } catch (const std::exception &e) {
        err() << "bench: cannot create the tables: " << e.what() << Qt::endl;
        return false;
    }

    DatabaseTransaction transaction(db);
    if (!check(db, transaction.isActive(), "cannot begin a transaction"))
        return false;
    // CatIndex draws start at 1 below, so index 0 is never used.
    const int lastCategory = int(Module1::gCoinTypes.size()) - 1; // 73
    for (int i = 0; i < coins; ++i) {
        const int variant = uniform(0, int(fronts.size()) - 1);
        const double cost = randomCost();
        // A braced list is evaluated left to right, so the random draws follow the field order;
        // RowID comes from CreateRowUID and not from the seeded generator.
        QList<QPair<QString, QVariant>> values{
            {QStringLiteral("RowID"), Module1::CreateRowUID()},
            {QStringLiteral("CatIndex"), uniform(1, lastCategory)},
            {QStringLiteral("Mint"), QString::fromLatin1(pick(Mints))},
            {QStringLiteral("Year"), uniform(1793, 2025)},
            {QStringLiteral("Cost"), money(cost)},
            {QStringLiteral("Comments"), comments()},
            {QStringLiteral("Quantity"), chance(0.7) ? 1 : uniform(2, 20)},
            {QStringLiteral("EstValue"), money(cost * std::uniform_real_distribution<double>(0.6, 3.5)(rng()))},
            {QStringLiteral("Grade"), QString::fromLatin1(pick(Grades))},
            {QStringLiteral("PhotoFront"), QStringLiteral("1")},
            {QStringLiteral("PhotoBack"), QStringLiteral("1")},
            {QStringLiteral("PhotoFrontvc"), fronts.at(variant)},
            {QStringLiteral("PhotoBackvc"), backs.at((variant + i % 3) % backs.size())},
            {QStringLiteral("RowColor"), chance(0.05) ? QString::fromLatin1(pick(RowColors)) : QString()},
        };
        // Coins 0, 10, 20 and so on each get a full picture, cycling through the four: i = 30
        // takes bigs[3] and i = 40 takes bigs[0].
        if (i % 10 == 0)
            values.append({QStringLiteral("pBigFront"), bigs.at((i / 10) % bigs.size())});
        if (!check(db, db.insertRecord(QStringLiteral("Coins"), values), "cannot insert a coin"))
            return false;
        if ((i + 1) % 10000 == 0)
            err() << "bench:   " << (i + 1) << " coins, " << clock.elapsed() / 1000.0 << " s" << Qt::endl;
    }

    // A wish list, some search statistics and a group, as a collector has them.
    const int wishes = qMax(10, coins / 200);
    for (int i = 0; i < wishes; ++i) {
        if (!check(
                db,
                db.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                             {QStringLiteral("CatIndex"), uniform(1, lastCategory)},
                                                             {QStringLiteral("Mint"), QString::fromLatin1(pick(Mints))},
                                                             {QStringLiteral("Year"), uniform(1793, 2025)},
                                                             {QStringLiteral("Comments"), comments()}}),
                "cannot insert a wish"))
            return false;
    }
    for (int i = 0; i < 25; ++i) {
        // Found is at most a twentieth of Searched: 5000 allows up to 250.
        const int searched = uniform(50, 5000);
        if (!check(db,
                   db.insertRecord(QStringLiteral("SearchStats"),
                                   {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                    {QStringLiteral("Description"), QStringLiteral("Bank box #%1").arg(i + 1)},
                                    {QStringLiteral("Searched"), searched},
                                    {QStringLiteral("Found"), uniform(0, searched / 20)},
                                    {QStringLiteral("CoinType"), uniform(0, 7)}}),
                   "cannot insert a search"))
            return false;
    }
    // arg(mark) fills every %1 first, then 15, 16 and 17 fill %2, %3 and %4, giving 14, 15, 16 and
    // 17, each followed by the mark.
    const QChar mark(0x00BB);
    if (!check(db,
               db.insertRecord(
                   QStringLiteral("Groupings"),
                   {{QStringLiteral("grpName"), QStringLiteral("Gold")},
                    {QStringLiteral("grpCats"), QStringLiteral("14%1%2%1%3%1%4%1").arg(mark).arg(15).arg(16).arg(17)}}),
               "cannot insert a group"))
        return false;

    // Every row goes in with this one commit; each earlier return leaves before it is reached.
    if (!check(db, transaction.commit(), "cannot commit"))
        return false;
    db.close();
    err() << "bench: built in " << clock.elapsed() / 1000.0 << " s" << Qt::endl;
    return true;
}

} // namespace BenchDatabase
