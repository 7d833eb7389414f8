#include "mainwindow/CollectionReader.h"

#include "app/CoinColumns.h"
#include "app/FreedMemory.h"
#include "app/ParallelWork.h"

#include "app/CoinDatabase.h"
#include "mainwindow/ListFormats.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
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

// A piece of the list: the rows of one range of row numbers, in row-number
// order, with the ordering keys beside them.
using Part = CollectionReader::Listing;

// A row of a piece.
struct Ref {
    qint32 piece = 0, row = 0;
};

// The pieces read and runs of their rows, each run in the order the list
// shows them. Rows of equal keys go in row-number order: the pieces are
// numbered in the order of their ranges, and a piece's rows come in
// row-number order, so (piece, row) breaks every tie.
struct Pieces {
    std::vector<Part> pieces;
    std::vector<std::vector<Ref>> runs;

    const std::pair<SortValue, SortValue> &key(Ref r) const { return pieces[size_t(r.piece)].keys[size_t(r.row)]; }
    const char *bytes(Ref r) const { return pieces[size_t(r.piece)].keyBytes.constData(); }
    bool less(Ref a, Ref b) const
    {
        const int c = compare(key(a), bytes(a), key(b), bytes(b));
        if (c != 0)
            return c < 0;
        return a.piece != b.piece ? a.piece < b.piece : a.row < b.row;
    }
    // Where in `run` the rows before `r` end.
    qsizetype lowerBound(const std::vector<Ref> &run, Ref r) const
    {
        return std::lower_bound(run.begin(), run.end(), r, [this](Ref a, Ref b) { return less(a, b); }) - run.begin();
    }
};

// Hands out the rows of [from[i], to[i]) of every run i in order, fewest
// comparisons first: a tournament whose inner nodes keep the loser of
// their match, so that each row handed out costs one match per level
// (three for eight runs).
template <typename Take>
void mergeRuns(const Pieces &p, std::vector<qsizetype> from, const std::vector<qsizetype> &to, Take take)
{
    const int k = int(from.size());
    int leaves = 1;
    while (leaves < k)
        leaves *= 2;
    // Whether run a's next row comes before run b's (an ended run comes last).
    auto before = [&](int a, int b) {
        if (a >= k || from[size_t(a)] == to[size_t(a)])
            return false;
        if (b >= k || from[size_t(b)] == to[size_t(b)])
            return true;
        return p.less(p.runs[size_t(a)][size_t(from[size_t(a)])], p.runs[size_t(b)][size_t(from[size_t(b)])]);
    };
    std::vector<int> losers(size_t(leaves), 0), winners(size_t(2 * leaves), 0);
    for (int i = 0; i < leaves; ++i)
        winners[size_t(leaves + i)] = i;
    for (int n = leaves - 1; n >= 1; --n) {
        const int a = winners[size_t(2 * n)], b = winners[size_t(2 * n + 1)];
        const bool bFirst = before(b, a);
        winners[size_t(n)] = bFirst ? b : a;
        losers[size_t(n)] = bFirst ? a : b;
    }
    int winner = winners[1];
    while (winner < k && from[size_t(winner)] < to[size_t(winner)]) {
        take(p.runs[size_t(winner)][size_t(from[size_t(winner)]++)]);
        for (int n = (winner + leaves) / 2; n >= 1; n /= 2) {
            if (before(losers[size_t(n)], winner))
                std::swap(losers[size_t(n)], winner);
        }
    }
}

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

// Fills a collection row from the current record, but for its cells: they
// are left made in `t.cells`, to be taken into the row or into a block of
// many rows' cells.
void fillRow(MainListModel::Row &row, const RecordSet &rs, const CollectionReader::CoinFields &f,
             const QStringList &coinTypes, bool dollarSign, RowTexts &t)
{
    using Cell = MainListModel::CoinCell;
    using Form = ListCells::Form;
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
    rs.appendField(f.rowId, cells.bytes());
    cells.end(ListCells::RowIdSlot, Form::Text);
    if (f.rowColor >= 0)
        row.tag1 = rs.field(f.rowColor);
    else
        row.tag1Pending = true; // read in the background once the row is painted
}

