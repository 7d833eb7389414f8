// Reading the collection list: several readers over ranges of row numbers
// must give the same rows, in the same order, as the one ordered query.
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/FreedMemory.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "FirstProcessorsOnly.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListFormats.h"
#include "mainwindow/ListQueries.h"
#include "SanitizerBuild.h"
#include "TestDatabases.h"

#include <limits>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace ListQueries;

namespace {

// The tables are smaller than those a read shares out among several readers
// by default, and the reads share them out from a threshold smaller by as
// much, so that they take every road of the full-size tables. A build under
// a sanitizer runs many times slower: its tables are smaller still.
constexpr int Shrink = SlowSanitizerBuild ? 16 : 4;
constexpr int Threshold = int(CollectionReader::ParallelThreshold) / Shrink;

// At most that many readers, sharing out from the test's threshold.
CollectionReader::Readers readers(int threads)
{
    return {threads, Threshold};
}

// The RowIDs of the query's rows as one plain query orders them, equal keys
// in row-number order (empty when the query fails).
QStringList rowIdsInPlainOrder(CoinDatabase &db, const ListQuery &query)
{
    QString oracle = query.sql;
    oracle.replace(QStringLiteral(" ORDER BY CatIndex, Year"), QStringLiteral(" ORDER BY CatIndex, Year, _rowid_"));
    QStringList ids;
    if (oracle == query.sql)
        return ids;
    auto rs = db.select(oracle, query.params);
    for (; rs && !rs->eof(); rs->moveNext())
        ids << rs->field(cRowID);
    return ids;
}

// Every cell and tag of the rows, row by row.
QStringList cellsOf(const QVector<MainListModel::Row> &rows)
{
    QStringList cells;
    for (const auto &row : rows) {
        cells << row.rowId() << row.tag1 << QString::number(row.sqlRowid);
        for (int c = 0; c < MainListModel::ColumnCount; ++c)
            cells << row.cells.text(c);
    }
    return cells;
}

QString keyText(const CollectionReader::SortKey &key, const QByteArray &bytes)
{
    switch (key.kind) {
    case 1:
        return key.isInteger ? QStringLiteral("i%1").arg(key.integer) : QStringLiteral("r%1").arg(key.real);
    case 2:
    case 3:
        return QLatin1String(key.kind == 2 ? "t" : "b") +
               QString::fromLatin1(bytes.mid(key.offset, key.length).toHex());
    default:
        return QStringLiteral("null");
    }
}

// The keys of a listing as what they stand for: the stored values.
QStringList keysOf(const CollectionReader::Listing &listing)
{
    QStringList keys;
    for (const auto &key : listing.keys)
        keys << keyText(key.first, listing.keyBytes) + QLatin1Char('|') + keyText(key.second, listing.keyBytes);
    return keys;
}

// The row numbers of a table's coins, by the name of their layout.
QList<qint64> rowNumbersOf(const QString &layout)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    QList<qint64> rows;
    if (layout.startsWith(QLatin1String("1-"))) {
        for (qint64 row = 1; row <= 100; ++row)
            rows << row;
        if (layout.endsWith(QLatin1String("10^15")))
            rows.last() = 1000000000000000;
        else if (layout.endsWith(QLatin1String("2^63-1")))
            rows.last() = top;
    } else if (layout == QLatin1String("-2-0")) {
        rows = {-2, -1, 0};
    } else if (layout == QLatin1String("negative")) {
        rows = {bottom, bottom + 1, bottom / 2, -2}; // down to -2^63
    }
    return rows;
}

// Adds coins of the layout's row numbers, of several categories and years.
bool addCoinsNumbered(CoinDatabase &db, const QString &layout)
{
    DatabaseTransaction tx(db);
    int i = 0;
    for (const qint64 row : rowNumbersOf(layout)) {
        if (!db.execute(QStringLiteral("INSERT INTO Coins (_rowid_, RowID, CatIndex, Year) VALUES (?, ?, ?, ?)"),
                        {row, Module1::CreateRowUID(), i % 5, 1900 + i % 3}))
            return false;
        ++i;
    }
    return tx.commit();
}

} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestCollectionReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void sameRowsInTheSameOrder_data();
    void sameRowsInTheSameOrder();
    void rowNumbersAreKept();
    void equalKeysKeepRowNumberOrder_data();
    void equalKeysKeepRowNumberOrder();
    void failedQueryGivesNothing();
    void readersWithFewRowsToList_data();
    void readersWithFewRowsToList();
    void moneyOfWholeRealsReadsAsIntegerText_data();
    void moneyOfWholeRealsReadsAsIntegerText();
    void readFailingHalfWayGivesNothing_data();
    void readFailingHalfWayGivesNothing();
    void addedRowsJoinTheKeptAsInOneRead_data();
    void addedRowsJoinTheKeptAsInOneRead();
    void coinsAddedAfterAnyRowNumberListedOnce_data();
    void coinsAddedAfterAnyRowNumberListedOnce();
    void largeBlocksAreMappedApart();
    void aFailingThreadFailsTheRead_data();
    void aFailingThreadFailsTheRead();
    void mergedAsOneOrderedQuery_data();
    void mergedAsOneOrderedQuery();
    void readersFollowTheProcessorsAllowed_data();
    void readersFollowTheProcessorsAllowed();
    void readersFollowTheRowsThere_data();
    void readersFollowTheRowsThere();
    void rowsToReadAreCountedUpToTheThreshold_data();
    void rowsToReadAreCountedUpToTheThreshold();
    void roomReservedFollowsTheRowsThere_data();
    void roomReservedFollowsTheRowsThere();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_types;
};

