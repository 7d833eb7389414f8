#include "app/Startup.h"

#include "app/Module1.h"
#include "app/iniClass.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace Startup {

const char *const LockedDiskMessage =
    "Tallomint can not run from a locked disk. Please copy to an unlocked disk and try again.\n"
    "Also, make sure that the coin database file is not marked as Locked/Read-Only.";

bool isWriteable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isWritable())
        return false;
    // A file its owner marked read-only counts as locked, also for a
    // user whose rights would let the write through.
    if (info.ownerId() == uint(geteuid()) && !(info.permissions() & QFileDevice::WriteOwner))
        return false;
    return true;
}

DatabaseStep decideDatabase(const QString &storedPath)
{
    if (storedPath.trimmed().isEmpty())
        return DatabaseStep::ShowChooser;
    const QFileInfo info(storedPath);
    if (!info.isAbsolute() || !info.exists())
        return DatabaseStep::ShowChooser;
    if (!isWriteable(storedPath))
        return DatabaseStep::LockedDisk;
    return DatabaseStep::Connect;
}

QString settingsFolderName() { return QStringLiteral("Tallomint"); }

QString settingsFolder() { return QDir(applicationDataFolder()).filePath(settingsFolderName()); }

QString settingsFilePath() { return QDir(settingsFolder()).filePath(QStringLiteral("coin2.ini")); }

QColor readAltGridColor(const iniClass &ini)
{
    QString value;
    if (ini.GetPreference(QStringLiteral("Color"), QStringLiteral("AltGrid"), value) > 0)
        return Module1::AltGridFromHex(value);
    return Module1::DefaultAltGridColor;
}

bool readUseDollarSign(const iniClass &ini)
{
    QString value;
    if (ini.GetPreference(QStringLiteral("Options"), QStringLiteral("UseDollarSign"), value) > 0)
        return Module1::Val(value) == 1;
    return true;
}

} // namespace Startup
