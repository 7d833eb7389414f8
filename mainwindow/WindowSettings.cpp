/*
 * Reads and writes the main window's own entries in the settings file through an iniClass pointer
 * that may be null. Every getter goes through value(), which also hands back the length
 * GetPreference returns; a length of 0 is taken as nothing stored and gives the default. Every
 * setter goes through store(), which throws NilObjectException when no settings file was given.
 */
#include "mainwindow/WindowSettings.h"

#include "app/Errors.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/SettingsKeys.h"
#include "mainwindow/ListColumns.h"

QString WindowSettings::value(const SettingsKey &key, int *length) const
{
    QString value;
    int n = 0;
    // Without a settings file the value stays empty and the length 0, which every caller reads as
    // nothing stored.
    if (m_ini)
        n = m_ini->GetPreference(key, value);
    if (length)
        *length = n;
    return value;
}

void WindowSettings::store(const SettingsKey &key, const QString &value)
{
    if (!m_ini)
        throw NilObjectException(QStringLiteral("No settings file."), QStringLiteral("Window1"));
    m_ini->SetPreference(key, value);
}

bool WindowSettings::picturesShown() const
{
    int length = 0;
    const QString shown = value(SettingsKeys::ShowPictures, &length);
    // A stored "0" hides pictures and any other number, e.g. "2", shows them; an absent entry
    // shows them too.
    return length > 0 ? Module1::ClampInt(Module1::Val(shown)) != 0 : true;
}

void WindowSettings::storePicturesShown(bool shown)
{
    store(SettingsKeys::ShowPictures, shown ? QStringLiteral("1") : QStringLiteral("0"));
}

QString WindowSettings::collectionWidths() const
{
    int length = 0;
    const QString widths = value(SettingsKeys::ColumnWidths, &length);
    return length > 0 ? widths : ListColumns::DefaultCollectionWidths;
}

void WindowSettings::storeCollectionWidths(const QString &expressions)
{
    store(SettingsKeys::ColumnWidths, expressions);
}

QRect WindowSettings::placed(const QRect &frame, const QRect &screen, const QSize &largest) const
{
    // A stored window value, as a whole number; false when there is none.
    auto stored = [this](const SettingsKey &key, int *n) {
        int length = 0;
        *n = Module1::ClampInt(Module1::Val(value(key, &length)));
        return length > 0;
    };
    QRect placed = frame;
    int n = 0;
    // Top and left count only inside the screen: with a screen 1080 high, a stored top of 2000 is
    // ignored and the frame keeps its own top.
    if (stored(SettingsKeys::WindowTop, &n) && n >= 0 && n < screen.height())
        placed.moveTop(n);
    if (stored(SettingsKeys::WindowLeft, &n) && n >= 0 && n < screen.width())
        placed.moveLeft(n);
    // No wider or higher than a window can be (a larger stored value would
    // reach past the end of the coordinates).
    if (stored(SettingsKeys::WindowWidth, &n) && n >= 760)
        placed.setWidth(qMin(n, largest.width()));
    // Like the width: a stored height below 445 is ignored, and a larger one is cut to
    // largest.height().
    if (stored(SettingsKeys::WindowHeight, &n) && n >= 445)
        placed.setHeight(qMin(n, largest.height()));
    return placed;
}

void WindowSettings::storePlace(const QRect &frame)
{
    // Each value is its own entry, and placed() checks each one separately, so a missing entry
    // loses only that value.
    store(SettingsKeys::WindowTop, QString::number(frame.top()));
    store(SettingsKeys::WindowLeft, QString::number(frame.left()));
    store(SettingsKeys::WindowWidth, QString::number(frame.width()));
    store(SettingsKeys::WindowHeight, QString::number(frame.height()));
}
