#pragma once
// The open coin database: a thin layer over SQLiteCpp. It is the only code
// that talks to SQLite. Every value reaches SQLite as a bound parameter, and
// fields are read back as SQLite's own text of the stored value.
#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// SQLite's result codes that callers tell apart (its primary codes, by
// the same numbers).
namespace SqlCode {
enum : int {
    Error = 1,
    Busy = 5,
    Locked = 6,
    ReadOnly = 8,
    IoError = 10,
    Corrupt = 11,
    Full = 13,
    CantOpen = 14,
    NotADatabase = 26
};
// True for a failure that passes once another program lets go of the file
// or the disk answers again: busy, locked, or an input/output error.
inline bool isTransient(int code)
{
    return code == Busy || code == Locked || code == IoError;
}
} // namespace SqlCode

// The storage classes of a stored value (RecordSet::fieldType), by SQLite's numbers.
namespace SqlType {
enum : int { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };
}

namespace SQLite {
class Column;
class Database;
class Statement;
} // namespace SQLite

// A forward-only cursor over the rows of a SELECT. A read that fails on the
// way ends the rows like their end does, but failed() then tells it apart:
// whoever needs every row checks it once the loop is done.
class RecordSet {
public:
    RecordSet() = default;
    bool eof() const { return !m_stmt; }
    // False when the next row could not be read (see failed()).
    bool moveNext();
    // Runs the statement of a reusable record set (CoinDatabase::
    // selectReusable) again with other values, without preparing it anew:
    // its rows start over. False when the run fails (failed() tells why).
    bool rerun(const QVariantList &params);
    bool failed() const { return m_errorCode != 0; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    int fieldCount() const { return m_names.size(); }
    // The column of a field (letter case ignored), or -1.
    int fieldIndex(const QString &name) const { return indexOf(name); }
    // Text of the column (NULL reads as ""): SQLite's own text of the stored
    // value, except that a REAL holding a whole number (up to 2^53 either
    // way) reads as its integer text, "2500" rather than "2500.0". Column
    // names ignore letter case.
    QString field(const QString &name) const;
    QString field(int index) const;
    QByteArray fieldBytes(const QString &name) const;
    QByteArray fieldBytes(int index) const;
    // Appends the bytes fieldBytes() gives to `out`, without a copy of its own.
    void appendField(int index, QByteArray &out) const;
    // The bytes fieldBytes() gives, read in place: SQLite's own text of the
    // value, no copy made (a picture's text may take hundreds of
    // megabytes). It holds until the record set moves on or goes.
    QByteArrayView fieldInPlace(int index) const;
    bool isNull(const QString &name) const;
    // The stored value as SQLite holds it, for ordering like SQLite does:
    // its storage class (SqlType), its number, and its bytes.
    int fieldType(int index) const;
    qint64 fieldInt64(int index) const;
    double fieldDouble(int index) const;
    QByteArray fieldRaw(int index) const;

private:
    friend class CoinDatabase;
    int indexOf(const QString &name) const;
    // The text of column `index` as the fields give it, in place: the
    // program's own text of a number (written into `buf`), else SQLite's
    // text of the value; a null view when there is no such column.
    QByteArrayView textOf(int index, char (&buf)[32]) const;
    // The statement and its connection let go, at the end of the rows.
    void release();
    // A column of the current row; made once for all the rows.
    const SQLite::Column &column(int index) const;
    std::shared_ptr<SQLite::Database> m_db;                         // keeps the connection alive while rows are read
    std::shared_ptr<SQLite::Statement> m_stmt;                      // released at the end of the rows
    mutable std::shared_ptr<std::vector<SQLite::Column>> m_columns; // of m_stmt, made when first read
    // The statement and its connection kept for rerun().
    std::shared_ptr<SQLite::Database> m_reusableDb;
    std::shared_ptr<SQLite::Statement> m_reusable;
    QStringList m_names;
    QHash<QString, int> m_index;  // lower-case name -> column
    mutable QByteArray m_ownText; // a number's own text, as fieldInPlace() gave it last
    int m_errorCode = 0;
    QString m_errorMessage;
};

class CoinDatabase {
public:
    CoinDatabase() = default;
    explicit CoinDatabase(const QString &file) : m_file(file) {}
    ~CoinDatabase();
    CoinDatabase(const CoinDatabase &) = delete;
    CoinDatabase &operator=(const CoinDatabase &) = delete;

    void setDatabaseFile(const QString &file) { m_file = file; }
    QString databaseFile() const { return m_file; }
    // What a failure is reported as once the open file was moved, deleted
    // or replaced by another file (SQLite's own text speaks of a read-only
    // database).
    static QString movedMessage(const QString &file);

