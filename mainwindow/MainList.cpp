#include "mainwindow/MainList.h"

#include "app/CoinStore.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "app/Startup.h"
#include "mainwindow/CollectionReader.h"
#include "mainwindow/FilterGroupings.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/ListReaders.h"
#include "mainwindow/Thumbnails.h"

#include <QDir>
#include <QTimer>
#include <utility>

namespace {
// The open coin database, named by what asks for it (see requireCoinDB).
CoinDatabase &coinDatabase(const char *where)
{
    return Module1::requireCoinDB(QString::fromLatin1(where));
}
} // namespace

MainList::MainList(MainListModel *model, QObject *parent) : QObject(parent), m_model(model), m_retry(new QTimer(this))
{
    CoinStore::setChangeObserver([this](const StoreChange &change) { noteStoredChange(change); });
    m_retry->setSingleShot(true);
    m_retry->setInterval(RetryMs);
    connect(m_retry, &QTimer::timeout, this, &MainList::checkInBackground);
    setView(ViewType::Collection);
}

MainList::~MainList()
{
    CoinStore::setChangeObserver(nullptr);
}

int MainList::view() const
{
    return Module1::gViewType;
}

void MainList::setView(int view)
{
    Module1::gViewType = view;
}

int MainList::filterRow() const
{
    return m_filterRow ? m_filterRow() : 0;
}

QStringList MainList::loadFilterRows()
{
    std::optional<BoundedLockWait> wait;
    if (Module1::hasCoinDB())
        wait.emplace(coinDatabase("FillCatList"), CoinDatabase::FillWaitMs);
    const FilterGroupings::Groupings groups =
        FilterGroupings::loadGroupings(Module1::hasCoinDB() ? &coinDatabase("FillCatList") : nullptr);
    m_groupCats = groups.cats;
    return ListQueries::filterRowTexts(Module1::gCoinTypes, groups.names);
}

// ------------------------------------------------------------------ fills

MainList::KeptRows MainList::keptRows(CoinDatabase &db, bool askChanges) const
{
    if (!m_kept.valid || m_kept.file != db.databaseFile() || m_kept.dollarSign != Module1::UseDollarSign ||
        m_kept.coinTypes != Module1::gCoinTypes)
        return KeptRows::None;
    if (askChanges && m_kept.changes != db.changeCount())
        return KeptRows::Changed;
    return m_kept.added ? KeptRows::Added : KeptRows::Hold;
}

void MainList::databaseCompacted()
{
    forgetKeptRows();
    if (view() != ViewType::Searches)
        fill(view());
}

void MainList::noteStoredChange(const StoreChange &change)
{
    if (m_kept.valid && m_kept.file == change.file && m_kept.changes == change.before) {
        if (ListQueries::leavesCollectionRows(change.table, change.columns)) {
            m_kept.changes = change.after;
            return;
        }
        // Coins added, with row numbers after the kept ones: the next fill
        // reads them alone and puts them among the kept rows.
        if (change.added && change.table.compare(QLatin1String("Coins"), Qt::CaseInsensitive) == 0) {
            m_kept.changes = change.after;
            // The rows after the lower bound of the two (no bound is lower than any).
            if (!m_kept.added || change.added->after < m_kept.added->after)
                m_kept.added = change.added;
            return;
        }
    }
    forgetKeptRows();
}

MainList::Read MainList::failureOf(const CoinDatabase &db)
{
    return SqlCode::isTransient(db.errorCode()) ? Read::InUse : Read::Failed;
}

MainList::Fill MainList::failedFill(const CoinDatabase &db)
{
    Fill fill;
    fill.read = failureOf(db);
    if (fill.read == Read::Failed)
        fill.failure = Startup::readFailureMessage(db.databaseFile(), db.errorCode(), db.errorMessage());
    return fill;
}