void TestCollectionReader::initTestCase()
{
    m_types = QStringList{QString()};
    Categories::CreateCoinTypes(m_types);
    Module1::gCoinTypes = m_types;
    m_path = m_dir.filePath(QStringLiteral("many.rdb2"));
    TestDatabases::make(m_path, TestDatabases::Form::Current);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    QRandomGenerator random(7);
    DatabaseTransaction tx(db);
    const int count = Threshold + 1500 / Shrink;
    for (int i = 0; i < count; ++i) {
        // Years of every storage class: numbers, reals, empty texts, other texts, NULL.
        QVariant year;
        switch (random.bounded(6)) {
        case 0:
            year = QString();
            break;
        case 1:
            year = QStringLiteral("circa 1800");
            break;
        case 2:
            year = QVariant();
            break;
        case 3:
            year = 1900.5;
            break;
        default:
            year = QString::number(1790 + random.bounded(240));
            break;
        }
        // Every eighth coin or so in category 5, the one the tests list alone:
        // enough of them in the smallest table.
        const int index = random.bounded(8) == 0 ? 5 : random.bounded(0, 80);
        const QVariant category =
            random.bounded(50) == 0 ? QVariant(QStringLiteral("x")) : QVariant(QString::number(index));
        QVERIFY(db.insertRecord(QStringLiteral("Coins"),
                                {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                 {QStringLiteral("CatIndex"), category},
                                 {QStringLiteral("Year"), year},
                                 {QStringLiteral("Cost"), QString::number(i)},
                                 {QStringLiteral("EstValue"), double(i) / 4.0},
                                 {QStringLiteral("Comments"), QStringLiteral("it's #%1").arg(i)}}));
    }
    QVERIFY(tx.commit());
}

void TestCollectionReader::sameRowsInTheSameOrder_data()
{
    QTest::addColumn<int>("filterRow");
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("all, 3 readers") << 0 << 3;
    QTest::newRow("all, 4 readers") << 0 << 4;
    QTest::newRow("all coins, 2 readers") << 1 << 2;
    QTest::newRow("one category, 3 readers") << 7 << 3;
    QTest::newRow("all, one reader") << 0 << 1;
    // clang-format on
}

void TestCollectionReader::sameRowsInTheSameOrder()
{
    QFETCH(int, filterRow);
    QFETCH(int, threads);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    const ListQuery query = forFilterRow(Table::Coins, filterRow, 73, {});
    // What the ordered statement itself gives: the category and year of each row.
    QStringList expectedKeys, expectedIds;
    auto rs = db.select(query.sql, query.params);
    QVERIFY(rs);
    for (; !rs->eof(); rs->moveNext()) {
        expectedKeys << rs->field(cCatIndex) + QLatin1Char('|') + rs->field(cYear);
        expectedIds << rs->field(cRowID);
    }
    QVERIFY(expectedIds.size() > 10);
    QHash<QString, QString> keyOf;
    auto all = db.select(QStringLiteral("SELECT RowID, CatIndex, Year FROM Coins"));
    for (; !all->eof(); all->moveNext())
        keyOf.insert(all->field(0), all->field(1) + QLatin1Char('|') + all->field(2));

    auto rows = CollectionReader::read(db, query, m_types, false, readers(threads));
    QVERIFY(rows);
    QStringList keys, ids;
    for (const auto &row : *rows) {
        ids << row.rowId();
        keys << keyOf.value(row.rowId());
    }
    QCOMPARE(keys, expectedKeys);
    // The very same coins.
    ids.sort();
    expectedIds.sort();
    QCOMPARE(ids, expectedIds);
    // Cells are filled as the list shows them.
    QVERIFY(rows->first().cells.text(9).startsWith(QStringLiteral("it's #")));
    QCOMPARE(rows->first().cells.text(7), QStringLiteral(" "));
}

void TestCollectionReader::rowNumbersAreKept()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    auto rows = CollectionReader::read(db, forFilterRow(Table::Coins, 0, 73, {}), m_types, false, readers(3));
    QVERIFY(rows);
    for (int i = 0; i < 50; ++i) {
        const auto &row = rows->at(i * 97 % rows->size());
        auto rs = db.select(QStringLiteral("SELECT RowID FROM Coins WHERE _rowid_ = ?"), {row.sqlRowid});
        QVERIFY(rs && !rs->eof());
        QCOMPARE(rs->field(0), row.rowId());
    }
}

void TestCollectionReader::equalKeysKeepRowNumberOrder_data()
{
    QTest::addColumn<int>("filterRow");
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("all, 2 readers") << 0 << 2;
    QTest::newRow("all, 5 readers") << 0 << 5;
    QTest::newRow("all, 8 readers") << 0 << 8;
    QTest::newRow("one category, 3 readers") << 7 << 3;
    QTest::newRow("all, one reader") << 0 << 1;
    // clang-format on
}

void TestCollectionReader::equalKeysKeepRowNumberOrder()
{
    QFETCH(int, filterRow);
    QFETCH(int, threads);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    const ListQuery query = forFilterRow(Table::Coins, filterRow, 73, {});
    // A plain stable sort of the coins in row-number order, by SQLite itself.
    QString oracle = query.sql;
    oracle.replace(QStringLiteral(" ORDER BY CatIndex, Year"), QStringLiteral(" ORDER BY CatIndex, Year, _rowid_"));
    QVERIFY(oracle != query.sql);
    auto rs = db.select(oracle, query.params);
    QVERIFY(rs);
    QStringList expected;
    QHash<QString, MainListModel::Row> plain; // each coin's row as read alone
    const CollectionReader::CoinFields fields = CollectionReader::CoinFields::of(*rs);
    for (; !rs->eof(); rs->moveNext()) {
        expected << rs->field(cRowID);
        plain.insert(expected.last(), CollectionReader::collectionRow(*rs, fields, m_types, true));
    }
    QVERIFY(expected.size() > 40);

    auto rows = CollectionReader::read(db, query, m_types, true, readers(threads));
    QVERIFY(rows);
    QStringList ids;
    for (const auto &row : *rows) {
        ids << row.rowId();
        const MainListModel::Row &alone = plain.value(row.rowId());
        for (int c = 0; c < MainListModel::ColumnCount; ++c)
            QCOMPARE(row.cells.text(c), alone.cells.text(c));
        QCOMPARE(row.tag1Pending, true);
    }
    QCOMPARE(ids, expected);
}

void TestCollectionReader::failedQueryGivesNothing()
{
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    ListQuery broken = forFilterRow(Table::Coins, 0, 73, {});
    broken.head.replace(QStringLiteral("Comments"), QStringLiteral("NoSuchColumn"));
    QVERIFY(!CollectionReader::read(db, broken, m_types, false, readers(3)));
    QVERIFY(!CollectionReader::read(db, broken, m_types, false, readers(1)));
}

void TestCollectionReader::readersWithFewRowsToList_data()
{
    QTest::addColumn<QString>("which"); // the coins listed: "none", "first", "last", "ends"
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("no coin, several readers") << QStringLiteral("none") << 3;
    QTest::newRow("no coin, one reader") << QStringLiteral("none") << 1;
    QTest::newRow("the first coin alone, several readers") << QStringLiteral("first") << 4;
    QTest::newRow("the last coin alone, several readers") << QStringLiteral("last") << 3;
    QTest::newRow("the two ends, the readers between with none") << QStringLiteral("ends") << 5;
    QTest::newRow("one coin, one reader") << QStringLiteral("last") << 1;
    // clang-format on
}