// The most bytes of rows' cells that share one block (where a row's cells
// begin in it is held in 32 bits).
constexpr qsizetype MaxCellBlockBytes = qsizetype(1) << 30;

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
    // The rows' cells go into blocks of many rows' cells each (one, but
    // for a list of a gigabyte): one allocation for them all.
    QByteArray block;
    std::vector<ListCells::Placed> placed;
    placed.reserve(size_t(expected));
    qsizetype placedFrom = 0; // the first row whose cells are in `block`
    const auto giveCells = [&] {
        block.squeeze();
        for (size_t i = 0; i < placed.size(); ++i)
            out.rows[placedFrom + qsizetype(i)].cells = ListCells(block, placed[i]);
        placedFrom += qsizetype(placed.size());
        placed.clear();
        block = QByteArray();
    };
    for (; !rs->eof(); rs->moveNext()) {
        ParallelWork::checkpoint();
        // Types and numbers first: reading a value as text may convert it.
        if (withKeys) {
            const SortValue category = sortValue(*rs, fields.catIndex, out.keyBytes);
            out.keys.emplace_back(category, sortValue(*rs, fields.year, out.keyBytes));
        }
        fillRow(out.rows.emplaceBack(), *rs, fields, coinTypes, dollarSign, texts);
        if (block.size() > MaxCellBlockBytes)
            giveCells();
        placed.push_back(texts.cells.appendTo(block));
    }
    giveCells();
    return db.finishRead(*rs); // a read that failed half way is no list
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
    RowTexts texts;
    fillRow(row, record, fields, coinTypes, dollarSign, texts);
    row.cells = texts.cells.take();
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
                                                bool dollarSign, Readers readers)
{
    auto listing = readListing(db, query, coinTypes, dollarSign, readers);
    if (!listing)
        return std::nullopt;
    return std::move(listing->rows);
}

