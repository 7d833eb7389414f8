// editor_tour: walks the coin editor and the picture viewer as a user does,
// on a small collection of its own, and saves a screenshot of each step.
// Run it on a screen (for example under xvfb-run) from the build folder:
//
//     cmake --build build --target editor-tour
//     xvfb-run -a -s "-screen 0 1280x900x24" build/editor-tour docs
//
// The pictures are chosen in the program's real open dialog. Settings and
// the collection live in a temporary folder.
#include "BenchDatabase.h"
#include "TourSetup.h"

#include "app/Module1.h"
#include "app/QtPrompts.h"
#include "editor/CoinEditing.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"
#include "editor/PictureBox.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"

#include <cstdio>
#include <functional>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

QString g_out;

// Waits, running the event loop, until the condition holds (at most 20 s).
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QTest::qWait(20);
    return condition();
}

void shot(QWidget *window, const char *name)
{
    QTest::qWait(300);
    const QString path = QDir(g_out).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    window->grab().save(path);
    // The whole screen as well, to look at the road as a user sees it.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(
            QDir(g_out).filePath(QStringLiteral("screen-") + QLatin1String(name) + QStringLiteral(".png")));
    std::printf("saved %s\n", qPrintable(path));
}

// Runs act with the next modal window of type T once it is shown.
template <typename T>
void whenShown(QObject *guard, std::function<void(T *)> act)
{
    auto *poll = new QTimer(guard);
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, guard, [poll, act] {
        T *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        QTimer::singleShot(200, window, [window, act] { act(window); });
    });
    poll->start();
}

// A photograph of a coin, as a collector takes one.
bool photograph(const QString &path, bool back)
{
    QImage image(1200, 900, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(40, 60, 80));
    const QRectF disc(210, 60, 780, 780);
    const QColor metal(205, 205, 212);
    QRadialGradient shine(disc.center() - QPointF(160, 160), 620);
    shine.setColorAt(0.0, metal.lighter(125));
    shine.setColorAt(0.7, metal);
    shine.setColorAt(1.0, metal.darker(170));
    p.setPen(QPen(metal.darker(190), 18));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(metal.darker(150), 8));
    p.drawEllipse(disc.adjusted(55, 55, -55, -55));
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(64);
    font.setBold(true);
    p.setFont(font);
    p.setPen(metal.darker(210));
    if (!back) {
        p.setBrush(metal.darker(118));
        p.drawEllipse(QRectF(440, 230, 320, 430));
        p.drawText(QRectF(210, 690, 780, 90), Qt::AlignCenter, QStringLiteral("1881"));
        p.drawText(QRectF(210, 110, 780, 90), Qt::AlignCenter, QStringLiteral("LIBERTY"));
    } else {
        p.drawText(QRectF(210, 110, 780, 90), Qt::AlignCenter, QStringLiteral("ONE DOLLAR"));
        p.setBrush(metal.darker(125));
        p.drawEllipse(QRectF(480, 330, 240, 240));
        p.drawText(QRectF(210, 690, 780, 90), Qt::AlignCenter, QStringLiteral("S"));
    }
    p.end();
    return image.save(path, "JPEG", 90);
}

} // namespace

int main(int argc, char **argv)
{
    const Tour::Folders work;
    QApplication app(argc, argv);
    g_out = Tour::start(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Tallomint"));

    const QString db = work.filePath(QStringLiteral("My Coins.rdb2"));
    const QString front = work.filePath(QStringLiteral("morgan-front.jpg"));
    const QString back = work.filePath(QStringLiteral("morgan-back.jpg"));
    if (!BenchDatabase::build(db, 9) || !photograph(front, false) || !photograph(back, true))
        return 1;
    Tour::openCollection(db);
    QtPrompts prompts;
    Prompts::install(&prompts);

    Window1 *window = Window1::instance();
    window->show();
    QTest::qWait(500);
    QString added;
    QObject guard;

    // Add a coin, choosing both pictures in the open dialog.
    whenShown<frmAddCoin>(&guard, [&](frmAddCoin *editor) {
        editor->PopupMenu1->setCurrentIndex(13); // Silver Dollar
        QTest::keyClicks(editor->EditField1, QStringLiteral("1881"));
        QTest::keyClicks(editor->EditField2, QStringLiteral("s"));
        QTest::keyClicks(editor->EditField4, QStringLiteral("ms-64"));
        QTest::keyClicks(editor->EditField5, QStringLiteral("145"));
        QTest::keyClicks(editor->EditField7, QStringLiteral("210"));
        editor->EditField6->setPlainText(QStringLiteral("Morgan dollar, San Francisco. Bought at the county show."));
        for (const QString &file : {front, back}) {
            whenShown<QFileDialog>(&guard, [&, file](QFileDialog *dialog) {
                // Typed into the name field, as a user does.
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(file);
                if (file == front)
                    shot(dialog, "editor-open-dialog");
                QMetaObject::invokeMethod(dialog, "accept");
            });
            PictureBox *box = file == front ? editor->Canvas1 : editor->Canvas2;
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 30));
            waitFor([&] { return !editor->reading(); }); // read on a thread of its own
        }
        shot(editor, "editor-add");
        editor->PushButton1->click();
        added = editor->storedRowID();
        editor->PushButton2->click();
    });
    window->BevelButton2->click();
    if (added.isEmpty())
        return 1;
    const int row = window->RowID2RowIndex(added);
    window->ListBox1->selectRow(row);
    waitFor([&] { return window->RowID2PhotoIndex(added) >= 0 && !window->thumbnails()->busy(); });
    shot(window, "editor-collection");

    // Edit it.
    whenShown<frmAddCoin>(&guard, [&](frmAddCoin *editor) {
        editor->EditField4->selectAll();
        QTest::keyClicks(editor->EditField4, QStringLiteral("ms-65"));
        shot(editor, "editor-edit");
        editor->PushButton1->click();
    });
    Module1::AddEditMode = EditMode::Edit;
    Module1::EditRowID = added;
    frmAddCoin::ShowModal();
    std::printf("grade now %s\n",
                qPrintable(window->ListBox1->Cell(window->RowID2RowIndex(added), MainListModel::Grade)));

    // Its front picture in the viewer, as View Front Picture shows it: the
    // viewer opens at once and reads the stored picture on its own thread.
    whenShown<frmBigShow>(&guard, [&](frmBigShow *viewer) {
        waitFor([&] { return !viewer->reading(); });
        shot(viewer, "viewer");
        viewer->menuBar2->item(QStringLiteral("mnuClose"))->trigger();
    });
    window->ListBox1->SetListIndex(window->RowID2RowIndex(added));
    window->ListBox1_ContextualMenuAction(QStringLiteral("View Front Picture"));

    Window1::destroyInstance();
    Prompts::install(nullptr);
    Module1::ResetGlobals();
    return 0;
}
