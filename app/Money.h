#pragma once
// Money fields as the program stores and sums them: a cost or value is kept
// as typed less every "$" and every "," ("$1,200" is stored as "1200").
#include <QString>

namespace Money {

// The text with every "$" and every "," dropped; all else (blanks, signs,
// words) stays as it stands.
QString withoutSigns(const QString &text);

// The amount a money text stands for: the leading number (Module1::Val) of
// the text once its "$" and "," are dropped; 0 when there is none.
double amountOf(const QString &text);

} // namespace Money
