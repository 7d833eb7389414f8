#include "exchange/ListExport.h"

#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "mainwindow/ListFormats.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString TwoSpaces = QStringLiteral("  ");

using Cell = MainListModel;
// Every view writes its first three cells, those of the next four that are
// shown, and its last cell: the comments, or the search's coin type.
constexpr int FirstCell = Cell::Category; // the search's description
constexpr int LastFixedCell = Cell::Mint;
constexpr int FirstOptionalCell = Cell::Quantity;
constexpr int LastOptionalCell = Cell::Value;
constexpr int LastCell = Cell::Comments;
static_assert(Cell::Description == FirstCell && Cell::Percent == FirstOptionalCell && Cell::Found == LastFixedCell &&
                  Cell::CoinType == LastCell,
              "the search statistics lay out their cells as the coin lists do");

bool isCollection(const ListSnapshot &list)
{
    return list.view == ViewType::Collection;
}
bool isSearches(const ListSnapshot &list)
{
    return list.view == ViewType::Searches;
}

// The texts of a list's cells, made as they are asked for into one buffer
// for each column, kept from row to row: a text is good until its column's
// next is asked for.
class CellTexts {
public:
    explicit CellTexts(const ListSnapshot &list) : m_list(list) {}
    const QString &operator()(int row, int column)
    {
        QString &text = m_texts[size_t(column)];
        m_list.rows.at(row).cells.textInto(column, text);
        return text;
    }

private:
    const ListSnapshot &m_list;
    std::array<QString, MainListModel::ColumnCount> m_texts;
};

// The last field of a row in the comma-separated and plain-text formats.
QString lastField(const ListSnapshot &list, CellTexts &cell, int row)
{
    return isSearches(list) ? ListExport::coinTypeName(cell(row, LastCell)) : cell(row, LastCell);
}

QString withoutCommas(const QString &text)
{
    if (!text.contains(QLatin1Char(',')))
        return text;
    QString copy = text;
    copy.remove(QLatin1Char(','));
    return copy;
}

// The UTF-8 text of an export, written into one buffer sized for the most
// bytes the characters can take, so it never grows on the way (only a
// field with many doubled quotes may need more room).
class Utf8Buffer {
public:
    // `units`: the UTF-16 units that will most likely be written.
    explicit Utf8Buffer(qsizetype units) { reserve(qMax<qsizetype>(units, 1)); }

    void append(QStringView text)
    {
        room(text.size());
        // ASCII is copied as it is; the rest is converted as QString does
        // it (a lone half of a surrogate pair becomes "?").
        const char16_t *units = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        for (; i < n && units[i] < 0x80; ++i)
            m_at[i] = char(units[i]);
        m_at += i;
        if (i < n) {
            const QByteArray rest = text.sliced(i).toUtf8();
            std::memcpy(m_at, rest.constData(), size_t(rest.size()));
            m_at += rest.size();
        }
    }
    void append(char16_t c) { append(QStringView(&c, 1)); }
    // Bytes of ASCII text, which are their own UTF-8.
    void appendAscii(QByteArrayView ascii)
    {
        room(ascii.size());
        std::memcpy(m_at, ascii.data(), size_t(ascii.size()));
        m_at += ascii.size();
    }
    QByteArray take()
    {
        m_bytes.resize(m_at - m_bytes.constData());
        m_at = nullptr;
        return std::move(m_bytes);
    }

private:
    // UTF-8 takes at most three bytes for a UTF-16 unit.
    static qsizetype bytesFor(qsizetype units) { return 3 * units; }
    void room(qsizetype units)
    {
        if (m_bytes.constData() + m_bytes.size() - m_at < bytesFor(units))
            reserve(units + m_bytes.size());
    }
    void reserve(qsizetype units)
    {
        const qsizetype used = m_at ? m_at - m_bytes.constData() : 0;
        m_bytes.resize(used + bytesFor(units)); // new bytes are left as they are
        m_at = m_bytes.data() + used;
    }

    QByteArray m_bytes;
    char *m_at = nullptr;
};

// How many of the optional cells are written.
int visibleMiddleColumns(const ListSnapshot &list)
{
    int n = 0;
    for (int c = FirstOptionalCell; c <= LastOptionalCell; ++c)
        n += list.columnWidths[size_t(c)] > 0 ? 1 : 0;
    return n;
}

