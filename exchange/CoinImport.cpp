#include "exchange/CoinImport.h"

#include "app/CoinColumns.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Money.h"
#include "app/ParallelWork.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace CoinImport {

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The value of field `position`, or "" when there is none.
QString fieldAt(const QList<Field> &fields, int position)
{
    if (position < 0 || position >= fields.size())
        return QString();
    return fields.at(position).value();
}

std::atomic<qint64> g_sizeLimit{MaxImportBytes};
std::atomic_int g_readings{0};

// Counts a reading while it lasts.
class ReadingUnderWay {
public:
    ReadingUnderWay() { ++g_readings; }
    ~ReadingUnderWay() { --g_readings; }
    ReadingUnderWay(const ReadingUnderWay &) = delete;
    ReadingUnderWay &operator=(const ReadingUnderWay &) = delete;
};

// The pieces in which a file is read: small enough that a Cancel is seen
// at once, large enough that a file is read at the disk's pace.
constexpr qint64 PieceBytes = 1 << 20;

// At most MaxShownCharacters of a text, for the mapping page.
QString shown(const QString &text)
{
    return text.left(MaxShownCharacters);
}

} // namespace

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    // The initial mark is dropped here; a second one is text.
    const auto flags = QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(data.front() == '\xFF' ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, flags);
        return utf16.decode(data.sliced(2));
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // A sequence cut off at the end is invalid too, so a file ending in an
    // accented letter of the code page is not read as UTF-8.
    if (data.isValidUtf8())
        return QStringDecoder(QStringConverter::Utf8, flags).decode(data);
    return fromWindows1252(data);
}

QString fromWindows1252(QByteArrayView bytes)
{
    // 0x80 to 0x9F; the code page leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D
    // undefined, and they stand for the same code points.
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text = QString::fromLatin1(bytes);
    QChar *data = text.data();
    for (qsizetype i = 0, size = text.size(); i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80 && c <= 0x9F)
            data[i] = QChar(high[c - 0x80]);
    }
    return text;
}

qint64 importSizeLimit()
{
    return g_sizeLimit.load();
}

void setImportSizeLimitForTests(qint64 bytes)
{
    g_sizeLimit.store(bytes > 0 ? bytes : MaxImportBytes);
}

int readingsUnderWay()
{
    return g_readings.load();
}

bool startsAsBinary(QByteArrayView head)
{
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        for (qsizetype i = 2; i + 1 < head.size(); i += 2)
            if (head[i] == '\0' && head[i + 1] == '\0')
                return true;
        return false;
    }
    return head.contains('\0');
}

FileText readFile(const QString &path, const std::atomic_bool *cancel)
{
    FileText result;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const qint64 limit = importSizeLimit();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    // A file that says its size is refused before any of it is read; a
    // stream (a pipe, a device) only once it has passed the limit.
    if (!file.isSequential() && file.size() > limit) {
        result.status = FileText::Status::TooLarge;
        return result;
    }
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(file.size());
    for (;;) {
        if (cancelled()) {
            result.status = FileText::Status::Cancelled;
            return result;
        }
        // The first piece is the part checked for binary content.
        const qint64 wanted = bytes.size() < BinaryCheckBytes ? BinaryCheckBytes - bytes.size() : PieceBytes;
        const QByteArray piece = file.read(qMin(wanted, limit + 1 - bytes.size()));
        if (piece.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                result.reason = file.errorString();
                return result;
            }
            break; // the end of the file
        }
        const bool wasHead = bytes.size() < BinaryCheckBytes;
        bytes += piece;
        if (bytes.size() > limit) {
            result.status = FileText::Status::TooLarge;
            return result;
        }
        if (wasHead && bytes.size() >= BinaryCheckBytes && startsAsBinary(bytes)) {
            result.status = FileText::Status::NotText;
            return result;
        }
    }
    file.close();
    // A NUL further on refuses the file too, now that all of it is here.
    if (startsAsBinary(bytes)) {
        result.status = FileText::Status::NotText;
        return result;
    }
    result.text = decodeText(bytes);
    result.status = FileText::Status::Read;
    return result;
}