MainList::Fill MainList::readCollection()
{
    CoinDatabase &db = coinDatabase("HandleListFilter");
    const BoundedLockWait wait(db, CoinDatabase::FillWaitMs);
    const ListQuery query = ListQueries::forFilterRow(ListQueries::Table::Coins, filterRow(),
                                                      int(Module1::gCoinTypes.size()) - 1, m_groupCats);
    const bool wholeCollection = query.condition.isEmpty();
    // Whether the database can be read is asked first: the rows shown stay
    // when it cannot, and no later statement waits for the lock again.
    if (!db.canRead()) {
        Fill fill = failedFill(db);
        if (fill.read == Read::InUse && wholeCollection && keptRows(db, false) == KeptRows::Hold)
            fill.rows = m_kept.listing.rows;
        else if (fill.read == Read::Failed)
            forgetKeptRows();
        return fill;
    }
    const auto changes = db.changeCount();
    const KeptRows kept = wholeCollection ? keptRows(db) : KeptRows::None;
    if (kept == KeptRows::Hold || kept == KeptRows::Added) {
        if (kept == KeptRows::Added) {
            // Only the coins added since are read. The kept rows, when the
            // list shows them, are let go of there first, so that they grow
            // in place into the merged list.
            QVector<MainListModel::Row> shown = m_model->rows();
            const bool shownKept = shown.isSharedWith(m_kept.listing.rows);
            if (shownKept)
                shown = QVector<MainListModel::Row>();
            m_model->DeleteAllRows();
            if (!CollectionReader::readAddedInto(m_kept.listing, db, query, Module1::gCoinTypes, Module1::UseDollarSign,
                                                 m_kept.added->after)) {
                Fill fill = failedFill(db);
                // The rows shown before come back (the kept ones are as they were: a failed merge moves none).
                m_model->setRows(shownKept ? m_kept.listing.rows : std::move(shown));
                forgetKeptRows();
                return fill;
            }
            m_kept.added.reset();
            m_kept.changes = changes;
        }
        return Fill{Read::Done, m_kept.listing.rows, QString()}; // the texts are shared, not copied
    }
    if (wholeCollection)
        forgetKeptRows();
    // The rows shown stay until the new ones are all read: a read that
    // fails half way leaves them. A long list goes first instead, so that
    // a large collection is never held twice over (that would raise the
    // fill's peak memory by a whole list): after a failed read it is then
    // empty, and the message names the failure all the same.
    if (m_model->ListCount() > KeepShownWhileReadingRows)
        m_model->DeleteAllRows();
    auto listing = CollectionReader::readListing(db, query, Module1::gCoinTypes, Module1::UseDollarSign);
    if (!listing) {
        forgetKeptRows();
        return failedFill(db); // filled later when the database was in use
    }
    if (wholeCollection) {
        m_kept.valid = true;
        m_kept.file = db.databaseFile();
        m_kept.changes = changes;
        m_kept.dollarSign = Module1::UseDollarSign;
        m_kept.coinTypes = Module1::gCoinTypes;
        m_kept.listing = std::move(*listing);
        return Fill{Read::Done, m_kept.listing.rows, QString()};
    }
    return Fill{Read::Done, std::move(listing->rows), QString()};
}

MainList::Fill MainList::readWishList()
{
    CoinDatabase &db = coinDatabase("FillWishListList");
    const BoundedLockWait wait(db, CoinDatabase::FillWaitMs);
    const ListQuery query = ListQueries::forFilterRow(ListQueries::Table::WishList, filterRow(),
                                                      int(Module1::gCoinTypes.size()) - 1, m_groupCats);
    auto rows = ListReaders::readWishList(db, query, Module1::gCoinTypes);
    if (!rows)
        return failedFill(db); // the list keeps the rows it had
    return Fill{Read::Done, std::move(*rows), QString()};
}

MainList::Fill MainList::readSearches()
{
    CoinDatabase &db = coinDatabase("FillSearchList");
    const BoundedLockWait wait(db, CoinDatabase::FillWaitMs);
    auto rows = ListReaders::readSearches(db);
    if (!rows)
        return failedFill(db); // the list keeps the rows it had
    return Fill{Read::Done, std::move(*rows), QString()};
}

MainList::Fill MainList::readView(int view)
{
    switch (view) {
    case ViewType::Collection:
        return readCollection();
    case ViewType::WishList:
        return readWishList();
    case ViewType::Searches:
        return readSearches();
    default:
        return Fill{};
    }
}

void MainList::show(Fill &fill)
{
    if (!fill.rows)
        return;
    m_model->setRows(std::move(*fill.rows));
    m_shownFilterRow = filterRow();
}

