// The commands on the rows of the main list: the contextual menu, opening
// the editors, hiding, deleting, category, row colour, the coin summary and
// the searched-count increase.
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Errors.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "app/ViewType.h"
#include "dialogs/frmAddCoinWishList.h"
#include "dialogs/frmAddSearch.h"
#include "editor/CoinEntry.h"
#include "editor/CoinPictures.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"
#include "editor/PictureReads.h"
#include "listcommands/frmChangeType.h"
#include "listcommands/frmIncCoinSearch.h"
#include "listcommands/ListCommands.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"

#include <algorithm>
#include <optional>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

namespace {
// Reads a row for a command that opens a window on it, whole before the
// window shows: nothing when it cannot be read or is gone, the user told
// so after `lead` ("Error finding picture."), with the cause when the read
// failed.
std::optional<RecordSet> readForCommand(const QString &where, const QString &table, const QString &rowId,
                                        const QStringList &columns, const QString &lead)
{
    CoinDatabase &db = Module1::requireCoinDB(where);
    auto row = CoinStore(db).readRow(table, rowId, columns);
    if (!row)
        Module1::ShowMessageBox(lead + QLatin1Char('\n') + CoinStore::readFailureMessage(db), MessageIcon::Stop);
    else if (row->eof())
        Module1::ShowMessageBox(lead, MessageIcon::Stop);
    else
        return row;
    return std::nullopt;
}

// The in-place editor of one cell: Return, Enter, Tab or leaving it ends
// the edit, Escape drops it. The list's selected and current row stay the
// edited one however it ends.
class CellEditor : public QLineEdit {
public:
    // `done` stores (keep) or drops the text; false when a store was refused.
    CellEditor(ListBox1 *list, std::function<bool(bool keep, const QString &text)> done)
        : QLineEdit(list->viewport()), m_list(list), m_done(std::move(done))
    {
        setObjectName(QStringLiteral("ListBox1CellEditor"));
        connect(this, &QLineEdit::editingFinished, this, [this] { finish(true); });
    }
    // Ends the edit once: keep stores the text, otherwise it is dropped.
    // False when the store was refused.
    bool finish(bool keep)
    {
        if (m_finished)
            return true;
        m_finished = true;
        // The list takes the keyboard focus back before the editor hides:
        // a focused widget that hides hands the focus on as Tab does, and
        // in the list Tab moves the current cell, from the last column to
        // the next row, which would then be the row acted on.
        if (hasFocus())
            m_list->setFocus(Qt::OtherFocusReason);
        hide();
        deleteLater();
        return m_done(keep, text());
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape) {
            finish(false);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    // Tab and Shift+Tab end the edit on its cell.
    bool focusNextPrevChild(bool) override
    {
        finish(true);
        return true;
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Its own Cut/Copy/Paste menu takes the focus while it is up: the
        // edit goes on.
        if (m_menuUp)
            return;
        finish(true);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu *menu = createStandardContextMenu();
        if (!menu)
            return;
        menu->setObjectName(QStringLiteral("ListBox1CellEditorMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The focus stays with the editor while the menu is up, so leaving
        // the editor afterwards ends the edit as ever.
        connect(menu, &QMenu::aboutToHide, this, [this] { m_menuUp = false; });
        m_menuUp = true;
        menu->popup(event->globalPos());
        event->accept();
    }

private:
    ListBox1 *m_list;
    std::function<bool(bool, const QString &)> m_done;
    bool m_finished = false;
    bool m_menuUp = false; // its own menu is up
};

CoinStore store(const char *where)
{
    return CoinStore(Module1::requireCoinDB(QString::fromLatin1(where)));
}
} // namespace

void Window1::addListCommandHandlers()
{
    registerMenuHandler(QStringLiteral("mnuHideSelection"), [this] { return _mnuHideSelection_Action(); });
    registerMenuHandler(QStringLiteral("mnuUnhideAll"), [this] { return _mnuUnhideAll_Action(); });
    registerMenuHandler(QStringLiteral("mnuDeleteCoins"), [this] { return _mnuDeleteCoins_Action(); });
    registerMenuHandler(QStringLiteral("mnuChangeType"), [this] { return _mnuChangeType_Action(); });
    registerMenuHandler(QStringLiteral("mnuSelectionRowColor"), [this] { return _mnuSelectionRowColor_Action(); });
    registerMenuHandler(QStringLiteral("mnuCoinCount"), [this] { return _mnuCoinCount_Action(); });

    connect(BevelButton2, &QToolButton::clicked, this, [this] { BevelButton2_Action(); });
    connect(BevelButton3, &QToolButton::clicked, this, [this] { BevelButton3_Action(); });
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3_Action(); });
    connect(ListBox1, &ListBox1::cellClicked, this, [this](int row, int column) { ListBox1_CellClick(row, column); });
    connect(ListBox1, &QAbstractItemView::doubleClicked, this, [this] { ListBox1_DoubleClick(); });
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = ListBox1->indexAt(pos);
        if (index.isValid()) {
            // A right-click selects the clicked row first, unless it is
            // already part of the selection.
            if (!ListBox1->Selected(index.row()))
                ListBox1->SetListIndex(index.row());
            ListBox1_CellClick(index.row(), index.column());
        }
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("ListBox1ContextMenu"));
        if (!ListBox1_ConstructContextualMenu(menu))
            return;
        if (QAction *chosen = menu.exec(ListBox1->viewport()->mapToGlobal(pos)))
            ListBox1_ContextualMenuAction(chosen->text());
    });
}

