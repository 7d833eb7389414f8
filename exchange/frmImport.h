#pragma once
// The coin import wizard: page 0 chooses the file, its delimiter and whether
// its first row holds headings; page 1 chooses the category of every coin
// and which field feeds each coin column, with a sample of the first record;
// page 2 shows the import advancing. The import runs in short timer-driven
// steps inside one transaction: every coin of the file is stored, or none.
#include "app/ParallelWork.h"
#include "exchange/CoinImport.h"
#include "toolkit/SharedDialog.h"

#include <array>
#include <memory>
#include <QDialog>
#include <QPointer>

class BusyWheel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

class frmImport : public QDialog, public SharedDialog<frmImport> {
    Q_OBJECT
    friend class SharedDialog<frmImport>;

public:
    // instance() gives the open wizard, or a new one (its categories
    // filled); ShowModal() shows it, and it is gone when that returns.

    // Properties: the chosen file, the field delimiter (a tab or ","), and
    // the records to import (the file's text without its heading line).
    QString f;
    QString Delim;
    QString Buffer;

    // Controls.
    QGroupBox *GroupBox1;
    QStackedWidget *PagePanel1;
    QGroupBox *GroupBox2;
    QPushButton *PushButton3; // Choose File
    QLabel *StaticText1;      // the chosen file's name
    QGroupBox *GroupBox3;
    std::array<QRadioButton *, 2> RadioButton1; // 0 Tab Delimited, 1 Comma Delimited
    QCheckBox *CheckBox1;                       // First Row Contains Headings
    QLabel *StaticText2;
    QComboBox *PopupMenu1; // Category
    QLabel *StaticText3;
    QComboBox *PopupMenu2; // Year
    QLabel *StaticText4;
    QComboBox *PopupMenu3; // Mint
    QLabel *StaticText5;
    QComboBox *PopupMenu4; // Grade
    QLabel *StaticText6;
    QComboBox *PopupMenu5; // Cost
    QLabel *StaticText7;
    QComboBox *PopupMenu6; // Value
    QLabel *StaticText8;
    QComboBox *PopupMenu7; // Comments
    QListWidget *ListBox1; // sample data
    QLabel *StaticText9;
    QProgressBar *ProgressBar1;
    QLabel *StaticText10; // Importing... / Importing Done.
    QLabel *StaticText11;
    QComboBox *PopupMenu8;    // Quantity
    QPushButton *PushButton1; // Cancel
    QPushButton *PushButton2; // Next >> / Done
    QTimer *Timer1;
    QPushButton *PushButton4; // << Back
    BusyWheel *ProgressWheel1;

    void PushButton3_Action();
    void PushButton1_Action();
    void PushButton2_Action();
    void Timer1_Action();
    void PushButton4_Action();
    void Event_Open();
    // Starts reading the chosen file on a worker thread; when it has been
    // read, the field popups and the sample list are filled and the mapping
    // page is shown. A file refused (no memory left to read it too), or no
    // file, leaves the pages as they were, on the file page.
    void GetFields();
    // A reading is under way.
    bool isReading() const { return m_reading != nullptr; }
    // Says, on the mapping page, that the popups offer only the first fields.
    QLabel *FieldsNote;

    // The category and field positions chosen on the mapping page.
    CoinImport::Mapping mapping() const;
    // The run under way or last finished (none before the first).
    const CoinImportRun *run() const { return m_run.get(); }
    ~frmImport() override;

protected:
    // Escape and the window's closing: only on the file and mapping pages.
    void reject() override;

private:
    explicit frmImport(QWidget *parent);
    // Back on the GUI thread with what the reading found, or what it threw.
    void readingEnded(ParallelWork::Result<CoinImport::Reading> &ended);
    void setFilePageEnabled(bool enabled);
    // Ends a reading under way early (the wizard is left).
    void stopReading();
    // A new wizard opens over the main window, else over the active window.
    static QWidget *sharedParent();
    QList<QComboBox *> fieldPopups() const;
    void showProgress();
    void importDone();
    void importFailed(const QString &message);

    std::unique_ptr<CoinImportRun> m_run;
    // The reading under way: a child of the wizard, so that it is stopped
    // and let go when the wizard goes, never waited for.
    QPointer<ParallelWork::Task> m_reading;
};
