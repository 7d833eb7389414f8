/*
 * Builds and runs the application's single main window, which shows the open coin database as a
 * list in one of three views: collection, wish list or search statistics. The first call to
 * instance() makes the window, lays out its controls, wires them to the list state held by
 * MainList, reads the stored settings and opens the database. MainList does the fills and view
 * switches; it signals aboutToSwitch and switched, and this window sets its title, buttons,
 * headings and menu checkmarks around each fill. Menu items reach their handlers by object name
 * through a name-to-handler table, and menu enabling is recomputed whenever a menu opens or the
 * selection changes. Closing stores pictures, column widths and placement, but only after any open
 * cell edit has been stored.
 */
#include "mainwindow/Window1.h"

#include "app/App.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/frmAbout.h"
#include "app/frmCreateDB.h"
#include "app/HelpFile.h"
#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "app/Prompts.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/DatabaseUpkeep.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/ListColumns.h"
#include "mainwindow/ListFormats.h"
#include "mainwindow/ListPainting.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/ListThumbnails.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/MenuEnabling.h"
#include "mainwindow/RowPainter.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Toolbar1.h"
#include "mainwindow/WindowSettings.h"
#include "toolkit/SharedDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {
// The one shared window. instance() sets it and the destructor clears it, so exists() never makes
// a window.
Window1 *g_window = nullptr;

// The content area's size at design time. layoutControls places each control at its design
// coordinates and moves or stretches it by how far the content differs from this size.
const int DesignWidth = 775;
const int DesignHeight = 523;

// How a control keeps its distance to the window's edges when it is resized.
enum Follows { Left = 1, Top = 2, Right = 4, Bottom = 8 };

// A null picture gives an empty icon, so buttons whose picture is missing show no icon.
QIcon iconOf(const QImage &picture)
{
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

// The picture with its pure white made transparent, as a button icon.
QIcon transparentIconOf(const QImage &picture)
{
    // The null check keeps a missing picture from reaching Module1::Transparent.
    return picture.isNull() ? QIcon() : iconOf(Module1::Transparent(picture));
}
} // namespace

// ------------------------------------------------------------ the instance

Window1::Window1()
{
    setObjectName(QStringLiteral("Window1"));
    // Controls come first: ListBox1_Open needs the list and Show Pictures for its headings, and
    // AddMenuHandlers needs the list's selection to compute enabling.
    CreateControls();
    ListBox1_Open();
    AddMenuHandlers();
}

Window1::~Window1()
{
    // Only the shared window releases the shared pointer and the dialogs' parent. Any other
    // Window1 being destroyed leaves both alone.
    if (g_window == this) {
        g_window = nullptr;
        SharedDialogs::setMainWindow(nullptr);
    }
}

Window1 *Window1::instance()
{
    // g_window is set before Event_Open runs, so any call to instance() made while the window
    // opens gets this window and does not build a second one.
    if (!g_window) {
        g_window = new Window1();
        SharedDialogs::setMainWindow(g_window); // the dialogs open over it
        g_window->Event_Open();
    }
    return g_window;
}

bool Window1::exists()
{
    return g_window != nullptr;
}

void Window1::attachToApp()
{
    // The shell gets four hooks: one makes and returns the window on demand, one asks whether it
    // exists without making it, one opens the database in it, and one destroys it.
    App::setMainWindow({[]() -> QWidget * { return instance(); }, &Window1::exists, [] { instance()->OpenDB(); },
                        &Window1::destroyInstance});
}

void Window1::destroyInstance()
{
    // Deleting a null pointer does nothing, so calling this when no window exists, or calling it
    // twice, is harmless.
    delete g_window; // its destructor lets go of the instance
}

// ---------------------------------------------------------------- controls

