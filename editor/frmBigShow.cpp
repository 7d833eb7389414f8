/*
 * Implements the picture viewer, a dialog made of a File menu bar over a canvas that stretches the
 * shown image across its whole area. ShowStoredPicture takes the shared instance, starts
 * readStoredPicture, centres the window at its current size and shows it. The read runs on another
 * thread and hands its result to pictureRead, which either shows a message and closes the viewer,
 * or keeps the picture and calls Fit2Screen to size and place the window. While m_read is set, the
 * canvas shows a reading notice and Export Picture is disabled. Menu actions reach their handlers
 * through their object names.
 */
#include "editor/frmBigShow.h"

#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "editor/CoinPictures.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The format a picture is exported in, by the name's extension; PNG when
// the name has none of the picture types' extensions.
QByteArray exportFormat(const QString &path)
{
    // Either type getter may give null, so each is checked before matching; a name that neither
    // type matches is written as PNG.
    if (FileTypes::Jpeg() && FileTypes::Jpeg()->matches(path))
        return "JPEG";
    if (FileTypes::Bmp() && FileTypes::Bmp()->matches(path))
        return "BMP";
    return "PNG";
}
} // namespace

// ------------------------------------------------------------- menu bar

MenuBar2::MenuBar2(QWidget *parent) : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MenuBar2"));
    // AddMenuHandlers connects each action by its objectName, and item() looks actions up by the
    // same names, so a renamed item loses its handler.
    QMenu *file = addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->menuAction()->setObjectName(QStringLiteral("FileMenu"));
    QAction *exportItem = file->addAction(QStringLiteral("Export Picture"));
    exportItem->setObjectName(QStringLiteral("mnuExportPicture"));
    QAction *dash = file->addSeparator();
    dash->setObjectName(QStringLiteral("mnuDash439j"));
    QAction *close = file->addAction(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mnuClose"));
    // With WindowShortcut, Ctrl+W closes the viewer only while its own window is active.
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    close->setShortcutContext(Qt::WindowShortcut);
}

QAction *MenuBar2::item(const QString &name) const
{
    // findChild searches all descendants, so it finds actions inside the File menu; it gives
    // nullptr when no action has that name.
    return findChild<QAction *>(name);
}

// --------------------------------------------------------------- canvas

