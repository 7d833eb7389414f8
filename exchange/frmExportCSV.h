#pragma once
// The separator dialog of the comma-separated export: "Comma", "Tab" or
// "Other" with a typed separator. It cannot be cancelled: "Next" is the only
// way out, and it leaves the choice in Module1::gSep.
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmExportCSV : public QDialog {
    Q_OBJECT
public:
    explicit frmExportCSV(QWidget *parent = nullptr);

    QLabel *StaticText1 = nullptr;
    QComboBox *PopupMenu1 = nullptr;
    QLineEdit *TextField1 = nullptr;
    QPushButton *PushButton2 = nullptr;

    void PopupMenu1_Change();
    void PushButton2_Action();

public slots:
    // Escape and the window manager's close do not leave the dialog.
    void reject() override {}
};