void Window1::CreateControls()
{
    setMenuBar(MenuBar1::instance());
    setWindowTitle(QStringLiteral("Tallomint - Collection"));
    setMinimumSize(350, 150);
    setMaximumSize(32000, 32000);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    setCentralWidget(m_content);

    ListBox1 = new ::ListBox1(m_content);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // This is the starting row height. ListHeadings and Show Pictures later set the height that
    // each view actually uses.
    ListBox1->SetDefaultRowHeight(66);
    QFont listFont = ListBox1->font();
    listFont.setPixelSize(11);
    ListBox1->setFont(listFont);

    PopupMenu1 = new QComboBox(m_content);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QFont twelve = PopupMenu1->font();
    twelve.setPixelSize(12);
    PopupMenu1->setFont(twelve);
    PopupMenu1->setMaxVisibleItems(30);
    // qOverload picks the int signal, so PopupMenu1_Change fires on every index change, including
    // ones made in code that no QSignalBlocker stops.
    connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, &Window1::PopupMenu1_Change);

    StaticText1 = new QLabel(QStringLiteral("Category:"), m_content);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setFont(twelve);

    CheckBox1 = new QCheckBox(QStringLiteral("Show Pictures"), m_content);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFont(twelve);
    CheckBox1->setChecked(true);
    connect(CheckBox1, &QCheckBox::toggled, this, &Window1::CheckBox1_Action);

    // The buttons take no focus, so a click on one leaves the focus, and any open cell edit, with
    // the list.
    auto makeButton = [this](const char *name, const QString &caption, const QImage &icon) {
        auto *button = new QToolButton(m_content);
        button->setObjectName(QString::fromLatin1(name));
        button->setIcon(iconOf(icon));
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    BevelButton1 = makeButton("BevelButton1", QStringLiteral("Chart"), ProjectPictures::chartbutton16());
    BevelButton1->setVisible(false);
    BevelButton2 = makeButton("BevelButton2", QStringLiteral("Add Coin(s)"), ProjectPictures::Coinbutton16());
    BevelButton3 =
        makeButton("BevelButton3", QStringLiteral("Update Searched Values"), ProjectPictures::AddCoinbutton16());
    BevelButton3->setVisible(false);

    // The thumbnail wiring gets a function that reads Show Pictures each time it asks, not a copy
    // of the box's state.
    m_thumbWiring = new ListThumbnails(
        ListBox1, [this] { return CheckBox1->isChecked(); }, this);
    m_thumbs = m_thumbWiring->scheduler();
    m_painting = std::make_unique<ListPainting>(ListBox1->listModel(), m_thumbs);
    // The list paints its cells through these hooks, and both forward to ListPainting, which reads
    // the same model and thumbnail scheduler.
    ListBox1->cellBackgroundPaint = [this](QPainter &g, const QRect &r, int row, int col) {
        return m_painting->cellBackground(g, r, row, col);
    };
    ListBox1->cellTextPaint = [this](QPainter &g, const QRect &r, int row, int col) {
        return m_painting->cellText(g, r, row, col);
    };
    m_list = new MainList(ListBox1->listModel(), this);
    m_list->setThumbnails(m_thumbs);
    // MainList reads the category box's current row whenever it needs the filter, so the box must
    // already hold the row that is wanted when a fill starts.
    m_list->setFilterRowSource([this] { return PopupMenu1->currentIndex(); });
    // The list changes once an open edit is stored, or dropped for a cause
    // other than a lock.
    m_list->setChangeGate([this] {
        // endCellEdit either stores the open edit or reopens it after another program's lock
        // refused it. The gate allows the change only when no editor is left open afterwards.
        endCellEdit();
        return !cellEditOpen();
    });
    // These two signals bracket every view switch. beginViewSwitch runs before the fill and
    // endViewSwitch runs after it.
    connect(m_list, &MainList::aboutToSwitch, this, &Window1::beginViewSwitch);
    connect(m_list, &MainList::switched, this, &Window1::endViewSwitch);

    ProgressWheel1 = new BusyWheel(m_content);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    m_thumbWiring->setBusyWheel(ProgressWheel1);

    Toolbar11 = new Toolbar1(this);
    Toolbar11->setObjectName(QStringLiteral("Toolbar11"));
    addToolBar(Qt::TopToolBarArea, Toolbar11);
    // The toolbar stays: no switch or menu hides it.
    Toolbar11->toggleViewAction()->setEnabled(false);
    Toolbar11->toggleViewAction()->setVisible(false);
    connect(Toolbar11, &Toolbar1::itemPressed, this, &Window1::Toolbar11_Action);

    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    // This is a 1 ms single-shot timer. It fires once each time it is started, and it is not
    // started here.
    Timer3->setInterval(1);
    Timer3->setSingleShot(true);

    ProgressBar1 = new QProgressBar(m_content);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    // Every selection change refreshes the menu items, because their enabling depends on the
    // selected row.
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Event_EnableMenuItems(); });

    // The design size is that of the content; the toolbar and menu bar come on top.
    resize(DesignWidth, DesignHeight + menuBar()->sizeHint().height() + Toolbar11->sizeHint().height());
    layoutControls();
    // The window is centred on the primary screen's available area. Without a screen it stays
    // where Qt put it.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
}

