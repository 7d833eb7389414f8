#include "app/CoinDatabase.h"

#include "app/FileTypes.h"
#include "app/FreedMemory.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <sqlite3.h>
#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/SQLiteCpp.h>

static_assert(SqlCode::Error == SQLITE_ERROR && SqlCode::Busy == SQLITE_BUSY && SqlCode::Locked == SQLITE_LOCKED &&
              SqlCode::ReadOnly == SQLITE_READONLY && SqlCode::IoError == SQLITE_IOERR &&
              SqlCode::Corrupt == SQLITE_CORRUPT && SqlCode::Full == SQLITE_FULL &&
              SqlCode::CantOpen == SQLITE_CANTOPEN && SqlCode::NotADatabase == SQLITE_NOTADB);
static_assert(SqlType::Integer == SQLITE_INTEGER && SqlType::Float == SQLITE_FLOAT && SqlType::Text == SQLITE_TEXT &&
              SqlType::Blob == SQLITE_BLOB && SqlType::Null == SQLITE_NULL);

namespace {

QString fromUtf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

// SQLite's primary result code of a failure (SQLITE_BUSY for every kind of busy).
int primaryCode(const SQLite::Exception &e)
{
    const int code = e.getErrorCode();
    return code > 0 ? (code & 0xff) : SQLITE_ERROR;
}

// Why a statement failed, in words: SQLite's own, but the system's where
// SQLite says "database or disk is full" and the system said that no space
// was left (the program sets no page limit of its own).
QString reasonOf(const SQLite::Exception &e)
{
    return primaryCode(e) == SQLITE_FULL ? FileTypes::systemReason(ENOSPC) : fromUtf8(e.what());
}

// A REAL that holds a whole number SQLite's text would show as "2500.0";
// doubles hold every whole number up to 2^53 exactly.
bool isWholeReal(const SQLite::Column &col, qint64 *whole)
{
    if (col.getType() != SQLITE_FLOAT)
        return false;
    const double value = col.getDouble();
    if (!(std::fabs(value) <= 9007199254740992.0) || std::trunc(value) != value)
        return false;
    *whole = qint64(value);
    return true;
}

// The text of a number the program makes itself rather than ask SQLite
// for (which prints it through its own printf, and turns the stored value
// into text meanwhile): a REAL holding a whole number as its integer text,
// and a REAL that is the nearest double to a decimal of at most 15
// significant digits between 0.001 and 10^13 (every amount of money, for
// one) as that decimal. SQLite shows such a number with 15 significant
// digits, trailing zeros dropped: the same decimal, as the double lies far
// closer to it than to any other 15-digit decimal. Empty for any other
// value: its text is SQLite's.
QByteArrayView ownNumberText(const SQLite::Column &col, char (&buf)[32])
{
    if (col.getType() != SQLITE_FLOAT)
        return {};
    const double value = col.getDouble();
    qint64 whole = 0;
    if (isWholeReal(col, &whole))
        return QByteArrayView(buf, std::to_chars(buf, buf + sizeof buf, whole).ptr - buf);
    const double size = std::fabs(value);
    if (!(size >= 0.001 && size < 1e13))
        return {};
    // The shortest decimal that reads back as the same double.
    const std::to_chars_result written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (written.ec != std::errc())
        return {};
    int digits = 0;
    bool leading = true;
    for (const char *c = buf; c < written.ptr; ++c) {
        if (*c < '0' || *c > '9')
            continue;
        if (leading && *c == '0')
            continue;
        leading = false;
        ++digits;
    }
    if (digits > 15)
        return {};
    return QByteArrayView(buf, written.ptr - buf);
}

void bindValue(SQLite::Statement &stmt, int index, const QVariant &value)
{
    if (value.isNull() || !value.isValid()) {
        stmt.bind(index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        stmt.bind(index, static_cast<int64_t>(value.toLongLong()));
        break;
    case QMetaType::Double:
        stmt.bind(index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        stmt.bind(index, bytes.constData(), int(bytes.size()));
        break;
    }
    default:
        stmt.bind(index, value.toString().toStdString());
        break;
    }
}

void bindAll(SQLite::Statement &stmt, const QVariantList &params)
{
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt, i + 1, params.at(i));
}

} // namespace

