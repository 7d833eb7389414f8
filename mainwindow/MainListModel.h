#pragma once
// The rows of the main list, kept as plain structs: ten cell texts, the two
// cell tags that are read (0: RowID, 1: RowColorText), and ten headings.
// Rows are found by RowID through a hash, never by a scan.
#include "mainwindow/RowIdKey.h"

#include <array>
#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QVector>

class MainListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 10;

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
        std::array<QString, ColumnCount> cells;
        QString tag0;             // the row's RowID
        QString tag1;             // the collection row's RowColorText
        qint64 sqlRowid = 0;      // SQLite's own row number, a hint for quick lookups
        bool tag1Pending = false; // tag1 arrives later (setLoadedRowColor)
    };

    explicit MainListModel(QObject *parent = nullptr);

    // List-box style access.
    int ListCount() const { return int(m_rows.size()); }
    int LastIndex() const { return int(m_rows.size()) - 1; }
    void AddRow(const QString &cell0);
    QString Cell(int row, int column) const;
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
    // Rewrites one row in place.
    void setRow(int row, const Row &values);
    // Tells the views that what a row shows changed outside its cells (its
    // pictures): it is painted again.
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
    QVector<Row> m_rows;
    std::array<QString, ColumnCount> m_headings;
    std::array<Qt::Alignment, ColumnCount> m_alignment;
    mutable QHash<RowIdKey, int> m_index; // RowID (letter case ignored) -> row
    mutable bool m_indexValid = false;
    // Pending tags read so far, by row; beside the rows rather than in them,
    // so that rows shared with a kept fill are not copied.
    QHash<int, QString> m_loadedTag1;
};

// A row is plain QStrings, which move in memory as bytes: a growing list of
// 100,000 rows is then enlarged in place instead of moved row by row.
Q_DECLARE_TYPEINFO(MainListModel::Row, Q_RELOCATABLE_TYPE);
