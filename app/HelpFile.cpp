/*
 * Finds the help page and words the message shown when it cannot be opened. find(folder) tries
 * "help/index.html" beside the folder, then the installed path relative to it, and takes the first
 * that is a file. find() takes its folder from the test setting or from the program's own
 * directory.
 */
#include "app/HelpFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#ifndef TALLOMINT_INSTALLED_HELP
// Relative to the program folder; a build may define its own path before this point.
#define TALLOMINT_INSTALLED_HELP "../share/tallomint/help"
#endif

namespace {
QString g_programFolder; // set by tests only; read by the GUI thread's help command
} // namespace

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
    // When neither exists, the path beside the program is still returned, so openFailedMessage has
    // a file to name.
    return candidates.first();
}

QString find()
{
    // An empty test folder, the start value, means the program's own directory.
    return find(g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder);
}

void setProgramFolderForTests(const QString &folder)
{
    g_programFolder = folder;
}

QString openFailedMessage(const QString &file)
{
    return QStringLiteral("The help page could not be opened: no program to show it was found. "
                          "It is the file \"%1\"; open it in a web browser.")
        .arg(QDir::toNativeSeparators(file));
}

} // namespace HelpFile
