/*
 * Makes folders whose disk refuses writes: prepare() creates a temporary base folder, enters a
 * mount namespace of the process's own and mounts four small tmpfs file systems under it. Their
 * paths sit in file-scope strings that the getters return and release() clears. RefusingDisk
 * combines those folders with setReadOnly() and Unchangeable to make one file's save fail, and
 * undoes each change it made when it goes. A mount that failed leaves its path "", which the
 * helpers take as nothing to do.
 */
#include "ScratchMounts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <QFile>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_base, g_full, g_nearlyFull, g_readOnly, g_switchable;

// setReadOnly() remounts with these same flags, because a remount sets the mount's flags anew and
// would otherwise drop them.
constexpr unsigned long CommonMountFlags = MS_NOSUID | MS_NODEV;

bool writeProcFile(const char *path, const std::string &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of our own: as root directly, otherwise inside a user
// namespace in which this user is root.
bool enterOwnNamespace()
{
    if (::geteuid() == 0)
        return ::unshare(CLONE_NEWNS) == 0;
    // Read before the unshare, because inside the new user namespace the ids stay unmapped until
    // uid_map is written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // Denying setgroups is what lets an unprivileged process write gid_map; the result of this
    // write is not checked, only the map writes decide.
    writeProcFile("/proc/self/setgroups", "deny");
    return writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// Fills the file system of a folder until it has no byte left.
void fill(const std::string &folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    char block[4096];
    std::memset(block, 'x', sizeof block);
    // n starts at 1 only to enter the loop. The loop goes on while writes take bytes and stops at
    // the first 0 or error, except an interrupted write, which is tried again.
    for (ssize_t n = 1; n > 0;) {
        n = ::write(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            n = 1;
    }
    // Tail bytes smaller than a block.
    while (::write(fd, block, 1) == 1) {
    }
    ::close(fd);
}

// Fills the file system of a folder, then gives `room` bytes back.
void fillAllBut(const std::string &folder, off_t room)
{
    fill(folder);
    // A 64 KB file system is filled completely, then its filler is cut down by `room` bytes, so
    // with NearlyFullRoom that much space is free again; a filler no larger than `room` is left
    // whole.
    struct stat filled {};
    const std::string filler = folder + "/filler";
    if (::stat(filler.c_str(), &filled) == 0 && filled.st_size > room)
        ::truncate(filler.c_str(), filled.st_size - room);
}

} // namespace

namespace ScratchMounts {

bool prepare()
{
#ifdef __linux__
    char base[] = "/tmp/tallomint-mounts-XXXXXX";
    if (!::mkdtemp(base))
        return false;
    g_base = base;
    const std::string full = g_base + "/full", nearlyFull = g_base + "/nearly-full", readOnly = g_base + "/read-only",
                      switchable = g_base + "/switchable";
    // Any failure here goes through release(), which removes the folders made so far; rmdir on a
    // folder not yet made just fails.
    if (::mkdir(full.c_str(), 0700) != 0 || ::mkdir(nearlyFull.c_str(), 0700) != 0 ||
        ::mkdir(readOnly.c_str(), 0700) != 0 || ::mkdir(switchable.c_str(), 0700) != 0 || !enterOwnNamespace() ||
        // Nothing mounted here reaches the machine's own namespace.
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        release();
        return false;
    }
    // Each mount may fail on its own: its global stays empty and the other mounts are still tried,
    // so tests can use the ones that exist.
    if (::mount("tmpfs", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0) {
        g_full = full;
        fill(full);
    }
    if (::mount("tmpfs", nearlyFull.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0) {
        g_nearlyFull = nearlyFull;
        fillAllBut(nearlyFull, NearlyFullRoom);
    }
    if (::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_RDONLY, "size=16k") == 0)
        g_readOnly = readOnly;
    if (::mount("tmpfs", switchable.c_str(), "tmpfs", CommonMountFlags, "size=64k") == 0)
        g_switchable = switchable;
    return !g_full.empty() && !g_nearlyFull.empty() && !g_readOnly.empty() && !g_switchable.empty();
#else
    return false;
#endif
}

QString fullFolder()
{
    return QString::fromStdString(g_full);
}

QString nearlyFullFolder()
{
    return QString::fromStdString(g_nearlyFull);
}

QString readOnlyFolder()
{
    return QString::fromStdString(g_readOnly);
}

QString switchableFolder()
{
    return QString::fromStdString(g_switchable);
}

bool setReadOnly(bool readOnly)
{
    if (g_switchable.empty())
        return false;
    unsigned long flags = MS_REMOUNT | CommonMountFlags;
    if (readOnly)
        flags |= MS_RDONLY;
    return ::mount(nullptr, g_switchable.c_str(), nullptr, flags, nullptr) == 0;
}

Unchangeable::Unchangeable(const QString &path) : m_path(path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    int flags = 0;
    // The immutable flag is added to the flags the file already has. m_marked is true only when
    // the kernel accepted the new set, and only then does the destructor take the flag off again.
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        m_marked = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
}

Unchangeable::~Unchangeable()
{
    if (!m_marked)
        return;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
}

void fillUp(const QString &folder)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(1024, 'x');
    // Each write is flushed at once so that a refused write ends this loop instead of waiting in
    // QFile's buffer; the single bytes then take up what is left under a kilobyte.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
}

void addRefusedSaveRows(const char *noun)
{
    // No unchangeable row lacks the file, since Unchangeable can only mark a file that already
    // exists.
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("reason");
    const auto name = [noun](const char *pattern) { return QString::asprintf(pattern, noun).toUtf8(); };
    // clang-format off
    QTest::newRow(name("read-only disk, %s there")) << "read-only" << true << "Read-only file system";
    QTest::newRow(name("read-only disk, no %s yet")) << "read-only" << false << "Read-only file system";
    QTest::newRow(name("unchangeable %s")) << "unchangeable" << true << "Operation not permitted";
    QTest::newRow(name("full disk, %s there")) << "full" << true << "No space left on device";
    QTest::newRow(name("full disk, no %s yet")) << "full" << false << "No space left on device";
    // clang-format on
}

RefusingDisk::RefusingDisk(const QString &place, const QString &ownFolder, const QString &fileName)
    : m_place(place), m_ownFolder(ownFolder), m_folder(ownFolder)
{
    // The read-only place uses the switchable folder because the file must be put there while that
    // folder is still writable. When the needed mount is missing, m_folder and m_path stay empty.
    if (place == QLatin1String("read-only"))
        m_folder = switchableFolder();
    else if (place == QLatin1String("full"))
        m_folder = fullFolder();
    if (!m_folder.isEmpty())
        m_path = m_folder + QLatin1Char('/') + fileName;
}

RefusingDisk::~RefusingDisk()
{
    if (m_folder.isEmpty())
        return;
    // The disk is made writable and the mark dropped before the removal, since either would refuse
    // it; a file in the test's own folder is left for the test.
    if (m_place == QLatin1String("read-only"))
        setReadOnly(false);
    m_unchangeable.reset();
    if (m_folder != m_ownFolder)
        QFile::remove(m_path);
    if (m_place == QLatin1String("full"))
        fillUp(m_folder); // full again for whatever comes next
}

bool RefusingDisk::putFile(const QByteArray &bytes)
{
    const bool full = m_place == QLatin1String("full");
    // On the full disk the filler is deleted to make room, then the file is written, and fillUp()
    // takes the free space back, so the disk ends full with the file on it.
    if (full && !QFile::remove(m_folder + QStringLiteral("/filler"))) {
        qWarning("Could not make room on the full disk");
        return false;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qWarning("Could not write \"%s\"", qPrintable(m_path));
        return false;
    }
    file.close();
    if (full)
        fillUp(m_folder);
    return true;
}

RefusingDisk::Refusal RefusingDisk::refuse()
{
    if (m_place == QLatin1String("unchangeable")) {
        m_unchangeable = std::make_unique<Unchangeable>(m_path);
        if (!m_unchangeable->isMarked())
            return Refusal::NoMarkAllowed;
    }
    if (m_place == QLatin1String("read-only") && !setReadOnly(true))
        return Refusal::Failed;
    return Refusal::Refusing;
}

void release()
{
    if (g_base.empty())
        return;
    // MNT_DETACH unmounts even while files there are still open. Each path is cleared so the
    // getters return "" afterwards, and clearing g_base makes a second call return at once.
    for (std::string *mounted : {&g_full, &g_nearlyFull, &g_readOnly, &g_switchable}) {
        if (!mounted->empty())
            ::umount2(mounted->c_str(), MNT_DETACH);
        mounted->clear();
    }
    ::rmdir((g_base + "/full").c_str());
    ::rmdir((g_base + "/nearly-full").c_str());
    ::rmdir((g_base + "/read-only").c_str());
    ::rmdir((g_base + "/switchable").c_str());
    ::rmdir(g_base.c_str());
    g_base.clear();
}

} // namespace ScratchMounts
