#pragma once
#include <QApplication>
#include <exception>

// The application object: start-up, documents handed over by the desktop,
// and the report of errors that no handler caught.
class App : public QApplication {
    Q_OBJECT
public:
    App(int &argc, char **argv);

    // Start-up; false when the program must end (see exitStatus()).
    bool Event_Open();
    bool Event_UnhandledException(const std::exception &error);
    void Event_OpenDocument(const QString &file);
    void Event_Close() {}

    // Runs the whole program: start-up, the document given, the event loop.
    int run(const QString &document);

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
};

