/*
 * Reads each grouping's name and grpCats from the Groupings table, giving both lists empty without
 * a database or when the query or a row fails.
 */
#include "mainwindow/FilterGroupings.h"
#include "app/CoinDatabase.h"

namespace FilterGroupings {

Groupings loadGroupings(CoinDatabase *db)
{
    Groupings result;
    if (!db)
        return result;
    auto groups = db->select(QStringLiteral("SELECT grpName, grpCats FROM Groupings"));
    if (!groups)
        return result;
    for (; !groups->eof(); groups->moveNext()) {
        // Fields 0 and 1 follow the SELECT's column order, so names and cats stay paired by index.
        result.names << groups->field(0);
        result.cats << groups->field(1);
    }
    if (groups->failed())
        return Groupings();
    return result;
}

} // namespace FilterGroupings
