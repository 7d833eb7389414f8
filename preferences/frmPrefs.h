#pragma once
// The preferences dialog: the alternate row colour and the "$" option with
// the database-location tools (Display), renaming the categories
// (Categories) and the named groups of categories (Groupings). Every edit
// stays in the dialog until "Save and Close"; the tools act at once.
#include "app/ColorSwatch.h"
#include "preferences/PreferenceEdits.h"
#include "toolkit/LoadedDialog.h"
#include "toolkit/SharedDialog.h"

#include <functional>
#include <QColor>
#include <QDialog>
#include <QFrame>
#include <QLabel>

class BusyWheel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

// A label whose text wraps at blanks and, where a word (a long path) is
// wider than the label, inside the word.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class frmPrefs : public LoadedDialog, public SharedDialog<frmPrefs> {
    Q_OBJECT
    friend class SharedDialog<frmPrefs>;

public:
    // instance() gives the open dialog, or a new one filled from the current
    // globals and tables; ShowModal() shows it, and it is gone when that returns.

    // Outside the pages.
    QPushButton *PushButton1; // Save and Close
    QPushButton *PushButton2; // Cancel
    QTabWidget *TabPanel1;
    BusyWheel *ProgressWheel1;
    // Display.
    QGroupBox *GroupBox1;
    QLabel *StaticText1;
    ColorSwatch *Rectangle1;
    QPushButton *PushButton3;   // Default colour
    QCheckBox *CheckBox1;       // "$"
    WrappingLabel *StaticText4; // database location, with the tools' menu
    // Categories.
    QListWidget *ListBox1;
    QLineEdit *EditField1;
    QPushButton *PushButton4; // Update
    QPushButton *PushButton5; // Default names
    // Groupings.
    QLabel *StaticText2;
    QComboBox *PopupMenu1;    // groups
    QPushButton *PushButton6; // Delete Group
    QLabel *StaticText3;
    QLineEdit *EditField2;    // new group's name
    QPushButton *PushButton7; // Add Group
    QListWidget *ListBox2;    // the categories of the chosen group, ticked
    QPushButton *PushButton8; // Update

    // The working copy.
    bool CatDirty() const { return m_categories.CatDirty; }
    bool grpDirty() const { return m_groups.grpDirty; }
    QStringList tempGroups() const { return m_groups.tempGroups; }

    void PushButton1_Action();
    void PushButton2_Action();
    void Rectangle1_MouseUp();
    void PushButton3_Action();
    void ListBox1_Change();
    void PushButton4_Action();
    void PushButton5_Action();
    void PopupMenu1_Change();
    void ListBox2_Open();
    void ListBox2_CellClick();
    void EditField2_TextChange();
    void EditField2_KeyDown();
    void PushButton6_Action();
    void PushButton7_Action();
    void PushButton8_Action();
    void StaticText4_ConstructContextualMenu(QMenu *menu);
    void StaticText4_ContextualMenuAction(const QString &itemText);
    void Event_Open();
    void poplist2();

    // The tools of the location label.
    void OpenDatabaseLocation();
    static QString folderOpenFailedMessage(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmPrefs(QWidget *parent);
    void showLocationMenu(const QPoint &at);
    // Selects a group row (-1: none) and runs the popup's change handling.
    void selectGroup(int row);
    QList<int> tickedRows() const;

    CategoryEdits m_categories;
    GroupingEdits m_groups;
};
