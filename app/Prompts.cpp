#include "app/Prompts.h"

#include <QDebug>

namespace {

// Used when nothing was installed: answers "cancel" and logs what was asked.
class SilentPrompts : public Prompts {
public:
    void messageBox(const QString &text, int icon) override
    {
        qWarning().noquote() << "message" << icon << text;
    }
    ConfirmResult confirm(const ConfirmRequest &r) override
    {
        qWarning().noquote() << "confirm" << r.message;
        return ConfirmResult::Cancel;
    }
    QString openFile(const QString &) override { return QString(); }
    QString saveFile(const QString &, const QString &) override { return QString(); }
    std::optional<QColor> pickColor(const QString &, const QColor &) override { return std::nullopt; }
    bool pageSetup(QPrinter *) override { return false; }
    bool printDialog(QPrinter *) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    void setClipboardText(const QString &) override {}
    void setClipboardImage(const QImage &) override {}
};

SilentPrompts silent;
Prompts *installed = nullptr;

} // namespace

Prompts &Prompts::instance() { return installed ? *installed : silent; }

void Prompts::install(Prompts *prompts) { installed = prompts; }