namespace {

// A read's rows: in `pieces`, or merged into the listing the caller gave.
struct PiecesRead {
    Pieces pieces;
    bool merged = false;
};

// [first, last] cut into `count` ranges that follow each other, of sizes
// that differ by one at most.
class Ranges {
public:
    Ranges(qint64 first, qint64 last, int count) : m_first(first)
    {
        const quint64 width = quint64(last) - quint64(first); // the span less one
        m_size = width / quint64(count);
        m_longer = width % quint64(count) + 1; // the first ranges are one longer
        if (m_longer == quint64(count)) {
            ++m_size;
            m_longer = 0;
        }
    }
    qint64 first(int i) const { return qint64(quint64(m_first) + m_size * quint64(i) + qMin(quint64(i), m_longer)); }
    // In unsigned arithmetic: the last range may end at the largest row
    // number, where the first of a range after it would be out of range.
    qint64 last(int i) const { return qint64(quint64(first(i)) + size(i) - 1); }
    quint64 size(int i) const { return m_size + (quint64(i) < m_longer ? 1 : 0); }

private:
    qint64 m_first;
    quint64 m_size = 0, m_longer = 0;
};

// Where the shares of a merge of the runs begin in each run: bounds[s][r]
// for share s of `shares` (bounds[shares]: the runs' ends). The shares hold
// about as many rows each, whatever the keys of each run: they are cut at
// rows of the runs whose places in the merged list are found by binary
// search in every run.
std::vector<std::vector<qsizetype>> splitRuns(const Pieces &p, int shares)
{
    const size_t k = p.runs.size();
    std::vector<std::vector<qsizetype>> bounds(size_t(shares) + 1, std::vector<qsizetype>(k, 0));
    qsizetype total = 0;
    for (size_t r = 0; r < k; ++r) {
        bounds[size_t(shares)][r] = qsizetype(p.runs[r].size());
        total += qsizetype(p.runs[r].size());
    }
    // Rows spread over every run, each with its place in the merged list.
    const qsizetype perRun = 2 * shares;
    std::vector<std::pair<qsizetype, Ref>> cuts;
    for (const auto &run : p.runs) {
        for (qsizetype j = 1; j < perRun && !run.empty(); ++j) {
            const Ref cut = run[size_t(qsizetype(run.size()) * j / perRun)];
            qsizetype place = 0;
            for (const auto &other : p.runs)
                place += p.lowerBound(other, cut);
            cuts.emplace_back(place, cut);
        }
    }
    std::sort(cuts.begin(), cuts.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int s = 1; s < shares; ++s) {
        auto &bound = bounds[size_t(s)];
        bound = bounds[size_t(s) - 1];
        if (cuts.empty())
            continue;
        const qsizetype target = total * s / shares;
        auto it = std::lower_bound(cuts.begin(), cuts.end(), target,
                                   [](const auto &cut, qsizetype place) { return cut.first < place; });
        if (it == cuts.end() || (it != cuts.begin() && target - (it - 1)->first < it->first - target))
            --it;
        for (size_t r = 0; r < k; ++r)
            bound[r] = qMax(bound[r], p.lowerBound(p.runs[r], it->second));
    }
    return bounds;
}

// The rows asked for. Read here on the open connection, in the order of the
// query (one piece; with `runs`, also one run of it), when one reader does
// best: one processor, few rows, an open transaction. Otherwise by readers
// on threads of their own, each on its own connection, that take pieces (a
// range of row numbers each) as they go and sort the rows of theirs into a
// run; with `merged`, they then merge the runs into it, each a share of the
// merged list. No value when the query fails.
std::optional<PiecesRead> readPieces(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                     bool dollarSign, Readers sharing, std::optional<qint64> after, Listing *merged)
{
    const auto there = rowsToRead(db, after, sharing.threshold);
    if (!there)
        return std::nullopt; // the database cannot be read now: not asked twice
    if (there->first > there->last)
        return PiecesRead();
    const int readers = sharing.threads > 0 ? sharing.threads : ParallelWork::threadCount();
    const QString file = db.databaseFile();

    auto readHere = [&]() -> std::optional<PiecesRead> {
        PiecesRead here;
        Part &part = here.pieces.pieces.emplace_back();
        // Room for every row only when every row is asked for.
        const qsizetype expected = query.condition.isEmpty() ? reservedRows(*there, 1, 0) : 0;
        QVariantList params = query.params;
        if (after)
            params << *after + 1 << std::numeric_limits<qint64>::max(); // below the largest: there are rows after it
        if (!readRows(db, rangeStatement(query, after.has_value(), true), params, coinTypes, dollarSign, true, expected,
                      part))
            return std::nullopt;
        if (!merged) {
            auto &run = here.pieces.runs.emplace_back(size_t(part.rows.size()));
            for (qint32 r = 0; r < qint32(run.size()); ++r)
                run[size_t(r)] = Ref{0, r}; // read in order
        }
        return here;
    };
    if (readers <= 1 || there->rows < sharing.threshold || file.isEmpty() || db.inTransaction())
        return readHere();

    const int count = PiecesPerReader * readers;
    const Ranges ranges(there->first, there->last, count);
    const QString sql = rangeStatement(query, true, false);
    PiecesRead result;
    Pieces &p = result.pieces;
    p.pieces.resize(size_t(count));
    p.runs.resize(size_t(readers));
    std::vector<int> codes(size_t(readers), 0);
    std::vector<QString> messages(static_cast<size_t>(readers));
    std::atomic<bool> failed{false};
    std::atomic<int> nextPiece{readers}; // each reader's first piece is its own

    // The merge: the last reader done allocates the merged list and cuts it
    // into shares; each reader then merges one share into its places.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int read = 0, merged = 0;
        bool open = false;
    } gate;
    std::vector<std::vector<qsizetype>> bounds;
    std::vector<qsizetype> shareStart(size_t(readers), 0);
    std::vector<qint32> byteBase(size_t(count), 0);
    std::vector<MainListModel::Row *> pieceRows(size_t(count), nullptr);
    MainListModel::Row *places = nullptr;
    std::pair<SortKey, SortKey> *placeKeys = nullptr;
    char *placeBytes = nullptr;
    auto prepareMerge = [&] {
        qsizetype total = 0, bytes = 0;
        for (size_t i = 0; i < p.pieces.size(); ++i) {
            byteBase[i] = qint32(bytes);
            bytes += p.pieces[i].keyBytes.size();
            total += p.pieces[i].rows.size();
        }
        if (total == 0)
            return;
        // Their pages made at once rather than each at its first write.
        merged->rows.reserve(total);
        FreedMemory::populate(merged->rows.data(), size_t(total) * sizeof(MainListModel::Row));
        merged->rows.resize(total);
        merged->keys.reserve(size_t(total));
        FreedMemory::populate(merged->keys.data(), size_t(total) * sizeof(merged->keys.front()));
        merged->keys.resize(size_t(total));
        merged->keyBytes.resize(bytes);
        places = merged->rows.data();
        placeKeys = merged->keys.data();
        placeBytes = merged->keyBytes.data();
        bounds = splitRuns(p, readers);
        for (int s = 0; s < readers; ++s)
            shareStart[size_t(s)] = std::accumulate(bounds[size_t(s)].begin(), bounds[size_t(s)].end(), qsizetype(0));
    };
    auto mergeShare = [&](int s) {
        qsizetype at = shareStart[size_t(s)];
        mergeRuns(p, bounds[size_t(s)], bounds[size_t(s) + 1], [&](Ref r) {
            ParallelWork::checkpoint();
            places[at] = std::move(pieceRows[size_t(r.piece)][r.row]);
            const auto &key = p.key(r);
            const qint32 by = byteBase[size_t(r.piece)];
            placeKeys[at] = {key.first.movedBy(by), key.second.movedBy(by)};
            ++at;
        });
    };

