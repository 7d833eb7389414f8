/*
 * Builds a fixed-size modal dialog that shows an error report in a read-only text area, with a
 * note below it and Copy and Close buttons. The constructor puts no report text in the area, so
 * Copy copies whatever EditField1 holds when it is clicked. Close ends the dialog through accept.
 */
#include "app/frmError.h"

#include "app/Prompts.h"
#include "toolkit/TextFit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

frmError::frmError(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmError"));
    setWindowTitle(QStringLiteral("Error Message"));
    // Only the title and the close button are asked for, so the frame offers no minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(540, 372);
    setModal(true);

    EditField1 = new QPlainTextEdit(this);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setGeometry(20, 14, 500, 258);
    EditField1->setReadOnly(true);
    // With no horizontal scroll bar, long lines wrap inside the 500-pixel-wide area instead of
    // scrolling sideways.
    EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = EditField1->font();
    font.setPixelSize(12);
    EditField1->setFont(font);

    PushButton1 = new QPushButton(QStringLiteral("Copy"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(20, 330, 80, 22);
    // Not an auto-default button, so Enter does not trigger Copy while it has focus; Enter goes to
    // Close, set as the default below.
    PushButton1->setAutoDefault(false);

    PushButton2 = new QPushButton(QStringLiteral("Close"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(440, 330, 80, 22);
    PushButton2->setDefault(true);

    StaticText1 = new QLabel(QStringLiteral("If you receive this error message box, please copy the above error and "
                                            "send it to us along with what appeared to cause the error."),
                             this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(20, 284, 500, 34);
    StaticText1->setWordWrap(true);
    StaticText1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The note shares the 12-pixel font of the text area.
    StaticText1->setFont(font);

    connect(PushButton1, &QPushButton::clicked, this, &frmError::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmError::PushButton2_Action);
    TextFit::fit(this);
}

void frmError::PushButton1_Action()
{
    // A clipboard failure is swallowed, so the error dialog itself never raises a further error.
    try {
        Prompts::instance().setClipboardText(EditField1->toPlainText());
    } catch (...) {
    }
}

void frmError::PushButton2_Action()
{
    // Closes the dialog with the Accepted result.
    accept();
}