void Window1::layoutControls()
{
    // Resize events can arrive before CreateControls has made the content widget.
    if (!m_content)
        return;
    // For example, content 875 by 600 gives dw 100 and dh 77. ListBox1 becomes 861 by 522,
    // CheckBox1 moves to x 755, and BevelButton2 moves to y 568.
    const int dw = m_content->width() - DesignWidth;
    const int dh = m_content->height() - DesignHeight;
    auto place = [dw, dh](QWidget *w, int x, int y, int width, int height, int follows) {
        if (!w)
            return;
        // A control tied to both edges stretches, one tied only to the right or bottom moves, and
        // one tied only to the left or top keeps its place and size.
        if ((follows & Left) && (follows & Right))
            width += dw;
        else if (follows & Right)
            x += dw;
        if ((follows & Top) && (follows & Bottom))
            height += dh;
        else if (follows & Bottom)
            y += dh;
        // Sizes are clamped at 0 because the window may be smaller than the design. Near the 350
        // minimum width, for example, dw is about -425, and ProgressBar1's width of 360 + dw would
        // be negative.
        w->setGeometry(x, y, qMax(0, width), qMax(0, height));
    };
    place(ListBox1, 7, 34, 761, 445, Left | Top | Right | Bottom);
    place(PopupMenu1, 77, 5, 161, 20, Left | Top);
    place(StaticText1, 7, 5, 65, 20, Left | Top);
    place(CheckBox1, 655, 5, 113, 20, Right | Top);
    place(BevelButton1, 699, 4, 69, 25, Right | Top);
    place(BevelButton2, 645, 491, 123, 25, Right | Bottom);
    place(BevelButton3, 438, 491, 195, 25, Right | Bottom);
    place(ProgressWheel1, 248, 7, 16, 16, Left | Top);
    place(ProgressBar1, 283, 5, 360, 20, Left | Top | Right);
}

void Window1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutControls();
}

QAction *Window1::menuItem(const QString &name) const
{
    return MenuBar1::instance()->item(name);
}

void Window1::checkViewItem(const QString &name)
{
    // The three view items act like radio items: only the named item is checked, and an item the
    // menu bar lacks is skipped.
    for (const char *item : {"mnuViewCollection", "mnuViewWishList", "mnuViewSearch"}) {
        if (QAction *action = menuItem(QString::fromLatin1(item)))
            action->setChecked(name == QLatin1String(item));
    }
}

// ------------------------------------------------------- opening, closing

void Window1::ListBox1_Open()
{
    ListHeadings(); // the list starts on the collection
}

void Window1::Event_Open()
{
    // Show Pictures is set before the database opens, so the first collection fill already uses
    // the stored choice. If the choice changes, the toggled signal also applies its column widths.
    const WindowSettings settings(Module1::myINI.get());
    CheckBox1->setChecked(settings.picturesShown());

    // When the flag is set, the database is not opened here. The shell's hook from attachToApp
    // calls OpenDB.
    if (!Module1::isOpeningFromAppOpen)
        OpenDB();

    // The placement is checked against 1024 by 768 when no primary screen is reported.
    const QRect screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    // WindowSettings turns the stored placement, the current geometry, the screen and the maximum
    // size into the geometry to use.
    setGeometry(settings.placed(geometry(), screen, maximumSize()));
    layoutControls();

    // The stored collection widths are applied last. setCollectionWidths keeps the picture columns
    // at 0 while Show Pictures is off.
    setCollectionWidths(settings.collectionWidths());
}

