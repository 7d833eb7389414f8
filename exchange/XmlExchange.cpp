#include "exchange/XmlExchange.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include "app/ParallelWork.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <utility>

namespace XmlExchange {

namespace {

const QString ReadFailed = QStringLiteral("The coins could not all be read from the coin database.");

// How much of the file the import reads at a time: small, as the reader
// keeps each piece twice (as read and as UTF-16) on a thread of its own.
constexpr qint64 ChunkSize = 32 * 1024;

// The most reader threads an export uses, and the page cache of each.
constexpr int MaxExportReaders = 3;
constexpr int ReaderCacheKiB = 128;

// The fields a record of each section can hold; later ones are ignored.
constexpr int MaxFields = 13;

std::optional<QString> fieldAt(const Fields &fields, int position)
{
    return position < fields.size() ? fields.at(position) : std::nullopt;
}

QString decoded(const QString &base64)
{
    return QString::fromUtf8(fromBase64(base64));
}

// Sets the column when the field has a value, as the field's text or,
// for the base64 fields, as the text it encodes.
void setIfValue(Record &record, const QString &column, const std::optional<QString> &value, bool base64 = false)
{
    if (value)
        record << qMakePair(column, QVariant(base64 ? decoded(*value) : *value));
}

// A new row with its new key.
Record newRecord()
{
    return Record{qMakePair(CoinColumns::RowID, QVariant(Module1::CreateRowUID()))};
}

// --------------------------------------------------------------- reading

enum class ScanStatus { Done, ParseError, NoSections, Stopped };

struct Visitor {
    std::function<bool(int section)> sectionStarted;
    std::function<bool(int section, const Fields &fields)> record;
    std::function<bool(int section)> sectionEnded;
};

// Reads the device to its end as a stream of XML, chunk by chunk. With a
// visitor, calls it for the first three sections of the root and their
// records; a visitor that answers false stops the reading.
ScanStatus scan(QIODevice &in, const Visitor *visitor)
{
    QXmlStreamReader xml;
    XmlTextFeed source;
    bool sourceDone = false;
    bool sawSection = false;
    int depth = 0, section = -1, field = -1;
    Fields fields;
    QString text;
    auto wanted = [&section, visitor] { return visitor && section < 3; };

    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            // A text that ends before its root element does (an empty or
            // blank file among them) is no XML document.
            if (sourceDone)
                return ScanStatus::ParseError;
            const QByteArray chunk = in.read(ChunkSize);
            if (chunk.isEmpty())
                sourceDone = true;
            QString decoded;
            if (!source.feed(chunk, sourceDone, &decoded))
                return ScanStatus::ParseError;
            // Text given to the reader keeps its encoding: the declaration's
            // name no longer applies.
            xml.addData(decoded);
            continue;
        }
        if (xml.hasError())
            return ScanStatus::ParseError;
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 2) {
                ++section;
                sawSection = true;
                if (wanted() && !visitor->sectionStarted(section))
                    return ScanStatus::Stopped;
            } else if (depth == 3) {
                // A new list, not the old one emptied: the record handed
                // over may still share the old one's storage with another
                // thread, which reads it while this one would write it.
                fields = Fields();
                field = -1;
            } else if (depth == 4) {
                ++field;
                text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth == 4)
                text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (depth == 4 && field < MaxFields) {
                fields.resize(field + 1);
                if (!text.isEmpty())
                    fields[field] = text;
            } else if (depth == 3) {
                if (wanted() && !visitor->record(section, fields))
                    return ScanStatus::Stopped;
            } else if (depth == 2) {
                if (wanted() && !visitor->sectionEnded(section))
                    return ScanStatus::Stopped;
            }
            --depth;
            break;
        case QXmlStreamReader::EndDocument:
            return sawSection ? ScanStatus::Done : ScanStatus::NoSections;
        default:
            break;
        }
    }
}

// What a scan met, in the order it met it.
struct ScanEvent {
    enum Kind { SectionStarted, Record, SectionEnded };
    Kind kind = Record;
    int section = 0;
    Fields fields;
};

