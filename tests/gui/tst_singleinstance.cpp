// One program per user: the socket a first start listens on, and what a
// later start hands over through it. Both ends run in this process; the
// later start runs on a thread of its own, as another program would.
#include "app/SingleInstance.h"

#include "TestDatabases.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {
// A later start, run beside the event loop of this one.
bool laterStart(const QString &name, const QString &document)
{
    bool taken = false;
    // The lambda writes taken by reference; join returns only after handOver has returned, so
    // taken is read after the thread's write. Signals of a listening end in this process arrive
    // later, while QTRY_COMPARE runs the event loop.
    std::thread start([&] { taken = SingleInstance::handOver(name, document); });
    start.join();
    return taken;
}

// The socket file of a run that crashed: bound, never listened on, left behind.
bool makeStaleSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // The address was zero-filled, so requiring the path to be strictly shorter than sun_path
    // leaves at least one zero byte to end it.
    if (size_t(bytes.size()) >= sizeof(address.sun_path)) {
        ::close(fd);
        return false;
    }
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    // bind alone creates the socket file; closing without listen leaves a file that refuses every
    // connection.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();

    void nameFollowsTheSettingsFolder();
    void nobodyListening();
    void laterStartHandsOver_data();
    void laterStartHandsOver();
    void secondListenerKeepsTheFirstsSocket();
    void socketOfACrashedRunIsReplaced();
    void foreignBytesAreDropped_data();
    void foreignBytesAreDropped();
    void closingRemovesTheSocket();

private:
    // Inside the test's own short temporary folder rather than the runtime folder, and removed
    // with it after each test.
    QString name() const { return m_dir->filePath(QStringLiteral("tallomint-test")); }
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSingleInstance::init()
{
    // init runs before every test function, so each gets fresh folders and a fresh socket folder.
    m_folders = std::make_unique<TestFolders>();
    // A short folder of its own: socket paths are limited to about 100 bytes.
    m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/tmsi-XXXXXX"));
    QVERIFY(m_dir->isValid());
}

void TestSingleInstance::nameFollowsTheSettingsFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("data/Tallomint"));
    const QString name = SingleInstance::serverNameFor(folder);
    // Names are computed from the cleaned folder path: a trailing slash and an "x/.." detour give
    // the same name, while a different folder or different letter case gives another.
    QCOMPARE(SingleInstance::serverNameFor(folder + QStringLiteral("/")), name);
    QCOMPARE(SingleInstance::serverNameFor(m_dir->filePath(QStringLiteral("data/x/../Tallomint"))), name);
    QVERIFY(SingleInstance::serverNameFor(m_dir->filePath(QStringLiteral("other/Tallomint"))) != name);
    QVERIFY(SingleInstance::serverNameFor(folder.toUpper()) != name);
    // In the user's runtime folder, short enough for a socket's path.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), m_folders->runtime());
    QVERIFY(name.startsWith(m_folders->runtime() + QStringLiteral("/tallomint-")));
    // The name must fit in a Unix socket address, whose path field holds roughly a hundred bytes.
    QVERIFY(name.toUtf8().size() < 100);
}

void TestSingleInstance::nobodyListening()
{
    QVERIFY(!laterStart(name(), QStringLiteral("/coins/a.rdb2")));
    QVERIFY(!laterStart(name(), QString()));
    // A failed hand-over leaves no socket file behind.
    QVERIFY(!QFileInfo::exists(name()));
}

void TestSingleInstance::laterStartHandsOver_data()
{
    QTest::addColumn<QString>("document"); // "" asks for the window only
    QTest::addColumn<QString>("received"); // "" none; %1 stands for the current folder
    // clang-format off
    QTest::newRow("absolute path") << "/home/ann/coins.rdb2" << "/home/ann/coins.rdb2";
    QTest::newRow("blanks and letters beyond ASCII") << QString::fromUtf8("/home/jörg/Meine Münzen.rdb2") << QString::fromUtf8("/home/jörg/Meine Münzen.rdb2");
    QTest::newRow("relative path: from the later start's folder") << "coins.rdb2" << "%1/coins.rdb2";
    QTest::newRow("no document") << "" << "";
    // clang-format on
}

void TestSingleInstance::laterStartHandsOver()
{
    QFETCH(QString, document);
    QFETCH(QString, received);
    // Both threads share the process's working folder, so a relative "coins.rdb2" handed over
    // becomes the current folder plus "/coins.rdb2".
    received.replace(QStringLiteral("%1"), QDir::currentPath());
    SingleInstance first(name());
    QVERIFY(first.listen());
    QVERIFY(first.isListening());
    QSignalSpy documents(&first, &SingleInstance::documentReceived);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    // With an empty document the first end hears an activation request, and no document.
    QVERIFY(laterStart(name(), document));
    if (received.isEmpty()) {
        QTRY_COMPARE(activations.size(), 1);
        QCOMPARE(documents.size(), 0);
    } else {
        QTRY_COMPARE(documents.size(), 1);
        QCOMPARE(documents.first().first().toString(), received);
        QCOMPARE(activations.size(), 0);
    }
    // Each later start is heard, one message each.
    QVERIFY(laterStart(name(), QStringLiteral("/b.rdb2")));
    QVERIFY(laterStart(name(), QStringLiteral("/c.rdb2")));
    // The two later paths add to whatever the first hand-over gave: for the "no document" row 0 +
    // 2 = 2, for any other row 1 + 2 = 3.
    QTRY_COMPARE(documents.size(), received.isEmpty() ? 2 : 3);
    QCOMPARE(documents.last().first().toString(), QStringLiteral("/c.rdb2"));
}