void Window1::closeEvent(QCloseEvent *event)
{
    // An open edit is stored first; when that is refused, the user has been
    // told, and the window stays (with what was typed, under a lock).
    if (!endCellEdit()) {
        // Ignoring the event keeps the window open and skips Event_Close, so no settings are
        // stored for a close that did not happen.
        event->ignore();
        return;
    }
    Event_Close();
    QMainWindow::closeEvent(event);
}

void Window1::Event_Close()
{
    WindowSettings settings(Module1::myINI.get());
    settings.storePicturesShown(CheckBox1->isChecked());
    // Widths are stored only from the collection view, so the columns of another view never
    // overwrite the collection's stored widths.
    if (Module1::gViewType == ViewType::Collection)
        storeCollectionWidths();
    settings.storePlace(geometry());
}

void Window1::OpenDB()
{
    // A missing database object and a failed connection give the same message and an empty list.
    if (!Module1::CoinDB || !Module1::CoinDB->connect()) {
        Module1::ShowMessageBox(QStringLiteral("Error opening Coin Database."), MessageIcon::Stop);
        // No list may go on showing rows of a database that is not open.
        ListBox1->DeleteAllRows();
        return;
    }
    // The thumbnails and the list are told about the new file before the schema check, so a failed
    // check still leaves them on the current database.
    m_thumbs->openDatabase(Module1::CoinDB->databaseFile());
    m_list->databaseOpened();
    QString failure;
    if (!Module1::Check4NeededTables(&failure)) {
        // Left as it was, and not read on its old schema: named once.
        Module1::ShowMessageBox(QStringLiteral("The coin database could not be brought up to date: ") + failure,
                                MessageIcon::Stop);
        ListBox1->DeleteAllRows();
        return;
    }
    App::GetCoinTypesDB();
    FillCatList();
    {
        // The blocker keeps PopupMenu1_Change from filling the list for index 0 before
        // ChoseCollection does its own fill below.
        const QSignalBlocker blocker(PopupMenu1);
        PopupMenu1->setCurrentIndex(0);
    }
    // Every opening shows the new database's collection, whatever view was
    // shown; no row of the database before stays, also when the collection
    // cannot be read.
    ListBox1->DeleteAllRows();
    ChoseCollection(); // also gives the add button its transparent coin icon
    BevelButton3->setIcon(transparentIconOf(ProjectPictures::AddCoinbutton16()));
}

void Window1::CompactDatabase()
{
    ConfirmRequest request;
    request.icon = MessageIcon::Question;
    request.message =
        QStringLiteral("Compacting a large database may take a long time. Do you wish to compact the database now?");
    request.actionText = QStringLiteral("Compact Database");
    request.cancelText = QStringLiteral("Cancel");
    // Every answer other than the action button, including a dismissed prompt, leaves the database
    // uncompacted.
    if (Prompts::instance().confirm(request) != ConfirmResult::Action)
        return;
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("CompactDatabase"));
    QString failure;
    if (!DatabaseUpkeep::compact(db, &failure)) {
        // Nothing changed: the list stays as it is.
        Prompts::instance().messageBox(failure, MessageIcon::Stop);
        return;
    }
    // The list is told only after compaction has succeeded.
    m_list->databaseCompacted();
    Prompts::instance().plainMessageBox(QStringLiteral("Compacting Complete."));
}

// ------------------------------------------------- filter and list queries

void Window1::FillCatList()
{
    // Clearing and refilling the box fire no filter changes. Index -1 leaves no row chosen until
    // the caller picks one, as OpenDB does with row 0.
    const QSignalBlocker blocker(PopupMenu1);
    PopupMenu1->clear();
    PopupMenu1->addItems(m_list->loadFilterRows());
    PopupMenu1->setCurrentIndex(-1);
}

