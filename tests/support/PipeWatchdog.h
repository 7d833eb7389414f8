#pragma once
// A guard for a test that hands a named pipe to code that must not wait on
// it: if that code opens the pipe as a file anyway, its open waits for a
// writer and its read for data, and the test would never end. The guard's
// thread stays idle while the test runs; only when the test has not let it
// go after `patienceMs` does it start to let waiting readers through (it
// opens the pipe's writing end without blocking, which lets a waiting open
// return, and closes it at once, so that the read sees the pipe's end), and
// notes that it had to. The test then goes on to its checks, and fails on
// readerWasHeld(). Code that never waits on the pipe is never touched by
// the guard (it finds no reader to let through). Work on the test's own
// thread needs no other thread: the guard is that other thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QByteArray>
#include <QString>
#include <thread>

class PipeWatchdog {
public:
    PipeWatchdog(const QString &pipe, int patienceMs = 5000);
    ~PipeWatchdog(); // lets go
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;

    // Stops the guard; readers held from now on are not let through.
    void letGo();
    // True when a reader waited on the pipe past the patience and was let
    // through.
    bool readerWasHeld() const { return m_held.load(); }

private:
    void run(int patienceMs);

    QByteArray m_path;
    std::atomic_bool m_held{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false; // guarded by m_mutex
    std::thread m_thread;
};
