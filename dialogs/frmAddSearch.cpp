/*
 * Builds the search statistics dialog at fixed window coordinates and fills its coin-type list,
 * with no row chosen until Event_Open picks one by Module1::AddEditMode. In edit mode
 * FillEditValues loads the record of Module1::EditRowID through SearchStore. A failed load is
 * remembered through setLoadFailed, so PushButton1_Action will not save over it.
 * PushButton1_Action checks the entries, stores them and refills the main window's search list.
 * The "+" button hands the Found count to frmSearchPlus through Module1::CoinAdder and writes the
 * result back into the field.
 */
#include "dialogs/frmAddSearch.h"

#include "app/Module1.h"
#include "dialogs/CoinAddition.h"
#include "dialogs/frmSearchPlus.h"
#include "dialogs/RecordMessages.h"
#include "mainwindow/ListFormats.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The OK button's caption in each mode; the dialog is fitted to both.
const QString AddCaption = QStringLiteral("Add");
const QString EditCaption = QStringLiteral("Edit");

// Refills the main window's search list only when Window1::exists() reports that window, so a
// stored record reaches the list without the dialog touching a window that is not there.
void refillMainList()
{
    if (Window1::exists())
        Window1::instance()->FillSearchList();
}
} // namespace

frmAddSearch::frmAddSearch(QWidget *parent) : LoadedDialog(parent)
{
    setObjectName(QStringLiteral("frmAddSearch"));
    setWindowTitle(QStringLiteral("Search Statistics"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QWidget *content = DialogFrame::build(this, 650, 149, new MenuBar3(this));

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 610, 81);

    // Inside the group box: window positions less the box's own.
    const int dx = 20, dy = 14;
    // Makes a 20-pixel-high line edit in the group box from window coordinates: left 37, top 56
    // lands at 17, 42 inside the box.
    auto field = [this, dx, dy](const char *name, int left, int top, int width) {
        auto *f = new QLineEdit(GroupBox1);
        f->setObjectName(QString::fromLatin1(name));
        f->setGeometry(left - dx, top - dy, width, 20);
        f->setFont(DialogFrame::textFont());
        return f;
    };
    StaticText1 = DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Search Description:"), 37 - dx, 33 - dy,
                                     127, 20, true);
    EditField1 = field("EditField1", 37, 56, 196);
    StaticText2 =
        DialogFrame::label(GroupBox1, "StaticText2", QStringLiteral("Searched:"), 245 - dx, 33 - dy, 66, 20, true);
    EditField2 = field("EditField2", 245, 56, 72);
    StaticText4 =
        DialogFrame::label(GroupBox1, "StaticText4", QStringLiteral("Found:"), 329 - dx, 33 - dy, 68, 20, true);
    EditField3 = field("EditField3", 329, 56, 64);

    // The "+" button adds to the Found count through frmSearchPlus; Event_Open enables it in edit
    // mode only.
    PushButton3 = new QPushButton(QStringLiteral("+"), GroupBox1);
    PushButton3->setObjectName(QStringLiteral("PushButton3"));
    PushButton3->setGeometry(402 - dx, 54 - dy, 34, 22);
    PushButton3->setAutoDefault(false);

    StaticText3 =
        DialogFrame::label(GroupBox1, "StaticText3", QStringLiteral("Coin Type:"), 445 - dx, 33 - dy, 127, 20, true);
    PopupMenu1 = new QComboBox(GroupBox1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(445 - dx, 54 - dy, 166, 20);

    PushButton1 = new QPushButton(AddCaption, content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(556, 107, 64, 22);
    // Enter triggers Add/Edit; the other two buttons are not auto-default, so Enter still goes
    // here when one of them has focus.
    PushButton1->setDefault(true);

    PushButton2 = new QPushButton(QStringLiteral("Close"), content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(20, 107, 66, 22);
    PushButton2->setAutoDefault(false);

    setTabOrder(EditField1, EditField2);
    setTabOrder(EditField2, EditField3);
    setTabOrder(EditField3, PopupMenu1);
    setTabOrder(PopupMenu1, PushButton3);
    setTabOrder(PushButton3, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    EditField1->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, &frmAddSearch::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmAddSearch::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &frmAddSearch::PushButton3_Action);

    TextFit::fit(this, {{PushButton1, {AddCaption, EditCaption}}});
    // The coin types are filled once, here, so Event_Open and FillEditValues can choose rows by
    // index.
    PopupMenu1_Open();
}

void frmAddSearch::PopupMenu1_Open()
{
    // Row i holds type i, so a stored coinType is its row index, and entered() reads the index
    // back as the type.
    for (int i = 0; i < SearchRecords::CoinTypeCount; ++i)
        PopupMenu1->addItem(SearchTypeIndex2Name(i));
    PopupMenu1->setCurrentIndex(-1); // the mode chooses the row
}

void frmAddSearch::Event_Open()
{
    // Add mode starts on the first coin type with "+" disabled; edit mode loads the stored record
    // before "+" is enabled.
    if (Module1::AddEditMode == EditMode::Add) {
        PushButton1->setText(AddCaption);
        PopupMenu1->setCurrentIndex(0);
        PushButton3->setEnabled(false);
    } else {
        PushButton1->setText(EditCaption);
        FillEditValues();
        PushButton3->setEnabled(true);
    }
}

void frmAddSearch::FillEditValues()
{
    const SearchLoad loaded =
        SearchStore(Module1::requireCoinDB(QStringLiteral("frmAddSearch.FillEditValues"))).load(Module1::EditRowID);
    // Only a failed read blocks saving; a record that is not found leaves loadFailed false.
    setLoadFailed(loaded.outcome == SearchLoad::Failed);
    // When the load is not reported as loaded, every field keeps what it held.
    if (!RecordMessages::loaded(loaded, SearchRecords::NotFoundMessage))
        return;
    EditField1->setText(loaded.record.description);
    EditField2->setText(loaded.record.searched);
    EditField3->setText(loaded.record.found);
    PopupMenu1->setCurrentIndex(loaded.record.coinType);
}

SearchRecord frmAddSearch::entered() const
{
    // Field order follows SearchRecord: description, searched, found, then the coin-type row (-1
    // when none is chosen).
    return SearchRecord{EditField1->text(), EditField2->text(), EditField3->text(), PopupMenu1->currentIndex()};
}

void frmAddSearch::PushButton1_Action()
{
    if (loadFailed())
        return; // the form holds no stored record to save over
    const SearchRecord record = entered();
    // The check runs before the database is opened, and a failing check leaves the dialog and its
    // entries as they were.
    if (!RecordMessages::passed(SearchRecords::check(record)))
        return;
    SearchStore store(Module1::requireCoinDB(QStringLiteral("frmAddSearch.PushButton1_Action")));
    // Add keeps the dialog open and selects the description, so the next record's typing replaces
    // it. Edit closes with accept() only once the change is stored.
    if (Module1::AddEditMode == EditMode::Add) {
        if (!RecordMessages::stored(store.add(record), SearchRecords::NotFoundMessage))
            return; // the entries stay as typed
        refillMainList();
        EditField1->selectAll();
        EditField1->setFocus();
        return;
    }
    // A failed edit leaves the dialog open with the entries as typed.
    if (!RecordMessages::stored(store.edit(Module1::EditRowID, record), SearchRecords::NotFoundMessage))
        return;
    refillMainList();
    accept();
}

void frmAddSearch::PushButton2_Action()
{
    // Closes without storing anything.
    reject();
}

void frmAddSearch::PushButton3_Action()
{
    // The Found text becomes the count frmSearchPlus shows. On Add that dialog leaves the sum in
    // CoinAdder; on Cancel it leaves the count unchanged. The field is rewritten from CoinAdder
    // either way.
    Module1::CoinAdder = CoinAddition::countOfText(EditField3->text());
    // Blocks until the coin-addition dialog closes, so the next line reads its result.
    frmSearchPlus::instance()->ShowModal();
    EditField3->setText(CoinAddition::countText(Module1::CoinAdder));
}
