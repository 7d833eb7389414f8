#pragma once
#include <exception>
#include <functional>
#include <QApplication>
#include <QStringList>

class QTimer;
class QWidget;
class SingleInstance;

// The application object: start-up, documents handed over by the desktop,
// and the report of errors that no handler caught.
class App : public QApplication {
    Q_OBJECT
public:
    App(int &argc, char **argv);

    // What the shell asks of the main window. The program's start (main)
    // hands it over, so the shell knows no window above it.
    struct MainWindowAccess {
        std::function<QWidget *()> window;    // the main window, made and opened on first use
        std::function<bool()> exists;         // whether it has been made
        std::function<void()> openedDatabase; // shows the database Module1::CoinDB now holds
        std::function<void()> close;          // closes the window for good, with its connections to the database
    };
    static void setMainWindow(MainWindowAccess access);

    // Start-up; false when the program must end (see exitStatus()).
    bool Event_Open();
    bool Event_UnhandledException(const std::exception &error);
    void Event_OpenDocument(const QString &file);
    // The program ends: the main window and every connection to the
    // database are closed.
    void Event_Close();

    // Runs the whole program: start-up, the document given, the event loop.
    int run(const QString &document);

    // One program per user. Hands the document ("" only asks for the window)
    // to the program already running, true: this start ends here. Otherwise
    // listens for later starts and returns false.
    bool handOverToRunningProgram(const QString &document);
    // Start-up is over: what later starts handed over is opened from now on.
    void startupFinished();
    // Closes the socket; later starts run on their own again.
    void stopListening();
    // What a later start handed over: opened as soon as nothing is in the
    // way (start-up, a modal dialog), as the open-document event opens it.
    void documentFromAnotherStart(const QString &path);
    // Brings the program to the front: the open dialog, or the main window.
    void bringToFront();
    QStringList pendingDocuments() const { return m_pendingDocuments; }

    static void CreateCoinTypes(QStringList &names);
    // Reloads the category names from the open database.
    static void GetCoinTypesDB();

    bool notify(QObject *receiver, QEvent *event) override;

    static App *instance();
    // Ends the program, also before the event loop runs.
    static void quitApplication(int status);
    static bool quitRequested();
    static int exitStatus();

    static QString shortVersion();
    static QString copyright();

protected:
    bool event(QEvent *event) override;

private:
    void openPendingDocuments();
    // The main window (made on first use); a NilObjectException when no
    // main window was handed over.
    static QWidget *mainWindow();

    SingleInstance *m_instance = nullptr;
    bool m_started = false;
    QStringList m_pendingDocuments;
    QTimer *m_pendingTimer = nullptr;
};
