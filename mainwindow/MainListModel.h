#pragma once
// The rows of the main list, each a packed record of its ten cells' values
// and its RowID (tag 0), with the row's colour (tag 1, RowColorText); and the
// ten headings. A row is found by its RowID through a table of row numbers
// probed by the hash each row keeps; the rows without a RowID are kept out
// of that table, and a look-up of the empty RowID scans for one.
#include "mainwindow/RowIdKey.h"

#include <array>
#include <cstring>
#include <limits>
#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVector>
#include <vector>

// The ten cells of a row and the row's RowID. They keep the values as read
// (the bytes of each stored value's text) with how each cell shows its
// value, all in one allocation; a cell's text is made when it is asked
// for: painted, exported, printed or edited. Texts given to a cell are
// kept as they are.
class ListCells {
public:
    static constexpr int Count = 10;
    // Where the RowID is kept, after the cells: a slot that shows nowhere.
    static constexpr int RowIdSlot = Count;
    static constexpr int Slots = Count + 1;

    // How a cell shows what it holds.
    enum class Form : quint8 {
        Empty,       // "": nothing held
        Text,        // its bytes, UTF-8, as text
        Utf16,       // its bytes are the UTF-16 units of its text
        Money,       // MoneyDisplay of its text
        DollarMoney, // the same with a "$" in front
        Blank,       // " ": a picture cell
    };

    // The text of a cell ("" for a column out of range).
    QString text(int column) const;
    // The same text, made into `out`: a buffer that is reused from cell to
    // cell is not allocated anew for each.
    void textInto(int column, QString &out) const;
    // The start of a cell's text as a cell can show it: of every run of
    // characters of no width (combining marks, zero-width spaces and joiners:
    // code points that neither take room nor steer the direction of the
    // line; and a direction mark that repeats the one that steers since the
    // last character that took room, which steers no more than that one)
    // only the first KeptNoWidth are kept. Eight marks on one letter keep
    // every script in use (a Tibetan stack or a pointed Hebrew letter with
    // its cantillation takes up to six); more stack far above the row and
    // are cut off, and more zero-width characters show nothing. Of what is kept,
    // the longest start of at most `most` units and at most `mostTaking`
    // code points that take room, which ends where a character as it is
    // drawn ends (a letter with its marks, a pair of surrogates, CR LF), so
    // that no character is split between the start and what follows; a
    // first character longer than that alone is cut between code points. A
    // long text is not made whole for a look at its start: no more than the
    // first max(mostRead, most + 2)
    // units of the text are read: `readCut` tells that the read stopped
    // there before the start was whole, and `whole` that all of the text was
    // kept.
    struct ShownStart {
        QString text;
        bool whole = true;
        bool readCut = false;
    };
    static constexpr int KeptNoWidth = 8;
    // Where a start that is not all of the text ends: after its last
    // character as drawn, or after its last whole code point (no character
    // is looked at).
    enum class End { BetweenCharacters, BetweenCodePoints };
    ShownStart shownStart(int column, qsizetype most, qsizetype mostRead, End end = End::BetweenCharacters,
                          qsizetype mostTaking = std::numeric_limits<qsizetype>::max()) const;
    // Whether a code point is a pictograph (emoji and other symbols of
    // U+1F300 to U+1FAFF): no mark, no format character, no letter of a
    // strong direction, of no script of its own (those not assigned yet are
    // drawn as boxes, and have the left-to-right direction of no letter).
    static bool isPictograph(char32_t c);
    // Whether a code point takes no room and leaves the direction of its
    // line as it is: a nonspacing or enclosing mark, or a format character
    // that the direction rules pass over (zero-width space, joiners, word
    // joiner, byte order mark, soft hyphen, tags).
    static bool hasNoWidth(char32_t c);
    // Whether a code point is a direction mark (left-to-right, right-to-left
    // or Arabic letter mark): it takes no room, but steers the direction of
    // what is around it, as a letter of its direction does.
    static bool isDirectionMark(char32_t c);
    // `text` with every run of characters of no width (and of direction
    // marks that repeat the one that steers there) cut to its first
    // KeptNoWidth code points.
    static QString withoutHiddenRuns(const QString &text);
    // Where the character (as drawn: a letter with its marks, a pair of
    // surrogates, CR LF, a cluster of emoji) that holds the unit at `at`
    // begins, as QTextBoundaryFinder finds it in the whole text: `at` itself
    // when one begins there. A text whose characters are each one code
    // point of a plain script is not handed to the finder.
    static qsizetype characterStart(QStringView text, qsizetype at);
    // Makes a cell show `text` as it is.
    void set(int column, const QString &text);
    // Whether every cell shows the same text (the RowIDs are not compared).
    friend bool operator==(const ListCells &a, const ListCells &b);
    friend bool operator!=(const ListCells &a, const ListCells &b) { return !(a == b); }

