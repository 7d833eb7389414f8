#pragma once
// One program per user: the first start listens on a local socket named
// after its settings folder; a later start hands its document (or only the
// wish to see the program) to it and ends.
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &serverName, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket of the program that keeps its settings in that folder: in
    // the user's runtime folder when there is one, named after the folder.
    static QString serverNameFor(const QString &settingsFolder);

    // A later start: hands the document ("" only asks the running program
    // to come to the front) to the program listening under that name.
    // True when one took it; false when none listens.
    static bool handOver(const QString &serverName, const QString &document, int timeoutMs = 3000);

    // The first start: listens for later starts, in place of a socket that a
    // crashed run left behind. False when another program listens already
    // or the socket cannot be made.
    bool listen();
    bool isListening() const;
    QString serverName() const { return m_name; }

signals:
    // An absolute path handed over by a later start.
    void documentReceived(const QString &path);
    // A later start without a document.
    void activationRequested();

private:
    void read(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};
