#pragma once
// The groupings that the main window's filter offers besides the categories.
#include <QStringList>

class CoinDatabase;

namespace FilterGroupings {

// The groupings' names and their grpCats, in the table's order. Both empty
// when the table cannot be read (never half the groups).
struct Groupings {
    QStringList names;
    QStringList cats;
};
Groupings loadGroupings(CoinDatabase *db);

} // namespace FilterGroupings
