#pragma once
// The program's files: their types (the coin database, the text formats of
// the exports and imports, the picture formats; dialogs are filtered by
// display names, "CSV;TXT"), and how the program reads and writes them. A
// file is read only when it is a regular file (openRegularFile,
// readRegularFile), written whole beside its place and then put there
// (SavingFile, saveWhole) only over a regular file (saveTargetRefusal), and
// a failure is told with the file and the system's words (failureMessage,
// kindOf).
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <sys/types.h>

struct FileType {
    QString displayName;
    QString extensions; // ".jfif;.jpe;.jpeg;.jpg"
    QString macType;
    QString macCreator;
    QString mimeType;
    QString uti;
    QString conformsTo;
    bool imported = false;

    QStringList extensionList() const;
    bool matches(const QString &path) const;
    // The path with the type's first extension added when its name has
    // none of the type's extensions ("coins" gives "coins.rdb2"); "" stays "".
    QString withExtension(const QString &path) const;
    // "Tallomint Coin DB (*.rdb2)"
    QString qtFilter() const;
    operator QString() const { return displayName; }
};

namespace FileTypes {
void _Initialize();
const FileType *RDB();
const FileType *CSV();
const FileType *HTML();
const FileType *TXT();
const FileType *XML();
const FileType *Png();
const FileType *Jpeg();
const FileType *Bmp();

// All registered types, in the order of registration.
QList<const FileType *> all();
// The display name of the registered type a file belongs to, or "".
QString typeOf(const QString &path);
// The Qt dialog filter for display names joined by ";".
QString qtFilter(const QString &typeNames);

// A failed file operation as the user is told it: the program's own
// message, then on a second line the file and the system's reason
// ("No space left on device"); the message alone when no file is known.
QString failureMessage(const QString &message, const QString &path, const QString &reason);
// The system's own text for an error number (errno): "No space left on device".
QString systemReason(int systemError);

// What a file that is not a regular one is, as the user is told it, by its
// mode (st_mode): "A named pipe, not a regular file".
QString kindOf(mode_t mode);
// Why what is at `path` may not be replaced by a file that the program
// writes there: "" when it may be (nothing is there yet, a regular file that
// may be written, or a link to either: the link is followed, as SavingFile
// follows it, and kept), else what is there ("A named pipe, not a regular
// file"), or the system's reason why the file may not be written
// ("Read-only file system", "Operation not permitted" for a file marked
// unchangeable) or why no file is there (a loop of links). Nothing is
// opened, so a named pipe never holds the caller.
QString saveTargetRefusal(const QString &path);

// A file opened for reading only when it is a regular file: openRegularFile()
// looks at what is at the path first, so that what is no regular file is
// named unopened (a socket cannot be opened at all). It then opens the file
// without blocking (O_NONBLOCK: opening a named pipe would otherwise wait for
// a writer; O_NOCTTY: a terminal named there never becomes the program's
// own), looks at it again before anything is read (something else may have
// been put there between), and only then lets it be read as any other file,
// blocking (a file system that heeded O_NONBLOCK might otherwise fail a read
// with EAGAIN). So a named pipe never holds the caller (opening one waits for
// a writer, reading one for its data) and a device is never read. Its
// descriptor is closed when it goes.
class RegularFile {
public:
    // Open: `fd` may be read, `size` is what the file's size was told;
    // CannotOpen: open() failed; NotRegular: something other than a regular
    // file, `reason` as kindOf words it; Failed: it was opened but could not
    // be looked at or made blocking. CannotOpen and Failed keep the system's
    // error number in `error`, for the caller to word.
    enum class Outcome { Open, CannotOpen, NotRegular, Failed };

    RegularFile() = default;
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;
    ~RegularFile();

    Outcome outcome = Outcome::CannotOpen;
    int fd = -1;
    qint64 size = 0;
    int error = 0;
    QString reason;
};
RegularFile openRegularFile(const QString &path);

// Reads from `fd` into buffer[got, capacity) until it is full or the file
// ends (`got` is then short of `capacity`), reading again where a signal cut
// a read short (EINTR); `got` counts what was read. False on an error, with
// errno as the read left it.
bool readUntilFull(int fd, char *buffer, qint64 capacity, qint64 &got);

// What reading a file whole found: its bytes (Read); nothing at the path
// (Missing: no such file, or a folder on the way that is a file); something
// other than a regular file (NotRegular, `reason` as kindOf words it, or the
// system's reason for a loop of links); or a file that could not be read
// (Failed, with the system's reason).
struct FileRead {
    enum class Outcome { Read, Missing, NotRegular, Failed };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    QString reason;
};
// Reads the file at `path` (links followed) only when it is a regular file,
// as the save doors write only one (openRegularFile).
FileRead readRegularFile(const QString &path);

// What an export says when its file could not be made or written.
inline const QString CreateFileFailed = QStringLiteral("Error creating file.");

// A file written whole through QSaveFile that keeps the system's reason of
// a failed write. A write that the disk takes only in part leaves
// QFileDevice without a reason of its own ("Unknown error"); the reason
// (errno) is taken here right where the write fails. Only a regular file
// is ever replaced: open() refuses any other target (saveTargetRefusal).
class SavingFile : public QSaveFile {
public:
    explicit SavingFile(const QString &path);
    // Opens the file aside for writing; false, with the reason, when the
    // target may not be replaced or the file cannot be made.
    bool open(OpenMode mode) override;
    // Writes what is still buffered, then puts the file in its place (so
    // that a disk that fills up fails the commit: QSaveFile::commit alone
    // overlooks a failure of that last write and puts a short file in
    // place); false when that or any earlier write failed (the file is then
    // not put in place).
    bool commitWhole();
    // Why the file could not be opened, written or put in place: the
    // system's text ("No space left on device").
    QString failureReason() const;

protected:
    qint64 writeData(const char *data, qint64 len) override;

private:
    // Keeps the reason of the failure that just happened (the first one).
    void noteFailure(int systemError);

    QString m_reason;
    bool m_writeFailed = false;
};

// Writes the bytes as the whole new content of the file: written beside it
// and put in its place only when complete, so an existing file is never
// replaced by a part of one. False when it cannot be (an empty path
// included), with the system's reason in `reason` when given.
bool saveWhole(const QString &path, const QByteArray &bytes, QString *reason = nullptr);
// The same for content in pieces, written one after another.
bool saveWhole(const QString &path, const QList<QByteArray> &pieces, QString *reason = nullptr);
} // namespace FileTypes
