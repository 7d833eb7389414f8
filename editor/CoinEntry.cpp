#include "editor/CoinEntry.h"

#include "app/Module1.h"
#include "app/Money.h"

#include <cmath>
#include <limits>
#include <QStringList>

namespace CoinEntry {

QString check(int categoryRow, const QString &year, const QString &quantity)
{
    if (categoryRow < 0)
        return QStringLiteral("Please choose a category.");
    const double y = Module1::Val(year);
    if (!(y >= 0 && y <= 3000))
        return QStringLiteral("Please enter a year between 0 and 3000");
    const double q = Module1::Val(quantity);
    if (!(q >= 1 && q <= 32767))
        return QStringLiteral("Please enter a quantity between 1 and 32767.");
    return QString();
}

QString MoneyText(const QString &typed)
{
    return Money::withoutSigns(typed);
}

QString RowColorText(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

std::optional<QColor> rowColorFromText(const QString &text)
{
    const QString t = text.trimmed().isEmpty() ? QStringLiteral("255,255,255") : text;
    const QStringList parts = t.split(QLatin1Char(','));
    if (parts.size() < 3)
        return std::nullopt;
    auto part = [&parts](int i) {
        const double v = std::trunc(Module1::Val(parts.at(i)));
        return int(qBound(0.0, v, 255.0));
    };
    return QColor(part(0), part(1), part(2));
}

QString FormatMinusHashDot00(double value)
{
    // Rounded to cents first, so a value that rounds to zero has no sign.
    QString digits = QString::number(std::fabs(value), 'f', 2);
    const bool zero = digits == QLatin1String("0.00");
    if (digits.startsWith(QLatin1String("0.")))
        digits.remove(0, 1);
    return (value < 0 && !zero ? QStringLiteral("-") : QString()) + digits;
}

QString MoneyEditText(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    // Read by the rule the save applies: "1,200" and "$2,500" (kept so by
    // imports and older files) are 1200 and 2500, not 1 and 0.
    const double value = Money::amountOf(stored);
    // Val holds a number beyond a double at the largest one: such a text is
    // shown as stored rather than as hundreds of digits.
    if (!std::isfinite(value) || std::fabs(value) >= std::numeric_limits<double>::max())
        return stored;
    return FormatMinusHashDot00(value);
}

std::optional<std::pair<QString, int>> withDollarSign(const QString &text, int caret, bool useDollarSign)
{
    if (!useDollarSign || text.isEmpty() || text.startsWith(QLatin1Char('$')))
        return std::nullopt;
    return std::make_pair(QLatin1Char('$') + text, caret + 1);
}

std::optional<QString> upperCaseKey(const QString &key)
{
    if (key.isEmpty())
        return std::nullopt;
    const ushort code = key.at(0).unicode();
    if (code < 97 || code > 122)
        return std::nullopt;
    return key.toUpper();
}

} // namespace CoinEntry
