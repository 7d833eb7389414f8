#pragma once
// Many short texts kept in a few large buffers instead of one allocation
// each. Every text given back is an ordinary QString that shares its
// buffer (counted like any shared QString): copies stay valid after the
// TextChunks is gone, a change to one text copies that text alone, and a
// buffer is freed with the last text that uses it. Each text is followed
// by a NUL in its buffer, as every QString's data is.
#include <QString>
#include <QStringView>

class TextChunks {
public:
    // Texts longer than a quarter of a buffer keep their own.
    static constexpr qsizetype DefaultChunkChars = 16 * 1024;

    explicit TextChunks(qsizetype chunkChars = DefaultChunkChars);
    TextChunks(const TextChunks &) = delete;
    TextChunks &operator=(const TextChunks &) = delete;

    // An equal text, kept in the current buffer (a new one when it is
    // full). Empty and long texts are given back as they are.
    QString add(const QString &text);

private:
    qsizetype m_chunkChars;
    QString::DataPointer m_chunk; // the buffer being filled (its size: the characters used)
};
