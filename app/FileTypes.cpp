#include "app/FileTypes.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {
// Descriptions only: main() may end the program without destroying them,
// as every static object (see app/Module1.h).
std::unique_ptr<FileType> pRDB, pCSV, pHTML, pTXT, pXML, pPng, pJpeg, pBmp;

std::unique_ptr<FileType> makeType(const char *name, const char *extensions, const char *macType,
                                   const char *macCreator, const char *uti, const char *conformsTo)
{
    auto type = std::make_unique<FileType>();
    type->displayName = QString::fromUtf8(name);
    type->extensions = QString::fromUtf8(extensions);
    type->macType = QString::fromUtf8(macType);
    type->macCreator = QString::fromUtf8(macCreator);
    type->imported = true;
    type->conformsTo = QString::fromUtf8(conformsTo);
    type->uti = QString::fromUtf8(uti);
    return type;
}
} // namespace

QStringList FileType::extensionList() const
{
    return extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool FileType::matches(const QString &path) const
{
    const QString name = QFileInfo(path).fileName();
    for (const QString &ext : extensionList()) {
        if (name.endsWith(ext, Qt::CaseInsensitive) && name.size() > ext.size())
            return true;
    }
    return false;
}

QString FileType::withExtension(const QString &path) const
{
    const QStringList list = extensionList();
    if (path.isEmpty() || list.isEmpty() || matches(path))
        return path;
    return path + list.first();
}

QString FileType::qtFilter() const
{
    QStringList patterns;
    for (const QString &ext : extensionList())
        patterns << QLatin1Char('*') + ext;
    return displayName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

namespace FileTypes {

void _Initialize()
{
    pRDB = makeType("Tallomint Coin DB", ".rdb2", "", "", "", "");
    pCSV = makeType("CSV", ".csv", "", "", "", "");
    pHTML = makeType("HTML", ".html", "HTML", "", "", "");
    pTXT = makeType("TXT", ".txt", "text", "", "", "");
    pXML = makeType("XML", ".xml", "text", "", "", "");
    pPng = makeType("image/png", ".png", "PNGf", "ogle", "public.png", "public.image");
    pJpeg = makeType("image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw", "public.jpeg", "public.image");
    pBmp = makeType("image/x-bmp", ".bmp", "BMPf", "ogle", "com.microsoft.bmp", "");
}

const FileType *RDB()
{
    return pRDB.get();
}
const FileType *CSV()
{
    return pCSV.get();
}
const FileType *HTML()
{
    return pHTML.get();
}
const FileType *TXT()
{
    return pTXT.get();
}
const FileType *XML()
{
    return pXML.get();
}
const FileType *Png()
{
    return pPng.get();
}
const FileType *Jpeg()
{
    return pJpeg.get();
}
const FileType *Bmp()
{
    return pBmp.get();
}

QList<const FileType *> all()
{
    QList<const FileType *> types;
    for (const FileType *t : {RDB(), CSV(), HTML(), TXT(), XML(), Png(), Jpeg(), Bmp()})
        if (t)
            types << t;
    return types;
}

QString typeOf(const QString &path)
{
    for (const FileType *t : all())
        if (t->matches(path))
            return t->displayName;
    return QString();
}

QString qtFilter(const QString &typeNames)
{
    QStringList parts;
    QStringList patterns;
    const QStringList names = typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        for (const FileType *t : all()) {
            if (t->displayName.compare(name, Qt::CaseInsensitive) == 0) {
                parts << t->qtFilter();
                for (const QString &ext : t->extensionList())
                    patterns << QLatin1Char('*') + ext;
            }
        }
    }
    // Several types are offered together in one entry first.
    if (parts.size() > 1)
        parts.prepend(names.join(QLatin1Char('/')) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')'));
    return parts.join(QStringLiteral(";;"));
}

QString failureMessage(const QString &message, const QString &path, const QString &reason)
{
    if (path.isEmpty())
        return message;
    QString second = QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
    if (!reason.isEmpty())
        second += QStringLiteral(": ") + reason;
    return message + QLatin1Char('\n') + second;
}

QString systemReason(int systemError)
{
    return QString::fromStdString(std::generic_category().message(systemError));
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("A named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("A device, not a regular file");
    if (S_ISDIR(mode))
        return QStringLiteral("A folder, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("A socket, not a regular file");
    return QStringLiteral("Not a regular file");
}

QString saveTargetRefusal(const QString &path)
{
    // stat() follows links to their end, as the writing does.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return kindOf(info.st_mode);
        // A file that may not be changed (its file system mounted read-only,
        // the file marked unchangeable, or no right to write it) may not be
        // replaced either: the system's own words say why.
        return ::access(name.constData(), W_OK) == 0 ? QString() : systemReason(errno);
    }
    const int error = errno;
    // A loop of links leads to no file: QSaveFile would replace the link
    // itself. Anything else (nothing there yet, a link to a file still to be
    // made, a folder that is missing or closed) is left to the writing,
    // which makes the file or says why it cannot.
    return error == ELOOP ? systemReason(error) : QString();
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : outcome(other.outcome), fd(std::exchange(other.fd, -1)), size(other.size), error(other.error),
      reason(std::move(other.reason))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        outcome = other.outcome;
        fd = std::exchange(other.fd, -1);
        size = other.size;
        error = other.error;
        reason = std::move(other.reason);
    }
    return *this;
}

RegularFile::~RegularFile()
{
    if (fd >= 0)
        ::close(fd);
}

RegularFile openRegularFile(const QString &path)
{
    RegularFile file;
    const QByteArray name = QFile::encodeName(path);
    // What is there is looked at before it is opened: opening a socket fails
    // (ENXIO) before it could be named. What stat() cannot look at is left
    // to open(), which says why.
    struct stat kind {};
    if (::stat(name.constData(), &kind) == 0 && !S_ISREG(kind.st_mode)) {
        file.outcome = RegularFile::Outcome::NotRegular;
        file.reason = kindOf(kind.st_mode);
        return file;
    }
    // Looked at again once open: something else may have been put there since.
    file.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        file.outcome = RegularFile::Outcome::CannotOpen;
        file.error = errno;
        return file;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        file.outcome = RegularFile::Outcome::Failed;
        file.error = errno;
        return file;
    }
    file.size = qint64(info.st_size);
    if (!S_ISREG(info.st_mode)) {
        file.outcome = RegularFile::Outcome::NotRegular;
        file.reason = kindOf(info.st_mode);
        return file;
    }
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        file.outcome = RegularFile::Outcome::Failed;
        file.error = errno;
        return file;
    }
    file.outcome = RegularFile::Outcome::Open;
    return file;
}

