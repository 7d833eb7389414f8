#pragma once
// Saving the preferences: the category names and the groupings go into the
// open database as one transaction first; only when that succeeded do the
// row colour, the "$" option, the category list and the settings file
// change. A failed save changes nothing and says why.
#include "app/CoinStore.h"
#include "preferences/PreferenceEdits.h"

#include <optional>
#include <QColor>
#include <QList>
#include <QStringList>

// What "Save and Close" stores. The names and the groupings are given only
// when they were edited; what is not given stays as stored.
struct PreferenceValues {
    QColor altGridColor;
    bool useDollarSign = true;
    std::optional<QStringList> categoryNames; // row r: the name of category r + 1
    std::optional<QList<Grouping>> groupings; // in the order of the groups popup
};

namespace PreferencesStore {

// Replaces table CoinCats by the names (CatIndex r + 1 for row r; an empty
// name gets no record) and the records of Groupings by the groupings, all
// in one transaction: the old names and groups stay until the new ones are
// stored, and a failure rolls back whole with the database's message.
StoreResult replaceCategoriesAndGroupings(CoinDatabase &db, const std::optional<QStringList> &names,
                                          const std::optional<QList<Grouping>> &groupings);

// The whole save: the database step on Module1::CoinDB (when names or
// groupings are given), then Module1::AltGridColor and UseDollarSign, the
// settings Color/AltGrid and Options/UseDollarSign, and Module1::gCoinTypes
// reloaded from the stored names. On failure none of these changes.
StoreResult save(const PreferenceValues &values);

} // namespace PreferencesStore
