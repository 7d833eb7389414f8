#pragma once
// What may stand in the place of a file that the program reads and writes
// (the settings file, the personal word list) and is no regular file: a
// named pipe, a link to one, a folder, a device, a socket, a loop of links.
// The tests of each such file take these rows and make these things alike.
#include "PipeWatchdog.h"

#include <memory>
#include <QPair>
#include <QString>
#include <sys/types.h>

namespace NoRegularFile {
// The columns "thing" (what stands in the file's place) and "reason" (what
// the program says it is), and a row for each of: a named pipe, a link to a
// named pipe, a folder, a device (a link to /dev/null), a socket.
void addRows();
// A row for a loop of links (a link to itself), in the same columns.
void addLoopRow();
// Makes the file of a local socket at `path` (no program listens there);
// false when it cannot be made.
bool makeSocket(const QString &path);
// Makes the `thing` of a row at `path`; the pipe a link leads to is made at
// `pipe`. For a pipe, and a link to one, `watchdog` then guards the pipe.
// False, with a warning that says what, when it could not be made.
bool make(const QString &thing, const QString &path, const QString &pipe, std::unique_ptr<PipeWatchdog> &watchdog);
// What stands at a path, its link not followed: kind and inode (zeros when
// nothing is there).
QPair<mode_t, ino_t> entryAt(const QString &path);
} // namespace NoRegularFile
