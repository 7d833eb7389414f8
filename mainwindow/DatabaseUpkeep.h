#pragma once
// What the main window does to the open coin database's file: compacting it
// and the backup copy. No widgets here.
#include <QString>

class CoinDatabase;

namespace DatabaseUpkeep {

// Compacts the database. False, with the message for the user in failure,
// when that could not be done (the in-use message when another program
// held the file).
bool compact(CoinDatabase &db, QString *failure = nullptr);

// Copies the database file to target. The copy is written beside the target
// and renamed into place, so an existing file is replaced only by a complete
// copy. False when the copy could not be made (the target is then
// untouched), with the system's reason in `reason` when given.
bool copyDatabaseFile(const QString &source, const QString &target, QString *reason = nullptr);

// Whether target names the source file itself.
bool sameFile(const QString &source, const QString &target);

} // namespace DatabaseUpkeep
