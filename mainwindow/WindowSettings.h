#pragma once
// The main window's own settings in the settings file: whether pictures are
// shown, the collection's column widths, and the window's place and size.
// No widgets: the window reads them when it opens and stores them when it
// closes.
#include <QRect>
#include <QSize>
#include <QString>

class iniClass;
struct SettingsKey;

class WindowSettings {
public:
    // The settings of `ini` (none: nothing is read, and storing throws).
    explicit WindowSettings(iniClass *ini) : m_ini(ini) {}

    // Whether pictures are shown; shown when nothing is stored.
    bool picturesShown() const;
    void storePicturesShown(bool shown);
    // The collection's width expressions; the defaults when none are stored.
    QString collectionWidths() const;
    void storeCollectionWidths(const QString &expressions);
    // The frame with the stored place and size: a place off the screen or a
    // size below 760 by 445 is not taken; a size is at most `largest`.
    QRect placed(const QRect &frame, const QRect &screen, const QSize &largest) const;
    void storePlace(const QRect &frame);

private:
    QString value(const SettingsKey &key, int *length = nullptr) const;
    void store(const SettingsKey &key, const QString &value);

    iniClass *m_ini;
};
