#pragma once
#include <exception>
#include <QString>
#include <QStringList>

namespace ErrorReport {
// "OS: Linux" and so on, for the platform the program was built for.
QString osLine();
// The plain-text report of an error nothing caught: its kind, the system,
// the version, and the call-stack entries from the last to the first, each
// followed by "***".
QString build(const QString &kindName, const QString &version, const QStringList &stack);
QString build(const std::exception &error, const QString &version);
} // namespace ErrorReport
