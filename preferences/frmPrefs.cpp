/*
 * Builds and runs the modal preferences dialog: a Display page for the alternate row colour, the
 * dollar option and the database tools, a Categories page for renaming categories, and a Groupings
 * page for naming groups and ticking their categories. Event_Open copies the current globals into
 * the controls and into the working copies m_categories and m_groups; the page buttons change
 * those copies, and the list widgets mirror them row for row. Save and Close puts the colour, the
 * option and the dirty names and groups into PreferenceValues for PreferencesStore::save, and
 * closes only when that succeeded. Changes the code itself makes are made with signals blocked, so
 * they don't set off the handlers meant for the user.
 */
#include "preferences/frmPrefs.h"

#include "app/Module1.h"
#include "app/Prompts.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/ListThumbnails.h"
#include "mainwindow/Window1.h"
#include "preferences/PreferencesStore.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextOption>
#include <QUrl>

namespace {

// The captions also choose the action: StaticText4_ContextualMenuAction compares the chosen text
// with them, ignoring case.
const QString OpenLocationItem = QStringLiteral("Open Database Location");
const QString CompactItem = QStringLiteral("Compact Database");
const QString ClearThumbnailsItem = QStringLiteral("Clear Thumbnails");

// The tab panel's place in the window.
const QRect TabPanelPlace(20, 14, 343, 250);

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off a button never becomes the default when it gets focus, so Return goes
    // only to the button made default.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ------------------------------------------------------- the location label

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    g.setFont(font());
    // The pen follows the enabled state, so a disabled label draws in the disabled text colour.
    g.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    // A long path with no spaces still wraps, broken anywhere when no word boundary fits.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    g.drawText(QRectF(contentsRect()), text(), option);
}

// ------------------------------------------------------------ the dialog

