#pragma once
// The decisions of start-up, kept apart from the windows so they can be tested.
#include <QColor>
#include <QString>

class CoinDatabase;
class iniClass;

namespace Startup {

enum class DatabaseStep {
    ShowChooser, // no usable path: let the user create or locate a database
    LockedDisk,  // the file exists but cannot be written
    Connect,     // connect to the stored file
};

// Why a database file cannot be opened.
enum class DatabaseProblem {
    None,            // a coin database that can be opened and written
    NoPath,          // no path at all (blank): nothing to tell the user
    NotFound,        // no file at that path (or a path that is not absolute)
    Folder,          // a folder in the file's place
    ReadOnly,        // the file, or its folder (where SQLite writes its journal), cannot be written
    NotCoinDatabase, // not an SQLite database, or one without the coin tables (an empty file too)
    Damaged,         // SQLite finds the file malformed
    InUse,           // another program holds a lock that keeps us from reading it
    NotUpToDate,     // an older database whose upgrade failed (full disk, damaged page): put back as it was
    CannotOpen,      // any other failure to open it
};

struct DatabaseCheck {
    DatabaseProblem problem = DatabaseProblem::None;
    QString message; // what the user is told; empty for None and NoPath
};

// How long the check waits for another program's lock before it reports the
// file in use: long enough for a short write to end, short enough that
// start-up never stands still.
constexpr int LockCheckTimeoutMs = 750;

// Looks at a database file without writing to it: it is opened read-only,
// and a lock is waited for at most LockCheckTimeoutMs.
DatabaseCheck checkDatabase(const QString &path);
// The problem an SQLite result code of a failed open or read stands for.
DatabaseProblem problemOfError(int sqliteCode);
// The message naming the file and the cause ("<path>" is damaged.); the
// locked-disk message for ReadOnly; empty for None and NoPath.
QString problemMessage(const QString &path, DatabaseProblem problem, const QString &detail = QString());

// What a read of the open database that failed for a reason other than
// another program's lock tells the user, naming the file and SQLite's
// reason: "The coin database "<path>" is damaged: database disk image is
// malformed." for a damaged file, "... could not be read: <reason>."
// otherwise (a missing column, say).
QString readFailureMessage(const QString &path, int sqliteCode, const QString &reason);

// Connects db to its file (one checkDatabase passed) and brings an older
// database up to the current schema. An older database that cannot be
// brought up to date is never opened on its old schema: the upgrade's
// transaction is rolled back and the file checked to be as it was (see
// CoinSchema::upgrade), the connection is closed again, and the problem is
// InUse when another program's lock kept it from its work, else
// NotUpToDate with SQLite's reason (and, when the file could not be put
// back, what to keep). A connection that fails gives its problem.
DatabaseCheck connectDatabase(CoinDatabase &db);

// "Unable to connect to coin database." and, on a line of its own, the
// cause: that of the check, or else that of the failed connection of db.
QString connectFailureMessage(const QString &path, const DatabaseCheck &check, const CoinDatabase &db);

// The road of start-up for a stored path: the chooser (after a message
// naming the cause unless the path is blank), the locked-disk message (then
// the chooser), or connecting.
DatabaseStep decideDatabase(const QString &storedPath);
// False for a file that cannot be written, or is marked read-only by its owner.
bool isWriteable(const QString &path);
// False when the file or the folder it lies in (where SQLite keeps its
// journal while it writes) cannot be written, by the rule of isWriteable.
bool isDatabaseWriteable(const QString &path);

QString settingsFolderName(); // "Tallomint"
QString settingsFolder();     // under the application-data folder
QString settingsFilePath();   // .../Tallomint/coin2.ini

QColor readAltGridColor(const iniClass &ini);
bool readUseDollarSign(const iniClass &ini);

extern const char *const LockedDiskMessage;
} // namespace Startup