// The same scan on a thread of its own, its events handed to the visitor
// on the calling thread: the file is read and parsed while the visitor
// stores the records before. The events pass in small groups through a
// short queue, so only a few records are held at any time. The device is
// read on that thread alone while this runs. What either side throws (no
// memory left) stops the other and is thrown here once both have ended.
ScanStatus scanAlongside(QIODevice &in, const Visitor &visitor)
{
    constexpr size_t GroupEvents = 4; // events handed over at a time
    constexpr size_t MaxGroups = 2;   // groups waiting at most
    using Group = std::vector<ScanEvent>;
    std::mutex mutex;
    std::condition_variable changed; // the queue, the end or the cancel: each side waits on it
    std::deque<Group> queue;
    bool finished = false, cancelled = false;
    ScanStatus status = ScanStatus::Done;

    Group group; // the reading side's alone
    auto handOver = [&]() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return queue.size() < MaxGroups || cancelled; });
        if (cancelled)
            return false;
        queue.push_back(std::move(group));
        group = Group();
        changed.notify_all();
        return true;
    };
    auto add = [&](ScanEvent::Kind kind, int section, const Fields &fields) {
        ParallelWork::checkpoint();
        group.push_back(ScanEvent{kind, section, fields});
        return group.size() < GroupEvents || handOver();
    };
    Visitor producer;
    producer.sectionStarted = [&](int section) { return add(ScanEvent::SectionStarted, section, {}); };
    producer.record = [&](int section, const Fields &fields) { return add(ScanEvent::Record, section, fields); };
    producer.sectionEnded = [&](int section) { return add(ScanEvent::SectionEnded, section, {}); };

    // Declared after what the reading side uses: on any way out, it is
    // joined before that goes.
    ParallelWork::Jobs sides([&] {
        const std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        changed.notify_all();
    });
    sides.start([&] {
        const ScanStatus read = scan(in, &producer);
        const bool handed = group.empty() || handOver();
        const std::lock_guard<std::mutex> lock(mutex);
        status = handed ? read : ScanStatus::Stopped;
        finished = true;
        changed.notify_all();
    });

    ScanStatus result = ScanStatus::Stopped;
    sides.runHere([&] {
        for (bool going = true; going;) {
            Group events;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || finished || cancelled; });
                if (queue.empty() || cancelled) {
                    if (!cancelled)
                        result = status;
                    break;
                }
                events = std::move(queue.front());
                queue.pop_front();
                changed.notify_all();
            }
            for (const ScanEvent &event : events) {
                ParallelWork::checkpoint();
                going = event.kind == ScanEvent::SectionStarted ? visitor.sectionStarted(event.section)
                        : event.kind == ScanEvent::Record       ? visitor.record(event.section, event.fields)
                                                                : visitor.sectionEnded(event.section);
                if (!going) {
                    sides.stop(); // the reading side ends at its next hand-over
                    break;
                }
            }
        }
    });
    sides.finish();
    return result;
}

// The length of the character or predefined entity reference that begins
// at the "&" at `at`; 0 when none begins there; -1 when the text ends
// before that is known.
qsizetype referenceLength(QStringView text, qsizetype at)
{
    constexpr qsizetype MaxLength = 32;
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i >= n)
        return -1;
    if (text.at(i) == QLatin1Char('#')) {
        ++i;
        if (i >= n)
            return -1;
        const bool hex = text.at(i) == QLatin1Char('x');
        if (hex && ++i >= n)
            return -1;
        const qsizetype firstDigit = i;
        for (; i < n && i - at < MaxLength; ++i) {
            const char16_t c = text.at(i).unicode();
            const bool digit =
                (c >= u'0' && c <= u'9') || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
            if (digit)
                continue;
            return (c == u';' && i > firstDigit) ? i - at + 1 : 0;
        }
        return i - at >= MaxLength ? 0 : -1;
    }
    static const char *const names[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    bool couldStillMatch = false;
    for (const char *name : names) {
        const qsizetype length = qsizetype(qstrlen(name));
        const qsizetype available = qMin(length, n - i);
        if (text.sliced(i, available) != QLatin1StringView(name, available))
            continue;
        if (available == length)
            return length + 1;
        couldStillMatch = true;
    }
    return couldStillMatch ? -1 : 0;
}

// How many characters at the end of a text begin `marker` without holding
// it whole: they wait for the next chunk.
qsizetype cutMarker(QStringView text, QLatin1StringView marker)
{
    for (qsizetype k = qMin(text.size(), marker.size() - 1); k > 0; --k)
        if (text.last(k) == marker.first(k))
            return k;
    return 0;
}

// An encoding that the XML declaration at the start of the bytes names, or "".
QByteArray declaredEncoding(const QByteArray &head)
{
    if (!head.startsWith("<?xml"))
        return QByteArray();
    const qsizetype end = head.indexOf("?>");
    const QByteArray declaration = head.left(end < 0 ? head.size() : end);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return QByteArray();
    qsizetype i = at + 8;
    while (i < declaration.size() && (declaration.at(i) == ' ' || declaration.at(i) == '='))
        ++i;
    if (i >= declaration.size() || (declaration.at(i) != '"' && declaration.at(i) != '\''))
        return QByteArray();
    const qsizetype close = declaration.indexOf(declaration.at(i), i + 1);
    return close < 0 ? QByteArray() : declaration.mid(i + 1, close - i - 1);
}