// ------------------------------------------------------- contextual menu

bool Window1::ListBox1_CellClick(int row, int column)
{
    clickedRow = row;
    clickedColumn = column;
    return false;
}

ListCommands::MenuState Window1::contextMenuState() const
{
    ListCommands::MenuState s;
    s.listEnabled = ListBox1->isEnabled();
    s.view = Module1::gViewType;
    s.rowSelected = ListBox1->ListIndex() >= 0;
    s.picturesShown = CheckBox1->isVisibleTo(this) && CheckBox1->isChecked();
    s.clickedColumn = clickedColumn;
    return s;
}

bool Window1::ListBox1_ConstructContextualMenu(QMenu &menu)
{
    const QStringList items = ListCommands::contextMenuItems(contextMenuState());
    for (const QString &text : items) {
        if (text == ListCommands::Item::Separator)
            menu.addSeparator();
        else
            menu.addAction(text);
    }
    return !items.isEmpty();
}

bool Window1::ListBox1_ContextualMenuAction(const QString &itemText)
{
    namespace Item = ListCommands::Item;
    const QString command = ListCommands::commandOf(itemText);
    if (command == Item::EditCell) {
        beginCellEdit(clickedRow, clickedColumn);
    } else if (command == Item::EditRow) {
        Timer3->start();
    } else if (command == Item::Delete) {
        deleteSelectedRow();
    } else if (command == Item::ViewFront) {
        viewSelectedPicture(true);
    } else if (command == Item::ViewBack) {
        viewSelectedPicture(false);
    } else if (command == Item::MoveToCollection) {
        moveSelectedToCollection();
    } else if (command == Item::AddNewSearch || command == Item::AddNewCoin) {
        Module1::AddEditMode = EditMode::Add;
        HandelBevelButton2Push();
    } else if (command == Item::Hide) {
        const int row = ListBox1->ListIndex();
        if (row >= 0) {
            ListBox1->RemoveRow(row);
            DidHide = true;
        }
    }
    return false;
}

void Window1::beginCellEdit(int row, int column, const std::optional<QString> &typed)
{
    if (row < 0 || row >= ListBox1->ListCount() || column < 0 || column >= MainListModel::ColumnCount)
        return; // the clicked row has gone since (hidden or refilled)
    const QString rowId = ListBox1->CellTag(row, 0);
    const QString oldText = ListBox1->Cell(row, column);
    const QModelIndex index = ListBox1->model()->index(row, column);
    ListBox1->scrollTo(index);
    auto *editor = new CellEditor(ListBox1, [this, rowId, column, oldText](bool keep, const QString &text) {
        // The row is found again by its key: the list may have changed meanwhile.
        const int at = RowID2RowIndex(rowId);
        if (!keep || at < 0 || text == oldText)
            return true;
        ListBox1->SetCell(at, column, text);
        return storeCell(at, column, oldText);
    });
    editor->setGeometry(ListBox1->visualRect(index));
    editor->setText(typed.value_or(oldText));
    editor->selectAll();
    editor->show();
    editor->setFocus();
}