void BigPictureCanvas::paintEvent(QPaintEvent *)
{
    // The reading notice comes before any picture check, so a half-started read never shows an old
    // image.
    if (reading) {
        QPainter painter(this);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Reading the picture\u2026"));
        return;
    }
    if (!picture || picture->isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Both axes are scaled independently; the picture keeps its proportions only because place()
    // gives the canvas the fitted size.
    painter.drawImage(rect(), *picture); // stretched each way on its own
}

// --------------------------------------------------------------- viewer

QWidget *frmBigShow::sharedParent()
{
    return QApplication::activeWindow();
}

frmBigShow::frmBigShow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBigShow"));
    setWindowTitle(QStringLiteral("Picture Viewer"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar2 = new MenuBar2(this);
    layout->setMenuBar(menuBar2);
    Canvas1 = new BigPictureCanvas(this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setFocusPolicy(Qt::NoFocus);
    Canvas1->setMinimumSize(64, 64);
    Canvas1->setMaximumSize(32000, 32000);
    Canvas1->picture = &myPicture;
    layout->addWidget(Canvas1);
    // The canvas starts at 300 by 300, with the menu bar's height added above it.
    resize(300, 300 + menuBar2->sizeHint().height());
    AddMenuHandlers();
}

void frmBigShow::AddMenuHandlers()
{
    m_handlers.add(QStringLiteral("mnuExportPicture"), [this] { return _mnuExportPicture_Action(); });
    m_handlers.add(QStringLiteral("mnuClose"), [this] { return _mnuclose_Action(); });
    // Separators, such as the named dash, and the File menu's own action are skipped; each leaf
    // action's lambda captures its name by value.
    for (QAction *action : menuBar2->findChildren<QAction *>()) {
        const QString name = action->objectName();
        if (name.isEmpty() || action->menu() || action->isSeparator())
            continue;
        connect(action, &QAction::triggered, this, [this, name] { invokeMenuHandler(name); });
    }
}

bool frmBigShow::invokeMenuHandler(const QString &name)
{
    return m_handlers.invoke(name);
}

QSize frmBigShow::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, fitting and centring use a 1024 by 768 area.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

void frmBigShow::readStoredPicture(const QString &dbPath, const QString &rowId, const QString &column)
{
    // A QPointer clears once its task is gone, so a read that has already finished deletes nothing
    // here.
    delete m_read.data(); // a newer picture overtakes one still being read
    myPicture = QImage();
    // When the viewer goes first, the read is told to stop and let go.
    m_read = ParallelWork::runThenLetGo(
        this,
        [dbPath, rowId, column, screen = screenSize()] {
            return PictureReads::readStored(dbPath, rowId, column, screen);
        },
        [this](ParallelWork::Result<PictureReads::Viewed> result) { pictureRead(result); });
    Canvas1->reading = true;
    menuBar2->item(QStringLiteral("mnuExportPicture"))->setEnabled(false);
    Canvas1->update();
}

void frmBigShow::pictureRead(ParallelWork::Result<PictureReads::Viewed> &result)
{
    // Clearing m_read first makes reading() false before any message is shown or the window
    // closes.
    m_read = nullptr;
    Canvas1->reading = false;
    if (result.ok() && result.value().stopped)
        return; // nothing to show or tell
    const QString failure = result.ok() ? PictureReads::failureMessage(result.value()) : result.message();
    if (!failure.isEmpty()) {
        // Nothing to show: the message stands alone, over the window the
        // viewer was opened from.
        hide();
        const bool noPicture = result.ok() && result.value().noPicture;
        Module1::ShowMessageBox(failure, noPicture ? MessageIcon::Note : MessageIcon::Stop);
        close();
        return;
    }
    myPicture = std::move(result.value().picture);
    menuBar2->item(QStringLiteral("mnuExportPicture"))->setEnabled(true);
    Fit2Screen();
}

void frmBigShow::place(const CoinPictures::Fit &fit)
{
    // The picture fills the content; the menu bar sits above it.
    const int bar = menuBar2->sizeHint().height();
    // The top edge moves up by the bar's height so the picture starts where the fit placed it. It
    // is clamped at 0: with a fitted top of 10 and a bar of 24, the window starts at 0 and the
    // picture sits 14 pixels lower.
    setGeometry(fit.topLeft.x(), qMax(0, fit.topLeft.y() - bar), fit.size.width(), fit.size.height() + bar);
}

void frmBigShow::Fit2Screen()
{
    if (myPicture.isNull())
        throw NilObjectException(QStringLiteral("The viewer has no picture."), QStringLiteral("frmBigShow.Fit2Screen"));
    const CoinPictures::Fit fit = CoinPictures::fitToScreen(myPicture.size(), screenSize());
    // The reduced copy replaces myPicture, so an export saves the screen-fitted size, not the
    // stored size.
    if (fit.reduced)
        myPicture = CoinPictures::scaledPicture(myPicture, fit.size);
    place(fit);
    Canvas1->update();
}

bool frmBigShow::_mnuExportPicture_Action()
{
    if (reading())
        return false; // off until the picture has been read
    if (myPicture.isNull())
        throw NilObjectException(QStringLiteral("The viewer has no picture."),
                                 QStringLiteral("frmBigShow._mnuExportPicture_Action"));
    QStringList types;
    for (const FileType *type : {FileTypes::Png(), FileTypes::Jpeg(), FileTypes::Bmp()})
        if (type)
            types << type->displayName;
    // The suggested name is Picture.png; an empty path means the dialog was cancelled.
    const QString path = Prompts::instance().saveFile(QStringLiteral("Picture.png"), types.join(QLatin1Char(';')));
    if (path.isEmpty())
        return false;
    const QByteArray format = exportFormat(path);
    // A copy at the picture's own size, 8 bits a channel: PNG keeps its
    // transparency (converted, not drawn: drawn onto non-premultiplied pixels
    // a 16-bit picture lost half of its half transparency); formats without
    // transparency get white behind it.
    const QImage copy = format == "PNG" ? myPicture.convertToFormat(QImage::Format_ARGB32)
                                        : CoinPictures::overWhite(myPicture, myPicture.size());
    // The writer and the commit must both succeed; otherwise the reason is read before
    // cancelWriting and then reported.
    FileTypes::SavingFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        QImageWriter writer(&file, format);
        ok = writer.write(copy);
    }
    ok = ok && file.commitWhole();
    if (!ok) {
        const QString reason = file.failureReason();
        file.cancelWriting();
        Module1::ShowMessageBox(
            FileTypes::failureMessage(
                QStringLiteral("The picture could not be saved as \"%1\".").arg(QFileInfo(path).fileName()), path,
                reason),
            MessageIcon::Stop);
    }
    return false;
}

bool frmBigShow::_mnuclose_Action()
{
    close();
    return false;
}

void frmBigShow::ShowStoredPicture(const QString &dbPath, const QString &rowId, const QString &column)
{
    frmBigShow *viewer = instance();
    viewer->readStoredPicture(dbPath, rowId, column);
    // Opened at once, at its first size, centred: it takes the picture's
    // size once the picture has been read.
    const QRect screen(QPoint(0, 0), viewer->screenSize());
    QRect frame(QPoint(0, 0), viewer->size());
    frame.moveCenter(screen.center());
    viewer->move(frame.topLeft());
    viewer->ShowModal();
}
