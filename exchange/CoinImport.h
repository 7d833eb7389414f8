#pragma once
// Coins from a comma- or tab-delimited text file: reading the file, finding
// its fields, the values each record gives the coin's columns, and the run
// that stores every record as a new coin of the collection.
//
// A file is a sequence of records, each ended by CR LF, CR or LF (mixed in
// one file too; the last record needs no end). An empty line is no record.
// Fields are cut at the delimiter and kept as they stand (no trimming),
// except that a field may be quoted as spreadsheet programs save it: a field
// starting with " runs to the first " that is not doubled, when there is
// one anywhere later in the text; "" inside stands for one ", and the
// delimiter and line ends inside belong to the value. What follows the
// closing quote up to the next delimiter is kept as it stands. An opening
// quote never closed, and a quote inside an unquoted field, are ordinary
// characters.
#include "app/CoinDatabase.h"
#include "app/CoinStore.h"

#include <atomic>
#include <memory>
#include <optional>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace CoinImport {

// A field may hold at most this many characters: a longer one is no coin's
// and refuses the file.
constexpr qsizetype MaxFieldLength = 65536;
// The mapping page offers at most this many fields, and shows at most this
// many characters of a field's name or sample value.
constexpr int MaxOfferedFields = 100;
constexpr int MaxShownCharacters = 100;

// A file, or a stream, of more bytes than this is refused as too large to
// import: its text would not fit the memory of most machines.
constexpr qint64 MaxImportBytes = qint64(1) << 30;
// A NUL in the first bytes of a file (this many) refuses it as no text
// before the rest of it is read.
constexpr qint64 BinaryCheckBytes = 64 * 1024;
// The size above which a file is refused: MaxImportBytes, or what a test
// set to read small files as large ones (0 gives MaxImportBytes back).
qint64 importSizeLimit();
void setImportSizeLimitForTests(qint64 bytes);
// How many readings of import files are under way, on any thread.
int readingsUnderWay();

// The file's bytes as text: UTF-16 (little or big endian) when they start
// with its byte-order mark; else UTF-8 when they are valid UTF-8; else
// Windows-1252 (its five undefined bytes as the same code points). A
// leading byte-order mark is dropped.
QString decodeText(const QByteArray &bytes);
// Bytes of the Windows-1252 code page as text.
QString fromWindows1252(QByteArrayView bytes);

// True when bytes of a file (its first ones, or all) hold a NUL character
// of its text: a zero code unit after a UTF-16 byte-order mark, else a
// zero byte.
bool startsAsBinary(QByteArrayView head);

// The text of a file as it was read, or why it was not.
struct FileText {
    enum class Status { Read, CannotOpen, NotText, TooLarge, Cancelled };
    Status status = Status::CannotOpen;
    QString text;
    QString reason; // CannotOpen: the system's reason
};
// Reads the whole text of a file (or a stream) in pieces: refused as no
// text when its first BinaryCheckBytes hold a NUL, before the rest is read
// (and when the rest holds one);
// as too large once it is, or grows, larger than importSizeLimit();
// Cancelled soon after `cancel` is set. Whatever was read is let go when
// the text is not returned.
FileText readFile(const QString &path, const std::atomic_bool *cancel = nullptr);

// The values of the fields of one record. A delimiter at the very end ends
// the last field and adds no empty one, so "a,b," and "a,b" both hold a and
// b, "a,,c" holds three fields and an empty record one empty field.
QStringList fieldsOf(QStringView record, QChar delimiter);

// One field of a record, as the text holds it.
struct Field {
    QStringView text;     // its characters in the text, quotes included
    qsizetype length = 0; // the characters of its value
    bool quoted = false;
    // The value: the text itself, or a quoted field without its quotes.
    QString value() const;
};

// Walks the records of a text from a position, one pass, never copying the
// text: each record's fields are found as the record is read.
class RecordReader {
public:
    RecordReader(QStringView text, QChar delimiter, qsizetype from = 0);
    // Reads the next record (an empty line is none); false at the end of
    // the text. Its first `keep` fields are kept, the others only counted.
    bool next(qsizetype keep = MaxFieldLength);
    // The record read last, without its record end, and where it starts.
    QStringView record() const { return m_record; }
    qsizetype start() const { return m_start; }
    // Its first fields (as many as `keep` allowed), how many it holds, and
    // the length of its longest value.
    const QList<Field> &fields() const { return m_fields; }
    qsizetype fieldCount() const { return m_fieldCount; }
    qsizetype longestField() const { return m_longest; }
    // Where the next record is looked for: the characters read so far.
    qsizetype position() const { return m_pos; }

private:
    // The closing quote of a field opening at `opening`, or -1 when the
    // text holds none; counts the doubled quotes before it.
    qsizetype closingQuote(qsizetype opening, qsizetype *doubled);

    QStringView m_text;
    QChar m_delimiter;
    qsizetype m_unclosed = -1; // the opening quote found never closed
    qsizetype m_pos;
    QStringView m_record;
    qsizetype m_start = 0;
    QList<Field> m_fields;
    qsizetype m_fieldCount = 0;
    qsizetype m_longest = 0;
};

