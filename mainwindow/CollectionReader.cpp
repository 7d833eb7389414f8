#include "mainwindow/CollectionReader.h"

#include "app/CoinColumns.h"
#include "app/FreedMemory.h"
#include "app/ParallelWork.h"

#include "app/CoinDatabase.h"
#include "mainwindow/ListFormats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <QByteArray>

namespace {

using namespace ListQueries;

using SortValue = CollectionReader::SortKey;

int compareNumbers(const SortValue &a, const SortValue &b)
{
    if (a.isInteger && b.isInteger)
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    const long double x = a.isInteger ? static_cast<long double>(a.integer) : a.real;
    const long double y = b.isInteger ? static_cast<long double>(b.integer) : b.real;
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare(const SortValue &a, const char *aBytes, const SortValue &b, const char *bBytes)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    switch (a.kind) {
    case 1:
        return compareNumbers(a, b);
    case 2:
    case 3: {
        const size_t common = size_t(std::min(a.length, b.length));
        const int n = common == 0 ? 0 : std::memcmp(aBytes + a.offset, bBytes + b.offset, common);
        if (n != 0)
            return n < 0 ? -1 : 1;
        return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
    }
    default:
        return 0;
    }
}

// Two rows' keys (category, then year), each with the key bytes of its listing.
int compare(const std::pair<SortValue, SortValue> &a, const char *aBytes, const std::pair<SortValue, SortValue> &b,
            const char *bBytes)
{
    const int c = compare(a.first, aBytes, b.first, bBytes);
    return c != 0 ? c : compare(a.second, aBytes, b.second, bBytes);
}

SortValue sortValue(const RecordSet &rs, int column, QByteArray &bytes)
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
    case SqlType::Blob: {
        v.kind = rs.fieldType(column) == SqlType::Text ? 2 : 3;
        const QByteArray raw = rs.fieldRaw(column);
        v.offset = qint32(bytes.size());
        v.length = qint32(raw.size());
        bytes.append(raw);
        break;
    }
    default:
        break;
    }
    return v;
}

// The rows one reader made, the ordering keys beside them, and the order
// of its rows by those keys (ties in row-number order).
struct Part : CollectionReader::Listing {
    std::vector<int> order;

    // Compares row i of this part with row j of another.
    int compareKeys(int i, const Part &other, int j) const
    {
        return compare(keys[size_t(i)], keyBytes.constData(), other.keys[size_t(j)], other.keyBytes.constData());
    }
    void sortOrder()
    {
        order.resize(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return compareKeys(a, *this, b) < 0; });
    }
    // Moves `seen` (a count of this part's rows, in their order) past the
    // rows that come before row j of another part: those with a smaller key,
    // and those with an equal key when ties go to this part (it read lower
    // row numbers). Asked for the other part's rows in their order, it only
    // moves forward: each part is walked once, not searched for every row.
    void movePast(qsizetype &seen, const Part &other, int j, bool tiesFirst) const
    {
        while (seen < qsizetype(order.size())) {
            const int c = compareKeys(order[size_t(seen)], other, j);
            if (c > 0 || (c == 0 && !tiesFirst))
                break;
            ++seen;
        }
    }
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
        sql += query.tail + QStringLiteral(", _rowid_"); // equal keys in row-number order, as the readers merge them
    return sql;
}

// What a reader keeps from row to row: the buffer its rows' cells are made
// in, and the category names as cell bytes.
class RowTexts {
public:
    ListCells::Maker cells;

    // Ends the category cell with the name of the stored category index.
    void category(const RecordSet &rs, int column, const QStringList &coinTypes)
    {
        if (rs.fieldType(column) != SqlType::Integer) {
            cells.text(MainListModel::Category, CategoryName(rs.field(column), coinTypes));
            return;
        }
        // An index stored as an integer is that number: it needs no text.
        if (m_names.empty()) {
            ListCells::Maker names;
            for (const QString &name : coinTypes) {
                names.text(0, name);
                m_names.push_back(names.take());
            }
            names.text(0, CategoryName(QStringLiteral("-1"), coinTypes)); // "Unknown"
            m_names.push_back(names.take());
        }
        const qint64 k = rs.fieldInt64(column);
        const ListCells &name = m_names[k >= 0 && k < qint64(coinTypes.size()) ? size_t(k) : m_names.size() - 1];
        cells.bytes().append(name.bytes(0));
        cells.end(MainListModel::Category, name.form(0));
    }

private:
    std::vector<ListCells> m_names; // each category's name, then "Unknown"
};