void TestCollectionReader::readersWithFewRowsToList()
{
    // Readers whose ranges hold none of the listed coins leave no empty or
    // stray row among those of the others.
    QFETCH(QString, which);
    QFETCH(int, threads);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    auto ends = db.select(QStringLiteral("SELECT (SELECT RowID FROM Coins ORDER BY _rowid_ LIMIT 1), "
                                         "(SELECT RowID FROM Coins ORDER BY _rowid_ DESC LIMIT 1)"));
    QVERIFY(ends && !ends->eof());
    const QString first = ends->field(0), last = ends->field(1);
    QVariantList ids;
    if (which == QLatin1String("none"))
        ids << QStringLiteral("no such coin");
    if (which == QLatin1String("first") || which == QLatin1String("ends"))
        ids << first;
    if (which == QLatin1String("last") || which == QLatin1String("ends"))
        ids << last;
    ListQuery query = forFilterRow(Table::Coins, 0, 73, {});
    query.condition = QStringLiteral("RowID = ? OR RowID = ?");
    query.params = {ids.value(0), ids.value(1)};
    query.sql = query.head + QStringLiteral(" WHERE ") + query.condition + query.tail;

    QStringList expected;
    auto rs = db.select(query.sql, query.params);
    QVERIFY(rs);
    for (; !rs->eof(); rs->moveNext())
        expected << rs->field(cRowID);
    QCOMPARE(expected.size(), which == QLatin1String("none") ? 0 : int(ids.size()));

    auto rows = CollectionReader::read(db, query, m_types, false, readers(threads));
    QVERIFY(rows);
    QStringList got;
    for (const auto &row : *rows) {
        QVERIFY(!row.rowId().isEmpty());
        QCOMPARE(row.cells.text(7), QStringLiteral(" "));
        got << row.rowId();
    }
    QCOMPARE(got, expected);
}

void TestCollectionReader::addedRowsJoinTheKeptAsInOneRead_data()
{
    QTest::addColumn<int>("keptCoins"); // the coins with the lowest row numbers, read before
    QTest::addColumn<int>("threads");
    const int all = Threshold + 1500 / Shrink;
    // clang-format off
    QTest::newRow("none kept") << 0 << 3;
    QTest::newRow("one kept") << 1 << 3;
    QTest::newRow("most added, several readers") << 700 / Shrink << 3;
    QTest::newRow("most added, one reader") << 700 / Shrink << 1;
    QTest::newRow("a few added") << all - 40 << 3;
    QTest::newRow("one added") << all - 1 << 1;
    QTest::newRow("nothing added") << all << 3;
    // clang-format on
}

void TestCollectionReader::addedRowsJoinTheKeptAsInOneRead()
{
    // Coins of every kind of key, read in two goes (those kept from before,
    // then those added since) end up as one read of them all puts them.
    QFETCH(int, keptCoins);
    QFETCH(int, threads);
    const ListQuery all = forFilterRow(Table::Coins, 0, 73, {});
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    std::optional<qint64> after; // none kept: every coin is added
    if (keptCoins > 0) {
        auto rs =
            db.select(QStringLiteral("SELECT _rowid_ FROM Coins ORDER BY _rowid_ LIMIT 1 OFFSET ?"), {keptCoins - 1});
        QVERIFY(rs && !rs->eof());
        after = rs->fieldInt64(0);
    }
    // The kept rows: those of a copy that holds only the first coins.
    const QString copyPath = m_dir.filePath(QStringLiteral("kept.rdb2"));
    QFile::remove(copyPath);
    QVERIFY(QFile::copy(m_path, copyPath));
    CollectionReader::Listing kept;
    {
        CoinDatabase copy(copyPath);
        QVERIFY(copy.connect());
        QVERIFY(copy.execute(QStringLiteral("DELETE FROM Coins WHERE _rowid_ > ?"), {after.value_or(0)}));
        auto read = CollectionReader::readListing(copy, all, m_types, false, readers(threads));
        QVERIFY(read);
        kept = std::move(*read);
    }
    QCOMPARE(kept.rows.size(), keptCoins);

    QVERIFY(CollectionReader::readAddedInto(kept, db, all, m_types, false, after, readers(threads)));
    const auto whole = CollectionReader::readListing(db, all, m_types, false, readers(1));
    QVERIFY(whole);
    QCOMPARE(kept.rows.size(), whole->rows.size());
    QCOMPARE(kept.keys.size(), whole->keys.size());
    for (int r = 0; r < whole->rows.size(); ++r) {
        QCOMPARE(kept.rows.at(r).rowId(), whole->rows.at(r).rowId());
        QCOMPARE(kept.rows.at(r).cells, whole->rows.at(r).cells);
    }
    QCOMPARE(keysOf(kept), keysOf(*whole));
    // Its keys still order it: coins added later go where they belong.
    QVERIFY(db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), QStringLiteral("late")},
                                                      {QStringLiteral("CatIndex"), QStringLiteral("5")},
                                                      {QStringLiteral("Year"), QStringLiteral("1850")}}));
    const qint64 last = db.lastInsertRowid();
    QVERIFY(CollectionReader::readAddedInto(kept, db, all, m_types, false, last - 1, readers(threads)));
    const auto again = CollectionReader::readListing(db, all, m_types, false, readers(1));
    QVERIFY(db.execute(QStringLiteral("DELETE FROM Coins WHERE _rowid_ = ?"), {last}));
    QVERIFY(again);
    QCOMPARE(kept.rows.size(), again->rows.size());
    for (int r = 0; r < again->rows.size(); ++r)
        QCOMPARE(kept.rows.at(r).rowId(), again->rows.at(r).rowId());

    // A read that fails leaves the kept rows as they were.
    ListQuery broken = all;
    broken.head.replace(QStringLiteral("Comments"), QStringLiteral("NoSuchColumn"));
    QVERIFY(!CollectionReader::readAddedInto(kept, db, broken, m_types, false, std::nullopt, readers(threads)));
    QCOMPARE(kept.rows.size(), again->rows.size());
    QCOMPARE(kept.rows.first().rowId(), again->rows.first().rowId());
}