QStringList fieldsOf(QStringView record, QChar delimiter)
{
    RecordReader reader(record, delimiter);
    QStringList fields;
    if (!reader.next())
        return {QString()}; // an empty record: one empty field
    for (const Field &field : reader.fields())
        fields << field.value();
    return fields;
}

QString Field::value() const
{
    if (!quoted)
        return text.toString();
    // Runs to the first quote that is not doubled; the rest stays as is.
    QString value;
    value.reserve(length);
    qsizetype from = 1;
    for (;;) {
        const qsizetype quote = text.indexOf(QLatin1Char('"'), from);
        if (quote < 0) { // cannot happen in a field read as quoted
            value += text.sliced(from);
            break;
        }
        value += text.sliced(from, quote - from);
        if (quote + 1 < text.size() && text.at(quote + 1) == QLatin1Char('"')) {
            value += QLatin1Char('"');
            from = quote + 2;
            continue;
        }
        value += text.sliced(quote + 1);
        break;
    }
    return value;
}

RecordReader::RecordReader(QStringView text, QChar delimiter, qsizetype from)
    : m_text(text), m_delimiter(delimiter), m_pos(from)
{
}

qsizetype RecordReader::closingQuote(qsizetype opening, qsizetype *doubled)
{
    // At most one opening quote of a text is never closed (the last one of
    // an odd run of quotes after which every run is even): once found, no
    // later search runs to the end of the text again.
    if (opening == m_unclosed)
        return -1;
    qsizetype from = opening + 1;
    *doubled = 0;
    for (;;) {
        const qsizetype quote = m_text.indexOf(QLatin1Char('"'), from);
        if (quote < 0) {
            m_unclosed = opening;
            return -1;
        }
        if (quote + 1 < m_text.size() && m_text.at(quote + 1) == QLatin1Char('"')) {
            ++*doubled;
            from = quote + 2;
            continue;
        }
        return quote;
    }
}

bool RecordReader::next(qsizetype keep)
{
    m_fields.clear();
    m_fieldCount = 0;
    m_longest = 0;
    const qsizetype size = m_text.size();
    const QChar *data = m_text.data();
    while (m_pos < size && isLineEnd(data[m_pos]))
        ++m_pos;
    if (m_pos >= size) {
        m_record = QStringView();
        return false;
    }
    m_start = m_pos;
    auto toFieldEnd = [&] {
        while (m_pos < size && data[m_pos] != m_delimiter && !isLineEnd(data[m_pos]))
            ++m_pos;
    };
    for (;;) {
        const qsizetype fieldStart = m_pos;
        qsizetype length = 0;
        bool quoted = false;
        qsizetype doubled = 0;
        const qsizetype closing =
            m_pos < size && data[m_pos] == QLatin1Char('"') ? closingQuote(m_pos, &doubled) : qsizetype(-1);
        if (closing >= 0) {
            quoted = true;
            m_pos = closing + 1;
            toFieldEnd();
            // The quotes go; a doubled quote stands for one.
            length = m_pos - fieldStart - 2 - doubled;
        } else {
            toFieldEnd();
            length = m_pos - fieldStart;
        }
        if (m_fieldCount < keep)
            m_fields.append(Field{QStringView(data + fieldStart, m_pos - fieldStart), length, quoted});
        ++m_fieldCount;
        m_longest = qMax(m_longest, length);
        if (m_pos >= size || data[m_pos] != m_delimiter)
            break; // the record's end
        ++m_pos;
        // A delimiter right before the record's end opens no field.
        if (m_pos >= size || isLineEnd(data[m_pos]))
            break;
    }
    m_record = QStringView(data + m_start, m_pos - m_start);
    // Past the record's end too, so the position counts what was read.
    if (m_pos < size && data[m_pos] == QLatin1Char('\r'))
        ++m_pos;
    if (m_pos < size && data[m_pos] == QLatin1Char('\n'))
        ++m_pos;
    return true;
}

qsizetype lineAt(QStringView text, qsizetype position)
{
    qsizetype line = 1;
    const qsizetype end = qMin(position, text.size());
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') ||
            (c == QLatin1Char('\r') && (i + 1 >= text.size() || text.at(i + 1) != QLatin1Char('\n'))))
            ++line;
    }
    return line;
}

