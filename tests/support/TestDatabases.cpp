/*
 * Builds SQLite coin databases and broken files for tests through CoinDatabase. make() runs the
 * CoinSchema CREATE texts in one transaction, editing a column out or skipping a table to give an
 * older form; addCoin() and addRows() fill tables afterwards. damagePage() reads the page size
 * through a connection it closes again, then overwrites bytes of the file directly and moves
 * SQLite's change counter on. BadFileFixture lays out one kind of bad file and keeps any locking
 * connection open until its destructor; TestFolders points the XDG variables at a temporary folder
 * and restores them when it goes.
 */
#include "TestDatabases.h"

#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/Module1.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>
#include <stdexcept>

namespace TestDatabases {

namespace {
// Throws with the database's error and the statement, so a test stops at the first statement that
// fails rather than going on with a half-built database.
void run(CoinDatabase &db, const QString &sql, const QVariantList &params = {})
{
    if (!db.execute(sql, params))
        throw std::runtime_error(
            (QStringLiteral("test database: ") + db.errorMessage() + QStringLiteral(" in ") + sql).toStdString());
}

// Used when Module1::gCoinTypes holds one entry or none. Element 0 stays empty because CatIndex
// counts from 1, so exactly one category, index 1, is inserted.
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
    // Each older form comes from editing the current CREATE text; replace() changes nothing when
    // the text lacks exactly this fragment, so these strings must match CoinSchema's wording.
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
        // With names {"", A, B}, rows (1, A) and (2, B) are inserted; element 0 never becomes a
        // row.
        for (int i = 1; i < names.size(); ++i)
            run(db, QStringLiteral("INSERT INTO CoinCats (CatIndex, CatName) VALUES (?, ?)"), {i, names.at(i)});
    }
    if (form != Form::NoGroupings)
        run(db, QString::fromLatin1(CoinSchema::CreateGroupings));
    // Odd rows get a NULL CatIndex, even rows i + 1: with wishRows 3 the rows are (1, 1900),
    // (NULL, 1901), (3, 1902), all with RowID NULL and a comment holding single quotes, which goes
    // in as a bound parameter.
    if (form == Form::NullWishKeys) {
        for (int i = 0; i < wishRows; ++i)
            run(db,
                QStringLiteral(
                    "INSERT INTO WishList (RowID, CatIndex, Mint, Year, Comments) VALUES (NULL, ?, ?, ?, ?)"),
                {i % 2 ? QVariant() : QVariant(i + 1), QStringLiteral("D"), QString::number(1900 + i),
                 QStringLiteral("wanted #%1 'good'").arg(i)});
    }
    // Only Current gets the RowID indexes; NoRowIdIndexes and every other form skip this branch.
    if (form == Form::Current) {
        for (const QString &sql : CoinSchema::createRowIdIndexes())
            run(db, sql);
    }
    // The commit is the single write of every statement above; a throw before it leaves this point
    // unreached.
    if (!transaction.commit())
        throw std::runtime_error("cannot save test database");
}

QString addCoin(CoinDatabase &db, int catIndex, const QString &year, const QString &mint, const QString &comments)
{
    // The RowID from Module1::CreateRowUID() is returned so the test can find the row again; every
    // value goes in as text, with Quantity 1 and both photo fields 0.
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
    // A select that fails yields a result that tests false; the error then becomes the list's only
    // item, so a test's comparison prints it.
    auto rs = db.select(sql, params);
    if (!rs)
        return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    for (; !rs->eof(); rs->moveNext())
        values << rs->field(0);
    return values;
}

