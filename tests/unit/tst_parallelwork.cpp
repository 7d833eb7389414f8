// The way the program runs its work on other threads (all but the thumbnail
// worker's): every job runs once, an exception on any thread comes back to
// the caller, stopping wakes the jobs that wait, and no thread is left
// running once the caller has gone, whichever way. Background work hands its
// end, value or exception, to the caller's thread; work that is let go
// leaves a caller that goes at once, even while it waits on a read that does
// not return, and counts as running until its thread has ended.
#include "app/ParallelWork.h"
#include "FirstProcessorsOnly.h"
#include "SilentPipe.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <stdexcept>
#include <vector>
#ifdef __linux__
#include <sched.h>
#endif
#include <fcntl.h>
#include <unistd.h>

class TestParallelWork : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void threadCountFollowsTheMachine();
    void threadCountFollowsTheProcessorsAllowed_data();
    void threadCountFollowsTheProcessorsAllowed();
    void everyJobRunsOnce_data();
    void everyJobRunsOnce();
    void aFailingJobFailsTheRun_data();
    void aFailingJobFailsTheRun();
    void stopWakesWaitingJobs_data();
    void stopWakesWaitingJobs();
    void leavingEarlyJoinsEveryJob_data();
    void leavingEarlyJoinsEveryJob();
    void failureIsNamed_data();
    void failureIsNamed();
    void backgroundWorkEndsOnTheCallersThread_data();
    void backgroundWorkEndsOnTheCallersThread();
    void stoppedWorkStillEnds_data();
    void stoppedWorkStillEnds();
    void goneCallerStopsAndJoinsTheWork_data();
    void goneCallerStopsAndJoinsTheWork();
    void goneCallerLetsBlockedWorkGo_data();
    void goneCallerLetsBlockedWorkGo();
    void workLetGoCountsUntilItsThreadHasEnded_data();
    void workLetGoCountsUntilItsThreadHasEnded();
    void endMayDeleteTheCaller();
    void serviceIsNoJobOfTheTestHooks();
};

namespace {

// Where jobs wait until they are told to stop: what a queue or a slot is
// for the program's own jobs.
struct StopGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;

    void release()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return open; });
    }
};

// Background work, waited for when its caller goes or let go.
template <typename Work, typename Then>
ParallelWork::Task *startWork(bool letGo, QObject *context, Work work, Then then)
{
    if (letGo)
        return ParallelWork::runThenLetGo(context, std::move(work), std::move(then));
    return ParallelWork::runThen(context, std::move(work), std::move(then));
}

// The two ways a caller goes: its context is deleted, or its task.
void addGoneCallerRows()
{
    QTest::addColumn<bool>("deleteTheTask"); // else the context goes, and the task with it
    // clang-format off
    QTest::newRow("the caller goes") << false;
    QTest::newRow("the task is deleted") << true;
    // clang-format on
}

} // namespace

void TestParallelWork::cleanup()
{
    ParallelWork::Testing::failJob(0);
    // No work let go is left running when the next test starts, nor when
    // the program ends.
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
}

