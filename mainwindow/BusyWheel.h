#pragma once
// A small spinning wheel that shows the program is busy in the background.
#include <QWidget>

class QTimer;

class BusyWheel : public QWidget {
    Q_OBJECT
public:
    explicit BusyWheel(QWidget *parent = nullptr);
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
    bool m_spinning = false;
};
