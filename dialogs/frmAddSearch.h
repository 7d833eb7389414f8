#pragma once
// The search record dialog: adds search records (it stays open for the
// next one) or edits the record of Module1::EditRowID (it closes once the
// change is stored), by Module1::AddEditMode (EditMode::Add adds, any other value edits).
#include "dialogs/SearchRecords.h"
#include "toolkit/LoadedDialog.h"
#include "toolkit/SharedDialog.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmAddSearch : public LoadedDialog, public SharedDialog<frmAddSearch> {
    Q_OBJECT
    friend class SharedDialog<frmAddSearch>;

public:
    // instance() gives the open dialog, or a new one opened for the mode of
    // that moment; ShowModal() shows it, and it is gone when that returns.

    QGroupBox *GroupBox1;
    QLabel *StaticText1;
    QLineEdit *EditField1; // description
    QLabel *StaticText2;
    QLineEdit *EditField2; // searched
    QLabel *StaticText4;
    QLineEdit *EditField3;    // found
    QPushButton *PushButton3; // "+"
    QLabel *StaticText3;
    QComboBox *PopupMenu1;    // coin type
    QPushButton *PushButton1; // Add / Edit
    QPushButton *PushButton2; // Close

    void PopupMenu1_Open();
    void PushButton3_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Open();
    void FillEditValues();

    // What the entries hold now.
    SearchRecord entered() const;

private:
    explicit frmAddSearch(QWidget *parent);
};