frmPrefs::frmPrefs(QWidget *parent) : LoadedDialog(parent)
{
    setObjectName(QStringLiteral("frmPrefs"));
    setWindowTitle(QStringLiteral("Preferences"));
    // Only a title and a close button: no minimize, maximize or help buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QWidget *content = DialogFrame::build(this, 383, 317);
    const QFont text = DialogFrame::textFont();

    TabPanel1 = new QTabWidget(content);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    TabPanel1->setFont(text);
    TabPanel1->setGeometry(TabPanelPlace);
    auto *display = new QWidget;
    display->setObjectName(QStringLiteral("Display"));
    auto *categories = new QWidget;
    categories->setObjectName(QStringLiteral("Categories"));
    auto *groupings = new QWidget;
    groupings->setObjectName(QStringLiteral("Groupings"));
    TabPanel1->addTab(display, QStringLiteral("Display"));
    TabPanel1->addTab(categories, QStringLiteral("Categories"));
    TabPanel1->addTab(groupings, QStringLiteral("Groupings"));
    // The controls of the pages are placed by their window positions; a
    // page starts below the tabs, inside the panel's frame.
    const QPoint page = TabPanelPlace.topLeft() + QPoint(1, TabPanel1->tabBar()->sizeHint().height() + 1);
    auto place = [page](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(left - page.x(), top - page.y(), width, height);
    };

    // Display.
    GroupBox1 = new QGroupBox(display);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(text);
    place(GroupBox1, 40, 53, 302, 111);
    // Children of the group box are placed relative to the box, so its window position is taken
    // off theirs.
    const QPoint box(40, 53); // the group box's window position
    StaticText1 = DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Alternate Grid Color:"), 49 - box.x(),
                                     65 - box.y(), 122, 28);
    Rectangle1 = new ColorSwatch(GroupBox1);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    Rectangle1->setGeometry(186 - box.x(), 72 - box.y(), 143, 13);
    // A click on the swatch opens the colour picker.
    Rectangle1->clicked = [this] { Rectangle1_MouseUp(); };
    PushButton3 = button(GroupBox1, "PushButton3", QStringLiteral("Default"));
    PushButton3->setGeometry(257 - box.x(), 97 - box.y(), 72, 22);
    CheckBox1 = new QCheckBox(QStringLiteral("Include $ on Cost and Value fields"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setFont(text);
    CheckBox1->setGeometry(52 - box.x(), 131 - box.y(), 277, 20);

    StaticText4 = new WrappingLabel(QStringLiteral("DB Location:"), display);
    StaticText4->setObjectName(QStringLiteral("StaticText4"));
    StaticText4->setFont(text);
    place(StaticText4, 40, 176, 302, 76);
    // A right-click sends customContextMenuRequested, which is connected to showLocationMenu.
    StaticText4->setContextMenuPolicy(Qt::CustomContextMenu);
    StaticText4->setToolTip(QStringLiteral("Right-click for the database tools"));

    // Categories.
    ListBox1 = new QListWidget(categories);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setFont(text);
    // One selected row at a time, so Update renames exactly one category.
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(ListBox1, 40, 61, 302, 129);
    EditField1 = new QLineEdit(categories);
    EditField1->setObjectName(QStringLiteral("EditField1"));
    EditField1->setFont(text);
    place(EditField1, 40, 194, 302, 22);
    PushButton4 = button(categories, "PushButton4", QStringLiteral("Update"));
    place(PushButton4, 262, 228, 80, 22);
    // Update stays off until a row is selected.
    PushButton4->setEnabled(false);
    PushButton5 = button(categories, "PushButton5", QStringLiteral("Default"));
    place(PushButton5, 40, 228, 80, 22);

    // Groupings.
    StaticText2 = DialogFrame::label(groupings, "StaticText2", QStringLiteral("Groups:"), 0, 0, 66, 20);
    // The label is made at the page's corner, then moved to its window position.
    place(StaticText2, 31, 52, 66, 20);
    PopupMenu1 = new QComboBox(groupings);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(text);
    place(PopupMenu1, 101, 52, 130, 20);
    PushButton6 = button(groupings, "PushButton6", QStringLiteral("Delete Group"));
    place(PushButton6, 243, 51, 107, 22);
    PushButton6->setEnabled(false);
    StaticText3 = DialogFrame::label(groupings, "StaticText3", QStringLiteral("New Group:"), 0, 0, 66, 20);
    // Wide enough for its text in this font, up to the field beside it.
    place(StaticText3, 31, 80, qBound(66, StaticText3->sizeHint().width(), 70), 20);
    EditField2 = new QLineEdit(groupings);
    EditField2->setObjectName(QStringLiteral("EditField2"));
    EditField2->setFont(text);
    place(EditField2, 101, 80, 130, 22);
    // The filter sees each key press in the field before the field handles it.
    EditField2->installEventFilter(this);
    PushButton7 = button(groupings, "PushButton7", QStringLiteral("Add Group"));
    place(PushButton7, 243, 79, 107, 22);
    PushButton7->setEnabled(false);
    ListBox2 = new QListWidget(groupings);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    ListBox2->setFont(text);
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(ListBox2, 31, 112, 319, 113);
    // The category ticks stay off until a group is chosen.
    ListBox2->setEnabled(false);
    PushButton8 = button(groupings, "PushButton8", QStringLiteral("Update"));
    place(PushButton8, 280, 233, 70, 22);
    PushButton8->setEnabled(false);

    // Below the pages. Return presses "Save and Close"; "Delete Group" is
    // never pressed by a key that was meant for the dialog.
    PushButton1 = button(content, "PushButton1", QStringLiteral("Save and Close"));
    PushButton1->setGeometry(243, 279, 120, 22);
    PushButton1->setDefault(true);
    PushButton2 = button(content, "PushButton2", QStringLiteral("&Cancel"));
    PushButton2->setGeometry(20, 279, 69, 22);
    ProgressWheel1 = new BusyWheel(content);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    ProgressWheel1->setGeometry(183, 281, 16, 16);
    ProgressWheel1->setVisible(false);

    connect(PushButton1, &QPushButton::clicked, this, &frmPrefs::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmPrefs::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &frmPrefs::PushButton3_Action);
    connect(PushButton4, &QPushButton::clicked, this, &frmPrefs::PushButton4_Action);
    connect(PushButton5, &QPushButton::clicked, this, &frmPrefs::PushButton5_Action);
    connect(PushButton6, &QPushButton::clicked, this, &frmPrefs::PushButton6_Action);
    connect(PushButton7, &QPushButton::clicked, this, &frmPrefs::PushButton7_Action);
    connect(PushButton8, &QPushButton::clicked, this, &frmPrefs::PushButton8_Action);
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &frmPrefs::ListBox1_Change);
    // Fired by the user's choice only; the code changes the index with the combo box's signals
    // blocked and calls PopupMenu1_Change itself.
    connect(PopupMenu1, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { PopupMenu1_Change(); });
    // A click anywhere on a row enables Update, whether or not a tick changed.
    connect(ListBox2, &QListWidget::itemClicked, this, [this] { ListBox2_CellClick(); });
    // A box ticked with the keyboard can be stored as well (changes the
    // program makes are made with the list's signals blocked).
    connect(ListBox2, &QListWidget::itemChanged, this, [this] { PushButton8->setEnabled(true); });
    connect(EditField2, &QLineEdit::textChanged, this, &frmPrefs::EditField2_TextChange);
    connect(StaticText4, &QWidget::customContextMenuRequested, this, &frmPrefs::showLocationMenu);

    // The tab order runs from the pages to Cancel and then to Save and Close.
    setTabOrder(TabPanel1, PushButton2);
    setTabOrder(PushButton2, PushButton1);
    // Fitting runs last, once every control and its text exist.
    TextFit::fit(this);
}