// The UTF-16 units of the cells the comma-separated and plain-text formats
// write for rows [from, to) (a search row's coin-type name counted as 12).
qsizetype exportedUnits(const ListSnapshot &list, int from, int to)
{
    qsizetype units = 0;
    const bool searches = isSearches(list);
    for (int r = from; r < to; ++r) {
        ParallelWork::checkpoint();
        const MainListModel::Row &row = list.rows.at(r);
        for (int c = FirstCell; c <= LastOptionalCell; ++c)
            if (c <= LastFixedCell || list.columnWidths[size_t(c)] > 0)
                units += row.cells.sizeHint(c);
        units += searches ? 12 : row.cells.sizeHint(LastCell);
    }
    return units;
}

// Whether a field must be written between double quotes to be read back
// as one field: it holds the separator or a line end, or starts with a quote.
bool needsQuotes(QStringView field, const QString &separator)
{
    if (field.startsWith(QLatin1Char('"')))
        return true;
    if (separator.size() == 1) {
        // The usual case, looked for in one pass.
        const char16_t sep = separator.at(0).unicode();
        for (const QChar c : field) {
            const char16_t u = c.unicode();
            if (u == u'\r' || u == u'\n' || u == sep)
                return true;
        }
        return false;
    }
    return field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')) ||
           (!separator.isEmpty() && field.contains(separator));
}

// Rows of a list are written by several threads at once, each its own
// range into its own piece; the pieces, in order, are the file. A range
// smaller than the sharing's rows per thread is not worth a thread.
template <typename Rows>
QList<QByteArray> inPieces(int rowCount, ListExport::Sharing sharing, const Rows &rows)
{
    int threads = sharing.threads > 0 ? sharing.threads : ParallelWork::threadCount();
    threads = qBound(1, rowCount / std::max(sharing.rowsPerThread, 1), threads);
    QList<QByteArray> pieces(threads);
    QByteArray *piece = pieces.data(); // each thread writes its own, nothing else of the list
    ParallelWork::run(threads, [&](int t) {
        piece[t] = rows(int(qint64(rowCount) * t / threads), int(qint64(rowCount) * (t + 1) / threads));
    });
    return pieces;
}

QByteArray joined(const QList<QByteArray> &pieces)
{
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    QByteArray whole;
    whole.reserve(size);
    for (const QByteArray &piece : pieces)
        whole += piece;
    return whole;
}

// Appends the text escaped for the page, which is pure ASCII: markup
// characters as entities, every character beyond ASCII as a numeric
// character reference.
void appendEscaped(QByteArray &out, const QString &text)
{
    const char16_t *data16 = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    // Most cells need no escaping: their characters are copied as bytes.
    qsizetype plain = 0;
    while (plain < n) {
        const char16_t u = data16[plain];
        if (u >= 0x80 || u == '&' || u == '<' || u == '>' || u == '"')
            break;
        ++plain;
    }
    const qsizetype at = out.size();
    out.resize(at + plain);
    char *bytes = out.data() + at;
    for (qsizetype i = 0; i < plain; ++i)
        bytes[i] = char(data16[i]);
    const QChar *data = text.constData();
    for (qsizetype i = plain; i < n; ++i) {
        const char16_t u = data[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case '&':
                out.append("&amp;", 5);
                break;
            case '<':
                out.append("&lt;", 4);
                break;
            case '>':
                out.append("&gt;", 4);
                break;
            case '"':
                out.append("&quot;", 6);
                break;
            default:
                out.append(char(u));
            }
            continue;
        }
        char32_t code = u;
        if (data[i].isHighSurrogate() && i + 1 < n && data[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(data[i], data[i + 1]);
            ++i;
        } else if (data[i].isSurrogate()) {
            code = 0xFFFD; // a lone half of a pair is no character
        }
        out.append("&#", 2);
        out.append(QByteArray::number(quint32(code)));
        out.append(';');
    }
}

} // namespace

MainListModel::Row ListSnapshot::row(const QStringList &cells)
{
    ListCells::Maker made;
    for (int c = 0; c < MainListModel::ColumnCount && c < cells.size(); ++c)
        made.text(c, cells.at(c));
    MainListModel::Row r;
    r.cells = made.take();
    return r;
}

