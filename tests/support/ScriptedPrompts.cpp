/*
 * Replaces the program's dialogs for tests: the constructor installs the object, and the answer
 * and expect methods queue answers in order. Each dialog method records a Call, then take() pops
 * the front answer only when it is of the dialog's kind. A missing or wrong-kind answer is noted
 * in `unexpected` and fails the test through QTest, and the dialog returns its cancelling result.
 * URL openings answer later, through the event loop or the program's own opener.
 */
#include "ScriptedPrompts.h"

#include "app/UrlOpener.h"

#include <new>
#include <QTest>
#include <QTimer>

namespace {
// The words for a dialog kind, used in failure texts.
const char *kindName(ScriptedPrompts::Kind kind)
{
    switch (kind) {
    case ScriptedPrompts::Kind::Message:
        return "message box";
    case ScriptedPrompts::Kind::Confirm:
        return "confirmation";
    case ScriptedPrompts::Kind::OpenFile:
        return "open dialog";
    case ScriptedPrompts::Kind::SaveFile:
        return "save dialog";
    case ScriptedPrompts::Kind::Color:
        return "colour picker";
    case ScriptedPrompts::Kind::PageSetup:
        return "page setup";
    case ScriptedPrompts::Kind::Print:
        return "print dialog";
    }
    return "dialog";
}
} // namespace