void TestParallelWork::threadCountFollowsTheMachine()
{
    const int count = ParallelWork::threadCount();
    QVERIFY(count >= 1);
    QVERIFY(count <= 8);
    const unsigned processors = std::thread::hardware_concurrency();
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QCOMPARE(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    if (unsigned(CPU_COUNT(&allowed)) != processors)
        QSKIP("this process may run on some of the machine's processors only");
#endif
    if (processors > 0)
        QCOMPARE(count, int(qMin(processors, 8u)));
}

void TestParallelWork::threadCountFollowsTheProcessorsAllowed_data()
{
    QTest::addColumn<int>("processors"); // how many of the processors allowed now this process keeps
    QTest::addColumn<int>("expected");
    // clang-format off
    QTest::newRow("one processor") << 1 << 1;
    QTest::newRow("two processors") << 2 << 2;
    QTest::newRow("three processors") << 3 << 3;
    QTest::newRow("more than eight processors") << 12 << 8;
    // clang-format on
}

void TestParallelWork::threadCountFollowsTheProcessorsAllowed()
{
#ifdef __linux__
    QFETCH(int, processors);
    QFETCH(int, expected);
    int count = 0;
    {
        const FirstProcessorsOnly only(processors);
        if (!only.applied())
            QSKIP("this machine has fewer processors");
        count = ParallelWork::threadCount();
    }
    QCOMPARE(count, expected);
#else
    QSKIP("the processors a process may run on are asked for on Linux only");
#endif
}

void TestParallelWork::everyJobRunsOnce_data()
{
    QTest::addColumn<int>("count");
    // clang-format off
    QTest::newRow("no jobs") << 0;
    QTest::newRow("a count below zero") << -3;
    QTest::newRow("one job, on the caller") << 1;
    QTest::newRow("two jobs") << 2;
    QTest::newRow("more jobs than processors") << 24;
    // clang-format on
}

void TestParallelWork::everyJobRunsOnce()
{
    QFETCH(int, count);
    ParallelWork::Testing::failJob(0);
    std::vector<std::atomic<int>> runs(size_t(qMax(count, 0)));
    std::atomic<int> onCaller{0};
    const std::thread::id caller = std::this_thread::get_id();
    ParallelWork::run(count, [&](int job) {
        runs[size_t(job)].fetch_add(1);
        if (std::this_thread::get_id() == caller)
            onCaller.fetch_add(job == 0 ? 1 : 100);
    });
    for (const std::atomic<int> &r : runs)
        QCOMPARE(r.load(), 1);
    QCOMPARE(onCaller.load(), count > 0 ? 1 : 0); // job 0 here, every other on a thread of its own
    QCOMPARE(ParallelWork::Testing::jobsStarted(), qMax(count, 0));
}

void TestParallelWork::aFailingJobFailsTheRun_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("failing");     // the job that throws (1: the one on the caller)
    QTest::addColumn<int>("checkpoints"); // 0: at once
    QTest::addColumn<bool>("ownError");   // thrown by the job itself, not by the test hook
    // clang-format off
    QTest::newRow("the caller's job, at once") << 4 << 1 << 0 << false;
    QTest::newRow("a thread's job, at once") << 4 << 2 << 0 << false;
    QTest::newRow("the last job, half way") << 4 << 4 << 3 << false;
    QTest::newRow("the only job, half way") << 1 << 1 << 5 << false;
    QTest::newRow("a thread's own exception") << 3 << 3 << 0 << true;
    // clang-format on
}

void TestParallelWork::aFailingJobFailsTheRun()
{
    QFETCH(int, count);
    QFETCH(int, failing);
    QFETCH(int, checkpoints);
    QFETCH(bool, ownError);
    ParallelWork::Testing::failJob(ownError ? 0 : failing, checkpoints);
    std::vector<int> reached(size_t(count), 0); // each written by its own job alone
    std::atomic<int> running{0}, started{0};
    std::atomic<int> sawStop{0};
    bool caught = false;
    try {
        ParallelWork::run(count, [&](int job) {
            running.fetch_add(1);
            started.fetch_add(1);
            struct Leaving {
                std::atomic<int> &running;
                ~Leaving() { running.fetch_sub(1); }
            } leaving{running};
            if (ownError && job == failing - 1)
                throw std::runtime_error("a job's own failure");
            // The others go on until the failure asks them to stop.
            for (int step = 0; step < 10 || (job != failing - 1 && !ParallelWork::stopRequested()); ++step) {
                ParallelWork::checkpoint();
                reached[size_t(job)] = step + 1;
                std::this_thread::yield();
            }
            if (ParallelWork::stopRequested())
                sawStop.fetch_add(1);
        });
    } catch (const std::bad_alloc &) {
        caught = !ownError;
    } catch (const std::runtime_error &) {
        caught = ownError;
    }
    QVERIFY(caught);
    QCOMPARE(running.load(), 0); // every job had ended when the failure came back
    // Each job that ran saw the stop, but the one that failed (the hook
    // fails a job before its body when it fails at once); jobs not yet
    // started when the failure came are not started at all.
    const bool failedInItsBody = ownError || checkpoints > 0;
    QCOMPARE(sawStop.load(), started.load() - (failedInItsBody ? 1 : 0));
    QVERIFY(started.load() >= (failedInItsBody ? 1 : 0));
    if (!ownError && checkpoints > 0)
        QCOMPARE(reached[size_t(failing - 1)], checkpoints - 1);
}

void TestParallelWork::stopWakesWaitingJobs_data()
{
    QTest::addColumn<int>("failing"); // 0: the caller stops them; else the job that throws
    // clang-format off
    QTest::newRow("the caller stops them") << 0;
    QTest::newRow("a job throws while the others wait") << 2;
    // clang-format on
}