// Fills a collection row from the current record; with `texts`, its buffers
// are those of the reader's rows before.
void fillRow(MainListModel::Row &row, const RecordSet &rs, const CollectionReader::CoinFields &f,
             const QStringList &coinTypes, bool dollarSign, RowTexts *texts)
{
    using Cell = MainListModel::CoinCell;
    using Form = ListCells::Form;
    RowTexts own;
    RowTexts &t = texts ? *texts : own;
    ListCells::Maker &cells = t.cells;
    const auto field = [&rs, &cells](Cell cell, int column, Form form) {
        rs.appendField(column, cells.bytes());
        cells.end(cell, form);
    };
    if (f.sqlRowid >= 0)
        row.sqlRowid = rs.fieldInt64(f.sqlRowid);
    t.category(rs, f.catIndex, coinTypes);
    field(Cell::Year, f.year, Form::Text);
    field(Cell::Mint, f.mint, Form::Text);
    field(Cell::Quantity, f.quantity, Form::Text);
    field(Cell::Grade, f.grade, Form::Text);
    const Form money = dollarSign ? Form::DollarMoney : Form::Money;
    field(Cell::Cost, f.cost, money);
    field(Cell::Value, f.estValue, money);
    cells.end(Cell::FrontPicture, Form::Blank);
    cells.end(Cell::BackPicture, Form::Blank);
    field(Cell::Comments, f.comments, Form::Text);
    row.cells = cells.take();
    row.tag0 = rs.field(f.rowId);
    if (f.rowColor >= 0)
        row.tag1 = rs.field(f.rowColor);
    else
        row.tag1Pending = true; // read in the background once the row is painted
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
    RowTexts texts;
    for (; !rs->eof(); rs->moveNext()) {
        ParallelWork::checkpoint();
        // Types and numbers first: reading a value as text may convert it.
        if (withKeys) {
            const SortValue category = sortValue(*rs, fields.catIndex, out.keyBytes);
            out.keys.emplace_back(category, sortValue(*rs, fields.year, out.keyBytes));
        }
        fillRow(out.rows.emplaceBack(), *rs, fields, coinTypes, dollarSign, &texts);
    }
    return db.finishRead(*rs); // a read that failed half way is no list
}

// The rows of every part in one list, in the order of their keys; rows of
// equal keys in row-number order (the parts read ranges that follow each
// other). Each part puts its own rows in their places, all at once: a row's
// place is its place in its part plus the rows of the other parts that come
// before it, so no pass over all rows is left to one thread.
CollectionReader::Listing mergeParts(std::vector<Part> &parts)
{
    qsizetype total = 0;
    std::vector<qint32> byteBase; // where each part's key bytes begin in the merged ones
    CollectionReader::Listing merged;
    for (const Part &p : parts) {
        total += p.rows.size();
        byteBase.push_back(qint32(merged.keyBytes.size()));
        merged.keyBytes.append(p.keyBytes);
    }
    if (total == 0)
        return merged;
    // Every place is made empty once; the threads below then move their
    // rows into their own places, each place written by one thread alone.
    merged.rows.resize(total);
    MainListModel::Row *places = merged.rows.data();
    merged.keys.resize(size_t(total));
    auto placePart = [&parts, &byteBase, &merged, places](size_t t) {
        Part &part = parts[t];
        MainListModel::Row *source = part.rows.data();
        std::vector<qsizetype> seen(parts.size(), 0); // rows of each other part that come before
        for (qsizetype k = 0; k < qsizetype(part.order.size()); ++k) {
            const int i = part.order[size_t(k)];
            qsizetype at = k;
            for (size_t u = 0; u < parts.size(); ++u) {
                if (u != t) {
                    parts[u].movePast(seen[u], part, i, u < t);
                    at += seen[u];
                }
            }
            ParallelWork::checkpoint();
            places[at] = std::move(source[i]);
            auto key = part.keys[size_t(i)];
            key.first.offset += byteBase[t];
            key.second.offset += byteBase[t];
            merged.keys[size_t(at)] = key;
        }
        QVector<MainListModel::Row>().swap(part.rows); // only the keys are still read by the others
    };
    // A thread's exception goes on from here; the merged rows, an ordinary
    // vector, go with it.
    ParallelWork::run(int(parts.size()), [&placePart](int t) { placePart(size_t(t)); });
    return merged;
}

