// The main menu bar, the dialog menu bar and the main window's toolbar:
// their items, texts, shortcuts and roles, and what choosing an item does.
#include "app/ProjectPictures.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Toolbar1.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>

namespace {

// Collects each action's object name in list order, so menus, separators and submenu items can be
// compared by name in one comparison; an action with no name adds an empty string.
QStringList names(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << a->objectName();
    return out;
}

// A main window that counts its close events.
class CountingWindow : public QMainWindow {
public:
    // Counted before the base handler runs, so it records each close event delivered to the
    // window, whatever the handler then does.
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *e) override
    {
        ++closes;
        // Passing the event on keeps the window's normal close handling, so the window still
        // closes after it is counted.
        QMainWindow::closeEvent(e);
    }
};

// A text field of any of the kinds the dialog bar edits, seen through the
// same few operations.
struct Field {
    // The widget is created with the parent given to makeField, so the dialog that parent belongs
    // to deletes it.
    QWidget *widget = nullptr;
    // Reads the text the widget shows; for a spin box that is its displayed text, not its value.
    std::function<QString()> text;
    std::function<void(int, int)> select; // start, length (0: cursor only)
};

// Builds a widget of the named kind under parent and wires its text and select operations; a kind
// that matches none of the first three names gets a QPlainTextEdit.
Field makeField(const QString &kind, QWidget *parent)
{
    Field f;
    if (kind == QLatin1String("QLineEdit")) {
        auto *w = new QLineEdit(parent);
        f.widget = w;
        f.text = [w] { return w->text(); };
        f.select = [w](int s, int n) {
            w->setSelection(s, n);
            // A zero-length selection alone does not set where the cursor sits, so the cursor is
            // placed at the start as well; a later paste then goes in at that place.
            if (!n)
                w->setCursorPosition(s);
        };
    } else if (kind == QLatin1String("QSpinBox")) {
        auto *w = new QSpinBox(parent);
        // The default range of a spin box ends at 99, so setValue would clamp "12345" to 99; the
        // wider range keeps values such as 12345 and the later 23451 whole.
        w->setRange(0, 999999);
        // The spin box keeps its text in an inner line edit that is not public, so selections are
        // made on that child, found by type.
        QLineEdit *line = w->findChild<QLineEdit *>();
        f.widget = w;
        f.text = [w] { return w->text(); };
        f.select = [line](int s, int n) {
            line->setSelection(s, n);
            if (!n)
                line->setCursorPosition(s);
        };
    } else {
        // Both text-edit kinds offer textCursor and setTextCursor, so one generic lambda serves
        // them: the anchor goes to s and the position to s + n, which gives a bare cursor when n
        // is 0. For "12345", select(1, 2) covers "23".
        auto cursorSelect = [](auto *w) {
            return [w](int s, int n) {
                QTextCursor c = w->textCursor();
                c.setPosition(s);
                c.setPosition(s + n, QTextCursor::KeepAnchor);
                w->setTextCursor(c);
            };
        };
        if (kind == QLatin1String("QTextEdit")) {
            auto *w = new QTextEdit(parent);
            // Keeps inserts plain, so the widget's text compares like the plain text of the other
            // kinds.
            w->setAcceptRichText(false);
            f.widget = w;
            f.text = [w] { return w->toPlainText(); };
            f.select = cursorSelect(w);
        } else {
            auto *w = new QPlainTextEdit(parent);
            f.widget = w;
            f.text = [w] { return w->toPlainText(); };
            f.select = cursorSelect(w);
        }
    }
    return f;
}

// Sets the text through each widget's own setter; a spin box takes the text as a number, so
// "12345" becomes 12345 and text that is not a number becomes 0. A widget of any other type is
// left as it is.
void setFieldText(QWidget *w, const QString &text)
{
    if (auto *l = qobject_cast<QLineEdit *>(w))
        l->setText(text);
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        s->setValue(text.toInt());
    else if (auto *t = qobject_cast<QTextEdit *>(w))
        t->setPlainText(text);
    else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        p->setPlainText(text);
}

} // namespace

