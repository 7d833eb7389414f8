#pragma once
// Folders whose writes fail as they do on a full disk and on a read-only
// disk: small memory file systems mounted in a mount namespace of the test
// process's own, so the machine's file systems are never touched. A process
// enters a namespace of its own only while it has one thread: prepare()
// runs first thing in main(). Where the system allows no namespace (a
// container without the rights), nothing is mounted and the folders are "".
#include <QString>
#include <QTest>

namespace ScratchMounts {
// Makes the mounts; true when both were made.
bool prepare();
// A folder on a file system with no space left.
QString fullFolder();
// A folder on a file system with a few KB left (NearlyFullRoom bytes):
// a file larger than that fails part way through its writing.
QString nearlyFullFolder();
constexpr int NearlyFullRoom = 8192;
// A folder on a file system mounted read-only.
QString readOnlyFolder();
// Takes the mounts down and removes their folders (before the program ends).
void release();

// The main() of a test program that uses the mounts: prepare() before the
// application (and its threads) exists, the tests with an application of
// type App, release() once it is gone. `skipped` says what cannot be tested
// where the system mounts nothing.
template <typename App, typename Test>
int runTests(int argc, char *argv[], const char *skipped)
{
    const bool mounted = prepare();
    int result = 0;
    {
        App app(argc, argv);
        if (!mounted)
            qInfo("No file system of the test's own: %s", skipped);
        Test test;
        result = QTest::qExec(&test, argc, argv);
    }
    release();
    return result;
}
} // namespace ScratchMounts
