/*
 * Declares the About dialog, whose controls are public pointers set by its constructor, and a
 * label class that shows a hand cursor and, when clicked, opens its own text as an address.
 */
#pragma once
#include <QDialog>
#include <QLabel>

class QGroupBox;
class QPushButton;
class PictureCanvas;

// The maker's web address, opened when the label is clicked.
class WebLinkLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);
    void Event_Open();
    void PushButton1_Action();

    static QString webAddress();

    QGroupBox *GroupBox1;
    PictureCanvas *Canvas2;
    QLabel *StaticText1;
    QLabel *lblCopyright;
    QLabel *StaticText5;
    PictureCanvas *Canvas1;
    WebLinkLabel *StaticText6;
    QPushButton *PushButton1;
};
