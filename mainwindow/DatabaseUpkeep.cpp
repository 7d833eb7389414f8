#include "mainwindow/DatabaseUpkeep.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

bool sameFile(const QString &source, const QString &target)
{
    return QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath() ||
           QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath();
}

bool copyDatabaseFile(const QString &source, const QString &target, QString *reason)
{
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = in.errorString();
        return false;
    }
    bool ok = out.open(QIODevice::WriteOnly);
    bool readFailed = false;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        readFailed = chunk.isEmpty();
        ok = !readFailed && out.write(chunk) == chunk.size();
    }
    ok = ok && FileTypes::commitSaved(out);
    if (!ok) {
        if (reason)
            *reason = readFailed ? in.errorString() : out.errorString();
        out.cancelWriting();
    }
    return ok;
}

} // namespace DatabaseUpkeep