void TestParallelWork::stopWakesWaitingJobs()
{
    QFETCH(int, failing);
    ParallelWork::Testing::failJob(failing);
    StopGate gate;
    std::atomic<int> ended{0};
    constexpr int Waiting = 3;
    bool threw = false;
    {
        ParallelWork::Jobs jobs([&gate] { gate.release(); });
        for (int i = 0; i < Waiting; ++i) {
            jobs.start([&] {
                gate.wait(); // only stopping lets it go
                ended.fetch_add(1);
            });
        }
        if (failing == 0)
            jobs.stop();
        try {
            jobs.finish();
        } catch (const std::bad_alloc &) {
            threw = true;
        }
        QVERIFY(jobs.stopRequested());
    }
    QCOMPARE(threw, failing != 0);
    QCOMPARE(ended.load(), failing == 0 ? Waiting : Waiting - 1);
}

void TestParallelWork::leavingEarlyJoinsEveryJob_data()
{
    QTest::addColumn<bool>("byException");
    // clang-format off
    QTest::newRow("an early return") << false;
    QTest::newRow("an exception on the caller's side") << true;
    // clang-format on
}

void TestParallelWork::leavingEarlyJoinsEveryJob()
{
    QFETCH(bool, byException);
    ParallelWork::Testing::failJob(0);
    // The jobs use data of the caller's frame: it must outlive them.
    auto data = std::make_unique<StopGate>();
    std::atomic<int> ended{0};
    constexpr int Waiting = 4;
    const auto leaveEarly = [&]() -> bool {
        ParallelWork::Jobs jobs([&data] { data->release(); });
        for (int i = 0; i < Waiting; ++i) {
            jobs.start([&] {
                data->wait();
                ended.fetch_add(1);
            });
        }
        if (byException)
            throw std::runtime_error("the caller gave up");
        return false; // neither stopped nor finished: left to the destructor
    };
    try {
        QVERIFY(!leaveEarly());
        QVERIFY(!byException);
    } catch (const std::runtime_error &) {
        QVERIFY(byException);
    }
    QCOMPARE(ended.load(), Waiting); // all joined, none left waiting on the data
    data.reset();
}

void TestParallelWork::failureIsNamed_data()
{
    QTest::addColumn<int>("kind"); // 0 no memory, 1 an error with a text, 2 anything else
    QTest::addColumn<QString>("named");
    // clang-format off
    QTest::newRow("no memory left") << 0 << "not enough memory";
    QTest::newRow("an error with its text") << 1 << "the disk went away";
    QTest::newRow("something thrown that is no error") << 2 << "unknown error";
    // clang-format on
}

void TestParallelWork::failureIsNamed()
{
    QFETCH(int, kind);
    QFETCH(QString, named);
    ParallelWork::Testing::failJob(0);
    std::exception_ptr failure;
    try {
        ParallelWork::run(2, [kind](int job) {
            if (job != 1)
                return;
            if (kind == 0)
                throw std::bad_alloc();
            if (kind == 1)
                throw std::runtime_error("the disk went away");
            throw 42;
        });
    } catch (...) {
        failure = std::current_exception();
    }
    QVERIFY(failure);
    const QString message = ParallelWork::failureMessage(failure);
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY(message.contains(QStringLiteral("Nothing was changed.")));
}

void TestParallelWork::backgroundWorkEndsOnTheCallersThread_data()
{
    QTest::addColumn<int>("kind"); // 0 a value, 1 the test hook, 2 an error with a text, 3 anything else
    QTest::addColumn<QString>("named");
    QTest::addColumn<bool>("letGo"); // started by runThenLetGo(), else by runThen()
    for (const bool letGo : {false, true}) {
        const char *const how = letGo ? ", let go" : "";
        QTest::addRow("a value%s", how) << 0 << "" << letGo;
        QTest::addRow("no memory left%s", how) << 1 << "not enough memory" << letGo;
        QTest::addRow("an error with its text%s", how) << 2 << "the disk went away" << letGo;
        QTest::addRow("something thrown that is no error%s", how) << 3 << "unknown error" << letGo;
    }
}

