#pragma once
// The main menu bar: File, Edit, View and Help. Every menu and item is a
// QAction whose objectName is the item's name ("mnuPrintList"); a menu's
// objectName and its menuAction()'s objectName are both the menu's name.
// The bar itself only holds items: the main window binds the commands.
#include <QMenuBar>

class MenuBar1 : public QMenuBar {
    Q_OBJECT
public:
    // The one shared bar, built on first use.
    static MenuBar1 *instance();
    // The item (or menu's action) of that name anywhere in the bar, or nullptr.
    QAction *item(const QString &name) const;
    // Every named item and menu action, in bar order.
    QList<QAction *> allItems() const;

private:
    MenuBar1();
    void Untitled0(); // File
    void Untitled1(); // Edit
    void Untitled2(); // View
    void Untitled3(); // Help
};

// The edit dialogs' menu bar: an untitled menu, Edit (Undo, Cut, Copy, Paste,
// Clear) and a second untitled menu. The editing items act on the focused
// text field.
class MenuBar3 : public QMenuBar {
    Q_OBJECT
public:
    // A bar for one dialog (Qt gives each window its own bar object); every
    // dialog's bar is built the same way.
    explicit MenuBar3(QWidget *parent = nullptr);
    QAction *item(const QString &name) const;

private:
    void Untitled0();
    void Untitled1();
    void Untitled2();
};