ScriptedPrompts::ScriptedPrompts()
{
    Prompts::install(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    // Uninstalls only while still the installed one, so a later instance that replaced it stays in
    // place.
    if (&Prompts::instance() == this)
        Prompts::install(nullptr);
}

void ScriptedPrompts::expectMessage(const QString &textContains)
{
    // An empty part matches any message; otherwise message() checks that the text contains it.
    m_answers << Answer{Kind::Message, textContains};
}
void ScriptedPrompts::answerConfirm(ConfirmResult result)
{
    m_answers << Answer{Kind::Confirm, int(result)};
}
void ScriptedPrompts::answerOpenFile(const QString &path)
{
    m_answers << Answer{Kind::OpenFile, path};
}
void ScriptedPrompts::answerSaveFile(const QString &path)
{
    m_answers << Answer{Kind::SaveFile, path};
}
void ScriptedPrompts::answerColor(const QColor &color)
{
    m_answers << Answer{Kind::Color, color};
}
void ScriptedPrompts::answerPageSetup(bool ok)
{
    m_answers << Answer{Kind::PageSetup, ok};
}
void ScriptedPrompts::answerPrint(bool ok)
{
    m_answers << Answer{Kind::Print, ok};
}

QStringList ScriptedPrompts::messages() const
{
    QStringList texts;
    for (const Call &call : calls)
        if (call.kind == Kind::Message)
            texts << call.text;
    return texts;
}

QStringList ScriptedPrompts::plainMessages() const
{
    QStringList texts;
    for (const Call &call : calls)
        if (call.kind == Kind::Message && call.plain)
            texts << call.text;
    return texts;
}

bool ScriptedPrompts::take(Kind kind, const QString &what, QVariant *value)
{
    // On a mismatch the queue is left untouched, so the front answer stays for the dialog it was
    // meant for.
    if (m_answers.isEmpty() || m_answers.first().kind != kind) {
        const QString problem = QStringLiteral("unexpected %1: %2").arg(QLatin1String(kindName(kind)), what);
        unexpected << problem;
        QTest::qFail(problem.toUtf8().constData(), __FILE__, __LINE__);
        return false;
    }
    *value = m_answers.takeFirst().value;
    return true;
}

void ScriptedPrompts::messageBox(const QString &text, int icon)
{
    message(Call{Kind::Message, text, icon, {QStringLiteral("Close Message")}, QString(), false});
}

void ScriptedPrompts::plainMessageBox(const QString &text)
{
    message(Call{Kind::Message, text, -1, {QStringLiteral("OK")}, QString(), true});
}

void ScriptedPrompts::message(const Call &call)
{
    // The call is recorded before the check, so an unexpected message still shows in calls and
    // messages(), and onMessage runs for it too.
    calls << call;
    QVariant expected;
    if (take(Kind::Message, call.text, &expected)) {
        const QString part = expected.toString();
        if (!part.isEmpty() && !call.text.contains(part)) {
            const QString problem = QStringLiteral("message \"%1\" lacks \"%2\"").arg(call.text, part);
            unexpected << problem;
            QTest::qFail(problem.toUtf8().constData(), __FILE__, __LINE__);
        }
    }
    if (onMessage)
        onMessage(call);
    // The flag is cleared before the throw, so only one box fails.
    if (m_failNextMessage) {
        m_failNextMessage = false;
        throw std::bad_alloc();
    }
}

ConfirmResult ScriptedPrompts::confirm(const ConfirmRequest &request)
{
    // Buttons in the order action, alternate (only when it has a text), cancel.
    QStringList buttons{request.actionText};
    if (!request.alternateText.isEmpty())
        buttons << request.alternateText;
    buttons << request.cancelText;
    calls << Call{Kind::Confirm, request.message, request.icon, buttons, QString()};
    QVariant answer;
    // An unscripted confirmation answers Cancel; answers are queued as ints and cast back.
    if (!take(Kind::Confirm, request.message, &answer))
        return ConfirmResult::Cancel;
    return ConfirmResult(answer.toInt());
}

QString ScriptedPrompts::openFile(const QString &typeNames)
{
    calls << Call{Kind::OpenFile, QString(), -1, {}, typeNames};
    QVariant answer;
    return take(Kind::OpenFile, typeNames, &answer) ? answer.toString() : QString();
}

QString ScriptedPrompts::saveFile(const QString &proposedName, const QString &typeNames)
{
    calls << Call{Kind::SaveFile, proposedName, -1, {}, typeNames};
    QVariant answer;
    return take(Kind::SaveFile, proposedName, &answer) ? answer.toString() : QString();
}

std::optional<QColor> ScriptedPrompts::pickColor(const QString &prompt, const QColor &)
{
    calls << Call{Kind::Color, prompt, -1, {}, QString()};
    QVariant answer;
    if (!take(Kind::Color, prompt, &answer))
        return std::nullopt;
    const QColor color = answer.value<QColor>();
    // An invalid scripted colour stands for a cancelled picker.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

bool ScriptedPrompts::pageSetup(QPrinter *)
{
    calls << Call{Kind::PageSetup, QString(), -1, {}, QString()};
    QVariant answer;
    return take(Kind::PageSetup, QStringLiteral("page setup"), &answer) && answer.toBool();
}

bool ScriptedPrompts::printDialog(QPrinter *printer)
{
    calls << Call{Kind::Print, QString(), -1, {}, QString()};
    QVariant answer;
    const bool ok = take(Kind::Print, QStringLiteral("print"), &answer) && answer.toBool();
    // printerChoice runs only for a confirmed print dialog.
    if (ok && printerChoice)
        printerChoice(printer);
    return ok;
}

void ScriptedPrompts::openUrl(const QUrl &url, std::function<void(bool opened)> done)
{
    openedUrls << url;
    // The answer comes later, as the program's own opener gives it.
    std::weak_ptr<int> alive = m_alive;
    auto answer = [this, alive, done](bool opened) {
        if (alive.expired())
            return;
        openResults << opened;
        if (done)
            done(opened);
    };
    // Either way the answer comes after this call returns: from the program's own opener, or on a
    // later turn of the event loop with openUrlResult as it was at this call, so changing it
    // afterwards does not alter this answer.
    if (useSystemOpener)
        UrlOpener::open(url, answer);
    else
        QTimer::singleShot(0, [answer, opened = openUrlResult] { answer(opened); });
}

void ScriptedPrompts::setClipboardText(const QString &text)
{
    clipboard << text;
}

void ScriptedPrompts::setClipboardImage(const QImage &picture)
{
    clipboardImages << picture;
}
