#include "mainwindow/MainListModel.h"

#include "mainwindow/ListFormats.h"
#include "toolkit/CodePoints.h"

#include "app/FreedMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

namespace {

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

constexpr Qt::Alignment DefaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;

} // namespace

// ----------------------------------------------------------------- cells

namespace {

// The text of what a slot holds, made into `out`.
void slotText(ListCells::Form form, QByteArrayView held, QString &out)
{
    using Form = ListCells::Form;
    switch (form) {
    case Form::Text:
        if (isAscii(held)) {
            // Every byte one character, as QString::fromUtf8 reads it.
            out.resize(held.size());
            char16_t *at = reinterpret_cast<char16_t *>(out.data());
            for (const char c : held)
                *at++ = char16_t(uchar(c));
        } else {
            out = QString::fromUtf8(held);
        }
        return;
    case Form::Utf16:
        out.resize(held.size() / qsizetype(sizeof(char16_t)));
        std::memcpy(out.data(), held.data(), size_t(out.size()) * sizeof(char16_t));
        return;
    case Form::Money:
    case Form::DollarMoney:
        MoneyDisplayInto(held, form == Form::DollarMoney, out);
        return;
    case Form::Blank:
        out = QStringLiteral(" ");
        return;
    case Form::Empty:
        break;
    }
    out.resize(0);
}

} // namespace

QString ListCells::text(int column) const
{
    QString text;
    textInto(column, text);
    return text;
}

void ListCells::textInto(int column, QString &out) const
{
    if (column < 0 || column >= Count) {
        out.resize(0);
        return;
    }
    slotText(form(column), bytes(column), out);
}

namespace {

// The first `most` UTF-16 units of the text of what a slot holds, or all of
// it when it is shorter: a long text is not made whole for its start.
QString slotTextStart(ListCells::Form shows, QByteArrayView held, qsizetype most)
{
    QString text;
    // A text has no more units than bytes: more are never asked of it.
    if (shows == ListCells::Form::Text && held.size() > 3 * std::min(most, held.size()) + 4) {
        // A character of UTF-8 takes at most three bytes for each of its
        // UTF-16 units: the bytes are decoded piece by piece, the decoder
        // keeping a character cut between pieces (and reading a wrong byte
        // as QString::fromUtf8 does), until there are units enough.
        QStringDecoder decode(QStringDecoder::Utf8); // a BOM first is skipped, as fromUtf8 does
        qsizetype at = 0;
        qsizetype piece = 3 * most + 4;
        while (text.size() < most && at < held.size()) {
            piece = std::min(piece, held.size() - at);
            text += decode(held.sliced(at, piece));
            at += piece;
        }
    } else {
        if (shows == ListCells::Form::Utf16)
            held = held.first(std::min(held.size() / 2, most) * 2);
        slotText(shows, held, text);
    }
    if (text.size() > most)
        text.truncate(most);
    return text;
}

} // namespace

namespace {

// Two units more than a start: whether a character ends at `most` depends
// on the whole code point that follows it, never on more.
qsizetype withNextCodePoint(qsizetype most)
{
    return most < std::numeric_limits<qsizetype>::max() - 2 ? most + 2 : most;
}

// Cuts `text`, which holds more than `most` units, after its last character
// (as drawn) that ends within them; a first character longer than that
// alone is cut between code points.
void cutAfterLastCharacter(QString &text, qsizetype most)
{
    qsizetype end = ListCells::characterStart(text, most);
    if (end <= 0) {
        end = most;
        if (end > 0 && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
            --end;
    }
    text.truncate(end);
}

// Whether a code point never joins its neighbours into one character as
// drawn when they are such code points too: a letter, digit, punctuation,
// symbol or space of a script that Qt does not lay out by its own rules
// (Latin, Greek, Cyrillic, Han, kana, and characters common to all scripts),
// and no mark, joiner, regional indicator or Hangul syllable part.
bool standsAlone(char32_t c)
{
    if (c < 0x300)
        return c != u'\r' && c != u'\n';
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Other:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Other:
    case QChar::Separator_Space:
        break;
    default:
        return false;
    }
    if (c >= 0x1F1E6 && c <= 0x1F1FF)
        return false; // regional indicators pair up
    switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return true;
    default:
        return false;
    }
}

// Whether every code point of the text stands alone: then a character as
// drawn begins at every code point.
bool allStandAlone(QStringView text)
{
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width)
        if (!standsAlone(codePointAt(text, i, &width)))
            return false;
    return true;
}

} // namespace

