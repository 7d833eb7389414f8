#pragma once
// What the main window does to the open coin database's file: compacting it,
// and the name proposed for its backup. No widgets here.
#include <QString>

class CoinDatabase;
class QDate;

namespace DatabaseUpkeep {

// Compacts the database. False, with the message for the user in failure,
// when that could not be done (the in-use message when another program
// held the file).
bool compact(CoinDatabase &db, QString *failure = nullptr);

// The name proposed for a backup made on the date: "Coin Backup " with the
// month, day and year run together, none of them padded.
QString backupFileName(const QDate &date);

} // namespace DatabaseUpkeep
