#pragma once
// The decisions of start-up, kept apart from the windows so they can be tested.
#include <QColor>
#include <QString>

class iniClass;

namespace Startup {

enum class DatabaseStep {
    ShowChooser, // no usable path: let the user create or locate a database
    LockedDisk,  // the file exists but cannot be written
    Connect,     // connect to the stored file
};

DatabaseStep decideDatabase(const QString &storedPath);
// False for a file that cannot be written, or is marked read-only by its owner.
bool isWriteable(const QString &path);

QString settingsFolderName();   // "Tallomint"
QString settingsFolder();       // under the application-data folder
QString settingsFilePath();     // .../Tallomint/coin2.ini

QColor readAltGridColor(const iniClass &ini);
bool readUseDollarSign(const iniClass &ini);

extern const char *const LockedDiskMessage;
} // namespace Startup
