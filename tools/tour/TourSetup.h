#pragma once
// The start-up the screenshot tours share: a program with the user's
// folders replaced by temporary ones, the output folder of the pictures,
// and the settings of a user who opens one small collection.
#include <QString>
#include <QTemporaryDir>

namespace Tour {

// Made first in main, before the QApplication: output goes out unbuffered,
// the data, settings and cache folders (XDG_*) lie in a temporary folder
// that lives as long as this, and the file types are known.
class Folders {
public:
    Folders();
    Folders(const Folders &) = delete;
    Folders &operator=(const Folders &) = delete;

    // A file in the temporary folder.
    QString filePath(const QString &name) const { return m_work.filePath(name); }

private:
    QTemporaryDir m_work;
};

// After the QApplication: names the application, makes the category names
// and the output folder (the first argument, else the current folder), and
// returns that folder.
QString start(int argc, char **argv);

// The settings file in the temporary settings folder, the default
// alternate row colour, "$" on money fields, and the collection `db` as the
// one the main window opens.
void openCollection(const QString &db);

} // namespace Tour