    // The merge's shares run as jobs of their own, on the readers' threads.
    ParallelWork::Jobs merging;
    // Every reader on a thread of its own, none on this one: what they
    // allocate stays in their own heaps, given back after the merge.
    ParallelWork::Jobs readerJobs([&gate] {
        const std::lock_guard<std::mutex> lock(gate.mutex);
        gate.changed.notify_all(); // a reader failed: the others stop waiting
    });
    for (int t = 0; t < readers; ++t) {
        readerJobs.start([&, t] {
            std::vector<int> mine;
            {
                // Each waits for another program's lock no longer than the caller does.
                CoinDatabase reader(file);
                const auto fail = [&] {
                    codes[size_t(t)] = reader.errorCode();
                    messages[size_t(t)] = reader.errorMessage();
                    failed.store(true);
                };
                if (!reader.connectReader(db.busyTimeout(), ReaderCacheKiB))
                    fail();
                std::vector<Ref> &run = p.runs[size_t(t)];
                for (int i = t; i < count && !failed.load() && !readerJobs.stopRequested(); i = nextPiece++) {
                    Part &piece = p.pieces[size_t(i)];
                    QVariantList params = query.params;
                    params << ranges.first(i) << ranges.last(i);
                    const qsizetype expected = query.condition.isEmpty() ? reservedRows(*there, count, i) : 0;
                    if (!readRows(reader, sql, params, coinTypes, dollarSign, true, expected, piece)) {
                        fail();
                        break;
                    }
                    mine.push_back(i);
                    pieceRows[size_t(i)] = piece.rows.data();
                    for (qint32 r = 0; r < qint32(piece.rows.size()); ++r)
                        run.push_back(Ref{i, r});
                }
                if (!failed.load())
                    std::sort(run.begin(), run.end(), [&p](Ref a, Ref b) { return p.less(a, b); });
            }
            if (!merged)
                return;
            bool lastDone = false;
            {
                const std::lock_guard<std::mutex> lock(gate.mutex);
                lastDone = ++gate.read == readers;
            }
            if (lastDone) {
                if (!failed.load())
                    prepareMerge(); // what it throws wakes the others through the stop
                const std::lock_guard<std::mutex> lock(gate.mutex);
                gate.open = true;
                gate.changed.notify_all();
            } else {
                std::unique_lock<std::mutex> lock(gate.mutex);
                gate.changed.wait(lock, [&] { return gate.open || readerJobs.stopRequested(); });
                if (!gate.open)
                    return;
            }
            if (failed.load() || !places)
                return;
            for (const int i : mine) {
                const QByteArray &bytes = p.pieces[size_t(i)].keyBytes;
                if (!bytes.isEmpty())
                    std::memcpy(placeBytes + byteBase[size_t(i)], bytes.constData(), size_t(bytes.size()));
            }
            merging.runHere([&] { mergeShare(t); });
            {
                // The others' shares may still take rows from these pieces.
                std::unique_lock<std::mutex> lock(gate.mutex);
                if (++gate.merged == readers)
                    gate.changed.notify_all();
                gate.changed.wait(lock, [&] { return gate.merged == readers || readerJobs.stopRequested(); });
            }
            for (const int i : mine)
                p.pieces[size_t(i)] = Part();
        });
    }
    readerJobs.finish(); // a reader's exception goes on from here
    merging.finish();    // and a share's
    for (size_t t = 0; t < codes.size(); ++t) {
        // Another program holds the database: reading it here would wait again.
        if (codes[t] != 0 && SqlCode::isTransient(codes[t])) {
            db.failedWith(codes[t], messages[t]);
            return std::nullopt;
        }
    }
    if (failed.load())
        return readHere(); // a reader could not work: read it all here instead
    result.merged = merged != nullptr;
    return result;
}

