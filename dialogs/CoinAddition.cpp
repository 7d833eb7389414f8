#include "dialogs/CoinAddition.h"

#include "app/Module1.h"

#include <cmath>
#include <limits>
#include <QtNumeric>

namespace {

constexpr qint64 Largest = std::numeric_limits<qint64>::max();
constexpr qint64 Smallest = std::numeric_limits<qint64>::min();
constexpr double TwoTo63 = 9223372036854775808.0;

// count + whole, where whole is a whole number (or an infinity); saturated,
// with `beyond` set when the true sum lies outside the range of a count.
qint64 addWhole(qint64 count, double whole, bool &beyond)
{
    qint64 sum = 0;
    if (whole >= TwoTo63) {
        // Only a negative count can bring such a number back into range:
        // count + whole = (count + 2^63) + (whole - 2^63), both parts exact.
        if (count >= 0 || whole >= 2 * TwoTo63) {
            beyond = true;
            return Largest;
        }
        const qint64 a = qint64(whole - TwoTo63);
        const qint64 b = count + Largest + 1;
        if (qAddOverflow(a, b, &sum)) {
            beyond = true;
            return Largest;
        }
        return sum;
    }
    if (whole < -TwoTo63) {
        if (count < 0 || whole <= -2 * TwoTo63) {
            beyond = true;
            return Smallest;
        }
        const qint64 a = qint64(whole + TwoTo63);
        const qint64 b = count + Smallest;
        if (qAddOverflow(a, b, &sum)) {
            beyond = true;
            return Smallest;
        }
        return sum;
    }
    const qint64 w = qint64(whole);
    if (qAddOverflow(count, w, &sum)) {
        beyond = true;
        return w > 0 ? Largest : Smallest;
    }
    return sum;
}

} // namespace

namespace CoinAddition {

qint64 countOf(double number)
{
    if (std::isnan(number))
        return 0;
    if (number >= TwoTo63)
        return Largest;
    if (number < -TwoTo63)
        return Smallest;
    return qint64(number); // drops the fraction toward zero
}

qint64 countOfText(const QString &text)
{
    return countOf(Module1::Val(text));
}

qint64 add(qint64 count, const QString &typed)
{
    const double number = Module1::Val(typed);
    if (std::isnan(number))
        return count;
    // count + number = (count + whole) + fraction, with 0 <= fraction < 1.
    // Dropping the fraction of the sum toward zero keeps count + whole when
    // that is 0 or more, and moves a negative one up by 1.
    const double whole = std::floor(number);
    const bool hasFraction = std::isfinite(number) && number != whole;
    bool beyond = false;
    qint64 sum = addWhole(count, whole, beyond);
    if (hasFraction && sum < 0 && !beyond)
        sum += 1;
    return sum;
}

QString countText(qint64 count)
{
    return QString::number(count);
}

} // namespace CoinAddition