bool Window1::endCellEdit()
{
    bool stored = true;
    for (CellEditor *editor : ListBox1->viewport()->findChildren<CellEditor *>(QString(), Qt::FindDirectChildrenOnly))
        stored = editor->finish(true) && stored;
    return stored;
}

bool Window1::cellEditOpen() const
{
    // A save refused under another program's lock opened a new editor with
    // what was typed (the finished ones are hidden until they go).
    const auto open = ListBox1->viewport()->findChildren<CellEditor *>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(open.cbegin(), open.cend(), [](const CellEditor *editor) { return !editor->isHidden(); });
}

void Window1::ListBox1_CellAction(int row, int column, const QString &oldText)
{
    storeCell(row, column, oldText);
}

bool Window1::storeCell(int row, int column, const QString &oldText)
{
    const QString rowId = ListBox1->CellTag(row, 0);
    Module1::EditRowID = rowId;
    const ListCommands::CellWrite write =
        ListCommands::cellWrite(Module1::gViewType, column, ListBox1->Cell(row, column));
    if (write.column.isEmpty())
        return true;
    const StoreResult r =
        store("Edit Cell").update(CoinTables::forView(Module1::gViewType), rowId, {{write.column, write.value}});
    if (!r.ok) {
        // The list shows what is stored.
        const QString typed = ListBox1->Cell(row, column);
        ListBox1->SetCell(row, column, oldText);
        if (r.notFound)
            Module1::ShowMessageBox(QStringLiteral("This row is no longer stored; the change was not saved."),
                                    MessageIcon::Stop);
        else // the database's refusal
            Prompts::instance().plainMessageBox(r.messageAfter(QStringLiteral("The change was not saved: ")));
        // Another program held the file: what was typed waits in the
        // editor for another try (Escape drops it).
        if (r.inUse) {
            beginCellEdit(row, column, typed);
            return false;
        }
    }
    if (Module1::gViewType == ViewType::Collection)
        m_list->coinChanged(rowId);
    return r.ok;
}

void Window1::refillCurrentView()
{
    m_list->fill(m_list->view());
}

void Window1::switchToCurrentView()
{
    m_list->switchTo(Module1::gViewType);
}

QStringList Window1::selectedRowIds() const
{
    QStringList ids;
    const QList<int> rows = ListBox1->SelectedRows();
    ids.reserve(rows.size());
    for (int row : rows)
        ids << ListBox1->CellTag(row, 0);
    return ids;
}

void Window1::deleteSelectedRow()
{
    const QString table = CoinTables::forView(Module1::gViewType);
    const int row = ListBox1->ListIndex();
    if (table.isEmpty() || row < 0)
        return;
    const int nameCell =
        Module1::gViewType == ViewType::Searches ? int(MainListModel::Description) : int(MainListModel::Category);
    const QString name = ListBox1->Cell(row, nameCell);
    ConfirmRequest request;
    request.icon = MessageIcon::Question;
    request.actionText = QStringLiteral("Delete ") + name;
    request.cancelText = QStringLiteral("Keep ") + name;
    request.message =
        Module1::gViewType == ViewType::Searches
            ? QStringLiteral("Are you sure that you want to delete this search: ") + name + QStringLiteral("?")
            : QStringLiteral("Are you sure that you want to delete this ") + name + QStringLiteral("?");
    if (Prompts::instance().confirm(request) != ConfirmResult::Action)
        return;
    Module1::EditRowID = ListBox1->CellTag(row, 0);
    const StoreResult r = store("Delete").remove(table, {Module1::EditRowID});
    if (!r.ok)
        Module1::ShowMessageBox(r.messageAfter(QStringLiteral("The row could not be deleted: ")), MessageIcon::Stop);
    if (!r.inUse) // else nothing changed: the list stays as it is
        refillCurrentView();
}

