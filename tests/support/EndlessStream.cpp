#include "EndlessStream.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

EndlessStream::EndlessStream(const QString &path, QByteArray unit) : m_path(path.toLocal8Bit()), m_unit(unit)
{
    // A write to a pipe whose reader has gone fails with EPIPE instead of
    // ending the test program.
    std::signal(SIGPIPE, SIG_IGN);
    ::unlink(m_path.constData());
    m_made = ::mkfifo(m_path.constData(), 0600) == 0;
    if (m_made)
        m_thread = std::thread([this] { run(); });
}

EndlessStream::~EndlessStream()
{
    m_stop = true;
    if (m_thread.joinable()) {
        // A writer still waiting for a reader is let through; it then finds
        // none and ends.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        m_thread.join();
    }
    ::unlink(m_path.constData());
}

void EndlessStream::run()
{
    const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        QByteArray block;
        while (block.size() < 65536)
            block += m_unit;
        while (!m_stop.load()) {
            const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the reader has gone (EPIPE)
            m_written += n;
        }
        ::close(fd);
    }
    m_ended = true;
}
