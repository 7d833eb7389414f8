#pragma once
// The way the program runs its work on other threads (the list's readers,
// the exports, the XML file, the import's reading, the coin editor's and the
// picture viewer's reads of a picture, the check whether a database is free
// again, the give-back of freed memory); the one other way
// is the thumbnail worker, a QThread with its worker object and its queues
// (mainwindow/ListThumbnails*). Here the thread count is picked by one rule,
// an exception thrown on a thread is carried back to the caller instead of
// ending the program, and every thread is joined before its work's data goes
// away, but for work started by runThenLetGo(): work that may block on
// something outside the program (a pipe, a stalled mount) and is let go when
// its caller goes, owning all that it uses. Built on the standard library's
// threads, so ThreadSanitizer sees all of it; only the word that background
// work has ended goes through Qt's event loop (runThen(), runThenLetGo()).
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <QObject>
#include <QString>
#include <thread>
#include <type_traits>
#include <utility>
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
    // The same for a job that serves the program for as long as the Jobs
    // live (a loop that waits for requests until it is asked to stop): the
    // test hooks below neither count nor fail it.
    void startService(std::function<void()> job);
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
    friend class Task;
    friend const std::atomic_bool *stopFlag();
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
// The same as a flag, for code that takes one (nullptr outside a job). It
// lives as long as the job runs.
const std::atomic_bool *stopFlag();

// What a failure caught from parallel work says to the user.
QString failureMessage(const std::exception_ptr &failure);

// How work run by runThen() ended: the value it returned, or what it threw.
template <typename T>
class Result {
public:
    explicit Result(T value) : m_value(std::move(value)) {}
    explicit Result(std::exception_ptr failure) : m_failure(std::move(failure)) {}

    bool ok() const { return !m_failure; }
    // The value; what the work threw is thrown again when it failed.
    T &value()
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_value;
    }
    const std::exception_ptr &failure() const { return m_failure; }
    // What the failure says to the user (see failureMessage()); "" when the
    // work did not fail.
    QString message() const { return m_failure ? failureMessage(m_failure) : QString(); }

private:
    std::optional<T> m_value;
    std::exception_ptr m_failure;
};

// What becomes of work on a thread of its own when its caller goes before
// the work has ended. Either way the work is asked to stop.
enum class IfCallerGoes {
    Join,  // it is waited for: work whose results the program needs
    LetGo, // nobody waits for it: work that may block on something outside the program
};

// One piece of work on a thread of its own, started by runThen() or
// runThenLetGo(), whose end comes back to the thread of the QObject it was
// started for. The Task is a child of that object: when the object goes, or
// the Task is deleted, the work is asked to stop and its end is not
// delivered. Work started by runThen() is then waited for; work started by
// runThenLetGo() is let go: nobody waits for it, it ends when what it waits
// on returns, and what it returns then is dropped. Either way the Task and
// the work's thread share one block (the work, its stop flag, what it threw),
// which the last of them to let go frees. After delivering its end, the Task
// deletes itself: keep it in a QPointer.
class Task : public QObject {
    Q_OBJECT
public:
    ~Task() override;
    Task(const Task &) = delete;
    Task &operator=(const Task &) = delete;

    // Asks the work to stop: stopRequested() and *stopFlag() turn true on
    // its thread. Its end still comes back, with what it returned then.
    // Called on the context's thread, as the next one.
    void stop();
    // Whether stop() was called (a failure of the work does not count).
    bool stopAsked() const { return m_stopAsked; }

private:
    template <typename Work, typename Then>
    friend Task *runThen(QObject *context, Work work, Then then);
    template <typename Work, typename Then>
    friend Task *runThenLetGo(QObject *context, Work work, Then then);
    // What the work shares with its Task, for as long as either lasts (see
    // ParallelWork.cpp).
    struct Shared;

    // A Task for `context` that runs work() on a thread of its own, joined
    // or let go when the context goes first, and hands then() its Result on
    // the context's thread.
    template <typename Work, typename Then>
    static Task *make(QObject *context, IfCallerGoes ifCallerGoes, Work work, Then then)
    {
        using Value = std::invoke_result_t<Work &>;
        static_assert(!std::is_void_v<Value>, "the work returns what it found");
        // Written by the work's thread before it says that it has ended,
        // read on the context's thread after that.
        auto value = std::make_shared<std::optional<Value>>();
        auto *task = new Task(context);
        std::function<void()> run = [value, work = std::move(work)]() mutable { value->emplace(work()); };
        std::function<void(std::exception_ptr)> deliver = [value,
                                                           then = std::move(then)](std::exception_ptr failure) mutable {
            if (failure)
                then(Result<Value>(std::move(failure)));
            else
                then(Result<Value>(std::move(**value)));
        };
        task->start(ifCallerGoes, std::move(run), std::move(deliver));
        return task;
    }

    explicit Task(QObject *context);
    // Runs the work on a thread of its own; `deliver` gets, on the context's
    // thread, what the work threw (nullptr when nothing).
    void start(IfCallerGoes ifCallerGoes, std::function<void()> work, std::function<void(std::exception_ptr)> deliver);
    // The work's thread: runs it, tells the Task that it has ended while
    // there is one to tell, then lets go of its share.
    static void runShared(std::shared_ptr<Shared> shared, int number);
    // Back on the context's thread: the work has ended, its thread (when
    // joined) with it, and the end is delivered.
    Q_INVOKABLE void ended();

    const std::shared_ptr<Shared> m_shared;
    std::thread m_thread;            // work joined: its thread (a thread let go is kept elsewhere)
    std::exception_ptr m_notStarted; // no thread could be made
    bool m_stopAsked = false;
    std::function<void(std::exception_ptr)> m_deliver;
};

// Runs work() on a thread of its own, then then(Result) on the thread of
// `context` through its event loop, with the value work() returned or the
// exception it threw (the test hooks below count it as one job). Called on
// the context's thread; work and then are moved in, and work() must take
// nothing of the caller by reference that may go before the context does.
// When the context goes first, the work is asked to stop and waited for: for
// work whose results the program needs.
template <typename Work, typename Then>
Task *runThen(QObject *context, Work work, Then then)
{
    return Task::make(context, IfCallerGoes::Join, std::move(work), std::move(then));
}

// The same for work that may block on something outside the program (a
// file, a pipe, a network mount) and may outlive its caller: when the
// context goes first, the work is asked to stop and let go. Nobody waits for
// it; it ends when what it waits on returns, and what it returns then is
// dropped, then() never called. The work, what it captures, its value and its
// stop flag are owned by its thread as much as by the Task, so its late end
// touches nothing freed; work() must capture by value, and reach nothing of
// its caller's. then() stays with the Task, on the context's thread.
template <typename Work, typename Then>
Task *runThenLetGo(QObject *context, Work work, Then then)
{
    return Task::make(context, IfCallerGoes::LetGo, std::move(work), std::move(then));
}

// Work started by runThenLetGo() whose thread has not ended yet, whether its
// Task is there or has gone. A thread counts until it has ended whole, the
// teardown of its thread-local objects included: threads that have ended
// are joined here first (their teardown only is waited for), but when asked
// on a thread of such work (in its teardown, say): that one joins none, and
// is counted itself. When it gives 0, no thread of such work runs any longer.
int workLetGo();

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
