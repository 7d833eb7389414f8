#include "mainwindow/ListFormats.h"

#include "app/Module1.h"

#include <cmath>

namespace {

// Thousands grouping of a run of digits: "1234567" -> "1,234,567".
QString groupThousands(const QString &digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

const char *const kSearchTypeNames[] = {"Unknown", "Penny",       "Nickel", "Dime",
                                        "Quarter", "Half Dollar", "Dollar", "Other"};

} // namespace

QString MoneyDisplay(const QString &stored, bool dollarSign)
{
    const double v = Module1::Val(stored);
    // Two decimals, rounded; the sign is put back in front of the grouping.
    QString fixed = QString::number(std::fabs(v), 'f', 2);
    const int point = int(fixed.indexOf(QLatin1Char('.')));
    QString intPart = point < 0 ? fixed : fixed.left(point);
    const QString fraction = point < 0 ? QStringLiteral("00") : fixed.mid(point + 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    QString text = groupThousands(intPart) + QLatin1Char('.') + fraction;
    const bool zero = intPart == QLatin1String("0") && fraction == QLatin1String("00");
    if (v < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    if (dollarSign)
        text.prepend(QLatin1Char('$'));
    return text;
}

QString PercentDisplay(const QString &found, const QString &searched)
{
    const double f = std::trunc(Module1::Val(found));
    const double s = std::trunc(Module1::Val(searched));
    if (f == 0.0)
        return QStringLiteral("0%");
    if (s == 0.0)
        return QStringLiteral("0%"); // no finite share: shown as 0%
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
    const double k = std::trunc(Module1::Val(catIndexText));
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
