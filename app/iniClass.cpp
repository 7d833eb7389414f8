#include "app/iniClass.h"

#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/Module1.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
const char CR = '\r';

bool isLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The first line end (CR or LF) at or after `from`, or -1.
qsizetype lineEndFrom(const QByteArray &text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (isLineEnd(text.at(i)))
            return i;
    return -1;
}

// Decodes the UTF-8 character at `pos`; its length in bytes, 0 when the
// bytes there are no valid UTF-8.
int decodeUtf8(const QByteArray &text, qsizetype pos, char32_t *out)
{
    const auto byte = [&](qsizetype i) { return uchar(text.at(i)); };
    const uchar first = byte(pos);
    int length;
    char32_t cp;
    if (first < 0x80) {
        *out = first;
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        cp = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        cp = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        cp = first & 0x07;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    *out = cp;
    return length;
}

// Where `needle` stands at `pos` of the file's bytes, letter case ignored:
// the position just after it, or -1.
qsizetype matchAt(const QByteArray &text, qsizetype pos, const QList<uint> &needle)
{
    for (uint want : needle) {
        if (pos >= text.size())
            return -1;
        char32_t have;
        const int length = decodeUtf8(text, pos, &have);
        if (length == 0 || QChar::toCaseFolded(char32_t(have)) != QChar::toCaseFolded(char32_t(want)))
            return -1;
        pos += length;
    }
    return pos;
}

// The first place of `needle` in the bytes at or after `from`, letter case
// ignored; `end` receives the position after it. -1 when there is none.
qsizetype findNoCase(const QByteArray &text, const QString &needle, qsizetype from, qsizetype *end = nullptr)
{
    const QList<uint> chars = needle.toUcs4();
    for (qsizetype i = qMax<qsizetype>(from, 0); i < text.size(); ++i) {
        const qsizetype after = matchAt(text, i, chars);
        if (after >= 0) {
            if (end)
                *end = after;
            return i;
        }
    }
    return -1;
}

QByteArray entry(const QString &key, const QString &value)
{
    return key.toUtf8() + '=' + value.toUtf8() + CR;
}
} // namespace

int iniClass::GetPreference(const QString &section, const QString &key, QString &value) const
{
    value.clear();
    if (iniFileName.isEmpty())
        return 0;
    const FileTypes::FileRead read = FileTypes::readRegularFile(iniFileName);
    switch (read.outcome) {
    case FileTypes::FileRead::Outcome::Missing:
        return 0;
    case FileTypes::FileRead::Outcome::NotRegular:
        // Nothing is read from it (a named pipe would hold the program until
        // someone wrote to it) and no save replaces it: the defaults serve.
        reportFailure(readFailureMessage(iniFileName, read.reason));
        return 0;
    case FileTypes::FileRead::Outcome::Failed:
        // Settings that the program cannot see are not written over either:
        // the start-up ends here.
        throw PlatformError(
            FileTypes::failureMessage(QStringLiteral("Unable to read the settings file."), iniFileName, read.reason),
            QStringLiteral("iniClass.GetPreference"));
    case FileTypes::FileRead::Outcome::Read:
        break;
    }
    const QByteArray &text = read.bytes;

    // The section's header line: "[name]" and the line's end right after it.
    const QString headerText = QLatin1Char('[') + section + QLatin1Char(']');
    qsizetype header = -1, headerEnd = 0;
    for (qsizetype from = 0;; from = header + 1) {
        header = findNoCase(text, headerText, from, &headerEnd);
        if (header < 0)
            return 0;
        if (headerEnd < text.size() && isLineEnd(text.at(headerEnd)))
            break;
    }
    // The key is searched from the section on, to the end of the file.
    qsizetype start = 0;
    if (findNoCase(text, key + QLatin1Char('='), header + 1, &start) < 0)
        return 0;
    qsizetype end = lineEndFrom(text, start);
    if (end < 0)
        end = text.size();
    value = QString::fromUtf8(text.mid(start, end - start));
    return int(value.size());
}

