#include "mainwindow/MainList.h"

#include "app/CoinStore.h"
#include "app/Module1.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/WindowData.h"

MainList::MainList(MainListModel *model, QObject *parent) : QObject(parent), m_model(model)
{
    CoinStore::setChangeObserver([this](const StoreChange &change) { noteStoredChange(change); });
}

MainList::~MainList()
{
    CoinStore::setChangeObserver(nullptr);
}

int MainList::view() const
{
    return Module1::gViewType;
}

int MainList::filterRow() const
{
    return m_filterRow ? m_filterRow() : 0;
}

QStringList MainList::loadFilterRows()
{
    const WindowData::Groupings groups = WindowData::loadGroupings(
        Module1::hasCoinDB() ? &Module1::requireCoinDB(QStringLiteral("FillCatList")) : nullptr);
    m_groupCats = groups.cats;
    return ListQueries::filterRowTexts(Module1::gCoinTypes, groups.names);
}

// ------------------------------------------------------------------ fills

bool MainList::keptRowsHold(CoinDatabase &db)
{
    return m_kept.valid && m_kept.file == db.databaseFile() && m_kept.changes == db.changeCount() &&
           m_kept.dollarSign == Module1::UseDollarSign && m_kept.coinTypes == Module1::gCoinTypes;
}

void MainList::noteStoredChange(const StoreChange &change)
{
    if (m_kept.valid && m_kept.file == change.file && m_kept.changes == change.before &&
        ListQueries::leavesCollectionRows(change.table, change.columns))
        m_kept.changes = change.after;
    else
        forgetKeptRows();
}

void MainList::fillCollection()
{
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("HandleListFilter"));
    const ListQuery query = ListQueries::forFilterRow(ListQueries::Table::Coins, filterRow(),
                                                      int(Module1::gCoinTypes.size()) - 1, m_groupCats);
    const bool wholeCollection = query.condition.isEmpty();
    if (wholeCollection && keptRowsHold(db)) {
        m_model->setRows(m_kept.rows); // the texts are shared, not copied
        return;
    }
    const auto changes = db.changeCount();
    // The rows shown before go first, so two whole lists are never held at
    // once and the new rows reuse their memory.
    m_model->DeleteAllRows();
    if (wholeCollection)
        forgetKeptRows();
    auto rows = CollectionReader::read(db, query, Module1::gCoinTypes, Module1::UseDollarSign);
    if (!rows) {
        forgetKeptRows();
        return; // a failed query leaves the list empty
    }
    if (wholeCollection) {
        m_kept.valid = true;
        m_kept.file = db.databaseFile();
        m_kept.changes = changes;
        m_kept.dollarSign = Module1::UseDollarSign;
        m_kept.coinTypes = Module1::gCoinTypes;
        m_kept.rows = *rows;
    }
    m_model->setRows(std::move(*rows));
}

void MainList::fillWishList()
{
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("FillWishListList"));
    const ListQuery query = ListQueries::forFilterRow(ListQueries::Table::WishList, filterRow(),
                                                      int(Module1::gCoinTypes.size()) - 1, m_groupCats);
    auto rows = WindowData::readWishList(db, query, Module1::gCoinTypes);
    if (!rows)
        return; // the list keeps the rows it had
    m_model->setRows(std::move(*rows));
}

void MainList::fillSearches()
{
    auto rows = WindowData::readSearches(Module1::requireCoinDB(QStringLiteral("FillSearchList")));
    if (!rows) {
        m_model->DeleteAllRows();
        return;
    }
    m_model->setRows(std::move(*rows));
}

void MainList::refill()
{
    switch (view()) {
    case ViewType::Collection:
        fillCollection();
        break;
    case ViewType::WishList:
        fillWishList();
        break;
    case ViewType::Searches:
        fillSearches();
        break;
    default:
        break;
    }
}

void MainList::filterChanged()
{
    if (view() == ViewType::Collection || view() == ViewType::WishList)
        refill();
}

void MainList::switchTo(int view)
{
    if (view != ViewType::Collection && view != ViewType::WishList && view != ViewType::Searches)
        return;
    emit aboutToSwitch(view);
    Module1::gViewType = view;
    refill();
    emit switched(view);
}

// -------------------------------------------------------------- one coin

void MainList::updateCoinRow(const QString &rowId)
{
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("UpdateThisCoinRowID"));
    const int row = rowOf(rowId);
    const qint64 hint = row < 0 ? 0 : m_model->rowAt(row).sqlRowid;
    auto record = CollectionReader::selectListedCoin(db, rowId, hint);
    if (row < 0 || !record || record->eof()) {
        fillCollection();
        return;
    }
    setCoinRow(row, *record);
}

void MainList::setCoinRow(int row, const RecordSet &record)
{
    MainListModel::Row values = CollectionReader::collectionRow(record, CollectionReader::CoinFields::of(record),
                                                                Module1::gCoinTypes, Module1::UseDollarSign);
    values.cells[0] = m_model->Cell(row, 0); // cell 0 is not touched
    m_model->setRow(row, values);
}

int MainList::rowOf(const QString &rowId) const
{
    return m_model->rowOfRowID(rowId);
}

void MainList::coinChanged(const QString &rowId)
{
    if (m_thumbs)
        m_thumbs->dropEntry(rowId);
    const int row = rowOf(rowId);
    if (row >= 0)
        m_model->rowChanged(row);
}
