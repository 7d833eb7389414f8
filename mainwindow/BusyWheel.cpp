/*
 * Draws a ring of twelve spokes turning while started; start and stop do nothing when already in
 * that state, and painting draws nothing while stopped.
 */
#include "mainwindow/BusyWheel.h"

#include <QPainter>
#include <QTimer>

BusyWheel::BusyWheel(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // One 30-degree step every 80 ms: a full turn in 960 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyWheel::start()
{
    if (m_spinning)
        return;
    m_spinning = true;
    m_timer->start();
    update();
}

void BusyWheel::stop()
{
    if (!m_spinning)
        return;
    m_spinning = false;
    m_timer->stop();
    update();
}

void BusyWheel::paintEvent(QPaintEvent *)
{
    if (!m_spinning)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    const qreal r = qMin(width(), height()) / 2.0 - 1;
    for (int i = 0; i < 12; ++i) {
        QColor c = palette().color(QPalette::WindowText);
        // Opacity rises from 0.15 on the first spoke to 1.0 on the twelfth, leaving a fading
        // trail.
        c.setAlphaF(0.15 + 0.85 * (i / 11.0));
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r));
        p.rotate(30);
    }
}