// ---------------------------------------------------------------- opening

void frmPrefs::Event_Open()
{
    Rectangle1->setColor(Module1::AltGridColor);
    CheckBox1->setChecked(Module1::UseDollarSign);

    // mid(1) drops the empty entry 0, so row r is category r + 1.
    m_categories.names = Module1::gCoinTypes.mid(1);
    m_categories.CatDirty = false;
    {
        // The blockers keep the added rows and the new tick boxes from firing the selection and
        // itemChanged handlers, which would enable Update.
        const QSignalBlocker b1(ListBox1);
        const QSignalBlocker b2(ListBox2);
        ListBox1->addItems(m_categories.names);
        ListBox2->addItems(m_categories.names);
        ListBox2_Open();
    }
    // poplist2 follows the fill, since choosing a group ticks rows of ListBox2.
    poplist2();

    const QString file =
        Module1::hasCoinDB() ? Module1::requireCoinDB(QStringLiteral("frmPrefs")).databaseFile() : QString();
    // With no database file the label is left empty, the "DB Location:" caption included.
    StaticText4->setText(file.isEmpty() ? QString() : QStringLiteral("DB Location: ") + QDir::toNativeSeparators(file));
    TabPanel1->setCurrentIndex(0);
}

void frmPrefs::ListBox2_Open()
{
    for (int r = 0; r < ListBox2->count(); ++r) {
        QListWidgetItem *item = ListBox2->item(r);
        // Every row becomes a tick box and starts unticked; a group's ticks are set when it is
        // chosen.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void frmPrefs::poplist2()
{
    // Reset first, so a failed read or a missing database leaves no groups of an earlier opening.
    m_groups = GroupingEdits();
    if (Module1::hasCoinDB()) {
        QString failure;
        const std::optional<GroupingEdits> stored =
            GroupingEdits::read(Module1::requireCoinDB(QStringLiteral("frmPrefs.poplist2")), &failure);
        // Groupings that could not be read open no dialog: its save would
        // replace the stored ones with what it shows.
        setLoadFailed(!stored);
        if (stored)
            m_groups = *stored;
        else
            Module1::ShowMessageBox(failure, MessageIcon::Stop);
    }
    const QSignalBlocker blocker(PopupMenu1);
    PopupMenu1->clear();
    PopupMenu1->addItems(m_groups.names);
    // Index -1 chooses no group; the blocker keeps PopupMenu1_Change from enabling Delete Group
    // and the ticks.
    PopupMenu1->setCurrentIndex(-1);
}

// ---------------------------------------------------------------- display

void frmPrefs::Rectangle1_MouseUp()
{
    const std::optional<QColor> picked =
        Prompts::instance().pickColor(QStringLiteral("Select a Color"), Rectangle1->color());
    // A cancelled or invalid pick leaves the colour as it was.
    if (picked && picked->isValid())
        Rectangle1->setColor(picked->toRgb());
}

void frmPrefs::PushButton3_Action()
{
    Rectangle1->setColor(Module1::DefaultAltGridColor);
}

void frmPrefs::showLocationMenu(const QPoint &at)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("locationMenu"));
    StaticText4_ConstructContextualMenu(&menu);
    // exec returns only after the menu closes; a null action means it was dismissed.
    if (QAction *chosen = menu.exec(StaticText4->mapToGlobal(at)))
        StaticText4_ContextualMenuAction(chosen->text());
}

