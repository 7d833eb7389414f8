/*
 * Draws the owner's picture from the top-left over an erased background, paled under an ellipsis
 * while `reading`, inside a black frame, and hands clicks, dropped files and contextual-menu
 * choices to the owner's handlers. A press records whether it may become a click; the release or
 * the contextual menu clears that record.
 */
#include "editor/PictureBox.h"
#include "toolkit/PixelFrame.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background is erased before the picture is drawn at its own size.
    painter.fillRect(rect(), palette().window());
    if (!picture.isNull())
        painter.drawImage(0, 0, picture);
    if (reading) {
        // White at alpha 160 pales the picture beneath without hiding it.
        painter.fillRect(rect(), QColor(255, 255, 255, 160));
        painter.setPen(Qt::black);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u2026"));
    }
    // The frame is drawn last, so the paling never covers it.
    PixelFrame::draw(painter, rect(), Qt::black);
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    // A contextual click is left to the contextual menu.
    m_pressed = event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier);
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    // Copied, then cleared, so each release ends the press and a release with no press before it
    // calls nothing.
    const bool pressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (pressed && event->button() == Qt::LeftButton && mouseUp)
        mouseUp();
}

void PictureBox::contextMenuEvent(QContextMenuEvent *event)
{
    // A press that opened the menu never turns its release into a click.
    m_pressed = false;
    if (!constructContextualMenu)
        return;
    QMenu menu(this);
    if (!constructContextualMenu(&menu) || menu.actions().isEmpty())
        return;
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen && contextualMenuAction)
        contextualMenuAction(chosen->text());
}

void PictureBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Any file may be dropped; the owner keeps it only when it is a picture.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PictureBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PictureBox::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    if (dropObject)
        dropObject(event->mimeData());
}
