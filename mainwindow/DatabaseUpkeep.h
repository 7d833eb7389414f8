#pragma once
// What the main window does to the open coin database's file: compacting it.
// No widgets here.
#include <QString>

class CoinDatabase;

namespace DatabaseUpkeep {

// Compacts the database. False, with the message for the user in failure,
// when that could not be done (the in-use message when another program
// held the file).
bool compact(CoinDatabase &db, QString *failure = nullptr);

} // namespace DatabaseUpkeep