namespace ListExport {

QString makerWebAddress()
{
    return QStringLiteral("https://www.quorvale.example/");
}

QString suggestedName(Format format, int view)
{
    const int v = (view == ViewType::WishList || view == ViewType::Searches) ? view : ViewType::Collection;
    switch (format) {
    case Format::Csv:
        return v == ViewType::Collection ? QStringLiteral("Coin List Export")
               : v == ViewType::WishList ? QStringLiteral("Wish List Export")
                                         : QStringLiteral("Search List Export");
    case Format::Html:
        return v == ViewType::Collection ? QStringLiteral("CollectionList.html")
               : v == ViewType::WishList ? QStringLiteral("WishList.html")
                                         : QStringLiteral("SearchList.html");
    case Format::Text:
        return v == ViewType::Collection ? QStringLiteral("Coin List Text")
               : v == ViewType::WishList ? QStringLiteral("Wish List Text")
                                         : QStringLiteral("Search List Text");
    }
    return QString();
}

QString fileTypeName(Format format)
{
    switch (format) {
    case Format::Csv:
        return QStringLiteral("CSV");
    case Format::Html:
        return QStringLiteral("HTML");
    case Format::Text:
        return QStringLiteral("TXT");
    }
    return QString();
}

QString coinTypeName(const QString &coinTypeCell)
{
    const double k = std::trunc(Module1::Val(coinTypeCell));
    // Compared as a number first: a huge value must not reach an integer.
    if (!(k >= 0.0 && k <= 6.0))
        return QString();
    return SearchTypeIndex2Name(qint64(k));
}

namespace {

QByteArray csvRows(const ListSnapshot &list, const QString &separator, int from, int to)
{
    const bool comma = separator == QLatin1String(",");
    const bool collection = isCollection(list);
    const bool commentsLast = !isSearches(list);
    const int fields = 4 + visibleMiddleColumns(list);
    Utf8Buffer out(exportedUnits(list, from, to) + (to - from) * (fields * (separator.size() + 2) + 1));
    // A field that would be read as more than one is written between quotes.
    auto put = [&out, &separator](QStringView field) {
        if (needsQuotes(field, separator)) {
            out.append(u'"');
            qsizetype at = 0;
            for (qsizetype quote = field.indexOf(u'"'); quote >= 0; quote = field.indexOf(u'"', quote + 1)) {
                out.append(field.sliced(at, quote + 1 - at));
                out.append(u'"');
                at = quote + 1;
            }
            out.append(field.sliced(at));
            out.append(u'"');
        } else {
            out.append(field);
        }
        out.append(separator);
    };
    CellTexts cell(list);
    for (int r = from; r < to; ++r) {
        ParallelWork::checkpoint();
        put(comma ? withoutCommas(cell(r, FirstCell)) : cell(r, FirstCell));
        for (int c = FirstCell + 1; c <= LastOptionalCell; ++c) {
            if (c >= FirstOptionalCell && list.columnWidths[size_t(c)] <= 0)
                continue;
            const QString &text = cell(r, c);
            put((collection && (c == Cell::Cost || c == Cell::Value)) ? withoutCommas(text) : text);
        }
        if (!commentsLast) {
            put(lastField(list, cell, r));
        } else if (const QString &comments = cell(r, Cell::Comments); comma && comments.contains(QLatin1Char(','))) {
            QString last = comments;
            last.replace(QLatin1Char(','), QLatin1Char(';'));
            put(last);
        } else {
            put(comments);
        }
        out.append(u'\r');
    }
    return out.take();
}

QByteArray htmlHead(const ListSnapshot &list)
{
    if (isSearches(list))
        return QByteArrayLiteral("<head><title>Tallomint Search List</title></head>"
                                 "<TABLE BORDER=1><CAPTION>Searches List</CAPTION>"
                                 "<TR><TH>Description<TH>Searched<TH>Found<TH>Percentage<TH>Coin Type");
    if (list.view == ViewType::WishList)
        return QByteArrayLiteral("<head><title>Tallomint Wish List</title></head>"
                                 "<TABLE BORDER=1><CAPTION>Wish List</CAPTION>"
                                 "<TR><TH>Category<TH>Year<TH>Mint<TH>Comments");
    return QByteArrayLiteral("<head><title>Tallomint Collection List</title></head>"
                             "<TABLE BORDER=1><CAPTION>Collection List</CAPTION>"
                             "<TR><TH>Category<TH>Year<TH>Mint<TH>Quantity<TH>Grade<TH>Cost<TH>Value<TH>Comments");
}

QByteArray htmlTail()
{
    return QByteArrayLiteral("</TABLE><P></P><p>Powered by <a href=\"") + ListExport::makerWebAddress().toUtf8() +
           QByteArrayLiteral("\">Quorvale Software, LLC</a>.</p>");
}

QByteArray htmlRows(const ListSnapshot &list, int from, int to)
{
    // Every piece is ASCII: the page is built as bytes at once.
    QByteArray out;
    out.reserve(qsizetype(to - from) * 200);
    // The centred cells: mint to value, mint alone, or found and percent.
    const int lastCentred = isSearches(list)                  ? int(Cell::Percent)
                            : list.view == ViewType::WishList ? int(Cell::Mint)
                                                              : int(Cell::Value);
    CellTexts cell(list);
    for (int r = from; r < to; ++r) {
        ParallelWork::checkpoint();
        out += QByteArrayView("<TR><TD>");
        appendEscaped(out, cell(r, FirstCell));
        out += QByteArrayView("<TD>");
        appendEscaped(out, cell(r, FirstCell + 1));
        for (int c = FirstCell + 2; c <= lastCentred; ++c) {
            const QString &text = cell(r, c);
            if (text.isEmpty()) {
                out += QByteArrayView("<TD ALIGN=CENTER>-");
            } else {
                out += QByteArrayView("<TD ALIGN=CENTER>");
                appendEscaped(out, text);
            }
        }
        if (isSearches(list)) {
            out += QByteArrayView("<TD>");
            appendEscaped(out, ListExport::coinTypeName(cell(r, Cell::CoinType)));
        } else if (const QString &comments = cell(r, Cell::Comments); comments.isEmpty()) {
            out += QByteArrayView("<TD>-");
        } else {
            out += QByteArrayView("<TD>");
            appendEscaped(out, comments);
        }
    }
    return out;
}

// Appends the text of a cell. A cell holding ASCII text as it shows it
// gives its bytes as they are, without a text made of them first.
void appendCell(Utf8Buffer &out, CellTexts &cell, const ListSnapshot &list, int row, int column)
{
    const ListCells &cells = list.rows.at(row).cells;
    if (cells.form(column) == ListCells::Form::Text) {
        const QByteArrayView held = cells.bytes(column);
        if (std::all_of(held.begin(), held.end(), [](char c) { return uchar(c) < 0x80; })) {
            out.appendAscii(held);
            return;
        }
    }
    out.append(cell(row, column));
}

QByteArray textRows(const ListSnapshot &list, int from, int to)
{
    const int fields = 4 + visibleMiddleColumns(list);
    Utf8Buffer out(exportedUnits(list, from, to) + (to - from) * (fields * TwoSpaces.size() + 1));
    CellTexts cell(list);
    for (int r = from; r < to; ++r) {
        ParallelWork::checkpoint();
        for (int c = FirstCell; c <= LastFixedCell; ++c) {
            appendCell(out, cell, list, r, c);
            out.append(TwoSpaces);
        }
        for (int c = FirstOptionalCell; c <= LastOptionalCell; ++c) {
            if (list.columnWidths[size_t(c)] <= 0)
                continue;
            appendCell(out, cell, list, r, c);
            out.append(TwoSpaces);
        }
        if (isSearches(list))
            out.append(lastField(list, cell, r));
        else
            appendCell(out, cell, list, r, Cell::Comments);
        out.append(u'\n');
    }
    return out.take();
}

} // namespace

QByteArray csv(const ListSnapshot &list, const QString &separator)
{
    return build(Format::Csv, list, separator);
}

QByteArray html(const ListSnapshot &list)
{
    return build(Format::Html, list, QString());
}

QByteArray text(const ListSnapshot &list)
{
    return build(Format::Text, list, QString());
}

QList<QByteArray> pieces(Format format, const ListSnapshot &list, const QString &separator, Sharing sharing)
{
    const int rows = int(list.rows.size());
    switch (format) {
    case Format::Csv:
        return inPieces(rows, sharing, [&](int from, int to) { return csvRows(list, separator, from, to); });
    case Format::Html: {
        QList<QByteArray> page{htmlHead(list)};
        page += inPieces(rows, sharing, [&](int from, int to) { return htmlRows(list, from, to); });
        page += htmlTail();
        return page;
    }
    case Format::Text:
        return inPieces(rows, sharing, [&](int from, int to) { return textRows(list, from, to); });
    }
    return {};
}

QByteArray build(Format format, const ListSnapshot &list, const QString &separator)
{
    return joined(pieces(format, list, separator));
}

bool save(Format format, const ListSnapshot &list, const QString &separator, const QString &path, QString *reason,
          Sharing sharing)
{
    QList<QByteArray> text;
    try {
        text = pieces(format, list, separator, sharing);
    } catch (...) {
        // A thread that ran out of memory: no file is written, an old one stays.
        if (reason)
            *reason = ParallelWork::failureMessage(std::current_exception());
        return false;
    }
    return FileTypes::saveWhole(path, text, reason);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    return FileTypes::saveWhole(path, bytes, reason);
}

SeparatorChoice chooseSeparator(int row, const QString &typed, const QString &current)
{
    switch (row) {
    case 0:
        return {true, QStringLiteral(",")};
    case 1:
        return {true, QStringLiteral("\t")};
    case 2: {
        const QString trimmed = typed.trimmed();
        if (trimmed.isEmpty())
            return {false, current};
        return {true, trimmed};
    }
    default:
        return {true, current};
    }
}

} // namespace ListExport
