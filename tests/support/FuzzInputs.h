#pragma once
// Damaged inputs for the readers, made from a fixed seed so that every run
// feeds the same bytes and a failure can be replayed: random bytes,
// truncations, bit flips, bytes that are no UTF-8, NULs, long runs and
// slices of valid files spliced into each other.
#include <iterator>
#include <QByteArray>
#include <QList>
#include <QRandomGenerator>

class FuzzInputs {
public:
    explicit FuzzInputs(quint32 seed) : m_random(seed) {}

    // A damaged copy of one of the valid files (or, now and then, bytes
    // that owe nothing to them). `longRuns` allows the rare input that is
    // grown by tens of kilobytes.
    QByteArray next(const QList<QByteArray> &valid, bool longRuns = true)
    {
        QByteArray bytes = valid.at(below(int(valid.size())));
        const int changes = 1 + below(4);
        for (int c = 0; c < changes; ++c)
            mutate(bytes, valid, longRuns);
        return bytes;
    }

    int below(int bound) { return bound > 0 ? int(m_random.bounded(quint32(bound))) : 0; }

    QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(below(256));
        return bytes;
    }

private:
    void mutate(QByteArray &bytes, const QList<QByteArray> &valid, bool longRuns)
    {
        const int at = below(int(bytes.size()) + 1);
        switch (below(longRuns ? 11 : 10)) {
        case 0: // bytes that owe nothing to the format
            bytes = randomBytes(below(600));
            break;
        case 1: // cut short
            bytes.truncate(at);
            break;
        case 2: // a few bits flipped
        case 3:
            for (int i = below(8); i >= 0 && !bytes.isEmpty(); --i)
                bytes[below(int(bytes.size()))] ^= char(1 << below(8));
            break;
        case 4: // a byte made NUL, or NULs put in
            if (!bytes.isEmpty() && below(2))
                bytes[below(int(bytes.size()))] = '\0';
            else
                bytes.insert(at, QByteArray(1 + below(4), '\0'));
            break;
        case 5: { // sequences that are no UTF-8: lone continuation bytes,
                  // overlong forms, surrogates, code points past U+10FFFF, a lead byte at the end
            static const char *const broken[] = {"\x80",
                                                 "\xBF\xBF",
                                                 "\xC0\x80",
                                                 "\xE0\x80\x80",
                                                 "\xED\xA0\x80",
                                                 "\xF4\x90\x80\x80",
                                                 "\xF8\x88\x80\x80\x80",
                                                 "\xFF\xFE",
                                                 "\xEF\xBB\xBF",
                                                 "\xE2\x82",
                                                 "\xF0"};
            bytes.insert(at, broken[below(int(std::size(broken)))]);
            break;
        }
        case 6: // a slice removed
            bytes.remove(at, below(64));
            break;
        case 7: // a slice repeated
        {
            const QByteArray slice = bytes.mid(at, 1 + below(32));
            bytes.insert(at, slice.repeated(1 + below(16)));
            break;
        }
        case 8: // a piece of another valid file
        {
            const QByteArray &other = valid.at(below(int(valid.size())));
            const int from = below(int(other.size()) + 1);
            bytes.insert(at, other.mid(from, below(200)));
            break;
        }
        case 9: // random bytes put in
            bytes.insert(at, randomBytes(1 + below(16)));
            break;
        default: // now and then, a long run of one character: a huge field, a huge line
        {
            if (below(4)) {
                bytes.insert(at, char(below(256)));
                break;
            }
            static const char runs[] = {'A', ',', '\t', '\n', '<', '&', '[', '\xC3', ' '};
            bytes.insert(at, QByteArray(20000 + below(60000), runs[below(int(std::size(runs)))]));
            break;
        }
        }
    }

    QRandomGenerator m_random;
};
