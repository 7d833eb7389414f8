#include "mainwindow/MainListModel.h"

namespace {

constexpr Qt::Alignment DefaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// The hash key of a RowID: letter case ignored.
inline RowIdKey rowIdKey(const QString &rowId)
{
    return RowIdKey{rowId};
}

} // namespace

MainListModel::MainListModel(QObject *parent) : QAbstractTableModel(parent)
{
    m_alignment.fill(DefaultAlignment);
    m_indexValid = true; // no rows, empty index
}

void MainListModel::AddRow(const QString &cell0)
{
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    Row r;
    r.cells[0] = cell0;
    m_rows.append(std::move(r));
    endInsertRows();
    // The new row's tag 0 is empty; empty RowIDs are not in the index.
}

QString MainListModel::Cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).cells[size_t(column)];
}

void MainListModel::SetCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return;
    QString &cell = m_rows[row].cells[size_t(column)];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

QString MainListModel::CellTag(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    if (column == 0)
        return m_rows.at(row).tag0;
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
    // The row colour changes the painting of the whole row.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return true;
}

void MainListModel::SetCellTag(int row, int column, const QString &tag)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    if (column == 0) {
        if (r.tag0 == tag)
            return;
        const QString old = r.tag0;
        r.tag0 = tag;
        if (m_indexValid) {
            // The index maps each key to the first row holding it.
            if (!old.isEmpty()) {
                auto it = m_index.constFind(rowIdKey(old));
                if (it != m_index.constEnd() && it.value() == row)
                    m_indexValid = false; // a later row may hold the same key
            }
            if (m_indexValid && !tag.isEmpty()) {
                auto it = m_index.find(rowIdKey(tag));
                if (it == m_index.end())
                    m_index.insert(rowIdKey(tag), row);
                else if (it.value() > row)
                    it.value() = row;
            }
        }
    } else if (column == 1) {
        if (!r.tag1Pending && r.tag1 == tag)
            return;
        r.tag1 = tag;
        r.tag1Pending = false;
        m_loadedTag1.remove(row);
        // The row colour changes the painting of the whole row.
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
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
    m_loadedTag1.clear();
    m_rows = QVector<Row>(); // its memory too, not only its rows
    m_index.clear();
    m_indexValid = true;
    endResetModel();
}

void MainListModel::setRows(QVector<Row> rows)
{
    beginResetModel();
    m_loadedTag1.clear();
    m_rows = std::move(rows);
    m_index.clear();
    invalidateIndex();
    // Built now, with the fill, rather than at the first lookup.
    rowOfRowID(QStringLiteral("\x01"));
    endResetModel();
}

void MainListModel::setRow(int row, const Row &values)
{
    if (row < 0 || row >= m_rows.size())
        return;
    SetCellTag(row, 0, values.tag0); // keeps the index right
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
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int MainListModel::rowOfRowID(const QString &rowId) const
{
    if (rowId.isEmpty()) {
        // Empty RowIDs are kept out of the index; scan for them.
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).tag0.isEmpty())
                return i;
        return -1;
    }
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(m_rows.size());
        // From the last row to the first, so that the first row holding a
        // key is the one the index keeps.
        for (int i = int(m_rows.size()) - 1; i >= 0; --i) {
            const QString &tag = m_rows.at(i).tag0;
            if (!tag.isEmpty())
                m_index.insert(rowIdKey(tag), i);
        }
        m_indexValid = true;
    }
    return m_index.value(rowIdKey(rowId), -1);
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
        return m_rows.at(index.row()).cells[size_t(index.column())];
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
