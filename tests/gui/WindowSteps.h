#pragma once
// Steps that more than one window test takes as a user would: a command of
// the menu bar, a view, the separator of the comma-separated export, reading a file
// in the import wizard, a tick in a check list, and a print dialog that
// prints to a PDF file.
#include "exchange/frmImport.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

namespace WindowSteps {

// Chooses a command of the main menu bar: the menu is opened (its items
// enabled for the list as it stands), then the item is chosen. Fails the
// test when the item is missing or greyed.
inline void chooseMenuItem(Window1 *w, const QString &item)
{
    w->Event_EnableMenuItems();
    QAction *action = MenuBar1::instance()->item(item);
    QVERIFY2(action && action->isEnabled(), qPrintable(item));
    action->trigger();
}

// Chooses the view (ViewType) as the toolbar's buttons do.
inline void chooseView(Window1 *w, int view)
{
    if (view == ViewType::Collection)
        w->ChoseCollection();
    else if (view == ViewType::WishList)
        w->ChoseWishList();
    else
        w->ChoseSearchStats();
}

// Makes the separator dialog's choice (0 Comma, 1 Tab, 2 Other with the
// typed text) and presses "Next".
inline void chooseSeparator(QDialog *dialog, int row, const QString &typed)
{
    auto *popup = dialog->findChild<QComboBox *>(QStringLiteral("PopupMenu1"));
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("TextField1"));
    auto *next = dialog->findChild<QPushButton *>(QStringLiteral("PushButton2"));
    QVERIFY(popup && field && next);
    popup->setCurrentIndex(row);
    if (field->isEnabled())
        field->setText(typed);
    QTest::mouseClick(next, Qt::LeftButton);
}

// Chooses the file in the import wizard, its delimiter and headings, and
// reads it: the wizard waits on its mapping page.
inline void readImportFile(ScriptedPrompts &prompts, frmImport *wizard, const QString &path, bool tabs = false,
                           bool headings = false)
{
    prompts.answerOpenFile(path);
    QTest::mouseClick(wizard->PushButton3, Qt::LeftButton);
    wizard->RadioButton1[tabs ? 0 : 1]->setChecked(true);
    wizard->CheckBox1->setChecked(headings);
    QTest::mouseClick(wizard->PushButton2, Qt::LeftButton);
    QTRY_COMPARE(wizard->PagePanel1->currentIndex(), 1);
}

// A click on the check box of a list's row, where the user clicks it.
inline void clickCheckBox(QListWidget *list, int row)
{
    list->scrollToItem(list->item(row));
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
}

// The print dialog, once confirmed, prints to a PDF file on a Letter page
// without margins.
inline void printToPdf(ScriptedPrompts &prompts, const QString &file)
{
    prompts.printerChoice = [file](QPrinter *printer) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setFullPage(false);
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
    };
}

} // namespace WindowSteps