template <typename Result, typename Work>
Result CoinDatabase::guarded(Result failed, Work work)
{
    try {
        return work();
    } catch (const SQLite::Exception &e) {
        setError(primaryCode(e), reasonOf(e));
        return failed;
    }
}

// ---------------------------------------------------------------- RecordSet

bool RecordSet::moveNext()
{
    if (!m_stmt)
        return !failed();
    try {
        if (!m_stmt->executeStep())
            release();
        return true;
    } catch (const SQLite::Exception &e) {
        // The rows end here, but not because there are no more.
        m_errorCode = primaryCode(e);
        m_errorMessage = fromUtf8(e.what());
        release();
        return false;
    }
}

void RecordSet::release()
{
    m_columns.reset(); // they share the statement
    m_stmt.reset();
    m_db.reset();
}

const SQLite::Column &RecordSet::column(int index) const
{
    if (!m_columns) {
        auto columns = std::make_shared<std::vector<SQLite::Column>>();
        columns->reserve(size_t(m_names.size()));
        for (int i = 0; i < m_names.size(); ++i)
            columns->push_back(m_stmt->getColumn(i));
        m_columns = std::move(columns);
    }
    return (*m_columns)[size_t(index)];
}

bool RecordSet::rerun(const QVariantList &params)
{
    release();
    m_errorCode = 0;
    m_errorMessage.clear();
    if (!m_reusable) {
        m_errorCode = SQLITE_MISUSE;
        m_errorMessage = QStringLiteral("The statement cannot be run again.");
        return false;
    }
    try {
        m_reusable->tryReset(); // the outcome of the last run is no concern of this one
        m_reusable->clearBindings();
        bindAll(*m_reusable, params);
        if (m_reusable->executeStep()) {
            m_stmt = m_reusable;
            m_db = m_reusableDb;
        }
        return true;
    } catch (const SQLite::Exception &e) {
        m_errorCode = primaryCode(e);
        m_errorMessage = fromUtf8(e.what());
        return false;
    }
}

int RecordSet::indexOf(const QString &name) const
{
    return m_index.value(name.toLower(), -1);
}

QByteArrayView RecordSet::textOf(int index, char (&buf)[32]) const
{
    if (!m_stmt || index < 0 || index >= m_names.size())
        return {};
    const SQLite::Column &col = column(index);
    const QByteArrayView own = ownNumberText(col, buf);
    if (!own.isEmpty())
        return own;
    return QByteArrayView(col.getText(""), col.getBytes());
}

QString RecordSet::field(int index) const
{
    char buf[32];
    const QByteArrayView text = textOf(index, buf);
    if (text.isNull())
        return QString();
    return text.data() == buf ? QString::fromLatin1(text) : QString::fromUtf8(text);
}

QString RecordSet::field(const QString &name) const
{
    return field(indexOf(name));
}

QByteArray RecordSet::fieldBytes(const QString &name) const
{
    return fieldBytes(indexOf(name));
}

QByteArray RecordSet::fieldBytes(int index) const
{
    char buf[32];
    return textOf(index, buf).toByteArray();
}

void RecordSet::appendField(int index, QByteArray &out) const
{
    char buf[32];
    out.append(textOf(index, buf));
}

QByteArrayView RecordSet::fieldInPlace(int index) const
{
    char buf[32];
    const QByteArrayView text = textOf(index, buf);
    if (text.data() != buf)
        return text;
    m_ownText = text.toByteArray(); // the number's text outlives this call
    return m_ownText;
}

int RecordSet::fieldType(int index) const
{
    if (!m_stmt || index < 0 || index >= m_names.size())
        return SQLITE_NULL;
    return column(index).getType();
}

qint64 RecordSet::fieldInt64(int index) const
{
    if (!m_stmt || index < 0 || index >= m_names.size())
        return 0;
    return column(index).getInt64();
}

