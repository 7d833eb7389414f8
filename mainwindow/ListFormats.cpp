#include "mainwindow/ListFormats.h"

#include "app/Module1.h"

#include <charconv>
#include <cmath>

namespace {

// Module1::Val for the plain number texts that numeric columns read as
// ("1450.0", "12.5", "-3", "7"), without QString::toDouble: that costs some
// microseconds a call, which a list of 100,000 coins with two money cells
// each cannot afford. The digits are read with std::from_chars, correctly
// rounded as toDouble reads them; any other text (blanks in front, "&h", an
// exponent, no digit at all, a very long text) goes to Val itself, so both
// give the same value for every text.
double leadingNumber(const QString &text)
{
    constexpr qsizetype MaxPlain = 40;
    const qsizetype n = text.size();
    if (n == 0)
        return 0.0;
    if (n > MaxPlain)
        return Module1::Val(text);
    const QChar *s = text.constData();
    const auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
    char digits[MaxPlain];
    int length = 0;
    bool any = false;
    qsizetype i = 0;
    const bool negative = s[0] == QLatin1Char('-');
    if (negative || s[0] == QLatin1Char('+'))
        ++i;
    for (; i < n && isDigit(s[i]); ++i, any = true)
        digits[length++] = char(s[i].unicode());
    if (i < n && s[i] == QLatin1Char('.')) {
        digits[length++] = '.';
        for (++i; i < n && isDigit(s[i]); ++i, any = true)
            digits[length++] = char(s[i].unicode());
    }
    if (!any || (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))))
        return Module1::Val(text);
    double value = 0.0;
    const std::from_chars_result read = std::from_chars(digits, digits + length, value);
    if (read.ec != std::errc() || read.ptr != digits + length)
        return Module1::Val(text);
    return negative ? -value : value;
}

// The money text of a stored number written plainly with at most two
// decimals ("1450.0", "12.5", "-3"), built from its digits: rounding the
// value of such a text to two decimals gives back the same digits. False
// for any other text. The characters are UTF-16 units or UTF-8 bytes: a
// plain number is ASCII in both.
template <typename Unit>
bool plainMoneyDisplay(const Unit *s, qsizetype n, bool dollarSign, QString &out)
{
    if (n == 0 || n > 24)
        return false;
    const auto isDigit = [](Unit c) { return c >= Unit('0') && c <= Unit('9'); };
    qsizetype i = 0;
    const bool negative = s[0] == Unit('-');
    if (negative || s[0] == Unit('+'))
        ++i;
    qsizetype intStart = i;
    while (i < n && isDigit(s[i]))
        ++i;
    const qsizetype intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < n && s[i] == Unit('.')) {
        fracStart = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        fracEnd = i;
    }
    const qsizetype fracDigits = fracEnd - fracStart;
    if (i != n || (intEnd == intStart && fracDigits == 0) || fracDigits > 2)
        return false;
    while (intStart < intEnd && s[intStart] == Unit('0'))
        ++intStart;
    // Below 10^12 a double is within 0.0002 of the text's value, so rounding
    // it to cents cannot move it off the text's own cents.
    const qsizetype intDigits = intEnd - intStart;
    if (intDigits > 12)
        return false;
    bool zero = intDigits == 0;
    for (qsizetype k = fracStart; k < fracEnd; ++k)
        zero = zero && s[k] == Unit('0');
    // Written into the room `out` already has: the text is at most 2 + 12 +
    // 3 + 3 units long.
    out.resize(2 + qMax<qsizetype>(intDigits, 1) + intDigits / 3 + 3);
    char16_t *at = reinterpret_cast<char16_t *>(out.data());
    char16_t *const start = at;
    if (dollarSign)
        *at++ = u'$';
    if (negative && !zero)
        *at++ = u'-';
    if (intDigits == 0)
        *at++ = u'0';
    for (qsizetype k = 0; k < intDigits; ++k) {
        if (k > 0 && (intDigits - k) % 3 == 0)
            *at++ = u',';
        *at++ = char16_t(s[intStart + k]);
    }
    *at++ = u'.';
    for (qsizetype k = 0; k < 2; ++k)
        *at++ = k < fracDigits ? char16_t(s[fracStart + k]) : u'0';
    out.truncate(at - start);
    return true;
}

