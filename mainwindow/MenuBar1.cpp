/*
 * Builds two menu bars in code, giving each menu, submenu, item and separator an object name so
 * that other code can find it by name. MenuBar1 is a single shared bar with File, Edit, View and
 * Help menus, made on the first call to instance(). MenuBar3 belongs to its parent and has an Edit
 * menu whose items pass undo, cut, copy, paste and clear to the focused text field of its window.
 * The helpers append in call order, so the order of the calls is the order on screen; item() finds
 * an item by name, and allItems() lists the named items depth first.
 */
#include "mainwindow/MenuBar1.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// findChild searches all descendants, so a submenu is found from the bar or from any menu above
// it; only debug builds check for a miss, and release builds return null.
QMenu *findMenu(const QWidget *root, const QString &name)
{
    QMenu *m = root->findChild<QMenu *>(name);
    Q_ASSERT(m);
    return m;
}

// The menu and its menuAction get the same name, so collect(), which skips unnamed actions, keeps
// the menu in allItems().
QMenu *appendMenu(QMenuBar *bar, const QString &name, const QString &text)
{
    auto *menu = new QMenu(text, bar);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    bar->addMenu(menu);
    return menu;
}

QMenu *appendSubmenu(QMenu *parent, const QString &name, const QString &text)
{
    auto *menu = new QMenu(text, parent);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    parent->addMenu(menu);
    return menu;
}

// An empty key sequence leaves the item with no shortcut; a role other than NoRole lets Qt on
// macOS move the item into the application menu.
QAction *appendItem(QMenu *menu, const QString &name, const QString &text, const QKeySequence &shortcut = {},
                    QAction::MenuRole role = QAction::NoRole)
{
    auto *a = new QAction(text, menu);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    // A shortcut acts in the window that shows the bar, never from another window.
    a->setShortcutContext(Qt::WindowShortcut);
    a->setMenuRole(role);
    menu->addAction(a);
    return a;
}

// addSeparator returns an action, which is named here so that it appears in allItems() too.
QAction *appendSeparator(QMenu *menu, const QString &name)
{
    QAction *a = menu->addSeparator();
    a->setObjectName(name);
    return a;
}

// Depth first: each named action, then its submenu's actions. An unnamed action is skipped
// together with everything beneath it.
void collect(const QList<QAction *> &actions, QList<QAction *> &out)
{
    for (QAction *a : actions) {
        if (a->objectName().isEmpty())
            continue;
        out.append(a);
        if (QMenu *sub = a->menu<QMenu *>())
            collect(sub->actions(), out);
    }
}

} // namespace

// ---------------------------------------------------------------- MenuBar1

MenuBar1 *MenuBar1::instance()
{
    // The window that shows the bar owns it; when that window is gone the
    // next caller gets a fresh bar.
    static QPointer<MenuBar1> shared;
    // QPointer turns null once the bar is deleted, so this test catches a bar that has already
    // gone with its window.
    if (!shared)
        shared = new MenuBar1();
    return shared.data();
}

// With no parent, the bar is owned by whichever window later takes it. The four builders run in
// order, and each appends one menu from left to right.
MenuBar1::MenuBar1() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MenuBar1"));
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

// The search is recursive, so items in submenus are found as well. It returns null for an unknown
// name and the first match when names repeat.
QAction *MenuBar1::item(const QString &name) const
{
    return findChild<QAction *>(name);
}

// Starts from the bar's own actions, which are the menus' menuActions, and follows each one down
// into its menu.
QList<QAction *> MenuBar1::allItems() const
{
    QList<QAction *> out;
    collect(actions(), out);
    return out;
}

void MenuBar1::Untitled0()
{
    appendMenu(this, QStringLiteral("FileMenu"), QStringLiteral("&File"));
    // This look-up by name returns the menu that appendMenu has just made.
    QMenu *file = findMenu(this, QStringLiteral("FileMenu"));
    appendItem(file, QStringLiteral("mnuPrintList"), QStringLiteral("Print List"), QKeySequence(Qt::CTRL | Qt::Key_P));
    appendItem(file, QStringLiteral("mnuPrintBlank"), QStringLiteral("Print Blank Coin Form"));
    appendSeparator(file, QStringLiteral("mnuDash35f"));

    appendSubmenu(file, QStringLiteral("mnuImport"), QStringLiteral("Import"));
    QMenu *import = findMenu(file, QStringLiteral("mnuImport"));
    appendItem(import, QStringLiteral("mnuNewOpenCoinDB"), QStringLiteral("Open/Create Coin Database"));
    appendItem(import, QStringLiteral("mnuImportCoins"), QStringLiteral("Import Coins (.csv)"));

    appendSubmenu(file, QStringLiteral("mnuExports"), QStringLiteral("Export List"));
    QMenu *exports = findMenu(file, QStringLiteral("mnuExports"));
    appendItem(exports, QStringLiteral("mnuExportHTML"), QStringLiteral("Web Page"));
    appendItem(exports, QStringLiteral("mnuExport"), QStringLiteral("Comma Seperated Values"));
    appendItem(exports, QStringLiteral("mnuExportText"), QStringLiteral("Plain Text File"));

    appendSeparator(file, QStringLiteral("mnuDash93j"));
    QAction *quit = appendItem(file, QStringLiteral("FileQuit"), QStringLiteral("&Quit"),
                               QKeySequence(Qt::CTRL | Qt::Key_Q), QAction::QuitRole);
    // Quitting closes every window, so each one's close handling (saving
    // its state) still runs; the application ends with its last window.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows, Qt::QueuedConnection);
}

