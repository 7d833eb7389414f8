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
// Makes the mounts; true when all of them were made.
bool prepare();
// A folder on a file system with no space left.
QString fullFolder();
// A folder on a file system with a few KB left (NearlyFullRoom bytes):
// a file larger than that fails part way through its writing.
QString nearlyFullFolder();
constexpr int NearlyFullRoom = 8192;
// A folder on a file system mounted read-only.
QString readOnlyFolder();
// A folder on a small file system of its own that the test may make
// read-only once it has put its files there (setReadOnly), and writable
// again. Writable while no test has asked otherwise.
QString switchableFolder();
// Mounts the switchable folder's file system again, read-only or writable;
// false when that could not be done.
bool setReadOnly(bool readOnly);

// Marks a file unchangeable (the immutable attribute: no write, rename or
// removal, not even by root) for as long as the object lives. isMarked() is
// false where the file system or the test's rights allow no such mark.
class Unchangeable {
public:
    explicit Unchangeable(const QString &path);
    ~Unchangeable();
    Unchangeable(const Unchangeable &) = delete;
    Unchangeable &operator=(const Unchangeable &) = delete;
    bool isMarked() const { return m_marked; }

private:
    QString m_path;
    bool m_marked = false;
};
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
