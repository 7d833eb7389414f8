#pragma once
// The program's file types: its coin database, the text formats of its
// exports and imports, and the picture formats. Dialogs are filtered by
// display names ("CSV;TXT").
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
// writes there: "" when it may be (nothing is there yet, a regular file, or
// a link to either: the link is followed, as SavingFile follows it, and
// kept), else what is there ("A named pipe, not a regular file"; a loop of
// links gives the system's reason). Nothing is opened, so a named pipe
// never holds the caller.
QString saveTargetRefusal(const QString &path);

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
