#pragma once
// The program's built-in pictures, loaded by name from the resources on
// first use and kept for the rest of the run.
#include <QImage>
#include <QString>

namespace ProjectPictures {
// The kept picture of that name; a null image when the resources hold none
// (the next call then tries again).
const QImage &picture(const QString &name);

inline const QImage &tbarcoin()
{
    return picture(QStringLiteral("tbarcoin"));
}
inline const QImage &tbarnote()
{
    return picture(QStringLiteral("tbarnote"));
}
inline const QImage &search()
{
    return picture(QStringLiteral("search"));
}
inline const QImage &search16b()
{
    return picture(QStringLiteral("search16b"));
}
inline const QImage &NA()
{
    return picture(QStringLiteral("NA"));
}
inline const QImage &chartbutton16()
{
    return picture(QStringLiteral("chartbutton16"));
}
inline const QImage &Coinbutton16()
{
    return picture(QStringLiteral("Coinbutton16"));
}
inline const QImage &AddCoinbutton16()
{
    return picture(QStringLiteral("AddCoinbutton16"));
}
inline const QImage &aboutpic()
{
    return picture(QStringLiteral("aboutpic"));
}
inline const QImage &QuorvaleLogo2x1()
{
    return picture(QStringLiteral("QuorvaleLogo2x1"));
}
} // namespace ProjectPictures
