/*
 * Builds the plain-text report of an uncaught error. It holds a kind name, found by testing the
 * exception against the program's own error kinds, then the build platform's OS line and the
 * version. For a PlatformError it adds the stack entries in reverse order.
 */
#include "app/ErrorReport.h"

#include "app/Errors.h"

QString errorKindName(const std::exception &e)
{
    if (dynamic_cast<const NilObjectException *>(&e))
        return QStringLiteral("Nil Object Exception");
    if (dynamic_cast<const OutOfBoundsException *>(&e))
        return QStringLiteral("Out of Bounds");
    if (dynamic_cast<const TypeMismatchException *>(&e))
        return QStringLiteral("Type Mismatch");
    return QString();
}

namespace ErrorReport {

QString osLine()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("OS: Mac OS X");
#elif defined(Q_OS_WIN)
    return QStringLiteral("OS: Windows");
#else
    return QStringLiteral("OS: Linux");
#endif
}

QString build(const QString &kindName, const QString &version, const QStringList &stack)
{
    const QString lineEnd = QStringLiteral("\n");
    QString report = QStringLiteral("Error: ") + kindName + lineEnd + osLine() + lineEnd + QStringLiteral("Version: ") +
                     version + lineEnd;
    // Walks from the last entry back: stack {"a","b"} gives "b***a***" after the header lines.
    for (int i = stack.size() - 1; i >= 0; --i)
        report += stack.at(i) + QStringLiteral("***");
    return report;
}

QString build(const std::exception &error, const QString &version)
{
    QStringList stack;
    // Any other exception keeps an empty stack, so the report ends after the version line.
    if (const auto *platform = dynamic_cast<const PlatformError *>(&error))
        stack = platform->stack;
    return build(errorKindName(error), version, stack);
}

} // namespace ErrorReport
