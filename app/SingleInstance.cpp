#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

// A message: "TMN1", the length of the rest (4 bytes, most significant
// first), then the command, a zero byte and the path, in UTF-8.
namespace {
const QByteArray Magic("TMN1");
const int HeaderSize = 8;
const quint32 MaxMessage = 64 * 1024; // a path, and room to spare
const QByteArray OpenCommand("open");
const QByteArray ShowCommand("show");

QByteArray message(const QByteArray &command, const QString &path)
{
    const QByteArray body = command + '\0' + path.toUtf8();
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), length.data());
    return Magic + length + body;
}
} // namespace

SingleInstance::SingleInstance(const QString &serverName, QObject *parent) : QObject(parent), m_name(serverName) {}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
}

QString SingleInstance::serverNameFor(const QString &settingsFolder)
{
    const QString folder = QDir::cleanPath(QFileInfo(settingsFolder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("tallomint-") + QString::fromLatin1(hash);
    // The runtime folder belongs to the user alone; without one, Qt puts the
    // socket in the temporary folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool SingleInstance::handOver(const QString &serverName, const QString &document, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray bytes = document.isEmpty() ? message(ShowCommand, QString())
                                                : message(OpenCommand, QFileInfo(document).absoluteFilePath());
    if (socket.write(bytes) != bytes.size())
        return false;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    // What was written stays readable for the program after we have gone.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    if (!m_server) {
        // No socket options: with them Qt renames its socket over one that
        // exists, taking the name from a program that listens on it. The
        // runtime folder, the user's alone, keeps others out.
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                read(socket); // what came with the connection
            }
        });
    }
    if (m_server->listen(m_name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A running program answers; a socket that a crashed run left does not.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(1000)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void SingleInstance::read(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < HeaderSize)
        return; // the rest comes later
    const QByteArray header = socket->peek(HeaderSize);
    const quint32 length = qFromBigEndian<quint32>(header.constData() + 4);
    if (!header.startsWith(Magic) || length > MaxMessage) {
        socket->abort(); // not one of ours
        return;
    }
    if (socket->bytesAvailable() < HeaderSize + qint64(length))
        return;
    const QByteArray body = socket->read(HeaderSize + length).mid(HeaderSize);
    socket->disconnectFromServer();
    const qsizetype zero = body.indexOf('\0');
    const QByteArray command = body.left(zero);
    const QString path = zero < 0 ? QString() : QString::fromUtf8(body.mid(zero + 1));
    if (command == OpenCommand && QFileInfo(path).isAbsolute())
        emit documentReceived(path);
    else if (command == ShowCommand)
        emit activationRequested();
}
