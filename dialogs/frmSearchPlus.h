#pragma once
// The coin-addition dialog: shows the count in Module1::CoinAdder, takes a
// number, and on "Add" leaves the sum in CoinAdder; "Cancel", Escape and
// the close box leave CoinAdder as it was.
#include "toolkit/SharedDialog.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSearchPlus : public QDialog, public SharedDialog<frmSearchPlus> {
    Q_OBJECT
    friend class SharedDialog<frmSearchPlus>;

public:
    // instance() gives the open dialog, or a new one made with the count of
    // that moment; ShowModal() shows it, and it is gone when that returns.

    QGroupBox *GroupBox1;
    QLabel *StaticText1;
    QLabel *StaticText2;
    QLabel *StaticText3;
    QLineEdit *EditField1;
    QPushButton *PushButton1; // Cancel
    QPushButton *PushButton2; // Add

    void Event_Open();
    void PushButton1_Action();
    void PushButton2_Action();

private:
    explicit frmSearchPlus(QWidget *parent);
    // A new dialog opens over the search dialog when that is open, else
    // over the active window.
    static QWidget *sharedParent();
};
