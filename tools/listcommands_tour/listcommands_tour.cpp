// A walk through the list commands on a small collection of its own:
// the contextual menu, hiding, unhiding, recolouring, deleting and moving a
// wish-list entry into the collection, with a screenshot of each step.
// Run under a display (xvfb-run): listcommands-tour OUTPUT_FOLDER
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "BenchDatabase.h"
#include "editor/frmAddCoin.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "TourSetup.h"

#include <cstdio>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {
QString g_out;

void shot(const char *name)
{
    // The 400 ms pause lets pending repaints, popups and modal dialogs reach the screen before the
    // grab.
    QTest::qWait(400);
    const QString path = QDir(g_out).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // Grabbing window 0 takes the whole screen, so popup menus and modal editors are in the
    // picture; with no primary screen nothing is saved, but the line is still printed.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(path);
    std::printf("saved %s\n", qPrintable(path));
}

// Confirms every question and picks one colour.
class TourPrompts : public DecliningPrompts {
public:
    void messageBox(const QString &text, int) override { std::printf("message: %s\n", qPrintable(text)); }
    void plainMessageBox(const QString &text) override { std::printf("message: %s\n", qPrintable(text)); }
    ConfirmResult confirm(const ConfirmRequest &r) override
    {
        std::printf("confirm: %s\n", qPrintable(r.message));
        // Every confirmation answers Action, so hiding, deleting and moving go ahead with no
        // dialog.
        return ConfirmResult::Action;
    }
    // The same colour is returned whatever the arguments, so each run recolours the rows
    // identically.
    std::optional<QColor> pickColor(const QString &, const QColor &) override { return QColor(120, 200, 255); }
};

void selectRows(Window1 *w, std::initializer_list<int> rows)
{
    // Clearing first makes the selection exactly the listed rows; Select with Rows marks each
    // whole row, not just column 0.
    w->ListBox1->clearSelection();
    for (int r : rows)
        w->ListBox1->selectionModel()->select(w->ListBox1->model()->index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}
} // namespace

int main(int argc, char **argv)
{
    const Tour::Folders work;
    QApplication app(argc, argv);
    g_out = Tour::start(argc, argv);
    const QString db = work.filePath(QStringLiteral("My Coins.rdb2"));
    if (!BenchDatabase::build(db, 12))
        return 1;
    {
        CoinDatabase d(db);
        if (!d.connect() ||
            !d.insertRecord(QStringLiteral("WishList"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                         {QStringLiteral("CatIndex"), 14},
                                                         {QStringLiteral("Year"), QStringLiteral("1893")},
                                                         {QStringLiteral("Mint"), QStringLiteral("S")},
                                                         {QStringLiteral("Comments"), QStringLiteral("Key date")}}))
            return 1;
    }
    Tour::openCollection(db);
    TourPrompts prompts;
    // Installed before the window is shown, so every prompt raised during the tour reaches
    // TourPrompts.
    Prompts::install(&prompts);

    Window1 *w = Window1::instance();
    w->resize(1000, 640);
    w->show();
    QTest::qWait(800);

    // The contextual menu of a coin, opened on its Year cell.
    selectRows(w, {3});
    // The click on row 3, column 1 comes before the menu is built, so the menu is made for that
    // cell.
    w->ListBox1_CellClick(3, 1);
    QMenu menu;
    w->ListBox1_ConstructContextualMenu(menu);
    const QRect cell = w->ListBox1->visualRect(w->ListBox1->model()->index(3, 1));
    // popup does not block, so the screenshot can be taken while the menu is open.
    menu.popup(w->ListBox1->viewport()->mapToGlobal(cell.center()));
    shot("list-context-menu");
    menu.close();

    selectRows(w, {1, 2});
    w->invokeMenuHandler(QStringLiteral("mnuHideSelection"));
    std::printf("hidden: %d rows listed\n", w->ListBox1->ListCount());
    shot("list-hidden");
    w->invokeMenuHandler(QStringLiteral("mnuUnhideAll"));
    std::printf("unhidden: %d rows listed\n", w->ListBox1->ListCount());

    selectRows(w, {0, 2, 4});
    w->invokeMenuHandler(QStringLiteral("mnuSelectionRowColor"));
    // Clearing the selection keeps its highlight from covering the new row colours in the
    // screenshot.
    w->ListBox1->clearSelection();
    shot("list-recoloured");

    selectRows(w, {5, 6});
    w->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    std::printf("deleted: %d rows listed\n", w->ListBox1->ListCount());

    w->ChoseWishList();
    selectRows(w, {0});
    // The move opens frmAddCoin modally and blocks; this timer fires every 20 ms inside that modal
    // loop, stops itself so it fires only once, takes the screenshot and clicks PushButton1 so the
    // call below can return.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&poll] {
        if (auto *editor = qobject_cast<frmAddCoin *>(QApplication::activeModalWidget())) {
            poll.stop();
            shot("list-move-editor");
            editor->PushButton1->click();
        }
    });
    poll.start();
    // The call returns only after the editor has been closed by the timer above.
    w->ListBox1_ContextualMenuAction(QStringLiteral("Move to Collection"));
    std::printf("moved: %d wish-list rows left\n", w->ListBox1->ListCount());
    w->ChoseCollection();
    std::printf("collection: %d rows\n", w->ListBox1->ListCount());
    shot("list-after-move");
    // The window goes first and the prompts are uninstalled before the local TourPrompts leaves
    // scope, so no pointer to it stays installed.
    Window1::destroyInstance();
    Prompts::install(nullptr);
    return 0;
}
