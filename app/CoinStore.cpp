#include "app/CoinStore.h"

#include "app/CoinColumns.h"
#include "app/Startup.h"

#include <QDir>
#include <QtNumeric>

namespace {

std::function<void(const StoreChange &)> &changeObserver()
{
    static std::function<void(const StoreChange &)> observer;
    return observer;
}

QStringList columnsOf(const FieldValues &values)
{
    QStringList names;
    for (const auto &v : values)
        names << v.first;
    return names;
}

QString assignments(const FieldValues &values, QVariantList &params)
{
    QStringList parts;
    for (const auto &v : values) {
        parts << v.first + QStringLiteral(" = ?");
        params << v.second;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

void CoinStore::setChangeObserver(std::function<void(const StoreChange &)> observer)
{
    changeObserver() = std::move(observer);
}

QString CoinStore::inUseMessage(const QString &file)
{
    return QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was changed; try again "
                          "when it is free.")
        .arg(QDir::toNativeSeparators(file));
}

QString CoinStore::readFailureMessage(const CoinDatabase &db)
{
    const QString file = QDir::toNativeSeparators(db.databaseFile());
    if (db.errorIsInUse())
        return QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was opened; try again "
                              "when it is free.")
            .arg(file);
    // The database's own words already name the file.
    if (db.errorIsMoved())
        return db.errorMessage();
    // Worded as the list's own failed reads are.
    return Startup::readFailureMessage(db.databaseFile(), db.errorCode(), db.errorMessage());
}

QString CoinStore::writeFailureMessage(const QString &file, const QString &reason)
{
    return QStringLiteral("The coin database \"%1\" could not be written: %2.")
        .arg(QDir::toNativeSeparators(file), reason);
}

StoreResult CoinStore::failureOf(const CoinDatabase &db)
{
    StoreResult r;
    r.ok = false;
    r.inUse = db.errorIsInUse();
    if (r.inUse)
        r.message = inUseMessage(db.databaseFile());
    else if ((r.diskFull = db.errorCode() == SqlCode::Full && !db.databaseFile().isEmpty()))
        // The disk of the file (or of its journal beside it) has no room
        // left: the file is named with the system's words.
        r.message = writeFailureMessage(db.databaseFile(), db.errorMessage());
    else
        r.message = db.errorMessage();
    if (r.message.isEmpty())
        r.message = QStringLiteral("The coin database could not be changed.");
    return r;
}

template <typename Body>
StoreResult CoinStore::inTransaction(const QString &table, const QStringList &columns, qsizetype rows, Body body,
                                     bool adds)
{
    // The write lock first (unless the caller's transaction holds it): a
    // change waits for it, within its budget, before it reads or writes
    // anything, and whatever it reads then needs no waiting.
    std::optional<DatabaseTransaction> own;
    if (!m_db.inTransaction()) {
        own.emplace(m_db, true);
        if (!own->isActive())
            return failure();
    }
    // A change of many rows keeps its pages in memory until it commits,
    // instead of writing them out midway (each time after waiting for the
    // journal to reach the disk).
    std::optional<LargerPageCache> cache;
    if (rows >= LargeChangeRows)
        cache.emplace(m_db, LargeChangePageCacheKiB);
    StoreResult result;
    StoreChange change{m_db.databaseFile(), table, columns, {}, {}};
    // Where an insert's rows would begin, when it was asked: after the
    // largest row number before it (none: the table had no row).
    std::optional<AddedRows> numbered;
    if (changeObserver()) {
        change.before = m_db.changeCount();
        // The rows an insert adds take the row numbers after the last one,
        // while there are such numbers left.
        if (adds) {
            if (auto last = m_db.select(QStringLiteral("SELECT max(_rowid_) FROM %1").arg(table));
                last && !last->eof()) {
                numbered.emplace();
                if (last->fieldType(0) != SqlType::Null)
                    numbered->after = last->fieldInt64(0);
            }
        }
    }
    // On failure the caller's transaction, or else our own (rolling back
    // whole), ends the change; the message is read before the rollback.
    if (!body(result))
        return result.notFound ? result : failure();
    if (own && !own->commit())
        return failure();
    if (result.rowsChanged > 0 && changeObserver()) {
        change.after = m_db.changeCount();
        // SQLite numbers them on from the last (from 1 in an empty table).
        // Once the largest row number is taken, it gives the rows added free
        // numbers at random: none after the last before.
        qint64 lastAdded = 0;
        if (numbered && !qAddOverflow(numbered->after.value_or(0), result.rowsChanged, &lastAdded) &&
            m_db.lastInsertRowid() == lastAdded && change.after.first - change.before.first == result.rowsChanged)
            change.added = numbered;
        changeObserver()(change);
    }
    return result;
}

StoreResult CoinStore::insert(const QString &table, const FieldValues &values)
{
    return insertMany(table, {values});
}

StoreResult CoinStore::insertMany(const QString &table, const QList<FieldValues> &rows)
{
    return inTransaction(
        table, {}, rows.size(),
        [&](StoreResult &result) { return m_db.insertRecords(table, rows, &result.rowsChanged); }, true);
}

bool CoinStore::updateRow(const QString &table, const QString &rowId, const FieldValues &values, qint64 &changed)
{
    QVariantList params;
    const QString set = assignments(values, params);
    params << rowId;
    if (!m_db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, set, CoinColumns::RowID), params))
        return false;
    changed = m_db.rowsChanged();
    return true;
}