void TestCollectionReader::coinsAddedAfterAnyRowNumberListedOnce_data()
{
    QTest::addColumn<QString>("layout"); // the kept coins' row numbers: see rowNumbersOf
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("after rows -2, -1 and 0") << "-2-0" << 1;
    QTest::newRow("after rows -2, -1 and 0, several readers") << "-2-0" << 3;
    QTest::newRow("after rows all negative, down to -2^63") << "negative" << 1;
    QTest::newRow("after rows all negative, down to -2^63, several readers") << "negative" << 3;
    QTest::newRow("into an empty table") << "none" << 1;
    QTest::newRow("into an empty table, several readers") << "none" << 3;
    QTest::newRow("after rows 1 to 100") << "1-100" << 3;
    // clang-format on
}

void TestCollectionReader::coinsAddedAfterAnyRowNumberListedOnce()
{
    // Coins added after the last row number, whatever its sign (SQLite
    // numbers them on from it, from 1 in an empty table), join the kept
    // rows each once.
    QFETCH(QString, layout);
    QFETCH(int, threads);
    const QString path =
        m_dir.filePath(QStringLiteral("added %1.rdb2").arg(QString::fromLatin1(QTest::currentDataTag())));
    TestDatabases::make(path, TestDatabases::Form::Current);
    CoinDatabase db(path);
    QVERIFY(db.connect());
    QVERIFY(addCoinsNumbered(db, layout));
    const ListQuery all = forFilterRow(Table::Coins, 0, 73, {});
    auto kept = CollectionReader::readListing(db, all, m_types, false, readers(threads));
    QVERIFY(kept);
    QCOMPARE(kept->rows.size(), rowNumbersOf(layout).size());
    std::optional<qint64> last; // none: no row
    auto top = db.select(QStringLiteral("SELECT max(_rowid_) FROM Coins"));
    QVERIFY(top && !top->eof());
    if (top->fieldType(0) != SqlType::Null)
        last = top->fieldInt64(0);

    // As many as the readers share out: the added rows alone decide.
    const int added = Threshold + 10;
    {
        DatabaseTransaction tx(db);
        for (int i = 0; i < added; ++i) {
            QVERIFY(db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                              {QStringLiteral("CatIndex"), i % 7},
                                                              {QStringLiteral("Year"), 1899 + i % 5}}));
        }
        QVERIFY(tx.commit());
    }
    QVERIFY(CollectionReader::readAddedInto(*kept, db, all, m_types, false, last, readers(threads)));
    const QStringList expected = rowIdsInPlainOrder(db, all);
    QCOMPARE(expected.size(), rowNumbersOf(layout).size() + added);
    QStringList ids;
    for (const auto &row : std::as_const(kept->rows))
        ids << row.rowId();
    QCOMPARE(ids.size(), expected.size());
    QCOMPARE(ids, expected);
}

void TestCollectionReader::largeBlocksAreMappedApart()
{
#if defined(__GLIBC__) && !defined(TALLOMINT_SANITIZER_ALLOCATOR)
    // Left to itself, the C library puts blocks among the others once one
    // as large has been mapped and freed.
    {
        QVector<MainListModel::Row> large(5 * FreedMemory::LargeBlockBytes / qsizetype(sizeof(MainListModel::Row)));
    }
    FreedMemory::mapLargeBlocksApart();
    // Free memory kept at the top of the heap (up to KeptTopBytes, after the
    // tests before this one) would serve a block of any size first; handed
    // back, as after large work, the heap has none.
    malloc_trim(0);
    const size_t before = mallinfo2().hblkhd;
    {
        QVector<MainListModel::Row> rows(FreedMemory::LargeBlockBytes / qsizetype(sizeof(MainListModel::Row)) + 1);
        // A block of its own, and growing it keeps it one.
        QVERIFY(mallinfo2().hblkhd >= before + size_t(FreedMemory::LargeBlockBytes));
        rows.resize(rows.size() * 2);
        const size_t grown = size_t(rows.capacity()) * sizeof(MainListModel::Row);
        QVERIFY(mallinfo2().hblkhd >= before + grown);
        QVERIFY(mallinfo2().hblkhd < before + grown + size_t(FreedMemory::LargeBlockBytes)); // not beside the old one
    }
    // Freed: given back at once.
    QCOMPARE(mallinfo2().hblkhd, before);
#else
    QSKIP("the C library's own allocator is not the one in use here");
#endif
}

void TestCollectionReader::moneyOfWholeRealsReadsAsIntegerText_data()
{
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("several readers") << 3;
    QTest::newRow("one reader") << 1;
    // clang-format on
}

void TestCollectionReader::moneyOfWholeRealsReadsAsIntegerText()
{
    QFETCH(int, threads);
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    // The text rule worked out by SQLite itself: a whole REAL as its integer.
    QHash<QString, QPair<QString, QString>> storedText;
    auto all = db.select(QStringLiteral(
        "SELECT RowID, "
        "CASE WHEN typeof(Cost) = 'real' AND Cost = CAST(Cost AS INTEGER) THEN CAST(CAST(Cost AS INTEGER) AS TEXT) "
        "ELSE ifnull(CAST(Cost AS TEXT), '') END, "
        "CASE WHEN typeof(EstValue) = 'real' AND EstValue = CAST(EstValue AS INTEGER) "
        "THEN CAST(CAST(EstValue AS INTEGER) AS TEXT) ELSE ifnull(CAST(EstValue AS TEXT), '') END FROM Coins"));
    QVERIFY(all);
    int whole = 0, fractional = 0;
    for (; !all->eof(); all->moveNext()) {
        storedText.insert(all->field(0), {all->field(1), all->field(2)});
        (all->field(2).contains(QLatin1Char('.')) ? fractional : whole) += 1;
    }
    QVERIFY(!all->failed());
    QVERIFY(whole > 400 / Shrink && fractional > 400 / Shrink);

    auto rows = CollectionReader::read(db, forFilterRow(Table::Coins, 0, 73, {}), m_types, true, readers(threads));
    QVERIFY(rows);
    QCOMPARE(rows->size(), storedText.size());
    for (const auto &row : *rows) {
        const auto text = storedText.value(row.rowId());
        QCOMPARE(row.cells.text(5), MoneyDisplay(text.first, true));
        QCOMPARE(row.cells.text(6), MoneyDisplay(text.second, true));
    }
    // What the reader reads for those cells, field by field.
    auto some = db.select(QStringLiteral("SELECT Cost, EstValue FROM Coins WHERE Cost IN (248, 249) ORDER BY Cost"));
    QVERIFY(some && !some->eof());
    QCOMPARE(some->field(0) + QLatin1Char('|') + some->field(1), QStringLiteral("248|62"));
    some->moveNext();
    QCOMPARE(some->field(0) + QLatin1Char('|') + some->field(1), QStringLiteral("249|62.25"));
}

