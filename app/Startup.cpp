/*
 * Decides at start-up whether a stored coin database path can be used, and builds the texts the
 * user is shown when it cannot. checkDatabase runs cheap file tests first (blank, absolute and
 * existing, folder, writeable), then opens the file read-only and probes the coin tables, mapping
 * each failure to a DatabaseProblem whose text comes from problemMessage. connectDatabase is the
 * writing step that follows a passed check: it connects and upgrades the schema, and closes again
 * when the upgrade fails. decideDatabase turns a check into the next step, and the remaining
 * functions locate the settings file and read two preferences from it.
 */
#include "app/Startup.h"

#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/iniClass.h"
#include "app/Module1.h"

#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace Startup {

const char *const LockedDiskMessage =
    "Tallomint can not run from a locked disk. Please copy to an unlocked disk and try again.\n"
    "Also, make sure that the coin database file is not marked as Locked/Read-Only.";

// Two tests in turn: QFileInfo's own writability, then the owner's write bit, but only for a file
// owned by the effective user the process runs as.
bool isWriteable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isWritable())
        return false;
    // A file its owner marked read-only counts as locked, also for a
    // user whose rights would let the write through.
    if (info.ownerId() == uint(geteuid()) && !(info.permissions() & QFileDevice::WriteOwner))
        return false;
    return true;
}

// Both must pass. The folder comes from absolutePath, so for "/data/coins.rdb2" the folder tested
// is "/data".
bool isDatabaseWriteable(const QString &path)
{
    return isWriteable(path) && isWriteable(QFileInfo(path).absolutePath());
}

QString problemMessage(const QString &path, DatabaseProblem problem, const QString &detail)
{
    // The quoted native path is shared by most cases: on Windows "C:/x/a.rdb2" becomes
    // "C:\x\a.rdb2" in quotes.
    const QString file = QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
    switch (problem) {
    case DatabaseProblem::None:
    case DatabaseProblem::NoPath:
        return QString();
    case DatabaseProblem::NotFound:
        return file + QStringLiteral(" could not be found.");
    case DatabaseProblem::Folder:
        return file + QStringLiteral(" is a folder.");
    // ReadOnly ignores both path and detail: the locked-disk text is the same for every file.
    case DatabaseProblem::ReadOnly:
        return QString::fromUtf8(LockedDiskMessage);
    case DatabaseProblem::NotCoinDatabase:
        return file + QStringLiteral(" is not a coin database.");
    case DatabaseProblem::Damaged:
        return file + QStringLiteral(" is damaged.");
    case DatabaseProblem::InUse:
        return file + QStringLiteral(" is in use by another program.");
    // Only NotUpToDate and CannotOpen carry SQLite's detail; an empty detail gives the short
    // sentence ending in a period.
    case DatabaseProblem::NotUpToDate:
        return detail.isEmpty() ? file + QStringLiteral(" could not be brought up to date.")
                                : file + QStringLiteral(" could not be brought up to date: ") + detail;
    case DatabaseProblem::CannotOpen:
        return detail.isEmpty() ? file + QStringLiteral(" could not be opened.")
                                : file + QStringLiteral(" could not be opened: ") + detail;
    }
    // Reached only for a value outside the listed enumerators; it keeps every path returning a
    // string.
    return QString();
}

QString readFailureMessage(const QString &path, int sqliteCode, const QString &reason)
{
    QString message = QStringLiteral("The coin database \"%1\" ").arg(QDir::toNativeSeparators(path));
    // problemOfError decides "damaged", so this text follows the same code table as checkDatabase.
    message += problemOfError(sqliteCode) == DatabaseProblem::Damaged ? QStringLiteral("is damaged")
                                                                      : QStringLiteral("could not be read");
    if (!reason.isEmpty())
        message += QStringLiteral(": ") + reason;
    // The period is added only when the text does not already end in one, so a reason ending in a
    // period is not doubled.
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    return message;
}

DatabaseProblem problemOfError(int sqliteCode)
{
    // Only four codes are told apart; every other code is CannotOpen, whose message can carry
    // SQLite's own text.
    switch (sqliteCode) {
    case SqlCode::NotADatabase:
        return DatabaseProblem::NotCoinDatabase;
    case SqlCode::Corrupt:
        return DatabaseProblem::Damaged;
    case SqlCode::Busy:
    case SqlCode::Locked:
        return DatabaseProblem::InUse;
    default:
        return DatabaseProblem::CannotOpen;
    }
}

