#include "app/HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifndef TALLOMINT_INSTALLED_HELP
#define TALLOMINT_INSTALLED_HELP "../share/tallomint/help"
#endif

namespace HelpFile {

QString find(const QString &programFolder)
{
    const QDir folder(programFolder);
    const QStringList candidates{
        QDir::cleanPath(folder.filePath(QStringLiteral("help/index.html"))),
        QDir::cleanPath(folder.filePath(QStringLiteral(TALLOMINT_INSTALLED_HELP "/index.html"))),
    };
    for (const QString &file : candidates)
        if (QFileInfo(file).isFile())
            return file;
    return candidates.first();
}

QString find()
{
    return find(QCoreApplication::applicationDirPath());
}

QString openFailedMessage(const QString &file)
{
    return QStringLiteral("The help page could not be opened: no program to show it was found. "
                          "It is the file \"%1\"; open it in a web browser.")
        .arg(QDir::toNativeSeparators(file));
}

} // namespace HelpFile
