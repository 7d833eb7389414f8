#pragma once
// Small coin databases made by the tests themselves, in the current form or
// in the older forms that the schema upgrade brings up to date.
#include <memory>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

class CoinDatabase;

namespace TestDatabases {

enum class Form {
    Current,        // the five tables of a new database, categories filled, RowID indexes
    NoRowIdIndexes, // the five tables, without the RowID indexes
    NoCoinType,     // SearchStats lacks CoinType
    NoRowColor,     // Coins lacks RowColor
    NoCoinCats,     // no CoinCats table
    NoGroupings,    // no Groupings table
    NullWishKeys,   // wish-list rows whose RowID is NULL
};
// Every form but Current is one of an older program: none has the RowID indexes.

// Makes a database of that form at path (replacing any file there); with
// NullWishKeys, `wishRows` keyless rows are added.
void make(const QString &path, Form form, int wishRows = 3);

// Adds a coin with the given values (others empty) and returns its RowID.
QString addCoin(CoinDatabase &db, int catIndex, const QString &year, const QString &mint = QString(),
                const QString &comments = QString());

// The first column of every row a statement gives, as text; one
// "<failed: ...>" item when the statement fails.
QStringList column(CoinDatabase &db, const QString &sql, const QVariantList &params = {});

// Adds `count` rows to Coins, WishList or SearchStats of the database at
// path, in one transaction, each with a RowID and a long text: enough rows
// make the table span many pages.
void addRows(const QString &path, const QString &table, int count);

// Overwrites with rubbish the last page that holds rows of the table (it
// must have more than one): its first rows still read, a whole read fails
// half way with "database disk image is malformed". Connections that are
// open see the damage at their next read.
void damageLastPageOf(const QString &path, const QString &table);

// Overwrites page `page` of the file (counted from 1; the first, the file's
// header, is never overwritten) with `fill` bytes, and moves the file change
// counter on, as another program's write moves it: connections that are
// open read the file again at their next read, not their cached pages.
void damagePage(const QString &path, qint64 page, char fill = '\xff');

// What may stand where a coin database is expected.
enum class BadFile {
    Missing,        // nothing at the path
    Folder,         // a folder (with a file in it)
    NotADatabase,   // a text file
    Empty,          // a file of 0 bytes
    NoCoinTables,   // an SQLite database of something else
    SomeCoinTables, // Coins and WishList, but no SearchStats
    Damaged,        // a coin database whose first page is overwritten
    InUse,          // a coin database another connection holds locked
    OlderInUse,     // a coin database of an older form that another connection is writing to (it may be read)
    ReadOnly,       // a coin database marked read-only
    ReadOnlyFolder, // a coin database in a folder marked read-only (no room for SQLite's journal)
    OlderDamaged,   // a coin database of an older form, a page of Coins past its first rows overwritten
};

// A bad file made at a path; undoes what would keep it from being cleaned
// away (the lock, the read-only marks) when it goes.
class BadFileFixture {
public:
    BadFileFixture(const QString &path, BadFile kind);
    ~BadFileFixture();
    BadFileFixture(const BadFileFixture &) = delete;
    BadFileFixture &operator=(const BadFileFixture &) = delete;
    // Everything at the path: the bytes of a file, or the names and bytes
    // of a folder's files, and whether a journal lies beside it.
    QByteArray snapshot() const;

private:
    QString m_path;
    std::unique_ptr<CoinDatabase> m_holder;
};

} // namespace TestDatabases

// Points the application-data, preferences and runtime folders at a
// temporary folder for the life of the object, so no test touches the
// user's files (or the socket of a program the user runs).
class TestFolders {
public:
    TestFolders();
    ~TestFolders();
    QString data() const;
    QString config() const;
    QString runtime() const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldData, m_oldConfig, m_oldRuntime;
};