void Window1::PopupMenu1_Change()
{
    // The box is put back silently, so this handler does not run again for the restored index.
    if (!m_list->filterChanged()) {
        // An edit that could not be stored is still open, or the new
        // filter's rows could not be read: the list keeps its rows, and the
        // box the filter they were read with.
        const QSignalBlocker blocker(PopupMenu1);
        PopupMenu1->setCurrentIndex(m_list->shownFilterRow());
    }
}

int Window1::RowID2PhotoIndex(const QString &rowId) const
{
    return m_thumbs->myPicts.indexOf(rowId);
}

ThumbnailCache &Window1::myPicts()
{
    return m_thumbs->myPicts;
}

// ------------------------------------------------------------------ views

void Window1::beginViewSwitch(int view)
{
    // Widths the user dragged in the collection come back with it.
    if (Module1::gViewType == ViewType::Collection && view != ViewType::Collection)
        storeCollectionWidths();
    const bool collection = view == ViewType::Collection;
    const bool searches = view == ViewType::Searches;
    // Any view that is neither the collection nor the searches is treated as the wish list.
    const QString viewItem = collection ? QStringLiteral("mnuViewCollection")
                             : searches ? QStringLiteral("mnuViewSearch")
                                        : QStringLiteral("mnuViewWishList");
    // The search chart is closed only when the switch leaves the search statistics.
    if (!searches)
        closeSearchChart();
    // A switch refills the list, so no rows stay hidden afterwards, and the Unhide menu state must
    // not claim otherwise.
    DidHide = false;
    ListBox1->ClearSortHeading();
    checkViewItem(viewItem);
    setWindowTitle(collection ? QStringLiteral("Tallomint - Collection")
                   : searches ? QStringLiteral("Tallomint - Searches")
                              : QStringLiteral("Tallomint - Wish List"));
    CheckBox1->setVisible(collection);
    BevelButton1->setVisible(searches);
    // The add button shows a search icon in the search statistics and a coin icon elsewhere, each
    // with its white made transparent.
    BevelButton2->setIcon(transparentIconOf(searches ? ProjectPictures::search16b() : ProjectPictures::Coinbutton16()));
    BevelButton3->setVisible(searches);
    // The wish list is hidden while it fills. endViewSwitch shows it again and turns on multiple
    // selection.
    if (view == ViewType::WishList)
        ListBox1->setVisible(false);
}

void Window1::endViewSwitch(int view)
{
    // ListHeadings takes the view from Module1::gViewType, not from the view argument.
    ListHeadings();
    if (view == ViewType::WishList) {
        ListBox1->setVisible(true);
        ListBox1->SetMultipleSelection(true);
    }
    Event_EnableMenuItems();
}

