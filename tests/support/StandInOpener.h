#pragma once
// A stand-in for the desktop's `xdg-open`, first on PATH while this object
// lives: a small shell script in the given folder that writes the address it
// was given to a file and ends with the given status. A status below 0
// leaves the folder empty and PATH holding it alone: no opener is found.
#include <QByteArray>
#include <QString>

class StandInOpener {
public:
    StandInOpener(const QString &folder, int exitStatus);
    ~StandInOpener(); // puts PATH back

    bool ok() const { return m_ok; }
    // The argument of the last run; "" before any run.
    QString argument() const;

private:
    QString m_record;
    QByteArray m_oldPath;
    bool m_ok = false;
};
