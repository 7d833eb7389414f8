#pragma once
// The picture viewer: shows one picture of a coin fitted to the screen, with
// a File menu (MenuBar2) to export it or close the viewer.
#include "app/ParallelWork.h"
#include "editor/CoinPictures.h"
#include "editor/PictureReads.h"
#include "toolkit/MenuHandlers.h"
#include "toolkit/SharedDialog.h"

#include <QDialog>
#include <QImage>
#include <QMenuBar>
#include <QPointer>

class QAction;

// The viewer's menu bar: File with "Export Picture", a separator and
// "Close" (Ctrl+W). Items are QActions named after the items.
class MenuBar2 : public QMenuBar {
    Q_OBJECT
public:
    explicit MenuBar2(QWidget *parent = nullptr);
    QAction *item(const QString &name) const;
};

// The viewer's drawing area: the picture stretched over all of it.
class BigPictureCanvas : public QWidget {
public:
    explicit BigPictureCanvas(QWidget *parent) : QWidget(parent) {}
    const QImage *picture = nullptr;
    // The picture is still being read: the canvas says so.
    bool reading = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// instance() gives the open viewer, or a new one (300 by 300, no picture)
// over the active window.
class frmBigShow : public QDialog, public SharedDialog<frmBigShow> {
    Q_OBJECT
    friend class SharedDialog<frmBigShow>;

public:
    // The whole viewing of a coin's stored picture (the text in `column` of
    // the coin with the RowID, in the coin database at `dbPath`): the viewer
    // opens at once and reads the picture (readStoredPicture()), modal until
    // closed, and is then fitted to the picture. A row that cannot be read,
    // or holds no picture or none that can be shown, is named in a message
    // that stands alone: the viewer is hidden first, then closes.
    static void ShowStoredPicture(const QString &dbPath, const QString &rowId, const QString &column);

    // The picture shown.
    QImage myPicture;
    // Starts reading the coin's stored picture on a thread of its own
    // (PictureReads::readStored()), at the size it will be shown at, so a
    // photo of any size can be shown and the window answers meanwhile.
    // Until the picture arrives (then fitted to the screen, Fit2Screen())
    // the viewer keeps no picture and Export Picture is off. A newer
    // picture, or the viewer's close, drops the read, unwaited: it is told
    // to stop, and stops at its next step.
    void readStoredPicture(const QString &dbPath, const QString &rowId, const QString &column);
    // Whether a picture is still being read.
    bool reading() const { return !m_read.isNull(); }
    // Gives the window the picture's size, reduced to fit the screen, and
    // centres it. Throws NilObjectException when there is no picture.
    void Fit2Screen();

    MenuBar2 *menuBar2 = nullptr;
    BigPictureCanvas *Canvas1 = nullptr;

    bool _mnuExportPicture_Action();
    bool _mnuclose_Action();
    // Runs the handler of a menu item's name (letter case ignored).
    bool invokeMenuHandler(const QString &name);

private:
    explicit frmBigShow(QWidget *parent);
    static QWidget *sharedParent();
    void Event_Open() {}
    void AddMenuHandlers();
    QSize screenSize() const;
    // The window at the fitted size, centred.
    void place(const CoinPictures::Fit &fit);
    void pictureRead(ParallelWork::Result<PictureReads::Viewed> &result);
    MenuHandlers m_handlers{Qt::CaseInsensitive};
    QPointer<ParallelWork::Task> m_read;
};