// The line (from 1) on which a position of the text lies.
qsizetype lineAt(QStringView text, qsizetype position);

// What the reading of a file found for the wizard's mapping page.
struct Fields {
    // One name per field of the first record, at most MaxOfferedFields: the
    // headings themselves, or "Field1", "Field2" and so on.
    QStringList names;
    // Field j of the first data record, "" where it has none.
    QStringList sample;
    // The fields of the first record, those beyond the names included.
    qsizetype fieldCount = 0;
    // The records to import: the text without its heading line.
    QString records;
};

// Field discovery. With headings, the first record names the fields and is
// left out of the records; a text without records gives one field. The
// text itself becomes the records (the heading cut off in place).
Fields discoverFields(QString text, QChar delimiter, bool headings);

// A file read for the import, or why it is refused.
struct Reading {
    enum class Outcome { Read, CannotOpen, NotText, NoRecords, FieldTooLong, TooLarge, Cancelled };
    Outcome outcome = Outcome::CannotOpen;
    Fields fields;
    qsizetype line = 0; // FieldTooLong: the line of the record holding it
    QString reason;     // CannotOpen: the system's reason
    // What the user is told about the file at `path`: "" when it was read.
    QString message(const QString &path) const;
};

// Reads the file whole and finds its fields: a file that cannot be read, is
// no text (it holds a NUL character), is too large (see readFile), holds no
// record to import, or holds a field longer than MaxFieldLength is refused. `cancel`, when given and
// set, ends the reading early (Cancelled). Runs on any thread.
Reading readImportFile(const QString &path, QChar delimiter, bool headings, const std::atomic_bool *cancel = nullptr);

// Which field position feeds each column of a coin; None takes no field.
struct Mapping {
    static constexpr int None = -1;
    int catIndex = 1;
    int year = 0;
    int mint = 0;
    int grade = 0;
    int cost = 0;
    int estValue = 0;
    int comments = 0;
    int quantity = 0;
};

// The column values one record gives a coin.
struct Values {
    QString year, mint, grade, cost, estValue, comments, quantity;
};

// How many fields of a record the mapping reads: one past its last position.
qsizetype fieldsRead(const Mapping &mapping);

// Money as stored: every "$" and every "," dropped ("$1,200" gives 1200).
QString moneyText(QString text);

// The quantity as stored: "1" when the text's leading number is below 1
// (an empty or non-numeric text included), else the text itself.
QString quantityText(const QString &text);

// The values of one record: each column takes the field at its position as
// it stands (empty when the record has no such field), Cost and Value as
// money, Quantity at least 1.
Values valuesOf(QStringView record, QChar delimiter, const Mapping &mapping);
// The same for the fields of a record already read.
Values valuesOfFields(const QList<Field> &fields, const Mapping &mapping);

// The new row of Coins for the values: RowID, CatIndex, Year, Mint,
// Quantity, Grade, Cost, Comments, EstValue, every value as text.
FieldValues rowOf(const QString &rowId, int catIndex, const Values &values);

} // namespace CoinImport

// Stores every record of a text as a new coin, a few at a time, inside one
// transaction held from start() to finish(): every coin of the text is
// stored, or none. The text is read with a position, record by record.
class CoinImportRun {
public:
    enum class State { NotStarted, Running, Done, Failed };
    // Memory the connection may keep pages in while the run lasts: the
    // RowID index grows at random places, and a small cache would write
    // and read its pages again and again.
    static constexpr int PageCacheKiB = 64 * 1024;

    CoinImportRun(CoinDatabase &db, QString records, QChar delimiter, const CoinImport::Mapping &mapping);
    // A run that has not finished takes back what it stored.
    ~CoinImportRun();
    CoinImportRun(const CoinImportRun &) = delete;
    CoinImportRun &operator=(const CoinImportRun &) = delete;

    // Opens the transaction; false (and Failed) when the database cannot
    // start one.
    bool start();
    // Stores up to `records` more coins; false (and Failed, with everything
    // taken back) when the database refuses one.
    bool step(int records);
    bool atEnd() const;
    // Commits every stored coin; false (and Failed, nothing kept) when the
    // commit fails. Only at the end of the text.
    bool finish();

    State state() const { return m_state; }
    // Characters of the text: all of them, and those read so far. Once the
    // coins are stored the text itself is let go; these stay.
    qsizetype total() const { return m_total; }
    qsizetype consumed() const { return m_reader.position(); }
    // Coins stored so far (all of them once Done; 0 once Failed).
    qint64 stored() const { return m_stored; }
    // Why the run failed: the database's own message.
    QString message() const { return m_message; }

private:
    void fail(const QString &message);

    CoinDatabase &m_db;
    QString m_text;
    qsizetype m_total = 0;
    QChar m_delimiter;
    CoinImport::Mapping m_mapping;
    CoinImport::RecordReader m_reader;
    std::unique_ptr<LargerPageCache> m_cache; // given back after the transaction has ended
    std::unique_ptr<DatabaseTransaction> m_transaction;
    State m_state = State::NotStarted;
    qint64 m_stored = 0;
    QString m_message;
};
