#include "app/App.h"

#include "app/Categories.h"
#include "app/ErrorReport.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/frmCreateDB.h"
#include "app/frmError.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "app/SingleInstance.h"
#include "app/Startup.h"

#include <cstdio>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QPlainTextEdit>
#include <QTimer>

namespace {
bool g_quitRequested = false;
int g_exitStatus = 0;
App::MainWindowAccess g_mainWindow;

// Says why the program could not start: on standard error first, as the
// message box may not come up (a start-up that failed for want of memory
// often finds the toolkit itself failing while it makes the box), then in
// the message box.
void tellStartFailed(const QString &step, const char *reason) noexcept
{
    QString message;
    try {
        message = QStringLiteral("Tallomint could not start: an error occurred while %1.\n%2")
                      .arg(step, QString::fromUtf8(reason));
        const QByteArray text = message.toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
    } catch (...) {
        // Not even the text could be made: what needs no memory.
        std::fputs("Tallomint could not start: ", stderr);
        std::fputs(reason, stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
    if (message.isEmpty())
        return; // no box without its text
    try {
        Module1::ShowMessageBox(message, MessageIcon::Stop);
    } catch (...) {
        // Already said on standard error.
    }
}
} // namespace

void App::setMainWindow(MainWindowAccess access)
{
    g_mainWindow = std::move(access);
}

QWidget *App::mainWindow()
{
    if (!g_mainWindow.window)
        throw NilObjectException(QStringLiteral("No main window."), QStringLiteral("App"));
    return g_mainWindow.window();
}

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Tallomint"));
    // Set, but empty: the desktop would otherwise append it to every
    // window's title ("Tallomint - Collection — Tallomint").
    setApplicationDisplayName(QStringLiteral(""));
    setApplicationVersion(QStringLiteral(TALLOMINT_VERSION));
    setOrganizationName(QStringLiteral("Quorvale Software, LLC"));
}

App *App::instance()
{
    return qobject_cast<App *>(QCoreApplication::instance());
}

QString App::shortVersion()
{
    return QStringLiteral(TALLOMINT_VERSION);
}

QString App::copyright()
{
    return QStringLiteral("Copyright \u00A9 2026 Quorvale Software, LLC");
}

void App::quitApplication(int status)
{
    g_quitRequested = true;
    g_exitStatus = status;
    QCoreApplication::exit(status);
}

bool App::quitRequested()
{
    return g_quitRequested;
}

int App::exitStatus()
{
    return g_exitStatus;
}

void App::CreateCoinTypes(QStringList &names)
{
    Categories::CreateCoinTypes(names);
}

void App::GetCoinTypesDB()
{
    Categories::LoadCoinTypes(Module1::requireCoinDB(QStringLiteral("App.GetCoinTypesDB")), Module1::gCoinTypes);
}

namespace {
// Shows the chooser; false when the user quit from it.
bool showChooser()
{
    frmCreateDB chooser;
    chooser.exec();
    return !chooser.quitChosen();
}
} // namespace

bool App::Event_Open()
{
    QString step;
    try {
        step = QStringLiteral("preparing the categories");
        setQuitOnLastWindowClosed(true);
        CreateCoinTypes(Module1::gCoinTypes);

        step = QStringLiteral("finding the settings folder");
        modINICheck::CheckINILocation(Startup::settingsFolderName());
        QDir().mkpath(Startup::settingsFolder());
        Module1::myINI = std::make_unique<iniClass>(Startup::settingsFilePath());

        step = QStringLiteral("reading the settings file");
        QString path;
        Module1::myINI->GetPreference(SettingsKeys::DatabasePath, path);

        step = QStringLiteral("opening the coin database");
        // The file is looked at read-only first: whatever cannot be opened
        // is named in a message, then the user chooses another database.
        const Startup::DatabaseCheck check = Startup::checkDatabase(path);
        if (check.problem == Startup::DatabaseProblem::NoPath) {
            Module1::CoinDB = std::make_unique<CoinDatabase>();
            if (!showChooser())
                return false;
        } else {
            Module1::CoinDB = std::make_unique<CoinDatabase>(path);
            QString problem = check.message;
            if (check.problem == Startup::DatabaseProblem::None)
                problem = Startup::connectDatabase(*Module1::CoinDB).message;
            if (!problem.isEmpty()) {
                Module1::ShowMessageBox(problem, MessageIcon::Stop);
                if (!showChooser())
                    return false;
            }
        }

        step = QStringLiteral("reading the display options");
        Module1::AltGridColor = Startup::readAltGridColor(*Module1::myINI);
        Module1::UseDollarSign = Startup::readUseDollarSign(*Module1::myINI);

        step = QStringLiteral("showing the main window");
        mainWindow()->show();
        return true;
    } catch (const std::exception &e) {
        tellStartFailed(step, e.what());
        quitApplication(1);
        return false;
    }
}

void App::Event_Close()
{
    // The window's own connections (its thumbnails' worker, the list's
    // readers) go first and the database's connection last: SQLite's last
    // close of a file that another program put in write-ahead-log mode
    // writes the log back into the file and removes it, with its index.
    if (g_mainWindow.close)
        g_mainWindow.close();
    Module1::CoinDB.reset();
}

void App::Event_OpenDocument(const QString &file)
{
    if (FileTypes::typeOf(file).compare(FileTypes::RDB()->displayName, Qt::CaseInsensitive) != 0)
        return;
    Module1::isOpeningFromAppOpen = true;
    QWidget *window = mainWindow();
    window->setVisible(false);
    // A path given on the command line may be relative to the working folder.
    const QString path = QFileInfo(file).absoluteFilePath();
    auto candidate = std::make_unique<CoinDatabase>(path);
    Startup::DatabaseCheck check = Startup::checkDatabase(path);
    if (check.problem == Startup::DatabaseProblem::None)
        check = Startup::connectDatabase(*candidate);
    if (check.problem != Startup::DatabaseProblem::None) {
        // The database that was open stays open.
        Module1::isOpeningFromAppOpen = false;
        Module1::ShowMessageBox(check.problem == Startup::DatabaseProblem::ReadOnly
                                    ? check.message
                                    : Startup::connectFailureMessage(path, check, *candidate),
                                MessageIcon::Stop);
        window->setVisible(true);
        return;
    }
    if (Module1::myINI)
        Module1::myINI->SetPreference(SettingsKeys::DatabasePath, path);
    candidate->close();
    Module1::CoinDB = std::move(candidate);
    Module1::isOpeningFromAppOpen = false;
    g_mainWindow.openedDatabase();
    window->setVisible(true);
}

int App::run(const QString &document)
{
    // A run ends only by a quit asked for while it runs.
    g_quitRequested = false;
    g_exitStatus = 0;
    if (handOverToRunningProgram(document))
        return 0;
    if (!Event_Open())
        return exitStatus();
    if (!document.isEmpty())
        Event_OpenDocument(document);
    if (quitRequested())
        return exitStatus();
    startupFinished();
    const int status = exec();
    stopListening();
    Event_Close();
    return status;
}

bool App::handOverToRunningProgram(const QString &document)
{
    stopListening();
    const QString name = SingleInstance::serverNameFor(Startup::settingsFolder());
    // Two starts at the same moment: the one that does not get the socket
    // hands over to the one that does.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (SingleInstance::handOver(name, document))
            return true;
        auto *instance = new SingleInstance(name, this);
        if (instance->listen()) {
            m_instance = instance;
            connect(instance, &SingleInstance::documentReceived, this, &App::documentFromAnotherStart);
            connect(instance, &SingleInstance::activationRequested, this, &App::bringToFront);
            return false;
        }
        delete instance;
    }
    // No socket to be had: this program runs on its own.
    qWarning("Tallomint: cannot listen on %s; a later start opens a program of its own.", qPrintable(name));
    return false;
}