void Window1::ListHeadings()
{
    // The list stays hidden while its headings, widths and alignment change, and is shown again at
    // the end.
    ListBox1->setVisible(false);
    const int view = Module1::gViewType;
    // When ListColumns::of gives no columns for the view, only the money columns' alignment is
    // reset to left, and headings and widths stay as they were.
    const std::optional<ListColumns> columns =
        ListColumns::of(view, CheckBox1->isChecked(), WindowSettings(Module1::myINI.get()).collectionWidths());
    if (columns) {
        // The category filter applies to the collection and the wish list but not to the search
        // statistics.
        const bool filter = view != ViewType::Searches;
        StaticText1->setEnabled(filter);
        PopupMenu1->setEnabled(filter);
        BevelButton2->setText(filter ? QStringLiteral("Add Coin(s)") : QStringLiteral("Add Search"));
        ListBox1->SetColumnsResizable(columns->resizable);
        for (const auto &heading : columns->headings)
            ListBox1->SetHeading(heading.first, heading.second);
        // The collection's picture columns follow Show Pictures, whatever
        // widths were kept for them.
        ListBox1->SetColumnWidths(columns->widths);
        ListBox1->SetColumnAlignment(MainListModel::Cost, columns->moneyAlignment);
        ListBox1->SetColumnAlignment(MainListModel::Value, columns->moneyAlignment);
        if (!columns->pictureWidth.isEmpty()) {
            ListBox1->SetColumnWidth(MainListModel::FrontPicture, columns->pictureWidth);
            ListBox1->SetColumnWidth(MainListModel::BackPicture, columns->pictureWidth);
        }
        ListBox1->SetDefaultRowHeight(columns->rowHeight);
    } else {
        ListBox1->SetColumnAlignment(MainListModel::Cost, Qt::AlignLeft | Qt::AlignVCenter);
        ListBox1->SetColumnAlignment(MainListModel::Value, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ListBox1->setVisible(true);
    // Showing the list again gives it the focus back, which must not select
    // a row the user did not choose.
    ListBox1->clearSelection();
}

// For example, expressions that give the picture columns widths still leave them at 0 while Show
// Pictures is off.
void Window1::setCollectionWidths(const QString &expressions)
{
    ListBox1->SetColumnWidths(expressions);
    if (!CheckBox1->isChecked()) {
        ListBox1->SetColumnWidth(MainListModel::FrontPicture, QStringLiteral("0"));
        ListBox1->SetColumnWidth(MainListModel::BackPicture, QStringLiteral("0"));
    }
}

void Window1::storeCollectionWidths()
{
    // The widths are stored as the list reports them now, which includes any widths the user has
    // dragged.
    WindowSettings(Module1::myINI.get()).storeCollectionWidths(ListBox1->ColumnWidths());
}

void Window1::CheckBox1_Action()
{
    const bool on = CheckBox1->isChecked();
    // A width of 0 hides both picture columns, and the row height changes to fit the pictures or
    // plain text.
    const QString width = on ? ListColumns::PictureWidth : QStringLiteral("0");
    ListBox1->SetColumnWidth(MainListModel::FrontPicture, width);
    ListBox1->SetColumnWidth(MainListModel::BackPicture, width);
    ListBox1->SetDefaultRowHeight(on ? ListColumns::PictureRowHeight : ListColumns::TextRowHeight);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// ------------------------------------------------------------------ menus

void Window1::registerMenuHandler(const QString &name, std::function<bool()> handler)
{
    // Registering a name that is already in the table replaces its handler.
    m_menuHandlers.add(name, std::move(handler));
}

bool Window1::invokeMenuHandler(const QString &name)
{
    return m_menuHandlers.invoke(name);
}

void Window1::AddMenuHandlers()
{
    registerMenuHandler(QStringLiteral("mnuViewCollection"), [this] { return _mnuViewCollection_Action(); });
    registerMenuHandler(QStringLiteral("mnuViewWishList"), [this] { return _mnuViewWishList_Action(); });
    registerMenuHandler(QStringLiteral("mnuAbout"), [this] { return _mnuAbout_Action(); });
    registerMenuHandler(QStringLiteral("mnuBackup"), [this] { return _mnuBackup_Action(); });
    registerMenuHandler(QStringLiteral("mnuViewSearch"), [this] { return _mnuViewSearch_Action(); });
    registerMenuHandler(QStringLiteral("mnuHelp"), [this] { return _mnuHelp_Action(); });
    registerMenuHandler(QStringLiteral("mnuNewOpenCoinDB"), [this] { return _mnuNewOpenCoinDB_Action(); });
    // Handlers are keyed by the menu items' object names, so this spelling must stay exactly as
    // the item has it.
    registerMenuHandler(QStringLiteral("mnuDefaultColumnWIdths"), [this] { return _mnuDefaultColumnWIdths_Action(); });
    addPrintingHandlers();
    addExchangeHandlers();
    addChartHandlers();
    addPreferencesHandlers();
    addListCommandHandlers();
    addImportHandlers();

    MenuBar1 *bar = MenuBar1::instance();
    // Every leaf item triggers the handler registered under its object name. Submenus, separators
    // and FileQuit are skipped, and an item with no handler does nothing, because
    // invokeMenuHandler returns false for it.
    for (QAction *action : bar->allItems()) {
        const QString name = action->objectName();
        if (action->menu() || action->isSeparator() || name == QLatin1String("FileQuit"))
            continue;
        connect(action, &QAction::triggered, this, [this, name] { invokeMenuHandler(name); });
    }
    // Enabling is recomputed just before any menu opens, so each item reflects the current view
    // and selection.
    for (QMenu *menu : bar->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &Window1::Event_EnableMenuItems);
}

void Window1::Event_EnableMenuItems()
{
    // Enabling depends only on the view, the selected row index and whether rows have been hidden.
    const MenuEnabling state = MenuEnabling::compute(Module1::gViewType, ListBox1->ListIndex(), DidHide);
    for (auto it = state.items.cbegin(); it != state.items.cend(); ++it)
        if (QAction *action = menuItem(it.key()))
            action->setEnabled(it.value());
    // An empty delete text leaves the item's current caption in place.
    if (!state.deleteText.isEmpty())
        if (QAction *action = menuItem(QStringLiteral("mnuDeleteCoins")))
            action->setText(state.deleteText);
}

// --------------------------------------------------------------- commands

bool Window1::_mnuViewCollection_Action()
{
    ChoseCollection();
    return false;
}

bool Window1::_mnuViewWishList_Action()
{
    ChoseWishList();
    return false;
}

bool Window1::_mnuViewSearch_Action()
{
    ChoseSearchStats();
    return false;
}

void Window1::Toolbar11_Action(QAction *item)
{
    // ToolItem4, the separator, matches no name and does nothing, as does any other name.
    if (!item)
        return;
    const QString name = item->objectName();
    if (name.compare(QLatin1String("ToolItem1"), Qt::CaseInsensitive) == 0)
        ChoseCollection();
    else if (name.compare(QLatin1String("ToolItem2"), Qt::CaseInsensitive) == 0)
        ChoseWishList();
    else if (name.compare(QLatin1String("ToolItem3"), Qt::CaseInsensitive) == 0)
        ChoseSearchStats();
}

bool Window1::_mnuAbout_Action()
{
    // The About box is modal; this returns only after it closes.
    frmAbout about(this);
    about.exec();
    return false;
}

bool Window1::_mnuHelp_Action()
{
    const QString file = HelpFile::find();
    // An empty or missing path from HelpFile::find gives the error and opens nothing.
    if (!QFileInfo(file).isFile()) {
        Module1::ShowMessageBox(QStringLiteral("Unable to locate help files."), MessageIcon::Stop);
        return false;
    }
    // The opener answers later; the window goes on meanwhile.
    Prompts::instance().openUrl(QUrl::fromLocalFile(file), [file](bool opened) {
        if (!opened)
            Module1::ShowMessageBox(HelpFile::openFailedMessage(file), MessageIcon::Caution);
    });
    return false;
}

bool Window1::_mnuNewOpenCoinDB_Action()
{
    // The main window is hidden while the modal chooser is open.
    setVisible(false);
    frmCreateDB chooser;
    chooser.exec();
    if (chooser.quitChosen()) {
        // The program is ending without closing the window: its state is
        // saved here, as its close would. The window stays hidden.
        Event_Close();
        return true;
    }
    setVisible(true);
    // The current database is closed before OpenDB reconnects, so the list never stays on the
    // previous connection.
    if (Module1::CoinDB)
        Module1::CoinDB->close();
    OpenDB();
    return true;
}

bool Window1::_mnuBackup_Action()
{
    // The caller's name is passed to requireCoinDB.
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("_mnuBackup_Action"));
    const QString target = Prompts::instance().saveFile(DatabaseUpkeep::backupFileName(QDate::currentDate()),
                                                        FileTypes::RDB()->displayName);
    // An empty path means the save dialog was cancelled, so no backup is made and no message is
    // shown.
    if (target.isEmpty())
        return false;
    const CoinDatabase::BackupResult r = db.backupTo(target);
    Module1::ShowMessageBox(r.ok ? QStringLiteral("Backup Complete.") : r.message,
                            r.ok ? MessageIcon::Note : MessageIcon::Stop);
    return false;
}

bool Window1::_mnuDefaultColumnWIdths_Action()
{
    // The defaults are stored before they are applied, so closing or reopening the window keeps
    // them.
    WindowSettings(Module1::myINI.get()).storeCollectionWidths(ListColumns::DefaultCollectionWidths);
    setCollectionWidths(ListColumns::DefaultCollectionWidths);
    return true;
}
