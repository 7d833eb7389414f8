#pragma once
// A stand-in for the program's dialogs: answers from a queue the test fills,
// records every call, and fails the test when a dialog appears that the
// test did not expect.
#include "app/Prompts.h"

#include <functional>
#include <memory>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QVariant>

class ScriptedPrompts : public Prompts {
public:
    enum class Kind { Message, Confirm, OpenFile, SaveFile, Color, PageSetup, Print };

    struct Call {
        Kind kind;
        QString text; // message, or the proposed file name
        int icon = -1;
        QStringList buttons; // confirmation buttons: action, alternate, cancel
        QString typeNames;   // file dialogs: the filter's type names
        bool plain = false;  // a message in the plain box: no icon, one OK button
    };

    ScriptedPrompts();           // installs itself
    ~ScriptedPrompts() override; // uninstalls itself

    // What the next dialogs answer, in order. A message may come in either box.
    void expectMessage(const QString &textContains = QString());
    void answerConfirm(ConfirmResult result);
    void answerOpenFile(const QString &path); // "" cancels
    void answerSaveFile(const QString &path); // "" cancels
    void answerColor(const QColor &color);    // invalid colour cancels
    void answerPageSetup(bool ok);
    void answerPrint(bool ok);
    // The next message box, once recorded, throws std::bad_alloc: as a box
    // that finds no memory left to show itself.
    void failNextMessageForWantOfMemory() { m_failNextMessage = true; }

    // Called with each message as its box comes up (before a failure of
    // failNextMessageForWantOfMemory): what the test looks at then.
    std::function<void(const Call &)> onMessage;

    // What a confirmed print dialog sets on the printer (the test's output
    // file and page, say); nothing when unset.
    std::function<void(QPrinter *)> printerChoice;

    QList<Call> calls;
    QList<QUrl> openedUrls;
    bool openUrlResult = true; // false: as when no program can open the address
    // True: addresses go to the program's own opener (`xdg-open` on PATH)
    // instead of answering openUrlResult.
    bool useSystemOpener = false;
    QList<bool> openResults; // the answers given so far, in order
    QStringList clipboard;
    QList<QImage> clipboardImages;
    QStringList unexpected; // dialogs nobody asked for, or answered wrongly

    // True when every scripted answer was used and nothing unexpected came.
    bool allAnswered() const { return m_answers.isEmpty() && unexpected.isEmpty(); }
    int pending() const { return int(m_answers.size()); }
    QStringList messages() const;      // both boxes
    QStringList plainMessages() const; // the plain box only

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

private:
    struct Answer {
        Kind kind;
        QVariant value;
    };
    // The next answer when it is of this kind; records a failure otherwise.
    bool take(Kind kind, const QString &what, QVariant *value);
    void message(const Call &call);
    QList<Answer> m_answers;
    bool m_failNextMessage = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // late answers check it
};
