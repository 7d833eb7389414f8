#pragma once
// Reads the rows of the collection list. A large table is read by several
// threads at once, each with its own read-only connection, taking ranges of
// SQLite's row numbers as they go, and the rows are then put in the order
// the query's "ORDER BY CatIndex, Year" gives, comparing values the way
// SQLite does.
#include "mainwindow/ListQueries.h"
#include "mainwindow/MainListModel.h"

#include <optional>
#include <QByteArray>
#include <QStringList>
#include <utility>
#include <vector>

class CoinDatabase;
class RecordSet;

namespace CollectionReader {

// Where the fields of a collection row stand in a record set (-1: absent).
struct CoinFields {
    int rowId = -1, catIndex = -1, year = -1, mint = -1, quantity = -1, grade = -1, cost = -1, estValue = -1,
        comments = -1, rowColor = -1, sqlRowid = -1;
    static CoinFields of(const RecordSet &record);
};

// The collection row of the current record: its ten cells and tags 0 and 1.
// Without a rowColor field, tag 1 is left pending (read for the rows in sight).
MainListModel::Row collectionRow(const RecordSet &record, const CoinFields &fields, const QStringList &coinTypes,
                                 bool dollarSign);

// A coin's record with the given columns: by SQLite's row number when the
// hint still holds that coin, else by its RowID. No row when there is no
// such coin; no value when the read failed (errorCode() of db tells why).
std::optional<RecordSet> selectCoin(CoinDatabase &db, const QString &columns, const QString &rowId, qint64 rowidHint);

// A coin's record with the columns of its list row (the row colour among them).
std::optional<RecordSet> selectListedCoin(CoinDatabase &db, const QString &rowId, qint64 rowidHint);

// A stored value as SQLite orders it: NULL, then numbers by value, then
// text by its bytes, then blobs by their bytes. The bytes of a text or blob
// stand in the key bytes of its listing.
struct SortKey {
    qint8 kind = 0; // 0 null, 1 number, 2 text, 3 blob
    bool isInteger = false;
    qint32 length = 0; // of a text or blob
    union {
        qint64 integer = 0; // a number, isInteger
        double real;        // a number, !isInteger
        qint32 offset;      // where a text's or blob's bytes begin
    };
    bool hasBytes() const { return kind == 2 || kind == 3; }
    // The key of bytes kept `by` bytes further on.
    SortKey movedBy(qint32 by) const
    {
        SortKey moved = *this;
        if (hasBytes())
            moved.offset += by;
        return moved;
    }
};
static_assert(sizeof(SortKey) == 16, "a key a value, two a row, 100,000 rows");

// Listed rows with the keys that order them (category, year), row by row.
struct Listing {
    QVector<MainListModel::Row> rows;
    std::vector<std::pair<SortKey, SortKey>> keys;
    QByteArray keyBytes;
};

// Below this many rows to go through (the table's, or those after `after`
// when only the rows added are read) a single reader on the open
// connection is used. Whatever a condition keeps of them, the readers go
// through every row of their ranges.
constexpr qint64 ParallelThreshold = 4000;
// The ranges of row numbers the rows are cut into, for each reader: a
// reader that is done takes the next range left, so that none waits long
// for the slowest.
constexpr int PiecesPerReader = 4;
// The page cache of each of the several readers.
constexpr int ReaderCacheKiB = 256;
// Where the row numbers span less than this, room for the rows is reserved
// ahead of reading them without counting them all.
constexpr quint64 MaxRowsReserved = quint64(1) << 20;

// How a read shares its rows out among readers.
struct Readers {
    // The readers at most; 0 picks a number for the machine.
    int threads = 0;
    // Fewer rows to go through than this: one reader, on the open connection.
    qint64 threshold = ParallelThreshold;
};

// No value when the query fails.
std::optional<QVector<MainListModel::Row>> read(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                                bool dollarSign, Readers readers = {});

// The same with the rows' keys; with `after`, only the rows whose row
// numbers are larger (without, every row).
std::optional<Listing> readListing(CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                                   bool dollarSign, Readers readers = {}, std::optional<qint64> after = std::nullopt);
// Reads the rows whose row numbers are larger than `after` (without, every
// row: the table held none before them) and puts them among the rows of
// `kept`, all in the order of their keys; on equal keys the kept rows (read
// before, with lower row numbers) come first. False, with `kept` as it was,
// when the read fails (the query, or no memory left).
bool readAddedInto(Listing &kept, CoinDatabase &db, const ListQuery &query, const QStringList &coinTypes,
                   bool dollarSign, std::optional<qint64> after, Readers readers = {});

// The rows a read goes through, whatever a condition keeps of them: those
// after `after` (without, every row of the table).
struct RowsThere {
    // Their smallest and largest row numbers; first > last: there are none.
    qint64 first = 0, last = -1;
    // How many there are, counted up to the threshold where their row
    // numbers span less than MaxRowsReserved (a few steps through the
    // table's smallest tree), else all of them: where they span more, they
    // may lie far apart.
    qint64 rows = 0;
    // Whether `rows` is all of them (not stopped at the threshold).
    bool allCounted = true;
};
// No value when the database cannot be read (its error tells why).
std::optional<RowsThere> rowsToRead(CoinDatabase &db, std::optional<qint64> after, qint64 threshold);

// The rows that a reader reserves room for ahead of reading piece `piece`
// of `pieces`: ranges of row numbers that follow each other, of sizes that
// differ by one at most, cut from [there.first, there.last]. One piece (all
// read on the open connection) reserves room for the rows counted, or for
// its range where the count stopped. Of several pieces, each reserves room
// for its range where the row numbers span less than MaxRowsReserved; where
// they span more, for twice its share of the rows at most, so that the
// pieces together never reserve room for much more than the rows there
// are. A piece that holds more grows as it reads.
qsizetype reservedRows(const RowsThere &there, int pieces, int piece);

} // namespace CollectionReader
