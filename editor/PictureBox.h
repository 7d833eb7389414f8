#pragma once
// The editor's small widgets: a picture box that draws one side's picture
// from its top-left corner inside a black frame and takes clicks, dropped
// files and its contextual menu; and the row-colour swatch.
#include <functional>
#include <QColor>
#include <QImage>
#include <QWidget>

class QMenu;
class QMimeData;

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    // What the box draws; the owner keeps it current.
    QImage picture;
    // A new picture is being read for the box: the picture is drawn paled,
    // under an ellipsis.
    bool reading = false;

    // Handlers of the owner.
    std::function<void()> mouseUp;                        // an accepted click was released
    std::function<void(const QMimeData *)> dropObject;    // something was dropped
    std::function<bool(QMenu *)> constructContextualMenu; // true: show the menu
    std::function<void(const QString &)> contextualMenuAction;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_pressed = false;
};
