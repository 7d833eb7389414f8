/*
 * A modal dialog that adds a coin to the wish list, or edits the entry whose RowID is in
 * Module1::EditRowID, depending on Module1::AddEditMode. Event_Open fills the category popup
 * before it loads an edited entry, because the stored category is mapped to a row by the popup's
 * count. PushButton1 checks the values, saves them through WishListStore and refills the main
 * window's wish list. After an add the dialog stays open for the next coin; after an edit it
 * closes. didTypeChange records whether the user picked a category, and it decides whether an edit
 * writes one.
 */
#include "dialogs/frmAddCoinWishList.h"

#include "app/Module1.h"
#include "dialogs/RecordMessages.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "toolkit/CommentSpelling.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
// The OK button's caption in each mode; the dialog is fitted to both.
const QString AddCaption = QStringLiteral("Add");
const QString EditCaption = QStringLiteral("Edit Wish List");
} // namespace

frmAddCoinWishList::frmAddCoinWishList(QWidget *parent) : LoadedDialog(parent)
{
    setObjectName(QStringLiteral("frmAddCoinWishList"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // Every control below sits on the returned content widget or inside the group box, at fixed
    // coordinates.
    QWidget *content = DialogFrame::build(this, 673, 204, new MenuBar3(this));

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 633, 136);

    // Inside the group box: window positions less the box's own.
    const int dx = 20, dy = 14;
    StaticText1 =
        DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Category:"), 40 - dx, 38 - dy, 100, 20, true);
    PopupMenu1 = new QComboBox(GroupBox1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(40 - dx, 60 - dy, 161, 20);
    PopupMenu1->setMaxVisibleItems(30);

    StaticText2 =
        DialogFrame::label(GroupBox1, "StaticText2", QStringLiteral("Year:"), 217 - dx, 38 - dy, 47, 20, true);
    EditField1 = new QLineEdit(GroupBox1);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(217 - dx, 61 - dy, 47, 20);
    EditField1->setFont(DialogFrame::textFont());

    StaticText3 = DialogFrame::label(GroupBox1, "StaticText3", QStringLiteral("Mint:"), 276 - dx, 38 - dy, 47, 20);
    EditField2 = new QLineEdit(GroupBox1);
    EditField2->setObjectName(QStringLiteral("EditField2"));
    EditField2->setGeometry(276 - dx, 61 - dy, 47, 20);
    EditField2->setFont(DialogFrame::textFont());
    // The event filter routes key presses here to EditField2_KeyDown, which upper-cases each
    // lowercase letter as it is typed.
    EditField2->installEventFilter(this);

    StaticText9 = DialogFrame::label(GroupBox1, "StaticText9", QStringLiteral("Comments:"), 347 - dx, 38 - dy, 68, 20);
    EditField6 = new QPlainTextEdit(GroupBox1);
    EditField6->setObjectName(QStringLiteral("EditField6"));
    EditField6->setGeometry(347 - dx, 61 - dy, 286, 65);
    EditField6->setFont(DialogFrame::textFont());
    EditField6->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus on to PushButton1 instead of inserting a tab into the comments.
    EditField6->setTabChangesFocus(true);
    CommentSpelling::attach(EditField6);

    PushButton1 = new QPushButton(content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(526, 162, 127, 22);
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(QStringLiteral("Close"), content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(20, 162, 64, 22);
    // This button is not auto-default, so Return still presses PushButton1 even while Close has
    // focus.
    PushButton2->setAutoDefault(false);

    setTabOrder(PopupMenu1, EditField1);
    setTabOrder(EditField1, EditField2);
    setTabOrder(EditField2, EditField6);
    setTabOrder(EditField6, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    PopupMenu1->setFocus();

    connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmAddCoinWishList::PopupMenu1_Change);
    connect(PushButton1, &QPushButton::clicked, this, &frmAddCoinWishList::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmAddCoinWishList::PushButton2_Action);
    // The button is fitted to both captions because the caption is set later, in Event_Open, by
    // mode.
    TextFit::fit(this, {{PushButton1, {AddCaption, EditCaption}}});
}

void frmAddCoinWishList::Event_Open()
{
    // The popup must be filled first, because FillEditValues maps the stored category against its
    // count.
    FillCatList();
    if (Module1::AddEditMode == EditMode::Add) {
        setWindowTitle(QStringLiteral("Add Coin(s) to Wish List"));
        PushButton1->setText(AddCaption);
    } else {
        setWindowTitle(QStringLiteral("Edit Coin"));
        PushButton1->setText(EditCaption);
        FillEditValues();
    }
    // From here on the flag records only the user's own choices.
    didTypeChange = false;
}

void frmAddCoinWishList::FillCatList()
{
    PopupMenu1->clear();
    // The first coin type is dropped, so popup row r is gCoinTypes entry r + 1, which matches
    // CatIndex r + 1.
    PopupMenu1->addItems(Module1::gCoinTypes.mid(1));
    // No category is shown until the user picks one or an edit loads one, and check refuses to
    // save with none. Both this call and the loaded row fire PopupMenu1_Change, which is why
    // Event_Open clears didTypeChange afterwards.
    PopupMenu1->setCurrentIndex(-1);
}

void frmAddCoinWishList::FillEditValues()
{
    const WishListLoad loaded =
        WishListStore(Module1::requireCoinDB(QStringLiteral("frmAddCoinWishList.FillEditValues")))
            .load(Module1::EditRowID, PopupMenu1->count());
    // The flag is set before any message is shown, so that PushButton1_Action refuses to save a
    // form that holds no loaded entry.
    setLoadFailed(loaded.outcome == WishListLoad::Failed);
    if (!RecordMessages::loaded(loaded, WishListEntries::NotFoundMessage))
        return;
    // A categoryRow of -1 leaves the popup blank. Because didTypeChange is cleared afterwards, an
    // edit then keeps the stored CatIndex.
    PopupMenu1->setCurrentIndex(loaded.entry.categoryRow);
    EditField1->setText(loaded.entry.year);
    EditField2->setText(loaded.entry.mint);
    EditField6->setPlainText(loaded.entry.comments);
}

void frmAddCoinWishList::PopupMenu1_Change()
{
    didTypeChange = true;
}

bool frmAddCoinWishList::EditField2_KeyDown(const QString &key)
{
    // Anything but a single character, such as the empty text of an arrow key, passes through
    // unchanged.
    if (key.size() != 1)
        return false;
    const ushort code = key.at(0).unicode();
    if (code < 'a' || code > 'z')
        return false;
    EditField2->insert(key.toUpper()); // replaces the selection, as typing does
    // Returning true tells eventFilter to swallow the original lowercase key press.
    return true;
}

bool frmAddCoinWishList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditField2 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (Ctrl+C and the like) are not typing.
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            EditField2_KeyDown(key->text()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

WishListEntry frmAddCoinWishList::entered() const
{
    // The popup's current index is the category row, which is -1 when none is shown.
    return WishListEntry{PopupMenu1->currentIndex(), EditField1->text(), EditField2->text(), EditField6->toPlainText()};
}

void frmAddCoinWishList::PushButton1_Action()
{
    if (loadFailed())
        return; // the form holds no stored entry to save over
    const WishListEntry entry = entered();
    if (!RecordMessages::passed(WishListEntries::check(entry)))
        return;
    WishListStore store(Module1::requireCoinDB(QStringLiteral("frmAddCoinWishList.PushButton1_Action")));
    if (Module1::AddEditMode == EditMode::Add) {
        if (!RecordMessages::stored(store.add(entry), WishListEntries::NotFoundMessage))
            return; // the entries stay as typed
        // The main window may be gone, so its wish list is refilled only while it exists.
        if (Window1::exists())
            Window1::instance()->FillWishListList();
        // This readies the form for the next coin: focus goes to the year with its changing digits
        // selected, so "1969" selects "69".
        EditField1->setFocus();
        SelectDate();
        return;
    }
    // didTypeChange decides whether CatIndex is written, so an untouched popup never overwrites
    // the stored category.
    if (!RecordMessages::stored(store.edit(Module1::EditRowID, entry, didTypeChange), WishListEntries::NotFoundMessage))
        return;
    if (Window1::exists()) {
        if (didTypeChange)
            Window1::instance()->ChoseWishList();
        Window1::instance()->FillWishListList();
    }
    accept();
}

void frmAddCoinWishList::PushButton2_Action()
{
    reject();
}

void frmAddCoinWishList::SelectDate()
{
    // An empty year gives no selection, and the cursor stays as it is.
    if (const auto selection = WishListEntries::SelectDate(EditField1->text()))
        EditField1->setSelection(selection->start, selection->length);
}