// Slots fall in three groups: the shared main menu bar, the per-dialog menu bar and the toolbar.
// Every slot builds its own widgets, except that the main bar is the one object
// MenuBar1::instance() hands out.
class TestMenuBars : public QObject {
    Q_OBJECT
private slots:
    void mainBarHoldsThirtyFiveNamedItems();
    void mainBarMenusInOrder_data();
    void mainBarMenusInOrder();
    void mainBarTexts_data();
    void mainBarTexts();
    void mainBarShortcutsAndRoles();
    void mainBarItemsAreFoundByName();
    void sharedBarIsRebuiltAfterItsWindowIsGone();
    void printShortcutTriggersPrintListOnce();
    void quitClosesTheWindows();

    void dialogBarStructure();
    void dialogBarsAreOnePerDialog();
    void mainCommandsAreUnreachableFromADialog();
    void copyKeyInATextFieldCopiesOnce();
    void pasteKeyInATextFieldPastesOnce();
    void editItemsActOnTheFocusedField_data();
    void editItemsActOnTheFocusedField();

    void toolbarButtonsInOrder();
    void toolbarIconsAreTheProjectPictures();
    void toolbarReportsThePressedButton_data();
    void toolbarReportsThePressedButton();
    void toolbarButtonsShowNoTooltip();
};

// ------------------------------------------------------------ main menu bar

void TestMenuBars::mainBarHoldsThirtyFiveNamedItems()
{
    MenuBar1 *bar = MenuBar1::instance();
    // allItems walks the nested menus, so the 35 count menus, submenus, separators and commands
    // alike.
    const QList<QAction *> all = bar->allItems();
    QCOMPARE(all.size(), 35);

    int topMenus = 0, submenus = 0, separators = 0, commands = 0;
    QSet<QString> seen;
    for (QAction *a : all) {
        QVERIFY2(!a->objectName().isEmpty(), "every item is named");
        // Names must be unique because items are found by name; the duplicate's name is printed on
        // failure.
        QVERIFY2(!seen.contains(a->objectName()), qPrintable(a->objectName()));
        seen.insert(a->objectName());
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
        QVERIFY2(a->isVisible(), qPrintable(a->objectName()));
        if (QMenu *m = a->menu<QMenu *>()) {
            QCOMPARE(m->objectName(), a->objectName());
            // A menu action counts as top level only when it sits directly on the bar; the Import
            // and Export List menus sit inside File.
            if (bar->actions().contains(a))
                ++topMenus;
            else
                ++submenus;
        } else if (a->isSeparator()) {
            ++separators;
        } else {
            ++commands;
        }
    }
    QCOMPARE(topMenus, 4);
    QCOMPARE(submenus, 2);
    // From the rows of mainBarMenusInOrder: File and Edit have two separators each and View three,
    // making 7; the 22 commands are 3 in File, 2 in Import, 3 in Export List, 3 in Edit, 8 in View
    // and 3 in Help, and 4 + 2 + 7 + 22 gives 35.
    QCOMPARE(separators, 7);
    QCOMPARE(commands, 22);

    // Only the three View items take a check mark, and none carries one yet.
    for (QAction *a : all) {
        // The name prefix alone would also match the View menu's own action, which is excluded,
        // leaving the three View Collection, Wish List and Searches items.
        const bool view =
            a->objectName().startsWith(QLatin1String("mnuView")) && a->objectName() != QLatin1String("mnuView");
        QCOMPARE(a->isCheckable(), view);
        QVERIFY(!a->isChecked());
    }
}