Fields discoverFields(QString text, QChar delimiter, bool headings)
{
    Fields result;
    RecordReader reader(text, delimiter);
    const bool any = reader.next(MaxOfferedFields);
    QStringList firstFields;
    for (const Field &field : reader.fields())
        firstFields << shown(field.value());
    if (!any)
        firstFields << QString();
    result.fieldCount = qMax<qsizetype>(reader.fieldCount(), 1);
    const qsizetype headingEnd = reader.position();
    if (headings) {
        result.names = firstFields;
        if (reader.next(result.names.size())) {
            for (const Field &field : reader.fields())
                result.sample << shown(field.value());
        }
        text.remove(0, headingEnd);
    } else {
        for (int n = 1; n <= firstFields.size(); ++n)
            result.names << QStringLiteral("Field%1").arg(n);
        if (any)
            result.sample = firstFields;
    }
    while (result.sample.size() < result.names.size())
        result.sample << QString();
    result.records = std::move(text);
    return result;
}

QString Reading::message(const QString &path) const
{
    const QString name = QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"');
    switch (outcome) {
    case Outcome::Read:
    case Outcome::Cancelled:
        return QString();
    case Outcome::CannotOpen:
        return FileTypes::failureMessage(QStringLiteral("Error opening file."), path, reason);
    case Outcome::NotText:
        return name + QStringLiteral(" is not a comma- or tab-delimited text file.");
    case Outcome::NoRecords:
        return name + QStringLiteral(" holds no coins to import.");
    case Outcome::FieldTooLong:
        return QStringLiteral("Line %1 of %2 holds a field of more than 65,536 characters.").arg(line).arg(name);
    case Outcome::TooLarge:
        return name + QStringLiteral(" is too large to import.");
    }
    return QString();
}

Reading readImportFile(const QString &path, QChar delimiter, bool headings, const std::atomic_bool *cancel)
{
    const ReadingUnderWay counted;
    Reading reading;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    FileText file = readFile(path, cancel);
    switch (file.status) {
    case FileText::Status::Read:
        break;
    case FileText::Status::CannotOpen:
        reading.outcome = Reading::Outcome::CannotOpen;
        reading.reason = file.reason;
        return reading;
    case FileText::Status::NotText:
        reading.outcome = Reading::Outcome::NotText;
        return reading;
    case FileText::Status::TooLarge:
        reading.outcome = Reading::Outcome::TooLarge;
        return reading;
    case FileText::Status::Cancelled:
        reading.outcome = Reading::Outcome::Cancelled;
        return reading;
    }
    QString &text = file.text;
    if (cancelled()) {
        reading.outcome = Reading::Outcome::Cancelled;
        return reading;
    }
    if (text.contains(QChar(0))) {
        reading.outcome = Reading::Outcome::NotText;
        return reading;
    }
    // Every record once: is there one to import, and none too long?
    RecordReader reader(text, delimiter);
    qsizetype records = 0;
    while (reader.next(0)) {
        ++records;
        if (reader.longestField() > MaxFieldLength) {
            reading.outcome = Reading::Outcome::FieldTooLong;
            reading.line = lineAt(text, reader.start());
            return reading;
        }
        if (records % 4096 == 0) {
            ParallelWork::checkpoint();
            if (cancelled()) {
                reading.outcome = Reading::Outcome::Cancelled;
                return reading;
            }
        }
    }
    if (records <= (headings ? 1 : 0)) {
        reading.outcome = Reading::Outcome::NoRecords;
        return reading;
    }
    reading.fields = discoverFields(std::move(text), delimiter, headings);
    reading.outcome = Reading::Outcome::Read;
    return reading;
}

QString moneyText(QString text)
{
    return Money::withoutSigns(text);
}

QString quantityText(const QString &text)
{
    return Module1::Val(text) < 1 ? QStringLiteral("1") : text;
}

Values valuesOfFields(const QList<Field> &fields, const Mapping &mapping)
{
    Values v;
    v.year = fieldAt(fields, mapping.year);
    v.mint = fieldAt(fields, mapping.mint);
    v.grade = fieldAt(fields, mapping.grade);
    v.cost = moneyText(fieldAt(fields, mapping.cost));
    v.estValue = moneyText(fieldAt(fields, mapping.estValue));
    v.comments = fieldAt(fields, mapping.comments);
    v.quantity = quantityText(fieldAt(fields, mapping.quantity));
    return v;
}

