#pragma once
// The program's own error kinds. Code that would otherwise use a missing
// object, step outside a list, or read a value of the wrong type throws one
// of these; whatever escapes an event handler ends in the error report.
#include <QString>
#include <QStringList>
#include <stdexcept>

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(const QString &message, const QString &where = QString())
        : std::runtime_error(message.toStdString())
    {
        if (!where.isEmpty())
            stack << where;
    }
    // Places the error passed through, innermost first.
    QStringList stack;
};

class NilObjectException : public PlatformError {
public:
    using PlatformError::PlatformError;
};

class OutOfBoundsException : public PlatformError {
public:
    using PlatformError::PlatformError;
};

class TypeMismatchException : public PlatformError {
public:
    using PlatformError::PlatformError;
};

// "Nil Object Exception", "Out of Bounds", "Type Mismatch", or "" for any
// other kind (derived kinds count as their base).
QString errorKindName(const std::exception &e);
