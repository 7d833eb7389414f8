/*
 * Asks for a coin type and a whole amount, then adds that amount to the searched counts of the
 * type through ListCommands::increaseSearched on the open coin database. Choosing a type fills in
 * a default amount until the user types in the amount field; the event filter notes that typing
 * through didKey. Add checks the input, records the choice in Module1::EditCoinTypeIndex and
 * EditCoinTypeValue, runs the update and closes unless the database reports it in use. Cancel, or
 * any other reject, sets EditCoinTypeIndex to -1.
 */
#include "listcommands/frmIncCoinSearch.h"

#include "app/CoinStore.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "listcommands/ListCommands.h"
#include "mainwindow/MenuBar1.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <cmath>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmIncCoinSearch::frmIncCoinSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmIncCoinSearch"));
    setWindowTitle(QStringLiteral("Increase Searched Coins"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QWidget *content = DialogFrame::build(this, 350, 161, new MenuBar3(this));

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 310, 93);
    // dx and dy equal the group box's origin, so subtracting them turns dialog coordinates into
    // box coordinates: the label at 39,33 lands at 19,19 inside the box.
    const int dx = 20, dy = 14;
    StaticText3 = DialogFrame::label(GroupBox1, "StaticText3", QStringLiteral("Coin Type:"), 39 - dx, 33 - dy, 77, 20);
    PopupMenu1 = new QComboBox(GroupBox1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setGeometry(120 - dx, 30 - dy, 192, 20);
    PopupMenu1->addItems({QStringLiteral("Unknown"), QStringLiteral("Penny"), QStringLiteral("Nickel"),
                          QStringLiteral("Dime"), QStringLiteral("Quarter"), QStringLiteral("Half Dollar"),
                          QStringLiteral("Dollar")});
    StaticText1 =
        DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Additional Searched:"), 39 - dx, 67 - dy, 125, 20);
    EditField1 = new QLineEdit(GroupBox1);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(168 - dx, 67 - dy, 144, 22);
    EditField1->setFont(DialogFrame::textFont());
    // The dialog filters the field's events so that eventFilter can set didKey on the first key
    // press.
    EditField1->installEventFilter(this);

    PushButton2 = new QPushButton(QStringLiteral("Add"), content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(261, 119, 69, 22);
    PushButton2->setAutoDefault(false);
    PushButton1 = new QPushButton(QStringLiteral("Cancel"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(20, 119, 69, 22);
    PushButton1->setAutoDefault(false);
    setTabOrder(PopupMenu1, EditField1);
    setTabOrder(EditField1, PushButton2);
    setTabOrder(PushButton2, PushButton1);

    // Selected before the signal is connected, so building the dialog fills in no amount; the
    // field stays empty until a type is chosen.
    PopupMenu1->setCurrentIndex(0);
    connect(PopupMenu1, &QComboBox::currentIndexChanged, this, &frmIncCoinSearch::PopupMenu1_Change);
    connect(PushButton2, &QPushButton::clicked, this, &frmIncCoinSearch::PushButton2_Action);
    connect(PushButton1, &QPushButton::clicked, this, &frmIncCoinSearch::PushButton1_Action);
    PopupMenu1->setFocus();
    TextFit::fit(this);
}

// Index 1 to 3 give "2500", 4 gives "2000", 5 and 6 give "1000"; index 0 (Unknown) or any other
// gives an empty string, which PopupMenu1_Change leaves unwritten.
QString frmIncCoinSearch::defaultAmount(int coinType)
{
    switch (coinType) {
    case 1:
    case 2:
    case 3:
        return QStringLiteral("2500");
    case 4:
        return QStringLiteral("2000");
    case 5:
    case 6:
        return QStringLiteral("1000");
    default:
        return QString();
    }
}

bool frmIncCoinSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditField1 && event->type() == QEvent::KeyPress)
        didKey = true;
    // The key still goes on to the field: only the flag is added.
    return QDialog::eventFilter(watched, event);
}

void frmIncCoinSearch::PopupMenu1_Change()
{
    // Once the user has typed, changing the type keeps the typed amount and moves no focus.
    if (didKey)
        return;
    const QString amount = defaultAmount(PopupMenu1->currentIndex());
    if (!amount.isEmpty())
        EditField1->setText(amount);
    EditField1->setFocus();
    // Selecting the filled amount lets the next keystroke replace it.
    EditField1->selectAll();
}

void frmIncCoinSearch::PushButton2_Action()
{
    const int type = PopupMenu1->currentIndex();
    if (type <= 0) {
        Module1::ShowMessageBox(QStringLiteral("The Unkown type cannot be auto incremented."), MessageIcon::Note);
        return;
    }
    // The fraction is dropped: "12.7" adds 12, and "0.4" becomes 0 and is refused below.
    const double whole = std::trunc(Module1::Val(EditField1->text()));
    // An amount of less than one whole coin would add nothing.
    if (whole == 0 || !std::isfinite(whole)) {
        Module1::ShowMessageBox(QStringLiteral("You cannot add 0 to a searched value."), MessageIcon::Note);
        return;
    }
    // Whole numbers up to 2^53 (about 9.007e15) are exact as doubles, so the qint64 conversion
    // below gets the typed whole number.
    if (std::fabs(whole) > 9.0e15) {
        Module1::ShowMessageBox(QStringLiteral("The amount is too large to add to a searched value."),
                                MessageIcon::Note);
        return;
    }
    Module1::EditCoinTypeIndex = type;
    Module1::EditCoinTypeValue = qint64(whole);
    const StoreResult r = ListCommands::increaseSearched(
        Module1::requireCoinDB(QStringLiteral("Update Searched Values")), type, Module1::EditCoinTypeValue);
    // A failed update shows its message; the dialog then still closes unless the failure was the
    // database being in use.
    if (!r.ok)
        Prompts::instance().plainMessageBox(
            r.messageAfter(QStringLiteral("The searched values could not be updated: ")));
    if (r.inUse)
        return; // nothing changed: the type and the amount stay for another try, or Cancel
    accept();
}

void frmIncCoinSearch::PushButton1_Action()
{
    reject();
}

void frmIncCoinSearch::reject()
{
    // Runs for Cancel and for Escape alike, so every way out without Add reports -1.
    Module1::EditCoinTypeIndex = -1;
    QDialog::reject();
}
