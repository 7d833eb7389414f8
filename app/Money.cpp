/*
 * Drops dollar signs and commas, then reads the leading number: "$1,200.50" gives 1200.5.
 */
#include "app/Money.h"

#include "app/Module1.h"

QString Money::withoutSigns(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('$'));
    digits.remove(QLatin1Char(','));
    return digits;
}

double Money::amountOf(const QString &text)
{
    return Module1::Val(withoutSigns(text));
}