qsizetype fieldsRead(const Mapping &mapping)
{
    return 1 + qMax(qMax(qMax(mapping.year, mapping.mint), qMax(mapping.grade, mapping.cost)),
                    qMax(qMax(mapping.estValue, mapping.comments), mapping.quantity));
}

Values valuesOf(QStringView record, QChar delimiter, const Mapping &mapping)
{
    RecordReader reader(record, delimiter);
    if (!reader.next(fieldsRead(mapping)))
        return valuesOfFields({Field{}}, mapping);
    return valuesOfFields(reader.fields(), mapping);
}

FieldValues rowOf(const QString &rowId, int catIndex, const Values &values)
{
    namespace C = CoinColumns;
    return {{C::RowID, rowId},      {C::CatIndex, QString::number(catIndex)}, {C::Year, values.year},
            {C::Mint, values.mint}, {C::Quantity, values.quantity},           {C::Grade, values.grade},
            {C::Cost, values.cost}, {C::Comments, values.comments},           {C::EstValue, values.estValue}};
}

} // namespace CoinImport

// ------------------------------------------------------------- the run

CoinImportRun::CoinImportRun(CoinDatabase &db, QString records, QChar delimiter, const CoinImport::Mapping &mapping)
    : m_db(db), m_text(std::move(records)), m_total(m_text.size()), m_delimiter(delimiter), m_mapping(mapping),
      m_reader(m_text, m_delimiter)
{
}

CoinImportRun::~CoinImportRun() = default; // the transaction, when still open, rolls back

bool CoinImportRun::start()
{
    if (m_state != State::NotStarted)
        return m_state == State::Running;
    // The write lock first: the import waits for it, within a change's
    // budget, before it reads or writes anything.
    m_transaction = std::make_unique<DatabaseTransaction>(m_db, true);
    if (!m_transaction->isActive()) {
        fail(CoinStore::failureOf(m_db).message);
        return false;
    }
    m_cache = std::make_unique<LargerPageCache>(m_db, PageCacheKiB);
    m_state = State::Running;
    return true;
}

bool CoinImportRun::step(int records)
{
    if (m_state != State::Running)
        return false;
    QList<FieldValues> rows;
    rows.reserve(qMax(records, 0));
    const qsizetype keep = CoinImport::fieldsRead(m_mapping);
    while (rows.size() < records && m_reader.next(keep))
        rows << CoinImport::rowOf(Module1::CreateRowUID(), m_mapping.catIndex,
                                  CoinImport::valuesOfFields(m_reader.fields(), m_mapping));
    if (rows.isEmpty())
        return true;
    const StoreResult r = CoinStore(m_db).insertMany(CoinTables::Coins, rows);
    if (!r.ok) {
        fail(r.message);
        return false;
    }
    m_stored += r.rowsChanged;
    return true;
}

bool CoinImportRun::atEnd() const
{
    if (m_state != State::Running)
        return m_state != State::NotStarted;
    // Only empty lines may follow the last record.
    const QStringView rest = QStringView(m_text).sliced(m_reader.position());
    return std::all_of(rest.begin(), rest.end(),
                       [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
}

bool CoinImportRun::finish()
{
    if (m_state != State::Running || !atEnd())
        return false;
    if (!m_transaction->commit()) {
        // A refused commit (the file locked, the disk full) has been taken
        // back whole: nothing half-stored stays behind.
        fail(CoinStore::failureOf(m_db).message);
        return false;
    }
    m_transaction.reset();
    m_cache.reset();
    m_state = State::Done;
    // The text is read no more: its memory goes before the list is refilled.
    m_reader = CoinImport::RecordReader(QStringView(), m_delimiter, m_reader.position());
    m_text = QString();
    return true;
}

void CoinImportRun::fail(const QString &message)
{
    m_transaction.reset(); // rolls back whatever was stored
    m_cache.reset();
    m_state = State::Failed;
    m_stored = 0;
    m_message = message.isEmpty() ? QStringLiteral("The coin database could not be changed.") : message;
}
