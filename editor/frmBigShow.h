#pragma once
// The picture viewer: shows one picture of a coin fitted to the screen, with
// a File menu (MenuBar2) to export it or close the viewer.
#include "toolkit/MenuHandlers.h"
#include "toolkit/SharedDialog.h"

#include <QDialog>
#include <QImage>
#include <QMenuBar>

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

protected:
    void paintEvent(QPaintEvent *event) override;
};

// instance() gives the open viewer, or a new one (300 by 300, no picture)
// over the active window.
class frmBigShow : public QDialog, public SharedDialog<frmBigShow> {
    Q_OBJECT
    friend class SharedDialog<frmBigShow>;

public:
    // The whole viewing of a picture file's bytes: read at the size that
    // fits the screen, shown modally until closed. False (nothing shown)
    // when the bytes are no picture that can be read.
    static bool ShowPicture(const QByteArray &fileBytes);

    // The picture shown.
    QImage myPicture;
    // Reads the picture in the bytes at the size it will be shown at, so a
    // photo of any size can be shown; false when it is no picture.
    bool setPictureData(const QByteArray &fileBytes);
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
    MenuHandlers m_handlers{Qt::CaseInsensitive};
};