void MenuBar1::Untitled1()
{
    appendMenu(this, QStringLiteral("EditMenu"), QStringLiteral("Edit"));
    QMenu *edit = findMenu(this, QStringLiteral("EditMenu"));
    appendItem(edit, QStringLiteral("mnuChangeType"), QStringLiteral("Change Coin Type..."));
    appendSeparator(edit, QStringLiteral("mnuDash7943h5"));
    appendItem(edit, QStringLiteral("mnuSelectionRowColor"), QStringLiteral("Set Selection Row Color"));
    appendSeparator(edit, QStringLiteral("mnuDash83h"));
    appendItem(edit, QStringLiteral("mnuDeleteCoins"), QStringLiteral("Delete Coins"));
}

void MenuBar1::Untitled2()
{
    appendMenu(this, QStringLiteral("mnuView"), QStringLiteral("View"));
    QMenu *view = findMenu(this, QStringLiteral("mnuView"));
    // The three view items can be checked, which shows a tick beside the view that is checked.
    appendItem(view, QStringLiteral("mnuViewCollection"), QStringLiteral("View Collection"))->setCheckable(true);
    appendItem(view, QStringLiteral("mnuViewWishList"), QStringLiteral("View Wish List"))->setCheckable(true);
    appendItem(view, QStringLiteral("mnuViewSearch"), QStringLiteral("View Searches"))->setCheckable(true);
    appendSeparator(view, QStringLiteral("mnuDash9834h"));
    appendItem(view, QStringLiteral("mnuHideSelection"), QStringLiteral("Hide Selection"));
    appendItem(view, QStringLiteral("mnuUnhideAll"), QStringLiteral("Unhide All"));
    appendSeparator(view, QStringLiteral("mnuDash9234f"));
    appendItem(view, QStringLiteral("mnuDefaultColumnWIdths"), QStringLiteral("Default Column Widths"));
    appendSeparator(view, QStringLiteral("mnuDash409h"));
    appendItem(view, QStringLiteral("mnuCoinCount"), QStringLiteral("Coin Summary"));
    appendItem(view, QStringLiteral("mnuSearchChart"), QStringLiteral("Search Chart"));
}

void MenuBar1::Untitled3()
{
    appendMenu(this, QStringLiteral("mnuTopHelp"), QStringLiteral("Help"));
    QMenu *help = findMenu(this, QStringLiteral("mnuTopHelp"));
    appendItem(help, QStringLiteral("mnuHelp"), QStringLiteral("Tallomint Help"));
    // With these roles, Qt on macOS places Preferences and About in the application menu instead
    // of Help.
    appendItem(help, QStringLiteral("mnuPrefs"), QStringLiteral("Preferences"), {}, QAction::PreferencesRole);
    appendItem(help, QStringLiteral("mnuAbout"), QStringLiteral("About Tallomint"), {}, QAction::AboutRole);
}

// ---------------------------------------------------------------- MenuBar3

