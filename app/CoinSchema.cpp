#include "app/CoinSchema.h"
#include "app/CoinColumns.h"

#include "app/Categories.h"
#include "app/Errors.h"
#include "app/Module1.h"

#include <QFileInfo>

namespace CoinSchema {

const char *const CreateCoins =
    "CREATE TABLE Coins (RowID VarCHAR(128), CatIndex INTEGER, Mint VarChar(255), Year Integer, "
    "Cost Double, Comments VarChar(255), Quantity Integer, EstValue Double, Grade VarChar(255), "
    "pBigFront LONGBLOB, pBigBack LONGBLOB, PhotoFront INTEGER, PhotoBack INTEGER, "
    "PhotoFrontvc MEDIUMBLOB, PhotoBackvc MEDIUMBLOB, RowColor VarChar(15))";
const char *const CreateWishList = "CREATE TABLE WishList (RowID VarCHAR(128), CatIndex INTEGER, Mint VarChar(255), "
                                   "Year Integer ,Comments VarChar(255))";
const char *const CreateSearchStats =
    "CREATE TABLE SearchStats (RowID VarCHAR(128), Description VarCHAR(255), Searched Double, "
    "Found Integer, CoinType Integer)";
const char *const CreateCoinCats = "create table CoinCats(CatIndex integer, CatName varchar)";
const char *const CreateGroupings = "CREATE TABLE Groupings (grpName VarCHAR(255), grpCats VarChar(255))";
const char *const CreateGroupingsUpgrade = "create table  Groupings(grpName varchar, grpCats varchar)";

const char *const RowIdIndexNames[3] = {"CoinsRowID", "WishListRowID", "SearchStatsRowID"};

QStringList createRowIdIndexes()
{
    static const char *const tables[3] = {"Coins", "WishList", "SearchStats"};
    QStringList statements;
    for (int i = 0; i < 3; ++i)
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (RowID)")
                          .arg(QLatin1String(RowIdIndexNames[i]), QLatin1String(tables[i]));
    return statements;
}

namespace {

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

// The first column of every row; no value when the read fails on the way.
std::optional<QStringList> firstColumn(CoinDatabase &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.select(sql, params);
    if (!rs)
        return std::nullopt;
    QStringList values;
    for (; !rs->eof(); rs->moveNext())
        values << rs->field(0);
    if (!db.finishRead(*rs))
        return std::nullopt; // the database's error tells why
    return values;
}

// Inserts one CoinCats row per non-empty name 1..n. The caller holds the transaction.
bool fillCoinCats(CoinDatabase &db, const QStringList &names)
{
    for (int i = 1; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        if (!db.insertRecord(CoinTables::CoinCats, {{CoinColumns::CatIndex, i}, {CoinColumns::CatName, names.at(i)}}))
            return false;
    }
    return true;
}

QStringList builtInNames()
{
    QStringList names{QString()};
    Categories::CreateCoinTypes(names);
    return names;
}

// Gives every keyless wish-list row a RowID: copied with a new key, then
// the keyless originals go. The caller holds the transaction.
bool reKeyWishList(CoinDatabase &db)
{
    auto rs = db.select(QStringLiteral("SELECT * FROM WishList WHERE RowID IS NULL"));
    if (!rs)
        return false;
    QList<QStringList> keyless;
    for (; !rs->eof(); rs->moveNext())
        keyless << QStringList{rs->field(CoinColumns::CatIndex), rs->field(CoinColumns::Year),
                               rs->field(CoinColumns::Mint), rs->field(CoinColumns::Comments)};
    if (!db.finishRead(*rs))
        return false; // never a copy of half the rows
    rs.reset();
    for (const QStringList &row : keyless) {
        if (!db.insertRecord(CoinTables::WishList,
                             {{CoinColumns::RowID, Module1::CreateRowUID()},
                              {CoinColumns::CatIndex, Module1::ClampInt64(Module1::Val(row.at(0)))},
                              {CoinColumns::Year, row.at(1)},
                              {CoinColumns::Mint, row.at(2)},
                              {CoinColumns::Comments, row.at(3)}}))
            return false;
    }
    return db.execute(QStringLiteral("DELETE FROM WishList WHERE RowID IS NULL"));
}

// Makes every change the database lacks. The caller holds the transaction.
bool applyUpgrade(CoinDatabase &db, const Upgrade &needs, const QStringList &categoryNames)
{
    auto run = [&db](const QString &sql) { return db.execute(sql); };
    bool ok = true;
    if (ok && needs.coinType)
        ok = run(QStringLiteral("alter table SearchStats add CoinType integer"));
    if (ok && needs.coinCats)
        ok = run(QString::fromLatin1(CreateCoinCats)) && fillCoinCats(db, categoryNames);
    if (ok && needs.emptyCoinCats)
        ok = fillCoinCats(db, builtInNames());
    if (ok && needs.groupings)
        ok = run(QString::fromLatin1(CreateGroupingsUpgrade));
    if (ok && needs.rowColor)
        ok = run(QStringLiteral("alter table Coins add RowColor VarChar(15)"));
    if (ok && needs.keylessWishRows)
        ok = reKeyWishList(db);
    if (ok && needs.rowIdIndexes) {
        for (const QString &sql : createRowIdIndexes())
            ok = ok && run(sql);
    }
    return ok;
}

// After a failed upgrade, whose transaction is rolled back: true when the
// file is byte for byte as `before` and no journal lies beside it. A change
// larger than SQLite's page cache writes pages into the file before its
// commit; when the disk filled up on the way, SQLite's own rollback fails
// too and leaves the journal for the next connection to play back. So the
// file is opened again and read once, which plays it back now.
bool putBack(CoinDatabase &db, const QByteArray &before)
{
    auto asItWas = [&db, &before] {
        if (!db.isConnected() || db.journalExists())
            return false;
        const auto now = db.fileDigest();
        return now && *now == before;
    };
    if (asItWas())
        return true;
    return db.connect() && asItWas();
}

} // namespace

QString notPutBackAdvice(const QString &databaseFile, bool journalLeft)
{
    if (!journalLeft)
        return QStringLiteral("The file may have been changed part way.");
    return QStringLiteral("The file could not be put back as it was yet: keep \"%1\" beside it, so that the next "
                          "opening puts it back.")
        .arg(QFileInfo(databaseFile).fileName() + QStringLiteral("-journal"));
}

bool hasCoinTables(const QStringList &tableNames)
{
    return containsName(tableNames, CoinTables::Coins) && containsName(tableNames, CoinTables::WishList) &&
           containsName(tableNames, CoinTables::SearchStats);
}

void CreateNewDatabaseTables(CoinDatabase &db)
{
    CreateNewDatabaseTables(db, Module1::gCoinTypes);
}

void CreateNewDatabaseTables(CoinDatabase &db, const QStringList &coinTypes)
{
    const QString where = QStringLiteral("CreateNewDatabaseTables");
    // One unit: a new database has all of it or none of it.
    DatabaseTransaction transaction(db, true);
    if (!transaction.isActive())
        throw PlatformError(db.errorMessage(), where);
    auto run = [&db, &where](const QString &sql) {
        if (!db.execute(sql))
            throw PlatformError(db.errorMessage(), where);
    };
    run(QString::fromLatin1(CreateCoins));
    run(QString::fromLatin1(CreateWishList));
    run(QString::fromLatin1(CreateSearchStats));
    if (!Module1::AddCoinCatsTable(db, coinTypes))
        throw PlatformError(QStringLiteral("The category names could not be written: ") + db.errorMessage(), where);
    int expected = 0;
    for (int i = 1; i < coinTypes.size(); ++i)
        expected += coinTypes.at(i).isEmpty() ? 0 : 1;
    auto count = db.select(QStringLiteral("SELECT count(*) FROM CoinCats"));
    if (!count || count->eof() || count->field(0).toInt() != expected)
        throw PlatformError(QStringLiteral("The category names could not be written."), where);
    count.reset();
    run(QString::fromLatin1(CreateGroupings));
    for (const QString &sql : createRowIdIndexes())
        run(sql);
    if (!transaction.commit())
        throw PlatformError(db.errorMessage(), where);
}

std::optional<Upgrade> neededUpgrade(CoinDatabase &db)
{
    Upgrade needs;
    const auto tables = db.tableNames();
    if (!tables)
        return std::nullopt;
    needs.coinTables = hasCoinTables(*tables);
    if (!needs.coinTables)
        return needs;

    const auto searchColumns = db.columnNames(CoinTables::SearchStats);
    const auto coinColumns = db.columnNames(CoinTables::Coins);
    if (!searchColumns || !coinColumns)
        return std::nullopt;
    needs.coinType = !containsName(*searchColumns, CoinColumns::CoinType);
    needs.rowColor = !containsName(*coinColumns, CoinColumns::rowColor);
    needs.groupings = !containsName(*tables, CoinTables::Groupings);
    needs.coinCats = !containsName(*tables, CoinTables::CoinCats);
    if (!needs.coinCats) {
        const auto someCategory = firstColumn(db, QStringLiteral("SELECT 1 FROM CoinCats LIMIT 1"));
        if (!someCategory)
            return std::nullopt;
        needs.emptyCoinCats = someCategory->isEmpty();
    }
    const auto someKeyless = firstColumn(db, QStringLiteral("SELECT 1 FROM WishList WHERE RowID IS NULL LIMIT 1"));
    if (!someKeyless)
        return std::nullopt;
    needs.keylessWishRows = !someKeyless->isEmpty();
    // A file SQLite can only read keeps the form it has.
    if (!db.isReadOnly()) {
        const auto indexes = firstColumn(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        if (!indexes)
            return std::nullopt;
        for (const char *name : RowIdIndexNames)
            needs.rowIdIndexes = needs.rowIdIndexes || !containsName(*indexes, QLatin1String(name));
    }
    return needs;
}

UpgradeResult upgrade(CoinDatabase &db, const QStringList &categoryNames)
{
    UpgradeResult result;
    auto fail = [&result](const QString &message) {
        result.ok = false;
        result.changed = false;
        result.message = message;
        return result;
    };
    // A look first, without any lock beyond reading: most openings end here.
    auto needs = neededUpgrade(db);
    if (!needs)
        return fail(db.errorMessage());
    if (!needs->coinTables)
        return fail(QStringLiteral("The file is not a coin database."));
    if (!needs->any())
        return result;

    // The write lock, then the decision again: another copy of the program
    // may have brought the database up to date since the look above. It is
    // not a change the user waits on: another copy's upgrade is waited for
    // up to the connection's busy timeout, in all.
    QByteArray before;
    {
        DatabaseTransaction transaction(db, true, db.busyTimeout());
        if (!transaction.isActive())
            return fail(db.errorMessage());
        needs = neededUpgrade(db);
        if (!needs)
            return fail(db.errorMessage());
        if (!needs->coinTables)
            return fail(QStringLiteral("The file is not a coin database."));
        if (!needs->any())
            return result; // done meanwhile; the empty transaction is let go

        // The file as it is before the first change, under the write lock:
        // a failure below is checked against it.
        const auto digest = db.fileDigest();
        if (!digest)
            return fail(db.errorMessage());
        before = *digest;
        if (applyUpgrade(db, *needs, categoryNames) && transaction.commit()) {
            result.changed = true;
            return result;
        }
    } // rolled back here

    // The caller reads the upgrade's failure from the database's error.
    const int code = db.errorCode();
    QString message = db.errorMessage();
    if (!putBack(db, before)) {
        if (!message.isEmpty() && !message.endsWith(QLatin1Char('.')))
            message += QLatin1Char('.');
        message += QLatin1Char(' ') + notPutBackAdvice(db.databaseFile(), db.journalExists());
    }
    db.failedWith(code, message);
    return fail(message);
}

} // namespace CoinSchema

namespace Module1 {

bool AddCoinCatsTable(CoinDatabase &db, const QStringList &coinTypes)
{
    // The table and its names go in as one unit, inside the caller's
    // transaction when there is one: never a table without its names.
    std::optional<DatabaseTransaction> own;
    if (!db.inTransaction()) {
        own.emplace(db, true);
        if (!own->isActive())
            return false;
    }
    // An existing table is left as it is: a second set of names never goes in.
    if (!db.execute(QString::fromLatin1(CoinSchema::CreateCoinCats)) || !CoinSchema::fillCoinCats(db, coinTypes))
        return false;
    return !own || own->commit();
}

bool Check4NeededTables(QString *failure)
{
    CoinDatabase &db = requireCoinDB(QStringLiteral("Module1.Check4NeededTables"));
    const CoinSchema::UpgradeResult result = CoinSchema::upgrade(db, gCoinTypes);
    if (failure)
        *failure = result.message;
    return result.ok;
}

} // namespace Module1
