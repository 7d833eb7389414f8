#include "mainwindow/DatabaseUpkeep.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"

namespace DatabaseUpkeep {

bool compact(CoinDatabase &db, QString *failure)
{
    // A change like any other: another program's lock is waited for only
    // within a change's budget.
    const bool ok = db.executeChange(QStringLiteral("VACUUM"));
    if (failure)
        *failure = ok ? QString()
                      : CoinStore::failureOf(db).messageAfter(QStringLiteral("The database could not be compacted: "));
    return ok;
}

} // namespace DatabaseUpkeep