void TestMenuBars::mainBarMenusInOrder_data()
{
    // An empty menu name stands for the bar's own top level.
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");
    // clang-format off
    QTest::newRow("bar") << QString() << QStringList{"FileMenu", "EditMenu", "mnuView", "mnuTopHelp"};
    // Separators and submenu actions are listed by name where they stand, so their position in the
    // menu is checked too.
    QTest::newRow("File") << "FileMenu" << QStringList{"mnuPrintList", "mnuPrintBlank", "mnuDash35f", "mnuImport", "mnuExports",   "mnuDash93j",    "FileQuit"};
    QTest::newRow("Import") << "mnuImport" << QStringList{"mnuNewOpenCoinDB", "mnuImportCoins"};
    QTest::newRow("Export List") << "mnuExports" << QStringList{"mnuExportHTML", "mnuExport", "mnuExportText"};
    QTest::newRow("Edit") << "EditMenu" << QStringList{"mnuChangeType", "mnuDash7943h5", "mnuSelectionRowColor", "mnuDash83h", "mnuDeleteCoins"};
    QTest::newRow("View") << "mnuView" << QStringList{"mnuViewCollection", "mnuViewWishList",        "mnuViewSearch",
                                                      "mnuDash9834h",      "mnuHideSelection",       "mnuUnhideAll",
                                                      "mnuDash9234f",      "mnuDefaultColumnWIdths", "mnuDash409h",
                                                      "mnuCoinCount",      "mnuSearchChart"};
    QTest::newRow("Help") << "mnuTopHelp" << QStringList{"mnuHelp", "mnuPrefs", "mnuAbout"};
    // clang-format on
}

void TestMenuBars::mainBarMenusInOrder()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    MenuBar1 *bar = MenuBar1::instance();
    // With no menu named, the bar's top-level actions are compared directly.
    if (menu.isEmpty()) {
        QCOMPARE(names(bar->actions()), items);
        return;
    }
    // item() also finds names nested inside menus, so every menu, whatever its depth, is reached
    // the same way.
    QAction *a = bar->item(menu);
    QVERIFY(a);
    QMenu *m = a->menu<QMenu *>();
    QVERIFY(m);
    QCOMPARE(names(m->actions()), items);
}

void TestMenuBars::mainBarTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Separators are left out because they show no text; each row is named after the item it
    // checks.
    const QList<QPair<QString, QString>> texts = {
        {"FileMenu", "&File"},
        {"mnuPrintList", "Print List"},
        {"mnuPrintBlank", "Print Blank Coin Form"},
        {"mnuImport", "Import"},
        {"mnuNewOpenCoinDB", "Open/Create Coin Database"},
        {"mnuImportCoins", "Import Coins (.csv)"},
        {"mnuExports", "Export List"},
        {"mnuExportHTML", "Web Page"},
        {"mnuExport", "Comma Seperated Values"},
        {"mnuExportText", "Plain Text File"},
        {"FileQuit", "&Quit"},
        {"EditMenu", "Edit"},
        {"mnuChangeType", "Change Coin Type..."},
        {"mnuSelectionRowColor", "Set Selection Row Color"},
        {"mnuDeleteCoins", "Delete Coins"},
        {"mnuView", "View"},
        {"mnuViewCollection", "View Collection"},
        {"mnuViewWishList", "View Wish List"},
        {"mnuViewSearch", "View Searches"},
        {"mnuHideSelection", "Hide Selection"},
        {"mnuUnhideAll", "Unhide All"},
        {"mnuDefaultColumnWIdths", "Default Column Widths"},
        {"mnuCoinCount", "Coin Summary"},
        {"mnuSearchChart", "Search Chart"},
        {"mnuTopHelp", "Help"},
        {"mnuHelp", "Tallomint Help"},
        {"mnuPrefs", "Preferences"},
        {"mnuAbout", "About Tallomint"},
    };
    for (const auto &t : texts)
        QTest::newRow(qPrintable(t.first)) << t.first << t.second;
}

