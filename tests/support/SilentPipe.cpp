#include "SilentPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

SilentPipe::SilentPipe(const QString &path) : m_path(path.toLocal8Bit())
{
    ::unlink(m_path.constData());
    m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this] { run(); });
}

SilentPipe::~SilentPipe()
{
    release();
    if (m_thread.joinable()) {
        // A writer still waiting for a reader is let through; it then sees
        // the release and closes its end.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (fd >= 0)
            ::close(fd);
    }
    ::unlink(m_path.constData());
}

void SilentPipe::release()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

void SilentPipe::run()
{
    // Waits here until a reader opens the pipe.
    const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    m_opened = true;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
    }
    ::close(fd);
}