void TestCollectionReader::readFailingHalfWayGivesNothing_data()
{
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("several readers") << 3;
    QTest::newRow("one reader") << 1;
    // clang-format on
}

void TestCollectionReader::readFailingHalfWayGivesNothing()
{
    QFETCH(int, threads);
    // A copy whose Coins table has one damaged page in its middle: the
    // first rows read well, the reading fails on the way.
    const QString damaged = m_dir.filePath(QStringLiteral("damaged.rdb2"));
    QFile::remove(damaged);
    QVERIFY(QFile::copy(m_path, damaged));
    qint64 pageSize = 0, page = 0;
    {
        CoinDatabase db(damaged);
        QVERIFY(db.connect(true));
        pageSize = TestDatabases::column(db, QStringLiteral("PRAGMA page_size")).value(0).toLongLong();
        const QStringList leaves = TestDatabases::column(
            db, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Coins' AND pagetype = 'leaf' ORDER BY pageno"));
        QVERIFY2(leaves.size() > 10, qPrintable(leaves.join(QLatin1Char(' '))));
        page = leaves.at(leaves.size() / 2).toLongLong();
    }
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek((page - 1) * pageSize));
        QCOMPARE(file.write(QByteArray(int(pageSize), '\xab')), pageSize);
    }
    CoinDatabase db(damaged);
    QVERIFY(db.connect());
    // The beginning of the table reads well ...
    auto first = db.select(QStringLiteral("SELECT RowID FROM Coins LIMIT 1"));
    QVERIFY(first && !first->eof());
    first.reset();
    // ... but a list of every coin is no list at all, for any filter.
    QVERIFY(!CollectionReader::read(db, forFilterRow(Table::Coins, 0, 73, {}), m_types, false, readers(threads)));
    QVERIFY(!CollectionReader::read(db, forFilterRow(Table::Coins, 1, 73, {}), m_types, false, readers(threads)));
}

void TestCollectionReader::aFailingThreadFailsTheRead_data()
{
    QTest::addColumn<bool>("added");      // reading the coins added since into kept rows, or a whole list
    QTest::addColumn<int>("threads");     // the readers
    QTest::addColumn<int>("failing");     // the job that runs out of memory: readers 1 to 3, then the merge's
    QTest::addColumn<int>("checkpoints"); // 0: as it starts; else after that many rows
    // Each reader reads a first range of its own (a twelfth of the coins
    // for three readers), then takes what is left: the rows given stay
    // within that first range.
    // clang-format off
    QTest::newRow("a reader, as it starts") << false << 3 << 1 << 0;
    QTest::newRow("the last reader, half way") << false << 3 << 3 << 200 / Shrink;
    QTest::newRow("the first merge share, half way") << false << 3 << 4 << 300 / Shrink;
    QTest::newRow("another merge share, as it starts") << false << 3 << 5 << 0;
    QTest::newRow("the last merge share, half way") << false << 3 << 6 << 500 / Shrink;
    QTest::newRow("added coins: a reader, as it starts") << true << 3 << 2 << 0;
    QTest::newRow("added coins: a reader, half way") << true << 3 << 3 << 200 / Shrink;
    QTest::newRow("added coins: the merge into the kept rows") << true << 3 << 4 << 1;
    QTest::newRow("added coins, one reader: the merge into the kept rows") << true << 1 << 1 << 1;
    // clang-format on
}

void TestCollectionReader::aFailingThreadFailsTheRead()
{
    // A thread that runs out of memory (a big list) fails the read as a
    // failed query does: the failure named, no rows, kept rows as they were.
    QFETCH(bool, added);
    QFETCH(int, threads);
    QFETCH(int, failing);
    QFETCH(int, checkpoints);
    const ListQuery all = forFilterRow(Table::Coins, 0, 73, {});
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    auto kept = CollectionReader::readListing(db, all, m_types, false, readers(3));
    QVERIFY(kept);
    QStringList keptIds;
    for (const auto &row : std::as_const(kept->rows))
        keptIds << row.rowId();
    const QStringList keptCells = cellsOf(kept->rows);
    const QStringList keptKeys = keysOf(*kept);
    auto rs =
        db.select(QStringLiteral("SELECT _rowid_ FROM Coins ORDER BY _rowid_ LIMIT 1 OFFSET ?"), {500 / Shrink - 1});
    QVERIFY(rs && !rs->eof());
    const qint64 after = rs->fieldInt64(0); // what follows is still enough for several readers

    ParallelWork::Testing::failJob(failing, checkpoints);
    bool read = false;
    if (added) {
        read = CollectionReader::readAddedInto(*kept, db, all, m_types, false, after, readers(threads));
    } else {
        read = CollectionReader::readListing(db, all, m_types, false, readers(threads)).has_value();
    }
    const int started = ParallelWork::Testing::jobsStarted();
    ParallelWork::Testing::failJob(0);
    QVERIFY(!read);
    QVERIFY(started >= failing); // the failing job did run
    QVERIFY2(db.errorMessage().contains(QStringLiteral("not enough memory")), qPrintable(db.errorMessage()));
    QVERIFY(!SqlCode::isTransient(db.errorCode())); // not taken for another program's lock
    QStringList idsAfter;
    for (const auto &row : std::as_const(kept->rows))
        idsAfter << row.rowId();
    QCOMPARE(idsAfter, keptIds);
    QCOMPARE(kept->keys.size(), size_t(keptIds.size()));
    QCOMPARE(cellsOf(kept->rows), keptCells);
    QCOMPARE(keysOf(*kept), keptKeys);

    // Nothing is left over: the next read gives every coin.
    const auto again = CollectionReader::readListing(db, all, m_types, false, readers(3));
    QVERIFY(again);
    QCOMPARE(again->rows.size(), kept->rows.size());
}