double RecordSet::fieldDouble(int index) const
{
    if (!m_stmt || index < 0 || index >= m_names.size())
        return 0;
    return column(index).getDouble();
}

QByteArray RecordSet::fieldRaw(int index) const
{
    if (!m_stmt || index < 0 || index >= m_names.size())
        return QByteArray();
    const SQLite::Column &col = column(index);
    const void *data = col.getBlob();
    return QByteArray(static_cast<const char *>(data), col.getBytes());
}

bool RecordSet::isNull(const QString &name) const
{
    const int index = indexOf(name);
    if (!m_stmt || index < 0)
        return true;
    return column(index).isNull();
}

// ------------------------------------------------------------- CoinDatabase

CoinDatabase::~CoinDatabase()
{
    close();
}

QString CoinDatabase::movedMessage(const QString &file)
{
    return QStringLiteral("The coin database \"%1\" was moved, replaced or deleted.")
        .arg(QDir::toNativeSeparators(file));
}

void CoinDatabase::setError(int code, const QString &message)
{
    m_errorCode = code;
    m_errorMessage = message;
    // A write to a file that is gone, or that another file has taken the
    // place of, fails as read-only (or, on some systems, as an I/O error):
    // say what happened instead.
    const int primary = code & 0xff;
    m_errorMoved = m_db && !m_file.isEmpty() && (primary == SQLITE_READONLY || primary == SQLITE_IOERR) &&
                   (!QFileInfo::exists(m_file) || fileHasMoved());
    if (m_errorMoved)
        m_errorMessage = movedMessage(m_file);
}