// The decoder of a file whose first bytes these are, as the XML reader
// itself chooses it: a byte-order mark, or the form of the first "<";
// else the encoding its declaration names; else UTF-8.
QStringDecoder decoderFor(const QByteArray &head)
{
    const auto found = QStringConverter::encodingForData(head, u'<');
    if (found && *found != QStringConverter::Utf8)
        return QStringDecoder(*found);
    QByteArray start = head;
    if (start.startsWith("\xEF\xBB\xBF"))
        start.remove(0, 3);
    const QByteArray name = declaredEncoding(start);
    if (!name.isEmpty()) {
        // A UTF-16 or UTF-32 name on bytes of one byte a character is
        // passed over: the bytes tell better.
        const auto named = QStringConverter::encodingForName(name.constData());
        if (!named)
            return QStringDecoder(name.constData());
        if (*named != QStringConverter::Utf8 && *named != QStringConverter::Utf16 &&
            *named != QStringConverter::Utf16LE && *named != QStringConverter::Utf16BE &&
            *named != QStringConverter::Utf32 && *named != QStringConverter::Utf32LE &&
            *named != QStringConverter::Utf32BE)
            return QStringDecoder(*named);
    }
    return QStringDecoder(QStringConverter::Utf8);
}

// The bytes of the collection file, gathered in a buffer that goes to the
// device in large pieces. They are the bytes a QXmlStreamWriter gives for
// the same elements (a test compares the two): markup characters as
// entities, a carriage return as a character reference, characters XML
// cannot carry left out, UTF-8, never the empty-element form.
class XmlOut {
public:
    // Without a device the bytes stay in the buffer, for take().
    explicit XmlOut(QIODevice *device = nullptr) : m_device(device) { m_buffer.reserve(FlushSize + 16 * 1024); }

    void raw(QByteArrayView bytes) { m_buffer.append(bytes.data(), bytes.size()); }
    void open(QByteArrayView name)
    {
        m_buffer.append('<');
        raw(name);
        m_buffer.append('>');
    }
    void close(QByteArrayView name)
    {
        m_buffer.append("</", 2);
        raw(name);
        m_buffer.append('>');
    }
    void text(QByteArrayView name, QStringView value)
    {
        open(name);
        appendText(value);
        close(name);
    }
    // The bytes in base64, in lines of 76 characters: plain ASCII that
    // needs no escaping.
    void base64(QByteArrayView name, QByteArrayView bytes)
    {
        open(name);
        if (!bytes.isEmpty()) {
            const QByteArray plain = QByteArray::fromRawData(bytes.data(), bytes.size()).toBase64();
            const qsizetype n = plain.size();
            const qsizetype at = m_buffer.size();
            m_buffer.resize(at + n + (n - 1) / 76);
            char *out = m_buffer.data() + at;
            for (qsizetype i = 0; i < n; i += 76) {
                if (i)
                    *out++ = '\n';
                const qsizetype length = qMin<qsizetype>(76, n - i);
                memcpy(out, plain.constData() + i, size_t(length));
                out += length;
            }
        }
        close(name);
    }
    // Whether what is gathered is large enough to be written.
    bool isFull() const { return m_buffer.size() >= FlushSize; }
    // Writes what is gathered; false when the device refuses it.
    bool flush()
    {
        const bool ok = m_buffer.isEmpty() || m_device->write(m_buffer) == m_buffer.size();
        m_buffer.resize(0);
        return ok;
    }
    qsizetype size() const { return m_buffer.size(); }
    QByteArray take() { return std::exchange(m_buffer, QByteArray()); }

private:
    void appendText(QStringView value);
    static constexpr qsizetype FlushSize = 64 * 1024;
    QIODevice *m_device;
    QByteArray m_buffer;
};

void XmlOut::appendText(QStringView value)
{
    // Most values are plain ASCII needing no entity: copied as bytes.
    const char16_t *units = value.utf16();
    const qsizetype n = value.size();
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i) {
        const char16_t u = units[i];
        plain = u >= 0x20 && u < 0x80 && u != '<' && u != '>' && u != '&' && u != '"';
    }
    if (plain) {
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + n);
        char *out = m_buffer.data() + at;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(units[i]);
        return;
    }
    QString escaped;
    escaped.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        switch (u) {
        case '<':
            escaped += QLatin1String("&lt;");
            continue;
        case '>':
            escaped += QLatin1String("&gt;");
            continue;
        case '&':
            escaped += QLatin1String("&amp;");
            continue;
        case '"':
            escaped += QLatin1String("&quot;");
            continue;
        case '\r':
            escaped += QLatin1String("&#13;");
            continue;
        case '\t':
        case '\n':
            escaped += QChar(u);
            continue;
        default:
            break;
        }
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF)
            continue; // XML cannot carry it
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                escaped += QChar(u);
                escaped += QChar(units[i + 1]);
                ++i;
            }
            continue;
        }
        if (QChar::isLowSurrogate(u))
            continue;
        escaped += QChar(u);
    }
    raw(escaped.toUtf8());
}

} // namespace

