/*
 * Fills the widget with its colour under a black pixel frame, and turns a left press followed by a
 * left release on it into one call of `clicked`, if one is set.
 */
#include "app/ColorSwatch.h"
#include "toolkit/PixelFrame.h"

#include <QMouseEvent>
#include <QPainter>

ColorSwatch::ColorSwatch(QWidget *parent) : QFrame(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.fillRect(rect(), m_color);
    PixelFrame::draw(g, rect(), QColor(0, 0, 0));
}

void ColorSwatch::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    const bool wasPressed = m_pressed;
    // Cleared before the call, so a later release without a fresh press never fires again.
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && clicked)
        clicked();
}
