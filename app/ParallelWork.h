#pragma once
// The one way the program runs work on other threads (the list's readers,
// the exports, the XML file): the thread count picked by one rule, every
// thread joined before its work's data goes away, and an exception thrown on
// a thread carried back to the caller instead of ending the program. Built
// on the standard library's threads, so ThreadSanitizer sees all of it.
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <QString>
#include <thread>
#include <vector>

namespace ParallelWork {

// The threads that work shared out over the machine uses: one for each of
// the processors this process may run on, at least 1 and at most 8.
int threadCount();

// Jobs that run at the same time, each on a thread of its own or on the
// calling thread. The first exception a job throws is kept and the others
// are asked to stop; finish() then throws it on the calling thread. The
// destructor asks the jobs still running to stop and waits for them: no
// thread outlives the Jobs that started it, whatever way the caller leaves.
class Jobs {
public:
    // `onStop` is called once, on whatever thread asks the jobs to stop
    // first: it wakes jobs that wait for something (a queue, a slot) so
    // that they see stopRequested().
    explicit Jobs(std::function<void()> onStop = {});
    ~Jobs();
    Jobs(const Jobs &) = delete;
    Jobs &operator=(const Jobs &) = delete;

    // Starts the job on a thread of its own. A thread that cannot be made
    // counts as the job failing with that error.
    void start(std::function<void()> job);
    // Runs the job here, as one of the jobs: what it throws is kept like a
    // thread's, never thrown from here.
    void runHere(const std::function<void()> &job);

    // Asks every job to stop; jobs that loop look at stopRequested().
    void stop();
    bool stopRequested() const { return m_stop.load(std::memory_order_acquire); }

    // Waits for every job started, then throws the first exception one of
    // them threw, if any. The jobs may be joined once.
    void finish();

private:
    friend void run(int count, const std::function<void(int job)> &job);
    void startNumbered(int number, std::function<void()> job);
    void runNumbered(int number, const std::function<void()> &job);
    void keep(std::exception_ptr failure);
    void joinAll();

    std::function<void()> m_onStop;
    std::atomic<bool> m_stop{false};
    std::once_flag m_stopOnce;
    mutable std::mutex m_mutex;
    std::exception_ptr m_failure; // the first one thrown; guarded by m_mutex
    std::vector<std::thread> m_threads;
};

// Runs job(0) to job(count - 1) at once: job 0 on the calling thread, each
// other on a thread of its own. Returns once all have ended; throws the
// first exception one of them threw (the others asked to stop). Nothing
// happens for a count of 0 or less.
void run(int count, const std::function<void(int job)> &job);

// Whether the jobs that the job running on this thread belongs to were
// asked to stop (false outside a job): for run()'s jobs, which see no Jobs.
bool stopRequested();

// What a failure caught from parallel work says to the user.
QString failureMessage(const std::exception_ptr &failure);

// A point in a job where tests may make it fail (see Testing below); costs a
// thread-local read otherwise.
void checkpoint();

// For tests only: a fault that a real machine meets rarely (no memory left).
namespace Testing {
// From now on, the n-th job started (counted from 1, over all Jobs and
// runs; run()'s job i is the (i + 1)-th of its run) throws std::bad_alloc:
// at once with afterCheckpoints = 0, else at its afterCheckpoints-th
// checkpoint(). n = 0 turns it off. Restarts the count.
void failJob(int n, int afterCheckpoints = 0);
// The jobs started since the last failJob().
int jobsStarted();
} // namespace Testing

} // namespace ParallelWork