void frmPrefs::StaticText4_ConstructContextualMenu(QMenu *menu)
{
    for (const QString &item : {OpenLocationItem, CompactItem, ClearThumbnailsItem})
        menu->addAction(item);
}

void frmPrefs::StaticText4_ContextualMenuAction(const QString &itemText)
{
    if (itemText.compare(OpenLocationItem, Qt::CaseInsensitive) == 0)
        OpenDatabaseLocation();
    else if (itemText.compare(CompactItem, Qt::CaseInsensitive) == 0)
        Window1::instance()->CompactDatabase();
    else if (itemText.compare(ClearThumbnailsItem, Qt::CaseInsensitive) == 0)
        Module1::ClearPictureThumbnails();
}

QString frmPrefs::folderOpenFailedMessage(const QString &folder)
{
    return QStringLiteral("The database's folder could not be opened: no program to show it was found. "
                          "It is the folder \"%1\"; open it in a file browser.")
        .arg(QDir::toNativeSeparators(folder));
}

void frmPrefs::OpenDatabaseLocation()
{
    // Without a database file there is no folder to show.
    if (!Module1::hasCoinDB())
        return;
    const QString file = Module1::requireCoinDB(QStringLiteral("frmPrefs.OpenDatabaseLocation")).databaseFile();
    if (file.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    if (folder.isEmpty())
        return;
    // The opener answers later, perhaps after this dialog has closed: the
    // answer holds nothing of the dialog.
    Prompts::instance().openUrl(QUrl::fromLocalFile(folder), [folder](bool opened) {
        if (!opened)
            Module1::ShowMessageBox(folderOpenFailedMessage(folder), MessageIcon::Caution);
    });
}

// ------------------------------------------------------------- categories

void frmPrefs::ListBox1_Change()
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    if (selected.isEmpty()) {
        // No row to rename: "Update" waits for the next selection.
        PushButton4->setEnabled(false);
        return;
    }
    // The edit field gets the selected name to change.
    EditField1->setText(selected.first()->text());
    PushButton4->setEnabled(true);
}

void frmPrefs::PushButton4_Action()
{
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    // -1 when no row is selected, which rename refuses.
    const int row = selected.isEmpty() ? -1 : ListBox1->row(selected.first());
    const QString typed = EditField1->text();
    if (!m_categories.rename(row, typed))
        return;
    // The list row changes only after rename accepted the text, so the list and names stay alike.
    ListBox1->item(row)->setText(typed);
    EditField1->clear();
    PushButton4->setEnabled(false);
}

void frmPrefs::PushButton5_Action()
{
    m_categories.reset();
    // The list is rebuilt whole from the built-in names.
    ListBox1->clear();
    ListBox1->addItems(m_categories.names);
}

// -------------------------------------------------------------- groupings

void frmPrefs::selectGroup(int row)
{
    {
        // Blocked so that PopupMenu1_Change runs exactly once, by the call below, even when the
        // index did not change.
        const QSignalBlocker blocker(PopupMenu1);
        PopupMenu1->setCurrentIndex(row);
    }
    PopupMenu1_Change();
}

void frmPrefs::PopupMenu1_Change()
{
    PushButton6->setEnabled(true);
    // Update waits for the user to change a tick of this group.
    PushButton8->setEnabled(false);
    ListBox2->setEnabled(true);
    // Blocked so that unticking and ticking fire no itemChanged, which would enable Update.
    const QSignalBlocker blocker(ListBox2);
    for (int r = 0; r < ListBox2->count(); ++r)
        ListBox2->item(r)->setCheckState(Qt::Unchecked);
    const int row = PopupMenu1->currentIndex();
    // With no group chosen, e.g. index -1 after a delete, every box stays unticked.
    if (row < 0 || row >= m_groups.tempGroups.size())
        return;
    // tickedRows is bounded by the list's length, so a stored row past the last category is
    // skipped.
    for (int r : PreferenceRules::tickedRows(m_groups.tempGroups.at(row), ListBox2->count()))
        ListBox2->item(r)->setCheckState(Qt::Checked);
}

