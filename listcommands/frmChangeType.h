#pragma once
// The small dialog that gives the selected rows of the collection or the
// wish list another category.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

class frmChangeType : public QDialog {
    Q_OBJECT
public:
    // A new dialog for the rows (RowIDs) of the table.
    frmChangeType(const QString &table, const QStringList &rowIds, QWidget *parent = nullptr);

    // Whether Change stored the new category.
    bool changed() const { return m_changed; }

    QGroupBox *GroupBox1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QComboBox *PopupMenu1 = nullptr;
    QPushButton *PushButton1 = nullptr; // Cancel
    QPushButton *PushButton2 = nullptr; // Change

    void Event_Open();
    void PushButton1_Action();
    void PushButton2_Action();

private:
    QString m_table;
    QStringList m_rowIds;
    bool m_changed = false;
};