    // How long a statement waits for another connection's lock before it
    // fails (5 s unless set); applies to the open connection and later ones.
    static constexpr int DefaultBusyTimeoutMs = 5000;
    // A read that fills the list, opens a window or fills a form waits
    // this long at most for another program's lock (BoundedLockWait), then
    // fails as busy: the window never stands still for the busy timeout.
    static constexpr int FillWaitMs = 250;
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // A change (a transaction, or one statement run with executeChange)
    // waits for other programs' locks this long at most, in all: its
    // statements and its commit draw on one budget, instead of each waiting
    // the busy timeout. Once it is spent, the change fails as busy.
    static constexpr int ChangeLockWaitMs = 1000;
    // The budget of the change under way; -1 when no change is under way.
    int changeLockBudget() const { return m_lockBudgetMs; }
    // How long the change under way, or else the last one, waited for locks.
    int changeLockWaited() const { return m_lockWaitedMs; }

    // Opens an existing coin database; never creates a file. False when the
    // file is missing, is not an SQLite database or cannot be read (locked
    // by another program for longer than the busy timeout, or damaged).
    // A busy timeout given here (0 or more) is set before the connection is
    // made; otherwise the one set with setBusyTimeout holds.
    bool connect(bool readOnly = false, int busyTimeoutMs = -1);
    // Connects read-only, as a reader thread's connection of its own: it
    // waits for another program's lock as long as `busyTimeoutMs`, and its
    // page cache is small (cacheKiB), as a reader reads each page once and
    // the memory of a larger cache would stay behind in its thread's heap.
    // The connection and its record sets are used by one thread at a time.
    bool connectReader(int busyTimeoutMs, int cacheKiB);
    // Makes a new, empty database file in place of whatever is there (the
    // old file and its journal are removed first) and connects to it.
    bool createDatabaseFile();
    void close();
    bool isConnected() const { return bool(m_db); }
    // True when SQLite can only read the open file (opened read-only, or a
    // file or folder it cannot write).
    bool isReadOnly() const;

    bool execute(const QString &sql, const QVariantList &params = {});
    // One statement that changes the file outside a transaction (VACUUM),
    // waiting for locks only within the budget of a change.
    bool executeChange(const QString &sql, const QVariantList &params = {});
    // Runs one statement once for each list of values, prepared once, in
    // order; stops at the first run refused (error() then tells why).
    // `changed` adds up the rows the runs changed.
    bool executeEach(const QString &sql, const QList<QVariantList> &runs, qint64 *changed = nullptr);
    // No value when the statement failed (error() then tells why).
    std::optional<RecordSet> select(const QString &sql, const QVariantList &params = {});
    // Ends a loop over the rows of a select: false, with the record set's
    // failure as the last error, when the rows ended by a failure.
    bool finishRead(const RecordSet &rs);
    // Whether the database can be read now, another program's lock waited
    // for up to the busy timeout; false with the error set when not.
    bool canRead();
    // Records a failure met on another connection to the same file (a
    // reader of its own), so that error() tells it; always false.
    bool failedWith(int code, const QString &message);
    // The same, with a statement that RecordSet::rerun runs again: for one
    // look-up after another (a row by its key), prepared once.
    std::optional<RecordSet> selectReusable(const QString &sql, const QVariantList &params = {});
    // INSERT INTO table (names...) VALUES (?, ...).
    bool insertRecord(const QString &table, const QList<QPair<QString, QVariant>> &values);
    // Inserts the records in order, each INSERT prepared once for the
    // records in a row that name the same columns; stops at the first one
    // refused (error() then tells why). `inserted` counts those stored.
    bool insertRecords(const QString &table, const QList<QList<QPair<QString, QVariant>>> &records,
                       qint64 *inserted = nullptr);

    // Transactions. Without an open transaction every statement is saved as
    // it runs, and commit() is just a boundary. An immediate transaction
    // takes the write lock at once, so what it reads stays true until it
    // commits. A transaction is a change: from its BEGIN to its end it waits
    // for locks within one budget, of ChangeLockWaitMs unless given.
    bool beginTransaction(bool immediate = false, int lockBudgetMs = ChangeLockWaitMs);
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // Changes so far: rows this connection changed, and the count SQLite
    // raises when another connection commits. Equal values mean unchanged data.
    std::pair<qint64, qint64> changeCount();

    // What a backup gave: ok, or the message for the user, which names the
    // file concerned and the reason.
    struct BackupResult {
        bool ok = false;
        QString message;
    };
    // Copies the open database to `target` through SQLite's online backup,
    // inside one read transaction: a consistent copy of what is committed,
    // whatever another program is writing meanwhile. The copy is written
    // beside the target and renamed into place, so an existing file is
    // replaced only by a complete copy, and nothing is left behind when it
    // fails. Another program's lock is waited for `lockWaitMs` at most.
    // The partial copy is named "<target><PartialBackupMark>" and six random
    // letters or digits; such copies of the same target that a backup killed
    // half way left behind are removed first, and no other file.
    BackupResult backupTo(const QString &target, int lockWaitMs = ChangeLockWaitMs);
    static constexpr const char *PartialBackupMark = ".tallomint-partial-";

    // The size and a hash of every byte of the open file, read through
    // SQLite's own handle of it: a second handle of the file, once closed,
    // would let go of every lock this process holds on it. It reads the
    // whole file, so it is for rare work (an upgrade). No value when the file
    // cannot be read (error() then tells why).
    std::optional<QByteArray> fileDigest();
    // True when SQLite's rollback journal lies beside the file: a change is
    // under way, or one that failed is still to be played back by the next
    // connection that reads the file.
    bool journalExists() const;

