#include "exchange/XmlExchange.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include <cstring>
#include <functional>
#include <memory>
#include <QSaveFile>
#include <QXmlStreamReader>

namespace XmlExchange {

namespace {

const QString CreateFileFailed = QStringLiteral("Error creating file.");
const QString ReadFailed = QStringLiteral("The coins could not all be read from the coin database.");

// How much of the file the import reads at a time.
constexpr qint64 ChunkSize = 256 * 1024;

// The fields a record of each section can hold; later ones are ignored.
constexpr int MaxFields = 13;

std::optional<QString> fieldAt(const Fields &fields, int position)
{
    return position < fields.size() ? fields.at(position) : std::nullopt;
}

QString decoded(const QString &base64)
{
    return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1()));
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
    AmpersandRepair repair;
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
            xml.addData(repair.feed(chunk, sourceDone));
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
                fields.clear();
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

// The length of the character or predefined entity reference that begins
// at the "&" at `at`; 0 when none begins there; -1 when the text ends
// before that is known.
qsizetype referenceLength(const QByteArray &text, qsizetype at)
{
    constexpr qsizetype MaxLength = 32;
    const qsizetype n = text.size();
    qsizetype i = at + 1;
    if (i >= n)
        return -1;
    if (text.at(i) == '#') {
        ++i;
        if (i >= n)
            return -1;
        const bool hex = text.at(i) == 'x';
        if (hex && ++i >= n)
            return -1;
        const qsizetype firstDigit = i;
        for (; i < n && i - at < MaxLength; ++i) {
            const char c = text.at(i);
            const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (digit)
                continue;
            return (c == ';' && i > firstDigit) ? i - at + 1 : 0;
        }
        return i - at >= MaxLength ? 0 : -1;
    }
    static const char *const names[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    bool couldStillMatch = false;
    for (const char *name : names) {
        const qsizetype length = qsizetype(qstrlen(name));
        const qsizetype available = qMin(length, n - i);
        // GCC 12 at -O3 inlines this into AmpersandRepair::feed, where the
        // text may be QByteArray's shared empty buffer, and then warns that
        // up to four bytes are read from an object of size 0. The bound is
        // `available`, at most what is left after i < n, so the read stays
        // inside the text: a false alarm of that compiler, silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
        const bool differs = qstrncmp(text.constData() + i, name, size_t(available)) != 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        if (differs)
            continue;
        if (available == length)
            return length + 1;
        couldStillMatch = true;
    }
    return couldStillMatch ? -1 : 0;
}

// The bytes of the collection file, gathered in a buffer that goes to the
// device in large pieces. They are the bytes a QXmlStreamWriter gives for
// the same elements (a test compares the two): markup characters as
// entities, a carriage return as a character reference, characters XML
// cannot carry left out, UTF-8, never the empty-element form.
class XmlOut {
public:
    explicit XmlOut(QIODevice &device) : m_device(device) { m_buffer.reserve(FlushSize + 16 * 1024); }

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
        const bool ok = m_buffer.isEmpty() || m_device.write(m_buffer) == m_buffer.size();
        m_buffer.resize(0);
        return ok;
    }

private:
    void appendText(QStringView value);
    static constexpr qsizetype FlushSize = 64 * 1024;
    QIODevice &m_device;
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

ExportResult exportCoins(CoinDatabase &db, const QStringList &coinTypes, QIODevice &out)
{
    ExportResult result;
    // The order first, by row number alone (a small sort), then each coin by
    // its row number: sorting whole coins with their pictures would spill
    // hundreds of megabytes into temporary files.
    auto count = db.select(QStringLiteral("SELECT count(*) FROM Coins"));
    if (!count || count->eof()) {
        result.message = db.errorMessage();
        return result;
    }
    const qint64 expected = count->fieldInt64(0);
    auto order = db.select(QStringLiteral("SELECT _rowid_ FROM Coins ORDER BY CatIndex, Year, _rowid_"));
    if (!order) {
        result.message = db.errorMessage();
        return result;
    }
    QVector<qint64> rowids;
    rowids.reserve(expected);
    for (; !order->eof(); order->moveNext())
        rowids << order->fieldInt64(0);
    if (order->failed() || rowids.size() != expected) {
        result.message = ReadFailed;
        return result;
    }

    XmlOut xml(out);
    int buffered = 0; // coins gathered, not yet on the device
    auto flushed = [&xml, &result, &buffered] {
        if (!xml.flush()) {
            result.message = CreateFileFailed;
            return false;
        }
        result.coins += buffered;
        buffered = 0;
        return true;
    };
    xml.raw("<CoinXML><Coins>");
    // One statement for every coin, run again with each row number.
    const QString coinSql = QStringLiteral(
        "SELECT CatIndex, Year, Mint, Quantity, Grade, Cost, EstValue, PhotoFrontvc, PhotoBackvc, Comments, "
        "PhotoFront, PhotoBack FROM Coins WHERE _rowid_ = ?");
    std::optional<RecordSet> coin;
    for (const qint64 rowid : std::as_const(rowids)) {
        const bool ran = coin ? coin->rerun({rowid}) : bool(coin = db.selectReusable(coinSql, {rowid}));
        if (!ran || coin->eof()) {
            result.message = !coin ? db.errorMessage() : coin->failed() ? coin->errorMessage() : ReadFailed;
            return result;
        }
        const QString catIndex = coin->field(0);
        xml.raw("<CoinRecord>");
        xml.text("Category", catIndex);
        xml.text("CategoryDesc", CategoryName(catIndex, coinTypes));
        xml.text("Year", coin->field(1));
        xml.text("Mint", coin->field(2));
        xml.text("Quantity", coin->field(3));
        xml.text("Grade", coin->field(4));
        xml.text("Cost", coin->field(5));
        xml.text("Value", coin->field(6));
        // A side whose picture was removed (flag "0") keeps its thumbnail in
        // the database, but the file carries none: the import would show it.
        const bool frontRemoved = coin->field(10) == QLatin1String("0");
        const bool backRemoved = coin->field(11) == QLatin1String("0");
        xml.base64("Front", frontRemoved ? QByteArray() : coin->fieldBytes(7));
        xml.base64("Back", backRemoved ? QByteArray() : coin->fieldBytes(8));
        xml.base64("Comments", coin->fieldBytes(9));
        xml.raw("</CoinRecord>");
        ++buffered;
        if (xml.isFull() && !flushed())
            return result;
    }
    xml.raw("</Coins></CoinXML>");
    if (!flushed())
        return result;
    result.ok = true;
    return result;
}

ExportResult exportCoinsToFile(CoinDatabase &db, const QStringList &coinTypes, const QString &path)
{
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        ExportResult failed;
        failed.message = FileTypes::failureMessage(CreateFileFailed, path, file.errorString());
        return failed;
    }
    ExportResult result = exportCoins(db, coinTypes, file);
    if (!result.ok) {
        // A write that failed says why; a read of the database has its own message.
        if (result.message == CreateFileFailed)
            result.message = FileTypes::failureMessage(CreateFileFailed, path, file.errorString());
        file.cancelWriting();
        return result;
    }
    if (!FileTypes::commitSaved(file)) {
        result.ok = false;
        result.message = FileTypes::failureMessage(CreateFileFailed, path, file.errorString());
    }
    return result;
}

// ---------------------------------------------------------------- import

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
    const ScanStatus read = scan(in, &visitor);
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

QByteArray AmpersandRepair::feed(const QByteArray &chunk, bool last)
{
    const QByteArray text = m_pending.isEmpty() ? chunk : m_pending + chunk;
    m_pending.clear();
    QByteArray out;
    out.reserve(text.size() + 64);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype amp = text.indexOf('&', i);
        if (amp < 0) {
            out.append(text.constData() + i, n - i);
            break;
        }
        out.append(text.constData() + i, amp - i);
        qsizetype length = referenceLength(text, amp);
        if (length < 0 && !last) {
            m_pending = text.mid(amp); // decided with the next chunk
            break;
        }
        if (length > 0) {
            out.append(text.constData() + amp, length);
            i = amp + length;
        } else {
            out.append("&amp;");
            i = amp + 1;
        }
    }
    return out;
}

} // namespace XmlExchange
