#include "app/ParallelWork.h"
#include "app/CrossThreadCall.h"

#include <algorithm>
#include <new>
#include <QMetaObject>
#include <utility>
#ifdef __linux__
#include <sched.h>
#endif

namespace ParallelWork {

namespace {

// The fault tests ask for: the job of that number fails.
std::atomic<int> failingJob{0};
std::atomic<int> failingAfter{0};
// Jobs numbered so far (by the thread that starts them).
std::atomic<int> jobsNumbered{0};

// Checkpoints left before the job on this thread fails; 0: it does not.
thread_local int checkpointsLeft = 0;
// The jobs the job running on this thread belongs to.
thread_local const Jobs *currentJobs = nullptr;

// Numbers for `count` jobs; the first of them.
int reserveNumbers(int count)
{
    return jobsNumbered.fetch_add(count, std::memory_order_relaxed) + 1;
}

// Arms the fault for the job of that number on this thread, for as long
// as it runs; the thread's earlier state comes back after.
class ArmedFault {
public:
    explicit ArmedFault(int number) : m_saved(checkpointsLeft)
    {
        const bool fails = number > 0 && number == failingJob.load(std::memory_order_relaxed);
        const int after = fails ? failingAfter.load(std::memory_order_relaxed) : 0;
        if (fails && after <= 0)
            throw std::bad_alloc();
        checkpointsLeft = after;
    }
    ~ArmedFault() { checkpointsLeft = m_saved; }
    ArmedFault(const ArmedFault &) = delete;
    ArmedFault &operator=(const ArmedFault &) = delete;

private:
    int m_saved;
};

// Whether this thread runs work let go: set as it starts, still there in
// the teardown of its thread-local objects.
thread_local bool onThreadLetGo = false;

// The threads of work let go, from their start until they are joined.
// Nobody waits for one that has not ended; one that has said so is joined
// at the next look, which then waits only for the end of its teardown (its
// thread-local objects). A thread is counted from before it is made until
// it is joined, so the count falls only once the thread has ended whole.
// Only the threads that start such work and main() join: a thread of work
// let go only reads the count, as two of them that joined each other would
// wait for ever.
class LetGoThreads {
public:
    // Runs body() on a thread of its own, kept here until it is joined.
    // Throws what making a thread throws; nothing is started then.
    template <typename Body>
    void start(Body body)
    {
        joinEnded();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Its place first: the thread is not made when that cannot be.
        m_threads.emplace_back();
        m_count.fetch_add(1);
        try {
            m_threads.back() = {std::thread([body = std::move(body), ended]() mutable {
                                    onThreadLetGo = true;
                                    body();
                                    ended->store(true, std::memory_order_release);
                                }),
                                ended};
        } catch (...) {
            m_count.fetch_sub(1);
            m_threads.pop_back();
            throw;
        }
    }

    // The threads not joined yet, once those that have ended are (but on a
    // thread of work let go, which joins none).
    int running()
    {
        joinEnded();
        return m_count.load();
    }

private:
    struct Kept {
        std::thread thread;
        std::shared_ptr<const std::atomic<bool>> ended; // set by the thread as its body returns
    };

    void joinEnded()
    {
        if (onThreadLetGo)
            return; // it might join one that is joining it
        std::vector<std::thread> ended;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto kept = m_threads.begin(); kept != m_threads.end();) {
                if (kept->ended->load(std::memory_order_acquire)) {
                    ended.push_back(std::move(kept->thread));
                    kept = m_threads.erase(kept);
                } else {
                    ++kept;
                }
            }
        }
        // Outside the lock: the starts of other work let go wait for no
        // teardown.
        for (std::thread &thread : ended) {
            thread.join();
            m_count.fetch_sub(1);
        }
    }

    std::mutex m_mutex;
    std::vector<Kept> m_threads; // guarded by m_mutex
    std::atomic<int> m_count{0}; // counted before it is made, until it is joined
};

// Made at the first use and never destroyed: a thread still blocked when
// the program ends (see main()) finds it there.
LetGoThreads &letGoThreads()
{
    static auto *const threads = new LetGoThreads;
    return *threads;
}

} // namespace

int threadCount()
{
    int processors = 0;
#ifdef __linux__
    // The processors this process may run on (as taskset or a cpuset
    // leaves them), not all of the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        processors = CPU_COUNT(&allowed);
#endif
    if (processors <= 0)
        processors = int(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, 8);
}

Jobs::Jobs(std::function<void()> onStop) : m_onStop(std::move(onStop)) {}

Jobs::~Jobs()
{
    if (!m_threads.empty())
        stop(); // the caller left early: what still runs is asked to end
    joinAll();
}

void Jobs::runNumbered(int number, const std::function<void()> &job)
{
    const Jobs *const outer = std::exchange(currentJobs, this);
    try {
        const ArmedFault fault(number);
        job();
    } catch (...) {
        keep(std::current_exception());
    }
    currentJobs = outer;
}

void Jobs::startNumbered(int number, std::function<void()> job)
{
    try {
        m_threads.emplace_back([this, number, job = std::move(job)] { runNumbered(number, job); });
    } catch (...) {
        keep(std::current_exception()); // no thread: the job failed
    }
}

void Jobs::start(std::function<void()> job)
{
    startNumbered(reserveNumbers(1), std::move(job));
}