void TestCollectionReader::mergedAsOneOrderedQuery_data()
{
    QTest::addColumn<QString>("layout"); // how the coins' keys go with their row numbers
    QTest::addColumn<int>("threads");
    // clang-format off
    QTest::newRow("keys rising with row numbers, 2 readers") << QStringLiteral("rising") << 2;
    QTest::newRow("keys rising with row numbers, 8 readers") << QStringLiteral("rising") << 8;
    QTest::newRow("keys falling with row numbers, 5 readers") << QStringLiteral("falling") << 5;
    QTest::newRow("one key for every coin, 3 readers") << QStringLiteral("same") << 3;
    QTest::newRow("one key for every coin, 8 readers") << QStringLiteral("same") << 8;
    QTest::newRow("row numbers with a wide gap, 4 readers") << QStringLiteral("gap") << 4;
    QTest::newRow("row numbers with a wide gap, 7 readers") << QStringLiteral("gap") << 7;
    QTest::newRow("row numbers up to 2^63-1, 4 readers") << QStringLiteral("top") << 4;
    QTest::newRow("row numbers far apart, 6 readers") << QStringLiteral("far") << 6;
    // clang-format on
}

void TestCollectionReader::mergedAsOneOrderedQuery()
{
    // However the keys lie among the ranges the readers take (each reader's
    // run holding keys of its own, all keys equal, ranges without a coin),
    // the merged list is the one SQLite's ordered statement gives, keys and
    // all, and the coins added later join it the same way.
    QFETCH(QString, layout);
    QFETCH(int, threads);
    const QString path = m_dir.filePath(layout + QStringLiteral(".rdb2"));
    if (!QFile::exists(path)) {
        TestDatabases::make(path, TestDatabases::Form::Current);
        CoinDatabase db(path);
        QVERIFY(db.connect());
        DatabaseTransaction tx(db);
        const int count = (layout == QLatin1String("gap") ? 12000 : 6000) / Shrink;
        for (int i = 0; i < count; ++i) {
            QVariant category = i / 97, year = QString::number(1700 + i % 300);
            if (layout == QLatin1String("falling")) {
                category = 80 - i / 97;
                year = -i;
            } else if (layout == QLatin1String("same")) {
                category = 3;
                year = QStringLiteral("1900");
            } else if (layout == QLatin1String("gap")) {
                category = (i * 7919) % 60;
                year = i % 3 == 0 ? QVariant(QStringLiteral("circa")) : QVariant(i % 50);
            }
            QVERIFY(db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                              {QStringLiteral("CatIndex"), category},
                                                              {QStringLiteral("Year"), year},
                                                              {QStringLiteral("Comments"), QString::number(i)}}));
        }
        if (layout == QLatin1String("gap"))
            QVERIFY(db.execute(QStringLiteral("DELETE FROM Coins WHERE _rowid_ BETWEEN ? AND ?"),
                               {2000 / Shrink, 9000 / Shrink}));
        // The last hundred coins moved up to the largest row number SQLite
        // allows; the last coin alone far from the others.
        if (layout == QLatin1String("top")) {
            QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET _rowid_ = _rowid_ + (? - ?) WHERE _rowid_ > ?"),
                               {std::numeric_limits<qint64>::max(), count, count - 100}));
        }
        if (layout == QLatin1String("far")) {
            QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET _rowid_ = ? WHERE _rowid_ = ?"),
                               {qint64(1000000000000000), count}));
        }
        QVERIFY(tx.commit());
    }
    CoinDatabase db(path);
    QVERIFY(db.connect());
    const ListQuery query = forFilterRow(Table::Coins, 0, 73, {});
    const QStringList expected = rowIdsInPlainOrder(db, query);
    QVERIFY(expected.size() > Threshold);
    const auto one = CollectionReader::readListing(db, query, m_types, false, readers(1));
    QVERIFY(one);

    const auto listing = CollectionReader::readListing(db, query, m_types, false, readers(threads));
    QVERIFY(listing);
    QStringList ids;
    for (const auto &row : listing->rows)
        ids << row.rowId();
    QCOMPARE(ids, expected);
    QCOMPARE(keysOf(*listing), keysOf(*one));
    QCOMPARE(cellsOf(listing->rows), cellsOf(one->rows));

    // The coins after the first few hundred, read again into those.
    auto cut =
        db.select(QStringLiteral("SELECT _rowid_ FROM Coins ORDER BY _rowid_ LIMIT 1 OFFSET ?"), {300 / Shrink - 1});
    QVERIFY(cut && !cut->eof());
    const qint64 after = cut->fieldInt64(0);
    CollectionReader::Listing kept;
    for (int r = 0; r < one->rows.size(); ++r) {
        if (one->rows.at(r).sqlRowid <= after) {
            kept.rows << one->rows.at(r);
            kept.keys.push_back(one->keys.at(size_t(r)));
        }
    }
    kept.keyBytes = one->keyBytes;
    QCOMPARE(kept.rows.size(), 300 / Shrink);
    QVERIFY(CollectionReader::readAddedInto(kept, db, query, m_types, false, after, readers(threads)));
    QCOMPARE(cellsOf(kept.rows), cellsOf(one->rows));
    QCOMPARE(keysOf(kept), keysOf(*one));

    // None is added after the last row number.
    auto top = db.select(QStringLiteral("SELECT max(_rowid_) FROM Coins"));
    QVERIFY(top && !top->eof());
    QVERIFY(CollectionReader::readAddedInto(kept, db, query, m_types, false, top->fieldInt64(0), readers(threads)));
    QCOMPARE(cellsOf(kept.rows), cellsOf(one->rows));
}

void TestCollectionReader::readersFollowTheProcessorsAllowed_data()
{
    QTest::addColumn<int>("processors"); // those of the allowed ones this process keeps
    QTest::addColumn<bool>("added");     // the coins added since, into kept rows
    QTest::addColumn<int>("jobs");       // the jobs the read runs
    // clang-format off
    QTest::newRow("one processor: one reader, on this thread") << 1 << false << 0;
    QTest::newRow("two processors: two readers, the merge in two shares on them") << 2 << false << 4;
    QTest::newRow("three processors: three readers, then the merge into the kept rows") << 3 << true << 4;
    QTest::newRow("one processor, added coins: read and merged on this thread") << 1 << true << 1;
    // clang-format on
}

