/*
 * Holds the program-wide globals with their start values, and the small helpers many windows
 * share: reaching the open database, making row keys, clearing white from pictures, removing a
 * file with retries, and reading and clamping numbers. Val is the one parser here: ReadsAsNumber
 * tells whether it will find digits, and AltGridFromHex reads stored colours through its
 * hexadecimal branch, in the form AltGridHex writes. ResetGlobals restores each global to the
 * value given here, so the two lists must change together.
 */
#include "app/Module1.h"

#include "app/Errors.h"
#include "app/Prompts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <limits>

namespace Module1 {

std::unique_ptr<CoinDatabase> CoinDB;
std::unique_ptr<iniClass> myINI;
QStringList gCoinTypes{QString()};
int gViewType = 0;
QColor AltGridColor = QColor(0, 0, 0);
bool UseDollarSign = false;
int AddEditMode = EditMode::None;
QString EditRowID;
WishHandOver MoveEntry;
qint64 EditCoinTypeIndex = 0;
qint64 EditCoinTypeValue = 0;
qint64 CoinAdder = 0;
QString gSep;
bool isOpeningFromAppOpen = false;
QList<std::shared_ptr<cPictThread>> mypThreads;
std::shared_ptr<cPictThread> pt;
QStringList UpdateTheseRows;

const QColor DefaultAltGridColor(239, 255, 239);

CoinDatabase &requireCoinDB(const QString &where)
{
    // Only a null pointer throws; a database object that is set but not connected is still
    // returned, unlike hasCoinDB.
    if (!CoinDB)
        throw NilObjectException(QStringLiteral("No coin database is open."), where);
    return *CoinDB;
}

bool hasCoinDB()
{
    return CoinDB && CoinDB->isConnected();
}

// Each value matches the definition above; a global added there needs its line here too.
void ResetGlobals()
{
    CoinDB.reset();
    myINI.reset();
    gCoinTypes = QStringList{QString()};
    gViewType = 0;
    AltGridColor = QColor(0, 0, 0);
    UseDollarSign = false;
    AddEditMode = EditMode::None;
    EditRowID.clear();
    MoveEntry = WishHandOver();
    EditCoinTypeIndex = 0;
    EditCoinTypeValue = 0;
    CoinAdder = 0;
    gSep.clear();
    isOpeningFromAppOpen = false;
    mypThreads.clear();
    pt.reset();
    UpdateTheseRows.clear();
}

void ShowMessageBox(const QString &text, int icon)
{
    Prompts::instance().messageBox(text, icon);
}

// Tracing it: " -.5" passes (sign, point, digit), while "+.", "e5" and "&h1F" fail, although Val
// reads the last as hexadecimal.
bool ReadsAsNumber(const QString &text)
{
    const QString t = text.trimmed();
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    if (i < t.size() && t.at(i) == QLatin1Char('.'))
        ++i;
    return i < t.size() && t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9');
}

QString CreateRowUID()
{
    // Seeded once per thread from the system; never re-seeded per call.
    thread_local QRandomGenerator generator = QRandomGenerator::securelySeeded();
    // Each character takes two draws: a kind (digit, capital, small letter,
    // one in three each), then one of that kind. The draws of a whole id are
    // made at once; each is scaled as QRandomGenerator::bounded scales it.
    constexpr int Length = 128;
    // 256 draws on the stack, two for each of the 128 characters.
    quint32 draws[2 * Length];
    generator.fillRange(draws);
    // Multiplying by n and keeping the top 32 bits maps 0..2^32-1 onto 0..n-1: a draw of
    // 0x80000000 with n = 10 gives 5.
    auto below = [](quint32 draw, quint32 n) { return quint32((quint64(draw) * n) >> 32); };
    QString id(Length, Qt::Uninitialized);
    QChar *out = id.data();
    for (int i = 0; i < Length; ++i) {
        // The even draw chooses the kind, the odd one the character within it.
        const quint32 pick = draws[2 * i + 1];
        switch (below(draws[2 * i], 3)) {
        case 0:
            out[i] = QChar(char16_t(u'0' + below(pick, 10)));
            break;
        case 1:
            out[i] = QChar(char16_t(u'A' + below(pick, 26)));
            break;
        default:
            out[i] = QChar(char16_t(u'a' + below(pick, 26)));
            break;
        }
    }
    return id;
}

QImage Transparent(const QImage &picture)
{
    if (picture.isNull())
        throw NilObjectException(QStringLiteral("No picture was given."), QStringLiteral("Module1.Transparent"));
    // Drawing onto a transparent ARGB32 image first brings a picture of any format to one pixel
    // layout, so the comparison below sees plain 32-bit values.
    QImage work(picture.size(), QImage::Format_ARGB32);
    work.fill(Qt::transparent);
    {
        QPainter painter(&work);
        painter.drawImage(0, 0, picture);
    }
    // Starts wholly transparent, so each pixel the loop skips stays transparent.
    QImage result(picture.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    for (int y = 0; y < work.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(work.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < work.width(); ++x) {
            // Only exact opaque white is dropped; near-white or partly transparent white pixels
            // are copied unchanged.
            if (in[x] != qRgba(255, 255, 255, 255))
                out[x] = in[x];
        }
    }
    return result;
}

void MacDeleteBug(const QString &file)
{
    if (file.isEmpty())
        throw NilObjectException(QStringLiteral("No file was given."), QStringLiteral("Module1.MacDeleteBug"));
    // The owner is given write permission before the first removal is tried.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::WriteOwner);
    QFile::remove(file);
    QElapsedTimer clock;
    clock.start();
    // 30 ticks of a sixtieth of a second.
    while (QFileInfo::exists(file) && clock.elapsed() <= 500) {
        // At most about a hundred further tries, one every 5 ms; the function returns either way,
        // so a caller that must know checks whether the file still exists.
        QFile::remove(file);
        QThread::msleep(5);
    }
}

double Val(const QString &text)
{
    const QString t = text.trimmed();
    // The prefix is matched in either case: "&H1F" and "&h1f" both give 31.
    if (t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        constexpr qulonglong Max = std::numeric_limits<qulonglong>::max();
        qulonglong n = 0;
        // Reading starts after the prefix and stops at the first character that is not a
        // hexadecimal digit: "&hFFzz" gives 255, "&h" alone 0.
        for (int i = 2; i < t.size(); ++i) {
            const char c = t.at(i).toLatin1();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            // More digits than 64 bits hold stay at the largest value.
            n = n > (Max - qulonglong(digit)) / 16 ? Max : n * 16 + qulonglong(digit);
        }
        // Above 2^53 the conversion to double rounds to the nearest value a double holds.
        return double(n);
    }
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))
        ++i;
    bool digits = false;
    // The check below 128 keeps only ASCII digits; isDigit alone would also accept the digits of
    // other scripts.
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    // Both ".5" and "5." read as numbers; "." or "-" alone has no digits and gives 0.
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    // An exponent belongs to the number only when digits follow it.
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < t.size() && (t.at(j) == QLatin1Char('-') || t.at(j) == QLatin1Char('+')))
            ++j;
        int k = j;
        while (k < t.size() && t.at(k).isDigit() && t.at(k).unicode() < 128)
            ++k;
        // Without digits after it the "e" is left out: "2e+x" reads 2, while "2e3" reads 2000.
        if (k > j)
            i = k;
    }
    // A number beyond the range of a double reads as the largest one.
    const double value = t.left(i).toDouble();
    if (std::isinf(value))
        return value < 0 ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
    return std::isnan(value) ? 0.0 : value;
}

