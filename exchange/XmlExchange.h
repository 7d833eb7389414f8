#pragma once
// The XML collection file: the export of the collection (root CoinXML,
// section Coins, one CoinRecord of eleven fields per coin) and the import,
// which also takes a second and a third section as wish-list and search
// records. Sections, records and fields are taken by position, never by name.
#include "app/CoinStore.h"

#include <memory>
#include <optional>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <QVector>

class QStringDecoder;

class CoinDatabase;
class QIODevice;

namespace XmlExchange {

// ------------------------------------------------------------------ export

struct ExportResult {
    // What failed: the device or file written to, or the reading of the coins.
    enum class Failure { None, Write, Read };
    bool ok = false;
    int coins = 0; // records written
    Failure failure = Failure::None;
    QString message; // why it failed: "Error creating file." (with the file) or the database's text
};

// The coins of table Coins ordered by CatIndex, then Year, written to the
// device as they are read: only the current record is held in memory. A
// side whose picture flag (PhotoFront, PhotoBack) is "0" has an empty
// picture field, whatever thumbnail the coin still keeps. The coins are
// read on `readers` threads, each with a connection of its own (-1: as
// many as help, 1: all on this connection); the bytes are the same.
ExportResult exportCoins(CoinDatabase &db, const QStringList &coinTypes, QIODevice &out, int readers = -1);
// The same into a file that is replaced only by a complete export.
ExportResult exportCoinsToFile(CoinDatabase &db, const QStringList &coinTypes, const QString &path);

// Base64 of the bytes in lines of 76 characters separated by "\n".
QByteArray base64Lines(const QByteArray &bytes);

// ------------------------------------------------------------------ import

// A record's fields by position; no value for an empty or missing field.
using Fields = QVector<std::optional<QString>>;
using Record = FieldValues;

// The bytes base64 text encodes, as QByteArray::fromBase64 gives them for
// the text in Latin-1: every character outside the alphabet (a line end,
// padding, any other) is passed over, and bits left over at the end too.
QByteArray fromBase64(QStringView text);

// The new row a record of each section gives (a new RowID included).
Record AddCoinFromXML(const Fields &fields);
Record AddWishFromXML(const Fields &fields);
Record AddSearchFromXML(const Fields &fields);

struct ImportResult {
    enum Status {
        Complete,      // every section was stored
        ParseError,    // the file is no well-formed XML (an empty one too): nothing was stored
        NothingToRead, // a root without sections: nothing was stored
        DatabaseError  // a section could not be stored (message); sections before it were
    };
    Status status = NothingToRead;
    QString message;
    int sectionsStored = 0;
    int coins = 0, wishes = 0, searches = 0;
};

// Reads the collection file from the device, once. Nothing is kept unless
// the whole file is well-formed; each section is stored through the coin
// store as one unit, and a section the database refuses is taken back
// alone (the sections before it are kept, none after it is stored).
ImportResult importCollection(CoinDatabase &db, QIODevice &in);

// Turns each "&" of the decoded text that begins no character or predefined
// entity reference into "&amp;", so an older file's bare ampersands read as
// themselves; the text of a CDATA section stays as it is. Fed chunk by
// chunk: a possible reference or section mark cut at a chunk's end waits
// for the next chunk.
class AmpersandRepair {
public:
    QString feed(const QString &chunk, bool last);

private:
    QString m_pending;
    bool m_inCdata = false;
};

// The bytes of a collection file as text for the XML reader, chunk by
// chunk: decoded as the reader itself would (a byte-order mark or the form
// of the first "<", else the encoding the declaration names, else UTF-8),
// then its bare ampersands repaired.
class XmlTextFeed {
public:
    XmlTextFeed();
    ~XmlTextFeed();
    // The text of the next chunk in `text` (possibly none yet); false when
    // the bytes are of an encoding that cannot be read, or of none.
    bool feed(const QByteArray &chunk, bool last, QString *text);

private:
    // Bytes enough for a byte-order mark and the declaration.
    static constexpr qsizetype HeadBytes = 1024;
    QByteArray m_head; // held until the encoding is known
    std::unique_ptr<QStringDecoder> m_decoder;
    AmpersandRepair m_repair;
};

} // namespace XmlExchange