qsizetype ListCells::characterStart(QStringView text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    if (at == 0 || at == text.size())
        return at;
    if (allStandAlone(text))
        return text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate() ? at - 1 : at;
    // Qt's own rules, which look at the whole text (its scripts too).
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    characters.setPosition(at);
    return characters.isAtBoundary() ? at : characters.toPreviousBoundary();
}

bool ListCells::isPictograph(char32_t c)
{
    return c >= 0x1F300 && c <= 0x1FAFF;
}

bool ListCells::hasNoWidth(char32_t c)
{
    if (c < 0x300)
        return c == 0xAD; // the soft hyphen; no mark comes so early
    // The blocks of combining marks most texts use, and zero-width spaces
    // and joiners, at once.
    if (c <= 0x36F || (c >= 0x200B && c <= 0x200D) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF ||
        (c >= 0x20D0 && c <= 0x20F0) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F))
        return true;
    // Nor among pictographs, Han characters and Hangul syllables.
    if (isPictograph(c) || (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) ||
        (c >= 0x20000 && c <= 0x3FFFF))
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        break;
    default:
        return false;
    }
    // Marks take the direction of what they follow; boundary neutrals are
    // passed over. Direction marks and embeddings steer the line: kept.
    const QChar::Direction d = QChar::direction(c);
    return d == QChar::DirNSM || d == QChar::DirBN;
}

bool ListCells::isDirectionMark(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C;
}

namespace {

// Whether `c`, the code point after those `steering` was kept for, takes
// room: neither of no width, nor a direction mark that repeats the one that
// steers since the last code point that took room (`steering`, 0 if none),
// which steers no more than that one does. `steering` follows.
bool takesRoom(char32_t c, char32_t &steering)
{
    if (ListCells::hasNoWidth(c))
        return false;
    if (!ListCells::isDirectionMark(c)) {
        steering = 0;
        return true;
    }
    if (c == steering)
        return false;
    steering = c;
    return true;
}

// Where in `text` the code point that takes room after the first `count`
// of them begins: the end of those and of the characters of no width that
// follow them. The end of the text when it holds no more; `taking` (when
// given) tells how many it found.
qsizetype afterTaking(QStringView text, qsizetype count, qsizetype *taking = nullptr)
{
    qsizetype found = 0;
    qsizetype width = 1;
    char32_t steering = 0;
    for (qsizetype at = 0; at < text.size(); at += width) {
        if (!takesRoom(codePointAt(text, at, &width), steering))
            continue;
        if (found == count) {
            if (taking)
                *taking = found;
            return at;
        }
        ++found;
    }
    if (taking)
        *taking = found;
    return text.size();
}

} // namespace

QString ListCells::withoutHiddenRuns(const QString &text)
{
    // Most texts drop nothing: they are kept whole, not copied.
    QString kept;
    qsizetype keptUpTo = 0; // what is in `kept` already, or is to be copied
    int run = 0;            // characters of no width in a row
    char32_t steering = 0;  // the direction mark since the last character that took room
    const qsizetype size = text.size();
    qsizetype length = 1;
    for (qsizetype i = 0; i < size; i += length) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x300 && unit != 0xAD) { // the most common case, at once
            run = 0;
            steering = 0;
            length = 1;
            continue;
        }
        if (takesRoom(codePointAt(text, i, &length), steering)) {
            run = 0;
            continue;
        }
        if (run < KeptNoWidth) {
            ++run;
            continue;
        }
        // Dropped: what came before it is kept.
        if (kept.isNull())
            kept.reserve(size);
        if (i > keptUpTo)
            kept.append(QStringView(text).sliced(keptUpTo, i - keptUpTo));
        keptUpTo = i + length;
    }
    if (kept.isNull())
        return text;
    kept.append(QStringView(text).sliced(keptUpTo));
    return kept;
}

