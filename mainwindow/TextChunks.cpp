#include "mainwindow/TextChunks.h"

#if TALLOMINT_SHARED_TEXT_BUFFERS

#include <algorithm>
#include <cstring>

TextChunks::TextChunks(qsizetype chunkChars) : m_chunkChars(qMax<qsizetype>(chunkChars, 16)) {}

QString TextChunks::add(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0 || n + 1 > m_chunkChars / 4)
        return text;
    if (!m_chunk.d || m_chunk.size + n + 1 > m_chunk.constAllocatedCapacity())
        m_chunk = QString::DataPointer(QTypedArrayData<char16_t>::allocate(m_chunkChars));
    if (!m_chunk.d)
        return text; // no buffer could be had: the text as it is
    char16_t *at = m_chunk.data() + m_chunk.size;
    std::memcpy(at, text.constData(), size_t(n) * sizeof(char16_t));
    at[n] = u'\0';
    m_chunk.size += n + 1;
    // A view of the buffer holding one more reference to it.
    m_chunk.d->ref();
    return QString(QString::DataPointer(m_chunk.d, at, n));
}

#else

TextChunks::TextChunks(qsizetype) {}

QString TextChunks::add(const QString &text)
{
    return text;
}

#endif
