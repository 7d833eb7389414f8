/*
 * Formats a number by a picture mask in which '#' and '0' stand for digits, '.' starts the
 * decimals, ',' among integer digits turns on thousands grouping, '%' scales by 100 and a
 * backslash escapes the next character. On each call, format hands the mask to parse to get a
 * Mask, rounds the absolute value to the mask's most decimals, trims and pads it to the mask's
 * minimums, then joins sign, prefix, number and suffix.
 */
#include "charts/NumberMask.h"

#include <cmath>

namespace NumberMask {

namespace {

struct Mask {
    QString prefix;  // what stands before the first digit
    QString suffix;  // what stands after the last digit (and what stood between)
    int minInt = 0;  // integer digits always written ("0" placeholders and those after them)
    int minFrac = 0; // decimals always written
    int maxFrac = 0; // decimals at most
    bool grouping = false;
    bool percent = false;
};

// Text before the first digit becomes the prefix; text after a digit waits in between until the
// next digit or the end, then moves to the suffix. For "0.0#" this gives minInt 1, minFrac 1 and
// maxFrac 2.
Mask parse(const QString &mask)
{
    Mask m;
    enum class Part { Before, Integer, Fraction } part = Part::Before;
    bool sawRequired = false;
    QString between;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        const bool digit = c == QLatin1Char('#') || c == QLatin1Char('0');
        if (c == QLatin1Char('\\')) {
            // A trailing backslash with nothing after it ends the mask.
            if (++i >= mask.size())
                break;
            const QChar literal = mask.at(i);
            (part == Part::Before ? m.prefix : between) += literal;
            continue;
        }
        if (c == QLatin1Char('%')) {
            m.percent = true;
            (part == Part::Before ? m.prefix : between) += c;
            continue;
        }
        if (digit) {
            if (part == Part::Before)
                part = Part::Integer;
            if (part == Part::Integer) {
                if (c == QLatin1Char('0'))
                    sawRequired = true;
                if (sawRequired)
                    ++m.minInt;
            } else {
                ++m.maxFrac;
                // minFrac reaches up to the last '0', so "#0" in the decimals still forces two
                // decimals.
                if (c == QLatin1Char('0'))
                    m.minFrac = m.maxFrac;
            }
            // What stood between digits is written after the number.
            m.suffix += between;
            between.clear();
            continue;
        }
        // A second '.' is not special and is kept as literal text.
        if (c == QLatin1Char('.') && part != Part::Fraction) {
            part = Part::Fraction;
            continue;
        }
        // A ',' before any digit is kept in the prefix, and one in the decimals ends up in the
        // suffix.
        if (c == QLatin1Char(',') && part == Part::Integer) {
            m.grouping = true;
            continue;
        }
        if (part == Part::Before)
            m.prefix += c;
        else
            between += c;
    }
    m.suffix += between;
    return m;
}

} // namespace

QString format(double value, const QString &mask)
{
    // NaN and infinities skip the mask entirely.
    if (!std::isfinite(value))
        return QString::number(value);
    const Mask m = parse(mask);
    if (m.percent)
        value *= 100.0;

    const QString fixed = QString::number(std::fabs(value), 'f', m.maxFrac);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    QString integer = point < 0 ? fixed : fixed.left(point);
    QString fraction = point < 0 ? QString() : fixed.mid(point + 1);

    // Rounding happens first, then trailing zeros are cut back to minFrac: 2.5 with "0.0##" gives
    // "2.500", then "2.5".
    while (fraction.size() > m.minFrac && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    qsizetype lead = 0;
    while (lead < integer.size() && integer.at(lead) == QLatin1Char('0'))
        ++lead;
    integer.remove(0, lead);
    // Leading zeros are stripped and then refilled only up to minInt, so 0.4 with "#.#" is written
    // ".4".
    if (integer.size() < m.minInt)
        integer.prepend(QString(m.minInt - integer.size(), QLatin1Char('0')));
    if (m.grouping) {
        // A comma goes in every three digits from the right, so 1234567 becomes "1,234,567".
        for (qsizetype at = integer.size() - 3; at > 0; at -= 3)
            integer.insert(at, QLatin1Char(','));
    }

    QString number = integer;
    if (!fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    if (number.isEmpty())
        number = QStringLiteral("0");

    // A value that rounds to all zeros gets no minus, so -0.004 with "0.00" prints "0.00".
    bool zero = true;
    for (const QChar c : number)
        zero = zero && (c == QLatin1Char('0') || c == QLatin1Char('.') || c == QLatin1Char(','));
    const QString sign = value < 0 && !zero ? QStringLiteral("-") : QString();
    // The sign stands before the prefix, so -5 with "$0" gives "-$5".
    return sign + m.prefix + number + m.suffix;
}

} // namespace NumberMask
