#include "app/iniClass.h"

#include "app/Errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const QChar CR = QChar(13);
}

int iniClass::GetPreference(const QString &section, const QString &key, QString &value) const
{
    value.clear();
    if (iniFileName.isEmpty() || !QFileInfo::exists(iniFileName))
        return 0;
    QFile file(iniFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Unable to read the settings file %1.").arg(iniFileName),
                            QStringLiteral("iniClass.GetPreference"));
    const QString text = QString::fromUtf8(file.readAll());

    const int header = text.indexOf(QLatin1Char('[') + section + QLatin1Char(']') + CR, 0,
                                    Qt::CaseInsensitive);
    if (header < 0)
        return 0;
    // The key is searched from the section on, to the end of the file.
    const int at = text.indexOf(key + QLatin1Char('='), header + 1, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    const int start = at + key.size() + 1;
    int end = text.indexOf(CR, start);
    if (end < 0)
        end = text.size();
    value = text.mid(start, end - start);
    return value.size();
}

QString iniClass::withPreference(const QString &text, const QString &section, const QString &key,
                                 const QString &value)
{
    const QString headerText = QLatin1Char('[') + section + QLatin1Char(']');
    const int header = text.indexOf(headerText, 0, Qt::CaseInsensitive);
    if (header < 0) {
        // A last line without its CR gets one, so the new header starts a line.
        const QString lines = text.isEmpty() || text.endsWith(CR) ? text : text + CR;
        return lines + headerText + CR + key + QLatin1Char('=') + value + CR;
    }

    const QString before = text.left(header);
    int headerEnd = text.indexOf(CR, header);
    QString head, body;
    if (headerEnd < 0) {
        // A header standing last without its line end gets one.
        head = text.mid(header) + CR;
    } else {
        head = text.mid(header, headerEnd - header + 1);
        body = text.mid(headerEnd + 1);
    }
    // The section's entries run up to the first line that begins with "[".
    int next = -1;
    for (int i = 0; i + 1 < body.size(); ++i) {
        if (body.at(i) == CR && body.at(i + 1) == QLatin1Char('[')) {
            next = i;
            break;
        }
    }
    QString entries = next < 0 ? body : body.left(next + 1);
    const QString rest = next < 0 ? QString() : body.mid(next + 1);
    // A last line without its CR gets one, so every written line ends with CR.
    if (!entries.isEmpty() && !entries.endsWith(CR))
        entries += CR;

    const int at = entries.indexOf(key + QLatin1Char('='), 0, Qt::CaseInsensitive);
    if (at < 0)
        return before + head + entries + key + QLatin1Char('=') + value + CR + rest;
    const int valueStart = at + key.size() + 1;
    int lineEnd = entries.indexOf(CR, valueStart);
    const QString after = lineEnd < 0 ? QString() : entries.mid(lineEnd + 1);
    return before + head + entries.left(valueStart) + value + CR + after + rest;
}

void iniClass::SetPreference(const QString &section, const QString &key, const QString &value)
{
    try {
        if (iniFileName.isEmpty())
            return;
        QString text;
        if (QFileInfo::exists(iniFileName)) {
            QFile file(iniFileName);
            if (!file.open(QIODevice::ReadOnly))
                return;
            text = QString::fromUtf8(file.readAll());
        }
        const QString newText = withPreference(text, section, key, value);
        // Written aside and renamed into place: a crash never leaves half a file.
        QSaveFile out(iniFileName);
        if (!out.open(QIODevice::WriteOnly))
            return;
        out.write(newText.toUtf8());
        out.commit();
    } catch (...) {
        // A setting that cannot be stored is dropped; callers never see a failure.
    }
}

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

namespace {
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDir source(from);
    bool ok = true;
    for (const QFileInfo &info :
         source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir())
            ok = copyFolder(info.absoluteFilePath(), target) && ok;
        else
            ok = QFile::copy(info.absoluteFilePath(), target) && ok;
    }
    return ok;
}
} // namespace

namespace modINICheck {
void CheckINILocation(const QString &folderName)
{
    try {
        const QString dataFolder = applicationDataFolder();
        if (dataFolder.isEmpty() || folderName.isEmpty())
            return;
        const QString newFolder = QDir(dataFolder).filePath(folderName);
        if (QFileInfo::exists(newFolder))
            return;
        const QString prefs = preferencesFolder();
        if (prefs.isEmpty())
            return;
        const QString oldFolder = QDir(prefs).filePath(folderName);
        if (QFileInfo(oldFolder).isDir())
            copyFolder(oldFolder, newFolder);
    } catch (...) {
    }
}
} // namespace modINICheck
