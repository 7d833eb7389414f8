#pragma once
#include "app/Prompts.h"

// The program's dialogs, shown with Qt's own message boxes and file dialogs.
class QtPrompts : public Prompts {
public:
    void messageBox(const QString &text, int icon) override;
    void plainMessageBox(const QString &text) override;
    ConfirmResult confirm(const ConfirmRequest &request) override;
    QString openFile(const QString &typeNames) override;
    QString saveFile(const QString &proposedName, const QString &typeNames) override;
    std::optional<QColor> pickColor(const QString &prompt, const QColor &initial) override;
    bool pageSetup(QPrinter *printer) override;
    bool printDialog(QPrinter *printer) override;
    void openUrl(const QUrl &url, std::function<void(bool opened)> done) override;
    void setClipboardText(const QString &text) override;
    void setClipboardImage(const QImage &picture) override;

    // Where the file dialogs start: the Documents folder (made when missing),
    // or the home folder when there is none.
    static QString startFolder();
};
