#pragma once
// A row-colour swatch: filled with its colour inside a one-pixel black
// border; a left click on it calls `clicked` (the windows then ask for a
// new colour).
#include <functional>
#include <QColor>
#include <QFrame>

class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_color = Qt::white;
    bool m_pressed = false;
};