bool readUntilFull(int fd, char *buffer, qint64 capacity, qint64 &got)
{
    while (got < capacity) {
        const ssize_t n = ::read(fd, buffer + got, size_t(capacity - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += n;
    }
    return true;
}

FileRead readRegularFile(const QString &path)
{
    FileRead result;
    const RegularFile file = openRegularFile(path);
    switch (file.outcome) {
    case RegularFile::Outcome::CannotOpen:
        if (file.error == ENOENT || file.error == ENOTDIR) {
            result.outcome = FileRead::Outcome::Missing;
        } else {
            // A loop of links leads to no file at all.
            result.outcome = file.error == ELOOP ? FileRead::Outcome::NotRegular : FileRead::Outcome::Failed;
            result.reason = systemReason(file.error);
        }
        return result;
    case RegularFile::Outcome::NotRegular:
        result.outcome = FileRead::Outcome::NotRegular;
        result.reason = file.reason;
        return result;
    case RegularFile::Outcome::Failed:
        result.outcome = FileRead::Outcome::Failed;
        result.reason = systemReason(file.error);
        return result;
    case RegularFile::Outcome::Open:
        break;
    }
    // The size is only where the reading starts: a file that grew since, or
    // one whose size tells nothing (as some system files), is read to its
    // end, the buffer doubled each time it is filled.
    qint64 got = 0;
    result.bytes.resize(qMax<qint64>(file.size, 0) + 1);
    for (;;) {
        if (!readUntilFull(file.fd, result.bytes.data(), result.bytes.size(), got)) {
            result.outcome = FileRead::Outcome::Failed;
            result.reason = systemReason(errno);
            result.bytes.clear();
            return result;
        }
        if (got < result.bytes.size())
            break;
        result.bytes.resize(result.bytes.size() * 2);
    }
    result.outcome = FileRead::Outcome::Read;
    result.bytes.resize(got);
    return result;
}

SavingFile::SavingFile(const QString &path) : QSaveFile(path) {}

bool SavingFile::open(OpenMode mode)
{
    const QString refusal = saveTargetRefusal(fileName());
    if (!refusal.isEmpty()) {
        m_reason = refusal;
        setErrorString(refusal);
        return false;
    }
    return QSaveFile::open(mode);
}

qint64 SavingFile::writeData(const char *data, qint64 len)
{
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, len);
    if (written != len) {
        noteFailure(errno);
        m_writeFailed = true;
    }
    return written;
}

bool SavingFile::commitWhole()
{
    if (m_writeFailed)
        return false;
    errno = 0;
    if (!flush()) {
        noteFailure(errno);
        m_writeFailed = true;
        return false;
    }
    errno = 0;
    if (!commit()) {
        noteFailure(errno);
        return false;
    }
    return true;
}

void SavingFile::noteFailure(int systemError)
{
    if (!m_reason.isEmpty())
        return;
    // The system's own text, as QFileDevice gives it where it keeps one.
    m_reason = systemError != 0 ? systemReason(systemError) : errorString();
}

QString SavingFile::failureReason() const
{
    return m_reason.isEmpty() ? errorString() : m_reason;
}

bool saveWhole(const QString &path, const QByteArray &bytes, QString *reason)
{
    return saveWhole(path, QList<QByteArray>{bytes}, reason);
}

bool saveWhole(const QString &path, const QList<QByteArray> &pieces, QString *reason)
{
    if (path.isEmpty())
        return false;
    SavingFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    for (const QByteArray &piece : pieces)
        ok = ok && file.write(piece) == piece.size();
    ok = ok && file.commitWhole();
    if (!ok) {
        if (reason)
            *reason = file.failureReason();
        file.cancelWriting();
    }
    return ok;
}

} // namespace FileTypes
