#pragma once
#include "app/ViewType.h"
#include "mainwindow/MainList.h"
#include "toolkit/MenuHandlers.h"

#include <functional>
#include <memory>
#include <optional>
#include <QList>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QToolButton;
class BusyWheel;
class ListBox1;
class QIODevice;
struct ListSnapshot;
class ThumbnailCache;
class ThumbnailScheduler;
class ListPainting;
class ListThumbnails;
class Toolbar1;
namespace ListCommands {
struct MenuState;
}

// The main window: shows the collection, the wish list or the search
// statistics of the open coin database, filtered by category or group.
class Window1 : public QMainWindow {
    Q_OBJECT
public:
    // The one main window, made (and opened) on first use.
    static Window1 *instance();
    // Whether the main window has been made (asking does not make it).
    static bool exists();
    // Drops the shared window (for tests).
    static void destroyInstance();
    // Hands the main window to the application shell (the program's start).
    static void attachToApp();

    // Controls.
    ::ListBox1 *ListBox1 = nullptr;
    QComboBox *PopupMenu1 = nullptr;
    QLabel *StaticText1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QToolButton *BevelButton1 = nullptr; // Chart
    QToolButton *BevelButton2 = nullptr; // Add Coin(s) / Add Search
    QToolButton *BevelButton3 = nullptr; // Update Searched Values
    BusyWheel *ProgressWheel1 = nullptr;
    Toolbar1 *Toolbar11 = nullptr;
    QTimer *Timer3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

    // Properties.
    QList<int> Grid1ColumnWidths = QList<int>(9, 0);
    bool DidHide = false;
    int clickedRow = 0;
    int clickedColumn = 0;
    QList<int> Grid1ColumnWidthPixels = QList<int>(9, 0);

    // Opening: the database chosen is opened and its collection shown.
    void OpenDB();
    void CompactDatabase();

    // The list's state: its view, filter, fills and kept rows.
    MainList *mainList() const { return m_list; }

    // The list's fills, look-ups and views (MainList decides).
    void HandleListFilter() { m_list->fill(ViewType::Collection); }
    void FillWishListList() { m_list->fill(ViewType::WishList); }
    void FillSearchList() { m_list->fill(ViewType::Searches); }
    void UpdateThisCoinRowID(const QString &rowId) { m_list->updateCoinRow(rowId); }
    int RowID2RowIndex(const QString &rowId) const { return m_list->rowOf(rowId); }
    int RowID2PhotoIndex(const QString &rowId) const;
    void ChoseCollection() { m_list->switchTo(ViewType::Collection); }
    void ChoseWishList() { m_list->switchTo(ViewType::WishList); }
    void ChoseSearchStats() { m_list->switchTo(ViewType::Searches); }

    // Thumbnails: the cache of the collection's pictures and the scheduler
    // of their loaders (wired to the list by ListThumbnails).
    ThumbnailCache &myPicts();
    ThumbnailScheduler *thumbnails() const { return m_thumbs; }

    // Menus: each command's handler is found by the item's name.
    // Runs the handler registered for the name; false when there is none.
    bool invokeMenuHandler(const QString &name);
    QStringList menuHandlerNames() const { return m_menuHandlers.names(); }
    void Event_EnableMenuItems();
    QAction *menuItem(const QString &name) const;

    // The XML file of the collection: chosen, read and stored.
    void OpenCoinDBXML();
    // The list as shown: its rows, its view and its columns' widths.
    ListSnapshot listSnapshot() const;
    // After the preferences' save the window shows the new names,
    // groupings, row colour and money format at once.
    void ShowSavedPreferences(bool filterChanged);

    // The list's events (listcommands/Window1_ListCommands.cpp): a cell
    // clicked, the contextual menu built and chosen from, a double click,
    // an edited cell stored (a refused change puts oldText back, and one
    // refused by another program's lock opens the editor again on it).
    bool ListBox1_CellClick(int row, int column);
    bool ListBox1_ConstructContextualMenu(QMenu &menu);
    bool ListBox1_ContextualMenuAction(const QString &itemText);
    void ListBox1_DoubleClick();
    void ListBox1_CellAction(int row, int column, const QString &oldText);
    // The RowIDs of the selected rows, top to bottom.
    QStringList selectedRowIds() const;

