#include "mainwindow/CollectionReader.h"
#include "app/CoinColumns.h"

#include "app/CoinDatabase.h"
#include "mainwindow/ListFormats.h"

#include <algorithm>
#include <cstring>
#include <QByteArray>
#include <QSet>
#include <thread>

namespace {

using namespace ListQueries;

// A stored value as SQLite orders it: NULL, then numbers by value, then
// text by its bytes, then blobs by their bytes.
struct SortValue {
    int kind = 0; // 0 null, 1 number, 2 text, 3 blob
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

int compareNumbers(const SortValue &a, const SortValue &b)
{
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    const long double x = a.isInteger ? static_cast<long double>(a.integer) : a.real;
    const long double y = b.isInteger ? static_cast<long double>(b.integer) : b.real;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare(const SortValue &a, const SortValue &b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case 1:
        return compareNumbers(a, b);
    case 2:
    case 3: {
        const int n =
            std::memcmp(a.bytes.constData(), b.bytes.constData(), size_t(std::min(a.bytes.size(), b.bytes.size())));
        if (n != 0)
            return n < 0 ? -1 : 1;
        return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
    }
    default:
        return 0;
    }
}

SortValue sortValue(const RecordSet &rs, int column)
{
    SortValue v;
    switch (rs.fieldType(column)) {
    case SqlType::Integer:
        v.kind = 1;
        v.isInteger = true;
        v.integer = rs.fieldInt64(column);
        break;
    case SqlType::Float:
        v.kind = 1;
        v.real = rs.fieldDouble(column);
        break;
    case SqlType::Text:
        v.kind = 2;
        v.bytes = rs.fieldRaw(column);
        break;
    case SqlType::Blob:
        v.kind = 3;
        v.bytes = rs.fieldRaw(column);
        break;
    default:
        break;
    }
    return v;
}

// The rows one reader made, and the ordering keys beside them.
struct Part {
    QVector<MainListModel::Row> rows;
    std::vector<std::pair<SortValue, SortValue>> keys; // category, year
};

// The head with SQLite's row number added, the condition and a row range.
QString rangeStatement(const ListQuery &query, bool ranged, bool ordered)
{
    QString sql = query.head;
    sql.replace(QStringLiteral(" FROM Coins"), QStringLiteral(", _rowid_ FROM Coins"));
    QStringList where;
    if (!query.condition.isEmpty())
        where << QLatin1Char('(') + query.condition + QLatin1Char(')');
    if (ranged)
        where << QStringLiteral("_rowid_ BETWEEN ? AND ?");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (ordered)
        sql += query.tail;
    return sql;
}

// Values that repeat from coin to coin (years, mint marks, quantities,
// grades) are kept once and shared by the rows that show them.
class Interner {
public:
    QString operator()(QString text)
    {
        if (text.isEmpty() || text.size() > 16)
            return text;
        auto it = m_seen.constFind(text);
        if (it != m_seen.constEnd())
            return *it;
        if (m_seen.size() < 4096)
            m_seen.insert(text);
        return text;
    }

private:
    QSet<QString> m_seen;
};

// The collection row of the current record; the interner, when given,
// shares the texts that repeat.
MainListModel::Row buildRow(const RecordSet &rs, const CollectionReader::CoinFields &f, const QStringList &coinTypes,
                            bool dollarSign, Interner *shared)
{
    auto repeating = [shared](QString text) { return shared ? (*shared)(std::move(text)) : text; };
    MainListModel::Row row;
    if (f.sqlRowid >= 0)
        row.sqlRowid = rs.fieldInt64(f.sqlRowid);
    row.cells[0] = CategoryName(rs.field(f.catIndex), coinTypes);
    row.cells[1] = repeating(rs.field(f.year));
    row.cells[2] = repeating(rs.field(f.mint));
    row.cells[3] = repeating(rs.field(f.quantity));
    row.cells[4] = repeating(rs.field(f.grade));
    row.cells[5] = MoneyDisplay(rs.field(f.cost), dollarSign);
    row.cells[6] = MoneyDisplay(rs.field(f.estValue), dollarSign);
    row.cells[7] = QStringLiteral(" ");
    row.cells[8] = QStringLiteral(" ");
    row.cells[9] = rs.field(f.comments);
    row.tag0 = rs.field(f.rowId);
    if (f.rowColor >= 0)
        row.tag1 = rs.field(f.rowColor);
    else
        row.tag1Pending = true; // read in the background once the row is painted
    return row;
}

// Reads the rows of one statement; false when it fails.
bool readRows(CoinDatabase &db, const QString &sql, const QVariantList &params, const QStringList &coinTypes,
              bool dollarSign, bool withKeys, qsizetype expected, Part &out)
{
    auto rs = db.select(sql, params);
    if (!rs)
        return false;
    out.rows.reserve(expected);
    if (withKeys)
        out.keys.reserve(size_t(expected));
    CollectionReader::CoinFields fields = CollectionReader::CoinFields::of(*rs);
    fields.sqlRowid = cComments + 1; // the _rowid_ the statement adds
    Interner shared;
    for (; !rs->eof(); rs->moveNext()) {
        // Types and numbers first: reading a value as text may convert it.
        if (withKeys)
            out.keys.emplace_back(sortValue(*rs, fields.catIndex), sortValue(*rs, fields.year));
        out.rows.append(buildRow(*rs, fields, coinTypes, dollarSign, &shared));
    }
    return db.finishRead(*rs); // a read that failed half way is no list
}

} // namespace

namespace CollectionReader {

CoinFields CoinFields::of(const RecordSet &record)
{
    CoinFields f;
    f.rowId = record.fieldIndex(CoinColumns::RowID);
    f.catIndex = record.fieldIndex(CoinColumns::CatIndex);
    f.year = record.fieldIndex(CoinColumns::Year);
    f.mint = record.fieldIndex(CoinColumns::Mint);
    f.quantity = record.fieldIndex(CoinColumns::Quantity);
    f.grade = record.fieldIndex(CoinColumns::Grade);
    f.cost = record.fieldIndex(CoinColumns::Cost);
    f.estValue = record.fieldIndex(CoinColumns::EstValue);
    f.comments = record.fieldIndex(CoinColumns::Comments);
    f.rowColor = record.fieldIndex(CoinColumns::rowColor);
    return f;
}

MainListModel::Row collectionRow(const RecordSet &record, const CoinFields &fields, const QStringList &coinTypes,
                                 bool dollarSign)
{
    return buildRow(record, fields, coinTypes, dollarSign, nullptr);
}

std::optional<RecordSet> selectCoin(CoinDatabase &db, const QString &columns, const QString &rowId, qint64 rowidHint)
{
    const QString head = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM Coins WHERE ");
    if (rowidHint > 0) {
        auto rs = db.select(head + QStringLiteral("_rowid_ = ? AND RowID = ?"), {rowidHint, rowId});
        // A failed read (a locked database) fails at once rather than waiting twice.
        if (!rs || !rs->eof())
            return rs;
    }
    return db.select(head + QStringLiteral("RowID = ?"), {rowId});
}

std::optional<RecordSet> selectListedCoin(CoinDatabase &db, const QString &rowId, qint64 rowidHint)
{
    return selectCoin(db, QStringLiteral("RowID, Year, Mint, Quantity, Grade, Cost, EstValue, Comments, rowColor"),
                      rowId, rowidHint);
}

std::optional<QVector<MainListModel::Row>> read(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                                bool dollarSign, int threads)
{
    // The range of row numbers, to share out among the readers. Each end
    // alone is one step down the table's tree; asked together, SQLite
    // would read every row.
    qint64 first = 0, last = -1;
    {
        auto range =
            db.select(QStringLiteral("SELECT (SELECT min(_rowid_) FROM Coins), (SELECT max(_rowid_) FROM Coins)"));
        if (!range)
            return std::nullopt; // the database cannot be read now: not asked twice
        if (!range->eof() && range->fieldType(0) != SqlType::Null) {
            first = range->fieldInt64(0);
            last = range->fieldInt64(1);
        }
    }
    if (threads <= 0)
        threads = int(qBound(1u, std::thread::hardware_concurrency(), 8u));
    const qint64 span = last - first + 1;
    const QString file = db.databaseFile();

    auto readHere = [&]() -> std::optional<QVector<MainListModel::Row>> {
        Part part;
        // Room for every row only when every row is asked for.
        const qsizetype expected = query.condition.isEmpty() ? qsizetype(qMax<qint64>(span, 0)) : 0;
        if (!readRows(db, rangeStatement(query, false, true), query.params, coinTypes, dollarSign, false, expected,
                      part))
            return std::nullopt;
        return std::move(part.rows);
    };
    if (threads <= 1 || span < ParallelThreshold || file.isEmpty() || db.inTransaction())
        return readHere();

    // One range of row numbers for each reader, each on its own connection.
    std::vector<Part> parts(static_cast<size_t>(threads));
    std::vector<char> ok(static_cast<size_t>(threads), 0);
    std::vector<int> codes(static_cast<size_t>(threads), 0);
    std::vector<QString> messages(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    const QString sql = rangeStatement(query, true, false);
    for (int t = 0; t < threads; ++t) {
        const qint64 from = first + span * t / threads;
        const qint64 to = first + span * (t + 1) / threads - 1;
        workers.emplace_back([&, t, from, to] {
            // Each waits for another program's lock no longer than the caller does.
            CoinDatabase reader(file);
            const auto failed = [&] {
                codes[size_t(t)] = reader.errorCode();
                messages[size_t(t)] = reader.errorMessage();
            };
            if (!reader.connect(true, db.busyTimeout())) {
                failed();
                return;
            }
            QVariantList params = query.params;
            params << from << to;
            ok[size_t(t)] = readRows(reader, sql, params, coinTypes, dollarSign, true,
                                     qsizetype(query.condition.isEmpty() ? to - from + 1 : 0), parts[size_t(t)])
                                ? 1
                                : 0;
            if (!ok[size_t(t)])
                failed();
        });
    }
    for (std::thread &w : workers)
        w.join();
    for (size_t t = 0; t < ok.size(); ++t) {
        // Another program holds the database: reading it here would wait again.
        if (!ok[t] && SqlCode::isTransient(codes[t])) {
            db.failedWith(codes[t], messages[t]);
            return std::nullopt;
        }
    }
    if (std::count(ok.begin(), ok.end(), 0) > 0) {
        return readHere(); // a reader could not work: read it all here instead
    }

    // Order an index of the rows; the ranges follow each other, so a stable
    // sort keeps rows of equal keys in row-number order.
    std::vector<std::pair<int, int>> order;
    size_t total = 0;
    for (const Part &p : parts)
        total += p.keys.size();
    order.reserve(total);
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < int(parts[size_t(t)].keys.size()); ++i)
            order.emplace_back(t, i);
    std::stable_sort(order.begin(), order.end(), [&parts](const auto &a, const auto &b) {
        const auto &ka = parts[size_t(a.first)].keys[size_t(a.second)];
        const auto &kb = parts[size_t(b.first)].keys[size_t(b.second)];
        const int c = compare(ka.first, kb.first);
        if (c != 0)
            return c < 0;
        return compare(ka.second, kb.second) < 0;
    });
    QVector<MainListModel::Row> rows;
    rows.reserve(qsizetype(total));
    for (const auto &at : order)
        rows.append(std::move(parts[size_t(at.first)].rows[at.second]));
    return rows;
}

} // namespace CollectionReader
