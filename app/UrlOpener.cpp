/*
 * Opens an address with the desktop's default program and reports the outcome through an optional
 * callback that runs later from the event loop, never inside open itself.
 */
#include "app/UrlOpener.h"

#include <memory>
#include <QDesktopServices>
#include <QProcess>
#include <QTimer>

namespace UrlOpener {

void open(const QUrl &url, std::function<void(bool opened)> done)
{
#ifdef Q_OS_LINUX
    // No parent: a browser started by the opener is not ended when the
    // program quits first. The process deletes itself once it has answered.
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    // A local file is passed as a plain path; anything else is passed fully encoded.
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The shared flag makes the first report the only one, so done and deleteLater each run at
    // most once.
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, done, answered](bool opened) {
        if (*answered)
            return;
        *answered = true;
        process->deleteLater();
        if (done)
            done(opened);
    };
    QObject::connect(process, &QProcess::finished, process, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [answer](QProcess::ProcessError error) {
        // Other errors, such as a crash, are left to finished, which reports them as a failure
        // through a non-normal exit.
        if (error == QProcess::FailedToStart)
            answer(false);
    });
    process->start();
#else
    const bool opened = QDesktopServices::openUrl(url);
    // The result is known at once, but it is delivered on a zero timer so callers get it later, as
    // on Linux.
    QTimer::singleShot(0, [done, opened] {
        if (done)
            done(opened);
    });
#endif
}

} // namespace UrlOpener