void TestParallelWork::backgroundWorkEndsOnTheCallersThread()
{
    QFETCH(int, kind);
    QFETCH(QString, named);
    QFETCH(bool, letGo);
    ParallelWork::Testing::failJob(kind == 1 ? 1 : 0);
    QObject context;
    std::atomic<bool> ranElsewhere{false};
    int ends = 0;
    bool endedHere = false;
    std::optional<ParallelWork::Result<QString>> end;
    QPointer<ParallelWork::Task> task;
    bool stopAskedAtEnd = true;
    task = startWork(
        letGo, &context,
        [kind, &ranElsewhere, caller = QThread::currentThread()] {
            ranElsewhere = QThread::currentThread() != caller;
            if (kind == 2)
                throw std::runtime_error("the disk went away");
            if (kind == 3)
                throw 42;
            return QStringLiteral("found");
        },
        [&](ParallelWork::Result<QString> result) {
            ++ends;
            endedHere = QThread::currentThread() == context.thread();
            stopAskedAtEnd = !task || task->stopAsked(); // a failure is no stop asked for
            end.emplace(std::move(result));
        });
    QVERIFY(task);
    QCOMPARE(task->parent(), &context);
    QTRY_COMPARE(ends, 1);
    QVERIFY(endedHere);
    QVERIFY(!stopAskedAtEnd);
    QCOMPARE(ParallelWork::Testing::jobsStarted(), 1);
    QCOMPARE(end->ok(), kind == 0);
    if (kind == 0) {
        QVERIFY(ranElsewhere);
        QCOMPARE(end->value(), QStringLiteral("found"));
        QVERIFY(end->message().isEmpty());
    } else {
        QVERIFY2(end->message().contains(named), qPrintable(end->message()));
        QVERIFY(end->message().contains(QStringLiteral("Nothing was changed.")));
        QVERIFY(end->failure());
        bool rethrown = false;
        try {
            end->value();
        } catch (...) {
            rethrown = std::current_exception() != nullptr;
        }
        QVERIFY(rethrown);
    }
    // Its end delivered, the task goes by itself, once.
    QTRY_VERIFY(task.isNull());
    QCOMPARE(ends, 1);
}

void TestParallelWork::stoppedWorkStillEnds_data()
{
    QTest::addColumn<bool>("letGo"); // started by runThenLetGo(), else by runThen()
    // clang-format off
    QTest::newRow("waited for") << false;
    QTest::newRow("let go") << true;
    // clang-format on
}

void TestParallelWork::stoppedWorkStillEnds()
{
    // Stopping asks the work to end early; what it returned then comes back.
    QFETCH(bool, letGo);
    ParallelWork::Testing::failJob(0);
    QObject context;
    std::atomic<bool> started{false};
    std::optional<ParallelWork::Result<int>> end;
    const QPointer<ParallelWork::Task> task = startWork(
        letGo, &context,
        [&started] {
            const std::atomic_bool *stop = ParallelWork::stopFlag();
            started = true;
            while (stop && !stop->load())
                std::this_thread::yield();
            // Seen through the flag and through the call alike.
            return stop && ParallelWork::stopRequested() ? -1 : 0;
        },
        [&end](ParallelWork::Result<int> result) { end.emplace(std::move(result)); });
    QTRY_VERIFY(started.load());
    QVERIFY(!task->stopAsked());
    task->stop();
    QVERIFY(task->stopAsked());
    QTRY_VERIFY(end.has_value());
    QVERIFY(end->ok());
    QCOMPARE(end->value(), -1);
    QVERIFY(ParallelWork::stopFlag() == nullptr); // not in a job here
}

void TestParallelWork::goneCallerStopsAndJoinsTheWork_data()
{
    addGoneCallerRows();
}

void TestParallelWork::goneCallerStopsAndJoinsTheWork()
{
    QFETCH(bool, deleteTheTask);
    ParallelWork::Testing::failJob(0);
    auto context = std::make_unique<QObject>();
    // The work uses data that goes right after its caller: it must have ended by then.
    auto data = std::make_unique<std::atomic<int>>(0);
    std::atomic<bool> ended{false};
    int ends = 0;
    const QPointer<ParallelWork::Task> task = ParallelWork::runThen(
        context.get(),
        [&data, &ended] {
            data->store(1);
            while (!ParallelWork::stopRequested())
                std::this_thread::yield();
            data->store(2);
            ended = true;
            return true;
        },
        [&ends](ParallelWork::Result<bool>) { ++ends; });
    QTRY_COMPARE(data->load(), 1);
    if (deleteTheTask)
        delete task.data();
    else
        context.reset();
    QVERIFY(ended.load()); // stopped and joined before the delete returned
    QCOMPARE(data->load(), 2);
    data.reset();
    QVERIFY(task.isNull());
    // Whatever it posted went with it: its end never comes.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ends, 0);
}

