/*
 * Decides, without touching the widgets, what the main list's commands do: which cells of each
 * view can be edited, the context menu's items, the command a menu text names, the database column
 * and text a cell edit writes, the summary and money texts, the raising of search counts and the
 * delete confirmation's texts.
 */
#include "listcommands/ListCommands.h"

#include "app/CoinColumns.h"
#include "app/Module1.h"
#include "app/Money.h"
#include "mainwindow/MainListModel.h"

#include <cmath>
#include <QLocale>

namespace ListCommands {

namespace {
// Only the flag decides, so a shown picture column makes every view behave as the collection
// below.
bool collectionWithPictures(const MenuState &s)
{
    return s.picturesShown;
}
} // namespace

QList<int> editableColumns(const MenuState &s)
{
    using Cell = MainListModel;
    // The pictures check comes first, so the collection's seven columns win whatever the view.
    if (collectionWithPictures(s) || s.view == ViewType::Collection)
        return {Cell::Year, Cell::Mint, Cell::Quantity, Cell::Grade, Cell::Cost, Cell::Value, Cell::Comments};
    if (s.view == ViewType::WishList)
        return {Cell::Year, Cell::Mint, Cell::Comments};
    return {Cell::Description, Cell::Searched, Cell::Found};
}

// Example: wish list, a row selected, Year clicked gives Edit Row, Edit Cell, Hide, separator,
// Move To Collection, separator, Delete.
QStringList contextMenuItems(const MenuState &s)
{
    if (!s.listEnabled)
        return {};
    // With no row selected, only the add item of the view is offered.
    if (!s.rowSelected)
        return {s.view == ViewType::Searches ? Item::AddNewSearch : Item::AddNewCoin};
    QStringList items{Item::EditRow};
    if (editableColumns(s).contains(s.clickedColumn))
        items << Item::EditCell;
    items << Item::Hide << Item::Separator;
    if (collectionWithPictures(s))
        items << Item::Delete << Item::Separator << Item::ViewFront << Item::ViewBack;
    else if (s.view == ViewType::WishList)
        items << Item::MoveToCollection << Item::Separator << Item::Delete;
    else
        items << Item::Delete;
    return items;
}

QString commandOf(const QString &itemText)
{
    // Checked in this order; the first text that matches runs.
    static const QStringList order{Item::EditCell,     Item::EditRow,    Item::Delete,
                                   Item::ViewFront,    Item::ViewBack,   Item::MoveToCollection,
                                   Item::AddNewSearch, Item::AddNewCoin, Item::Hide};
    for (const QString &command : order) {
        if (itemText.compare(command, Qt::CaseInsensitive) == 0)
            return command;
    }
    // No command matches: an empty string, which callers can treat as nothing to run.
    return QString();
}

// Gives an empty CellWrite when the view has no such editable column; for Cost and Value the text
// is stored after Money::withoutSigns.
CellWrite cellWrite(int view, int listColumn, const QString &cellText)
{
    namespace C = CoinColumns;
    using Cell = MainListModel;
    QString column;
    bool money = false;
    if (view == ViewType::Collection) {
        switch (listColumn) {
        case Cell::Year:
            column = C::Year;
            break;
        case Cell::Mint:
            column = C::Mint;
            break;
        case Cell::Quantity:
            column = C::Quantity;
            break;
        case Cell::Grade:
            column = C::Grade;
            break;
        case Cell::Cost:
            column = C::Cost;
            money = true;
            break;
        case Cell::Value:
            column = C::EstValue;
            money = true;
            break;
        case Cell::Comments:
            column = C::Comments;
            break;
        default:
            break;
        }
    } else if (view == ViewType::WishList) {
        switch (listColumn) {
        case Cell::Year:
            column = C::Year;
            break;
        case Cell::Mint:
            column = C::Mint;
            break;
        case Cell::Comments:
            column = C::Comments;
            break;
        default:
            break;
        }
    } else if (view == ViewType::Searches) {
        switch (listColumn) {
        case Cell::Description:
            column = C::Description;
            break;
        case Cell::Searched:
            column = C::Searched;
            break;
        case Cell::Found:
            column = C::Found;
            break;
        default:
            break;
        }
    }
    if (column.isEmpty())
        return {};
    return {column, money ? Money::withoutSigns(cellText) : cellText};
}

QString rowColorText(const QColor &color)
{
    return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
}

QString dollarText(double amount)
{
    QLocale c(QLocale::C);
    c.setNumberOptions(QLocale::DefaultNumberOptions); // C locale groups with ","
    const QString digits = c.toString(std::fabs(amount), 'f', 2);
    // The sign is taken from the rounded text, so -0.004 gives "$0.00" rather than "-$0.00", and
    // -12.5 gives "-$12.50".
    const bool negative = amount < 0 && digits != QStringLiteral("0.00");
    return (negative ? QStringLiteral("-$") : QStringLiteral("$")) + digits;
}

QString summaryText(const QList<SummaryRow> &rows)
{
    qint64 count = 0;
    double cost = 0;
    double value = 0;
    for (const SummaryRow &row : rows) {
        // Each quantity goes through Module1::Val and the running total is truncated at every
        // step: "2.7" then "3" give 2, then 5.
        const double sum = double(count) + Module1::Val(row.quantity);
        // Truncated toward zero; a sum beyond the 64-bit range stays at its edge.
        if (std::isfinite(sum) && std::fabs(sum) < 9.2e18)
            count = qint64(std::trunc(sum));
        cost += Money::amountOf(row.cost);
        value += Money::amountOf(row.value);
    }
    // Every line, the last one too, ends with a carriage return (character 13).
    const QChar cr(13);
    return QStringLiteral("Coin Count: ") + QString::number(count) + cr + QStringLiteral("Recorded cost: ") +
           dollarText(cost) + cr + QStringLiteral("Recorded value: ") + dollarText(value) + cr;
}

StoreResult increaseSearched(CoinDatabase &db, int coinType, qint64 amount)
{
    // Read and written under the write lock: no other program changes the
    // counts in between, and the change waits for the lock only once.
    std::optional<DatabaseTransaction> own;
    // Inside the caller's transaction nothing is opened or committed here; the caller's commit
    // decides.
    if (!db.inTransaction()) {
        own.emplace(db, true);
        if (!own->isActive())
            return CoinStore::failureOf(db);
    }
    auto rows = db.select(QStringLiteral("SELECT RowID, Searched FROM SearchStats WHERE CoinType = ?"), {coinType});
    QList<QPair<QString, FieldValues>> changes;
    if (rows) {
        for (; !rows->eof(); rows->moveNext()) {
            // Fractions are dropped and a count beyond the 64-bit range counts as 0: "12.9" raised
            // by 3 becomes "15".
            const double whole = std::trunc(Module1::Val(rows->field(1)));
            const qint64 before = std::fabs(whole) < 9.2e18 ? qint64(whole) : 0;
            changes.append({rows->field(0), {{CoinColumns::Searched, QString::number(before + amount)}}});
        }
    }
    if (!rows || rows->failed()) {
        StoreResult failed;
        failed.ok = false;
        failed.message = rows ? rows->errorMessage() : db.errorMessage();
        return failed;
    }
    // The result set is released before the rows are written.
    rows.reset();
    // No search row for this coin type: nothing is written or committed, and a default StoreResult
    // is returned.
    if (changes.isEmpty())
        return StoreResult();
    const StoreResult result = CoinStore(db).updateEach(CoinTables::SearchStats, changes);
    // Only a transaction opened here is committed, and only after every row was updated.
    if (result.ok && own && !own->commit())
        return CoinStore::failureOf(db);
    return result;
}

DeleteQuestion deleteSelectionQuestion(int view)
{
    // Searches get their own wording; every other view asks about coins.
    if (view == ViewType::Searches)
        return {QStringLiteral("Are you sure that you want to delete these searches?"),
                QStringLiteral("Delete Searches"), QStringLiteral("Keep Searches")};
    return {QStringLiteral("Are you sure that you want to delete these coins?"), QStringLiteral("Delete Coins"),
            QStringLiteral("Keep Coins")};
}

} // namespace ListCommands
