#pragma once
#include <QMainWindow>

// The main window: shows the collection, the wish list or the search
// statistics of the open coin database.
class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // The one main window, made (and opened) on first use.
    static Window1 *instance();
    // Whether the main window has been made (it is not made by asking).
    static bool exists();
    // Drops the shared window (for tests).
    static void destroyInstance();

    void Event_Open();
    // Connects the coin database, brings its tables up to date and loads
    // its categories and list.
    void OpenDB();

private:
    Window1();
    ~Window1() override;
};