void giveBackFreedMemory()
{
    // What the readers' threads allocated and freed (their rows before the
    // merge, their statements' pages) stays in their heaps, resident, until
    // given back: a list of 100,000 rows leaves tens of MB there.
    FreedMemory::giveBack();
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
    MainListModel::Row row;
    fillRow(row, record, fields, coinTypes, dollarSign, nullptr);
    return row;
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
    auto listing = readListing(db, query, coinTypes, dollarSign, threads);
    if (!listing)
        return std::nullopt;
    return std::move(listing->rows);
}

namespace {

// The rows asked for, in parts that are each in the order of their keys
// (one part when read here; one per reader otherwise). No value when the
// query fails.
std::optional<std::vector<Part>> readParts(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                           bool dollarSign, int threads, qint64 after)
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
    if (after > 0)
        first = qMax(first, after + 1);
    if (first > last)
        return std::vector<Part>();
    if (threads <= 0)
        threads = ParallelWork::threadCount();
    const qint64 span = last - first + 1;
    const QString file = db.databaseFile();

    auto readHere = [&]() -> std::optional<std::vector<Part>> {
        Part part;
        // Room for every row only when every row is asked for.
        const qsizetype expected = query.condition.isEmpty() ? qsizetype(qMax<qint64>(span, 0)) : 0;
        QVariantList params = query.params;
        if (after > 0)
            params << after + 1 << std::numeric_limits<qint64>::max();
        if (!readRows(db, rangeStatement(query, after > 0, true), params, coinTypes, dollarSign, true, expected, part))
            return std::nullopt;
        part.order.resize(part.keys.size());
        std::iota(part.order.begin(), part.order.end(), 0); // read in order
        std::vector<Part> parts;
        parts.push_back(std::move(part));
        return parts;
    };
    if (threads <= 1 || span < ParallelThreshold || file.isEmpty() || db.inTransaction())
        return readHere();

