/*
 * Points each XDG folder variable at a folder inside `work` that only the owner can use, and picks
 * Qt's offscreen platform when none is named.
 */
#include "BenchEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void BenchEnvironment::useTemporaryFolders(const QTemporaryDir &work)
{
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        // Each folder takes the variable's name in lower case, for example xdg_cache_home.
        const QString folder = work.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, QFile::encodeName(folder));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
