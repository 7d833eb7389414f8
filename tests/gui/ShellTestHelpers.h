#pragma once
// Helpers of the shell's window tests: acting on a modal dialog once it is
// shown, and reading what a coin database holds.
#include "app/App.h"
#include "app/CoinDatabase.h"
#include "TestDatabases.h"

#include <functional>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace ShellTest {

// Calls act with the next modal dialog (of that object name, when one is
// given: a dialog opened from another) once the event loop shows it. The
// guard's deletion cancels a call still waiting. A dialog still open three
// seconds after act ran is closed, so a failing test cannot hang.
inline void onNextModal(QObject *guard, std::function<void(QDialog *)> act, const QString &name = QString())
{
    auto *poll = new QTimer(guard);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, guard, [poll, act, guard, name] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || (!name.isEmpty() && dialog->objectName() != name))
            return;
        poll->stop();
        poll->deleteLater();
        QPointer<QDialog> shown(dialog);
        act(dialog);
        QTimer::singleShot(3000, guard, [shown] {
            if (shown && shown->isVisible()) {
                qWarning("closing a dialog the test left open: %s", qPrintable(shown->objectName()));
                shown->done(QDialog::Rejected);
            }
        });
    });
    poll->start();
}

// App::quitApplication ends every event loop, also those started later;
// one turn of the application's own loop clears that again.
inline void clearQuitRequest()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

using TestDatabases::column;

inline QStringList column(const QString &file, const QString &sql, const QVariantList &params = {})
{
    CoinDatabase db(file);
    if (!db.connect())
        return {QStringLiteral("<cannot open %1>").arg(file)};
    return column(db, sql, params);
}

} // namespace ShellTest