bool CoinDatabase::fileHasMoved() const
{
    // SQLite compares the open file with the one now at its path.
    int moved = 0;
    return m_db && sqlite3_file_control(m_db->getHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
           moved != 0;
}

// Pages freed by a delete, or by a row rewritten whole (a coin with its
// pictures), are left as they are instead of being zeroed: zeroing them
// (the default of some SQLite builds) journals and writes every page of
// every picture again, doubling the work of deleting or changing such coins.
// Deleted bytes stay in the file's free pages until SQLite reuses them.
void CoinDatabase::configure(SQLite::Database &db)
{
    db.exec("PRAGMA secure_delete = FAST");
}

bool CoinDatabase::connect(bool readOnly, int busyTimeoutMs)
{
    return connectWith(readOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE, busyTimeoutMs);
}

bool CoinDatabase::connectWith(int flags, int busyTimeoutMs)
{
    close();
    clearError();
    if (busyTimeoutMs >= 0)
        m_busyTimeoutMs = busyTimeoutMs;
    if (m_file.isEmpty() || !QFileInfo(m_file).isFile()) {
        // Something other than a file (a named pipe, a folder, a device) is
        // named as the picture doors name it; opening it reads nothing.
        const FileTypes::RegularFile there =
            m_file.isEmpty() ? FileTypes::RegularFile() : FileTypes::openRegularFile(m_file);
        setError(SQLITE_CANTOPEN, there.outcome == FileTypes::RegularFile::Outcome::NotRegular
                                      ? there.reason
                                      : QStringLiteral("The coin database file does not exist."));
        return false;
    }
    return guarded(false, [&] {
        auto db = std::make_shared<SQLite::Database>(QFile::encodeName(m_file).toStdString(), flags, m_busyTimeoutMs);
        // SQLite opens lazily: reading the schema tells a database from any other file.
        db->exec("SELECT count(*) FROM sqlite_master");
        configure(*db);
        m_db = db;
        return true;
    });
}

bool CoinDatabase::isReadOnly() const
{
    return m_db && sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

bool CoinDatabase::createDatabaseFile()
{
    close();
    clearError();
    if (m_file.isEmpty()) {
        setError(SQLITE_CANTOPEN, QStringLiteral("No file was given for the new database."));
        return false;
    }
    // A new database replaces whatever file was chosen, never adds to it.
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = m_file + suffix;
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            setError(SQLITE_CANTOPEN, QStringLiteral("Unable to replace %1.").arg(path));
            return false;
        }
    }
    return guarded(false, [&] {
        auto db = std::make_shared<SQLite::Database>(QFile::encodeName(m_file).toStdString(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, m_busyTimeoutMs);
        // Write the header now, so the file exists as a database at once.
        db->exec("PRAGMA user_version = 0");
        configure(*db);
        m_db = db;
        return true;
    });
}

void CoinDatabase::close()
{
    endChangeBudget(); // record sets may keep the connection: it must not call back here
    m_db.reset();
}

void CoinDatabase::setBusyTimeout(int milliseconds)
{
    m_busyTimeoutMs = qMax(0, milliseconds);
    if (!m_db || m_lockBudgetMs >= 0)
        return; // a change under way keeps its budget; the timeout holds again after it
    try {
        m_db->setBusyTimeout(m_busyTimeoutMs);
    } catch (const SQLite::Exception &e) {
        setError(e.getErrorCode() ? e.getErrorCode() : SQLITE_ERROR, fromUtf8(e.what()));
    }
}

void CoinDatabase::removeLeftoverBackups(const QString &target)
{
    // Only names this program gives its partial copies: the target's name,
    // the mark and six letters or digits (with SQLite's journal, should the
    // copy have had one).
    const QFileInfo targetInfo(target);
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(targetInfo.fileName() + QLatin1String(PartialBackupMark)) +
        QStringLiteral("[A-Za-z0-9]{6}(-journal)?")));
    const QDir folder = targetInfo.absoluteDir();
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (ours.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

CoinDatabase::BackupResult CoinDatabase::backupTo(const QString &target, int lockWaitMs)
{
    BackupResult result;
    auto failure = [&result](const QString &path, const QString &reason) {
        result.message =
            FileTypes::failureMessage(QStringLiteral("Unable to back up the coin database."), path, reason);
        return result;
    };
    if (!readyToRun())
        return failure(m_file, m_errorMessage);
    const QFileInfo targetInfo(target);
    const QFileInfo sourceInfo(m_file);
    if (targetInfo.absoluteFilePath() == sourceInfo.absoluteFilePath() ||
        (targetInfo.exists() && targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath())) {
        result.message = QStringLiteral("The backup cannot replace the open coin database.");
        return result;
    }

    // A backup that was killed half way left its partial copy behind.
    removeLeftoverBackups(targetInfo.absoluteFilePath());
    // The copy is made under a name of its own beside the target.
    QTemporaryFile partial(targetInfo.absoluteFilePath() + QLatin1String(PartialBackupMark) + QStringLiteral("XXXXXX"));
    if (!partial.open())
        return failure(target, partial.errorString());
    const QString partialName = partial.fileName();
    partial.close();
    auto removePartial = [&partialName] {
        for (const QString &suffix : {QString(), QStringLiteral("-journal")})
            QFile::remove(partialName + suffix);
    };

    // Another program's lock is waited for within the bound given; the
    // connection's own timeout holds again afterwards.
    const BoundedLockWait wait(*this, lockWaitMs);
    const bool ownRead = !inTransaction();
    enum class Stage { OpeningCopy, ReadingSource, Copying } stage = Stage::OpeningCopy;
    bool inUse = false;
    QString failedFile, reason;
    try {
        SQLite::Database copy(QFile::encodeName(partialName).toStdString(), SQLite::OPEN_READWRITE);
        // The copy needs no journal on disk: a copy that fails is removed.
        copy.exec("PRAGMA journal_mode = MEMORY");
        stage = Stage::ReadingSource;
        if (ownRead) {
            // One read transaction for the whole copy: it copies what was
            // committed when the read began, and no commit of another
            // program comes between its pages.
            m_db->exec("BEGIN");
            m_db->exec("SELECT count(*) FROM sqlite_master");
        }
        stage = Stage::Copying;
        SQLite::Backup backup(copy, *m_db);
        const int step = backup.executeStep(-1);
        if (step != SQLITE_DONE) {
            inUse = step == SQLITE_BUSY || step == SQLITE_LOCKED;
            failedFile = m_file;
            reason = fromUtf8(sqlite3_errstr(step));
        }
    } catch (const SQLite::Exception &e) {
        const int code = primaryCode(e);
        inUse = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        reason = reasonOf(e);
        const bool copyFailed = stage == Stage::OpeningCopy ||
                                (stage == Stage::Copying && (code == SQLITE_FULL || code == SQLITE_READONLY ||
                                                             code == SQLITE_CANTOPEN || code == SQLITE_IOERR));
        failedFile = copyFailed ? target : m_file;
    }
    if (ownRead && inTransaction()) {
        try {
            m_db->exec("ROLLBACK"); // the read ends; nothing was changed
        } catch (const SQLite::Exception &) {
        }
    }

    if (inUse) {
        removePartial();
        return failure(m_file, QStringLiteral("in use by another program. Try again when it is free."));
    }
    if (!failedFile.isEmpty()) {
        removePartial();
        return failure(failedFile, reason);
    }
    // A new backup gets the permissions an existing one had.
    QFile::setPermissions(partialName, targetInfo.exists() ? targetInfo.permissions()
                                                           : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                                 QFile::ReadOther);
    // Renamed over the target in one step: an existing backup is replaced
    // whole or not at all.
    if (std::rename(QFile::encodeName(partialName).constData(), QFile::encodeName(target).constData()) != 0) {
        const int systemError = errno;
        removePartial();
        return failure(target, FileTypes::systemReason(systemError));
    }
    partial.setAutoRemove(false);
    result.ok = true;
    return result;
}

bool CoinDatabase::errorIsInUse() const
{
    return m_errorCode == SQLITE_BUSY || m_errorCode == SQLITE_LOCKED;
}

// Called by SQLite each time a lock it needs is held by another connection:
// waits a little (short waits first, as SQLite's own busy timeout does) and
// tries again, until the change's budget is spent.
int CoinDatabase::waitForLock(void *self, int attempt)
{
    static constexpr int Steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto *db = static_cast<CoinDatabase *>(self);
    const int left = db->m_lockBudgetMs - db->m_lockWaitedMs;
    if (left <= 0)
        return 0;
    const int step = qMin(left, Steps[qBound(0, attempt, int(std::size(Steps)) - 1)]);
    sqlite3_sleep(step);
    db->m_lockWaitedMs += step;
    return 1;
}

void CoinDatabase::beginChangeBudget(int budgetMs)
{
    if (!m_db || m_lockBudgetMs >= 0)
        return;
    m_lockBudgetMs = qMax(0, budgetMs);
    m_lockWaitedMs = 0;
    sqlite3_busy_handler(m_db->getHandle(), &CoinDatabase::waitForLock, this);
}

void CoinDatabase::endChangeBudget()
{
    if (m_lockBudgetMs < 0)
        return;
    m_lockBudgetMs = -1;
    if (m_db)
        sqlite3_busy_timeout(m_db->getHandle(), m_busyTimeoutMs);
}

bool CoinDatabase::readyToRun()
{
    clearError();
    if (m_db)
        return true;
    setError(SQLITE_MISUSE, QStringLiteral("The coin database is not open."));
    return false;
}

bool CoinDatabase::execute(const QString &sql, const QVariantList &params)
{
    if (!readyToRun())
        return false;
    return guarded(false, [&] {
        SQLite::Statement stmt(*m_db, sql.toStdString());
        bindAll(stmt, params);
        while (stmt.executeStep()) {
        }
        return true;
    });
}

bool CoinDatabase::executeChange(const QString &sql, const QVariantList &params)
{
    const bool own = m_lockBudgetMs < 0;
    beginChangeBudget();
    const bool ok = execute(sql, params);
    if (own)
        endChangeBudget();
    return ok;
}

bool CoinDatabase::executeEach(const QString &sql, const QList<QVariantList> &runs, qint64 *changed)
{
    if (changed)
        *changed = 0;
    if (!readyToRun())
        return false;
    return guarded(false, [&] {
        SQLite::Statement stmt(*m_db, sql.toStdString());
        for (const QVariantList &params : runs) {
            stmt.reset();
            stmt.clearBindings();
            bindAll(stmt, params);
            while (stmt.executeStep()) {
            }
            if (changed)
                *changed += rowsChanged();
        }
        return true;
    });
}

std::optional<RecordSet> CoinDatabase::select(const QString &sql, const QVariantList &params)
{
    return select(sql, params, false);
}

std::optional<RecordSet> CoinDatabase::selectReusable(const QString &sql, const QVariantList &params)
{
    return select(sql, params, true);
}

std::optional<RecordSet> CoinDatabase::select(const QString &sql, const QVariantList &params, bool reusable)
{
    if (!readyToRun())
        return std::nullopt;
    return guarded(std::optional<RecordSet>(), [&]() -> std::optional<RecordSet> {
        auto stmt = std::make_shared<SQLite::Statement>(*m_db, sql.toStdString());
        bindAll(*stmt, params);
        RecordSet rs;
        const int count = stmt->getColumnCount();
        for (int i = 0; i < count; ++i) {
            const QString name = fromUtf8(stmt->getColumnName(i));
            rs.m_names << name;
            if (!rs.m_index.contains(name.toLower()))
                rs.m_index.insert(name.toLower(), i);
        }
        if (reusable) {
            rs.m_reusable = stmt;
            rs.m_reusableDb = m_db;
        }
        if (stmt->executeStep()) {
            rs.m_stmt = stmt;
            rs.m_db = m_db;
        }
        return rs;
    });
}

bool CoinDatabase::finishRead(const RecordSet &rs)
{
    if (!rs.failed())
        return true;
    setError(rs.errorCode(), rs.errorMessage());
    return false;
}

bool CoinDatabase::canRead()
{
    auto rs = select(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!rs)
        return false;
    while (!rs->eof())
        rs->moveNext();
    return finishRead(*rs);
}

bool CoinDatabase::failedWith(int code, const QString &message)
{
    setError(code, message);
    return false;
}

bool CoinDatabase::insertRecord(const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    QStringList names, marks;
    QVariantList params;
    for (const auto &v : values) {
        names << v.first;
        marks << QStringLiteral("?");
        params << v.second;
    }
    return execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                   params);
}

