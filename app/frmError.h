#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Shows the report of an error nothing caught, with Copy and Close.
class frmError : public QDialog {
    Q_OBJECT
public:
    explicit frmError(QWidget *parent = nullptr);
    void PushButton1_Action(); // Copy
    void PushButton2_Action(); // Close

    QPlainTextEdit *EditField1;
    QPushButton *PushButton1;
    QPushButton *PushButton2;
    QLabel *StaticText1;
};