int ClampInt(double value)
{
    if (std::isnan(value))
        return 0;
    // The ends of int are exact in a double, so these comparisons hold at the limits: 3e9 gives
    // the maximum, and -2.7 later truncates to -2.
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

qint64 ClampInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double beyond the range; -2^63 is its first value.
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    // Every value left lies strictly between -2^63 and 2^63, so the cast only truncates: -2.9
    // gives -2.
    return qint64(value);
}

QColor AltGridFromHex(const QString &hex)
{
    // Val gives at most 2^64 (2^64 - 1 rounded to a double), which no
    // unsigned 64-bit number holds: that end stays at the largest value.
    const double v = Val(QStringLiteral("&h") + hex);
    const qulonglong n = v >= 18446744073709551616.0 ? std::numeric_limits<qulonglong>::max() : qulonglong(v);
    // Only the low 24 bits count: "EFFFEF" gives 15728623, that is red 239, green 255, blue 239
    // (DefaultAltGridColor), and "1EFFFEF" gives the same colour; an empty text gives black.
    return QColor(int((n / 65536) & 0xFF), int((n / 256) & 0xFF), int(n & 0xFF));
}

QString AltGridHex(const QColor &color)
{
    const long n = long(color.red()) * 65536 + long(color.green()) * 256 + color.blue();
    // No leading zeros are written: black gives "0" and pure blue "FF", which AltGridFromHex reads
    // back as the same colours.
    return QString::number(n, 16).toUpper();
}

} // namespace Module1