ListCells::ShownStart ListCells::shownStart(int column, qsizetype most, qsizetype mostRead, End end,
                                            qsizetype mostTaking) const
{
    ShownStart shown;
    // No text comes near an eighth of the units that can be counted.
    most = std::clamp<qsizetype>(most, 0, std::numeric_limits<qsizetype>::max() / 8);
    if (column < 0 || column >= Count)
        return shown;
    mostRead = std::min(mostRead, std::numeric_limits<qsizetype>::max() / 8);
    const qsizetype readAtMost = std::max(mostRead, withNextCodePoint(most));
    const qsizetype mostUnits = most;
    mostTaking = std::clamp<qsizetype>(mostTaking, 0, std::numeric_limits<qsizetype>::max() / 8);
    // The text is read in longer and longer starts until enough of it is
    // kept: each read at least twice the one before (so that the reads add
    // up to no more than twice the last), and as long as what was kept of
    // the one before tells that enough will be, with a quarter to spare.
    for (qsizetype read = withNextCodePoint(most);;) {
        // One unit more tells whether the text goes on.
        const QString start = slotTextStart(form(column), bytes(column), read + 1);
        shown.text = withoutHiddenRuns(start);
        const bool all = start.size() <= read;
        // No more than `mostTaking` code points that take room.
        qsizetype taking = 0;
        most = std::min(mostUnits, afterTaking(QStringView(shown.text).first(std::min(shown.text.size(), mostUnits)),
                                               mostTaking, &taking));
        const qsizetype asked = withNextCodePoint(most);
        if (!(shown.text.size() >= asked || all || read >= readAtMost)) {
            const auto enough = [read, readAtMost](qsizetype wanted, qsizetype got) {
                if (got == 0)
                    return 4 * read;
                return qsizetype(std::min(double(read) * double(wanted) / double(got) * 1.25, double(readAtMost)));
            };
            qsizetype next = enough(withNextCodePoint(mostUnits), shown.text.size());
            if (taking > 0)
                next = std::min(next, enough(mostTaking + 1, taking));
            read = std::min(std::max(next, 2 * read), readAtMost);
            continue;
        }
        if (shown.text.size() > most) {
            shown.whole = false;
            if (end == End::BetweenCharacters) {
                shown.text.truncate(asked); // where the cut lies depends on no more
                cutAfterLastCharacter(shown.text, most);
            } else {
                shown.text.truncate(most);
                if (!shown.text.isEmpty() && shown.text.back().isHighSurrogate())
                    shown.text.chop(1);
            }
        } else if (!all) {
            // The read stopped in the middle of the text.
            shown.whole = false;
            shown.readCut = true;
            if (!shown.text.isEmpty() && shown.text.back().isHighSurrogate())
                shown.text.chop(1);
        }
        return shown;
    }
}

QString ListCells::rowId() const
{
    QString id;
    slotText(form(RowIdSlot), bytes(RowIdSlot), id);
    return id;
}

void ListCells::set(int column, const QString &text)
{
    if (column < 0 || column > RowIdSlot)
        return;
    Maker cells;
    for (int c = 0; c < Slots; ++c) {
        if (c == column) {
            cells.text(c, text);
        } else {
            cells.bytes().append(bytes(c));
            cells.end(c, form(c));
        }
    }
    *this = cells.take();
}

void ListCells::setRowId(const QString &rowId)
{
    set(RowIdSlot, rowId);
}

bool operator==(const ListCells &a, const ListCells &b)
{
    for (int c = 0; c < ListCells::Count; ++c)
        if (a.text(c) != b.text(c))
            return false;
    return true;
}

qsizetype ListCells::sizeHint(int column) const
{
    const qsizetype held = bytes(column).size();
    switch (form(column)) {
    case Form::Utf16:
        return held / qsizetype(sizeof(char16_t));
    case Form::Money:
    case Form::DollarMoney:
        // "$", "-", "0", the commas, ".00"
        return held + held / 3 + 6;
    case Form::Blank:
        return 1;
    default:
        return held;
    }
}

void ListCells::Maker::end(int slot, Form form)
{
    // The RowID's form has the header's last two bits: text, UTF-16 or none.
    Q_ASSERT(slot < RowIdSlot || form == Form::Empty || form == Form::Text || form == Form::Utf16);
    const quint32 start = m_next == 0 ? 0 : m_ends[size_t(m_next - 1)];
    for (int c = m_next; c < slot; ++c)
        m_ends[size_t(c)] = start;
    m_ends[size_t(slot)] = quint32(m_bytes.size());
    m_forms |= quint32(form) << (FormBits * slot);
    m_next = slot + 1;
}

void ListCells::Maker::text(int slot, const QString &text)
{
    if (text.isEmpty()) {
        end(slot, Form::Empty);
    } else if (isAscii(text)) {
        const qsizetype at = m_bytes.size();
        m_bytes.resize(at + text.size());
        char *to = m_bytes.data() + at;
        for (const QChar c : text)
            *to++ = char(c.unicode());
        end(slot, Form::Text);
    } else {
        // Kept as it is: UTF-8 would not hold a lone half of a surrogate pair.
        m_bytes.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(char16_t)));
        end(slot, Form::Utf16);
    }
}

