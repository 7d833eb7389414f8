#pragma once
// Folders whose writes fail as they do on a full disk and on a read-only
// disk: small memory file systems mounted in a mount namespace of the test
// process's own, so the machine's file systems are never touched. A process
// enters a namespace of its own only while it has one thread: prepare()
// runs first thing in main(). Where the system allows no namespace (a
// container without the rights), nothing is mounted and the folders are "".
#include <memory>
#include <QByteArray>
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
// Writes to the folder's "filler" (after what it holds) until its file
// system has no byte left.
void fillUp(const QString &folder);

// The rows of a save that the disk refuses, in the columns "place" (as
// RefusingDisk takes it), "existing" (the file is there before) and
// "reason" (the system's words): a read-only disk with the file there and
// without, an unchangeable file, a full disk with the file there and
// without. `noun` names the file in the rows' names ("file": "read-only
// disk, file there", "unchangeable file").
void addRefusedSaveRows(const char *noun);

// The file `fileName` in a folder whose disk refuses to save it, as `place`
// says: "read-only" in the switchable folder, "unchangeable" in the test's
// own folder, "full" in the full folder; any other place is the test's own
// folder, which refuses nothing. Going, it puts all back as it was: the
// switchable folder writable, the mark gone, the file removed from a folder
// of the mounts, the full disk full again.
class RefusingDisk {
public:
    RefusingDisk(const QString &place, const QString &ownFolder, const QString &fileName);
    ~RefusingDisk();
    RefusingDisk(const RefusingDisk &) = delete;
    RefusingDisk &operator=(const RefusingDisk &) = delete;

    // "" where the system lets the test mount no file system of its own.
    QString folder() const { return m_folder; }
    QString path() const { return m_path; }
    // Writes the file as it is before the save (on the full disk into the
    // room that its filler gives up, which is then taken again); false, with
    // a warning, when it could not be written.
    bool putFile(const QByteArray &bytes);
    enum class Refusal { Refusing, Failed, NoMarkAllowed };
    // Makes the disk refuse the save: the switchable folder read-only, or the
    // file marked unchangeable (NoMarkAllowed where the file system or the
    // test's rights allow no such mark). A full disk refuses as it is.
    Refusal refuse();

private:
    QString m_place;
    QString m_ownFolder;
    QString m_folder;
    QString m_path;
    std::unique_ptr<Unchangeable> m_unchangeable;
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
