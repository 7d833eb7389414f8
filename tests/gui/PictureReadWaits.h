#pragma once
// What the window tests of a picture being read share: waiting until every
// read let go has ended, and counting the paints a widget gets meanwhile.
#include "app/ParallelWork.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace PictureReadWaits {

// Until every read let go has ended, and whatever such a read posted to a
// window has been delivered (or dropped).
inline bool readsEnded()
{
    if (!QTest::qWaitFor([] { return ParallelWork::workLetGo() == 0; }))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// Paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace PictureReadWaits
