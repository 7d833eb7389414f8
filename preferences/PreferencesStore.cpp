/*
 * Writes the preferences. replaceCategoriesAndGroupings rewrites tables CoinCats and Groupings
 * inside one DatabaseTransaction. save() runs that step first and only then sets Module1's colour
 * and dollar flags, the settings-file entries and gCoinTypes. Each failed database step returns
 * its StoreResult at once, leaving the transaction uncommitted, and save() returns before it
 * touches any global.
 */
#include "preferences/PreferencesStore.h"

#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinSchema.h"
#include "app/Module1.h"

namespace C = CoinColumns;

namespace {

StoreResult failed(CoinDatabase &db)
{
    return CoinStore::failureOf(db);
}

} // namespace

namespace PreferencesStore {

StoreResult replaceCategoriesAndGroupings(CoinDatabase &db, const std::optional<QStringList> &names,
                                          const std::optional<QList<Grouping>> &groupings)
{
    // With nothing to write no transaction is begun and a default StoreResult comes back.
    if (!names && !groupings)
        return StoreResult();
    DatabaseTransaction transaction(db, true);
    if (!transaction.isActive())
        return failed(db);
    CoinStore store(db);
    StoreResult result;
    if (names) {
        // CoinCats is dropped and created again from the schema rather than emptied, within the
        // same transaction as the inserts.
        if (!db.execute(QStringLiteral("DROP TABLE CoinCats")))
            return failed(db);
        if (!db.execute(QString::fromLatin1(CoinSchema::CreateCoinCats)))
            return failed(db);
        QList<FieldValues> rows;
        for (int r = 0; r < names->size(); ++r) {
            // An empty name leaves a gap: names {"A", "", "C"} give records CatIndex 1 "A" and
            // CatIndex 3 "C", so each name keeps its index.
            if (names->at(r).isEmpty())
                continue;
            rows << FieldValues{{C::CatIndex, r + 1}, {C::CatName, names->at(r)}};
        }
        const StoreResult inserted = store.insertMany(CoinTables::CoinCats, rows);
        if (!inserted.ok)
            return inserted;
        result.rowsChanged += inserted.rowsChanged;
    }
    if (groupings) {
        // Groupings keeps its table; its records are cleared and the list is inserted in the given
        // order.
        const StoreResult cleared = store.clear(CoinTables::Groupings);
        if (!cleared.ok)
            return cleared;
        QList<FieldValues> rows;
        for (const Grouping &g : *groupings)
            rows << FieldValues{{C::grpName, g.name}, {C::grpCats, g.cats}};
        const StoreResult inserted = store.insertMany(CoinTables::Groupings, rows);
        if (!inserted.ok)
            return inserted;
        // rowsChanged counts the records cleared as well as those inserted.
        result.rowsChanged += cleared.rowsChanged + inserted.rowsChanged;
    }
    if (!transaction.commit())
        return failed(db);
    return result;
}

StoreResult save(const PreferenceValues &values)
{
    // The database is needed only for edited names or groups; a save of the colour and the dollar
    // option alone works with no database open.
    if (values.categoryNames || values.groupings) {
        if (!Module1::hasCoinDB()) {
            StoreResult r;
            r.ok = false;
            r.message = QStringLiteral("No coin database is open: the categories and groupings cannot be saved.");
            return r;
        }
        const StoreResult stored = replaceCategoriesAndGroupings(
            Module1::requireCoinDB(QStringLiteral("PreferencesStore.save")), values.categoryNames, values.groupings);
        if (!stored.ok)
            return stored;
    }

    // Reached only when the database step succeeded or was not needed.
    Module1::AltGridColor = values.altGridColor;
    Module1::UseDollarSign = values.useDollarSign;
    // Without a settings file the new values hold only in memory.
    if (Module1::myINI) {
        Module1::myINI->SetPreference(SettingsKeys::AltGridColor, Module1::AltGridHex(values.altGridColor));
        Module1::myINI->SetPreference(SettingsKeys::UseDollarSign,
                                      values.useDollarSign ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (values.categoryNames) {
        // The list as stored: read back, or, should that read fail, as given.
        QStringList coinTypes{QString()};
        if (!Categories::LoadCoinTypes(Module1::requireCoinDB(QStringLiteral("PreferencesStore.save")), coinTypes)) {
            // Should reading back fail, the given names are used, skipping empty ones just as the
            // table did.
            for (const QString &name : *values.categoryNames)
                if (!name.isEmpty())
                    coinTypes << name;
        }
        Module1::gCoinTypes = coinTypes;
    }
    return StoreResult();
}

} // namespace PreferencesStore