void TestCollectionReader::readersFollowTheProcessorsAllowed()
{
#ifdef __linux__
    QFETCH(int, processors);
    QFETCH(bool, added);
    QFETCH(int, jobs);
    const ListQuery all = forFilterRow(Table::Coins, 0, 73, {});
    CoinDatabase db(m_path);
    QVERIFY(db.connect());
    auto whole = CollectionReader::readListing(db, all, m_types, false, readers(1));
    QVERIFY(whole);
    CollectionReader::Listing kept; // none kept: every coin is added

    bool read = false;
    int started = 0;
    {
        const FirstProcessorsOnly only(processors);
        if (!only.applied())
            QSKIP("this machine has fewer processors");
        ParallelWork::Testing::failJob(0); // counts the jobs afresh
        if (added) {
            read = CollectionReader::readAddedInto(kept, db, all, m_types, false, std::nullopt, readers(0));
        } else if (auto listing = CollectionReader::readListing(db, all, m_types, false, readers(0))) {
            read = true;
            kept = std::move(*listing);
        }
        started = ParallelWork::Testing::jobsStarted();
    }
    QVERIFY(read);
    QCOMPARE(started, jobs);
    QCOMPARE(cellsOf(kept.rows), cellsOf(whole->rows));
#else
    QSKIP("the processors a process may run on are asked for on Linux only");
#endif
}

void TestCollectionReader::readersFollowTheRowsThere_data()
{
    QTest::addColumn<int>("coins");      // numbered from 1 on, but for the last
    QTest::addColumn<qint64>("lastRow"); // the last coin's row number
    QTest::addColumn<int>("threads");    // the readers at most
    QTest::addColumn<int>("jobs");       // the jobs the read runs: each reader's, then each share of the merge's
    const int threshold = Threshold;
    const qint64 far = 1000000000000000;
    // clang-format off
    QTest::newRow("100 coins with a gap: one reader, on this thread") << 100 << qint64(100000) << 4 << 0;
    QTest::newRow("100 coins up to 2^63-1: one reader") << 100 << std::numeric_limits<qint64>::max() << 4 << 0;
    QTest::newRow("a coin fewer than the threshold, far apart: one reader") << threshold - 1 << far << 3 << 0;
    QTest::newRow("as many coins as the threshold, far apart: the read shared out") << threshold << far << 3 << 6;
    QTest::newRow("as many coins as the threshold, far apart, 8 readers") << threshold << far << 8 << 16;
    QTest::newRow("as many coins as the threshold, far apart, one reader") << threshold << far << 1 << 0;
    // clang-format on
}

void TestCollectionReader::readersFollowTheRowsThere()
{
    // However far apart their row numbers lie, the rows decide: a few are
    // read by one reader, as many as the threshold by several.
    QFETCH(int, coins);
    QFETCH(qint64, lastRow);
    QFETCH(int, threads);
    QFETCH(int, jobs);
    const QString path = m_dir.filePath(QStringLiteral("apart-%1-%2.rdb2").arg(coins).arg(lastRow));
    if (!QFile::exists(path)) {
        TestDatabases::make(path, TestDatabases::Form::Current);
        CoinDatabase db(path);
        QVERIFY(db.connect());
        DatabaseTransaction tx(db);
        for (int i = 0; i < coins; ++i) {
            QVERIFY(db.insertRecord(QStringLiteral("Coins"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                              {QStringLiteral("CatIndex"), i % 7},
                                                              {QStringLiteral("Year"), 1800 + i % 150},
                                                              {QStringLiteral("Comments"), QString::number(i)}}));
        }
        QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET _rowid_ = ? WHERE _rowid_ = ?"), {lastRow, coins}));
        QVERIFY(tx.commit());
    }
    CoinDatabase db(path);
    QVERIFY(db.connect());
    QCOMPARE(TestDatabases::column(
                 db, QStringLiteral("SELECT count(*) FROM Coins UNION ALL SELECT max(_rowid_) FROM Coins")),
             (QStringList{QString::number(coins), QString::number(lastRow)}));
    const ListQuery query = forFilterRow(Table::Coins, 0, 73, {});
    const QStringList expected = rowIdsInPlainOrder(db, query);
    QCOMPARE(expected.size(), coins);

    ParallelWork::Testing::failJob(0); // counts the jobs afresh
    const auto listing = CollectionReader::readListing(db, query, m_types, false, readers(threads));
    const int started = ParallelWork::Testing::jobsStarted();
    QVERIFY(listing);
    QStringList ids;
    for (const auto &row : listing->rows)
        ids << row.rowId();
    QCOMPARE(ids, expected);
    QCOMPARE(started, jobs);
}

void TestCollectionReader::rowsToReadAreCountedUpToTheThreshold_data()
{
    QTest::addColumn<QString>("layout");              // the coins' row numbers: see rowNumbersOf
    QTest::addColumn<std::optional<qint64>>("after"); // the rows after this one (none: every row)
    QTest::addColumn<qint64>("threshold");            // of several readers
    QTest::addColumn<QString>("there");               // "first last rows", "all" when every row was counted
    const auto none = std::optional<qint64>();
    const auto after = [](qint64 row) { return std::optional<qint64>(row); };
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    // clang-format off
    QTest::newRow("every row, fewer than the threshold") << "1-100" << none << qint64(1000) << "1 100 100 all";
    QTest::newRow("every row, counted up to the threshold") << "1-100" << none << qint64(40) << "1 100 40";
    QTest::newRow("as many rows as the threshold: stopped there") << "1-100" << none << qint64(100) << "1 100 100";
    QTest::newRow("the rows after one") << "1-100" << after(60) << qint64(1000) << "61 100 40 all";
    QTest::newRow("the rows after one, counted up to the threshold") << "1-100" << after(60) << qint64(10)
                                                                      << "61 100 10";
    QTest::newRow("after a row below them all") << "1-100" << after(-5) << qint64(1000) << "1 100 100 all";
    QTest::newRow("after the last row: none") << "1-100" << after(100) << qint64(1000) << "none";
    QTest::newRow("after the largest row number there is: none") << "1-100" << after(top) << qint64(1000) << "none";
    QTest::newRow("far apart: every row counted past the threshold") << "1-99, 10^15" << none << qint64(40)
                                                                      << "1 1000000000000000 100 all";
    QTest::newRow("up to 2^63-1 after one: every row counted") << "1-99, 2^63-1" << after(50) << qint64(10)
                                                               << QStringLiteral("51 %1 50 all").arg(top);
    QTest::newRow("rows -2, -1 and 0: every row") << "-2-0" << none << qint64(1000) << "-2 0 3 all";
    QTest::newRow("rows -2, -1 and 0, after -1") << "-2-0" << after(-1) << qint64(1000) << "0 0 1 all";
    QTest::newRow("rows -2, -1 and 0, after 0: none") << "-2-0" << after(0) << qint64(1000) << "none";
    QTest::newRow("all rows negative, down to -2^63") << "negative" << none << qint64(2)
                                                      << QStringLiteral("%1 -2 4 all").arg(bottom);
    QTest::newRow("all rows negative, after -2^63") << "negative" << after(bottom) << qint64(1000)
                                                    << QStringLiteral("%1 -2 3 all").arg(bottom + 1);
    QTest::newRow("all rows negative, after the last: none") << "negative" << after(-2) << qint64(1000) << "none";
    QTest::newRow("no rows") << "none" << none << qint64(1000) << "none";
    QTest::newRow("no rows, after 0") << "none" << after(0) << qint64(1000) << "none";
    // clang-format on
}

