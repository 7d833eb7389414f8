/*
 * Builds the list of category names, either from a fixed default list or from the CoinCats table
 * of an open database. CreateCoinTypes appends 31 coin names and then 42 paper-money names.
 * LoadCoinTypes keeps the list's first entry and replaces the others with the table's names, but
 * only once every row has been read.
 */
#include "app/Categories.h"
#include "app/CoinColumns.h"

#include "app/CoinDatabase.h"

namespace Categories {

void CreateCoinTypes(QStringList &names)
{
    names << QStringLiteral("Colonial") << QStringLiteral("Half Cent") << QStringLiteral("Penny - Large Cent")
          << QStringLiteral("Penny - Small Cent") << QStringLiteral("Two Cents") << QStringLiteral("Three Cents")
          << QStringLiteral("Half Dime") << QStringLiteral("Nickel") << QStringLiteral("Dime")
          << QStringLiteral("Twenty Cents") << QStringLiteral("Quarter") << QStringLiteral("Quarter - State")
          << QStringLiteral("Half Dollar") << QStringLiteral("Silver Dollar") << QStringLiteral("Gold Dollar")
          << QStringLiteral("Quarter Eagle") << QStringLiteral("3 Dollar Gold") << QStringLiteral("Half Eagle")
          << QStringLiteral("Eagle") << QStringLiteral("Double Eagle") << QStringLiteral("Commemorative")
          << QStringLiteral("Uncirculated Set") << QStringLiteral("Proof Set") << QStringLiteral("Confederate")
          << QStringLiteral("Quarter Eagle") << QStringLiteral("Bullion") << QStringLiteral("Non-US")
          << QStringLiteral("Other") << QStringLiteral("Silver Proof Set") << QStringLiteral("Gold Bullion Set")
          << QStringLiteral("Platinum Bullion Set");
    // Paper money: each amount plain, then its silver, gold and reprint kinds.
    struct Note {
        const char *amount;
        bool silver;
        bool gold;
    };
    // $1 and $2 give three names each (plain, silver, reprint), $5 to $1,000 give four, and $5,000
    // and $10,000 give three. That makes 40, and with the two names below, 42.
    const Note notes[] = {{"$1", true, false},     {"$2", true, false},     {"$5", true, true},
                          {"$10", true, true},     {"$20", true, true},     {"$50", true, true},
                          {"$100", true, true},    {"$500", true, true},    {"$1,000", true, true},
                          {"$5,000", false, true}, {"$10,000", false, true}};
    for (const Note &note : notes) {
        const QString base = QStringLiteral("Currency - ") + QLatin1String(note.amount);
        names << base;
        if (note.silver)
            names << base + QStringLiteral(" (Silver Certificate)");
        if (note.gold)
            names << base + QStringLiteral(" (Gold Certificate)");
        // Each amount's names come out in the same order, for example "Currency - $5", then its
        // Silver Certificate, Gold Certificate and Reprint names.
        names << base + QStringLiteral(" (Reprint)");
    }
    names << QStringLiteral("Currency - Errors") << QStringLiteral("Currency - Confederate");
}

bool LoadCoinTypes(CoinDatabase &db, QStringList &names)
{
    auto rs = db.select(QStringLiteral("SELECT * FROM CoinCats"));
    if (!rs)
        return false;
    // Entry 0 is carried over unchanged, so the table's names start at index 1.
    QStringList loaded{names.value(0)};
    for (; !rs->eof(); rs->moveNext()) {
        const QString name = rs->field(CoinColumns::CatName);
        // Rows with an empty name are skipped, so each later name moves up one index.
        if (!name.isEmpty())
            loaded << name;
    }
    if (rs->failed())
        return false; // never half the names
    // The names are built in a separate list and assigned only here, so a read that fails part way
    // leaves the caller's list as it was.
    names = loaded;
    return true;
}

} // namespace Categories