void TestParallelWork::goneCallerLetsBlockedWorkGo_data()
{
    addGoneCallerRows();
}

void TestParallelWork::goneCallerLetsBlockedWorkGo()
{
    // Work let go that waits on a read that does not return (a pipe whose
    // writer says nothing): its caller goes at once, and the work ends later
    // touching only what it owns.
    QFETCH(bool, deleteTheTask);
    ParallelWork::Testing::failJob(0);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("silent"));
    SilentPipe pipe(path);
    QVERIFY(pipe.isMade());
    // What the work writes after its caller has gone, kept by the work
    // itself (the test holds it too, to look).
    struct Seen {
        std::atomic<bool> opened{false};
        std::atomic<bool> stopSeen{false};
        std::atomic<bool> ended{false};
    };
    const auto seen = std::make_shared<Seen>();
    // Something only the work holds: freed when the work's thread lets go.
    auto owned = std::make_shared<int>(1);
    const std::weak_ptr<int> ownedWatch = owned;
    int ends = 0;
    auto context = std::make_unique<QObject>();
    const QPointer<ParallelWork::Task> task = ParallelWork::runThenLetGo(
        context.get(),
        [seen, owned = std::move(owned), file = path.toLocal8Bit()] {
            const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
            seen->opened = fd >= 0;
            char byte = 0;
            const ssize_t n = fd >= 0 ? ::read(fd, &byte, 1) : -1; // waits while the writer is silent
            if (fd >= 0)
                ::close(fd);
            // Its stop flag is its own: still there once its caller has gone.
            const std::atomic_bool *stop = ParallelWork::stopFlag();
            seen->stopSeen = stop && stop->load() && ParallelWork::stopRequested();
            seen->ended = true;
            return *owned + int(n);
        },
        [&ends](ParallelWork::Result<int>) { ++ends; });
    QVERIFY(task);
    QTRY_VERIFY(seen->opened.load());
    QTRY_VERIFY(pipe.readerHasOpened()); // its writer says nothing: the work waits in its read
    QCOMPARE(ParallelWork::workLetGo(), 1);
    if (deleteTheTask)
        delete task.data();
    else
        context.reset();
    // Back while the work still waits on the pipe: nobody waited for it.
    QVERIFY(task.isNull());
    QVERIFY(!seen->ended.load());
    QCOMPARE(ParallelWork::workLetGo(), 1);
    context.reset();
    // The pipe ends; so does the work, seeing that it was asked to stop.
    pipe.release();
    QTRY_VERIFY(seen->ended.load());
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    QVERIFY(seen->stopSeen.load());
    QVERIFY(ownedWatch.expired()); // its captures went with its thread
    // Its end was dropped: nothing was posted, nothing comes.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ends, 0);
}

namespace {

// The most threads of work let go that one row below starts.
constexpr int MostTeardowns = 2;

// What workLetGo() said on each thread of work let go (by the number the
// test gave it) as the thread's own teardown destroyed its thread-local
// objects; -1 before. Static: a thread writes it whenever it ends, whatever
// the test has come to by then.
std::array<std::atomic<int>, MostTeardowns> countAtThreadTeardown;
// The teardowns that have come back from workLetGo().
std::atomic<int> teardownsPast{0};

// Where the teardowns of one row's threads meet, so that they all ask for
// the count at once.
struct TeardownMeeting {
    std::mutex mutex;
    std::condition_variable changed;
    int expected = 0;
    int arrived = 0;

    void expect(int teardowns)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        expected = teardowns;
        arrived = 0;
    }
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [this] { return arrived >= expected; });
    }
};
TeardownMeeting teardownMeeting;

// Destroyed in the teardown of each thread that has used it, after the work
// has returned and the thread has let go of all it shared with its Task.
struct AtThreadTeardown {
    int number = -1; // given by the test's work; -1: unused
    ~AtThreadTeardown()
    {
        if (number < 0)
            return;
        teardownMeeting.arriveAndWait();
        countAtThreadTeardown[size_t(number)].store(ParallelWork::workLetGo());
        teardownsPast.fetch_add(1);
    }
};
thread_local AtThreadTeardown atThreadTeardown;

} // namespace

