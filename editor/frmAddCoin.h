#pragma once
// The coin editor: adds coins to the collection (AddEditMode EditMode::Add),
// edits the coin EditRowID (EditMode::Edit), or takes a wish-list entry
// handed over in MoveEntry into the collection (EditMode::Move), with a
// front and a back picture.
#include "editor/CoinEditing.h"
#include "toolkit/LoadedDialog.h"
#include "toolkit/SharedDialog.h"

#include "app/ParallelWork.h"

#include <QDialog>
#include <QPointer>

namespace PictureReads {
struct Chosen;
}

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ColorSwatch;
class MenuBar3;
class PictureBox;

class frmAddCoin : public LoadedDialog, public SharedDialog<frmAddCoin> {
    Q_OBJECT
    friend class SharedDialog<frmAddCoin>;

public:
    // The open editor, or a new one prepared for Module1::AddEditMode; an
    // editor that has been closed is replaced by a new one. exists() and
    // destroyInstance() (for tests) come with the shared instance.
    static frmAddCoin *instance();
    // Opens a new editor modally for Module1::AddEditMode; true when it
    // stored a coin (an add, the edit, or the moved coin).
    static bool ShowModal();

    // Whether this opening stored a coin, and the RowID of the last one.
    bool coinStored() const { return m_stored; }
    QString storedRowID() const { return m_storedRowId; }

    // Controls.
    MenuBar3 *menuBar3 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *PopupMenu1 = nullptr; // category
    QLineEdit *EditField1 = nullptr; // Year
    QLineEdit *EditField3 = nullptr; // Quantity
    QLineEdit *EditField2 = nullptr; // Mint
    QLineEdit *EditField4 = nullptr; // Grade
    QLabel *StaticText1 = nullptr;
    QLabel *StaticText2 = nullptr;
    QLabel *StaticText3 = nullptr;
    QLabel *StaticText4 = nullptr;
    QLabel *StaticText5 = nullptr;
    QLabel *StaticText6 = nullptr;
    QLineEdit *EditField5 = nullptr; // Cost
    PictureBox *Canvas1 = nullptr;   // front
    PictureBox *Canvas2 = nullptr;   // back
    QLabel *StaticText7 = nullptr;
    QLabel *StaticText8 = nullptr;
    QLabel *StaticText9 = nullptr;
    QLineEdit *EditField7 = nullptr;      // Value
    QPlainTextEdit *EditField6 = nullptr; // Comments
    QLabel *StaticText10 = nullptr;
    QLabel *StaticText11 = nullptr;
    ColorSwatch *Rectangle1 = nullptr;  // row colour
    QPushButton *PushButton1 = nullptr; // Add / Edit / Move
    QPushButton *PushButton2 = nullptr; // Close (Cancel when moving)
    QProgressBar *ProgressBar1 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // Clear Values On Add

    // The category was changed after the editor opened.
    bool didTypeChange = false;
    // A coin was inserted: the main list is refilled when the editor closes.
    bool UpdateMainListOnClose = false;

    // The two sides as they stand.
    const PictureSide &front() const { return m_front; }
    const PictureSide &back() const { return m_back; }
    // Whether a chosen or dropped picture of that side (or of either) is
    // still being read. Meanwhile the side keeps what it showed, its box says
    // that it reads, and the coin cannot be saved.
    bool reading(const PictureSide &side) const;
    bool reading() const;

    // Handlers.
    void PopupMenu1_Change();
    bool EditField2_KeyDown(const QString &key);
    bool EditField4_KeyDown(const QString &key);
    void EditField5_TextChange();
    void EditField7_TextChange();
    void Canvas1_MouseUp();
    void Canvas1_DropObject(const QMimeData *item);
    bool Canvas1_ConstructContextualMenu(QMenu *menu);
    bool Canvas1_ContextualMenuAction(const QString &itemText);
    void Canvas2_MouseUp();
    void Canvas2_DropObject(const QMimeData *item);
    bool Canvas2_ConstructContextualMenu(QMenu *menu);
    bool Canvas2_ContextualMenuAction(const QString &itemText);
    void Rectangle1_MouseUp();
    void PushButton1_Action();
    void PushButton2_Action();

    void Event_Open();
    void Event_Close();
    void FillEditValues();

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmAddCoin(QWidget *parent);
    // A new editor opens over the active window.
    static QWidget *sharedParent();
    void CreateControls();
    void FillCatList();
    void ClearFront();
    void ClearBack();
    void clearSide(PictureSide &side, PictureBox *box);
    // Takes a chosen or dropped file as the side's picture, read and made
    // into its thumbnail on a thread of its own; a file that is no picture is
    // named in a message and changes nothing. A newer choice, Remove or the
    // editor's close drops the read (nobody waits for it).
    void takePictureFile(PictureSide &side, PictureBox *box, const QString &path);
    void tookPictureFile(PictureSide &side, PictureBox *box, const QString &path, PictureReads::Chosen &chosen);
    QPointer<ParallelWork::Task> &readOf(const PictureSide &side);
    void dropRead(PictureSide &side);
    // The Add, Edit or Move button can be pressed unless a picture is read.
    void enableSave();
    void takeDrop(PictureSide &side, PictureBox *box, const QMimeData *item);
    void loadStoredThumbnail(PictureSide &side, PictureBox *box, const QString &flag, const QByteArray &text);
    bool typedInUpperCase(QLineEdit *field, const QString &key);
    void keepDollarSign(QLineEdit *field);
    CoinInput gatherInput() const;
    void setProgress(int value);
    void refreshMainListAfterEdit();

    PictureSide m_front;
    PictureSide m_back;
    // The reads of a chosen picture that still run, one a side.
    QPointer<ParallelWork::Task> m_frontRead, m_backRead;
    bool m_stored = false;
    QString m_storedRowId;
    bool m_closing = false;
    // The comments as loaded: a text box turns a stored "\r\n" or "\r"
    // into "\n", so comments the user did not touch are saved from here.
    QString m_loadedComments, m_loadedCommentsShown;
    void loadComments(const QString &comments);
};
