#pragma once
// The settings file: sections of key=value lines, every line ended by a
// carriage return. Every call reads the file afresh; every write rewrites it.
#include <QString>

class iniClass {
public:
    iniClass() = default;
    explicit iniClass(const QString &file) { Constructor(file); }
    virtual ~iniClass() = default;

    // Sets value to what is stored (or "") and returns its length; 0 means
    // absent or empty. A file that exists but cannot be read throws.
    virtual int GetPreference(const QString &section, const QString &key, QString &value) const;
    // Stores the value; any failure is dropped.
    virtual void SetPreference(const QString &section, const QString &key, const QString &value);
    virtual void Constructor(const QString &file) { iniFileName = file; }

    QString iniFileName;

    // The text SetPreference writes for a given old text (exposed for tests).
    static QString withPreference(const QString &text, const QString &section, const QString &key,
                                  const QString &value);
};

namespace modINICheck {
// Copies the settings folder from the preferences folder to the
// application-data folder when only the former exists.
void CheckINILocation(const QString &folderName);
}

// The user's application-data folder and preferences folder.
QString applicationDataFolder();
QString preferencesFolder();