void TestSingleInstance::secondListenerKeepsTheFirstsSocket()
{
    SingleInstance first(name());
    QVERIFY(first.listen());
    SingleInstance second(name());
    // The second listen fails while the first is listening, and the checks below show that the
    // first's socket file still works.
    QVERIFY(!second.listen());
    QVERIFY(!second.isListening());
    // The first still hears later starts.
    QSignalSpy documents(&first, &SingleInstance::documentReceived);
    QVERIFY(laterStart(name(), QStringLiteral("/coins/a.rdb2")));
    QTRY_COMPARE(documents.size(), 1);
}

void TestSingleInstance::socketOfACrashedRunIsReplaced()
{
    QVERIFY(makeStaleSocket(name()));
    // The stale file is there, but connecting to it is refused, so the hand-over reports false.
    QVERIFY(!laterStart(name(), QStringLiteral("/coins/a.rdb2"))); // nobody answers there
    SingleInstance first(name());
    // listen succeeds over the leftover file, and the later start then reaches this new listener.
    QVERIFY(first.listen());
    QSignalSpy documents(&first, &SingleInstance::documentReceived);
    QVERIFY(laterStart(name(), QStringLiteral("/coins/a.rdb2")));
    QTRY_COMPARE(documents.size(), 1);
    QCOMPARE(documents.first().first().toString(), QStringLiteral("/coins/a.rdb2"));
}

void TestSingleInstance::foreignBytesAreDropped_data()
{
    // A frame is the 4-byte magic, a 4-byte big-endian length, then the body; for example "TMN1",
    // 00 00 00 0D, then 13 body bytes.
    auto framed = [](const QByteArray &magic, quint32 length, const QByteArray &body) {
        QByteArray size(4, '\0');
        qToBigEndian<quint32>(length, size.data());
        return magic + size + body;
    };
    QTest::addColumn<QByteArray>("bytes");
    // clang-format off
    QTest::newRow("not ours") << QByteArray("GET / HTTP/1.0\r\n\r\n");
    // The length claims about two gigabytes while only the 4 bytes "open" follow.
    QTest::newRow("a length beyond any path") << framed("TMN1", 0x7fffffff, "open");
    // "delete", a zero byte and "/a.rdb" make 6 + 1 + 6 = 13 bytes.
    QTest::newRow("unknown command") << framed("TMN1", 13, QByteArray("delete\0/a.rdb", 13));
    // "open", a zero byte and "a.rdb2" make 4 + 1 + 6 = 11 bytes.
    QTest::newRow("relative path") << framed("TMN1", 11, QByteArray("open\0a.rdb2", 11));
    // The command and its zero byte with nothing after: 5 bytes.
    QTest::newRow("empty path") << framed("TMN1", 5, QByteArray("open\0", 5));
    // clang-format on
}

void TestSingleInstance::foreignBytesAreDropped()
{
    QFETCH(QByteArray, bytes);
    SingleInstance first(name());
    QVERIFY(first.listen());
    QSignalSpy documents(&first, &SingleInstance::documentReceived);
    QSignalSpy activations(&first, &SingleInstance::activationRequested);

    QLocalSocket stranger;
    stranger.connectToServer(name());
    QVERIFY(stranger.waitForConnected(3000));
    stranger.write(bytes);
    // flush returns false when nothing was left to write, so an empty write queue also counts as
    // sent.
    QVERIFY(stranger.flush() || stranger.bytesToWrite() == 0);
    // The program is done with it: it closes the connection.
    QTRY_COMPARE(stranger.state(), QLocalSocket::UnconnectedState);
    QCOMPARE(documents.size(), 0);
    QCOMPARE(activations.size(), 0);
    // And still hears the next start.
    QVERIFY(laterStart(name(), QStringLiteral("/coins/a.rdb2")));
    QTRY_COMPARE(documents.size(), 1);
}

void TestSingleInstance::closingRemovesTheSocket()
{
    {
        SingleInstance first(name());
        QVERIFY(first.listen());
        QVERIFY(QFileInfo::exists(name()));
    }
    // Destroying the listener removes its socket file, so nothing is left for a later start to
    // find.
    QVERIFY(!QFileInfo::exists(name()));
    QVERIFY(!laterStart(name(), QStringLiteral("/coins/a.rdb2")));
}

// The test only needs a core application: no windows are shown here.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
