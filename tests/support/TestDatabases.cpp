#include "TestDatabases.h"

#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Module1.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <stdexcept>

namespace TestDatabases {

namespace {
void run(CoinDatabase &db, const QString &sql, const QVariantList &params = {})
{
    if (!db.execute(sql, params))
        throw std::runtime_error(("test database: " + db.errorMessage() + " in " + sql).toStdString());
}

QStringList defaultNames()
{
    QStringList names{QString()};
    names << QStringLiteral("Colonial");
    return names;
}
} // namespace

void make(const QString &path, Form form, int wishRows)
{
    CoinDatabase db(path);
    if (!db.createDatabaseFile())
        throw std::runtime_error("cannot create test database");
    DatabaseTransaction transaction(db); // one write, not one per row
    QString coins = QString::fromLatin1(CoinSchema::CreateCoins);
    if (form == Form::NoRowColor)
        coins.replace(QStringLiteral(", RowColor VarChar(15))"), QStringLiteral(")"));
    run(db, coins);
    run(db, QString::fromLatin1(CoinSchema::CreateWishList));
    QString searches = QString::fromLatin1(CoinSchema::CreateSearchStats);
    if (form == Form::NoCoinType)
        searches.replace(QStringLiteral(", CoinType Integer)"), QStringLiteral(")"));
    run(db, searches);
    if (form != Form::NoCoinCats) {
        run(db, QString::fromLatin1(CoinSchema::CreateCoinCats));
        const QStringList names = Module1::gCoinTypes.size() > 1 ? Module1::gCoinTypes : defaultNames();
        for (int i = 1; i < names.size(); ++i)
            run(db, QStringLiteral("INSERT INTO CoinCats (CatIndex, CatName) VALUES (?, ?)"), {i, names.at(i)});
    }
    if (form != Form::NoGroupings)
        run(db, QString::fromLatin1(CoinSchema::CreateGroupings));
    if (form == Form::NullWishKeys) {
        for (int i = 0; i < wishRows; ++i)
            run(db, QStringLiteral("INSERT INTO WishList (RowID, CatIndex, Mint, Year, Comments) VALUES (NULL, ?, ?, ?, ?)"),
                {i % 2 ? QVariant() : QVariant(i + 1), QStringLiteral("D"), QString::number(1900 + i),
                 QStringLiteral("wanted #%1 'good'").arg(i)});
    }
    if (!transaction.commit())
        throw std::runtime_error("cannot save test database");
}

QString addCoin(CoinDatabase &db, int catIndex, const QString &year, const QString &mint, const QString &comments)
{
    const QString id = Module1::CreateRowUID();
    if (!db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), id},
                                                   {QStringLiteral("CatIndex"), QString::number(catIndex)},
                                                   {QStringLiteral("Year"), year},
                                                   {QStringLiteral("Mint"), mint},
                                                   {QStringLiteral("Comments"), comments},
                                                   {QStringLiteral("Quantity"), QStringLiteral("1")},
                                                   {QStringLiteral("PhotoFront"), QStringLiteral("0")},
                                                   {QStringLiteral("PhotoBack"), QStringLiteral("0")}}))
        throw std::runtime_error("cannot add test coin");
    return id;
}

QStringList column(CoinDatabase &db, const QString &sql, const QVariantList &params)
{
    QStringList values;
    auto rs = db.select(sql, params);
    if (!rs)
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    for (; !rs->eof(); rs->moveNext())
        values << rs->field(0);
    return values;
}

} // namespace TestDatabases

TestFolders::TestFolders()
{
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(data());
    QDir().mkpath(config());
    QDir().mkpath(runtime());
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", data().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
}

TestFolders::~TestFolders()
{
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    if (m_oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
}

QString TestFolders::data() const { return m_dir.filePath(QStringLiteral("data")); }
QString TestFolders::config() const { return m_dir.filePath(QStringLiteral("config")); }
QString TestFolders::runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