// ---------------------------------------------------------------- export

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray plain = bytes.toBase64();
    if (plain.size() <= 76)
        return plain;
    QByteArray lines;
    lines.reserve(plain.size() + plain.size() / 76 + 1);
    for (qsizetype i = 0; i < plain.size(); i += 76) {
        if (i)
            lines += '\n';
        lines.append(plain.constData() + i, qMin<qsizetype>(76, plain.size() - i));
    }
    return lines;
}

namespace {

// The columns of a coin that the file carries, by its row number.
const QString CoinSql =
    QStringLiteral("SELECT CatIndex, Year, Mint, Quantity, Grade, Cost, EstValue, PhotoFrontvc, PhotoBackvc, Comments, "
                   "PhotoFront, PhotoBack FROM Coins WHERE _rowid_ = ?");

// Reads one coin after another with one statement, run again with each row
// number; false, with the reason, when a coin cannot be read.
class CoinReader {
public:
    explicit CoinReader(CoinDatabase &db) : m_db(db) {}
    bool read(qint64 rowid, QString *message)
    {
        const bool ran = m_coin ? m_coin->rerun({rowid}) : bool(m_coin = m_db.selectReusable(CoinSql, {rowid}));
        if (ran && !m_coin->eof())
            return true;
        *message = !m_coin ? m_db.errorMessage() : m_coin->failed() ? m_coin->errorMessage() : ReadFailed;
        return false;
    }
    // The record of the coin last read.
    void write(XmlOut &xml, const QStringList &coinTypes) const
    {
        const RecordSet &coin = *m_coin;
        const QString catIndex = coin.field(0);
        xml.raw("<CoinRecord>");
        xml.text("Category", catIndex);
        xml.text("CategoryDesc", CategoryName(catIndex, coinTypes));
        xml.text("Year", coin.field(1));
        xml.text("Mint", coin.field(2));
        xml.text("Quantity", coin.field(3));
        xml.text("Grade", coin.field(4));
        xml.text("Cost", coin.field(5));
        xml.text("Value", coin.field(6));
        // A side whose picture was removed (flag "0") keeps its thumbnail in
        // the database, but the file carries none: the import would show it.
        const bool frontRemoved = coin.field(10) == QLatin1String("0");
        const bool backRemoved = coin.field(11) == QLatin1String("0");
        xml.base64("Front", frontRemoved ? QByteArray() : coin.fieldBytes(7));
        xml.base64("Back", backRemoved ? QByteArray() : coin.fieldBytes(8));
        xml.base64("Comments", coin.fieldBytes(9));
        xml.raw("</CoinRecord>");
    }

private:
    CoinDatabase &m_db;
    std::optional<RecordSet> m_coin;
};

// The records of a run of coins in the order, made by a reader thread.
struct CoinBlock {
    QByteArray bytes;        // the records, one after another
    QVector<qsizetype> ends; // where each coin's record ends in bytes
    QString failure;         // why the coin after the last one could not be read
    bool ready = false;
};

// Reads the coins of the order on reader threads, each with a connection
// of its own: reading a coin means reading its whole row, big pictures
// included, and that is most of an export's time. Each reader takes every
// n-th block of coins and makes their records; the caller's `take` gets
// the blocks in order. Only a few blocks are made ahead of the one taken.
class ParallelCoinReaders {
public:
    static constexpr qsizetype BlockCoins = 8;

    ParallelCoinReaders(const QVector<qint64> &rowids, const QStringList &coinTypes,
                        std::vector<std::unique_ptr<CoinDatabase>> connections)
        : m_rowids(rowids), m_coinTypes(coinTypes), m_connections(std::move(connections)),
          m_slots(m_connections.size() * 2), m_readers([this] { stopped(); })
    {
        m_blocks = (rowids.size() + BlockCoins - 1) / BlockCoins;
        for (size_t t = 0; t < m_connections.size(); ++t)
            m_readers.start([this, t] { readBlocks(t); });
    }
    // The readers still at work are stopped and joined (m_readers goes first).
    ~ParallelCoinReaders() = default;
    qsizetype blocks() const { return m_blocks; }
    // Block b, once it is made; the blocks are taken in order. What a
    // reader threw (no memory left) is thrown here instead.
    CoinBlock take(qsizetype b)
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            CoinBlock &slot = m_slots[size_t(b) % m_slots.size()];
            m_changed.wait(lock, [&] { return slot.ready || m_stopped; });
            if (slot.ready) {
                CoinBlock block = std::move(slot);
                slot = CoinBlock();
                m_taken = b + 1;
                m_changed.notify_all();
                return block;
            }
        }
        m_readers.finish(); // the reader's exception goes on from here
        CoinBlock none;     // stopped, yet nothing thrown: the block is missing all the same
        none.failure = ReadFailed;
        return none;
    }