StoreResult CoinStore::update(const QString &table, const QString &rowId, const FieldValues &values)
{
    return inTransaction(table, columnsOf(values), 1, [&](StoreResult &result) {
        qint64 changed = 0;
        if (!updateRow(table, rowId, values, changed))
            return false;
        if (changed == 0) {
            result.ok = false;
            result.notFound = true;
            return false;
        }
        result.rowsChanged = changed;
        return true;
    });
}

StoreResult CoinStore::updateMany(const QString &table, const QStringList &rowIds, const FieldValues &values)
{
    return inTransaction(table, columnsOf(values), rowIds.size(), [&](StoreResult &result) {
        QVariantList shared;
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, assignments(values, shared), CoinColumns::RowID);
        QList<QVariantList> runs;
        runs.reserve(rowIds.size());
        for (const QString &rowId : rowIds)
            runs << (QVariantList(shared) << rowId);
        return m_db.executeEach(sql, runs, &result.rowsChanged);
    });
}

StoreResult CoinStore::updateEach(const QString &table, const QList<QPair<QString, FieldValues>> &changes)
{
    QStringList columns;
    for (const auto &change : changes) {
        for (const QString &name : columnsOf(change.second)) {
            if (!columns.contains(name))
                columns << name;
        }
    }
    return inTransaction(table, columns, changes.size(), [&](StoreResult &result) {
        for (const auto &change : changes) {
            qint64 changed = 0;
            if (!updateRow(table, change.first, change.second, changed))
                return false;
            result.rowsChanged += changed;
        }
        return true;
    });
}

StoreResult CoinStore::remove(const QString &table, const QStringList &rowIds)
{
    return inTransaction(table, {}, rowIds.size(), [&](StoreResult &result) {
        QList<QVariantList> runs;
        runs.reserve(rowIds.size());
        for (const QString &rowId : rowIds)
            runs << QVariantList{rowId};
        return m_db.executeEach(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, CoinColumns::RowID), runs,
                                &result.rowsChanged);
    });
}

StoreResult CoinStore::clear(const QString &table)
{
    return inTransaction(table, {}, 1, [&](StoreResult &result) {
        if (!m_db.execute(QStringLiteral("DELETE FROM %1").arg(table)))
            return false;
        result.rowsChanged = m_db.rowsChanged();
        return true;
    });
}

std::optional<RecordSet> CoinStore::readRow(const QString &table, const QString &rowId, const QStringList &columns,
                                            int waitMs)
{
    // The first row is read here, within the wait; the one row is all
    // there is to read.
    const BoundedLockWait wait(m_db, waitMs);
    return selectRow(table, rowId, columns);
}

std::optional<RecordSet> CoinStore::selectRow(const QString &table, const QString &rowId, const QStringList &columns)
{
    const QString list = columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "));
    return m_db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(list, table, CoinColumns::RowID), {rowId});
}