void addRows(const QString &path, const QString &table, int count)
{
    CoinDatabase db(path);
    if (!db.connect())
        throw std::runtime_error("cannot open test database");
    // For SearchStats, matched in any case, the long text goes to Description, for any other table
    // to Comments; the table name itself is pasted into the SQL, not bound.
    const QString text = table.compare(QLatin1String("SearchStats"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("Description")
                             : QStringLiteral("Comments");
    DatabaseTransaction transaction(db);
    // Each row's text is "row i " plus 200 x's, about 207 characters, so a few hundred rows fill
    // many pages; the one transaction makes them a single write.
    for (int i = 0; i < count; ++i)
        run(db, QStringLiteral("INSERT INTO %1 (RowID, %2) VALUES (?, ?)").arg(table, text),
            {Module1::CreateRowUID(), QStringLiteral("row %1 ").arg(i) + QString(200, QLatin1Char('x'))});
    if (!transaction.commit())
        throw std::runtime_error("cannot save test database");
}

void damageLastPageOf(const QString &path, const QString &table)
{
    qint64 page = 0;
    {
        CoinDatabase db(path);
        if (!db.connect(true))
            throw std::runtime_error("cannot open test database");
        // dbstat lists each table's pages; its leaf pages in order give the last one holding rows.
        // At least two are required so the first rows still read once the last is overwritten.
        const QStringList leaves =
            column(db, QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno"),
                   {table});
        if (leaves.size() < 2)
            throw std::runtime_error("test table spans too few pages to damage one");
        page = leaves.last().toLongLong();
    }
    // The connection was closed at the end of the block above, before the file is written behind
    // SQLite.
    damagePage(path, page);
}

void damagePage(const QString &path, qint64 page, char fill)
{
    qint64 pageSize = 0;
    {
        CoinDatabase db(path);
        if (!db.connect(true))
            throw std::runtime_error("cannot open test database");
        // The byte offset of a page depends on the page size, so it is read from the file itself.
        const QStringList size = column(db, QStringLiteral("PRAGMA page_size"));
        if (size.size() != 1)
            throw std::runtime_error("cannot read the test database's page size");
        pageSize = size.first().toLongLong();
    }
    QFile file(path);
    // Pages count from 1, so page n starts at (n - 1) * pageSize: page 5 of a file with 4096-byte
    // pages starts at byte 16384. Page 1, which holds the file header, is refused.
    if (page < 2 || pageSize <= 0 || !file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize) ||
        file.write(QByteArray(int(pageSize), fill)) != pageSize)
        throw std::runtime_error("cannot damage test database");
    // Bytes 24 to 27 of an SQLite header hold the file change counter, big-endian; adding one
    // makes open connections drop their cached pages. quint32 arithmetic wraps 0xFFFFFFFF round to
    // 0.
    QByteArray counter(4, '\0');
    if (!file.seek(24) || file.read(counter.data(), 4) != 4)
        throw std::runtime_error("cannot damage test database");
    const quint32 next = qFromBigEndian<quint32>(counter.constData()) + 1;
    qToBigEndian(next, counter.data());
    if (!file.seek(24) || file.write(counter) != 4)
        throw std::runtime_error("cannot damage test database");
}

namespace {
// False when the file cannot be opened or not every byte is written; the fixture below ignores the
// result.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Read and enter for everyone but no write: files in the folder still read, but nothing new, such
// as a journal, can be made there.
const QFile::Permissions ReadOnlyMarks =
    QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
// Read only, for owner, group and others, with no write and no execute.
const QFile::Permissions FileReadOnlyMarks = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
} // namespace

BadFileFixture::BadFileFixture(const QString &path, BadFile kind) : m_path(path)
{
    // The parent folder is made first so every kind, Missing included, has a folder to stand in.
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    switch (kind) {
    case BadFile::Missing:
        break;
    case BadFile::Folder:
        QDir().mkpath(path);
        writeFile(path + QStringLiteral("/inside.txt"), "kept");
        break;
    case BadFile::NotADatabase:
        // Comma-separated text with CR line ends: 30 bytes repeated 200 times, 6000 bytes.
        writeFile(path, QByteArray("Year,Mint,Comments\r1909,S,VDB\r").repeated(200));
        break;
    case BadFile::Empty:
        writeFile(path, QByteArray());
        break;
    case BadFile::NoCoinTables:
    case BadFile::SomeCoinTables: {
        // This connection closes at the end of the block, leaving only the tables made here.
        CoinDatabase db(path);
        if (!db.createDatabaseFile())
            throw std::runtime_error("cannot create test database");
        if (kind == BadFile::NoCoinTables) {
            run(db, QStringLiteral("CREATE TABLE Recipes (Name, Text)"));
            run(db, QStringLiteral("INSERT INTO Recipes VALUES ('bread', 'flour, water')"));
        } else {
            run(db, QString::fromLatin1(CoinSchema::CreateCoins));
            run(db, QString::fromLatin1(CoinSchema::CreateWishList));
        }
        break;
    }
    case BadFile::Damaged: {
        // make()'s connection is closed by now, so the bytes written next are not overwritten from
        // a cache.
        make(path, Form::Current);
        QFile file(path);
        // The first page holds the list of tables: after its 100-byte header, rubbish.
        if (!file.open(QIODevice::ReadWrite) || !file.seek(100) || file.write(QByteArray(300, '\xff')) != 300)
            throw std::runtime_error("cannot damage test database");
        break;
    }
    case BadFile::OlderDamaged:
        make(path, Form::NoRowColor);
        // 200 rows of about 207 characters make Coins span many pages, as damageLastPageOf()
        // requires.
        addRows(path, QStringLiteral("Coins"), 200);
        damageLastPageOf(path, QStringLiteral("Coins"));
        break;
    case BadFile::InUse:
    case BadFile::OlderInUse:
        make(path, kind == BadFile::InUse ? Form::Current : Form::NoRowColor);
        // m_holder stays open with its transaction unfinished until the destructor, so the lock
        // lasts as long as the fixture.
        m_holder = std::make_unique<CoinDatabase>(path);
        // An exclusive lock keeps readers out too; a write under way only writers.
        if (!m_holder->connect() || !m_holder->execute(kind == BadFile::InUse ? QStringLiteral("BEGIN EXCLUSIVE")
                                                                              : QStringLiteral("BEGIN IMMEDIATE")))
            throw std::runtime_error("cannot lock test database");
        break;
    case BadFile::ReadOnly:
        make(path, Form::Current);
        QFile::setPermissions(path, FileReadOnlyMarks);
        break;
    case BadFile::ReadOnlyFolder:
        make(path, Form::Current);
        // The folder, not the file, loses its write mark.
        QFile::setPermissions(folder, ReadOnlyMarks);
        break;
    }
}

BadFileFixture::~BadFileFixture()
{
    // The rollback ends the held transaction and releases its lock before the connection goes.
    if (m_holder)
        m_holder->rollback();
    m_holder.reset();
    // Owner read, write and enter on the folder, and read and write on a file, give back what
    // ReadOnly and ReadOnlyFolder took, so the temporary folder can be emptied; group and other
    // marks are not given back.
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QFile::setPermissions(QFileInfo(m_path).absolutePath(), writable);
    if (QFileInfo(m_path).isFile())
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
}

QByteArray BadFileFixture::snapshot() const
{
    // For a folder holding inside.txt the result is "inside.txt:kept\n"; for a file, its bytes;
    // then "+-journal", "+-wal" or "+-shm" for each such file beside it, so two snapshots are
    // equal only when nothing at the path changed.
    QByteArray out;
    const QFileInfo info(m_path);
    if (info.isDir()) {
        const QDir dir(m_path);
        for (const QString &name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            QFile file(dir.filePath(name));
            out += name.toUtf8() + ':' + (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()) + '\n';
        }
    } else if (info.exists()) {
        QFile file(m_path);
        out = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    } else {
        out = "<missing>";
    }
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        if (QFileInfo::exists(m_path + QLatin1String(suffix)))
            out += QByteArray("+") + suffix;
    }
    return out;
}

} // namespace TestDatabases

TestFolders::TestFolders()
{
    // The old values are saved before anything changes; a variable that was unset reads as a null
    // QByteArray.
    m_oldData = qgetenv("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(data());
    QDir().mkpath(config());
    QDir().mkpath(runtime());
    // Only the owner may use the runtime folder, as the XDG base directory rules ask of it.
    QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_DATA_HOME", data().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime().toUtf8());
}

TestFolders::~TestFolders()
{
    qputenv("XDG_DATA_HOME", m_oldData);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    // A XDG_RUNTIME_DIR that was unset is unset again rather than left set to an empty value.
    if (m_oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
}

// Each folder is a fixed child of the temporary folder, so repeated calls give the same path; the
// constructor makes them.
QString TestFolders::data() const
{
    return m_dir.filePath(QStringLiteral("data"));
}
QString TestFolders::config() const
{
    return m_dir.filePath(QStringLiteral("config"));
}
QString TestFolders::runtime() const
{
    return m_dir.filePath(QStringLiteral("runtime"));
}