private:
    // The readers were asked to stop (a reader failed, or the export ended).
    void stopped()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    void readBlocks(size_t t)
    {
        CoinDatabase &db = *m_connections[t];
        CoinReader reader(db);
        const qsizetype step = qsizetype(m_connections.size());
        for (qsizetype b = qsizetype(t); b < m_blocks; b += step) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return b < m_taken + qsizetype(m_slots.size()) || m_stopped; });
                if (m_stopped)
                    return;
            }
            CoinBlock block;
            XmlOut xml;
            // The block's coins in one read transaction: the file is locked
            // and checked for changes once for them, not for each coin.
            const bool together = db.execute(QStringLiteral("BEGIN"));
            const qsizetype last = qMin(m_rowids.size(), (b + 1) * BlockCoins);
            for (qsizetype i = b * BlockCoins; i < last; ++i) {
                ParallelWork::checkpoint();
                if (!reader.read(m_rowids.at(i), &block.failure))
                    break;
                reader.write(xml, m_coinTypes);
                block.ends << xml.size();
            }
            if (together)
                db.execute(QStringLiteral("COMMIT"));
            block.bytes = xml.take();
            block.ready = true;
            const bool failed = !block.failure.isEmpty();
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_slots[size_t(b) % m_slots.size()] = std::move(block);
            m_changed.notify_all();
            if (failed)
                return; // the export ends at that coin
        }
    }

    const QVector<qint64> &m_rowids;
    const QStringList &m_coinTypes;
    std::vector<std::unique_ptr<CoinDatabase>> m_connections;
    std::vector<CoinBlock> m_slots; // block b in slot b % size
    qsizetype m_blocks = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qsizetype m_taken = 0; // blocks taken so far
    bool m_stopped = false;
    ParallelWork::Jobs m_readers; // last: stopped and joined before the rest goes
};

// Connections of their own for the reader threads, when they can help and
// the file can be opened again: none for a database that is not a file or
// in a transaction (its changes are its own).
std::vector<std::unique_ptr<CoinDatabase>> readerConnections(CoinDatabase &db, int readers, int *failure,
                                                             QString *message)
{
    std::vector<std::unique_ptr<CoinDatabase>> connections;
    if (readers < 0)
        readers = qBound(1, ParallelWork::threadCount() - 1, MaxExportReaders);
    const QString file = db.databaseFile();
    if (readers <= 1 || file.isEmpty() || db.inTransaction())
        return connections;
    for (int t = 0; t < readers; ++t) {
        auto reader = std::make_unique<CoinDatabase>(file);
        if (!reader->connectReader(db.busyTimeout(), ReaderCacheKiB)) {
            *failure = reader->errorCode();
            *message = reader->errorMessage();
            return {};
        }
        connections.push_back(std::move(reader));
    }
    return connections;
}

// The row numbers of the coins in the order of the file, read on `db`;
// false, with the reason, when they cannot all be read. The order first,
// by row number alone (a small sort), then each coin by its row number:
// sorting whole coins with their pictures would spill hundreds of
// megabytes into temporary files.
bool readOrder(CoinDatabase &db, QVector<qint64> &rowids, QString *message)
{
    rowids.clear();
    auto count = db.select(QStringLiteral("SELECT count(*) FROM Coins"));
    if (!count || count->eof()) {
        *message = db.errorMessage();
        return false;
    }
    const qint64 expected = count->fieldInt64(0);
    auto order = db.select(QStringLiteral("SELECT _rowid_ FROM Coins ORDER BY CatIndex, Year, _rowid_"));
    if (!order) {
        *message = db.errorMessage();
        return false;
    }
    rowids.reserve(expected);
    for (; !order->eof(); order->moveNext())
        rowids << order->fieldInt64(0);
    if (order->failed() || rowids.size() != expected) {
        *message = ReadFailed;
        return false;
    }
    return true;
}

} // namespace

