/*
 * Shows a modal dialog that sets the category of the given rows of a given table. The constructor
 * lays out the widgets, then Event_Open fills the type list. The Change button writes one CatIndex
 * value to all the rows in a single updateMany call. After a refusal for a lock the dialog stays
 * open; otherwise it accepts, and m_changed records whether the store succeeded.
 */
#include "listcommands/frmChangeType.h"

#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "toolkit/DialogFrame.h"
#include "toolkit/TextFit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

frmChangeType::frmChangeType(const QString &table, const QStringList &rowIds, QWidget *parent)
    : QDialog(parent), m_table(table), m_rowIds(rowIds)
{
    setObjectName(QStringLiteral("frmChangeType"));
    setWindowTitle(QStringLiteral("Change Coin Type"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    QWidget *content = DialogFrame::build(this, 318, 160);

    GroupBox1 = new QGroupBox(content);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(20, 14, 278, 91);
    const int dx = 20, dy = 14; // inside the box: window positions less the box's own
    StaticText1 = DialogFrame::label(GroupBox1, "StaticText1", QStringLiteral("Change selected coins to type:"),
                                     37 - dx, 32 - dy, 178, 20);
    PopupMenu1 = new QComboBox(GroupBox1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Window coordinates are turned into the box's own: window position (37, 61) becomes (17, 47)
    // inside GroupBox1.
    PopupMenu1->setGeometry(37 - dx, 61 - dy, 241, 20);
    PopupMenu1->setMaxVisibleItems(30);

    PushButton1 = new QPushButton(QStringLiteral("Cancel"), content);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(20, 123, 80, 22);
    PushButton1->setAutoDefault(false);
    PushButton2 = new QPushButton(QStringLiteral("Change"), content);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(218, 123, 80, 22);
    PushButton2->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &frmChangeType::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmChangeType::PushButton2_Action);
    TextFit::fit(this);
    // This runs last, once PopupMenu1 exists, so the list is filled before the dialog shows.
    Event_Open();
}

void frmChangeType::Event_Open()
{
    PopupMenu1->clear();
    // Row r is category r + 1: the names as they stand now, duplicates included.
    for (int i = 1; i < Module1::gCoinTypes.size(); ++i)
        PopupMenu1->addItem(Module1::gCoinTypes.at(i));
    // When gCoinTypes has at most one entry, the list stays empty and its current index stays -1.
    PopupMenu1->setCurrentIndex(0);
}

void frmChangeType::PushButton1_Action()
{
    reject();
}

void frmChangeType::PushButton2_Action()
{
    // Combo row 0, showing gCoinTypes[1], gives category 1; an empty list (index -1) gives 0.
    const int category = PopupMenu1->currentIndex() + 1;
    if (category < 1) // no category to choose from
        return;
    CoinStore store(Module1::requireCoinDB(QStringLiteral("frmChangeType")));
    const StoreResult r = store.updateMany(m_table, m_rowIds, {{CoinColumns::CatIndex, category}});
    if (!r.ok)
        Prompts::instance().plainMessageBox(r.messageAfter(QStringLiteral("The coin types could not be changed: ")));
    if (r.inUse)
        return; // nothing changed: the choice stays for another try, or Cancel
    // The dialog also accepts after a refusal that is not a lock, with m_changed false, so the
    // caller still refills its list.
    m_changed = r.ok;
    accept();
}