const char *const kSearchTypeNames[] = {"Unknown", "Penny",       "Nickel", "Dime",
                                        "Quarter", "Half Dollar", "Dollar", "Other"};

} // namespace

QString MoneyDisplay(const QString &stored, bool dollarSign)
{
    // Money columns read as "1450.0" or "12.5": no number conversion needed.
    QString plain;
    if (plainMoneyDisplay(reinterpret_cast<const char16_t *>(stored.constData()), stored.size(), dollarSign, plain))
        return plain;
    const double v = leadingNumber(stored);
    // Two decimals, rounded; the sign is put back in front of the grouping.
    const QString fixed = QString::number(std::fabs(v), 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QStringView intPart = point < 0 ? QStringView(fixed) : QStringView(fixed).left(point);
    const QStringView fraction = point < 0 ? QStringView(u"00") : QStringView(fixed).mid(point + 1);
    if (intPart.isEmpty())
        intPart = u"0";
    const bool zero = intPart == u"0" && fraction == u"00";
    // Built in one piece: this runs twice for every row of the collection.
    QString text;
    text.reserve(2 + intPart.size() + intPart.size() / 3 + 1 + fraction.size());
    if (dollarSign)
        text += QLatin1Char('$');
    if (v < 0 && !zero)
        text += QLatin1Char('-');
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            text += QLatin1Char(',');
        text += intPart.at(i);
    }
    text += QLatin1Char('.');
    text += fraction;
    return text;
}

void MoneyDisplayInto(QByteArrayView stored, bool dollarSign, QString &out)
{
    if (!plainMoneyDisplay(stored.data(), stored.size(), dollarSign, out))
        out = MoneyDisplay(QString::fromUtf8(stored), dollarSign);
}

QString PercentDisplay(const QString &found, const QString &searched)
{
    const double f = std::trunc(leadingNumber(found));
    const double s = std::trunc(leadingNumber(searched));
    if (f == 0.0)
        return QStringLiteral("0%");
    if (s <= 0.0)
        return QStringLiteral("0%"); // no share of nothing, nor of a negative count
    const double percent = f / s * 100.0;
    QString fixed = QString::number(std::fabs(percent), 'f', 3);
    // "###.0##": one to three decimals, no leading "0" before the point.
    while (fixed.endsWith(QLatin1Char('0')) && !fixed.endsWith(QLatin1String(".0")))
        fixed.chop(1);
    if (fixed.startsWith(QLatin1String("0.")))
        fixed.remove(0, 1);
    const bool zero = fixed == QLatin1String(".0");
    if (percent < 0 && !zero)
        fixed.prepend(QLatin1Char('-'));
    return fixed + QLatin1Char('%');
}

QString CategoryName(const QString &catIndexText, const QStringList &coinTypes)
{
    const double k = std::trunc(leadingNumber(catIndexText));
    const double last = double(coinTypes.size()) - 1.0;
    if (k > last || k < 0.0)
        return QStringLiteral("Unknown");
    return coinTypes.at(qsizetype(k));
}

QString SearchTypeIndex2Name(qint64 index)
{
    if (index < 0 || index > 6)
        return QString();
    return QLatin1String(kSearchTypeNames[index]);
}

QString CoinTypePaintName(const QString &cellText)
{
    const double v = Module1::Val(cellText);
    for (int k = 0; k <= 7; ++k)
        if (v == double(k))
            return QLatin1String(kSearchTypeNames[k]);
    return QString();
}

double LeadingNumber(const QString &text)
{
    return leadingNumber(text);
}
