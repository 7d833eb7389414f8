#include "app/frmAbout.h"

#include "app/App.h"
#include "app/PictureCanvas.h"
#include "app/ProjectPictures.h"
#include "app/Prompts.h"
#include "toolkit/TextFit.h"

#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

void WebLinkLabel::enterEvent(QEnterEvent *event)
{
    // The pointing hand is set on each entry, marking the label as a link.
    setCursor(Qt::PointingHandCursor);
    QLabel::enterEvent(event);
}

void WebLinkLabel::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted so the release comes back to this label; the address opens only on
    // release.
    event->accept();
}

void WebLinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // The label's own text is the address, so changing the text changes what opens.
    Prompts::instance().openUrl(QUrl(text()), {});
}

QString frmAbout::webAddress()
{
    return QStringLiteral("https://www.quorvale.example/");
}

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Tallomint"));
    // Only a title bar is asked for, without a close button, so the dialog is left by Close or
    // Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(504, 252);
    setModal(true);

    // The group box holds the six controls below; their places are given in
    // window coordinates and moved into the box.
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 464, 193);
    // inBox turns window coordinates into ones inside GroupBox1 by taking off its origin (20, 14):
    // the picture placed at (26, 26) lands at (6, 12) in the box.
    auto inBox = [](int x, int y, int w, int h) { return QRect(x - 20, y - 14, w, h); };

    QFont twelve = font();
    twelve.setPixelSize(12);

    Canvas2 = new PictureCanvas(ProjectPictures::aboutpic(), GroupBox1);
    Canvas2->setObjectName(QStringLiteral("Canvas2"));
    Canvas2->setGeometry(inBox(26, 26, 128, 128));
    Canvas2->setAutoFillBackground(true);

    StaticText1 = new QLabel(QStringLiteral("Tallomint"), GroupBox1);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(inBox(161, 31, 307, 31));
    QFont title = font();
    title.setPixelSize(20);
    title.setBold(true);
    StaticText1->setFont(title);
    StaticText1->setAlignment(Qt::AlignCenter);

    lblCopyright = new QLabel(QStringLiteral("(C)"), GroupBox1);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->setGeometry(inBox(32, 178, 442, 20));
    lblCopyright->setFont(twelve);
    lblCopyright->setAlignment(Qt::AlignCenter);

    StaticText5 = new QLabel(QStringLiteral("Version"), GroupBox1);
    StaticText5->setObjectName(QStringLiteral("StaticText5"));
    StaticText5->setGeometry(inBox(237, 65, 154, 20));
    StaticText5->setFont(twelve);
    StaticText5->setAlignment(Qt::AlignCenter);

    Canvas1 = new PictureCanvas(ProjectPictures::QuorvaleLogo2x1(), GroupBox1);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(inBox(244, 97, 140, 36));

    StaticText6 = new WebLinkLabel(webAddress(), GroupBox1);
    StaticText6->setObjectName(QStringLiteral("StaticText6"));
    StaticText6->setGeometry(inBox(161, 145, 307, 20));
    QFont link = twelve;
    link.setUnderline(true);
    StaticText6->setFont(link);
    // The blue colour and the underline make the label look like a link.
    StaticText6->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    StaticText6->setAlignment(Qt::AlignCenter);

    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(218, 219, 69, 22);
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &frmAbout::PushButton1_Action);

    Event_Open();
    TextFit::fit(this);
}

void frmAbout::Event_Open()
{
    StaticText5->setText(App::shortVersion());
    lblCopyright->setText(App::copyright());
}

void frmAbout::PushButton1_Action()
{
    // Close ends the dialog as accepted.
    accept();
}
