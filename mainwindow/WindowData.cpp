/*
 * Reads and changes the open coin database for the main window: the groupings table into two
 * parallel lists, a VACUUM run as a change, a chunked copy of the database file through QSaveFile,
 * and the wish-list and search-statistics records turned into MainListModel rows. Each reader
 * walks a record set from select() to eof() and then checks it with failed() or finishRead(). When
 * that check fails it returns an empty or absent result, so a caller never gets part of a table.
 * The functions share no state; each works only on the database or files it is given.
 */
#include "mainwindow/WindowData.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/FileTypes.h"
#include "mainwindow/ListFormats.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace WindowData {

// A null database or a failed select gives empty lists; names[i] and cats[i] always come from the
// same record.
Groupings loadGroupings(CoinDatabase *db)
{
    Groupings result;
    if (!db)
        return result;
    auto groups = db->select(QStringLiteral("SELECT grpName, grpCats FROM Groupings"));
    if (!groups)
        return result;
    for (; !groups->eof(); groups->moveNext()) {
        result.names << groups->field(0);
        result.cats << groups->field(1);
    }
    // A read that broke off partway throws away the rows gathered so far, so both lists come back
    // empty rather than cut short.
    if (groups->failed())
        return Groupings();
    return result;
}

bool compact(CoinDatabase &db, QString *failure)
{
    // A change like any other: another program's lock is waited for only
    // within a change's budget.
    const bool ok = db.executeChange(QStringLiteral("VACUUM"));
    // On success failure is set to an empty string, so a caller reusing one string never sees an
    // earlier message.
    if (failure)
        *failure = ok ? QString()
                      : CoinStore::failureOf(db).messageAfter(QStringLiteral("The database could not be compacted: "));
    return ok;
}

bool sameFile(const QString &source, const QString &target)
{
    // The absolute paths catch one name written two ways; the canonical paths also resolve
    // symbolic links and "..", so two different names for one existing file still match.
    return QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath() ||
           QFileInfo(target).canonicalFilePath() == QFileInfo(source).canonicalFilePath();
}

bool copyDatabaseFile(const QString &source, const QString &target, QString *reason)
{
    QFile in(source);
    QSaveFile out(target);
    // An unreadable source fails before out is opened, so nothing is written beside the target.
    if (!in.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = in.errorString();
        return false;
    }
    bool ok = out.open(QIODevice::WriteOnly);
    bool readFailed = false;
    while (ok && !in.atEnd()) {
        // Reads at most 1 << 20 = 1048576 bytes at a time, so a large database is never held in
        // memory whole.
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before atEnd() counts as a failed read: it ends the loop and makes in's
        // error the reason.
        readFailed = chunk.isEmpty();
        ok = !readFailed && out.write(chunk) == chunk.size();
    }
    // The && commits only when the open and every write succeeded; a failed copy never reaches the
    // rename.
    ok = ok && FileTypes::commitSaved(out);
    if (!ok) {
        if (reason)
            *reason = readFailed ? in.errorString() : out.errorString();
        // Dropping the unfinished copy leaves the target as it was.
        out.cancelWriting();
    }
    return ok;
}

std::optional<QVector<MainListModel::Row>> readWishList(CoinDatabase &db, const ListQuery &query,
                                                        const QStringList &coinTypes)
{
    using namespace ListQueries;
    auto rs = db.select(query.sql, query.params);
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        // Column 0 shows the category's name, looked up from the stored index in coinTypes; the
        // cells not set here stay default.
        row.cells[0] = CategoryName(rs->field(wCatIndex), coinTypes);
        row.cells[1] = rs->field(wYear);
        row.cells[2] = rs->field(wMint);
        row.cells[9] = rs->field(wComments);
        // tag0 holds the record's row ID rather than a shown value.
        row.tag0 = rs->field(wRowID);
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

std::optional<QVector<MainListModel::Row>> readSearches(CoinDatabase &db)
{
    using namespace ListQueries;
    auto rs = db.select(searchQuery());
    if (!rs)
        return std::nullopt;
    QVector<MainListModel::Row> rows;
    for (; !rs->eof(); rs->moveNext()) {
        MainListModel::Row row;
        row.cells[0] = rs->field(sDescription);
        row.cells[1] = rs->field(sSearched);
        row.cells[2] = rs->field(sFound);
        // The percentage is derived from the found and searched counts already put in cells 2 and
        // 1, so those two must be filled first.
        row.cells[3] = PercentDisplay(row.cells[2], row.cells[1]);
        row.cells[9] = rs->field(sCoinType);
        row.tag0 = rs->field(sRowID);
        rows.append(std::move(row));
    }
    if (!db.finishRead(*rs))
        return std::nullopt; // never half a list
    return rows;
}

} // namespace WindowData
