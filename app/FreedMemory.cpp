#include "app/FreedMemory.h"

#include "app/ParallelWork.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

std::atomic<bool> g_largeBlocksApart{false};
// Set once the giver is gone (the program is ending): asks do nothing then.
std::atomic<bool> g_giverGone{false};

// The thread that hands freed memory back, started at the first ask through
// the program's one way to threads. One hand-back serves every ask made
// before it began; asks wait while a hold lives. Stopped and joined when the
// program ends. Should it ever fail, asks are no longer served: memory then
// stays with the heaps, and the program goes on.
class Giver {
public:
    Giver() = default;
    Giver(const Giver &) = delete;
    Giver &operator=(const Giver &) = delete;
    ~Giver()
    {
        g_giverGone = true;
        m_jobs.stop(); // wakes the thread, which ends; the Jobs join it
    }

    void ask()
    {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.asked;
            m_stats.pending = true;
            // Asked while a hold lives: it waits for the hold's end. An ask
            // from before (the end of earlier work) does not.
            if (m_stats.holds > 0)
                m_askedWhileHeld = true;
            else
                m_askedFree = true;
            if (!m_started) {
                m_started = true;
                m_jobs.startService([this] { run(); });
            }
        }
        m_wake.notify_one();
        noteCall(start);
    }

    void hold()
    {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            ++m_stats.holds;
        }
        noteCall(start);
    }

    void release()
    {
        const auto start = std::chrono::steady_clock::now();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stats.holds > 0)
                --m_stats.holds;
        }
        m_wake.notify_one();
        noteCall(start);
    }

    FreedMemory::Stats stats()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_stats;
    }

private:
    void run()
    {
#ifdef __linux__
        // Background work: woken, it does not take the processor from the
        // thread that woke it (the GUI thread), as a thread of the usual
        // policy may; it still gets its share of the processor.
        sched_param param{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
#endif
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_askedFree || (m_askedWhileHeld && m_stats.holds == 0); });
            if (m_stop)
                return;
            m_askedFree = false;
            if (m_stats.holds == 0)
                m_askedWhileHeld = false;
            m_stats.pending = m_askedWhileHeld;
            m_stats.running = true;
            lock.unlock();
#ifdef __GLIBC__
            malloc_trim(0);
#endif
            lock.lock();
            m_stats.running = false;
            ++m_stats.done;
            m_stats.lastThread = std::this_thread::get_id();
        }
    }

    void noteCall(std::chrono::steady_clock::time_point start)
    {
        const QCoreApplication *app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return; // the GUI thread's pauses are the ones that count
        const std::int64_t ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (ns > m_stats.longestCallNs)
            m_stats.longestCallNs = ns;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    FreedMemory::Stats m_stats;
    bool m_askedFree = false;      // asked while no hold lived
    bool m_askedWhileHeld = false; // asked while one did
    bool m_stop = false;
    bool m_started = false;
    // Last: its thread is stopped and joined before the rest goes.
    ParallelWork::Jobs m_jobs{[this] {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
    }};
};

Giver &giver()
{
    // A static object: it holds nothing to be written, as main() may end
    // the program without destroying it (see app/Module1.h); its thread
    // then ends with the process, never joined.
    static Giver instance;
    return instance;
}

} // namespace

namespace FreedMemory {

void giveBack()
{
    if (!g_giverGone)
        giver().ask();
}

void hold()
{
    if (!g_giverGone)
        giver().hold();
}

void release()
{
    if (!g_giverGone)
        giver().release();
}

Stats stats()
{
    return g_giverGone ? Stats() : giver().stats();
}

void mapLargeBlocksApart()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, int(LargeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, int(KeptTopBytes));
#endif
    g_largeBlocksApart = true;
}

bool largeBlocksMappedApart()
{
    return g_largeBlocksApart;
}

bool populate(void *begin, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t to = (std::uintptr_t(begin) + bytes) & ~(page - 1);
    if (bytes == 0 || to <= from)
        return false;
    return madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE) == 0;
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
    return false;
#endif
}

} // namespace FreedMemory

// The allocator policy of every program that links the core, switched on
// before main() (and so before any large block is allocated). The core's
// CMakeLists.txt has every program keep this symbol, so the linker keeps
// this file in each of them, test programs that use nothing else of it too.
extern "C" {
extern const bool tallomint_allocator_policy;
const bool tallomint_allocator_policy = [] {
    FreedMemory::mapLargeBlocksApart();
    return true;
}();
}