namespace {

ExportResult writeCoins(CoinDatabase &db, const QStringList &coinTypes, QIODevice &out, int readers)
{
    ExportResult result;
    QVector<qint64> rowids;
    int readerFailure = 0;
    std::vector<std::unique_ptr<CoinDatabase>> connections =
        readerConnections(db, readers, &readerFailure, &result.message);
    // With readers, the order is read on one of their connections, whose
    // small page cache takes the pages read for it. A collection too small
    // to share out, or an order that cannot be read there, is read here
    // instead, and this connection's answer holds; but when another program
    // holds the file, that answer is given at once instead of waiting again.
    bool ordered = false;
    if (!connections.empty()) {
        ordered = readOrder(*connections.front(), rowids, &result.message);
        if (!ordered)
            readerFailure = connections.front()->errorCode();
    }
    if (SqlCode::isTransient(readerFailure)) {
        db.failedWith(readerFailure, result.message);
        return result;
    }
    if (!ordered || rowids.size() < 2 * ParallelCoinReaders::BlockCoins)
        connections.clear();
    result.message.clear();
    if (connections.empty() && !readOrder(db, rowids, &result.message))
        return result;

    XmlOut xml(&out);
    int buffered = 0; // coins gathered, not yet on the device
    auto flushed = [&xml, &result, &buffered] {
        if (!xml.flush()) {
            result.failure = ExportResult::Failure::Write;
            result.message = FileTypes::CreateFileFailed;
            return false;
        }
        result.coins += buffered;
        buffered = 0;
        return true;
    };
    xml.raw("<CoinXML><Coins>");
    if (connections.empty()) {
        CoinReader reader(db);
        for (const qint64 rowid : std::as_const(rowids)) {
            if (!reader.read(rowid, &result.message))
                return result;
            reader.write(xml, coinTypes);
            ++buffered;
            if (xml.isFull() && !flushed())
                return result;
        }
    } else {
        // The same records, each block's coins added one by one as above.
        ParallelCoinReaders parallel(rowids, coinTypes, std::move(connections));
        for (qsizetype b = 0; b < parallel.blocks(); ++b) {
            const CoinBlock block = parallel.take(b);
            qsizetype start = 0;
            for (const qsizetype end : block.ends) {
                xml.raw(QByteArrayView(block.bytes).sliced(start, end - start));
                start = end;
                ++buffered;
                if (xml.isFull() && !flushed())
                    return result;
            }
            if (!block.failure.isEmpty()) {
                result.message = block.failure;
                return result;
            }
        }
    }
    xml.raw("</Coins></CoinXML>");
    if (!flushed())
        return result;
    result.ok = true;
    return result;
}

} // namespace

ExportResult exportCoins(CoinDatabase &db, const QStringList &coinTypes, QIODevice &out, int readers)
{
    ExportResult result;
    try {
        result = writeCoins(db, coinTypes, out, readers);
    } catch (...) {
        // A reader that ran out of memory (a big collection's pictures): the
        // export fails with the reason, its readers stopped and joined.
        result = ExportResult();
        result.message = ParallelWork::failureMessage(std::current_exception());
    }
    if (!result.ok && result.failure == ExportResult::Failure::None)
        result.failure = ExportResult::Failure::Read; // every failure but the device's is the database's
    return result;
}

ExportResult exportCoinsToFile(CoinDatabase &db, const QStringList &coinTypes, const QString &path)
{
    FileTypes::SavingFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        ExportResult failed;
        failed.failure = ExportResult::Failure::Write;
        failed.message = FileTypes::failureMessage(FileTypes::CreateFileFailed, path, file.failureReason());
        return failed;
    }
    ExportResult result = exportCoins(db, coinTypes, file);
    if (!result.ok) {
        // A write that failed says why; a read of the database has its own message.
        if (result.failure == ExportResult::Failure::Write)
            result.message = FileTypes::failureMessage(FileTypes::CreateFileFailed, path, file.failureReason());
        file.cancelWriting();
        return result;
    }
    if (!file.commitWhole()) {
        result.ok = false;
        result.failure = ExportResult::Failure::Write;
        result.message = FileTypes::failureMessage(FileTypes::CreateFileFailed, path, file.failureReason());
    }
    return result;
}

// ---------------------------------------------------------------- import

