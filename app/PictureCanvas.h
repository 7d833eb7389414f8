#pragma once
// A canvas that shows one of the program's pictures with pure white made
// transparent, at its own size from the top-left corner, cut at the edges.
#include "app/Module1.h"

#include <QPainter>
#include <QWidget>

class PictureCanvas : public QWidget {
public:
    PictureCanvas(const QImage &picture, QWidget *parent) : QWidget(parent), m_picture(picture) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, Module1::Transparent(m_picture));
    }

private:
    QImage m_picture;
};