void TestParallelWork::workLetGoCountsUntilItsThreadHasEnded_data()
{
    QTest::addColumn<int>("threads");          // of work let go, whose teardowns ask at once
    QTest::addColumn<bool>("callerGoesFirst"); // else their ends are delivered
    // clang-format off
    QTest::newRow("its end delivered") << 1 << false;
    QTest::newRow("its caller gone first") << 1 << true;
    QTest::newRow("two teardowns asking at once") << 2 << false;
    // clang-format on
}

void TestParallelWork::workLetGoCountsUntilItsThreadHasEnded()
{
    // A thread of work let go still runs after its work: the teardown of its
    // thread-local objects (the libraries' too, Qt's data of the thread) is
    // the last thing it does. It counts until that has ended: a program that
    // sees none running may destroy its static objects. The teardown may ask
    // for the count itself, on several such threads at once.
    QFETCH(int, threads);
    QFETCH(bool, callerGoesFirst);
    QVERIFY(threads <= MostTeardowns);
    ParallelWork::Testing::failJob(0);
    for (std::atomic<int> &count : countAtThreadTeardown)
        count.store(-1);
    teardownsPast.store(0);
    teardownMeeting.expect(threads);
    const auto gate = std::make_shared<StopGate>(); // kept by the work: it may outlive this test
    int ends = 0;
    auto context = std::make_unique<QObject>();
    std::vector<QPointer<ParallelWork::Task>> tasks;
    for (int number = 0; number < threads; ++number) {
        tasks.emplace_back(ParallelWork::runThenLetGo(
            context.get(),
            [gate, number] {
                atThreadTeardown.number = number;
                gate->wait();
                return 1;
            },
            [&ends](ParallelWork::Result<int>) { ++ends; }));
        QVERIFY(tasks.back());
    }
    if (callerGoesFirst)
        context.reset();
    gate->release();
    // Nothing here joins a thread until all teardowns are past: threads that
    // hang in theirs fail the test instead of holding it, and are left so.
    // Twice the usual wait; a failing wait waits twice as long again to say
    // so, and each later test's cleanup finds them still counted: the whole
    // run stays within its CTest timeout.
    QTRY_COMPARE_WITH_TIMEOUT(teardownsPast.load(), threads, 10000);
    // Each teardown ran with all of them still counted; then they are
    // joined, and no longer.
    for (int number = 0; number < threads; ++number)
        QCOMPARE(countAtThreadTeardown[size_t(number)].load(), threads);
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    if (callerGoesFirst) {
        for (const QPointer<ParallelWork::Task> &task : tasks)
            QVERIFY(task.isNull());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(ends, 0);
    } else {
        QTRY_COMPARE(ends, threads);
        for (const QPointer<ParallelWork::Task> &task : tasks)
            QTRY_VERIFY(task.isNull());
    }
}

void TestParallelWork::endMayDeleteTheCaller()
{
    // The end that closes its window: the task outlives it until it is done.
    ParallelWork::Testing::failJob(0);
    auto *context = new QObject;
    const QPointer<QObject> watch(context);
    bool delivered = false;
    const QPointer<ParallelWork::Task> task = ParallelWork::runThen(
        context, [] { return 7; },
        [&delivered, context](ParallelWork::Result<int> result) {
            delivered = result.ok() && result.value() == 7;
            delete context;
        });
    QTRY_VERIFY(watch.isNull());
    QVERIFY(delivered);
    QTRY_VERIFY(task.isNull());
}

void TestParallelWork::serviceIsNoJobOfTheTestHooks()
{
    // A thread that serves the program is neither counted nor failed by
    // the hook that fails the n-th job.
    ParallelWork::Testing::failJob(1);
    std::atomic<bool> served{false};
    {
        ParallelWork::Jobs service;
        service.startService([&served] { served = true; });
        service.finish(); // would throw std::bad_alloc were it failed
    }
    QVERIFY(served.load());
    QCOMPARE(ParallelWork::Testing::jobsStarted(), 0);
}

QTEST_GUILESS_MAIN(TestParallelWork)
#include "tst_parallelwork.moc"
