#pragma once
// Every modal platform dialog goes through this one interface, so tests can
// answer them from a script. The program installs the Qt implementation.
#include <functional>
#include <optional>
#include <QColor>
#include <QString>
#include <QUrl>

class QImage;
class QPrinter;

struct ConfirmRequest {
    int icon = 0; // a MessageIcon code
    QString message;
    QString explanation;
    QString actionText;    // the button that does it
    QString cancelText;    // the button that keeps things as they are
    QString alternateText; // empty: no third button
};

enum class ConfirmResult { Action, Alternate, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;

    // The shared message box: an icon and the button "Close Message".
    virtual void messageBox(const QString &text, int icon) = 0;
    // The platform's plain message box: no icon, one OK button.
    virtual void plainMessageBox(const QString &text) = 0;
    virtual ConfirmResult confirm(const ConfirmRequest &request) = 0;
    // File dialogs filtered by file-type display names ("CSV;TXT"); "" when cancelled.
    virtual QString openFile(const QString &typeNames) = 0;
    virtual QString saveFile(const QString &proposedName, const QString &typeNames) = 0;
    virtual std::optional<QColor> pickColor(const QString &prompt, const QColor &initial) = 0;
    virtual bool pageSetup(QPrinter *printer) = 0;
    virtual bool printDialog(QPrinter *printer) = 0;
    // A web address or a local file, opened with the default application.
    // `done` (may be empty) gets the answer later, from the event loop: true
    // only once the opener has shown it.
    virtual void openUrl(const QUrl &url, std::function<void(bool opened)> done) = 0;
    virtual void setClipboardText(const QString &text) = 0;
    virtual void setClipboardImage(const QImage &picture) = 0;

    static Prompts &instance();
    // Takes no ownership; nullptr restores the silent fallback.
    static void install(Prompts *prompts);
};

// Answers every dialog as a user who declines it: a message goes unseen, a
// question is cancelled, no file, colour or printer is chosen, nothing is
// opened or copied. Prompts that answer only some dialogs derive from it.
class DecliningPrompts : public Prompts {
public:
    void messageBox(const QString &, int) override {}
    void plainMessageBox(const QString &) override {}
    ConfirmResult confirm(const ConfirmRequest &) override { return ConfirmResult::Cancel; }
    QString openFile(const QString &) override { return QString(); }
    QString saveFile(const QString &, const QString &) override { return QString(); }
    std::optional<QColor> pickColor(const QString &, const QColor &) override { return std::nullopt; }
    bool pageSetup(QPrinter *) override { return false; }
    bool printDialog(QPrinter *) override { return false; }
    void openUrl(const QUrl &, std::function<void(bool)> done) override
    {
        if (done)
            done(false);
    }
    void setClipboardText(const QString &) override {}
    void setClipboardImage(const QImage &) override {}
};
