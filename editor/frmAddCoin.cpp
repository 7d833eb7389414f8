/*
 * The coin editor dialog, one shared instance that adds a coin, edits a stored one or moves a
 * wish-list entry into the collection, as Module1::AddEditMode says when Event_Open runs.
 * Event_Open fills the category list and, for Edit and Move, the fields; each picture box takes a
 * chosen or dropped file, which is read on a thread of its own while the save button stays off.
 * PushButton1_Action checks the typed values, gathers them with both sides' pictures into a
 * CoinInput and hands it to CoinEditing, moving the progress bar as it goes. done runs the close
 * once, dropping any read still running, and Event_Close stores the keep-values choice and refills
 * the main list when coins were added. The sides m_front and m_back, their reads m_frontRead and
 * m_backRead, m_stored and m_closing are the state these steps share.
 */
#include "editor/frmAddCoin.h"

#include "app/ColorSwatch.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "app/Prompts.h"
#include "editor/CoinEntry.h"
#include "editor/CoinPictures.h"
#include "editor/PictureBox.h"
#include "editor/PictureReads.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "toolkit/CommentSpelling.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <cmath>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

namespace {

// The buttons' captions in each mode; the window is fitted to all of them.
const QString AddCaption = QStringLiteral("Add");
const QString EditCaption = QStringLiteral("Edit");
const QString MoveCaption = QStringLiteral("Move");
const QString CloseCaption = QStringLiteral("Close");
const QString CancelCaption = QStringLiteral("Cancel");

// Context-menu captions: the menu adds them and the action handlers compare the chosen text
// against them, so both must use these same strings.
const QString RemoveFront = QStringLiteral("Remove Front Picture");
const QString RemoveBack = QStringLiteral("Remove Back Picture");

// The picture types a box takes, offered together in the open dialog.
QString pictureTypeNames()
{
    // A type FileTypes does not give (null) is left out; with all three present the result is
    // their three display names separated by semicolons.
    QStringList names;
    for (const FileType *type : {FileTypes::Png(), FileTypes::Bmp(), FileTypes::Jpeg()})
        if (type)
            names << type->displayName;
    return names.join(QLatin1Char(';'));
}

// What a side shows when its stored thumbnail cannot be read.
QImage unreadablePicture()
{
    const QImage &na = ProjectPictures::NA();
    if (na.isNull())
        return CoinPictures::blankPicture();
    // A picture that already fits within 64 by 64 is used as it is and never scaled up; a larger
    // one is shrunk keeping its shape, so 128 by 96 becomes 64 by 48.
    return na.size().boundedTo(QSize(64, 64)) == na.size()
               ? na
               : na.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

// ------------------------------------------------------------ the instance

frmAddCoin *frmAddCoin::instance()
{
    // openDialog gives the instance now open, if any; one whose close has begun is destroyed
    // before SharedDialog::instance is asked for the editor.
    if (frmAddCoin *open = openDialog(); open && open->m_closing)
        destroyInstance(); // a closed editor is never shown again
    return SharedDialog::instance();
}

QWidget *frmAddCoin::sharedParent()
{
    // QApplication::activeWindow is null when no window of the application is active.
    return QApplication::activeWindow();
}

bool frmAddCoin::ShowModal()
{
    frmAddCoin *editor = instance();
    // The dialog may be destroyed while exec runs, so it is reached afterwards only through this
    // guard; when it is gone, the result is false.
    const QPointer<frmAddCoin> guard(editor);
    editor->exec();
    const bool stored = guard && guard->coinStored();
    // It is destroyed only if it is still the shared editor, so an editor opened meanwhile in its
    // place is kept.
    if (guard && openDialog() == guard)
        destroyInstance();
    return stored;
}

frmAddCoin::frmAddCoin(QWidget *parent) : LoadedDialog(parent)
{
    setObjectName(QStringLiteral("frmAddCoin"));
    setWindowTitle(QStringLiteral("Add Coin(s)"));
    // A movable modal dialog: a title bar, no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    CreateControls();
}

void frmAddCoin::CreateControls()
{
    menuBar3 = new MenuBar3(this);
    // The frame builds the window's content area below the menu bar; every control below is placed
    // on it or in its group box.
    QWidget *content = DialogFrame::build(this, 605, 285, menuBar3);

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 565, 217);

    // Positions are those of the window's content, also inside the group box.
    auto inGroup = [](QWidget *w, const char *name, int left, int top, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        // Positions are given in content coordinates and moved by the group box's own origin (20,
        // 14); PopupMenu1 at 41, 59 lands at 21, 45 inside the group.
        w->setGeometry(left - 20, top - 14, width, height);
        return w;
    };
    auto label = [this](const char *name, const QString &text, int left, int top, int width, bool red,
                        bool twelve = true) {
        // Labels are 20 high and placed in the group box, shifted by its origin as inGroup does.
        QLabel *l = DialogFrame::label(GroupBox1, name, text, left - 20, top - 14, width, 20, red);
        // Passing twelve as false resets a label to the default QFont instead of the font
        // DialogFrame gives it.
        if (!twelve)
            l->setFont(QFont());
        return l;
    };
    auto field = [&](const char *name, int left, int top, int width, bool twelve = true) {
        auto *f = new QLineEdit(GroupBox1);
        inGroup(f, name, left, top, width, 20);
        // Fields get the dialog's text font unless twelve is false; EditField7 is built that way.
        if (twelve)
            f->setFont(DialogFrame::textFont());
        return f;
    };

    PopupMenu1 = new QComboBox(GroupBox1);
    inGroup(PopupMenu1, "PopupMenu1", 41, 59, 156, 20);
    // Up to 30 categories show before the list scrolls.
    PopupMenu1->setMaxVisibleItems(30);
    EditField1 = field("EditField1", 209, 60, 47);
    EditField3 = field("EditField3", 268, 60, 58);
    // Quantity starts at 1; an add with Clear Values On Add checked sets it back to 1.
    EditField3->setText(QStringLiteral("1"));
    EditField2 = field("EditField2", 338, 60, 47);
    EditField4 = field("EditField4", 397, 60, 47);
    StaticText1 = label("StaticText1", QStringLiteral("Category:"), 41, 37, 100, true);
    StaticText2 = label("StaticText2", QStringLiteral("Year:"), 209, 37, 47, true);
    StaticText3 = label("StaticText3", QStringLiteral("Mint:"), 338, 37, 47, false);
    StaticText4 = label("StaticText4", QStringLiteral("Quantity:"), 268, 37, 58, true);
    StaticText5 = label("StaticText5", QStringLiteral("Grade:"), 397, 37, 68, false);
    StaticText6 = label("StaticText6", QStringLiteral("Cost:"), 458, 37, 68, false);
    EditField5 = field("EditField5", 458, 60, 47);

    // The 64 by 64 boxes match the largest thumbnail loadStoredThumbnail reads and
    // unreadablePicture gives.
    Canvas1 = new PictureBox(GroupBox1);
    inGroup(Canvas1, "Canvas1", 424, 127, 64, 64);
    Canvas2 = new PictureBox(GroupBox1);
    inGroup(Canvas2, "Canvas2", 500, 127, 64, 64);
    StaticText7 = label("StaticText7", QStringLiteral("Front"), 424, 104, 64, false);
    StaticText7->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    StaticText8 = label("StaticText8", QStringLiteral("Back"), 500, 104, 64, false);
    StaticText8->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    StaticText9 = label("StaticText9", QStringLiteral("Comments:"), 41, 92, 68, false);
    EditField7 = field("EditField7", 517, 60, 47, false);

    EditField6 = new QPlainTextEdit(GroupBox1);
    inGroup(EditField6, "EditField6", 41, 115, 364, 76);
    EditField6->setFont(DialogFrame::textFont());
    EditField6->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the comments instead of going into them, so the keyboard order set below carries
    // on to the Add button.
    EditField6->setTabChangesFocus(true);
    CommentSpelling::attach(EditField6);

    StaticText10 = label("StaticText10", QStringLiteral("Value:"), 517, 37, 68, false, false);
    StaticText11 = label("StaticText11", QStringLiteral("Row Color:"), 41, 201, 76, false);
    Rectangle1 = new ColorSwatch(GroupBox1);
    inGroup(Rectangle1, "Rectangle1", 114, 204, 291, 13);

    PushButton1 = new QPushButton(AddCaption, content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(521, 243, 64, 22);
    // Enter in the fields presses Add; Close is kept from becoming the default when it takes the
    // focus.
    PushButton1->setDefault(true);
    PushButton2 = new QPushButton(CloseCaption, content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(20, 243, 64, 22);
    PushButton2->setAutoDefault(false);
    ProgressBar1 = new QProgressBar(content);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(97, 243, 252, 20);
    // The bar runs from 0 to 10; a successful save ends it at 10.
    ProgressBar1->setRange(0, 10);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);
    CheckBox1 = new QCheckBox(QStringLiteral("Clear Values On Add"), content);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Wide enough for its caption in this font; it still ends before "Add".
    CheckBox1->setGeometry(365, 244, 152, 20);
    CheckBox1->setFont(DialogFrame::textFont());
    // Hidden here; Event_Open shows it only in Add mode.
    CheckBox1->setVisible(false);

    // Keyboard order: category, Year, Quantity, Mint, Grade, Cost, Value, Comments.
    setTabOrder(PopupMenu1, EditField1);
    setTabOrder(EditField1, EditField3);
    setTabOrder(EditField3, EditField2);
    setTabOrder(EditField2, EditField4);
    setTabOrder(EditField4, EditField5);
    setTabOrder(EditField5, EditField7);
    setTabOrder(EditField7, EditField6);
    setTabOrder(EditField6, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    setTabOrder(PushButton2, CheckBox1);

    // Any change of the chosen category marks didTypeChange, which an edit's save and list refresh
    // both read; FillCatList blocks this signal and Event_Open resets the mark after loading, so
    // only the user's choices count.
    connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmAddCoin::PopupMenu1_Change);
    // Mint and Grade go through eventFilter so that typed letters come out upper case.
    EditField2->installEventFilter(this);
    EditField4->installEventFilter(this);
    connect(EditField5, &QLineEdit::textChanged, this, &frmAddCoin::EditField5_TextChange);
    connect(EditField7, &QLineEdit::textChanged, this, &frmAddCoin::EditField7_TextChange);
    // Each picture box reports clicks, drops and its context menu through these callbacks, routed
    // to the side it shows.
    Canvas1->mouseUp = [this] { Canvas1_MouseUp(); };
    Canvas1->dropObject = [this](const QMimeData *item) { Canvas1_DropObject(item); };
    Canvas1->constructContextualMenu = [this](QMenu *menu) { return Canvas1_ConstructContextualMenu(menu); };
    Canvas1->contextualMenuAction = [this](const QString &text) { Canvas1_ContextualMenuAction(text); };
    Canvas2->mouseUp = [this] { Canvas2_MouseUp(); };
    Canvas2->dropObject = [this](const QMimeData *item) { Canvas2_DropObject(item); };
    Canvas2->constructContextualMenu = [this](QMenu *menu) { return Canvas2_ConstructContextualMenu(menu); };
    Canvas2->contextualMenuAction = [this](const QString &text) { Canvas2_ContextualMenuAction(text); };
    Rectangle1->clicked = [this] { Rectangle1_MouseUp(); };
    connect(PushButton1, &QPushButton::clicked, this, &frmAddCoin::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmAddCoin::PushButton2_Action);
    // Room for the captions the buttons take in each mode and for the
    // largest amount.
    TextFit::fit(this, {{PushButton1, {AddCaption, EditCaption, MoveCaption}},
                        {PushButton2, {CloseCaption, CancelCaption}},
                        {EditField5, {TextFit::largestAmount()}},
                        {EditField7, {TextFit::largestAmount()}}});
}

// ------------------------------------------------------- opening, closing

void frmAddCoin::Event_Open()
{
    try {
        // The throw reaches the catch below, which shows the failure with the mode number.
        if (!Module1::myINI)
            throw NilObjectException(QStringLiteral("No settings file."), QStringLiteral("frmAddCoin.Event_Open"));
        QString keep;
        const int length = Module1::myINI->GetPreference(SettingsKeys::KeepValues, keep);
        // The box is checked only when the stored value is not empty and reads as a non-zero
        // number: "1" checks it, "0" or "" leave it unchecked.
        CheckBox1->setChecked(length > 0 && Module1::Val(keep) != 0);
        // Set again only when a coin is added or moved, so each opening starts without a pending
        // refill.
        UpdateMainListOnClose = false;
        // Clearing also drops a read left from an earlier opening and turns the save button back
        // on.
        clearSide(m_front, Canvas1);
        clearSide(m_back, Canvas2);
        FillCatList();
        // Hidden first, so only the Add case shows it.
        CheckBox1->setVisible(false);
        switch (Module1::AddEditMode) {
        case EditMode::Add:
            setWindowTitle(QStringLiteral("Add Coin(s)"));
            PushButton1->setText(AddCaption);
            CheckBox1->setVisible(true);
            break;
        case EditMode::Edit:
            setWindowTitle(QStringLiteral("Edit Coin"));
            PushButton1->setText(EditCaption);
            FillEditValues();
            break;
        case EditMode::Move: {
            setWindowTitle(QStringLiteral("Move Coin From Wish List"));
            PushButton1->setText(MoveCaption);
            // A move can be called off: nothing is stored, the entry stays.
            PushButton2->setText(CancelCaption);
            const Module1::WishHandOver &entry = Module1::MoveEntry;
            // A row outside the list leaves no category chosen (-1).
            const bool named = entry.categoryRow >= 0 && entry.categoryRow < PopupMenu1->count();
            PopupMenu1->setCurrentIndex(named ? entry.categoryRow : -1);
            EditField1->setText(entry.year);
            EditField2->setText(entry.mint);
            loadComments(entry.comments);
            // Year and mint come from the entry and are locked below, so the typing starts at
            // Grade.
            EditField4->setFocus();
            // An entry whose category names no row leaves the choice to
            // the user, so the move can go on.
            PopupMenu1->setEnabled(!named);
            EditField2->setEnabled(false);
            EditField1->setEnabled(false);
            break;
        }
        default:
            break;
        }
        // Setting the category above fired PopupMenu1_Change; that loaded value is not the user's
        // change.
        didTypeChange = false;
    } catch (const std::exception &) {
        Module1::ShowMessageBox(QStringLiteral("Error opening Add Coin form - ") +
                                    QString::number(Module1::AddEditMode),
                                MessageIcon::Note);
    }
}

void frmAddCoin::done(int)
{
    // A second call, while or after the close runs, only ends the dialog with the result.
    if (m_closing) {
        // Accepted only when a coin was stored in this opening.
        QDialog::done(m_stored ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    m_closing = true;
    // A picture still being read is dropped: its read is let go, unwaited.
    dropRead(m_front);
    dropRead(m_back);
    // However the editor is closed (Close, Cancel, Escape, after a save), its
    // close runs once and the editor ends, also when the close fails.
    const auto finish = qScopeGuard([this] { QDialog::done(m_stored ? QDialog::Accepted : QDialog::Rejected); });
    Event_Close();
}

void frmAddCoin::Event_Close()
{
    if (!Module1::myINI)
        throw NilObjectException(QStringLiteral("No settings file."), QStringLiteral("frmAddCoin.Event_Close"));
    // Read back by the next Event_Open to set the box.
    Module1::myINI->SetPreference(SettingsKeys::KeepValues,
                                  CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The inserted coins show once the collection is refilled; a list that
    // shows another view gets them at its next switch to the collection.
    if (UpdateMainListOnClose && Window1::exists() && Module1::gViewType == ViewType::Collection)
        Window1::instance()->HandleListFilter();
}

void frmAddCoin::PushButton2_Action()
{
    close();
}

void frmAddCoin::FillCatList()
{
    // Without a change signal, refilling the list does not mark a category change.
    const QSignalBlocker blocker(PopupMenu1);
    PopupMenu1->clear();
    // Entry 0 of gCoinTypes is not offered, so list row r is entry r + 1; FillEditValues subtracts
    // 1 from a stored category for that reason.
    for (int i = 1; i < Module1::gCoinTypes.size(); ++i)
        PopupMenu1->addItem(Module1::gCoinTypes.at(i));
    PopupMenu1->setCurrentIndex(-1);
}

void frmAddCoin::FillEditValues()
{
    try {
        StoredCoin coin;
        QString failure;
        const CoinEditing::LoadStatus status = CoinEditing::loadCoin(
            Module1::requireCoinDB(QStringLiteral("frmAddCoin.FillEditValues")), Module1::EditRowID, &coin, &failure);
        // A failed read sets the load-failed state, which makes the save refuse; a coin that is
        // simply gone sets it clear, and its save then reports the coin missing.
        if (status != CoinEditing::LoadStatus::Found) {
            // A coin that could not be read opens no editor; one that is no
            // longer stored leaves the editor open, and its save finds no row.
            setLoadFailed(status == CoinEditing::LoadStatus::Failed);
            Module1::ShowMessageBox(failure.isEmpty() ? QStringLiteral("Error finding coin to edit.")
                                                      : QStringLiteral("Error finding coin to edit.\n") + failure,
                                    MessageIcon::Stop);
            Canvas1->repaint();
            Canvas2->repaint();
            return;
        }
        // The stored category text is read as a number less one and truncated: "3" gives row 2;
        // "0", or a number past the list, gives -1 and no choice.
        const int row = int(std::trunc(Module1::Val(coin.catIndex) - 1));
        PopupMenu1->setCurrentIndex(row >= 0 && row < PopupMenu1->count() ? row : -1);
        EditField1->setText(coin.year);
        EditField2->setText(coin.mint);
        EditField3->setText(coin.quantity);
        EditField4->setText(coin.grade);
        EditField5->setText(CoinEntry::MoneyEditText(coin.cost));
        loadComments(coin.comments);
        EditField7->setText(CoinEntry::MoneyEditText(coin.estValue));
        loadStoredThumbnail(m_front, Canvas1, coin.photoFront, coin.photoFrontvc);
        loadStoredThumbnail(m_back, Canvas2, coin.photoBack, coin.photoBackvc);
        // A row colour text that gives no colour throws; the catch below reports it and leaves the
        // fields already loaded as they are.
        const std::optional<QColor> color = CoinEntry::rowColorFromText(coin.rowColor);
        if (!color)
            throw TypeMismatchException(QStringLiteral("The row colour is not red, green and blue."),
                                        QStringLiteral("frmAddCoin.FillEditValues"));
        Rectangle1->setColor(*color);
        // The narrow fields show their loaded values from the start.
        for (QLineEdit *f : {EditField1, EditField2, EditField3, EditField4, EditField5, EditField7})
            f->home(false);
        Canvas1->repaint();
        Canvas2->repaint();
    } catch (const std::exception &) {
        Module1::ShowMessageBox(QStringLiteral("Error in FillEditValues."), MessageIcon::Note);
    }
}

void frmAddCoin::loadStoredThumbnail(PictureSide &side, PictureBox *box, const QString &flag, const QByteArray &text)
{
    // Only the flag "1" marks a stored picture; any other value leaves the side as Event_Open
    // cleared it.
    if (flag != QLatin1String("1"))
        return;
    // Read at most 64 by 64, as thumbnails are stored.
    const QByteArray bytes = CoinPictures::pictureBytes(text);
    const QSize size = CoinPictures::pictureSize(bytes);
    // Bytes whose size cannot be told give a null picture, which then shows as the unreadable
    // picture.
    const QImage picture =
        size.isValid() ? CoinPictures::readPicture(bytes, CoinPictures::thumbnailSize(size)) : QImage();
    // A stored picture that cannot be read still counts as the coin's
    // picture: the save leaves it as stored unless a new one is chosen.
    side.thumbnail = picture.isNull() ? unreadablePicture() : picture;
    side.has = true;
    box->picture = side.thumbnail;
}

// ---------------------------------------------------------------- pictures

void frmAddCoin::clearSide(PictureSide &side, PictureBox *box)
{
    dropRead(side); // Remove wins over a picture still being read
    // A cleared side shows the blank picture and counts as having none, so its context menu offers
    // no Remove.
    side.thumbnail = CoinPictures::blankPicture();
    side.has = false;
    box->picture = side.thumbnail;
    box->repaint();
}

void frmAddCoin::ClearFront()
{
    clearSide(m_front, Canvas1);
}
void frmAddCoin::ClearBack()
{
    clearSide(m_back, Canvas2);
}

QPointer<ParallelWork::Task> &frmAddCoin::readOf(const PictureSide &side)
{
    // The side is told by its address, so it must be m_front or m_back; anything other than
    // m_front gets the back's read. The reference lets callers replace the read.
    return &side == &m_front ? m_frontRead : m_backRead;
}

bool frmAddCoin::reading(const PictureSide &side) const
{
    // The pointer turns null once the task object is deleted, so a read that has ended or was
    // dropped no longer counts as running.
    return !(&side == &m_front ? m_frontRead : m_backRead).isNull();
}

bool frmAddCoin::reading() const
{
    return reading(m_front) || reading(m_back);
}

void frmAddCoin::dropRead(PictureSide &side)
{
    // Deleted, the read is told to stop and let go: its end is never
    // delivered, and nobody waits for it.
    delete readOf(side).data();
    readOf(side) = nullptr;
    PictureBox *box = &side == &m_front ? Canvas1 : Canvas2;
    // The box is repainted only when it was showing a read under way.
    if (box->reading) {
        box->reading = false;
        box->update();
    }
    // With this side's read gone, the save button is on again unless the other side is still
    // reading.
    enableSave();
}

void frmAddCoin::enableSave()
{
    PushButton1->setEnabled(!reading());
}

void frmAddCoin::takePictureFile(PictureSide &side, PictureBox *box, const QString &path)
{
    // A newer choice overtakes a read still running: only the last counts.
    dropRead(side);
    // The file is read (a pipe, a device or a file too large refused before
    // it is read, a file whose first bytes are no picture before the rest
    // is) and its thumbnail made on a thread of its own, which a stalled
    // mount may hold: when the editor goes first, that thread is let go.
    readOf(side) = ParallelWork::runThenLetGo(
        this, [path] { return PictureReads::readChosen(path); },
        [this, &side, box, path](ParallelWork::Result<PictureReads::Chosen> result) {
            // Cleared before anything else, so reading() is already false when the save button is
            // set and the result handled.
            readOf(side) = nullptr;
            box->reading = false;
            enableSave();
            // A failure of the work itself (not of the picture) is shown, and the side keeps what
            // it had.
            if (!result.ok()) {
                Module1::ShowMessageBox(result.message(), MessageIcon::Caution);
                box->update();
                return;
            }
            tookPictureFile(side, box, path, result.value());
        });
    // Marked after the read is started, so the box shows it as running and the save button goes
    // off.
    box->reading = true;
    box->update();
    enableSave();
}

void frmAddCoin::tookPictureFile(PictureSide &side, PictureBox *box, const QString &path, PictureReads::Chosen &chosen)
{
    // A file that gave no picture leaves the side as it was, with the message built from the
    // read's result and the path.
    if (!chosen.read()) {
        Module1::ShowMessageBox(PictureReads::failureMessage(chosen, path), MessageIcon::Caution);
        box->update();
        return;
    }
    // The bytes are kept now: the coin is stored even if the file goes away.
    side.thumbnail = chosen.thumbnail;
    side.has = true;
    side.hasFile = true;
    // The bytes are moved out of the read's result, not copied.
    side.fileBytes = std::move(chosen.file.bytes);
    side.fileName = path;
    // Marks a new picture for the save to store.
    side.changed = true;
    box->picture = side.thumbnail;
    box->update();
}

void frmAddCoin::takeDrop(PictureSide &side, PictureBox *box, const QMimeData *item)
{
    QString path;
    if (item) {
        const QList<QUrl> urls = item->urls();
        // Only the first URL is used, and only when it names a local file; any other drop just
        // repaints the box.
        if (!urls.isEmpty() && urls.first().isLocalFile())
            path = urls.first().toLocalFile();
    }
    if (path.isEmpty()) {
        box->update();
        return;
    }
    takePictureFile(side, box, path);
}

void frmAddCoin::Canvas1_MouseUp()
{
    const QString path = Prompts::instance().openFile(pictureTypeNames());
    // An empty path is a cancelled dialog: the box is repainted and its picture kept.
    if (path.isEmpty()) {
        Canvas1->update();
        return;
    }
    takePictureFile(m_front, Canvas1, path);
}

void frmAddCoin::Canvas2_MouseUp()
{
    const QString path = Prompts::instance().openFile(pictureTypeNames());
    if (path.isEmpty()) {
        Canvas2->update();
        return;
    }
    takePictureFile(m_back, Canvas2, path);
}

void frmAddCoin::Canvas1_DropObject(const QMimeData *item)
{
    takeDrop(m_front, Canvas1, item);
}
void frmAddCoin::Canvas2_DropObject(const QMimeData *item)
{
    takeDrop(m_back, Canvas2, item);
}

bool frmAddCoin::Canvas1_ConstructContextualMenu(QMenu *menu)
{
    // With no picture on the side no item is added, and false is returned.
    if (!m_front.has)
        return false;
    menu->addAction(RemoveFront);
    return true;
}

bool frmAddCoin::Canvas2_ConstructContextualMenu(QMenu *menu)
{
    if (!m_back.has)
        return false;
    menu->addAction(RemoveBack);
    return true;
}

bool frmAddCoin::Canvas1_ContextualMenuAction(const QString &itemText)
{
    // The caption is matched regardless of case.
    if (itemText.compare(RemoveFront, Qt::CaseInsensitive) == 0)
        ClearFront();
    return false;
}

bool frmAddCoin::Canvas2_ContextualMenuAction(const QString &itemText)
{
    if (itemText.compare(RemoveBack, Qt::CaseInsensitive) == 0)
        ClearBack();
    return false;
}

// ------------------------------------------------------------ field input

void frmAddCoin::PopupMenu1_Change()
{
    didTypeChange = true;
}

bool frmAddCoin::typedInUpperCase(QLineEdit *field, const QString &key)
{
    // Keys upperCaseKey does not turn give no value, and their press goes on to the field as
    // usual.
    const std::optional<QString> upper = CoinEntry::upperCaseKey(key);
    if (!upper)
        return false;
    field->insert(*upper); // replaces the selection, or goes in at the caret
    return true;
}

bool frmAddCoin::EditField2_KeyDown(const QString &key)
{
    return typedInUpperCase(EditField2, key);
}
bool frmAddCoin::EditField4_KeyDown(const QString &key)
{
    return typedInUpperCase(EditField4, key);
}

bool frmAddCoin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == EditField2 || watched == EditField4)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Presses with Control, Alt or Meta pass on untouched, so shortcuts such as copy and paste
        // still work.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        // True swallows the press, whose upper-case text was already inserted; false lets the
        // field take it.
        return watched == EditField2 ? EditField2_KeyDown(key->text()) : EditField4_KeyDown(key->text());
    }
    return QDialog::eventFilter(watched, event);
}

void frmAddCoin::keepDollarSign(QLineEdit *field)
{
    // The helper gives the new text and caret position, or nothing when the text already keeps the
    // dollar-sign rule.
    const auto changed = CoinEntry::withDollarSign(field->text(), field->cursorPosition(), Module1::UseDollarSign);
    if (!changed)
        return;
    field->setText(changed->first); // runs the change again, which then stops
    // The caret goes back where the helper puts it, not to the end where setText leaves it.
    field->setCursorPosition(changed->second);
}

void frmAddCoin::EditField5_TextChange()
{
    keepDollarSign(EditField5);
}
void frmAddCoin::EditField7_TextChange()
{
    keepDollarSign(EditField7);
}

void frmAddCoin::Rectangle1_MouseUp()
{
    // Nothing is returned when the colour dialog is cancelled, and the swatch keeps its colour.
    const std::optional<QColor> chosen =
        Prompts::instance().pickColor(QStringLiteral("Select a Color"), Rectangle1->color());
    if (chosen)
        Rectangle1->setColor(*chosen);
}

// ------------------------------------------------------------------ saving

void frmAddCoin::loadComments(const QString &comments)
{
    m_loadedComments = comments;
    EditField6->setPlainText(comments);
    // The field's own text of the comments is kept beside the loaded text, as the two may differ;
    // gatherInput uses this to save an untouched comment exactly as it was loaded.
    m_loadedCommentsShown = EditField6->toPlainText();
}

CoinInput frmAddCoin::gatherInput() const
{
    CoinInput input;
    input.categoryRow = PopupMenu1->currentIndex();
    input.year = EditField1->text();
    input.quantity = EditField3->text();
    input.mint = EditField2->text();
    input.grade = EditField4->text();
    input.cost = EditField5->text();
    input.value = EditField7->text();
    const QString comments = EditField6->toPlainText();
    // Comments left as shown are saved as loaded; any change saves the field's text.
    input.comments = comments == m_loadedCommentsShown ? m_loadedComments : comments;
    input.rowColor = Rectangle1->color();
    // Both sides' state, with any chosen file's bytes, is copied into the input.
    input.front = m_front;
    input.back = m_back;
    return input;
}

void frmAddCoin::setProgress(int value)
{
    ProgressBar1->setValue(value);
    // The save runs without returning to the event loop, so without this repaint the bar would not
    // move until the save is over.
    ProgressBar1->repaint(); // the save does not return to the event loop until it ends
}

void frmAddCoin::PushButton1_Action()
{
    if (loadFailed())
        return; // the form holds no stored coin to save over
    if (reading())
        return; // the chosen picture is not read yet: its button is off until it is
    QString step;
    try {
        // check gives a message for a missing category, year or quantity problem, empty when the
        // values may be saved.
        const QString problem = CoinEntry::check(PopupMenu1->currentIndex(), EditField1->text(), EditField3->text());
        if (!problem.isEmpty()) {
            Module1::ShowMessageBox(problem, MessageIcon::Note);
            return;
        }
        // Each step number shows in the error messages, so a failure tells how far the save got.
        step = QStringLiteral("1");
        const CoinInput input = gatherInput();
        const bool move = Module1::AddEditMode == EditMode::Move;
        setProgress(0);
        ProgressBar1->setVisible(true);
        ProgressBar1->repaint();
        step = QStringLiteral("2");
        CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("frmAddCoin.PushButton1_Action"));
        const auto progress = [this](int value) { setProgress(value); };
        // Shows a refused store; the fields and pictures are kept for another try.
        auto refused = [&step](const StoreResult &result) {
            // A full disk is told as every other change tells it: the file
            // and the system's reason say all there is to say.
            Module1::ShowMessageBox(result.diskFull ? result.message
                                                    : QStringLiteral("Error adding or editing coin - ") + step +
                                                          QStringLiteral("\n") + result.message,
                                    MessageIcon::Note);
        };

        // A move stores the entry as a new coin, as an add does.
        if (Module1::AddEditMode == EditMode::Add || move) {
            step = QStringLiteral("3");
            QString rowId;
            const StoreResult result = CoinEditing::addCoin(db, input, &rowId, progress);
            if (!result.ok) {
                refused(result); // everything typed stays for another try
                return;
            }
            m_stored = true;
            m_storedRowId = rowId;
            if (move)
                Module1::AddEditMode = EditMode::Add; // the caller may now let the wish-list entry go
            // The main list is refilled once, when the editor closes, not after every add.
            UpdateMainListOnClose = true;
            setProgress(10);
            // Focus returns to the category, ready for the next coin.
            PopupMenu1->setFocus();
            if (move) {
                ProgressBar1->setVisible(false);
                accept();
                return;
            }
            // With the box unchecked the values stay for a similar next coin.
            if (CheckBox1->isChecked()) {
                PopupMenu1->setCurrentIndex(-1);
                EditField1->clear();
                EditField2->clear();
                EditField4->clear();
                EditField5->clear();
                EditField7->clear();
                EditField6->clear();
                EditField3->setText(QStringLiteral("1"));
                Rectangle1->setColor(Qt::white);
            }
            // Both pictures are cleared after every add, whether or not the values are.
            ClearFront();
            ClearBack();
        } else {
            step = QStringLiteral("4");
            const QString rowId = Module1::EditRowID;
            const StoreResult result = CoinEditing::editCoin(db, rowId, input, didTypeChange, progress);
            // The edited coin is no longer stored: nothing is saved and the editor stays open.
            if (result.notFound) {
                Module1::ShowMessageBox(QStringLiteral("Error finding coin to edit."), MessageIcon::Stop);
                return;
            }
            if (!result.ok) {
                refused(result);
                return;
            }
            m_stored = true;
            m_storedRowId = rowId;
            step = QStringLiteral("5");
            // The main window's list is updated now, as the edit closes the editor right after.
            refreshMainListAfterEdit();
            setProgress(10);
            step = QStringLiteral("7");
            ProgressBar1->setVisible(false);
            accept();
            return;
        }
        // After an add the bar is hidden and the editor stays open for the next coin.
        ProgressBar1->setVisible(false);
    } catch (const std::exception &) {
        // An exception from any step is reported with the last step reached.
        Module1::ShowMessageBox(QStringLiteral("Error adding or editing coin - ") + step, MessageIcon::Note);
    }
}

void frmAddCoin::refreshMainListAfterEdit()
{
    // With no main window there is no list to update.
    if (!Window1::exists())
        return;
    Window1 *window = Window1::instance();
    const QString rowId = Module1::EditRowID;
    // A coin whose category changed moves in the list, so the collection is chosen again;
    // otherwise only its row is updated.
    if (didTypeChange)
        window->ChoseCollection(); // the coin moves to its new category's place
    else
        window->UpdateThisCoinRowID(rowId);
    // Its pictures may have changed: the next painting loads them again.
    window->mainList()->coinChanged(rowId);
}
