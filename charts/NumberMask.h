#pragma once
// Numbers written through a format mask, as the charts label their grid and
// values: "#" an optional digit, "0" a required digit, "," thousands
// grouping, "." the decimal point, "%" multiplies by 100 and writes "%",
// a backslash writes the next character as it stands.
#include <QString>

namespace NumberMask {

// The value written with the mask, rounded to the mask's decimals. Decimals
// beyond the required ones are dropped when they are zeros, and so is a
// point with no decimal after it ("#.##%": 0.3 gives "30%", 0.125 "12.5%").
// A value with no digit left to show is written "0" ("#.##%": 0 gives
// "0%"); a negative value that rounds to zero has no sign. Characters that
// are not part of the number keep their place before or after it; those
// between its digits follow it.
QString format(double value, const QString &mask);

} // namespace NumberMask