quint32 ListCells::Maker::finish()
{
    const quint32 last = m_next == 0 ? 0 : m_ends[size_t(m_next - 1)];
    for (int c = m_next; c < Slots; ++c)
        m_ends[size_t(c)] = last;
    const int idForm = int((m_forms >> (FormBits * RowIdSlot)) & FormMask);
    if (idForm == int(Form::Empty))
        return 0;
    const quint32 from = m_ends[size_t(RowIdSlot - 1)];
    const QByteArrayView id(m_bytes.constData() + from, m_ends[size_t(RowIdSlot)] - from);
    if (idForm == int(Form::Text) && isAscii(id))
        return quint32(rowIdHashOfAscii(id));
    QString text;
    slotText(Form(idForm), id, text);
    return quint32(rowIdHash(text));
}

ListCells ListCells::Maker::take()
{
    ListCells cells;
    if (m_forms != 0 || !m_bytes.isEmpty()) {
        // Empty cells hold no bytes but may show something (a blank).
        QByteArray block;
        block.reserve(HeaderSize + m_bytes.size());
        const Placed placed = appendTo(block);
        return ListCells(block, placed);
    }
    m_ends.fill(0);
    m_next = 0;
    return cells;
}

ListCells::Placed ListCells::Maker::appendTo(QByteArray &block)
{
    Placed placed;
    placed.idHash = finish();
    placed.at = quint32(block.size());
    // Room made by reserve(), which reallocates in place where it can:
    // append() would copy the whole block to a new one as it grows.
    const qsizetype needed = block.size() + HeaderSize + m_bytes.size();
    if (needed > block.capacity()) {
        block.reserve(qMax(needed, 2 * block.capacity()));
        FreedMemory::populate(block.data() + block.size(), size_t(block.capacity() - block.size()));
    }
    block.append(reinterpret_cast<const char *>(&m_forms), sizeof m_forms);
    block.append(reinterpret_cast<const char *>(m_ends.data()), qsizetype(sizeof(quint32) * m_ends.size()));
    block.append(m_bytes);
    m_bytes.resize(0);
    m_ends.fill(0);
    m_forms = 0;
    m_next = 0;
    return placed;
}

// ----------------------------------------------------------------- model

MainListModel::MainListModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_alignment.fill(DefaultAlignment);
}

void MainListModel::AddRow(const QString &cell0)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    r.cells.set(0, cell0);
    m_rows.append(std::move(r));
    endInsertRows();
    // The new row's tag 0 is empty; empty RowIDs are not in the index.
}

QString MainListModel::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).cells.text(column);
}

bool MainListModel::CellIsEmpty(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return true;
    const ListCells &cells = m_rows.at(row).cells;
    switch (cells.form(column)) {
    case ListCells::Form::Empty:
        return true;
    case ListCells::Form::Text:
    case ListCells::Form::Utf16:
        return cells.bytes(column).isEmpty();
    default:
        return cells.text(column).isEmpty();
    }
}

ListCells::ShownStart MainListModel::CellShownStart(int row, int column, qsizetype most, qsizetype mostRead,
                                                    ListCells::End end, qsizetype mostTaking) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return {};
    return m_rows.at(row).cells.shownStart(column, most, mostRead, end, mostTaking);
}

void MainListModel::SetCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return;
    ListCells &cells = m_rows[row].cells;
    if (cells.text(column) == text)
        return;
    cells.set(column, text);
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString MainListModel::CellTag(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    if (column == 0)
        return m_rows.at(row).rowId();
    if (column == 1) {
        const Row &r = m_rows.at(row);
        return r.tag1Pending ? m_loadedTag1.value(row) : r.tag1;
    }
    return QString();
}

bool MainListModel::rowColorPending(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    return m_rows.at(row).tag1Pending && !m_loadedTag1.contains(row);
}

bool MainListModel::setLoadedRowColor(const QString &rowId, const QString &color)
{
    if (rowId.isEmpty())
        return false;
    const int row = rowOfRowID(rowId);
    if (!rowColorPending(row))
        return false;
    m_loadedTag1.insert(row, color);
    // The row colour changes the painting of the whole row, not its texts.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::BackgroundRole});
    return true;
}

