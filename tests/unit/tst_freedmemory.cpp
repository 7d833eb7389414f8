// Handing freed memory back, and the allocator policy that every program
// linking the core runs with.
#include "app/FreedMemory.h"
#include "SanitizerBuild.h"

#include <QTest>
#include <QVector>

#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Waits until no hand-back is asked for or under way.
bool settled()
{
    const FreedMemory::Stats s = FreedMemory::stats();
    return !s.pending && !s.running;
}

} // namespace

class TestFreedMemory : public QObject {
    Q_OBJECT
private slots:
    void policyIsOnWithoutAskingForIt();
    void giveBackRunsOnAThreadOfItsOwn();
    void giveBackWaitsWhileHeld_data();
    void giveBackWaitsWhileHeld();
    void askFromBeforeAHoldIsNotHeld();
    void populateMakesWholePagesResident_data();
    void populateMakesWholePagesResident();
};

void TestFreedMemory::policyIsOnWithoutAskingForIt()
{
    // Nothing in this program switches the policy on: the core did, before
    // main().
    QVERIFY(FreedMemory::largeBlocksMappedApart());
#if defined(__GLIBC__) && !defined(TALLOMINT_SANITIZER_ALLOCATOR)
    // Left to itself, the C library would put the second block among the
    // others, once one as large as the first had been mapped and freed.
    {
        QVector<char> larger(5 * FreedMemory::LargeBlockBytes, 'x');
    }
    malloc_trim(0); // no free memory at the heap's top to serve the block from
    const size_t before = mallinfo2().hblkhd;
    QVector<char> large(FreedMemory::LargeBlockBytes + 1, 'x');
    QVERIFY(mallinfo2().hblkhd >= before + size_t(FreedMemory::LargeBlockBytes));
#endif
}

void TestFreedMemory::giveBackRunsOnAThreadOfItsOwn()
{
    QTRY_VERIFY(settled());
    const FreedMemory::Stats before = FreedMemory::stats();
    FreedMemory::giveBack();
    QCOMPARE(FreedMemory::stats().asked, before.asked + 1);
    QTRY_VERIFY(FreedMemory::stats().done > before.done);
    const FreedMemory::Stats after = FreedMemory::stats();
    QVERIFY(after.lastThread != std::thread::id());
    QVERIFY(after.lastThread != std::this_thread::get_id());
}

void TestFreedMemory::giveBackWaitsWhileHeld_data()
{
    QTest::addColumn<int>("holds");
    QTest::addColumn<int>("asks");
    // clang-format off
    QTest::newRow("one hold, one ask") << 1 << 1;
    QTest::newRow("one hold, asks gathered") << 1 << 3;
    QTest::newRow("two holds, released one by one") << 2 << 1;
    // clang-format on
}

void TestFreedMemory::giveBackWaitsWhileHeld()
{
    QFETCH(int, holds);
    QFETCH(int, asks);
    QTRY_VERIFY(settled());
    const FreedMemory::Stats before = FreedMemory::stats();
    for (int i = 0; i < holds; ++i)
        FreedMemory::hold();
    for (int i = 0; i < asks; ++i)
        FreedMemory::giveBack();
    // Held: asked for, not begun (the thread cannot begin while a hold lives).
    QVERIFY(FreedMemory::stats().pending);
    for (int i = 0; i < holds; ++i) {
        QCOMPARE(FreedMemory::stats().done, before.done);
        QCOMPARE(FreedMemory::stats().holds, before.holds + holds - i);
        FreedMemory::release();
    }
    // The last release lets one hand-back serve every ask.
    QTRY_VERIFY(settled());
    QCOMPARE(FreedMemory::stats().done, before.done + 1);
    QCOMPARE(FreedMemory::stats().asked, before.asked + quint64(asks));
}

void TestFreedMemory::askFromBeforeAHoldIsNotHeld()
{
    // What earlier work asked back is handed back while a fill that began
    // after it holds its own give-back.
    QTRY_VERIFY(settled());
    const FreedMemory::Stats before = FreedMemory::stats();
    FreedMemory::giveBack();
    FreedMemory::hold();
    QTRY_VERIFY(FreedMemory::stats().done > before.done);
    QCOMPARE(FreedMemory::stats().holds, before.holds + 1);
    // Asked while held: waits.
    FreedMemory::giveBack();
    QTRY_VERIFY(!FreedMemory::stats().running);
    const std::uint64_t done = FreedMemory::stats().done;
    QVERIFY(FreedMemory::stats().pending);
    FreedMemory::release();
    QTRY_COMPARE(FreedMemory::stats().done, done + 1);
}

QTEST_GUILESS_MAIN(TestFreedMemory)
void TestFreedMemory::populateMakesWholePagesResident_data()
{
    // Ranges in a fresh mapping of 16 pages: first byte, bytes.
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<int>("firstPage"); // the pages made resident, none when -1
    QTest::addColumn<int>("lastPage");
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    QTest::newRow("nothing") << qsizetype(0) << qsizetype(0) << -1 << -1;
    QTest::newRow("less than a page") << qsizetype(10) << page - 20 << -1 << -1;
    QTest::newRow("across a page boundary, no whole page") << page / 2 << page << -1 << -1;
    QTest::newRow("one whole page") << page << page << 1 << 1;
    QTest::newRow("parts of pages at both ends") << page + 1 << 5 * page << 2 << 5;
    QTest::newRow("every page") << qsizetype(0) << 16 * page << 0 << 15;
}

void TestFreedMemory::populateMakesWholePagesResident()
{
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, bytes);
    QFETCH(int, firstPage);
    QFETCH(int, lastPage);
    const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    const size_t size = size_t(16 * page);
    void *mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    QVERIFY(mapped != MAP_FAILED);
    char *memory = static_cast<char *>(mapped);
    // A page already written keeps its bytes.
    memory[3 * page + 7] = 'x';
    const bool done = FreedMemory::populate(memory + from, size_t(bytes));
    if (firstPage >= 0 && !done) {
        munmap(mapped, size);
        QSKIP("This system cannot make pages resident ahead of their writes.");
    }
    QCOMPARE(done, firstPage >= 0);
    std::vector<unsigned char> resident(16);
    QCOMPARE(mincore(mapped, size, resident.data()), 0);
    for (int i = 0; i < 16; ++i) {
        const bool expected = (i >= firstPage && i <= lastPage && firstPage >= 0) || i == 3;
        QVERIFY2(bool(resident[size_t(i)] & 1) == expected, qPrintable(QStringLiteral("page %1").arg(i)));
    }
    QCOMPARE(memory[3 * page + 7], 'x');
    for (int i = 0; i < 16 * page; ++i)
        QVERIFY(i == 3 * page + 7 || memory[i] == 0);
    munmap(mapped, size);
}

#include "tst_freedmemory.moc"
