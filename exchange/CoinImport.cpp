#include "exchange/CoinImport.h"

#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "app/Money.h"

#include <QFile>
#include <QStringDecoder>

namespace CoinImport {

namespace {

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Field `position` of the fields, or "" when there is none.
QString fieldAt(const QList<QStringView> &fields, int position)
{
    if (position < 0 || position >= fields.size())
        return QString();
    return fields.at(position).toString();
}

QList<QStringView> fieldViews(QStringView record, QChar delimiter)
{
    QList<QStringView> fields = record.split(delimiter);
    // A closing delimiter ends the last field; it opens no new one.
    if (fields.size() > 1 && record.endsWith(delimiter))
        fields.removeLast();
    return fields;
}

} // namespace

QString decodeText(const QByteArray &bytes)
{
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    // Stateless: a sequence cut off at the end counts as invalid, so a
    // Latin-1 file ending in an accented letter is not read as UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = utf8.decode(data);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(data);
}

std::optional<QString> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeText(bytes);
}

QStringList fieldsOf(QStringView record, QChar delimiter)
{
    QStringList fields;
    for (QStringView field : fieldViews(record, delimiter))
        fields << field.toString();
    return fields;
}

bool RecordReader::next(QStringView &record)
{
    const qsizetype size = m_text.size();
    const QChar *data = m_text.constData();
    while (m_pos < size && isLineEnd(data[m_pos]))
        ++m_pos;
    if (m_pos >= size)
        return false;
    const qsizetype start = m_pos;
    while (m_pos < size && !isLineEnd(data[m_pos]))
        ++m_pos;
    record = QStringView(data + start, m_pos - start);
    // Past the record's end too, so the position counts what was read.
    if (m_pos < size && data[m_pos] == QLatin1Char('\r'))
        ++m_pos;
    if (m_pos < size && data[m_pos] == QLatin1Char('\n'))
        ++m_pos;
    return true;
}

Fields discoverFields(const QString &text, QChar delimiter, bool headings)
{
    Fields result;
    RecordReader reader(text);
    QStringView first;
    const bool any = reader.next(first);
    const QStringList firstFields = fieldsOf(any ? first : QStringView(), delimiter);
    QStringView sampleRecord;
    bool hasSample = false;
    if (headings) {
        result.names = firstFields;
        result.records = text.mid(reader.position());
        RecordReader data(result.records);
        hasSample = data.next(sampleRecord);
        if (hasSample) {
            const QStringList sample = fieldsOf(sampleRecord, delimiter);
            for (int j = 0; j < result.names.size(); ++j)
                result.sample << sample.value(j);
        }
    } else {
        for (int n = 1; n <= firstFields.size(); ++n)
            result.names << QStringLiteral("Field%1").arg(n);
        result.records = text;
        hasSample = any;
        if (hasSample)
            result.sample = firstFields;
    }
    if (!hasSample)
        for (int j = 0; j < result.names.size(); ++j)
            result.sample << QString();
    return result;
}

QString moneyText(QString text)
{
    return Money::withoutSigns(text);
}

QString quantityText(const QString &text)
{
    return Module1::Val(text) < 1 ? QStringLiteral("1") : text;
}

Values valuesOf(QStringView record, QChar delimiter, const Mapping &mapping)
{
    const QList<QStringView> fields = fieldViews(record, delimiter);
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
    : m_db(db), m_text(std::move(records)), m_delimiter(delimiter), m_mapping(mapping), m_reader(m_text)
{
}

CoinImportRun::~CoinImportRun() = default; // the transaction, when still open, rolls back

bool CoinImportRun::start()
{
    if (m_state != State::NotStarted)
        return m_state == State::Running;
    m_cache = std::make_unique<LargerPageCache>(m_db, PageCacheKiB);
    m_transaction = std::make_unique<DatabaseTransaction>(m_db);
    if (!m_transaction->isActive()) {
        fail(m_db.errorMessage());
        return false;
    }
    m_state = State::Running;
    return true;
}

bool CoinImportRun::step(int records)
{
    if (m_state != State::Running)
        return false;
    QList<FieldValues> rows;
    rows.reserve(qMax(records, 0));
    QStringView record;
    while (rows.size() < records && m_reader.next(record))
        rows << CoinImport::rowOf(Module1::CreateRowUID(), m_mapping.catIndex,
                                  CoinImport::valuesOf(record, m_delimiter, m_mapping));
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
    CoinImport::RecordReader ahead(m_text, m_reader.position());
    QStringView record;
    return !ahead.next(record);
}

bool CoinImportRun::finish()
{
    if (m_state != State::Running || !atEnd())
        return false;
    if (!m_transaction->commit()) {
        // A refused commit (the file locked, the disk full) has been taken
        // back whole: nothing half-stored stays behind.
        fail(m_db.errorMessage());
        return false;
    }
    m_transaction.reset();
    m_cache.reset();
    m_state = State::Done;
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
