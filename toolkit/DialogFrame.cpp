/*
 * Builds a dialog's fixed frame, a vertical layout with no margins or spacing holding an optional
 * menu bar and one content widget of exact size, where callers place controls by pixel geometry.
 * Labels from label share the 12-pixel font and can be red.
 */
#include "toolkit/DialogFrame.h"

#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QVBoxLayout>

namespace DialogFrame {

QWidget *build(QDialog *dialog, int width, int height, QMenuBar *menuBar)
{
    auto *layout = new QVBoxLayout(dialog);
    // With no margins or spacing, the dialog's size is exactly the bar's height plus the
    // content's.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (menuBar)
        layout->setMenuBar(menuBar);
    auto *content = new QWidget(dialog);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(width, height);
    layout->addWidget(content);
    // Fixed before the dialog is first shown, from the bar's and the
    // content's heights.
    dialog->setFixedSize(layout->totalSizeHint());
    return content;
}

QFont textFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height,
              bool red)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(left, top, width, height);
    l->setFont(textFont());
    if (red) {
        QPalette p = l->palette();
        // QLabel draws its text in the WindowText role.
        p.setColor(QPalette::WindowText, QColor(255, 0, 0));
        l->setPalette(p);
    }
    return l;
}

} // namespace DialogFrame
