#pragma once
// What the window tests share: fresh folders, scripted dialogs, the globals
// as at program start with the category names and a settings file in the
// folders, and an empty coin database of the current form. A test class
// derives from it, calls setUpWindowTest() from init() and
// tearDownWindowTest() from cleanup(); the teardown closes the main window
// and resets the globals, then fails the test when a scripted answer went
// unused or a dialog came that nobody expected.
#include "mainwindow/Window1.h"
#include "TestFixtures.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class WindowFixture : protected PromptedFixture {
protected:
    void setUpWindowTest()
    {
        setUpPromptedTest();
        Categories::CreateCoinTypes(Module1::gCoinTypes);
        Module1::myINI = std::make_unique<iniClass>(m_folders->path(QStringLiteral("coin2.ini")));
        m_db = m_folders->path(QStringLiteral("coins.rdb2"));
        TestDatabases::make(m_db, TestDatabases::Form::Current);
    }

    void tearDownWindowTest()
    {
        Window1::destroyInstance();
        tearDownPromptedTest();
    }

    // The main window, shown, switched to the list of `view` (a ViewType).
    static Window1 *openMainWindow(int view)
    {
        Window1 *w = Window1::instance();
        w->show();
        leaveCollectionFor(w, view);
        return w;
    }

    // Switches a window that shows the collection, as it opens, to the
    // wish list or the searches; any other view leaves it as it is.
    static void leaveCollectionFor(Window1 *w, int view)
    {
        if (view == ViewType::WishList)
            w->ChoseWishList();
        else if (view == ViewType::Searches)
            w->ChoseSearchStats();
    }

    QString m_db; // the coin database file made for the test
};

// Reading and pressing the named controls of a dialog.
namespace TestWidgets {

// Clicks the named push button of a dialog; fails the test when it has none.
inline void clickButton(QWidget *dialog, const char *name)
{
    auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

// The texts of a popup's items, in order.
inline QStringList rowsOf(QComboBox *popup)
{
    QStringList rows;
    for (int i = 0; i < popup->count(); ++i)
        rows << popup->itemText(i);
    return rows;
}

// The texts of a list's rows, in order.
inline QStringList rowsOf(QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

} // namespace TestWidgets