void frmPrefs::ListBox2_CellClick()
{
    PushButton8->setEnabled(true);
}

void frmPrefs::EditField2_KeyDown()
{
    // Any key press enables Add; the text-change handler then turns it off again for a blank text,
    // and add() refuses a blank name in any case.
    PushButton7->setEnabled(true);
}

void frmPrefs::EditField2_TextChange()
{
    PushButton7->setEnabled(!PreferenceRules::isBlank(EditField2->text()));
}

bool frmPrefs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EditField2 && event->type() == QEvent::KeyPress)
        EditField2_KeyDown();
    // The base result is returned, so the key press still reaches the field.
    return QDialog::eventFilter(watched, event);
}

void frmPrefs::PushButton7_Action()
{
    const QString typed = EditField2->text();
    const int row = m_groups.add(typed);
    if (row < 0)
        return;
    {
        const QSignalBlocker blocker(PopupMenu1);
        // Both the combo box and names append, so the new item's row equals the row add()
        // returned.
        PopupMenu1->addItem(typed);
    }
    selectGroup(row);
    EditField2->clear();
    // Focus goes back to the field, ready for the next name.
    EditField2->setFocus();
    PushButton7->setEnabled(false);
}

void frmPrefs::PushButton6_Action()
{
    const int row = PopupMenu1->currentIndex();
    if (!m_groups.remove(row))
        return;
    {
        const QSignalBlocker blocker(PopupMenu1);
        // The combo box drops the same row that m_groups removed, keeping the two aligned.
        PopupMenu1->removeItem(row);
    }
    // selectGroup(-1) unticks every box and leaves no group chosen.
    selectGroup(-1);
    ListBox2->setEnabled(false);
    PushButton8->setEnabled(false);
}

// Rows are collected in ascending order, the order markedList stores them in.
QList<int> frmPrefs::tickedRows() const
{
    QList<int> rows;
    for (int r = 0; r < ListBox2->count(); ++r)
        if (ListBox2->item(r)->checkState() == Qt::Checked)
            rows << r;
    return rows;
}

void frmPrefs::PushButton8_Action()
{
    // The ticks go only into the working copy; nothing reaches the database until Save and Close.
    if (!m_groups.update(PopupMenu1->currentIndex(), tickedRows()))
        return;
    PushButton8->setEnabled(false);
}

// ------------------------------------------------------------------ save

void frmPrefs::PushButton1_Action()
{
    if (loadFailed())
        return; // the dialog holds no stored groupings to save over
    PreferenceValues values;
    values.altGridColor = Rectangle1->color();
    values.useDollarSign = CheckBox1->isChecked();
    // Only edited lists are sent, so an untouched list stays as stored.
    if (m_categories.CatDirty)
        values.categoryNames = m_categories.names;
    if (m_groups.grpDirty)
        values.groupings = m_groups.groupings();
    // Taken before the flags are cleared below, so the main window learns whether its filter list
    // changed.
    const bool filterChanged = m_categories.CatDirty || m_groups.grpDirty;

    if (m_categories.CatDirty) {
        // The busy wheel shows only when category names are rewritten.
        ProgressWheel1->setVisible(true);
        ProgressWheel1->start();
    }
    const StoreResult saved = PreferencesStore::save(values);
    ProgressWheel1->stop();
    ProgressWheel1->setVisible(false);
    if (!saved.ok) {
        // Nothing was changed: the dialog stays open with every edit.
        Module1::ShowMessageBox(saved.message, MessageIcon::Stop);
        return;
    }
    // The flags are cleared only after a successful save.
    m_categories.CatDirty = false;
    m_groups.grpDirty = false;
    // Without a main window the saved values are not shown anywhere now.
    if (Window1::exists())
        Window1::instance()->ShowSavedPreferences(filterChanged);
    accept();
}

void frmPrefs::PushButton2_Action()
{
    // Closing by Cancel skips the save, so no edit reaches the database, the settings file or the
    // globals.
    reject();
}