    // The window offers no menu of its bars: nothing hides the toolbar.
    QMenu *createPopupMenu() override { return nullptr; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Window1();
    ~Window1() override;
    void CreateControls();
    void Event_Open();
    void Event_Close();
    void ListBox1_Open();
    void layoutControls();
    void checkViewItem(const QString &name);
    // What every view switch sets before it fills the list.
    void beginViewSwitch(int view);
    // Sets the collection's width expressions on the list; while "Show
    // Pictures" is off the picture columns stay hidden whatever they give.
    void setCollectionWidths(const QString &expressions);
    // Stores the collection's widths as the list shows them.
    void storeCollectionWidths();
    // What every view switch sets once the list is filled.
    void endViewSwitch(int view);
    void FillCatList();
    void PopupMenu1_Change();
    void ListHeadings();
    void CheckBox1_Action();

    // Menus.
    void AddMenuHandlers();
    // Registers (or replaces) the handler of a menu-item name.
    void registerMenuHandler(const QString &name, std::function<bool()> handler);
    bool _mnuViewCollection_Action();
    bool _mnuViewWishList_Action();
    bool _mnuViewSearch_Action();
    bool _mnuAbout_Action();
    bool _mnuHelp_Action();
    bool _mnuNewOpenCoinDB_Action();
    bool _mnuBackup_Action();
    bool _mnuDefaultColumnWIdths_Action();
    void Toolbar11_Action(QAction *item);

    // Import and export (exchange/Window1_Exchange.cpp, Window1_Import.cpp).
    void addExchangeHandlers();
    bool _mnuExport_Action();
    bool _mnuExportHTML_Action();
    bool _mnuExportText_Action();
    bool _mnuExportDBasXML_Action();
    void ImportCoinDBXML(QIODevice &file);
    void addImportHandlers();
    bool _mnuImportCoins_Action();
    // Charts (charts/Window1_Charts.cpp): the Search Chart command and the
    // Chart button show the chart window; leaving the search statistics
    // closes it.
    void addChartHandlers();
    bool _mnuSearchChart_Action();
    void BevelButton1_Action();
    void showSearchChart();
    void closeSearchChart();
    // Preferences (preferences/Window1_Preferences.cpp).
    void addPreferencesHandlers();
    bool _mnuPrefs_Action();
    // Printing (printing/Window1_Printing.cpp): the shown list and the blank
    // coin form, through the page-setup and print dialogs.
    void addPrintingHandlers();
    bool _mnuPrintList_Action();
    bool _mnuPrintBlank_Action();
    void PrintCollectionList();

    // The list commands (listcommands/Window1_ListCommands.cpp): the
    // contextual menu, opening the editors, hiding, deleting, category, row
    // colour, the coin summary and the searched-count increase.
    void addListCommandHandlers();
    ListCommands::MenuState contextMenuState() const;
    // Opens the in-place editor on a cell, holding `typed` when given (what
    // the user typed before, kept for another try), else the cell's text;
    // ending it writes the cell.
    void beginCellEdit(int row, int column, const std::optional<QString> &typed = std::nullopt);
    // Ends an open cell edit as leaving the cell does: the text is stored
    // on the coin it was typed for (before the list is filled or switched,
    // or the window closes). False when a save was refused: the user has
    // been told, and under another program's lock what was typed waits in
    // an editor on its cell again.
    bool endCellEdit();
    // Whether an in-place editor is open.
    bool cellEditOpen() const;
    // Stores the edited cell's text on its row's record; false when that
    // was refused (the user told, the list showing what is stored).
    bool storeCell(int row, int column, const QString &oldText);
    void HandelBevelButton2Push();
    void BevelButton2_Action();
    void BevelButton3_Action();
    void Timer3_Action();
    bool _mnuHideSelection_Action();
    bool _mnuUnhideAll_Action();
    bool _mnuDeleteCoins_Action();
    bool _mnuChangeType_Action();
    bool _mnuSelectionRowColor_Action();
    bool _mnuCoinCount_Action();
    // Fills the list of the view again from the database (hidden rows
    // come back; DidHide stays as it is).
    void refillCurrentView();
    // Sets up the current view again and fills it (clears DidHide).
    void switchToCurrentView();
    void deleteSelectedRow();
    void viewSelectedPicture(bool front);
    void moveSelectedToCollection();

    MenuHandlers m_menuHandlers;
    ListThumbnails *m_thumbWiring = nullptr;
    ThumbnailScheduler *m_thumbs = nullptr;
    std::unique_ptr<ListPainting> m_painting;
    MainList *m_list = nullptr;
    QWidget *m_content = nullptr;
};
