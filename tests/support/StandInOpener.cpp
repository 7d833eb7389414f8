/*
 * Puts a fake xdg-open first on PATH: a shell script in the folder that saves its first argument
 * to xdg-open.argument and exits with the given status. A negative status makes no script and sets
 * PATH to the folder alone. The destructor restores the saved PATH.
 */
#include "StandInOpener.h"

#include <QDir>
#include <QFile>

StandInOpener::StandInOpener(const QString &folder, int exitStatus)
    : m_record(QDir(folder).filePath(QStringLiteral("xdg-open.argument"))), m_oldPath(qgetenv("PATH"))
{
    if (!QDir().mkpath(folder))
        return;
    if (exitStatus < 0) {
        qputenv("PATH", QFile::encodeName(folder));
        m_ok = true;
        return;
    }
    QFile script(QDir(folder).filePath(QStringLiteral("xdg-open")));
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // printf '%s' stores the argument with no newline added, so argument() returns exactly what
    // was passed.
    script.write(
        QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n").arg(m_record).arg(exitStatus).toUtf8());
    script.close();
    m_ok = script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder) + ':' + m_oldPath);
}

StandInOpener::~StandInOpener()
{
    qputenv("PATH", m_oldPath);
}

QString StandInOpener::argument() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