void TestMenuBars::mainBarTexts()
{
    QFETCH(QString, name);
    QAction *a = MenuBar1::instance()->item(name);
    QVERIFY(a);
    // QTEST compares against the "text" column of the current data row.
    QTEST(a->text(), "text");
}

void TestMenuBars::mainBarShortcutsAndRoles()
{
    // Only these two items carry a shortcut; every other item must carry none, since value()
    // returns an empty key sequence for a name not listed.
    const QHash<QString, QKeySequence> keys = {
        {"mnuPrintList", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"FileQuit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    const QHash<QString, QAction::MenuRole> roles = {
        {"FileQuit", QAction::QuitRole},
        {"mnuPrefs", QAction::PreferencesRole},
        {"mnuAbout", QAction::AboutRole},
    };
    const QList<QAction *> all = MenuBar1::instance()->allItems();
    QCOMPARE(all.size(), 35);
    for (QAction *a : all) {
        const QString n = a->objectName();
        // At most one shortcut per item, so comparing shortcut() covers all of them.
        QVERIFY2(a->shortcuts().size() <= 1, qPrintable(n));
        QCOMPARE(a->shortcut(), keys.value(n));
        // Roles are checked only on commands; any command not listed must have NoRole.
        if (!a->isSeparator() && !a->menu<QMenu *>())
            QCOMPARE(a->menuRole(), roles.value(n, QAction::NoRole));
    }
}

void TestMenuBars::mainBarItemsAreFoundByName()
{
    MenuBar1 *bar = MenuBar1::instance();
    // Asking again while the bar lives hands out the same object.
    QVERIFY(MenuBar1::instance() == bar);
    // Every item's name leads back to that same item, which relies on the names being unique.
    for (QAction *a : bar->allItems())
        QCOMPARE(bar->item(a->objectName()), a);
    // Nested items and a submenu's own action.
    QCOMPARE(bar->item("mnuExportText")->text(), QStringLiteral("Plain Text File"));
    QVERIFY(bar->item("mnuImport")->menu<QMenu *>());
    QCOMPARE(bar->item("mnuDash409h")->isSeparator(), true);
    // Names that the window binds but no item bears.
    QVERIFY(!bar->item("mnuBackup"));
    QVERIFY(!bar->item("mnuExportDBasXML"));
    QVERIFY(!bar->item("Nothing"));
}

void TestMenuBars::sharedBarIsRebuiltAfterItsWindowIsGone()
{
    // A QPointer becomes null when its object is deleted, which shows the bar went away with the
    // window.
    QPointer<MenuBar1> first = MenuBar1::instance();
    {
        QMainWindow window;
        // The window takes ownership of the bar, so leaving the scope deletes it.
        window.setMenuBar(first);
        QCOMPARE(MenuBar1::instance(), first.data());
        // The text is changed so the bar built next can be told apart from the old one: it must
        // carry the original "Delete Coins".
        first->item("mnuDeleteCoins")->setText("Delete Searches");
    }
    QVERIFY(first.isNull()); // deleted with its window
    // With the old bar gone, instance() builds a new one with all 35 items.
    MenuBar1 *second = MenuBar1::instance();
    QVERIFY(second);
    QCOMPARE(second->allItems().size(), 35);
    QCOMPARE(second->item("mnuDeleteCoins")->text(), QStringLiteral("Delete Coins"));
    QCOMPARE(MenuBar1::instance(), second);
}

void TestMenuBars::printShortcutTriggersPrintListOnce()
{
    QMainWindow window;
    window.setMenuBar(MenuBar1::instance());
    window.setCentralWidget(new QWidget);
    window.show();
    // Ctrl+P reaches the bar's item only while the window holding it is active, hence the wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QSignalSpy print(MenuBar1::instance()->item("mnuPrintList"), &QAction::triggered);
    QSignalSpy blank(MenuBar1::instance()->item("mnuPrintBlank"), &QAction::triggered);
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(print.size(), 1);
    // Print Blank Coin Form, which has no shortcut, must not fire as well.
    QCOMPARE(blank.size(), 0);
}

void TestMenuBars::quitClosesTheWindows()
{
    auto *window = new CountingWindow;
    // Kept off so the window outlives its close and its close count can still be read; both
    // windows have no parent and are deleted by hand at the end.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMenuBar(MenuBar1::instance());
    // A second top-level window without the bar: Quit must close it too, not just the window with
    // the bar.
    auto *other = new QWidget;
    window->show();
    other->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    MenuBar1::instance()->item("FileQuit")->trigger();
    // The close may not be done by the time trigger returns, so the check polls.
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(window->closes, 1); // its close handling ran
    QVERIFY(!other->isVisible());
    delete window;
    delete other;
}

// ------------------------------------------------------------ dialog menu bar

void TestMenuBars::dialogBarStructure()
{
    MenuBar3 bar;
    // Three top menus; the two untitled ones are empty and carry no text.
    QCOMPARE(names(bar.actions()), (QStringList{"UntitledMenu1", "EditMenu", "UntitledMenu2"}));
    for (const QString &n : {QStringLiteral("UntitledMenu1"), QStringLiteral("UntitledMenu2")}) {
        QAction *a = bar.item(n);
        QVERIFY(a && a->menu<QMenu *>());
        QVERIFY(a->text().isEmpty());
        QVERIFY(a->menu<QMenu *>()->actions().isEmpty());
    }
    QAction *edit = bar.item("EditMenu");
    QVERIFY(edit && edit->menu<QMenu *>());
    QCOMPARE(edit->text(), QStringLiteral("&Edit"));

    struct Expected {
        const char *name;
        const char *text;
        QKeySequence key;
        bool separator;
        QAction::MenuRole role;
    };
    // One entry per Edit item in order: UntitledMenu0 is the separator, and UntitledMenu4 and
    // UntitledMenu3 are untitled commands, the last with the About role.
    const QList<Expected> items = {
        {"EditUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), false, QAction::NoRole},
        {"UntitledMenu0", "", QKeySequence(), true, QAction::NoRole},
        {"EditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), false, QAction::NoRole},
        {"EditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), false, QAction::NoRole},
        {"EditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), false, QAction::NoRole},
        {"EditClear", "Clear", QKeySequence(), false, QAction::NoRole},
        {"UntitledMenu4", "", QKeySequence(), false, QAction::NoRole},
        {"UntitledMenu3", "", QKeySequence(), false, QAction::AboutRole},
    };
    const QList<QAction *> actual = edit->menu<QMenu *>()->actions();
    QCOMPARE(actual.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        QAction *a = actual.at(i);
        QCOMPARE(a->objectName(), QString::fromLatin1(items[i].name));
        QCOMPARE(a->isSeparator(), items[i].separator);
        // A separator shows no text and takes no role, so only commands are checked for them.
        if (!a->isSeparator()) {
            QCOMPARE(a->text(), QString::fromLatin1(items[i].text));
            QCOMPARE(a->menuRole(), items[i].role);
        }
        QCOMPARE(a->shortcut(), items[i].key);
        // The two untitled items carry nothing to choose and are not shown.
        const bool untitled = a->objectName().startsWith(QLatin1String("UntitledMenu"));
        // Of the untitled names only the separator UntitledMenu0 is shown; the hidden items are
        // not checked for being enabled.
        QCOMPARE(a->isVisible(), !untitled || a->isSeparator());
        if (a->isVisible())
            QVERIFY(a->isEnabled());
        QVERIFY(!a->isCheckable());
        // Each item is also found by its name on this bar.
        QCOMPARE(bar.item(a->objectName()), a);
    }
    // None of the main bar's commands is on this bar.
    QVERIFY(!bar.item("mnuPrintList"));
    QVERIFY(!bar.item("FileQuit"));
}

void TestMenuBars::dialogBarsAreOnePerDialog()
{
    QDialog a, b;
    auto *barA = new MenuBar3(&a);
    auto *barB = new MenuBar3(&b);
    QVERIFY(barA != barB);
    // Each bar is parented to its own dialog, so window() leads to that dialog and not to a shared
    // bar.
    QCOMPARE(barA->window(), &a);
    QCOMPARE(barB->window(), &b);
    // Separate objects with the same structure.
    QCOMPARE(names(barA->actions()), names(barB->actions()));
}

void TestMenuBars::mainCommandsAreUnreachableFromADialog()
{
    QMainWindow window;
    window.setMenuBar(MenuBar1::instance());
    window.setCentralWidget(new QWidget);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QDialog dialog(&window);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setMenuBar(new MenuBar3(&dialog));
    auto *line = new QLineEdit(&dialog);
    layout->addWidget(line);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());

    QSignalSpy print(MenuBar1::instance()->item("mnuPrintList"), &QAction::triggered);
    // Ctrl+P goes both to the focused field and to the dialog itself; with the dialog active, the
    // main bar's Print List must not fire from either.
    QTest::keyClick(line, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(&dialog, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(print.size(), 0);
}

void TestMenuBars::copyKeyInATextFieldCopiesOnce()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->setMenuBar(new MenuBar3(&dialog));
    auto *line = new QLineEdit(QStringLiteral("Morgan dollar"), &dialog);
    layout->addWidget(line);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());

    QClipboard *clip = QGuiApplication::clipboard();
    // Preset so the clipboard starts from a known text, and the spy is made after it so it counts
    // only what the copy changes.
    clip->setText(QStringLiteral("before"));
    QSignalSpy changes(clip, &QClipboard::dataChanged);
    QSignalSpy menuCopy(dialog.findChild<QAction *>("EditCopy"), &QAction::triggered);

    line->setSelection(0, 6);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clip->text(), QStringLiteral("Morgan"));
    QCOMPARE(changes.size(), 1);
    // The field handles Ctrl+C itself, and the menu item bound to the same key must not fire as
    // well: one clipboard change, no trigger.
    QCOMPARE(menuCopy.size(), 0);

    // Choosing the item copies the selection of the focused field.
    line->setSelection(7, 6);
    dialog.findChild<QAction *>("EditCopy")->trigger();
    QCOMPARE(clip->text(), QStringLiteral("dollar"));
    QCOMPARE(changes.size(), 2);
    // Copying leaves the field's text as it was.
    QCOMPARE(line->text(), QStringLiteral("Morgan dollar"));
}

void TestMenuBars::pasteKeyInATextFieldPastesOnce()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->setMenuBar(new MenuBar3(&dialog));
    auto *line = new QLineEdit(QStringLiteral("1921"), &dialog);
    auto *notes = new QPlainTextEdit(QStringLiteral("ab"), &dialog);
    layout->addWidget(line);
    layout->addWidget(notes);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QGuiApplication::clipboard()->setText(QStringLiteral("S"));
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());
    line->setCursorPosition(4);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    // Pasted once: "1921" with "S" at the end gives "1921S"; a second paste would give "1921SS".
    QCOMPARE(line->text(), QStringLiteral("1921S"));

    notes->setFocus();
    QTRY_VERIFY(notes->hasFocus());
    notes->moveCursor(QTextCursor::End);
    QTest::keyClick(notes, Qt::Key_V, Qt::ControlModifier);
    // "ab" with the cursor at the end becomes "abS".
    QCOMPARE(notes->toPlainText(), QStringLiteral("abS"));
    // The paste goes only to the focused widget, so the line keeps its earlier text.
    QCOMPARE(line->text(), QStringLiteral("1921S"));
}

void TestMenuBars::editItemsActOnTheFocusedField_data()
{
    QTest::addColumn<QString>("kind");
    // clang-format off
    QTest::newRow("line edit") << "QLineEdit";
    QTest::newRow("text edit") << "QTextEdit";
    QTest::newRow("plain text edit") << "QPlainTextEdit";
    QTest::newRow("spin box") << "QSpinBox";
    // clang-format on
}

void TestMenuBars::editItemsActOnTheFocusedField()
{
    QFETCH(QString, kind);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *bar = new MenuBar3(&dialog);
    layout->setMenuBar(bar);
    auto *bystander = new QLineEdit(QStringLiteral("untouched"), &dialog);
    layout->addWidget(bystander);
    Field f = makeField(kind, &dialog);
    layout->addWidget(f.widget);
    // The text is set before the dialog is shown; for a spin box it becomes the value 12345.
    setFieldText(f.widget, QStringLiteral("12345"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    f.widget->setFocus();
    QTRY_VERIFY(f.widget->hasFocus());

    QClipboard *clip = QGuiApplication::clipboard();
    // A copy that did nothing would leave "9" on the clipboard and fail the next comparison.
    clip->setText(QStringLiteral("9"));

    // Traced on "12345": copy "23" and the text is unchanged; cut "1" to leave "2345"; clear "34"
    // at 1..2 to leave "25"; undo restores "2345"; paste "1" at the end gives "23451".
    f.select(1, 2); // "23"
    bar->item("EditCopy")->trigger();
    QCOMPARE(clip->text(), QStringLiteral("23"));
    QCOMPARE(f.text(), QStringLiteral("12345"));

    f.select(0, 1); // "1"
    bar->item("EditCut")->trigger();
    QCOMPARE(clip->text(), QStringLiteral("1"));
    QCOMPARE(f.text(), QStringLiteral("2345"));

    f.select(1, 2); // "34"
    bar->item("EditClear")->trigger();
    QCOMPARE(f.text(), QStringLiteral("25"));
    QCOMPARE(clip->text(), QStringLiteral("1")); // clearing leaves the clipboard alone

    bar->item("EditUndo")->trigger();
    // Undo reverts only the clear, not the cut before it.
    QCOMPARE(f.text(), QStringLiteral("2345"));

    f.select(4, 0);
    bar->item("EditPaste")->trigger();
    QCOMPARE(f.text(), QStringLiteral("23451"));

    // Clear without a selection deletes nothing.
    f.select(0, 0);
    bar->item("EditClear")->trigger();
    QCOMPARE(f.text(), QStringLiteral("23451"));

    // Every action went to the focused field only, never to the bystander line.
    QCOMPARE(bystander->text(), QStringLiteral("untouched"));
}

// ------------------------------------------------------------ toolbar

void TestMenuBars::toolbarButtonsInOrder()
{
    Toolbar1 bar;
    const QList<QAction *> actions = bar.actions();
    // The separator ToolItem4 sits between Wish List and Search Statistics, so the buttons are not
    // in the order of their numbers.
    QCOMPARE(names(actions), (QStringList{"ToolItem1", "ToolItem2", "ToolItem4", "ToolItem3"}));
    // The bar's members point at those same actions, in that order.
    QCOMPARE(actions, (QList<QAction *>{bar.ToolItem1, bar.ToolItem2, bar.ToolItem4, bar.ToolItem3}));
    QCOMPARE(bar.ToolItem1->text(), QStringLiteral("Collection"));
    QCOMPARE(bar.ToolItem2->text(), QStringLiteral("Wish List"));
    QCOMPARE(bar.ToolItem4->text(), QStringLiteral("Untitled"));
    QCOMPARE(bar.ToolItem3->text(), QStringLiteral("Search Statistics"));
    QVERIFY(bar.ToolItem4->isSeparator());
    for (QAction *a : {bar.ToolItem1, bar.ToolItem2, bar.ToolItem3}) {
        QVERIFY(!a->isSeparator());
        QVERIFY(!a->isCheckable());
        QVERIFY(a->isEnabled());
    }
    // The toolbar cannot be dragged to another place.
    QVERIFY(!bar.isMovable());
}

void TestMenuBars::toolbarIconsAreTheProjectPictures()
{
    Toolbar1 bar;
    const QList<QPair<QAction *, QImage>> icons = {
        {bar.ToolItem1, ProjectPictures::tbarcoin()},
        {bar.ToolItem2, ProjectPictures::tbarnote()},
        {bar.ToolItem3, ProjectPictures::search()},
    };
    for (const auto &[action, picture] : icons) {
        QVERIFY2(!picture.isNull(), qPrintable(action->objectName()));
        QVERIFY(!action->icon().isNull());
        // The icon is drawn at the picture's own size so the two can be compared pixel by pixel.
        const QImage shown = action->icon().pixmap(picture.size()).toImage();
        // Compared premultiplied, the form a pixmap keeps its pixels in.
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    // The separator carries no icon.
    QVERIFY(bar.ToolItem4->icon().isNull());
}

void TestMenuBars::toolbarReportsThePressedButton_data()
{
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("Collection") << "ToolItem1";
    QTest::newRow("Wish List") << "ToolItem2";
    QTest::newRow("Search Statistics") << "ToolItem3";
    // clang-format on
}

void TestMenuBars::toolbarReportsThePressedButton()
{
    QFETCH(QString, name);
    QMainWindow window;
    auto *bar = new Toolbar1(&window);
    window.addToolBar(bar);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QAction *action = bar->findChild<QAction *>(name);
    QVERIFY(action);
    // itemPressed carries the pressed action as its first argument.
    QSignalSpy pressed(bar, &Toolbar1::itemPressed);
    QWidget *button = bar->widgetForAction(action);
    QVERIFY(button);
    // Clicking the button widget the toolbar made for the action goes through the same path as a
    // user's click.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(pressed.at(0).at(0).value<QAction *>(), action);

    // Pressing the same button again reports it again.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pressed.size(), 2);
    // The buttons are not checkable, so a second press is reported again and leaves nothing
    // checked.
    QVERIFY(!action->isChecked());
}

void TestMenuBars::toolbarButtonsShowNoTooltip()
{
    QMainWindow window;
    auto *bar = new Toolbar1(&window);
    window.addToolBar(bar);
    // A plain tool button with a tip, as a control, shows that tips do appear in this environment.
    auto *plain = new QToolButton(&window);
    plain->setToolTip(QStringLiteral("tip"));
    window.setCentralWidget(plain);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // A button with a tip shows it here...
    QHelpEvent control(QEvent::ToolTip, QPoint(2, 2), plain->mapToGlobal(QPoint(2, 2)));
    // sendEvent is handled before it returns, so the tip is already showing when the check runs.
    QApplication::sendEvent(plain, &control);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("tip"));
    QToolTip::hideText();
    // Hidden first, so a tip left over from the control cannot be taken as one shown by a toolbar
    // button.
    QTRY_VERIFY(!QToolTip::isVisible());

    // ...the toolbar's buttons show none.
    for (QAction *a : {bar->ToolItem1, bar->ToolItem2, bar->ToolItem3}) {
        QWidget *button = bar->widgetForAction(a);
        QVERIFY(button);
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        // A tip is shown while the event is handled (as the control shows), or never.
        QApplication::sendEvent(button, &help);
        // Both checks are needed: no tip is showing, and none was set for the button.
        QVERIFY2(!QToolTip::isVisible(), qPrintable(a->objectName()));
        QVERIFY2(QToolTip::text().isEmpty(), qPrintable(a->objectName()));
    }
}

// Supplies main, which runs each private slot in turn, with each data row of the data-driven ones.
QTEST_MAIN(TestMenuBars)
#include "tst_menubars.moc"
