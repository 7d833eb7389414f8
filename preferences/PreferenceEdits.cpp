/*
 * Holds the rules and the working edits behind the preferences dialog's Categories and Groupings
 * pages. PreferenceRules turns a set of ticked rows into the FieldMark-ended text stored as
 * grpCats and back again, and tells a blank name. CategoryEdits and GroupingEdits change their
 * lists only for a valid row or a non-blank name, and set their dirty flag on each change so that
 * the save knows what to write. GroupingEdits::read fills names and tempGroups side by side from
 * table Groupings.
 */
#include "preferences/PreferenceEdits.h"

#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"
#include "app/Module1.h"

#include <algorithm>
#include <cmath>

namespace PreferenceRules {

QString markedList(const QList<int> &rows)
{
    // Sorting and then std::unique drops repeats: rows {3, 0, 3} become "0»3»".
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QString text;
    for (int row : sorted)
        text += QString::number(row) + QChar(FieldMark);
    return text;
}

QList<int> tickedRows(const QString &grpCats, int rowCount)
{
    QList<int> rows;
    // Splitting "0»12»" gives "0", "12" and an empty item after the last mark; each item is
    // checked on its own.
    const QStringList items = grpCats.split(QChar(FieldMark));
    for (const QString &item : items) {
        if (!Module1::ReadsAsNumber(item))
            continue;
        // Compared before it becomes an int: a huge number names no row.
        const double n = std::trunc(Module1::Val(item));
        // With rowCount 73, "12.9" becomes 12 and is kept, while "-1" and "73" are skipped.
        if (n < 0 || n >= rowCount)
            continue;
        rows << int(n);
    }
    // Sorting then removing neighbours that repeat means an item stored twice ticks its row once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace PreferenceRules

// ------------------------------------------------------------- categories

bool CategoryEdits::rename(int row, const QString &typed)
{
    if (PreferenceRules::isBlank(typed) || row < 0 || row >= names.size())
        return false;
    names[row] = typed;
    // The flag is set even when the typed name equals the old one.
    CatDirty = true;
    return true;
}

void CategoryEdits::reset()
{
    QStringList builtIn;
    // CreateCoinTypes fills a fresh list, so nothing of the edited names survives.
    Categories::CreateCoinTypes(builtIn);
    names = builtIn;
    CatDirty = true;
}

// -------------------------------------------------------------- groupings

int GroupingEdits::add(const QString &typed)
{
    if (PreferenceRules::isBlank(typed))
        return -1;
    names << typed;
    // An empty entry keeps tempGroups as long as names; the new group ticks no category.
    tempGroups << QString();
    grpDirty = true;
    return int(names.size()) - 1;
}

bool GroupingEdits::remove(int row)
{
    if (row < 0 || row >= names.size())
        return false;
    names.removeAt(row);
    // Both lists drop the same row, so tempGroups[i] stays with names[i].
    tempGroups.removeAt(row);
    grpDirty = true;
    return true;
}

bool GroupingEdits::update(int row, const QList<int> &tickedRows)
{
    if (row < 0 || row >= tempGroups.size())
        return false;
    tempGroups[row] = PreferenceRules::markedList(tickedRows);
    grpDirty = true;
    return true;
}

QList<Grouping> GroupingEdits::groupings() const
{
    QList<Grouping> list;
    for (int i = 0; i < names.size(); ++i)
        list << Grouping{names.at(i), tempGroups.value(i)};
    return list;
}

GroupingEdits GroupingEdits::load(CoinDatabase &db)
{
    // Any failure of read gives an empty GroupingEdits with grpDirty false.
    return read(db).value_or(GroupingEdits());
}

std::optional<GroupingEdits> GroupingEdits::read(CoinDatabase &db, QString *message)
{
    GroupingEdits edits;
    // The bound on waiting holds while wait lives, so it covers the select and the whole loop.
    const BoundedLockWait wait(db, CoinDatabase::FillWaitMs);
    auto rs = db.select(
        QStringLiteral("SELECT %1, %2 FROM %3").arg(CoinColumns::grpName, CoinColumns::grpCats, CoinTables::Groupings));
    if (rs) {
        for (; !rs->eof(); rs->moveNext()) {
            edits.names << rs->field(0);
            edits.tempGroups << rs->field(1);
        }
        // When finishRead reports a failure the rows already gathered are dropped.
        if (db.finishRead(*rs))
            return edits;
    }
    if (message)
        *message = CoinStore::readFailureMessage(db);
    return std::nullopt;
}