    // One range of row numbers for each reader, each on its own connection.
    std::vector<Part> parts(static_cast<size_t>(threads));
    std::vector<char> ok(static_cast<size_t>(threads), 0);
    std::vector<int> codes(static_cast<size_t>(threads), 0);
    std::vector<QString> messages(static_cast<size_t>(threads));
    const QString sql = rangeStatement(query, true, false);
    // Every reader on a thread of its own, none on this one: what they
    // allocate stays in their own heaps, given back after the merge.
    ParallelWork::Jobs readers;
    for (int t = 0; t < threads; ++t) {
        const qint64 from = first + span * t / threads;
        const qint64 to = first + span * (t + 1) / threads - 1;
        readers.start([&, t, from, to] {
            // Each waits for another program's lock no longer than the caller does.
            CoinDatabase reader(file);
            const auto failed = [&] {
                codes[size_t(t)] = reader.errorCode();
                messages[size_t(t)] = reader.errorMessage();
            };
            if (!reader.connectReader(db.busyTimeout(), ReaderCacheKiB)) {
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
            else
                parts[size_t(t)].sortOrder(); // each range in order here, beside the other readers
        });
    }
    readers.finish(); // a reader's exception goes on from here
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

    return parts;
}

// A read that a thread's exception (no memory left) stopped: it fails as a
// read of the database does, with the failure named; no rows.
std::nullopt_t failedOn(CoinDatabase &db, const std::exception_ptr &failure)
{
    db.failedWith(SqlCode::Error, ParallelWork::failureMessage(failure));
    return std::nullopt;
}

// Moves the rows of the parts into `kept`, all in the order of their keys:
// on equal keys the kept rows first, then each part's in the parts' order
// (they read ranges of row numbers that follow each other). The kept rows'
// storage grows to hold them all (in place, where the heap allows), and the
// rows are placed from the back, each taken from the end of the kept rows or
// of a part: no third list of every row is made beside them.
void mergeInto(Listing &kept, std::vector<Part> &parts)
{
    qsizetype added = 0;
    std::vector<qint32> byteBase; // where each part's key bytes will begin
    qint32 bytes = qint32(kept.keyBytes.size());
    for (const Part &p : parts) {
        added += p.rows.size();
        byteBase.push_back(bytes);
        bytes += qint32(p.keyBytes.size());
    }
    if (added == 0)
        return;
    const qsizetype n = kept.rows.size();
    kept.rows.resize(n + added);
    kept.keys.resize(size_t(n + added));
    MainListModel::Row *rows = kept.rows.data();
    const char *keptBytes = kept.keyBytes.constData();
    std::vector<qsizetype> left; // each part's rows not placed yet, counted in its order
    for (const Part &p : parts)
        left.push_back(qsizetype(p.order.size()));

    qsizetype i = n - 1; // the last kept row not moved yet
    // Once every added row is placed, the kept rows left are in place.
    for (qsizetype k = n + added - 1, remaining = added; remaining > 0; --k) {
        // The row that goes last of those left: the largest key, and of
        // equal keys the one from later in the order (kept first).
        int best = -1;
        const std::pair<SortKey, SortKey> *bestKey = i >= 0 ? &kept.keys[size_t(i)] : nullptr;
        const char *bestBytes = keptBytes;
        for (size_t t = 0; t < parts.size(); ++t) {
            if (left[t] == 0)
                continue;
            const Part &p = parts[t];
            const auto &key = p.keys[size_t(p.order[size_t(left[t] - 1)])];
            if (bestKey && compare(key, p.keyBytes.constData(), *bestKey, bestBytes) < 0)
                continue;
            best = int(t);
            bestKey = &key;
            bestBytes = p.keyBytes.constData();
        }
        if (best < 0) {
            rows[k] = std::move(rows[i]);
            kept.keys[size_t(k)] = kept.keys[size_t(i)];
            --i;
            continue;
        }
        Part &p = parts[size_t(best)];
        const int r = p.order[size_t(--left[size_t(best)])];
        rows[k] = std::move(p.rows[r]);
        auto key = p.keys[size_t(r)];
        key.first.offset += byteBase[size_t(best)];
        key.second.offset += byteBase[size_t(best)];
        kept.keys[size_t(k)] = key;
        --remaining;
    }
    for (const Part &p : parts)
        kept.keyBytes.append(p.keyBytes);
}

} // namespace

std::optional<Listing> readListing(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                   bool dollarSign, int threads, qint64 after)
{
    std::optional<Listing> listing;
    try {
        auto parts = readParts(db, query, coinTypes, dollarSign, threads, after);
        if (!parts)
            return std::nullopt;
        listing = parts->size() == 1 ? Listing(std::move(parts->front())) : mergeParts(*parts);
    } catch (...) {
        return failedOn(db, std::current_exception());
    }
    giveBackFreedMemory();
    return listing;
}

// GCC 12 at -O3 warns that the vector inside `parts` "may be used
// uninitialized" when the optional is destroyed: a false alarm, as the
// vector is only destroyed when the optional holds one (readListing above,
// the same code, draws no warning only because it inlines differently).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
bool readAddedInto(Listing &kept, CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                   bool dollarSign, qint64 after, int threads)
{
    try {
        auto parts = readParts(db, query, coinTypes, dollarSign, threads, after);
        if (!parts)
            return false;
        mergeInto(kept, *parts);
    } catch (...) {
        failedOn(db, std::current_exception()); // the reads fail before `kept` is touched
        return false;
    }
    giveBackFreedMemory();
    return true;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace CollectionReader