void MainListModel::SetCellTag(int row, int column, const QString &tag)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    if (column == 0) {
        const QString old = r.rowId();
        if (old == tag)
            return;
        if (m_indexValid && !old.isEmpty()) {
            // The index maps each key to the first row holding it.
            const qint32 held = m_slots[slotOf(old, quint32(rowIdHash(old)))];
            if (held == row)
                m_indexValid = false; // a later row may hold the same key
        }
        r.setRowId(tag);
        if (m_indexValid && !tag.isEmpty()) {
            qint32 &held = m_slots[slotOf(tag, r.cells.idHash())];
            if (held < 0) {
                held = row;
                if (++m_indexed * 2 > qsizetype(m_slots.size()))
                    m_indexValid = false; // built again, larger, when next asked
            } else if (held > row) {
                held = row;
            }
        }
    } else if (column == 1) {
        if (!r.tag1Pending && r.tag1 == tag)
            return;
        r.tag1 = tag;
        r.tag1Pending = false;
        m_loadedTag1.remove(row);
        // The row colour changes the painting of the whole row, not its texts.
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::BackgroundRole});
    }
    // Other tags are not kept.
}

void MainListModel::RemoveRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_loadedTag1.clear(); // rows after it move up
    m_rows.remove(row);
    invalidateIndex();
    endRemoveRows();
}

void MainListModel::DeleteAllRows()
{
    beginResetModel();
    m_sameCells = false;
    m_loadedTag1.clear();
    m_rows = QVector<Row>(); // its memory too, not only its rows
    invalidateIndex();
    endResetModel();
}

void MainListModel::setRows(QVector<Row> rows)
{
    beginResetModel();
    // Rows shared with those shown are the same rows: a fill that shows the
    // kept rows again.
    m_sameCells = rows.isSharedWith(m_rows);
    m_loadedTag1.clear();
    m_rows = std::move(rows);
    invalidateIndex();
    // Built now, with the fill, rather than at the first lookup.
    rowOfRowID(QStringLiteral("\x01"));
    endResetModel();
}

void MainListModel::setRow(int row, const Row &values)
{
    if (row < 0 || row >= m_rows.size())
        return;
    SetCellTag(row, 0, values.rowId()); // keeps the index right
    Row &r = m_rows[row];
    r.cells = values.cells;
    r.tag1 = values.tag1;
    r.tag1Pending = values.tag1Pending;
    m_loadedTag1.remove(row);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void MainListModel::rowChanged(int row)
{
    if (row >= 0 && row < m_rows.size())
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DecorationRole});
}

int MainListModel::rowOfRowID(const QString &rowId) const
{
    if (rowId.isEmpty()) {
        // Empty RowIDs are kept out of the index; scan for them.
        for (int i = 0; i < m_rows.size(); ++i)
            if (!m_rows.at(i).cells.hasRowId())
                return i;
        return -1;
    }
    if (!m_indexValid)
        buildIndex();
    return m_slots[slotOf(rowId, quint32(rowIdHash(rowId)))];
}

void MainListModel::buildIndex() const
{
    size_t size = 16;
    while (size < 2 * size_t(m_rows.size()) + 2)
        size *= 2;
    m_slots.assign(size, -1);
    m_indexed = 0;
    const size_t mask = size - 1;
    for (qint32 i = 0; i < qint32(m_rows.size()); ++i) {
        const ListCells &cells = m_rows.at(i).cells;
        if (!cells.hasRowId())
            continue;
        const quint32 hash = cells.idHash();
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            const qint32 held = m_slots[at];
            if (held < 0) {
                m_slots[at] = i;
                ++m_indexed;
                break;
            }
            // A key held twice: the index keeps the first row holding it.
            const ListCells &other = m_rows.at(held).cells;
            if (other.idHash() == hash && other.rowId().compare(cells.rowId(), Qt::CaseInsensitive) == 0)
                break;
        }
    }
    m_indexValid = true;
}

size_t MainListModel::slotOf(const QString &rowId, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const qint32 held = m_slots[at];
        if (held < 0)
            return at;
        const ListCells &cells = m_rows.at(held).cells;
        if (cells.idHash() == hash && cells.rowId().compare(rowId, Qt::CaseInsensitive) == 0)
            return at;
    }
}

void MainListModel::SetHeading(int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_headings[size_t(column)] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void MainListModel::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    if (column < 0 || column >= ColumnCount)
        return;
    if (!(alignment & Qt::AlignVertical_Mask))
        alignment |= Qt::AlignVCenter;
    if (!(alignment & Qt::AlignHorizontal_Mask))
        alignment |= Qt::AlignLeft;
    if (m_alignment[size_t(column)] == alignment)
        return;
    m_alignment[size_t(column)] = alignment;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column), {Qt::TextAlignmentRole});
}

int MainListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MainListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MainListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_rows.at(index.row()).cells.text(index.column());
    case Qt::TextAlignmentRole:
        return int(m_alignment[size_t(index.column())]);
    default:
        return QVariant();
    }
}

QVariant MainListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_headings[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags MainListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
