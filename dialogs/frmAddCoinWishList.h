#pragma once
// The wish-list entry dialog: adds entries (it stays open, keeping its
// values, for the next one) or edits the entry of Module1::EditRowID (it
// closes once the change is stored), by Module1::AddEditMode (EditMode::Add adds, any
// other value edits).
#include "dialogs/WishListEntries.h"
#include "toolkit/LoadedDialog.h"
#include "toolkit/SharedDialog.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmAddCoinWishList : public LoadedDialog, public SharedDialog<frmAddCoinWishList> {
    Q_OBJECT
    friend class SharedDialog<frmAddCoinWishList>;

public:
    // instance() gives the open dialog, or a new one opened for the mode of
    // that moment; ShowModal() shows it, and it is gone when that returns.

    // The user chose a category after the dialog had opened.
    bool didTypeChange = false;

    QGroupBox *GroupBox1;
    QLabel *StaticText1;
    QComboBox *PopupMenu1; // category
    QLabel *StaticText2;
    QLineEdit *EditField1; // year
    QLabel *StaticText3;
    QLineEdit *EditField2; // mint
    QLabel *StaticText9;
    QPlainTextEdit *EditField6; // comments
    QPushButton *PushButton1;   // Add / Edit Wish List
    QPushButton *PushButton2;   // Close

    void PopupMenu1_Change();
    // A key typed into the mint field; true when it has been handled here.
    bool EditField2_KeyDown(const QString &key);
    void PushButton1_Action();
    void PushButton2_Action();
    void Event_Open();
    void FillCatList();
    void FillEditValues();
    void SelectDate();

    // What the entries hold now.
    WishListEntry entered() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmAddCoinWishList(QWidget *parent);
};
