#pragma once
// The arithmetic of the coin-addition dialog: a count of coins (a signed
// 64-bit number) raised by a typed number. Results never wrap around: they
// stop at the largest or smallest count there is.
#include <QString>
#include <QtGlobal>

namespace CoinAddition {

// A number as a count: its fraction dropped (toward zero); beyond the range
// of a count, the largest or smallest count; not a number, 0.
qint64 countOf(double number);

// The count of a typed text: its leading decimal number (0 when there is
// none) as countOf gives it ("12.9" -> 12, "-2.5" -> -2, "" -> 0).
qint64 countOfText(const QString &text);

// The count plus the leading number of the typed text, the sum's fraction
// dropped toward zero: 10 + "2.7" -> 12, 10 + "-2.5" -> 7, 2 + "-5" -> -3.
// The sum is exact for every count, however large.
qint64 add(qint64 count, const QString &typed);

// The count as the dialogs show it: digits only, "-" in front when negative.
QString countText(qint64 count);

} // namespace CoinAddition
