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
    // absent or empty. A file that exists but cannot be read throws.
    virtual int GetPreference(const QString &section, const QString &key, QString &value) const;
    // Stores the value. A failure reaches no caller; the first one is
    // reported to the user, once (the settings folder cannot be written).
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

private:
    void reportWriteFailure(const QString &reason);
    bool m_writeFailureReported = false;
};

namespace modINICheck {
// Copies the settings folder from the preferences folder to the
// application-data folder when only the former exists.
void CheckINILocation(const QString &folderName);
} // namespace modINICheck

// The user's application-data folder and preferences folder.
QString applicationDataFolder();
QString preferencesFolder();