    std::optional<QStringList> tableNames();
    std::optional<QStringList> columnNames(const QString &table);

    // Rows changed by the last INSERT, UPDATE or DELETE on this connection.
    qint64 rowsChanged() const;
    // The row number of the last row inserted on this connection (0: none).
    qint64 lastInsertRowid() const;

    bool error() const { return m_errorCode != 0; }
    // True when the last failure was another connection's lock (busy or locked).
    bool errorIsInUse() const;
    // True when the last failure was that the open file was moved, deleted
    // or replaced (errorMessage() is then movedMessage of the file).
    bool errorIsMoved() const { return m_errorMoved; }
    // SQLite's primary result code of the last failure (SqlCode::Busy, ...).
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

private:
    friend class DatabaseTransaction;
    friend class LargerPageCache;
    static void configure(SQLite::Database &db);
    // connect() with SQLite's open flags.
    bool connectWith(int flags, int busyTimeoutMs);
    // Removes the partial copies of backups to `target` left behind.
    static void removeLeftoverBackups(const QString &target);
    std::optional<RecordSet> select(const QString &sql, const QVariantList &params, bool reusable);
    // Clears the last error; false, with the error set, when no database is open.
    bool readyToRun();
    // The first column of every row a statement gives; no value when it fails.
    std::optional<QStringList> firstColumn(const QString &sql, const QVariantList &params = {});
    void setError(int code, const QString &message);
    // The open file is no longer the one at its path (moved, or replaced).
    bool fileHasMoved() const;
    // Runs `work`; when SQLite refuses, the error is set and `failed` given.
    template <typename Result, typename Work>
    Result guarded(Result failed, Work work);
    void clearError() { setError(0, QString()); }
    // The budget of a change: begun once (a change inside a change draws
    // on the outer one), ended when the change ends.
    void beginChangeBudget(int budgetMs = ChangeLockWaitMs);
    void endChangeBudget();
    static int waitForLock(void *self, int attempt);
    // Runs `work` (a rollback, a setting put back) and leaves the last error
    // as it was before, for the caller to read.
    template <typename Work>
    void keepingError(Work work)
    {
        const int code = m_errorCode;
        const QString message = m_errorMessage;
        work();
        setError(code, message);
    }

    QString m_file;
    std::shared_ptr<SQLite::Database> m_db;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
    int m_lockBudgetMs = -1;
    int m_lockWaitedMs = 0;
    int m_errorCode = 0;
    bool m_errorMoved = false;
    QString m_errorMessage;
};

// While it lives, the statements of the database wait at most `ms` for
// another program's lock (or less, when they wait less already); the busy
// timeout is put back when it goes.
class BoundedLockWait {
public:
    BoundedLockWait(CoinDatabase &db, int ms) : m_db(db), m_before(db.busyTimeout())
    {
        m_db.setBusyTimeout(qMin(ms, m_before));
    }
    ~BoundedLockWait() { m_db.setBusyTimeout(m_before); }
    BoundedLockWait(const BoundedLockWait &) = delete;
    BoundedLockWait &operator=(const BoundedLockWait &) = delete;

private:
    CoinDatabase &m_db;
    int m_before;
};

// Runs a many-row change as one unit: rolls back unless commit() was called.
class DatabaseTransaction {
public:
    explicit DatabaseTransaction(CoinDatabase &db, bool immediate = false,
                                 int lockBudgetMs = CoinDatabase::ChangeLockWaitMs)
        : m_db(db)
    {
        m_active = db.beginTransaction(immediate, lockBudgetMs);
    }
    ~DatabaseTransaction()
    {
        if (m_active)
            m_db.keepingError([this] { m_db.rollback(); });
    }
    bool isActive() const { return m_active; }
    // False when COMMIT was refused (another connection still reading, a
    // full disk): the changes are then rolled back at once, so the
    // connection is never left inside a transaction for the next caller,
    // and error() still tells why the COMMIT failed.
    bool commit()
    {
        if (!m_active)
            return false;
        m_active = false;
        if (m_db.commit())
            return true;
        m_db.keepingError([this] { m_db.rollback(); });
        return false;
    }

private:
    CoinDatabase &m_db;
    bool m_active = false;
};

// Lets the connection keep up to `kib` KiB of pages in memory while it
// lives, and gives that memory back afterwards. For a long change that
// touches pages all over a large table (an import adding to the RowID
// index): with SQLite's small default, changed pages are written out to
// the file midway, each time after a wait for the journal to reach the
// disk, and read back later.
class LargerPageCache {
public:
    LargerPageCache(CoinDatabase &db, int kib);
    ~LargerPageCache();
    LargerPageCache(const LargerPageCache &) = delete;
    LargerPageCache &operator=(const LargerPageCache &) = delete;

private:
    CoinDatabase &m_db;
    qint64 m_before = 0;
    bool m_changed = false;
};