void TestCollectionReader::rowsToReadAreCountedUpToTheThreshold()
{
    QFETCH(QString, layout);
    QFETCH(std::optional<qint64>, after);
    QFETCH(qint64, threshold);
    QFETCH(QString, there);
    const QString path = m_dir.filePath(QStringLiteral("there %1.rdb2").arg(layout));
    if (!QFile::exists(path)) {
        TestDatabases::make(path, TestDatabases::Form::Current);
        CoinDatabase db(path);
        QVERIFY(db.connect());
        QVERIFY(addCoinsNumbered(db, layout));
    }
    CoinDatabase db(path);
    QVERIFY(db.connect());
    const auto read = CollectionReader::rowsToRead(db, after, threshold);
    QVERIFY(read);
    const QString got = read->first > read->last ? QStringLiteral("none")
                                                 : QStringLiteral("%1 %2 %3%4")
                                                       .arg(read->first)
                                                       .arg(read->last)
                                                       .arg(read->rows)
                                                       .arg(read->allCounted ? QStringLiteral(" all") : QString());
    QCOMPARE(got, there);
}

void TestCollectionReader::roomReservedFollowsTheRowsThere_data()
{
    QTest::addColumn<qint64>("first"); // the rows there: their smallest and largest row numbers
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("rows");                             // how many
    QTest::addColumn<bool>("allCounted");                         // or counted up to the threshold
    QTest::addColumn<int>("readers");                             // 1: the one on the open connection, one piece
    QTest::addColumn<qint64>("reserved");                         // all the pieces' together
    QTest::addColumn<qint64>("most");                             // one piece's at most
    const qint64 threshold = CollectionReader::ParallelThreshold; // 4000
    const qint64 far = 1000000000000000;
    constexpr qint64 top = std::numeric_limits<qint64>::max(), bottom = std::numeric_limits<qint64>::min();
    const qint64 dense = qint64(CollectionReader::MaxRowsReserved); // 2^20
    // Rows far apart: room for twice a piece's share of the rows, at most:
    // 2 * (4000 / 12 + 1) = 668 for three readers' 12 pieces.
    // clang-format off
    QTest::newRow("100 coins with a gap: one reader, room for them") << 1LL << 100000LL << 100LL << true << 1
                                                                     << 100LL << 100LL;
    QTest::newRow("100 coins up to 2^63-1: one reader") << 1LL << top << 100LL << true << 1 << 100LL << 100LL;
    QTest::newRow("a coin fewer than the threshold, far apart: one reader") << 1LL << far << threshold - 1 << true
                                                                            << 1 << threshold - 1 << threshold - 1;
    QTest::newRow("as many coins as the threshold, far apart: 3 readers") << 1LL << far << threshold << true << 3
                                                                          << 12 * 668LL << 668LL;
    QTest::newRow("as many coins as the threshold, far apart, 8 readers") << 1LL << far << threshold << true << 8
                                                                          << 32 * 252LL << 252LL;
    QTest::newRow("as many coins as the threshold, far apart, one reader") << 1LL << far << threshold << true << 1
                                                                           << threshold << threshold;
    QTest::newRow("every row number of 1 to 10,000 there, counted up to the threshold: one reader")
        << 1LL << 10000LL << threshold << false << 1 << 10000LL << 10000LL;
    QTest::newRow("every row number of 1 to 10,000 there: 3 readers, room for each range")
        << 1LL << 10000LL << threshold << false << 3 << 10000LL << 834LL;
    QTest::newRow("row numbers spanning 2^20: room for each range") << 1LL << dense << threshold << false << 2
                                                                    << dense << dense / 8;
    QTest::newRow("row numbers spanning one more than 2^20: twice the rows' share at most")
        << 0LL << dense << 6000LL << true << 2 << 8 * 1502LL << 1502LL;
    QTest::newRow("every row number from -2^63 to 2^63-1: one reader") << bottom << top << 5000LL << true << 1
                                                                       << 5000LL << 5000LL;
    QTest::newRow("every row number from -2^63 to 2^63-1: 4 readers") << bottom << top << 5000LL << true << 4
                                                                      << 16 * 626LL << 626LL;
    QTest::newRow("rows -2, -1 and 0: one reader") << -2LL << 0LL << 3LL << true << 1 << 3LL << 3LL;
    QTest::newRow("no rows") << 0LL << -1LL << 0LL << true << 3 << 0LL << 0LL;
    // clang-format on
}

void TestCollectionReader::roomReservedFollowsTheRowsThere()
{
    // Each piece reserves room for its rows ahead of reading them: however
    // far apart their row numbers lie, the pieces together reserve room for
    // not much more than the rows there are, never for the span of their
    // numbers.
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, rows);
    QFETCH(bool, allCounted);
    QFETCH(int, readers);
    QFETCH(qint64, reserved);
    QFETCH(qint64, most);
    CollectionReader::RowsThere there;
    there.first = first;
    there.last = last;
    there.rows = rows;
    there.allCounted = allCounted;
    const int pieces = readers == 1 ? 1 : readers * CollectionReader::PiecesPerReader;
    qint64 total = 0, largest = 0;
    for (int piece = 0; piece < pieces; ++piece) {
        const qint64 room = CollectionReader::reservedRows(there, pieces, piece);
        total += room;
        largest = qMax(largest, room);
    }
    QCOMPARE(total, reserved);
    QCOMPARE(largest, most);
    // Room for twice the rows there are, and two rows a piece, at most.
    if (allCounted)
        QVERIFY(total <= 2 * (rows + pieces));
}

void TestCollectionReader::cleanup()
{
    ParallelWork::Testing::failJob(0); // a test that failed half way leaves no fault behind
}

QTEST_GUILESS_MAIN(TestCollectionReader)
#include "tst_collectionreader.moc"