void Jobs::startService(std::function<void()> job)
{
    startNumbered(0, std::move(job)); // no test hook fails job 0
}

void Jobs::runHere(const std::function<void()> &job)
{
    runNumbered(reserveNumbers(1), job);
}

void Jobs::stop()
{
    m_stop.store(true, std::memory_order_release);
    std::call_once(m_stopOnce, [this] {
        if (m_onStop)
            m_onStop();
    });
}

void Jobs::keep(std::exception_ptr failure)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_failure)
            m_failure = std::move(failure);
    }
    stop();
}

void Jobs::joinAll()
{
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

void Jobs::finish()
{
    joinAll();
    std::exception_ptr failure;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        failure = std::exchange(m_failure, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void run(int count, const std::function<void(int job)> &job)
{
    if (count <= 0)
        return;
    const int first = reserveNumbers(count); // job i is the first + i-th
    Jobs jobs;
    jobs.m_threads.reserve(size_t(count - 1));
    for (int i = 1; i < count && !jobs.stopRequested(); ++i)
        jobs.startNumbered(first + i, [&job, i] { job(i); });
    if (!jobs.stopRequested())
        jobs.runNumbered(first, [&job] { job(0); });
    jobs.finish();
}

bool stopRequested()
{
    return currentJobs && currentJobs->stopRequested();
}

const std::atomic_bool *stopFlag()
{
    return currentJobs ? &currentJobs->m_stop : nullptr;
}

// What the work shares with its Task: its thread holds it as long as it
// runs, the Task as long as it lives, so neither end frees what the other
// still uses. Of work let go, a thread still blocked when the program ends
// holds it still.
struct Task::Shared {
    Jobs jobs;                  // the stop flag and what the work threw; it starts no thread
    std::function<void()> work; // run, then emptied, by the work's thread
    std::mutex mutex;
    // The Task to tell that the work has ended; nullptr once it has gone.
    Task *receiver = nullptr; // guarded by mutex

    // The Task has gone, or heard the end: once this lock is left, the
    // work's thread posts nothing to it, and only lets go of its share.
    void forgetReceiver()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        receiver = nullptr;
    }
};

Task::Task(QObject *context) : QObject(context), m_shared(std::make_shared<Shared>()) {}

Task::~Task()
{
    stop();
    // Gone first: the work's thread posts nothing more; what it posted
    // before goes with this object.
    m_shared->forgetReceiver();
    // Work joined is waited for (its context went, or the Task was
    // deleted); work let go is not.
    if (m_thread.joinable())
        m_thread.join();
}

void Task::stop()
{
    m_stopAsked = true;
    m_shared->jobs.stop();
}

void Task::runShared(std::shared_ptr<Shared> shared, int number)
{
    shared->jobs.runNumbered(number, shared->work);
    shared->work = nullptr; // its captures go here, before its end is told
    // What the work left (its value, its failure) crosses to the Task's
    // thread through this lock. By name: the call is made and queued inside
    // Qt, and nothing of this thread's making crosses to the other but
    // through the lock (and the join of work joined).
    const std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->receiver)
        queueCrossThreadCall(shared->receiver, "ended");
}

void Task::start(IfCallerGoes ifCallerGoes, std::function<void()> work, std::function<void(std::exception_ptr)> deliver)
{
    m_deliver = std::move(deliver);
    m_shared->work = std::move(work);
    m_shared->receiver = this;
    const int number = reserveNumbers(1);
    // The thread's share, let go as its last step but its teardown: the
    // last owner frees the block there.
    auto run = [shared = m_shared, number]() mutable { runShared(std::move(shared), number); };
    try {
        if (ifCallerGoes == IfCallerGoes::Join)
            m_thread = std::thread(std::move(run));
        else
            letGoThreads().start(std::move(run));
    } catch (...) {
        m_notStarted = std::current_exception(); // no thread: the work failed
        QMetaObject::invokeMethod(this, "ended", Qt::QueuedConnection);
    }
}

void Task::ended()
{
    m_shared->forgetReceiver(); // its thread has posted this call after its work ended
    if (m_thread.joinable())
        m_thread.join(); // work joined: it is ending
    std::exception_ptr failure = m_notStarted;
    try {
        m_shared->jobs.finish();
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone once the caller has its end, which may start new work or delete
    // the context: this Task no longer goes with it.
    setParent(nullptr);
    deleteLater();
    const auto deliver = std::move(m_deliver);
    deliver(failure);
}

int workLetGo()
{
    return letGoThreads().running();
}

QString failureMessage(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::bad_alloc &) {
        return QStringLiteral("There was not enough memory to finish. Nothing was changed.");
    } catch (const std::exception &e) {
        return QStringLiteral("The work stopped on an error (%1). Nothing was changed.")
            .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return QStringLiteral("The work stopped on an unknown error. Nothing was changed.");
}

void checkpoint()
{
    if (checkpointsLeft > 0 && --checkpointsLeft == 0)
        throw std::bad_alloc();
}

namespace Testing {

void failJob(int n, int afterCheckpoints)
{
    failingAfter.store(afterCheckpoints, std::memory_order_relaxed);
    failingJob.store(n, std::memory_order_relaxed);
    jobsNumbered.store(0, std::memory_order_relaxed);
}

int jobsStarted()
{
    return jobsNumbered.load(std::memory_order_relaxed);
}

} // namespace Testing

} // namespace ParallelWork
