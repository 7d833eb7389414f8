#include "mainwindow/DatabaseUpkeep.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"

#include <QDate>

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

QString backupFileName(const QDate &date)
{
    return QStringLiteral("Coin Backup ") + QString::number(date.month()) + QString::number(date.day()) +
           QString::number(date.year());
}

} // namespace DatabaseUpkeep