QByteArray fromBase64(QStringView text)
{
    // The value of each character of the alphabet; -1 for any other.
    static constexpr auto values = [] {
        std::array<signed char, 128> table{};
        for (signed char &value : table)
            value = -1;
        for (int i = 0; i < 26; ++i) {
            table[size_t('A' + i)] = static_cast<signed char>(i);
            table[size_t('a' + i)] = static_cast<signed char>(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            table[size_t('0' + i)] = static_cast<signed char>(52 + i);
        table[size_t('+')] = 62;
        table[size_t('/')] = 63;
        return table;
    }();
    auto valueOf = [](char16_t u) { return u < 128 ? int(values[u]) : -1; };

    const char16_t *in = text.utf16();
    const qsizetype n = text.size();
    QByteArray bytes(n / 4 * 3 + 3, Qt::Uninitialized);
    char *out = bytes.data();
    quint32 bits = 0;
    int count = 0; // bits held
    qsizetype i = 0;
    while (i < n) {
        // Four characters of the alphabet at a time, as long as they come.
        if (count == 0 && i + 4 <= n) {
            const int a = valueOf(in[i]), b = valueOf(in[i + 1]), c = valueOf(in[i + 2]), d = valueOf(in[i + 3]);
            if ((a | b | c | d) >= 0) {
                const quint32 group = quint32(a) << 18 | quint32(b) << 12 | quint32(c) << 6 | quint32(d);
                *out++ = char(group >> 16);
                *out++ = char(group >> 8);
                *out++ = char(group);
                i += 4;
                continue;
            }
        }
        // Anything else one by one: a character outside the alphabet (a
        // line end, padding, a stray one) is passed over.
        const int value = valueOf(in[i++]);
        if (value < 0)
            continue;
        bits = bits << 6 | quint32(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            *out++ = char(bits >> count);
            bits &= (1u << count) - 1;
        }
    }
    bytes.truncate(out - bytes.constData());
    return bytes;
}

Record AddCoinFromXML(const Fields &fields)
{
    using namespace CoinColumns;
    Record record = newRecord();
    record << qMakePair(CatIndex, QVariant(fieldAt(fields, 0).value_or(QStringLiteral("1"))));
    setIfValue(record, Year, fieldAt(fields, 2));
    setIfValue(record, Mint, fieldAt(fields, 3));
    setIfValue(record, Quantity, fieldAt(fields, 4));
    setIfValue(record, Grade, fieldAt(fields, 5));
    setIfValue(record, Cost, fieldAt(fields, 6));
    setIfValue(record, EstValue, fieldAt(fields, 7));
    const std::optional<QString> front = fieldAt(fields, 8);
    setIfValue(record, PhotoFrontvc, front, true);
    record << qMakePair(PhotoFront, QVariant(front ? QStringLiteral("1") : QStringLiteral("0")));
    const std::optional<QString> back = fieldAt(fields, 9);
    setIfValue(record, PhotoBackvc, back, true);
    record << qMakePair(PhotoBack, QVariant(back ? QStringLiteral("1") : QStringLiteral("0")));
    setIfValue(record, Comments, fieldAt(fields, 10), true);
    setIfValue(record, pBigFront, fieldAt(fields, 11));
    setIfValue(record, pBigBack, fieldAt(fields, 12));
    return record;
}

Record AddWishFromXML(const Fields &fields)
{
    using namespace CoinColumns;
    Record record = newRecord();
    record << qMakePair(CatIndex, QVariant(fieldAt(fields, 0).value_or(QStringLiteral("1"))));
    setIfValue(record, Year, fieldAt(fields, 2));
    setIfValue(record, Mint, fieldAt(fields, 3));
    setIfValue(record, Comments, fieldAt(fields, 4), true);
    return record;
}

Record AddSearchFromXML(const Fields &fields)
{
    using namespace CoinColumns;
    Record record = newRecord();
    setIfValue(record, Description, fieldAt(fields, 0), true);
    setIfValue(record, Searched, fieldAt(fields, 1));
    setIfValue(record, Found, fieldAt(fields, 2));
    record << qMakePair(CoinType, QVariant(fieldAt(fields, 3).value_or(QStringLiteral("1"))));
    return record;
}

ImportResult importCollection(CoinDatabase &db, QIODevice &in)
{
    // The file is read once. It is stored in one transaction, so a file
    // that turns out to be no XML stores nothing; each section is a
    // savepoint within it, so a section the database refuses is taken back
    // alone, and the rest of the file is then only checked.
    ImportResult result;
    const QString tables[] = {CoinTables::Coins, CoinTables::WishList, CoinTables::SearchStats};
    const QString savepoint = QStringLiteral("SAVEPOINT xml_section");
    const QString release = QStringLiteral("RELEASE xml_section");
    const QString takeBack = QStringLiteral("ROLLBACK TO xml_section");
    CoinStore store(db);
    std::unique_ptr<DatabaseTransaction> transaction;
    bool refused = false;
    auto fail = [&](const QString &message = QString()) {
        result.status = ImportResult::DatabaseError;
        result.message = message.isEmpty() ? db.errorMessage() : message;
        if (result.message.isEmpty())
            result.message = QStringLiteral("The coin database could not store the records.");
        refused = true;
    };
    // A section whose storing failed goes back out; the sections before stay.
    auto refuseSection = [&](const QString &message = QString()) {
        fail(message);
        if (!db.execute(takeBack) || !db.execute(release)) {
            transaction.reset();
            result.sectionsStored = 0;
        }
    };

    // Records are stored a few at a time: one statement for them all.
    constexpr int BatchRecords = 32;
    constexpr qsizetype BatchUnits = 64 * 1024;
    QList<Record> batch;
    qsizetype batchUnits = 0;
    auto storeBatch = [&](int section) {
        if (batch.isEmpty())
            return true;
        const StoreResult stored = store.insertMany(tables[section], batch);
        batch.clear();
        batchUnits = 0;
        if (!stored.ok)
            refuseSection(stored.message);
        return stored.ok;
    };

    Visitor visitor;
    visitor.sectionStarted = [&](int) {
        if (refused)
            return true;
        if (!transaction) {
            transaction = std::make_unique<DatabaseTransaction>(db);
            if (!transaction->isActive()) {
                transaction.reset();
                fail();
                return true;
            }
        }
        if (!db.execute(savepoint))
            fail();
        return true;
    };
    visitor.record = [&](int section, const Fields &fields) {
        if (refused)
            return true;
        batch << (section == 0   ? AddCoinFromXML(fields)
                  : section == 1 ? AddWishFromXML(fields)
                                 : AddSearchFromXML(fields));
        for (const std::optional<QString> &field : fields)
            batchUnits += field ? field->size() : 0;
        ++(section == 0 ? result.coins : section == 1 ? result.wishes : result.searches);
        if (batch.size() >= BatchRecords || batchUnits >= BatchUnits)
            storeBatch(section);
        return true;
    };
    visitor.sectionEnded = [&](int section) {
        if (refused || !storeBatch(section))
            return true;
        if (!db.execute(release)) {
            refuseSection();
            return true;
        }
        ++result.sectionsStored;
        return true;
    };
    ScanStatus read = ScanStatus::Stopped;
    try {
        read = scanAlongside(in, visitor);
    } catch (...) {
        // Either side ran out of memory (a big file): nothing of the file is kept.
        transaction.reset();
        ImportResult failed;
        failed.status = ImportResult::DatabaseError;
        failed.message = ParallelWork::failureMessage(std::current_exception());
        return failed;
    }
    if (read != ScanStatus::Done) {
        transaction.reset(); // nothing of the file is kept
        ImportResult nothing;
        nothing.status = read == ScanStatus::ParseError ? ImportResult::ParseError : ImportResult::NothingToRead;
        return nothing;
    }
    if (transaction && !transaction->commit()) {
        fail(); // nothing of the file is kept
        result.sectionsStored = 0;
        return result;
    }
    if (!refused)
        result.status = ImportResult::Complete;
    return result;
}

QString AmpersandRepair::feed(const QString &chunk, bool last)
{
    static constexpr QLatin1StringView CdataStart("<![CDATA[");
    static constexpr QLatin1StringView CdataEnd("]]>");
    const QString text = m_pending.isEmpty() ? chunk : m_pending + chunk;
    m_pending.clear();
    QString out;
    out.reserve(text.size() + 64);
    const QStringView view(text);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_inCdata) {
            // Kept as it stands up to the section's end.
            const qsizetype end = view.indexOf(CdataEnd, i);
            if (end < 0) {
                const qsizetype kept = last ? 0 : cutMarker(view.sliced(i), CdataEnd);
                out += view.sliced(i, n - i - kept);
                m_pending = view.last(kept).toString();
                break;
            }
            out += view.sliced(i, end + CdataEnd.size() - i);
            i = end + CdataEnd.size();
            m_inCdata = false;
            continue;
        }
        qsizetype next = i;
        while (next < n && view.at(next) != QLatin1Char('&') && view.at(next) != QLatin1Char('<'))
            ++next;
        out += view.sliced(i, next - i);
        if (next >= n)
            break;
        if (view.at(next) == QLatin1Char('<')) {
            const QStringView rest = view.sliced(next);
            if (rest.startsWith(CdataStart)) {
                out += CdataStart;
                i = next + CdataStart.size();
                m_inCdata = true;
            } else if (!last && rest.size() < CdataStart.size() && CdataStart.startsWith(rest)) {
                m_pending = rest.toString(); // decided with the next chunk
                break;
            } else {
                out += QLatin1Char('<');
                i = next + 1;
            }
            continue;
        }
        const qsizetype length = referenceLength(view, next);
        if (length < 0 && !last) {
            m_pending = view.sliced(next).toString(); // decided with the next chunk
            break;
        }
        if (length > 0) {
            out += view.sliced(next, length);
            i = next + length;
        } else {
            out += QLatin1String("&amp;");
            i = next + 1;
        }
    }
    return out;
}

XmlTextFeed::XmlTextFeed() = default;
XmlTextFeed::~XmlTextFeed() = default;

bool XmlTextFeed::feed(const QByteArray &chunk, bool last, QString *text)
{
    text->clear();
    QString decoded;
    if (!m_decoder) {
        // The bytes wait until their encoding is known: from the first
        // bytes, or the declaration once its end has come.
        m_head += chunk;
        if (!last && m_head.size() < HeadBytes && !m_head.contains("?>"))
            return true;
        m_decoder = std::make_unique<QStringDecoder>(decoderFor(m_head));
        if (!m_decoder->isValid())
            return false;
        decoded = m_decoder->decode(m_head);
        m_head = QByteArray();
        if (decoded.startsWith(QChar(0xFEFF)))
            decoded.remove(0, 1); // the byte-order mark
    } else {
        decoded = m_decoder->decode(chunk);
    }
    // Bytes of no character of the encoding make no text.
    if (m_decoder->hasError())
        return false;
    *text = m_repair.feed(decoded, last);
    return true;
}

} // namespace XmlExchange