void App::startupFinished()
{
    m_started = true;
    openPendingDocuments();
}

void App::stopListening()
{
    delete m_instance;
    m_instance = nullptr;
    m_started = false;
    m_pendingDocuments.clear();
    if (m_pendingTimer)
        m_pendingTimer->stop();
}

void App::documentFromAnotherStart(const QString &path)
{
    m_pendingDocuments << path;
    openPendingDocuments();
}

void App::openPendingDocuments()
{
    if (m_pendingDocuments.isEmpty())
        return;
    // Not while start-up runs (it makes the settings the document road
    // uses), nor under an open dialog: tried again shortly.
    if (!m_started || activeModalWidget()) {
        if (!m_pendingTimer) {
            m_pendingTimer = new QTimer(this);
            m_pendingTimer->setInterval(200);
            connect(m_pendingTimer, &QTimer::timeout, this, &App::openPendingDocuments);
        }
        m_pendingTimer->start();
        bringToFront();
        return;
    }
    if (m_pendingTimer)
        m_pendingTimer->stop();
    while (!m_pendingDocuments.isEmpty() && !activeModalWidget()) {
        Event_OpenDocument(m_pendingDocuments.takeFirst());
        bringToFront();
    }
    if (!m_pendingDocuments.isEmpty())
        openPendingDocuments(); // a dialog of the last one is in the way
}

void App::bringToFront()
{
    QWidget *front = activeModalWidget();
    if (!front && g_mainWindow.exists && g_mainWindow.exists() && mainWindow()->isVisible())
        front = mainWindow();
    if (!front)
        return;
    if (front->isMinimized())
        front->setWindowState((front->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    front->raise();
    front->activateWindow();
}

bool App::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        Event_OpenDocument(static_cast<QFileOpenEvent *>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

bool App::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Event_UnhandledException(e);
    } catch (...) {
        Event_UnhandledException(std::runtime_error("unknown error"));
    }
    return false;
}

bool App::Event_UnhandledException(const std::exception &error)
{
    const QString report = ErrorReport::build(error, shortVersion());
    try {
        frmError dialog;
        dialog.EditField1->setPlainText(report);
        dialog.exec();
        return true;
    } catch (...) {
    }
    try {
        Prompts::instance().plainMessageBox(report);
        return true;
    } catch (...) {
        return false;
    }
}
