#pragma once
// A RowID as a hash key that ignores letter case, without making a
// lower-case copy of the 128 characters for every lookup.
#include <QHashFunctions>
#include <QString>

struct RowIdKey {
    QString text;
};

inline bool operator==(const RowIdKey &a, const RowIdKey &b)
{
    return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

inline size_t qHash(const RowIdKey &key, size_t seed = 0) noexcept
{
    // RowIDs are random from their first character on: a prefix spreads
    // them well, and equal keys always have equal prefixes.
    size_t h = seed ^ 0x9e3779b97f4a7c15ull ^ size_t(key.text.size());
    for (const QChar c : QStringView(key.text).left(32)) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        else if (u >= 128)
            u = c.toCaseFolded().unicode();
        h = (h ^ u) * 0x100000001b3ull;
    }
    return h;
}