// A read that a thread's exception (no memory left) stopped: it fails as a
// read of the database does, with the failure named; no rows.
std::nullopt_t failedOn(CoinDatabase &db, const std::exception_ptr &failure)
{
    db.failedWith(SqlCode::Error, ParallelWork::failureMessage(failure));
    return std::nullopt;
}

// Moves the rows of the runs into `kept`, all in the order of their keys:
// on equal keys the kept rows first (they have the lower row numbers). The
// kept rows' storage grows to hold them all (in place, where the heap
// allows), and the rows are placed from the back, each taken from the end of
// the kept rows or of the merged runs: no third list of every row is made
// beside them. Everything the merge needs is allocated before the first
// kept row moves, and nothing after can fail: a failure leaves `kept` as it
// was.
void mergeInto(Listing &kept, Pieces &p)
{
    qsizetype added = 0, bytes = kept.keyBytes.size();
    std::vector<qint32> byteBase; // where each piece's key bytes will begin
    for (const Part &piece : p.pieces) {
        added += piece.rows.size();
        byteBase.push_back(qint32(bytes));
        bytes += piece.keyBytes.size();
    }
    if (added == 0)
        return;
    const qsizetype n = kept.rows.size();
    ParallelWork::checkpoint(); // where tests make the allocations below fail
    std::vector<Ref> order;
    order.reserve(size_t(added));
    kept.rows.reserve(n + added);
    kept.keys.reserve(size_t(n + added));
    kept.keyBytes.reserve(bytes);
    std::vector<qsizetype> from(p.runs.size(), 0), to;
    for (const auto &run : p.runs)
        to.push_back(qsizetype(run.size()));
    mergeRuns(p, from, to, [&order](Ref r) { order.push_back(r); });

    // From here on, nothing allocates (all fits in what was reserved).
    kept.rows.resize(n + added);
    kept.keys.resize(size_t(n + added));
    for (const Part &piece : p.pieces)
        kept.keyBytes.append(piece.keyBytes);
    MainListModel::Row *rows = kept.rows.data();
    const char *keptBytes = kept.keyBytes.constData();
    qsizetype i = n - 1; // the last kept row not moved yet
    // Once every added row is placed, the kept rows left are in place.
    for (qsizetype k = n + added - 1, j = added - 1; j >= 0; --k) {
        const Ref r = order[size_t(j)];
        if (i >= 0 && compare(kept.keys[size_t(i)], keptBytes, p.key(r), p.bytes(r)) > 0) {
            rows[k] = std::move(rows[i]);
            kept.keys[size_t(k)] = kept.keys[size_t(i)];
            --i;
            continue;
        }
        rows[k] = std::move(p.pieces[size_t(r.piece)].rows[r.row]);
        const auto &key = p.key(r);
        const qint32 by = byteBase[size_t(r.piece)];
        kept.keys[size_t(k)] = {key.first.movedBy(by), key.second.movedBy(by)};
        --j;
    }
}

} // namespace