DatabaseCheck checkDatabase(const QString &path)
{
    // found pairs a problem with its message for this path, so every early return below carries
    // text ready to show.
    auto found = [&path](DatabaseProblem problem, const QString &detail = QString()) {
        return DatabaseCheck{problem, problemMessage(path, problem, detail)};
    };
    // A blank or all-space path gives NoPath with no message, so the chooser opens without a
    // warning.
    if (path.trimmed().isEmpty())
        return DatabaseCheck{DatabaseProblem::NoPath, QString()};
    const QFileInfo info(path);
    // A relative path would depend on the folder the program starts in.
    if (!info.isAbsolute() || !info.exists())
        return found(DatabaseProblem::NotFound);
    if (info.isDir())
        return found(DatabaseProblem::Folder);
    // Writability is tested before any open, so a locked file is reported as ReadOnly and not as
    // whatever SQLite would say.
    if (!isDatabaseWriteable(path))
        return found(DatabaseProblem::ReadOnly);

    // Read-only from here on: whatever the file is, it is left as it is.
    CoinDatabase db(path);
    // The first attempt is read-only and waits at most LockCheckTimeoutMs for another program's
    // lock.
    bool opened = db.connect(true, LockCheckTimeoutMs);
    // The one exception: a journal left by a program that ended in the
    // middle of a write. Only a connection that may write can roll it back,
    // which puts the file back as it was at its last commit.
    if (!opened && db.errorCode() == SqlCode::ReadOnly)
        opened = db.connect(false, LockCheckTimeoutMs);
    // A failed open maps its SQLite code: Busy or Locked after the wait becomes InUse, and the
    // detail is shown only for CannotOpen.
    if (!opened)
        return found(problemOfError(db.errorCode()), db.errorMessage());
    const auto tables = db.tableNames();
    // No table list means the query failed, so the error is read from the connection.
    if (!tables)
        return found(problemOfError(db.errorCode()), db.errorMessage());
    if (!CoinSchema::hasCoinTables(*tables))
        return found(DatabaseProblem::NotCoinDatabase);
    // The first page of each list: a damaged table shows here, not half
    // way through filling the list.
    for (const char *table : {"Coins", "WishList", "SearchStats"}) {
        auto rs = db.select(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(QLatin1String(table)));
        // A query that could not even be made gives no result set; its error is then taken from
        // the connection instead.
        if (!rs || rs->failed())
            return found(problemOfError(rs ? rs->errorCode() : db.errorCode()),
                         rs ? rs->errorMessage() : db.errorMessage());
    }
    return DatabaseCheck{};
}

DatabaseCheck connectDatabase(CoinDatabase &db)
{
    // The path comes from db itself, so the messages name the file it really opened.
    const QString path = db.databaseFile();
    auto found = [&path](DatabaseProblem problem, const QString &detail = QString()) {
        return DatabaseCheck{problem, problemMessage(path, problem, detail)};
    };
    if (!db.connect())
        return found(problemOfError(db.errorCode()), db.errorMessage());
    const CoinSchema::UpgradeResult upgraded = CoinSchema::upgrade(db, Module1::gCoinTypes);
    if (!upgraded.ok) {
        // Put back as it was (or the message says what to keep), and not used.
        const bool inUse = db.errorIsInUse();
        db.close();
        return inUse ? found(DatabaseProblem::InUse) : found(DatabaseProblem::NotUpToDate, upgraded.message);
    }
    return DatabaseCheck{};
}

QString connectFailureMessage(const QString &path, const DatabaseCheck &check, const CoinDatabase &db)
{
    QString cause = check.message;
    // A passed check with a failed connection has no message of its own, so the cause is rebuilt
    // from db's last error.
    if (check.problem == DatabaseProblem::None)
        cause = problemMessage(path, problemOfError(db.errorCode()), db.errorMessage());
    return QStringLiteral("Unable to connect to coin database.\n") + cause;
}

DatabaseStep decideDatabase(const QString &storedPath)
{
    // Only None connects and only ReadOnly gets the locked-disk step; NoPath and every other
    // problem go to the chooser.
    switch (checkDatabase(storedPath).problem) {
    case DatabaseProblem::None:
        return DatabaseStep::Connect;
    case DatabaseProblem::ReadOnly:
        return DatabaseStep::LockedDisk;
    default:
        return DatabaseStep::ShowChooser;
    }
}

QString settingsFolderName()
{
    return QStringLiteral("Tallomint");
}

QString settingsFolder()
{
    return QDir(applicationDataFolder()).filePath(settingsFolderName());
}

QString settingsFilePath()
{
    return QDir(settingsFolder()).filePath(SettingsKeys::FileName);
}

QColor readAltGridColor(const iniClass &ini)
{
    QString value;
    // A stored value replaces the default; without one the grid keeps
    // Module1::DefaultAltGridColor.
    if (ini.GetPreference(SettingsKeys::AltGridColor, value) > 0)
        return Module1::AltGridFromHex(value);
    return Module1::DefaultAltGridColor;
}

bool readUseDollarSign(const iniClass &ini)
{
    QString value;
    // A stored "1" gives true and a stored "0" false; with nothing stored the dollar sign is used.
    if (ini.GetPreference(SettingsKeys::UseDollarSign, value) > 0)
        return Module1::Val(value) == 1;
    return true;
}

} // namespace Startup
