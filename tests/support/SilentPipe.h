#pragma once
// A named pipe whose writer opens its end and then says nothing: a file
// whose reads do not return, as on a network mount that has stopped
// answering. A thread opens the writing end, which lets the reader's open
// return; the reader then waits in its read until release() closes that
// end (the reader sees the end of the file). The object going releases it.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QByteArray>
#include <QString>
#include <thread>

class SilentPipe {
public:
    // Makes the pipe at `path` and starts the thread that opens its
    // writing end once a reader opens the other.
    explicit SilentPipe(const QString &path);
    ~SilentPipe();
    SilentPipe(const SilentPipe &) = delete;
    SilentPipe &operator=(const SilentPipe &) = delete;

    bool isMade() const { return m_made; }
    // A reader has opened the pipe: its reads now wait. The reader may not
    // have come to its first read yet.
    bool readerHasOpened() const { return m_opened.load(); }
    // A thread of this process is in a read of the pipe, where it waits
    // until release(): past whatever it looked at before reading. Seen in
    // the system's own record of each thread (/proc/self/task/*/syscall:
    // the call a thread is in, and its arguments), so the reader needs no
    // hook of its own.
    bool readerWaitsInRead() const;
    // Closes the writing end: the reader's read returns, with the end of the
    // file. A reader that has not opened the pipe yet is let through too.
    void release();

private:
    void run();

    QByteArray m_path;
    bool m_made = false;
    std::atomic_bool m_opened{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false; // guarded by m_mutex
    std::thread m_thread;
};