std::optional<Listing> readListing(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                   bool dollarSign, Readers readers, std::optional<qint64> after)
{
    Listing listing;
    try {
        auto read = readPieces(db, query, coinTypes, dollarSign, readers, after, &listing);
        if (!read)
            return std::nullopt;
        if (!read->merged && !read->pieces.pieces.empty())
            listing = std::move(read->pieces.pieces.front()); // read here, in order
    } catch (...) {
        return failedOn(db, std::current_exception());
    }
    giveBackFreedMemory();
    return std::optional<Listing>(std::move(listing));
}

bool readAddedInto(Listing &kept, CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                   bool dollarSign, std::optional<qint64> after, Readers readers)
{
    try {
        auto read = readPieces(db, query, coinTypes, dollarSign, readers, after, nullptr);
        if (!read)
            return false;
        // A job of its own: what it throws comes back as a reader's does.
        ParallelWork::Jobs merging;
        merging.runHere([&] { mergeInto(kept, read->pieces); });
        merging.finish();
    } catch (...) {
        failedOn(db, std::current_exception()); // nothing failed after the first kept row moved
        return false;
    }
    giveBackFreedMemory();
    return true;
}

std::optional<RowsThere> rowsToRead(CoinDatabase &db, std::optional<qint64> after, qint64 threshold)
{
    RowsThere there;
    // No row number is larger than the largest that SQLite gives.
    if (after == std::numeric_limits<qint64>::max())
        return there;
    // The range of row numbers, to share out among the readers. Each end
    // alone is one step down the table's tree; asked together, SQLite
    // would read every row.
    {
        auto range =
            db.select(QStringLiteral("SELECT (SELECT min(_rowid_) FROM Coins), (SELECT max(_rowid_) FROM Coins)"));
        if (!range)
            return std::nullopt;
        if (!range->eof() && range->fieldType(0) != SqlType::Null) {
            there.first = range->fieldInt64(0);
            there.last = range->fieldInt64(1);
        }
    }
    if (after)
        there.first = qMax(there.first, *after + 1);
    if (there.first > there.last)
        return there;
    // Counted up to the threshold: a few steps through the table's smallest
    // tree (the index of RowIDs).
    const bool dense = quint64(there.last) - quint64(there.first) < MaxRowsReserved;
    const QString rowsRead =
        after ? QStringLiteral("SELECT 1 FROM Coins WHERE _rowid_ > ?") : QStringLiteral("SELECT 1 FROM Coins");
    QVariantList params;
    if (after)
        params << *after;
    params << (dense ? threshold : qint64(-1)); // -1: no limit
    auto counted = db.select(QStringLiteral("SELECT count(*) FROM (") + rowsRead + QStringLiteral(" LIMIT ?)"), params);
    if (!counted)
        return std::nullopt;
    if (!counted->eof())
        there.rows = counted->fieldInt64(0);
    there.allCounted = !dense || there.rows < threshold;
    return there;
}

qsizetype reservedRows(const RowsThere &there, int pieces, int piece)
{
    if (there.first > there.last)
        return 0;
    const quint64 span = quint64(there.last) - quint64(there.first) + 1; // 0: every row number
    if (pieces <= 1)
        return qsizetype(there.allCounted ? quint64(there.rows) : span);
    const bool dense = span != 0 && span <= MaxRowsReserved;
    const quint64 most = dense ? MaxRowsReserved : 2 * (quint64(there.rows) / quint64(pieces) + 1);
    return qsizetype(qMin(Ranges(there.first, there.last, pieces).size(piece), most));
}

} // namespace CollectionReader
