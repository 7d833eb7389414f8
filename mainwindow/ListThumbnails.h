#pragma once
// The main list's thumbnails: the scheduler of their loaders and the source
// it reads from, which coins are wanted (those in sight while the collection
// shows pictures), the timers that drive the loaders (Timer2, 1 ms) and
// repaint the rows whose pictures arrived (Timer1, 100 ms), the busy wheel
// while they load, and the repaint of rows whose colour or retry is due.
// The timers run only while there is work: no wake-ups on an idle window.
#include <functional>
#include <QObject>

class BusyWheel;
class ListBox1;
class QTimer;
class ThumbnailScheduler;
class ThumbnailSource;

class ListThumbnails : public QObject {
    Q_OBJECT
public:
    // Makes the source the thumbnails are loaded from (tests put a stand-in
    // here before the window is made); by default a background worker.
    static void setSourceFactory(std::function<ThumbnailSource *(QObject *parent)> factory);

    // Thumbnails for `list`; `picturesShown` tells whether its picture
    // columns are shown.
    ListThumbnails(::ListBox1 *list, std::function<bool()> picturesShown, QObject *parent);

    ThumbnailScheduler *scheduler() const { return m_thumbs; }
    // The wheel that turns while thumbnails load.
    void setBusyWheel(BusyWheel *wheel) { m_wheel = wheel; }
    // Timer1: repaints the picture cells of the rows loaded since.
    void repaintLoadedRows();
    // Forgets the thumbnails of the coins listed, so they are read again
    // when next painted; those of coins not listed stay.
    void forgetListed();

private:
    // Whether a listed coin's row is in sight, or within `margin` rows of it.
    bool inSight(const QString &rowId, int margin) const;

    ::ListBox1 *m_list;
    ThumbnailScheduler *m_thumbs = nullptr;
    BusyWheel *m_wheel = nullptr;
    QTimer *m_repaint;
    QTimer *m_load;
};

namespace Module1 {
// Forgets the loaded thumbnails of the coins listed in the main window, so
// they are read again when next painted; nothing without a main window.
void ClearPictureThumbnails();
} // namespace Module1
