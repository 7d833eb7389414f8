// The thumbnail cache: which entry makes room when it is full (the one used
// longest ago), and look-ups after many evictions, against a plain model
// that keeps the coins in a list in order of use.
#include "mainwindow/Thumbnails.h"
#include "SanitizerBuild.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

namespace {

// The obvious cache: coins in order of use, the oldest first; letter case
// is ignored.
class ModelCache {
public:
    explicit ModelCache(int capacity) : m_capacity(capacity) {}
    bool holds(const QString &id) const { return m_order.contains(id.toLower()); }
    int size() const { return int(m_order.size()); }
    bool find(const QString &id)
    {
        if (!m_order.removeOne(id.toLower()))
            return false;
        m_order.append(id.toLower());
        return true;
    }
    void create(const QString &id)
    {
        m_order.removeOne(id.toLower());
        if (m_capacity > 0 && m_order.size() >= m_capacity)
            m_order.removeFirst();
        m_order.append(id.toLower());
    }
    bool remove(const QString &id) { return m_order.removeOne(id.toLower()); }
    void clear() { m_order.clear(); }
    QStringList order() const { return m_order; }

private:
    int m_capacity;
    QStringList m_order;
};

// The coins that the cache holds, in letter case as looked up, by walking
// its entries; fails the test when an entry's look-up does not lead back to
// it.
QStringList heldByCache(const ThumbnailCache &cache)
{
    QStringList held;
    for (int i = 0; i < cache.size(); ++i) {
        const QString id = cache.at(i).RowID;
        if (cache.indexOf(id) != i || cache.indexOf(id.toUpper()) != i)
            return {QStringLiteral("<entry %1 (%2) looked up at %3>").arg(i).arg(id).arg(cache.indexOf(id))};
        held << id.toLower();
    }
    held.sort();
    return held;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT
private slots:
    void evictionOrder_data();
    void evictionOrder();
    void againstModel_data();
    void againstModel();
    void removingWhileWalkingFromTheEnd();
};

void TestThumbnailCache::evictionOrder_data()
{
    // Steps: "+a" creates, "?a" finds, "=a" only looks up (indexOf), "-a"
    // removes, "#0" removes at a position, "!" clears.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("held"); // afterwards, sorted
    // clang-format off
    QTest::newRow("the oldest makes room") << 3 << QStringList{"+a", "+b", "+c", "+d"} << QStringList{"b", "c", "d"};
    QTest::newRow("a find counts as a use") << 3 << QStringList{"+a", "+b", "+c", "?a", "+d"} << QStringList{"a", "c", "d"};
    QTest::newRow("a look-up alone does not") << 3 << QStringList{"+a", "+b", "+c", "=a", "+d"} << QStringList{"b", "c", "d"};
    QTest::newRow("letter case ignored") << 3 << QStringList{"+a", "+b", "+c", "?A", "+d"} << QStringList{"a", "c", "d"};
    QTest::newRow("a coin created again is one entry, just used") << 3 << QStringList{"+a", "+b", "+A", "+c", "+d"} << QStringList{"a", "c", "d"};
    QTest::newRow("a removal leaves room") << 3 << QStringList{"+a", "+b", "+c", "-b", "+d"} << QStringList{"a", "c", "d"};
    QTest::newRow("removed at a position") << 3 << QStringList{"+a", "+b", "+c", "#0", "+d", "+e"} << QStringList{"d", "e", "c"};
    QTest::newRow("capacity one") << 1 << QStringList{"+a", "?a", "+b"} << QStringList{"b"};
    QTest::newRow("no bound below one") << 0 << QStringList{"+a", "+b", "+c", "+d"} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("cleared, then filled again") << 2 << QStringList{"+a", "+b", "!", "+c", "+a", "?c", "+d"} << QStringList{"c", "d"};
    QTest::newRow("nothing to remove") << 2 << QStringList{"-a", "#5", "#-1", "+a"} << QStringList{"a"};
    // clang-format on
}

void TestThumbnailCache::evictionOrder()
{
    QFETCH(int, capacity);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, held);
    ThumbnailCache cache(capacity);
    for (const QString &step : steps) {
        const QString id = step.mid(1);
        switch (step.at(0).unicode()) {
        case '+':
            QCOMPARE(cache.create(id, QImage()).RowID, id);
            break;
        case '?':
            QVERIFY(cache.find(id));
            break;
        case '=':
            QVERIFY(cache.indexOf(id) >= 0);
            break;
        case '-':
            cache.remove(id);
            break;
        case '#':
            cache.removeAt(id.toInt());
            break;
        case '!':
            cache.clear();
            break;
        }
    }
    QCOMPARE(heldByCache(cache), sorted(held));
}