    QString rowId() const;
    void setRowId(const QString &rowId);
    bool hasRowId() const { return form(RowIdSlot) != Form::Empty; }
    // rowIdHash() of the RowID (its low 32 bits); 0 without one.
    quint32 idHash() const { return m_idHash; }

    Form form(int slot) const { return Form((header(0) >> (FormBits * slot)) & FormMask); }
    QByteArrayView bytes(int slot) const
    {
        if (m_block.isEmpty())
            return QByteArrayView();
        const quint32 from = slot == 0 ? 0 : header(slot);
        return QByteArrayView(m_block.constData() + m_at + HeaderSize + from, header(slot + 1) - from);
    }
    // About as many UTF-16 units as the text of a cell holds, to make room.
    qsizetype sizeHint(int column) const;
    // Where the row's values are kept: the same place as long as they are.
    const char *storage() const { return m_block.constData() + m_at; }

    // Where a row's cells were put in a block of many rows' cells
    // (Maker::appendTo), to be made into the row's cells once the block is
    // whole (ListCells(block, placed)).
    struct Placed {
        quint32 at = 0;
        quint32 idHash = 0;
    };
    ListCells() = default;
    // The cells placed in `block`, sharing it with the other rows there.
    ListCells(const QByteArray &block, Placed placed) : m_block(block), m_at(placed.at), m_idHash(placed.idHash) {}

    // Makes the cells of one row after another, each row's cells first to
    // last and then its RowID, in a buffer of its own that grows to the
    // longest row; a row's cells then take one allocation of just their
    // size, or a place in a block of many rows' cells.
    class Maker {
    public:
        // Where the next cell's bytes go.
        QByteArray &bytes() { return m_bytes; }
        // Ends the cell (or RowIdSlot) `slot` with the bytes added since
        // the slot ended before it; the slots between them are empty.
        void end(int slot, Form form);
        // Adds a text as it is given, as cell (or RowIdSlot) `slot`.
        void text(int slot, const QString &text);
        // The row's cells, and a fresh start for the next row.
        ListCells take();
        // The same, put at the end of `block`: rows read together share
        // one allocation rather than take one each.
        Placed appendTo(QByteArray &block);

    private:
        // Ends the row: where each slot ends, its forms and its RowID's hash.
        quint32 finish();
        QByteArray m_bytes;
        std::array<quint32, Slots> m_ends{};
        quint32 m_forms = 0;
        int m_next = 0;
    };

private:
    static constexpr int FormBits = 3;
    static constexpr quint32 FormMask = (1u << FormBits) - 1;
    // The row's record in the block begins with the forms (FormBits a
    // slot) and where each slot's bytes end, then the bytes of every slot,
    // one after another.
    static constexpr qsizetype HeaderSize = qsizetype(sizeof(quint32)) * (1 + Slots);
    // Word `i` of the header: 0 the forms, 1 + s where slot s ends.
    quint32 header(int i) const
    {
        if (m_block.isEmpty())
            return 0;
        quint32 word;
        std::memcpy(&word, m_block.constData() + m_at + sizeof(quint32) * size_t(i), sizeof word);
        return word;
    }
    QByteArray m_block;   // the row's record, alone or among other rows'
    quint32 m_at = 0;     // where the record begins
    quint32 m_idHash = 0; // idHash()
};

class MainListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = ListCells::Count;

    // The cells of a row by what they show. The wish list shows the
    // collection's category, year, mint and comments in the same cells.
    enum CoinCell {
        Category = 0,
        Year = 1,
        Mint = 2,
        Quantity = 3,
        Grade = 4,
        Cost = 5,
        Value = 6,
        FrontPicture = 7,
        BackPicture = 8,
        Comments = 9,
    };
    // The cells of a row of the search statistics.
    enum SearchCell {
        Description = 0,
        Searched = 1,
        Found = 2,
        Percent = 3,
        CoinType = 9,
    };

    struct Row {
        ListCells cells;          // and the row's RowID (tag 0)
        QString tag1;             // the collection row's RowColorText
        qint64 sqlRowid = 0;      // SQLite's own row number, a hint for quick lookups
        bool tag1Pending = false; // tag1 arrives later (setLoadedRowColor)

        QString rowId() const { return cells.rowId(); }
        void setRowId(const QString &rowId) { cells.setRowId(rowId); }
    };

    explicit MainListModel(QObject *parent = nullptr);

    // List-box style access.
    int ListCount() const { return int(m_rows.size()); }
    int LastIndex() const { return int(m_rows.size()) - 1; }
    void AddRow(const QString &cell0);
    QString Cell(int row, int column) const;
    // Whether Cell(row, column) is "" (or out of range), told without making it.
    bool CellIsEmpty(int row, int column) const;
    // What of Cell(row, column) a cell can show (see ListCells::shownStart).
    ListCells::ShownStart CellShownStart(int row, int column, qsizetype most, qsizetype mostRead,
                                         ListCells::End end = ListCells::End::BetweenCharacters,
                                         qsizetype mostTaking = std::numeric_limits<qsizetype>::max()) const;
    void SetCell(int row, int column, const QString &text);
    // Only tags 0 and 1 are kept; other columns read "". Never reads the
    // database: a row colour still pending reads "".
    QString CellTag(int row, int column) const;
    // Whether the row's colour (tag 1) is still to come. A fill leaves it
    // pending when the colour is stored behind the pictures: it is then read
    // in the background for the rows in sight only.
    bool rowColorPending(int row) const;
    // The stored colour of a coin whose row colour was pending; a row whose
    // tag the program has set meanwhile keeps that tag. False when no listed
    // row was waiting for it.
    bool setLoadedRowColor(const QString &rowId, const QString &color);
    void SetCellTag(int row, int column, const QString &tag);
    void RemoveRow(int row);
    void DeleteAllRows();
    const Row &rowAt(int row) const { return m_rows.at(row); }
    // Every row, shared (an export takes them without copying).
    const QVector<Row> &rows() const { return m_rows; }
    // Replaces every row at once (the fast path of a whole-list fill).
    void setRows(QVector<Row> rows);
    // Whether every cell shows after the last reset what it showed before:
    // the rows given to setRows() were those shown, shared (the kept rows
    // of the collection shown again, as after a change of row colours).
    // Their colours are read anew all the same.
    bool resetKeptTheCells() const { return m_sameCells; }
    // Rewrites one row in place.
    void setRow(int row, const Row &values);
    // Tells the views that what a row shows changed outside its cells (its
    // pictures, Qt::DecorationRole): it is painted again, its texts as they are.
    void rowChanged(int row);

    // The row whose tag 0 equals rowId (letter case ignored), or -1.
    int rowOfRowID(const QString &rowId) const;

    QString Heading(int column) const { return m_headings.at(size_t(column)); }
    void SetHeading(int column, const QString &text);
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment ColumnAlignment(int column) const { return m_alignment.at(size_t(column)); }

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void invalidateIndex() { m_indexValid = false; }
    void buildIndex() const;
    // Where in m_slots the row holding rowId (hashed to `hash`) is, or the
    // empty slot where it would go.
    size_t slotOf(const QString &rowId, quint32 hash) const;
    QVector<Row> m_rows;
    std::array<QString, ColumnCount> m_headings;
    std::array<Qt::Alignment, ColumnCount> m_alignment;
    // RowID (letter case ignored) -> row: the rows by the hash of their
    // RowIDs, found by probing from it; -1 where none is. At most half full.
    mutable std::vector<qint32> m_slots;
    mutable qsizetype m_indexed = 0; // rows in m_slots
    mutable bool m_indexValid = false;
    bool m_sameCells = false; // resetKeptTheCells()
    // Pending tags read so far, by row; beside the rows rather than in them,
    // so that rows shared with a kept fill are not copied.
    QHash<int, QString> m_loadedTag1;
};

// A row is a byte array, plain QStrings and numbers, which move in memory as
// bytes: a growing list of 100,000 rows is then enlarged in place instead of
// moved row by row.
Q_DECLARE_TYPEINFO(ListCells, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(MainListModel::Row, Q_RELOCATABLE_TYPE);
