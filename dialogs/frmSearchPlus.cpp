/*
 * Builds the coin-addition dialog: a group box showing the current count above a field for the
 * number to add, with Cancel and Add below. Event_Open writes Module1::CoinAdder into the count
 * label. Add replaces CoinAdder with CoinAddition::add of that count and the typed text, then
 * accepts. Cancel rejects and leaves CoinAdder alone. frmAddSearch::PushButton3_Action sets
 * CoinAdder before showing this dialog and reads it afterwards.
 */
#include "dialogs/frmSearchPlus.h"

#include "app/Module1.h"
#include "dialogs/CoinAddition.h"
#include "dialogs/frmAddSearch.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QWidget *frmSearchPlus::sharedParent()
{
    // The static_cast gives both branches of the conditional the one type QWidget*.
    // QApplication::activeWindow() may be null when no window of the application is active.
    return frmAddSearch::exists() ? static_cast<QWidget *>(frmAddSearch::instance()) : QApplication::activeWindow();
}

frmSearchPlus::frmSearchPlus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSearchPlus"));
    setWindowTitle(QStringLiteral("Coin Addition"));
    // Unlike the search dialog this one keeps a close box, and closing by it rejects the dialog as
    // Cancel does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QWidget *content = DialogFrame::build(this, 235, 185);

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 195, 123);
    GroupBox1->setFont(DialogFrame::textFont());

    // Inside the group box: window positions less the box's own.
    const int dx = 20, dy = 14;
    StaticText1 =
        DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Current Coin Count"), 42 - dx, 33 - dy, 149, 20);
    StaticText2 = DialogFrame::label(GroupBox1, "StaticText2", QStringLiteral("count"), 66 - dx, 54 - dy, 100, 20);
    StaticText3 = DialogFrame::label(GroupBox1, "StaticText3", QStringLiteral("plus"), 66 - dx, 75 - dy, 100, 20);
    for (QLabel *l : {StaticText1, StaticText2, StaticText3})
        l->setAlignment(Qt::AlignCenter);

    EditField1 = new QLineEdit(GroupBox1);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(75 - dx, 98 - dy, 80, 22);
    EditField1->setFont(DialogFrame::textFont());

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(20, 149, 80, 22);
    PushButton1->setAutoDefault(false);

    PushButton2 = new QPushButton(QStringLiteral("Add"), content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(135, 149, 80, 22);
    // Enter adds; Cancel is not auto-default, so Enter never cancels by focus.
    PushButton2->setDefault(true);

    setTabOrder(EditField1, PushButton1);
    setTabOrder(PushButton1, PushButton2);
    EditField1->setFocus();

    connect(PushButton1, &QPushButton::clicked, this, &frmSearchPlus::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmSearchPlus::PushButton2_Action);
    TextFit::fit(this);
}

void frmSearchPlus::Event_Open()
{
    // Shows the count held in CoinAdder at this moment; the addend typed in EditField1 is left as
    // it is.
    StaticText2->setText(CoinAddition::countText(Module1::CoinAdder));
}

void frmSearchPlus::PushButton1_Action()
{
    reject();
}

void frmSearchPlus::PushButton2_Action()
{
    // CoinAdder changes only here, before accept(), so the caller finds the sum once ShowModal
    // returns.
    Module1::CoinAdder = CoinAddition::add(Module1::CoinAdder, EditField1->text());
    accept();
}