QByteArray iniClass::withPreference(const QByteArray &text, const QString &section, const QString &key,
                                    const QString &value)
{
    const QString headerText = QLatin1Char('[') + section + QLatin1Char(']');
    qsizetype headerTextEnd = 0;
    const qsizetype header = findNoCase(text, headerText, 0, &headerTextEnd);
    if (header < 0) {
        // A last line without its line end gets one, so the new header starts a line.
        QByteArray lines = text;
        if (!lines.isEmpty() && !isLineEnd(lines.back()))
            lines += CR;
        return lines + headerText.toUtf8() + CR + entry(key, value);
    }

    const QByteArray before = text.left(header);
    QByteArray head, body;
    const qsizetype headerEnd = lineEndFrom(text, headerTextEnd);
    if (headerEnd < 0) {
        // A header standing last without its line end gets one.
        head = text.mid(header) + CR;
    } else {
        // A CRLF line end stays whole with its line.
        const qsizetype bodyStart =
            text.at(headerEnd) == '\r' && headerEnd + 1 < text.size() && text.at(headerEnd + 1) == '\n' ? headerEnd + 2
                                                                                                        : headerEnd + 1;
        head = text.mid(header, bodyStart - header);
        body = text.mid(bodyStart);
    }
    // The section's entries run up to the first line that begins with "["
    // (none when the next header follows at once).
    qsizetype next = body.startsWith('[') ? 0 : -1;
    for (qsizetype i = 0; next < 0 && i + 1 < body.size(); ++i)
        if (isLineEnd(body.at(i)) && body.at(i + 1) == '[')
            next = i + 1;
    QByteArray entries = next < 0 ? body : body.left(next);
    const QByteArray rest = next < 0 ? QByteArray() : body.mid(next);
    // A last line without its line end gets one, so every written line ends.
    if (!entries.isEmpty() && !isLineEnd(entries.back()))
        entries += CR;

    qsizetype valueStart = 0;
    if (findNoCase(entries, key + QLatin1Char('='), 0, &valueStart) < 0)
        return before + head + entries + entry(key, value) + rest;
    // Only the value changes; the key as written and the line's end stay.
    const qsizetype lineEnd = lineEndFrom(entries, valueStart);
    return before + head + entries.left(valueStart) + value.toUtf8() + entries.mid(lineEnd) + rest;
}

QString iniClass::writeFailureMessage(const QString &file, const QString &reason)
{
    return FileTypes::failureMessage(QStringLiteral("Tallomint cannot save its settings. The coin database, the "
                                                    "window's place and the other choices you make will not be "
                                                    "remembered at the next start."),
                                     file, reason);
}

QString iniClass::readFailureMessage(const QString &file, const QString &reason)
{
    return FileTypes::failureMessage(QStringLiteral("Tallomint cannot read its settings, and goes on with its "
                                                    "defaults. The coin database, the window's place and the other "
                                                    "choices you make will not be remembered at the next start."),
                                     file, reason);
}

void iniClass::reportFailure(const QString &message) const
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    Module1::ShowMessageBox(message, MessageIcon::Caution);
}

void iniClass::SetPreference(const QString &section, const QString &key, const QString &value)
{
    if (iniFileName.isEmpty())
        return;
    bool stored = false;
    QString reason;
    try {
        // Read as GetPreference reads it: what is no regular file is neither
        // read nor replaced, and a file that cannot be read is not written
        // over (its other settings would be lost).
        const FileTypes::FileRead read = FileTypes::readRegularFile(iniFileName);
        if (read.outcome == FileTypes::FileRead::Outcome::Read ||
            read.outcome == FileTypes::FileRead::Outcome::Missing) {
            // Written aside and renamed into place: a crash never leaves half a file.
            stored = FileTypes::saveWhole(iniFileName, withPreference(read.bytes, section, key, value), &reason);
        } else {
            reason = read.reason;
        }
    } catch (...) {
        stored = false;
    }
    // Callers never see a failure; the user hears of it once.
    if (!stored)
        reportFailure(writeFailureMessage(iniFileName, reason));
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
        // Only folders and regular files are copied: copying a named pipe
        // would wait for a writer, and a device would be read without end.
        if (info.isDir())
            ok = copyFolder(info.absoluteFilePath(), target) && ok;
        else if (info.isFile())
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
