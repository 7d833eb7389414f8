// prefs_tour: opens the preferences dialog from the menu of a main window
// over a small collection of its own, walks its three pages as a user does
// and saves a screenshot of each. Run it on a screen (for example under
// xvfb-run) from the build folder:
//
//     cmake --build build --target prefs-tour
//     xvfb-run -a -s "-screen 0 1280x900x24" build/prefs-tour docs
//
// Settings and the collection live in a temporary folder.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/CoinSchema.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/QtPrompts.h"
#include "mainwindow/Window1.h"
#include "preferences/frmPrefs.h"

#include <cstdio>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Output folder for the pictures; main sets it from the first argument before any call to shot
// reads it.
QString g_out;

// Saves one screenshot of the dialog as <name>.png in g_out, taken from the whole screen so the
// window frame is included.
void shot(QWidget *dialog, const char *name)
{
    // Lets the event loop run for 300 ms so a page change made just before is painted before the
    // capture.
    QTest::qWait(300);
    const QString path = QDir(g_out).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    // The screen as the user sees it, cut to the dialog and a little around it.
    const QRect frame = dialog->frameGeometry().adjusted(-12, -12, 12, 12);
    // The crop geometry comes from the frame widened by 12 px on each side, e.g. a 600x400 frame
    // at (100,50) gives "624x424+88+38"; execute returns the command's exit code, and a negative
    // value if it cannot start or crashes.
    const int status = QProcess::execute(
        QStringLiteral("import"),
        {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
         QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y()),
         QStringLiteral("+repage"), path});
    // Any non-zero status, including a missing command, falls back to rendering the widget alone,
    // without its window frame.
    if (status != 0)
        dialog->grab().save(path); // no screen grabber: the dialog alone
    std::printf("saved %s\n", qPrintable(path));
}

// Inserts one coin row: a fresh row id from CreateRowUID on each call, quantity 1, and the photo
// columns set to "0".
void addCoin(CoinDatabase &db, int category, const char *year, const char *cost)
{
    db.insertRecord(CoinTables::Coins, {{CoinColumns::RowID, Module1::CreateRowUID()},
                                        {CoinColumns::CatIndex, QString::number(category)},
                                        {CoinColumns::Year, QString::fromLatin1(year)},
                                        {CoinColumns::Quantity, QStringLiteral("1")},
                                        {CoinColumns::Cost, QString::fromLatin1(cost)},
                                        {CoinColumns::PhotoFront, QStringLiteral("0")},
                                        {CoinColumns::PhotoBack, QStringLiteral("0")}});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Tallomint"));
    // The first argument is the output folder; without one, the pictures go to the current folder.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(g_out);

    QTemporaryDir folder;
    // Data and settings folders point into the temporary folder before any settings or collection
    // file is made, so the user's own are not touched.
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toUtf8());
    FileTypes::_Initialize();
    QtPrompts prompts;
    Prompts::install(&prompts);
    Categories::CreateCoinTypes(Module1::gCoinTypes);
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    Module1::UseDollarSign = true;
    Module1::myINI = std::make_unique<iniClass>(folder.filePath(SettingsKeys::FileName));
    Module1::myINI->SetPreference(SettingsKeys::ShowPictures, QStringLiteral("0"));

    const QString path = folder.filePath(QStringLiteral("My Coin Database.rdb2"));
    {
        // This database object lives only in this block, so it is gone before Module1::CoinDB
        // opens the same file.
        CoinDatabase db(path);
        db.createDatabaseFile();
        CoinSchema::CreateNewDatabaseTables(db);
        addCoin(db, 4, "1909", "12.5");
        addCoin(db, 4, "1943", "0.4");
        addCoin(db, 16, "1911", "410");
        addCoin(db, 19, "1907", "1450");
        addCoin(db, 40, "1928", "55");
        // Separator for grpCats: each category number is followed by it, the last one included.
        const QString m = QString(QChar(0x00BB));
        db.insertRecord(CoinTables::Groupings,
                        {{CoinColumns::grpName, QStringLiteral("Gold")},
                         {CoinColumns::grpCats, QLatin1String("14") + m + QLatin1String("15") + m +
                                                    QLatin1String("17") + m + QLatin1String("18") + m}});
        db.insertRecord(CoinTables::Groupings, {{CoinColumns::grpName, QStringLiteral("Small change")},
                                                {CoinColumns::grpCats, QLatin1String("3") + m + QLatin1String("7") + m +
                                                                           QLatin1String("8") + m}});
    }
    Module1::CoinDB = std::make_unique<CoinDatabase>(path);

    Window1 *w = Window1::instance();
    w->move(20, 20);
    w->show();
    QTest::qWait(300);

    // Polls every 20 ms for the preferences dialog; it is started before the menu item is
    // triggered, so it is already running when the dialog comes up.
    auto *poll = new QTimer(&app);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, &app, [poll] {
        auto *d = qobject_cast<frmPrefs *>(QApplication::activeModalWidget());
        // Until the active modal widget is a visible frmPrefs, each tick does nothing.
        if (!d || !d->isVisible())
            return;
        // Stopped first because the waits in shot run the event loop, which would otherwise fire
        // this handler again.
        poll->stop();
        shot(d, "prefs-display");
        // Tab indices 0, 1 and 2 are captured as display, categories and groupings.
        d->TabPanel1->setCurrentIndex(1);
        d->ListBox1->setCurrentRow(3);
        d->ListBox1->scrollToItem(d->ListBox1->item(3));
        shot(d, "prefs-categories");
        d->TabPanel1->setCurrentIndex(2);
        d->PopupMenu1->setCurrentIndex(0);
        // Item 13 is scrolled to the top of the list before the groupings picture.
        d->ListBox2->scrollToItem(d->ListBox2->item(13), QAbstractItemView::PositionAtTop);
        shot(d, "prefs-groupings");
        // Clicked only after all three pictures are saved.
        d->PushButton2->click();
    });
    poll->start();
    w->menuItem(QStringLiteral("mnuPrefs"))->trigger();
    // The main window and globals are torn down before the QApplication and the temporary folder,
    // which are destroyed at return.
    Window1::destroyInstance();
    Module1::ResetGlobals();
    return 0;
}
