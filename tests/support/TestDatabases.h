#pragma once
// Small coin databases made by the tests themselves, in the current form or
// in the older forms that the schema upgrade brings up to date.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QTemporaryDir>

class CoinDatabase;

namespace TestDatabases {

enum class Form {
    Current,          // the five tables of a new database, categories filled
    NoCoinType,       // SearchStats lacks CoinType
    NoRowColor,       // Coins lacks RowColor
    NoCoinCats,       // no CoinCats table
    NoGroupings,      // no Groupings table
    NullWishKeys,     // wish-list rows whose RowID is NULL
};

// Makes a database of that form at path (replacing any file there); with
// NullWishKeys, `wishRows` keyless rows are added.
void make(const QString &path, Form form, int wishRows = 3);

// Adds a coin with the given values (others empty) and returns its RowID.
QString addCoin(CoinDatabase &db, int catIndex, const QString &year, const QString &mint = QString(),
                const QString &comments = QString());

// The first column of every row a statement gives, as text; one
// "<failed: ...>" item when the statement fails.
QStringList column(CoinDatabase &db, const QString &sql, const QVariantList &params = {});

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
