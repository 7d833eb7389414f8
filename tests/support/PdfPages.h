#pragma once
// The pages of a PDF file as the printout tests count them: one per page
// object in the file; -1 when the file cannot be read.
#include <QFile>
#include <QRegularExpression>
#include <QString>

inline int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int n = 0;
    for (auto it = page.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext(); it.next())
        ++n;
    return n;
}