void Window1::viewSelectedPicture(bool front)
{
    const int row = ListBox1->ListIndex();
    if (row < 0)
        return;
    const QString flag = front ? CoinColumns::PhotoFront : CoinColumns::PhotoBack;
    const QString big = front ? CoinColumns::pBigFront : CoinColumns::pBigBack;
    const QString rowId = ListBox1->CellTag(row, 0);
    QString shown;
    {
        // Only whether the coin has the picture: the picture itself (which
        // may take hundreds of megabytes) is read with the viewer open, off
        // this thread.
        const auto coin = readForCommand(QStringLiteral("View Picture"), CoinTables::Coins, rowId, {flag},
                                         PictureReads::FindingFailed);
        if (!coin)
            return;
        shown = coin->field(flag);
    }
    if (shown != QLatin1String("1"))
        return;
    // The viewer reads the bytes in memory: no temporary file is written.
    frmBigShow::ShowStoredPicture(Module1::requireCoinDB(QStringLiteral("View Picture")).databaseFile(), rowId, big);
}

void Window1::moveSelectedToCollection()
{
    const int row = ListBox1->ListIndex();
    if (row < 0 || Module1::gViewType != ViewType::WishList)
        return;
    const QString name = ListBox1->Cell(row, MainListModel::Category);
    ConfirmRequest request;
    request.icon = MessageIcon::Question;
    request.actionText = QStringLiteral("Move to Collection List");
    request.cancelText = QStringLiteral("Keep in Wish List");
    request.message =
        QStringLiteral("Are you sure that you want to move this ") + name + QStringLiteral(" to the Collection List?");
    if (Prompts::instance().confirm(request) != ConfirmResult::Action)
        return;
    Module1::EditRowID = ListBox1->CellTag(row, 0);
    Module1::AddEditMode = EditMode::Move;
    {
        // Read whole before the editor opens; the read ends here, so no
        // lock is held while the editor is open.
        const auto entry =
            readForCommand(QStringLiteral("Move to Collection"), CoinTables::WishList, Module1::EditRowID,
                           {CoinColumns::CatIndex, CoinColumns::Year, CoinColumns::Mint, CoinColumns::Comments},
                           QStringLiteral("Error finding coin to move."));
        if (!entry)
            return;
        const double category = Module1::Val(entry->field(CoinColumns::CatIndex)) - 1;
        // The fields go over as they are stored, whatever characters they hold.
        Module1::MoveEntry = {int(qBound(-1.0, category, 1.0e6)), entry->field(CoinColumns::Year),
                              entry->field(CoinColumns::Mint), entry->field(CoinColumns::Comments)};
    }
    const QString wishRow = Module1::EditRowID;
    ChoseCollection();
    const bool stored = frmAddCoin::ShowModal();
    ChoseWishList();
    // The wish-list entry goes only once its coin is in the collection.
    if (stored) {
        const StoreResult r = store("Move to Collection").remove(CoinTables::WishList, {wishRow});
        if (!r.ok)
            Module1::ShowMessageBox(QStringLiteral("The coin was added to the collection, but its wish-list entry "
                                                   "could not be removed: ") +
                                        r.message,
                                    MessageIcon::Stop);
        FillWishListList();
    }
}

// ------------------------------------------------------- opening the editors

void Window1::HandelBevelButton2Push()
{
    switch (Module1::gViewType) {
    case ViewType::Collection:
        frmAddCoin::ShowModal();
        break;
    case ViewType::WishList:
        frmAddCoinWishList::instance()->ShowModal();
        break;
    case ViewType::Searches:
        frmAddSearch::instance()->ShowModal();
        break;
    default:
        break;
    }
}

void Window1::BevelButton2_Action()
{
    Module1::AddEditMode = EditMode::Add;
    HandelBevelButton2Push();
}

void Window1::ListBox1_DoubleClick()
{
    // The collection and the wish list open their editor; the search
    // statistics open theirs through Edit Row only.
    if (Module1::gViewType != ViewType::Collection && Module1::gViewType != ViewType::WishList)
        return;
    const int row = ListBox1->ListIndex();
    if (row < 0)
        return; // nothing selected: nothing to open
    Module1::EditRowID = ListBox1->CellTag(row, 0);
    Module1::AddEditMode = EditMode::Edit;
    HandelBevelButton2Push();
}

