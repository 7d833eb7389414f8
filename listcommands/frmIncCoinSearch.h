#pragma once
// The dialog of "Update Searched Values": a coin type and the amount to add
// to the searched count of every search record of that type. Add stores the
// change; while another program holds the file the dialog stays open with
// what was chosen. Hands the choice back in Module1::EditCoinTypeIndex
// (-1: cancelled) and Module1::EditCoinTypeValue.
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmIncCoinSearch : public QDialog {
    Q_OBJECT
public:
    explicit frmIncCoinSearch(QWidget *parent = nullptr);

    // A key was pressed in the amount field: choosing a type no longer
    // fills in its default amount.
    bool didKey = false;

    QGroupBox *GroupBox1 = nullptr;
    QLabel *StaticText3 = nullptr;
    QComboBox *PopupMenu1 = nullptr; // coin type
    QLabel *StaticText1 = nullptr;
    QLineEdit *EditField1 = nullptr;    // amount
    QPushButton *PushButton2 = nullptr; // Add
    QPushButton *PushButton1 = nullptr; // Cancel

    void PopupMenu1_Change();
    void PushButton2_Action();
    void PushButton1_Action();

    // The default amount a coin type fills in ("" for none).
    static QString defaultAmount(int coinType);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
};
