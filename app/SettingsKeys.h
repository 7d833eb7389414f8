#pragma once
// The settings file's name, and every section and key the program reads or
// writes in it, named once.
#include <QString>

// A setting: its section and its key in that section.
struct SettingsKey {
    QString section;
    QString key;
};

namespace SettingsKeys {

// The settings file, in the settings folder.
inline const QString FileName = QStringLiteral("coin2.ini");

// The coin database that was open last.
inline const SettingsKey DatabasePath{QStringLiteral("Database"), QStringLiteral("Path")};

// The preferences: the alternate rows' colour ("RRGGBB") and whether
// amounts show a dollar sign ("1" or "0").
inline const SettingsKey AltGridColor{QStringLiteral("Color"), QStringLiteral("AltGrid")};
inline const SettingsKey UseDollarSign{QStringLiteral("Options"), QStringLiteral("UseDollarSign")};

// The main window: whether pictures are shown, the collection list's column
// widths and the window's place and size.
inline const SettingsKey ShowPictures{QStringLiteral("Pictures"), QStringLiteral("Show")};
inline const SettingsKey ColumnWidths{QStringLiteral("CoinList"), QStringLiteral("ColumnWidth")};
inline const SettingsKey WindowTop{QStringLiteral("Window"), QStringLiteral("Top")};
inline const SettingsKey WindowLeft{QStringLiteral("Window"), QStringLiteral("Left")};
inline const SettingsKey WindowWidth{QStringLiteral("Window"), QStringLiteral("Width")};
inline const SettingsKey WindowHeight{QStringLiteral("Window"), QStringLiteral("Height")};

// The coin editor's "Clear Values On Add" box.
inline const SettingsKey KeepValues{QStringLiteral("AddCoin"), QStringLiteral("KeepValues")};

} // namespace SettingsKeys
