/*
 * Supplies the data rows for tests in which something other than a regular file stands where the
 * program reads and writes a file, and makes each such thing on disk. addRows and addLoopRow fill
 * the "thing" and "reason" columns, make turns a row's "thing" into a real pipe, link, folder,
 * device link or socket, and entryAt reports what then stands at a path without following links.
 * For a pipe, make hands back a PipeWatchdog, so that a test whose code blocks opening the pipe is
 * let through.
 */
#include "NoRegularFile.h"

#include "TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

namespace NoRegularFile {

bool makeSocket(const QString &path)
{
    // The file of a local socket, as a program that listens there makes it
    // (and leaves it when it ends); made without binding one, so a path of
    // any length serves.
    return ::mknod(QFile::encodeName(path).constData(), S_IFSOCK | 0600, 0) == 0;
}

void addRows()
{
    // QTest needs the columns declared before any row, and each row gives its values in this
    // column order.
    QTest::addColumn<QString>("thing");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("named pipe") << "pipe" << "A named pipe, not a regular file";
    QTest::newRow("link to a named pipe") << "link to a pipe" << "A named pipe, not a regular file";
    QTest::newRow("folder") << "folder" << "A folder, not a regular file";
    QTest::newRow("device (a link to /dev/null)") << "device" << "A device, not a regular file";
    QTest::newRow("socket") << "socket" << "A socket, not a regular file";
    // clang-format on
}

void addLoopRow()
{
    // No columns are added here, so this must follow addRows in the same data function.
    QTest::newRow("loop of links") << "loop"
                                   << "Too many levels of symbolic links";
}

bool make(const QString &thing, const QString &path, const QString &pipe, std::unique_ptr<PipeWatchdog> &watchdog)
{
    // Returning false lets each branch end with `return failed(...)`.
    const auto failed = [&](const char *what) {
        qWarning("Could not make %s for \"%s\"", what, qPrintable(thing));
        return false;
    };
    if (thing == QLatin1String("pipe")) {
        if (!TestFiles::makePipe(path))
            return failed("the named pipe");
        watchdog = std::make_unique<PipeWatchdog>(path);
    } else if (thing == QLatin1String("link to a pipe")) {
        if (!TestFiles::makePipe(pipe) || !QFile::link(pipe, path))
            return failed("the named pipe and its link");
        // The watchdog guards the pipe at `pipe` itself, which the link at `path` leads to.
        watchdog = std::make_unique<PipeWatchdog>(pipe);
    } else if (thing == QLatin1String("folder")) {
        if (!QDir().mkpath(path))
            return failed("the folder");
    } else if (thing == QLatin1String("device")) {
        if (!QFile::link(QStringLiteral("/dev/null"), path))
            return failed("the link to the device");
    } else if (thing == QLatin1String("socket")) {
        if (!makeSocket(path))
            return failed("the socket");
    } else if (thing == QLatin1String("loop")) {
        // A link that names itself: following it fails with too many levels of links, which is the
        // row's reason.
        if (!QFile::link(path, path))
            return failed("the loop of links");
    } else {
        // A "thing" that matches no branch, such as a misspelt row, fails here instead of being
        // passed over in silence.
        return failed("a thing of no known kind");
    }
    return true;
}

QPair<mode_t, ino_t> entryAt(const QString &path)
{
    struct stat info {};
    // Masking with S_IFMT keeps only the kind bits, and lstat reports a link as a link; on failure
    // both values are 0, and a mode of 0 matches no kind.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qMakePair(info.st_mode & S_IFMT, info.st_ino)
                                                                    : qMakePair(mode_t(0), ino_t(0));
}

} // namespace NoRegularFile