namespace {

// The commands that the Edit items of MenuBar3 pass to applyEdit.
enum class EditCommand { Undo, Cut, Copy, Paste, Clear };

// Hands an editing command to a text field; false when the widget is none.
bool applyEdit(QWidget *w, EditCommand cmd)
{
    // For a read-only spin box, every command except Copy returns true and does nothing. For
    // example, Paste changes nothing, while Copy continues to the inner line edit and copies its
    // selection.
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        // A spin box edits through its own line edit.
        if (spin->isReadOnly() && cmd != EditCommand::Copy)
            return true;
        // The first QLineEdit among the spin box's children is the one it edits through; false
        // when there is none.
        w = spin->findChild<QLineEdit *>();
        if (!w)
            return false;
    }
    // A read-only line edit still allows Copy; every other command is skipped for it, and true is
    // returned all the same.
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        const bool editable = !line->isReadOnly();
        switch (cmd) {
        case EditCommand::Undo:
            if (editable)
                line->undo();
            break;
        case EditCommand::Cut:
            if (editable)
                line->cut();
            break;
        case EditCommand::Copy:
            line->copy();
            break;
        case EditCommand::Paste:
            if (editable)
                line->paste();
            break;
        case EditCommand::Clear:
            // del() would remove the character after the cursor when nothing is selected, so Clear
            // acts only on a selection.
            if (editable && line->hasSelectedText())
                line->del();
            break;
        }
        return true;
    }
    // QTextEdit and QPlainTextEdit share these calls, so one generic lambda serves both.
    auto clearSelection = [](auto *edit) {
        if (edit->isReadOnly())
            return;
        QTextCursor c = edit->textCursor();
        if (c.hasSelection()) {
            // The cursor is a copy. Removing through it edits the document, and setTextCursor then
            // moves the visible cursor to where the selection was.
            c.removeSelectedText();
            edit->setTextCursor(c);
        }
    };
    // The same rules as for a line edit: only Copy acts on a read-only editor.
    auto forward = [&](auto *edit) {
        switch (cmd) {
        case EditCommand::Undo:
            if (!edit->isReadOnly())
                edit->undo();
            break;
        case EditCommand::Cut:
            if (!edit->isReadOnly())
                edit->cut();
            break;
        case EditCommand::Copy:
            edit->copy();
            break;
        case EditCommand::Paste:
            if (!edit->isReadOnly())
                edit->paste();
            break;
        case EditCommand::Clear:
            clearSelection(edit);
            break;
        }
    };
    if (auto *text = qobject_cast<QTextEdit *>(w)) {
        forward(text);
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        forward(plain);
        return true;
    }
    // Any other widget, such as a list or a button, is not a text field, so the command is not
    // handled.
    return false;
}

} // namespace

// The bar belongs to its parent and is deleted with it. Its three builders run in order, left to
// right.
MenuBar3::MenuBar3(QWidget *parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar3"));
    Untitled0();
    Untitled1();
    Untitled2();
}

QAction *MenuBar3::item(const QString &name) const
{
    return findChild<QAction *>(name);
}

void MenuBar3::Untitled0()
{
    // An empty title yields a menu with no visible caption.
    QMenu *m = appendMenu(this, QStringLiteral("UntitledMenu1"), QString());
    // An empty menu with no title would only be a blank spot in the bar.
    m->menuAction()->setVisible(false);
}

void MenuBar3::Untitled1()
{
    appendMenu(this, QStringLiteral("EditMenu"), QStringLiteral("&Edit"));
    QMenu *edit = findMenu(this, QStringLiteral("EditMenu"));

    // The text fields handle the editing keys themselves: the items show
    // their shortcut but react to it only while their own menu has focus,
    // so a key press never edits twice.
    auto editItem = [this, edit](const QString &name, const QString &text, const QKeySequence &key, EditCommand cmd) {
        QAction *a = appendItem(edit, name, text, key);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, cmd] {
            // Uses the focus widget of the bar's own window, so an edit never reaches a field in
            // another window; nothing happens when no widget has focus.
            if (QWidget *w = window()->focusWidget())
                applyEdit(w, cmd);
        });
        return a;
    };

    editItem(QStringLiteral("EditUndo"), QStringLiteral("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
             EditCommand::Undo);
    appendSeparator(edit, QStringLiteral("UntitledMenu0"));
    editItem(QStringLiteral("EditCut"), QStringLiteral("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X), EditCommand::Cut);
    editItem(QStringLiteral("EditCopy"), QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
             EditCommand::Copy);
    editItem(QStringLiteral("EditPaste"), QStringLiteral("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
             EditCommand::Paste);
    editItem(QStringLiteral("EditClear"), QStringLiteral("Clear"), QKeySequence(), EditCommand::Clear);

    // Two items without text and without a command; kept in place, hidden
    // because an empty row would only be a blank line in the menu.
    appendItem(edit, QStringLiteral("UntitledMenu4"), QString())->setVisible(false);
    // Kept, though hidden, so that item() can still find it by name.
    appendItem(edit, QStringLiteral("UntitledMenu3"), QString(), {}, QAction::AboutRole)->setVisible(false);
}

void MenuBar3::Untitled2()
{
    // Hidden for the same reason as the first untitled menu: it has no title and no items.
    QMenu *m = appendMenu(this, QStringLiteral("UntitledMenu2"), QString());
    m->menuAction()->setVisible(false);
}
