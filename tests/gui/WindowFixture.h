#pragma once
// What the window tests share: fresh folders, scripted dialogs, the globals
// as at program start with the category names and a settings file in the
// folders, and an empty coin database of the current form. A test class
// derives from it, calls setUpWindowTest() from init() and
// tearDownWindowTest() from cleanup(); the teardown fails the test when a
// scripted answer went unused or a dialog came that nobody expected.
#include "app/Categories.h"
#include "app/Module1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"
#include "TestDatabases.h"

#include <memory>
#include <QTest>

class WindowFixture {
protected:
    void setUpWindowTest()
    {
        m_folders = std::make_unique<TestFolders>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        Module1::ResetGlobals();
        Categories::CreateCoinTypes(Module1::gCoinTypes);
        Module1::myINI = std::make_unique<iniClass>(m_folders->path(QStringLiteral("coin2.ini")));
        m_db = m_folders->path(QStringLiteral("coins.rdb2"));
        TestDatabases::make(m_db, TestDatabases::Form::Current);
    }

    void tearDownWindowTest()
    {
        Window1::destroyInstance();
        const bool answered = m_prompts && m_prompts->allAnswered();
        const QString unexpected =
            m_prompts ? m_prompts->unexpected.join(QLatin1Char('\n')) : QStringLiteral("no scripted prompts");
        const int unused = m_prompts ? m_prompts->pending() : 0;
        m_prompts.reset();
        Module1::ResetGlobals();
        m_folders.reset();
        QVERIFY2(answered, qPrintable(unexpected + QStringLiteral("\n%1 scripted answers unused").arg(unused)));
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

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QString m_db; // the coin database file made for the test
};
