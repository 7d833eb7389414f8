#pragma once
// The rules of the coin editor's fields, apart from any window: the checks
// of a coin before it is stored, the stored forms of money and row colour,
// the texts loaded for an edit, the typing rules of Mint, Grade, Cost and
// Value.
#include <optional>
#include <QColor>
#include <QString>
#include <utility>

namespace CoinEntry {

// The three checks of a coin, in order: a category row is chosen (row 0 or
// more), the Year's leading number lies from 0 to 3000, the Quantity's from 1
// to 32767. The message of the first that fails, or "" when all pass.
QString check(int categoryRow, const QString &year, const QString &quantity);

// Money as stored: the typed text with every "$" and "," removed.
QString MoneyText(const QString &typed);

// A row colour as stored: "r,g,b" in decimal ("255,255,255" for white).
QString RowColorText(const QColor &color);

// The stored row colour: white when the text is blank; otherwise the
// leading numbers of its first three comma-separated parts (each kept within
// 0 to 255). No value when the text has fewer than three parts.
std::optional<QColor> rowColorFromText(const QString &text);

// A number with the mask "-#.00": a minus sign for a negative number only,
// the whole part without grouping and without a leading zero, two decimals,
// rounded (12.5 -> "12.50", 0 -> ".00", 0.5 -> ".50", -3 -> "-3.00").
QString FormatMinusHashDot00(double value);

// The text an edit shows for a stored Cost or Value: the leading number of
// the text with every "$" and "," dropped (the rule of MoneyText), with the
// mask "-#.00"; an empty stored text stays empty (so an edit that does
// not touch the field leaves it so), and a number too large to hold is shown
// as stored.
QString MoneyEditText(const QString &stored);

// Cost and Value while typing: with the currency sign on, a text that is not
// empty and does not begin with "$" gets one in front, and the caret stays
// behind the same character. No value when nothing changes.
std::optional<std::pair<QString, int>> withDollarSign(const QString &text, int caret, bool useDollarSign);

// Mint and Grade while typing: a small letter a to z is typed as its
// capital; no value for any other key (it is typed as it is).
std::optional<QString> upperCaseKey(const QString &key);

} // namespace CoinEntry
