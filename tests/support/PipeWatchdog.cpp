#include "PipeWatchdog.h"

#include <chrono>
#include <fcntl.h>
#include <QFile>
#include <unistd.h>

PipeWatchdog::PipeWatchdog(const QString &pipe, int patienceMs) : m_path(QFile::encodeName(pipe))
{
    m_thread = std::thread([this, patienceMs] { run(patienceMs); });
}

PipeWatchdog::~PipeWatchdog()
{
    letGo();
}

void PipeWatchdog::letGo()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PipeWatchdog::run(int patienceMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_changed.wait_for(lock, std::chrono::milliseconds(patienceMs), [this] { return m_released; }))
        return;
    // Past the patience: whoever waits on the pipe now is let through, until
    // the test lets go. (A writing end opened without blocking succeeds only
    // while a reader has the pipe open.)
    while (!m_released) {
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_held = true;
            ::close(fd);
        }
        m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_released; });
    }
}