void TestThumbnailCache::againstModel_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("coins"); // the coins that steps choose from
    QTest::addColumn<int>("steps");
    QTest::addColumn<quint32>("seed");
    // Each step compares the whole cache with the model: a sanitizer build
    // takes fewer steps, still well past the first hundred evictions.
    const bool fewer = SlowSanitizerBuild;
    // clang-format off
    QTest::newRow("program's size, scrolling through many coins") << 600 << 2000 << (fewer ? 2000 : 8000) << 1u;
    QTest::newRow("program's size, coins revisited") << 600 << 1000 << (fewer ? 3000 : 8000) << 2u;
    QTest::newRow("room for all") << 600 << 500 << (fewer ? 1000 : 5000) << 3u;
    QTest::newRow("capacity one") << 1 << 5 << 3000 << 4u;
    QTest::newRow("capacity two") << 2 << 6 << 3000 << 5u;
    QTest::newRow("no bound") << 0 << 300 << 3000 << 6u;
    // clang-format on
}

// Random steps as the list makes them (a find, then a create when the coin
// is not held; removals of loaded coins; a clear now and then), compared
// with the model after every step.
void TestThumbnailCache::againstModel()
{
    QFETCH(int, capacity);
    QFETCH(int, coins);
    QFETCH(int, steps);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    ThumbnailCache cache(capacity);
    ModelCache model(capacity);
    int evictions = 0;
    for (int step = 0; step < steps; ++step) {
        QString id = QStringLiteral("Coin%1").arg(random.bounded(coins));
        if (random.bounded(2))
            id = id.toUpper();
        const int kind = random.bounded(5000);
        if (kind < 4000) {
            // Painting: the entry if held, else a new one.
            const bool held = model.find(id);
            cPictClass *entry = cache.find(id);
            QCOMPARE(entry != nullptr, held);
            if (entry) {
                QCOMPARE(entry->RowID.toLower(), id.toLower());
            } else {
                evictions += capacity > 0 && model.size() >= capacity;
                model.create(id);
                cache.create(id, QImage());
            }
        } else if (kind < 4500) {
            QCOMPARE(cache.remove(id), model.remove(id));
        } else if (kind < 4999) {
            if (cache.size() > 0) {
                const int at = random.bounded(cache.size());
                QVERIFY(model.remove(cache.at(at).RowID));
                cache.removeAt(at);
            }
        } else {
            cache.clear();
            model.clear();
        }
        QCOMPARE(cache.size(), model.size());
        if (capacity > 0)
            QVERIFY(cache.size() <= capacity);
        QCOMPARE(heldByCache(cache), sorted(model.order()));
        QCOMPARE(cache.indexOf(id) >= 0, model.holds(id));
    }
    if (capacity > 0 && coins > capacity)
        QVERIFY2(evictions > 100, qPrintable(QString::number(evictions)));
}

// Removing the entries of some coins while walking from the last entry to
// the first keeps every other entry and finds each of them.
void TestThumbnailCache::removingWhileWalkingFromTheEnd()
{
    ThumbnailCache cache(600);
    for (int i = 0; i < 600; ++i)
        cache.create(QStringLiteral("c%1").arg(i), QImage());
    for (int i = cache.size() - 1; i >= 0; --i)
        if (cache.at(i).RowID.mid(1).toInt() % 3 == 0)
            cache.removeAt(i);
    QCOMPARE(cache.size(), 400);
    for (int i = 0; i < 600; ++i)
        QCOMPARE(cache.indexOf(QStringLiteral("c%1").arg(i)) >= 0, i % 3 != 0);
}

QTEST_GUILESS_MAIN(TestThumbnailCache)
#include "tst_thumbnailcache.moc"