void Window1::Timer3_Action()
{
    const int row = ListBox1->ListIndex();
    if (row < 0) {
        Module1::ShowMessageBox(QStringLiteral("Error doing row edit."), MessageIcon::Note);
        return;
    }
    Module1::EditRowID = ListBox1->CellTag(row, 0);
    Module1::AddEditMode = EditMode::Edit;
    ListBox1->setEnabled(false);
    // The list is enabled again however the editor ends, an editor that
    // could not open among them.
    const auto enableList = qScopeGuard([this] { ListBox1->setEnabled(true); });
    try {
        HandelBevelButton2Push();
    } catch (const PlatformError &) {
        ListBox1->setEnabled(true);
        Module1::ShowMessageBox(QStringLiteral("Error doing row edit."), MessageIcon::Note);
    }
}

// ------------------------------------------------------- menu commands

bool Window1::_mnuHideSelection_Action()
{
    const QList<int> rows = ListBox1->SelectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        ListBox1->RemoveRow(*it);
    if (!rows.isEmpty())
        DidHide = true;
    return false;
}

bool Window1::_mnuUnhideAll_Action()
{
    DidHide = false;
    switchToCurrentView();
    return false;
}

bool Window1::_mnuDeleteCoins_Action()
{
    const QString table = CoinTables::forView(Module1::gViewType);
    if (table.isEmpty())
        return false;
    const ListCommands::DeleteQuestion question = ListCommands::deleteSelectionQuestion(Module1::gViewType);
    ConfirmRequest request;
    request.icon = MessageIcon::Caution;
    request.message = question.message;
    request.explanation = QStringLiteral("This function cannot be undone.");
    request.actionText = question.actionText;
    request.cancelText = question.cancelText;
    if (Prompts::instance().confirm(request) != ConfirmResult::Action)
        return false;
    const StoreResult r = store("Delete Coins").remove(table, selectedRowIds());
    if (!r.ok)
        Module1::ShowMessageBox(r.messageAfter(QStringLiteral("Nothing was deleted: ")), MessageIcon::Stop);
    if (!r.inUse) // else nothing changed: the list stays as it is, selection and all
        switchToCurrentView();
    return false;
}

bool Window1::_mnuChangeType_Action()
{
    const QString table = CoinTables::forView(Module1::gViewType);
    if (Module1::gViewType != ViewType::Collection && Module1::gViewType != ViewType::WishList)
        return false;
    ConfirmRequest request;
    request.icon = MessageIcon::Caution;
    request.message = QStringLiteral("Are you sure that you want to change these coin types?");
    request.actionText = QStringLiteral("Change Coin Type");
    request.cancelText = QStringLiteral("Keep Coin Type");
    if (Prompts::instance().confirm(request) != ConfirmResult::Action)
        return false;
    frmChangeType dialog(table, selectedRowIds(), this);
    if (dialog.exec() == QDialog::Accepted)
        switchToCurrentView();
    return false;
}

bool Window1::_mnuSelectionRowColor_Action()
{
    if (Module1::gViewType != ViewType::Collection)
        return true;
    const std::optional<QColor> color = Prompts::instance().pickColor(QStringLiteral("Select Row Color"), Qt::black);
    if (!color || !color->isValid())
        return true;
    const QStringList ids = selectedRowIds();
    if (!ids.isEmpty()) {
        const StoreResult r =
            store("Set Selection Row Color")
                .updateMany(CoinTables::Coins, ids, {{CoinColumns::rowColor, ListCommands::rowColorText(*color)}});
        if (!r.ok)
            Module1::ShowMessageBox(r.messageAfter(QStringLiteral("The row colour could not be set: ")),
                                    MessageIcon::Stop);
        if (r.inUse)
            return true; // nothing changed: the list stays as it is
    }
    HandleListFilter();
    return true;
}

bool Window1::_mnuCoinCount_Action()
{
    QList<ListCommands::SummaryRow> rows;
    const int n = ListBox1->ListCount();
    rows.reserve(n);
    for (int i = 0; i < n; ++i)
        rows.append({ListBox1->Cell(i, MainListModel::Quantity), ListBox1->Cell(i, MainListModel::Cost),
                     ListBox1->Cell(i, MainListModel::Value)});
    Module1::ShowMessageBox(ListCommands::summaryText(rows), MessageIcon::Note);
    return true;
}

void Window1::BevelButton3_Action()
{
    // The dialog stores the change itself, so that a refusal for a lock
    // leaves the amount on screen for another try.
    frmIncCoinSearch dialog(this);
    if (dialog.exec() == QDialog::Accepted) // stored, or refused for a cause other than a lock
        FillSearchList();
}
