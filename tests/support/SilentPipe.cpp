#include "SilentPipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The names in a folder of /proc (descriptors, threads), "." and ".." left out.
std::vector<std::string> entriesOf(const char *folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder);
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    return names;
}

} // namespace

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

bool SilentPipe::readerWaitsInRead() const
{
    struct stat fifo {};
    if (!m_made || ::stat(m_path.constData(), &fifo) != 0)
        return false;
    // The descriptors of this process open on the pipe (the writer's among them).
    std::vector<long> descriptors;
    for (const std::string &name : entriesOf("/proc/self/fd")) {
        struct stat opened {};
        if (::stat(("/proc/self/fd/" + name).c_str(), &opened) == 0 && opened.st_dev == fifo.st_dev &&
            opened.st_ino == fifo.st_ino)
            descriptors.push_back(std::stol(name));
    }
    // A thread in a read of one of them: "<call number> <first argument> ..."
    // while it waits in a call, "running" when it is not in one.
    for (const std::string &thread : entriesOf("/proc/self/task")) {
        std::ifstream record("/proc/self/task/" + thread + "/syscall");
        long call = -1;
        unsigned long first = 0;
        if (!(record >> call >> std::hex >> first) || call != SYS_read)
            continue;
        for (const long descriptor : descriptors)
            if (first == static_cast<unsigned long>(descriptor))
                return true;
    }
    return false;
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
