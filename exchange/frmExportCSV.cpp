/*
 * Lets the user pick the comma-separated export's field separator: "Comma", "Tab" or "Other" with
 * a typed one in the text field. "Next" hands the popup's position, the typed text and the current
 * Module1::gSep to ListExport::chooseSeparator; an invalid choice shows a message and keeps the
 * dialog open, a valid one is stored in Module1::gSep and accepts the dialog.
 */
#include "exchange/frmExportCSV.h"

#include "app/Module1.h"
#include "app/Prompts.h"
#include "exchange/ListExport.h"
#include "toolkit/TextFit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmExportCSV::frmExportCSV(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmExportCSV"));
    setWindowTitle(QStringLiteral("Export"));
    setModal(true);
    setFixedSize(342, 103);

    StaticText1 = new QLabel(QStringLiteral("Field Separator:"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 14, 100, 20);

    PopupMenu1 = new QComboBox(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addItems({QStringLiteral("Comma"), QStringLiteral("Tab"), QStringLiteral("Other")});
    PopupMenu1->setCurrentIndex(0);
    PopupMenu1->setGeometry(132, 14, 145, 20);

    TextField1 = new QLineEdit(this);
    TextField1->setObjectName(QStringLiteral("TextField1"));
    TextField1->setGeometry(289, 13, 33, 22);
    // Starts disabled because "Comma" is selected first; only "Other" enables it.
    TextField1->setEnabled(false);

    PushButton2 = new QPushButton(QStringLiteral("Next"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(242, 61, 80, 22);
    PushButton2->setDefault(true);
    PushButton2->setAutoDefault(true);

    setTabOrder(PopupMenu1, TextField1);
    setTabOrder(TextField1, PushButton2);

    connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmExportCSV::PopupMenu1_Change);
    connect(PushButton2, &QPushButton::clicked, this, &frmExportCSV::PushButton2_Action);
    TextFit::fit(this);
}

void frmExportCSV::PopupMenu1_Change()
{
    // Disabled first, so that leaving "Other" for another choice disables the field again.
    TextField1->setEnabled(false);
    if (PopupMenu1->currentIndex() == 2)
        TextField1->setEnabled(true);
}

void frmExportCSV::PushButton2_Action()
{
    const ListExport::SeparatorChoice choice =
        ListExport::chooseSeparator(PopupMenu1->currentIndex(), TextField1->text(), Module1::gSep);
    // The dialog stays open here, and since reject() does nothing, "Next" with a valid choice is
    // the only way out.
    if (!choice.valid) {
        Prompts::instance().plainMessageBox(QStringLiteral("Please select a separator."));
        return;
    }
    Module1::gSep = choice.separator;
    accept();
}
