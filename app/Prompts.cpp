/*
 * Holds the one Prompts that every dialog goes through: the installed one when there is one, else
 * a fallback that logs each message or question and declines it.
 */
#include "app/Prompts.h"

#include <QDebug>

namespace {

// Used when nothing was installed: answers "cancel" and logs what was asked.
class SilentPrompts : public DecliningPrompts {
public:
    void messageBox(const QString &text, int icon) override { qWarning().noquote() << "message" << icon << text; }
    void plainMessageBox(const QString &text) override { qWarning().noquote() << "message" << text; }
    ConfirmResult confirm(const ConfirmRequest &r) override
    {
        qWarning().noquote() << "confirm" << r.message;
        return ConfirmResult::Cancel;
    }
};

SilentPrompts silent;
Prompts *installed = nullptr;

} // namespace

Prompts &Prompts::instance()
{
    // Checked on each call, so an install() takes effect from the next dialog on.
    return installed ? *installed : silent;
}

void Prompts::install(Prompts *prompts)
{
    installed = prompts;
}
