#pragma once
// A named pipe that a thread fills with the same bytes for as long as
// someone reads it: a "file" that never ends. The thread stops when the
// reader closes its end (or none ever opened it) and the object goes.
#include <atomic>
#include <QByteArray>
#include <QString>
#include <thread>

class EndlessStream {
public:
    // Makes the pipe at `path` and starts the thread that writes `unit`
    // again and again once a reader opens it.
    EndlessStream(const QString &path, QByteArray unit);
    ~EndlessStream();
    EndlessStream(const EndlessStream &) = delete;
    EndlessStream &operator=(const EndlessStream &) = delete;

    bool isMade() const { return m_made; }
    // Bytes the reader has taken so far.
    qint64 written() const { return m_written.load(); }
    // The writing has ended: the reader closed its end.
    bool hasEnded() const { return m_ended.load(); }

private:
    void run();

    QByteArray m_path;
    QByteArray m_unit;
    bool m_made = false;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_ended{false};
    std::atomic<qint64> m_written{0};
    std::thread m_thread;
};
