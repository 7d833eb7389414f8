#pragma once
// A RowID as a hash key that ignores letter case, without making a
// lower-case copy of the 128 characters for every lookup.
#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QStringView>

struct RowIdKey {
    QString text;
};

inline bool operator==(const RowIdKey &a, const RowIdKey &b)
{
    return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

// The hash of a RowID, letter case ignored. RowIDs are random from their
// first character on: a prefix spreads them well, and equal keys always
// have equal prefixes.
inline size_t rowIdHash(QStringView text, size_t seed = 0) noexcept
{
    size_t h = seed ^ 0x9e3779b97f4a7c15ull ^ size_t(text.size());
    for (const QChar c : text.left(32)) {
        char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        else if (u >= 128)
            u = c.toCaseFolded().unicode();
        h = (h ^ u) * 0x100000001b3ull;
    }
    return h;
}

// The same hash of a RowID held as bytes of ASCII text, one character each.
inline size_t rowIdHashOfAscii(QByteArrayView ascii) noexcept
{
    size_t h = 0x9e3779b97f4a7c15ull ^ size_t(ascii.size());
    for (const char c : ascii.first(qMin(ascii.size(), qsizetype(32)))) {
        char16_t u = char16_t(uchar(c));
        if (u >= 'A' && u <= 'Z')
            u = char16_t(u + 32);
        h = (h ^ u) * 0x100000001b3ull;
    }
    return h;
}

inline size_t qHash(const RowIdKey &key, size_t seed = 0) noexcept
{
    return rowIdHash(key.text, seed);
}