bool CoinDatabase::insertRecords(const QString &table, const QList<QList<QPair<QString, QVariant>>> &records,
                                 qint64 *inserted)
{
    if (inserted)
        *inserted = 0;
    if (!readyToRun())
        return false;
    return guarded(false, [&] {
        std::unique_ptr<SQLite::Statement> stmt;
        QStringList stmtNames;
        for (const auto &record : records) {
            QStringList names;
            for (const auto &v : record)
                names << v.first;
            if (!stmt || names != stmtNames) {
                stmt.reset();
                const QStringList marks(names.size(), QStringLiteral("?"));
                stmt = std::make_unique<SQLite::Statement>(
                    *m_db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                               .toStdString());
                stmtNames = names;
            } else {
                stmt->reset();
                stmt->clearBindings();
            }
            for (int i = 0; i < record.size(); ++i)
                bindValue(*stmt, i + 1, record.at(i).second);
            stmt->exec();
            if (inserted)
                ++*inserted;
        }
        return true;
    });
}

bool CoinDatabase::inTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db->getHandle()) == 0;
}

bool CoinDatabase::beginTransaction(bool immediate, int lockBudgetMs)
{
    if (inTransaction())
        return false;
    beginChangeBudget(lockBudgetMs);
    if (execute(immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        return true;
    endChangeBudget();
    return false;
}

bool CoinDatabase::commit()
{
    if (!inTransaction()) {
        endChangeBudget();
        clearError();
        return m_db != nullptr;
    }
    const bool ok = execute(QStringLiteral("COMMIT"));
    if (!inTransaction())
        endChangeBudget();
    return ok;
}

bool CoinDatabase::rollback()
{
    if (!inTransaction()) {
        endChangeBudget();
        return false;
    }
    const bool ok = execute(QStringLiteral("ROLLBACK"));
    if (!inTransaction())
        endChangeBudget();
    return ok;
}

std::pair<qint64, qint64> CoinDatabase::changeCount()
{
    if (!m_db)
        return {-1, -1};
    qint64 version = -1;
    if (auto rs = select(QStringLiteral("PRAGMA data_version")); rs && !rs->eof())
        version = rs->fieldInt64(0);
    return {qint64(sqlite3_total_changes64(m_db->getHandle())), version};
}

std::optional<QStringList> CoinDatabase::firstColumn(const QString &sql, const QVariantList &params)
{
    auto rs = select(sql, params);
    if (!rs)
        return std::nullopt;
    QStringList values;
    for (; !rs->eof(); rs->moveNext())
        values << rs->field(0);
    if (rs->failed()) {
        setError(rs->errorCode(), rs->errorMessage());
        return std::nullopt;
    }
    return values;
}

std::optional<QByteArray> CoinDatabase::fileDigest()
{
    if (!readyToRun())
        return std::nullopt;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db->getHandle(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods) {
        setError(SQLITE_CANTOPEN, QStringLiteral("The coin database file could not be read."));
        return std::nullopt;
    }
    sqlite3_int64 size = 0;
    int rc = file->pMethods->xFileSize(file, &size);
    // Only compared with another digest of the same run: no adversary, so
    // a fast hash does.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; rc == SQLITE_OK && offset < size; offset += chunk.size()) {
        const int length = int(qMin<sqlite3_int64>(chunk.size(), size - offset));
        rc = file->pMethods->xRead(file, chunk.data(), length, offset);
        hash.addData(QByteArrayView(chunk.constData(), length));
    }
    if (rc != SQLITE_OK) {
        setError(rc & 0xff, fromUtf8(sqlite3_errstr(rc)));
        return std::nullopt;
    }
    return QByteArray::number(qint64(size)) + ':' + hash.result().toHex();
}

bool CoinDatabase::journalExists() const
{
    return !m_file.isEmpty() && QFileInfo::exists(m_file + QStringLiteral("-journal"));
}

std::optional<QStringList> CoinDatabase::tableNames()
{
    return firstColumn(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
}

std::optional<QStringList> CoinDatabase::columnNames(const QString &table)
{
    const auto names = firstColumn(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    if (!names)
        return std::nullopt;
    if (names->isEmpty()) {
        setError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
        return std::nullopt;
    }
    return names;
}

qint64 CoinDatabase::rowsChanged() const
{
    return m_db ? qint64(sqlite3_changes64(m_db->getHandle())) : 0;
}

bool CoinDatabase::connectReader(int busyTimeoutMs, int cacheKiB)
{
    // Used by one thread at a time: SQLite need not take the connection's
    // lock at every call (a row of the list makes about twenty).
    if (!connectWith(SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX, busyTimeoutMs))
        return false;
    execute(QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKiB));
    return true;
}

qint64 CoinDatabase::lastInsertRowid() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db->getHandle())) : 0;
}

LargerPageCache::LargerPageCache(CoinDatabase &db, int kib) : m_db(db)
{
    if (kib <= 0 || !db.isConnected())
        return;
    auto rs = db.select(QStringLiteral("SELECT * FROM pragma_cache_size, pragma_page_size"));
    if (!rs || rs->eof())
        return;
    m_before = rs->fieldInt64(0);
    // A negative size counts KiB, a positive one pages.
    const qint64 kibBefore = m_before < 0 ? -m_before : m_before * rs->fieldInt64(1) / 1024;
    rs.reset();
    if (kibBefore < kib)
        m_changed = db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(-qint64(kib)));
}

LargerPageCache::~LargerPageCache()
{
    if (!m_changed || !m_db.isConnected())
        return;
    m_db.keepingError([this] {
        m_db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(m_before));
        m_db.execute(QStringLiteral("PRAGMA shrink_memory"));
    });
    // The freed pages lie among other memory of the heap, which would keep
    // them resident: they are handed back to the system (by a thread of its
    // own).
    FreedMemory::giveBack();
}