bool MainList::fill(int view)
{
    return fillView(view).has_value();
}

std::optional<MainList::Read> MainList::fillView(int view)
{
    if (!mayChange())
        return std::nullopt;
    m_pendingView = 0;
    Fill fill = readView(view);
    show(fill);
    settle(fill);
    return fill.read;
}

bool MainList::filterChanged()
{
    if (view() != ViewType::Collection && view() != ViewType::WishList)
        return true;
    // A read that waits for another program's lock fills the new filter's
    // rows later; one that failed otherwise has been named, and the rows
    // shown are still the old filter's.
    const std::optional<Read> read = fillView(view());
    return read && *read != Read::Failed;
}

void MainList::switchTo(int view)
{
    if (view != ViewType::Collection && view != ViewType::WishList && view != ViewType::Searches)
        return;
    if (!mayChange())
        return;
    m_pendingView = 0;
    // The new view's rows are read before anything of the view shown
    // changes. While the database is in use, the kept rows of the whole
    // collection show at once; any other list waits with the switch until
    // it can be read. A read that failed otherwise leaves the view shown.
    Fill fill = readView(view);
    if (!fill.rows) {
        if (fill.read == Read::InUse)
            m_pendingView = view;
        settle(fill);
        return;
    }
    emit aboutToSwitch(view);
    setView(view);
    show(fill);
    emit switched(view);
    settle(fill);
}

void MainList::settle(Read read, const QString &failure)
{
    if (read != Read::InUse) {
        m_waiting = false;
        m_retry->stop();
        if (read == Read::Failed)
            Module1::ShowMessageBox(failure, MessageIcon::Stop);
        return;
    }
    m_retry->start();
    if (m_waiting)
        return; // told already
    m_waiting = true;
    const QString file = QDir::toNativeSeparators(coinDatabase("MainList").databaseFile());
    Module1::ShowMessageBox(Startup::problemMessage(file, Startup::DatabaseProblem::InUse), MessageIcon::Caution);
}

void MainList::checkInBackground()
{
    if (!m_waiting || !Module1::hasCoinDB())
        return;
    const QString file = coinDatabase("MainList").databaseFile();
    // A connection of its own, that waits for no lock: the window goes on
    // meanwhile, and the answer comes back as an event. A check that fails
    // (no memory left) counts as the database still in use: tried again.
    ParallelWork::runThen(
        this,
        [file] {
            CoinDatabase check(file);
            if (!check.connect(true, 0))
                return !SqlCode::isTransient(check.errorCode());
            return true;
        },
        [this](ParallelWork::Result<bool> free) { databaseChecked(free.ok() && free.value()); });
}

void MainList::databaseChecked(bool free)
{
    if (!m_waiting)
        return;
    if (!free) {
        m_retry->start();
        return;
    }
    if (!mayChange()) {
        m_retry->start(); // tried again once the list may change
        return;
    }
    if (m_pendingView != 0)
        switchTo(m_pendingView); // no message again: still waiting until it is read
    else
        fill(view());
}

// -------------------------------------------------------------- one coin

void MainList::updateCoinRow(const QString &rowId)
{
    CoinDatabase &db = coinDatabase("UpdateThisCoinRowID");
    const int row = rowOf(rowId);
    const qint64 hint = row < 0 ? 0 : m_model->rowAt(row).sqlRowid;
    std::optional<RecordSet> record;
    {
        const BoundedLockWait wait(db, CoinDatabase::FillWaitMs);
        record = CollectionReader::selectListedCoin(db, rowId, hint);
    }
    if (!record && failureOf(db) == Read::InUse) {
        settle(Read::InUse); // the rows stay; the list is filled once the database is free
        return;
    }
    if (row < 0 || !record || record->eof()) {
        fill(ViewType::Collection);
        return;
    }
    setCoinRow(row, *record);
}

void MainList::setCoinRow(int row, const RecordSet &record)
{
    MainListModel::Row values = CollectionReader::collectionRow(record, CollectionReader::CoinFields::of(record),
                                                                Module1::gCoinTypes, Module1::UseDollarSign);
    // The category is not among the columns read: it stays as listed.
    values.cells.set(MainListModel::Category, m_model->Cell(row, MainListModel::Category));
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
