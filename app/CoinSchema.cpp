#include "app/CoinSchema.h"

#include "app/Errors.h"
#include "app/Module1.h"

namespace CoinSchema {

const char *const CreateCoins =
    "CREATE TABLE Coins (RowID VarCHAR(128), CatIndex INTEGER, Mint VarChar(255), Year Integer, "
    "Cost Double, Comments VarChar(255), Quantity Integer, EstValue Double, Grade VarChar(255), "
    "pBigFront LONGBLOB, pBigBack LONGBLOB, PhotoFront INTEGER, PhotoBack INTEGER, "
    "PhotoFrontvc MEDIUMBLOB, PhotoBackvc MEDIUMBLOB, RowColor VarChar(15))";
const char *const CreateWishList =
    "CREATE TABLE WishList (RowID VarCHAR(128), CatIndex INTEGER, Mint VarChar(255), "
    "Year Integer ,Comments VarChar(255))";
const char *const CreateSearchStats =
    "CREATE TABLE SearchStats (RowID VarCHAR(128), Description VarCHAR(255), Searched Double, "
    "Found Integer, CoinType Integer)";
const char *const CreateCoinCats = "create table CoinCats(CatIndex integer, CatName varchar)";
const char *const CreateGroupings = "CREATE TABLE Groupings (grpName VarCHAR(255), grpCats VarChar(255))";
const char *const CreateGroupingsUpgrade = "create table  Groupings(grpName varchar, grpCats varchar)";

void CreateNewDatabaseTables(CoinDatabase &db)
{
    auto run = [&db](const char *sql) {
        if (!db.execute(QString::fromLatin1(sql)))
            throw PlatformError(db.errorMessage(), QStringLiteral("CreateNewDatabaseTables"));
    };
    run(CreateCoins);
    run(CreateWishList);
    run(CreateSearchStats);
    Module1::AddCoinCatsTable(db);
    int expected = 0;
    for (int i = 1; i < Module1::gCoinTypes.size(); ++i)
        expected += Module1::gCoinTypes.at(i).isEmpty() ? 0 : 1;
    auto count = db.select(QStringLiteral("SELECT count(*) FROM CoinCats"));
    if (!count || count->eof() || count->field(0).toInt() != expected)
        throw PlatformError(QStringLiteral("The category names could not be written."),
                            QStringLiteral("CreateNewDatabaseTables"));
    run(CreateGroupings);
    db.commit();
}

} // namespace CoinSchema

namespace {

bool containsName(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

namespace Module1 {

void AddCoinCatsTable(CoinDatabase &db)
{
    db.execute(QString::fromLatin1(CoinSchema::CreateCoinCats));
    db.commit();
    if (!db.select(QStringLiteral("SELECT * FROM CoinCats")))
        return;
    // The whole list goes in as one unit: never half a set of names.
    DatabaseTransaction transaction(db);
    for (int i = 1; i < gCoinTypes.size(); ++i) {
        if (gCoinTypes.at(i).isEmpty())
            continue;
        db.insertRecord(QStringLiteral("CoinCats"),
                        {{QStringLiteral("CatIndex"), i}, {QStringLiteral("CatName"), gCoinTypes.at(i)}});
    }
    transaction.commit();
    db.commit();
}

void AddGroupingsTable(CoinDatabase &db)
{
    db.execute(QString::fromLatin1(CoinSchema::CreateGroupingsUpgrade));
    db.commit();
}

void Check4NeededTables()
{
    CoinDatabase &db = requireCoinDB(QStringLiteral("Module1.Check4NeededTables"));

    if (auto columns = db.columnNames(QStringLiteral("SearchStats"))) {
        if (!containsName(*columns, QStringLiteral("CoinType")))
            db.execute(QStringLiteral("alter table SearchStats add CoinType integer"));
    }

    // Every table is scanned, so a long table list never hides CoinCats
    // and a second set of category rows is never added.
    if (auto tables = db.tableNames()) {
        if (!containsName(*tables, QStringLiteral("CoinCats")))
            AddCoinCatsTable(db);
    }
    if (auto tables = db.tableNames()) {
        if (!containsName(*tables, QStringLiteral("Groupings")))
            AddGroupingsTable(db);
    }

    if (auto columns = db.columnNames(QStringLiteral("Coins"))) {
        if (!containsName(*columns, QStringLiteral("RowColor")))
            db.execute(QStringLiteral("alter table Coins add RowColor VarChar(15)"));
    }

    // Wish-list rows without a key get one: copied with a new RowID, then the
    // keyless originals are deleted, all as one unit.
    auto rs = db.select(QStringLiteral("SELECT * FROM WishList WHERE RowID IS NULL"));
    if (!rs)
        return;
    QList<QStringList> keyless;
    for (; !rs->eof(); rs->moveNext())
        keyless << QStringList{rs->field(QStringLiteral("CatIndex")), rs->field(QStringLiteral("Year")),
                               rs->field(QStringLiteral("Mint")), rs->field(QStringLiteral("Comments"))};
    DatabaseTransaction transaction(db);
    bool ok = true;
    for (const QStringList &row : keyless) {
        ok = db.insertRecord(QStringLiteral("WishList"),
                             {{QStringLiteral("RowID"), CreateRowUID()},
                              {QStringLiteral("CatIndex"), qlonglong(Val(row.at(0)))},
                              {QStringLiteral("Year"), row.at(1)},
                              {QStringLiteral("Mint"), row.at(2)},
                              {QStringLiteral("Comments"), row.at(3)}});
        if (!ok)
            break;
    }
    if (!ok)
        return; // rolled back whole: the old rows stay as they were
    db.execute(QStringLiteral("DELETE FROM WishList WHERE RowID IS NULL"));
    transaction.commit();
    db.commit();
}

} // namespace Module1
