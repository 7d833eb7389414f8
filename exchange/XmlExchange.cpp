#include "exchange/XmlExchange.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "mainwindow/ListFormats.h"

#include <functional>
#include <memory>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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
    bool sawRoot = false, sawSection = false;
    int depth = 0, section = -1, field = -1;
    Fields fields;
    QString text;
    auto wanted = [&section, visitor] { return visitor && section < 3; };

    for (;;) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
            if (sourceDone)
                return sawRoot ? ScanStatus::ParseError : ScanStatus::NoSections;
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
            if (depth == 1) {
                sawRoot = true;
            } else if (depth == 2) {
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

// Whether XML 1.0 can carry the character at i (a surrogate pair counts as
// one character); `length` is 2 for a pair.
bool isXmlChar(const QString &text, qsizetype i, int *length)
{
    *length = 1;
    const char16_t u = text.at(i).unicode();
    if (u < 0x20)
        return u == 0x9 || u == 0xA || u == 0xD;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            *length = 2;
            return true;
        }
        return false;
    }
    if (u >= 0xDC00 && u <= 0xDFFF)
        return false;
    return u != 0xFFFE && u != 0xFFFF;
}

// One element of plain text. A carriage return is written as a character
// reference (a reader would turn a bare one into a line feed); characters
// that XML cannot carry at all are left out. Never the empty-element form.
void writeValue(QXmlStreamWriter &xml, const QString &name, const QString &text)
{
    xml.writeStartElement(name);
    xml.writeCharacters(QString()); // closes the start tag: "<X></X>" for an empty value
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        int length = 1;
        const bool ok = isXmlChar(text, i, &length);
        if (ok && text.at(i) != QLatin1Char('\r')) {
            i += length;
            continue;
        }
        if (i > start)
            xml.writeCharacters(text.mid(start, i - start));
        if (ok)
            xml.writeEntityReference(QStringLiteral("#13"));
        i += length;
        start = i;
    }
    if (start < text.size())
        xml.writeCharacters(start ? text.mid(start) : text);
    xml.writeEndElement();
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

    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(false);
    xml.writeStartElement(QStringLiteral("CoinXML"));
    xml.writeStartElement(QStringLiteral("Coins"));
    xml.writeCharacters(QString()); // "<Coins></Coins>" when there is no coin
    const QString coinSql = QStringLiteral(
        "SELECT CatIndex, Year, Mint, Quantity, Grade, Cost, EstValue, PhotoFrontvc, PhotoBackvc, Comments, "
        "PhotoFront, PhotoBack FROM Coins WHERE _rowid_ = ?");
    for (const qint64 rowid : std::as_const(rowids)) {
        auto coin = db.select(coinSql, {rowid});
        if (!coin || coin->eof()) {
            result.message = coin ? ReadFailed : db.errorMessage();
            return result;
        }
        const QString catIndex = coin->field(0);
        xml.writeStartElement(QStringLiteral("CoinRecord"));
        writeValue(xml, QStringLiteral("Category"), catIndex);
        writeValue(xml, QStringLiteral("CategoryDesc"), CategoryName(catIndex, coinTypes));
        writeValue(xml, QStringLiteral("Year"), coin->field(1));
        writeValue(xml, QStringLiteral("Mint"), coin->field(2));
        writeValue(xml, QStringLiteral("Quantity"), coin->field(3));
        writeValue(xml, QStringLiteral("Grade"), coin->field(4));
        writeValue(xml, QStringLiteral("Cost"), coin->field(5));
        writeValue(xml, QStringLiteral("Value"), coin->field(6));
        // A side whose picture was removed (flag "0") keeps its thumbnail in
        // the database, but the file carries none: the import would show it.
        const bool frontRemoved = coin->field(10) == QLatin1String("0");
        const bool backRemoved = coin->field(11) == QLatin1String("0");
        writeValue(xml, QStringLiteral("Front"),
                   frontRemoved ? QString()
                                : QString::fromLatin1(base64Lines(coin->fieldBytes(QStringLiteral("PhotoFrontvc")))));
        writeValue(xml, QStringLiteral("Back"),
                   backRemoved ? QString()
                               : QString::fromLatin1(base64Lines(coin->fieldBytes(QStringLiteral("PhotoBackvc")))));
        writeValue(xml, QStringLiteral("Comments"),
                   QString::fromLatin1(base64Lines(coin->fieldBytes(QStringLiteral("Comments")))));
        xml.writeEndElement();
        if (xml.hasError()) {
            result.message = CreateFileFailed;
            return result;
        }
        ++result.coins;
    }
    xml.writeEndElement();
    xml.writeEndElement();
    if (xml.hasError()) {
        result.message = CreateFileFailed;
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult exportCoinsToFile(CoinDatabase &db, const QStringList &coinTypes, const QString &path)
{
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        ExportResult failed;
        failed.message = CreateFileFailed;
        return failed;
    }
    ExportResult result = exportCoins(db, coinTypes, file);
    if (!result.ok) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit()) {
        result.ok = false;
        result.message = CreateFileFailed;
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
    ImportResult result;
    // The whole file is checked first: a file that is no XML stores nothing.
    const qint64 start = in.pos();
    const ScanStatus checked = scan(in, nullptr);
    if (checked == ScanStatus::ParseError) {
        result.status = ImportResult::ParseError;
        return result;
    }
    if (checked != ScanStatus::Done) {
        result.status = ImportResult::NothingToRead;
        return result;
    }
    if (!in.seek(start)) {
        result.status = ImportResult::ParseError;
        return result;
    }

    const QString tables[] = {CoinTables::Coins, CoinTables::WishList, CoinTables::SearchStats};
    CoinStore store(db);
    std::unique_ptr<DatabaseTransaction> transaction;
    auto fail = [&result, &db](const QString &message = QString()) {
        result.status = ImportResult::DatabaseError;
        result.message = message.isEmpty() ? db.errorMessage() : message;
        if (result.message.isEmpty())
            result.message = QStringLiteral("The coin database could not store the records.");
        return false;
    };
    Visitor visitor;
    visitor.sectionStarted = [&](int) {
        transaction = std::make_unique<DatabaseTransaction>(db);
        return transaction->isActive() || fail();
    };
    visitor.record = [&](int section, const Fields &fields) {
        const Record record = section == 0   ? AddCoinFromXML(fields)
                              : section == 1 ? AddWishFromXML(fields)
                                             : AddSearchFromXML(fields);
        // Joins the section's transaction.
        const StoreResult stored = store.insert(tables[section], record);
        if (!stored.ok)
            return fail(stored.message);
        ++(section == 0 ? result.coins : section == 1 ? result.wishes : result.searches);
        return true;
    };
    visitor.sectionEnded = [&](int) {
        const bool ok = transaction->commit();
        transaction.reset();
        if (!ok)
            return fail();
        ++result.sectionsStored;
        return true;
    };
    const ScanStatus stored = scan(in, &visitor);
    transaction.reset(); // a section left half way is rolled back
    if (stored == ScanStatus::Stopped)
        return result; // the database's message is set
    if (stored != ScanStatus::Done) {
        // The file changed between the two readings.
        result.status = ImportResult::ParseError;
        return result;
    }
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
