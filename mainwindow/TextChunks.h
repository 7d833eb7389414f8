#pragma once
// Many short texts kept in a few large buffers instead of one allocation
// each. Every text given back is an ordinary QString that shares its
// buffer (counted like any shared QString): copies stay valid after the
// TextChunks is gone, a change to one text copies that text alone, and a
// buffer is freed with the last text that uses it. Each text is followed
// by a NUL in its buffer, as every QString's data is.
//
// Public Qt API gives no QString a share of another's buffer, so the shared
// buffers use Qt's own string storage below it: only with the Qt versions
// the program was checked with (the README names them), and not when built
// with TALLOMINT_PUBLIC_QT_ONLY. Elsewhere every text keeps its own storage,
// as any QString does: the same texts, in more memory.
#include <QString>
#include <QStringView>
#include <QtGlobal>

#if !defined(TALLOMINT_PUBLIC_QT_ONLY) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) &&                                   \
    QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#define TALLOMINT_SHARED_TEXT_BUFFERS 1
#else
#define TALLOMINT_SHARED_TEXT_BUFFERS 0
#endif

class TextChunks {
public:
    // Texts longer than a quarter of a buffer keep their own.
    static constexpr qsizetype DefaultChunkChars = 16 * 1024;
    // Whether texts share buffers in this build.
    static constexpr bool SharesBuffers = TALLOMINT_SHARED_TEXT_BUFFERS;

    explicit TextChunks(qsizetype chunkChars = DefaultChunkChars);
    TextChunks(const TextChunks &) = delete;
    TextChunks &operator=(const TextChunks &) = delete;

    // An equal text, kept in the current buffer (a new one when it is
    // full). Empty and long texts, and every text where buffers are not
    // shared, are given back as they are.
    QString add(const QString &text);

private:
#if TALLOMINT_SHARED_TEXT_BUFFERS
    qsizetype m_chunkChars;
    QString::DataPointer m_chunk; // the buffer being filled (its size: the characters used)
#endif
};
