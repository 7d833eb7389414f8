#pragma once
// The texts the main list shows for stored values: money, the share of
// finds, category names and coin-type names. Plain functions of the core
// library.
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The leading decimal number of a stored money text with the mask
// "###,##0.00": "1234.5" -> "1,234.50", "" -> "0.00", "$5" -> "0.00",
// "1,234" -> "1.00"; with dollarSign a "$" in front ("$1,234.50", "$-5.00").
QString MoneyDisplay(const QString &stored, bool dollarSign);
// The same text for the UTF-8 bytes of a stored text, made into `out` (its
// storage kept where it is large enough).
void MoneyDisplayInto(QByteArrayView stored, bool dollarSign, QString &out);

// The share of finds with the mask "###.0##%" (found and searched are the
// leading numbers of the texts, truncated to whole numbers): "0%" when found
// is 0; also "0%" when searched is 0 (no finite share); else 1/3 "33.333%",
// 1/2 "50.0%", 1/1000 ".1%".
QString PercentDisplay(const QString &found, const QString &searched);

// The category name of a stored CatIndex text: element k of coinTypes, where
// k is the leading number with the fraction dropped; "Unknown" when k is
// above the last index or below 0.
QString CategoryName(const QString &catIndexText, const QStringList &coinTypes);

// Names of the SearchTypeIndex codes 0 to 6 ("Unknown" ... "Dollar"); ""
// for any other value.
QString SearchTypeIndex2Name(qint64 index);

// The name the search list paints for the text of its coin-type cell: the names of 0 to
// 6 and 7 "Other", when the leading number of the text equals one of them
// exactly ("" counts as 0); otherwise "" (nothing is drawn).
QString CoinTypePaintName(const QString &cellText);

// Module1::Val, read quickly for the plain number texts that numeric
// columns hold ("1450.0", "-3"); the same value as Val for every text.
double LeadingNumber(const QString &text);
