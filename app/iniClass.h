#pragma once
// The settings file: sections of key=value lines. Lines written end with a
// carriage return; lines read may end with CR, LF or CRLF. Every call reads
// the file afresh; every write rewrites it, keeping every byte it does not
// change (also bytes that are not UTF-8).
#include "app/SettingsKeys.h"

#include <QByteArray>
#include <QString>

class iniClass {
public:
    iniClass() = default;
    explicit iniClass(const QString &file) { Constructor(file); }
    virtual ~iniClass() = default;

    // Sets value to what is stored (or "") and returns its length; 0 means
    // absent or empty. Only a regular file is read: anything else (a named
    // pipe, a folder, a device, or a link to one) reads as no file, and the
    // user is told once what it is. A file that cannot be read throws.
    virtual int GetPreference(const QString &section, const QString &key, QString &value) const;
    // Stores the value. A failure reaches no caller; the user is told of it
    // (the settings folder cannot be written), unless already told that the
    // settings file is no file that can be used. Whatever is no regular
    // file, or cannot be read, is never replaced.
    virtual void SetPreference(const QString &section, const QString &key, const QString &value);
    // The same for a named setting.
    int GetPreference(const SettingsKey &setting, QString &value) const
    {
        return GetPreference(setting.section, setting.key, value);
    }
    void SetPreference(const SettingsKey &setting, const QString &value)
    {
        SetPreference(setting.section, setting.key, value);
    }
    virtual void Constructor(const QString &file) { iniFileName = file; }

    QString iniFileName;

    // The bytes SetPreference writes for the given old bytes (exposed for tests).
    static QByteArray withPreference(const QByteArray &text, const QString &section, const QString &key,
                                     const QString &value);

    // The message shown when a setting could not be stored: the file and
    // the reason on its second line (FileTypes::failureMessage).
    static QString writeFailureMessage(const QString &file, const QString &reason);
    // The message shown when the settings file is no regular file: the file
    // and what it is on its second line.
    static QString readFailureMessage(const QString &file, const QString &reason);

private:
    // Shows the first failure's message; the later ones are not shown.
    void reportFailure(const QString &message) const;
    mutable bool m_failureReported = false;
};

namespace modINICheck {
// Copies the settings folder from the preferences folder to the
// application-data folder when only the former exists.
void CheckINILocation(const QString &folderName);
} // namespace modINICheck

// The user's application-data folder and preferences folder.
QString applicationDataFolder();
QString preferencesFolder();
