/*
 * Shows each dialog that Prompts asks for with Qt's widgets, parented to whichever window is
 * active at the time, and turns the user's answer into the interface's plain values: an enum, an
 * empty string, nullopt or false when the user declines. Message texts have their line ends turned
 * into LF first. File dialogs start in the Documents folder or, failing that, the home folder.
 */
#include "app/QtPrompts.h"

#include "app/FileTypes.h"
#include "app/UrlOpener.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPushButton>
#include <QStandardPaths>

namespace {
// Maps the MessageIcon codes: 1 is a warning, 2 is critical and 3 is a question; 0 and any other
// code, negative ones included, show as information.
QMessageBox::Icon iconFor(int code)
{
    switch (code) {
    case 1:
        return QMessageBox::Warning;
    case 2:
        return QMessageBox::Critical;
    case 3:
        return QMessageBox::Question;
    default:
        return QMessageBox::Information;
    }
}

// Texts may end their lines with CR alone; the boxes break lines at LF.
QString withLineFeeds(QString text)
{
    // CRLF is replaced first, so that "a\r\nb" becomes "a\nb" rather than "a\n\nb".
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
} // namespace

QString QtPrompts::startFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists; only a path that is empty or cannot be
    // made falls back to home.
    if (!docs.isEmpty() && QDir().mkpath(docs))
        return docs;
    return QDir::homePath();
}

void QtPrompts::messageBox(const QString &text, int icon)
{
    QMessageBox box(iconFor(icon), QApplication::applicationName(), withLineFeeds(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.addButton(QStringLiteral("Close Message"), QMessageBox::AcceptRole);
    box.exec();
}

void QtPrompts::plainMessageBox(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), withLineFeeds(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

ConfirmResult QtPrompts::confirm(const ConfirmRequest &request)
{
    QMessageBox box(iconFor(request.icon), QApplication::applicationName(), request.message, QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setInformativeText(request.explanation);
    QPushButton *action = box.addButton(request.actionText, QMessageBox::AcceptRole);
    QPushButton *alternate =
        request.alternateText.isEmpty() ? nullptr : box.addButton(request.alternateText, QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(request.cancelText, QMessageBox::RejectRole);
    box.setDefaultButton(action);
    box.setEscapeButton(cancel);
    box.exec();
    // With cancel as the escape button, pressing Escape counts as clicking it; any answer other
    // than action or alternate gives Cancel.
    if (box.clickedButton() == action)
        return ConfirmResult::Action;
    if (alternate && box.clickedButton() == alternate)
        return ConfirmResult::Alternate;
    return ConfirmResult::Cancel;
}

QString QtPrompts::openFile(const QString &typeNames)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), startFolder(),
                                        FileTypes::qtFilter(typeNames));
}

QString QtPrompts::saveFile(const QString &proposedName, const QString &typeNames)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), startFolder(), FileTypes::qtFilter(typeNames));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets that of the one type offered,
    // before the dialog asks whether to replace an existing file.
    const QStringList names = typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Only with exactly one type name: the suffix is the first extension of the type whose display
    // name matches it case-insensitively, less its first character (an extension ".csv" would give
    // "csv"); when several types match, the last one found wins.
    if (names.size() == 1) {
        for (const FileType *type : FileTypes::all()) {
            if (type->displayName.compare(names.first(), Qt::CaseInsensitive) == 0 && !type->extensionList().isEmpty())
                dialog.setDefaultSuffix(type->extensionList().first().mid(1));
        }
    }
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when no file is selected.
    return dialog.selectedFiles().value(0);
}

std::optional<QColor> QtPrompts::pickColor(const QString &prompt, const QColor &initial)
{
    const QColor color = QColorDialog::getColor(initial, QApplication::activeWindow(), prompt);
    // The colour dialog returns an invalid colour when cancelled, and that becomes nullopt.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

bool QtPrompts::pageSetup(QPrinter *printer)
{
    QPageSetupDialog dialog(printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrompts::printDialog(QPrinter *printer)
{
    QPrintDialog dialog(printer, QApplication::activeWindow());
    return dialog.exec() == QDialog::Accepted;
}

void QtPrompts::openUrl(const QUrl &url, std::function<void(bool opened)> done)
{
    // done is handed to UrlOpener as it is.
    UrlOpener::open(url, std::move(done));
}

void QtPrompts::setClipboardText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void QtPrompts::setClipboardImage(const QImage &picture)
{
    QGuiApplication::clipboard()->setImage(picture);
}
