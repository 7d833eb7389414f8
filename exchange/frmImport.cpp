#include "exchange/frmImport.h"

#include "app/Module1.h"
#include "app/Prompts.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/Window1.h"
#include "toolkit/TextFit.h"

#include <climits>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

namespace {

// What the progress page says when the import is over; its label is fitted to it.
const QString ImportingDone = QStringLiteral("Importing Done.");

// Coins stored between two looks at the clock, and how long one step of
// the run may keep the event loop waiting.
const int RecordsPerStore = 250;
const int StepMilliseconds = 15;

const QString None = QStringLiteral("<None>");

QFont textFont()
{
    QFont font;
    font.setPixelSize(12);
    return font;
}

// Controls are placed in the window's coordinates, whatever their parent.
template <typename W>
W *place(W *widget, QWidget *parent, const QPoint &parentOrigin, const char *name, int left, int top, int width,
         int height, bool twelve = true)
{
    widget->setParent(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left - parentOrigin.x(), top - parentOrigin.y(), width, height);
    if (twelve)
        widget->setFont(textFont());
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *b = place(new QPushButton(caption), parent, QPoint(), name, left, 454, 80, 22, false);
    b->setAutoDefault(false); // Return presses no button of the wizard
    return b;
}

// The run's characters as a progress bar's range, which holds an int.
int progressOf(qsizetype part, qsizetype total)
{
    if (total <= INT_MAX)
        return int(part);
    return int(double(part) / double(total) * INT_MAX);
}

} // namespace

QWidget *frmImport::sharedParent()
{
    return Window1::exists() ? static_cast<QWidget *>(Window1::instance()) : QApplication::activeWindow();
}

frmImport::frmImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("Import Coins"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(416, 500);

    const QPoint window(0, 0);
    GroupBox1 = place(new QGroupBox, this, window, "GroupBox1", 20, 14, 376, 424, false);
    const QPoint box1(20, 14);
    PagePanel1 = place(new QStackedWidget, GroupBox1, box1, "PagePanel1", 26, 27, 363, 404, false);
    const QPoint pages(26, 27);
    QWidget *page[3];
    for (int i = 0; i < 3; ++i) {
        page[i] = new QWidget;
        page[i]->setObjectName(QStringLiteral("page%1").arg(i));
        PagePanel1->addWidget(page[i]);
    }

    // Page 0: the file.
    GroupBox2 = place(new QGroupBox, page[0], pages, "GroupBox2", 36, 32, 342, 79, false);
    const QPoint box2(36, 32);
    PushButton3 =
        place(new QPushButton(QStringLiteral("Choose File")), GroupBox2, box2, "PushButton3", 158, 49, 100, 22, false);
    PushButton3->setAutoDefault(false);
    StaticText1 = place(new QLabel, GroupBox2, box2, "StaticText1", 42, 83, 330, 20);
    StaticText1->setAlignment(Qt::AlignCenter);
    GroupBox3 = place(new QGroupBox(QStringLiteral("File Type")), page[0], pages, "GroupBox3", 108, 123, 199, 100);
    const QPoint box3(108, 123);
    RadioButton1[0] =
        place(new QRadioButton(QStringLiteral("Tab Delimited")), GroupBox3, box3, "RadioButton1_0", 146, 150, 140, 20);
    RadioButton1[1] = place(new QRadioButton(QStringLiteral("Comma Delimited")), GroupBox3, box3, "RadioButton1_1", 146,
                            182, 140, 20);
    RadioButton1[1]->setChecked(true);
    CheckBox1 = place(new QCheckBox(QStringLiteral("First Row Contains Headings")), page[0], pages, "CheckBox1", 36,
                      239, 342, 20);

    // Page 1: the category and the fields.
    auto label = [&](const char *name, const QString &text, int top) {
        return place(new QLabel(text), page[1], pages, name, 33, top, 100, 20);
    };
    auto popup = [&](const char *name, int top) {
        auto *p = place(new QComboBox, page[1], pages, name, 105, top, 277, 20);
        p->setMaxVisibleItems(20);
        return p;
    };
    StaticText2 = label("StaticText2", QStringLiteral("Category:"), 33);
    PopupMenu1 = popup("PopupMenu1", 32);
    StaticText3 = label("StaticText3", QStringLiteral("Year:"), 65);
    PopupMenu2 = popup("PopupMenu2", 64);
    StaticText4 = label("StaticText4", QStringLiteral("Mint:"), 97);
    PopupMenu3 = popup("PopupMenu3", 96);
    StaticText5 = label("StaticText5", QStringLiteral("Grade:"), 129);
    PopupMenu4 = popup("PopupMenu4", 128);
    StaticText6 = label("StaticText6", QStringLiteral("Cost:"), 161);
    PopupMenu5 = popup("PopupMenu5", 160);
    StaticText7 = label("StaticText7", QStringLiteral("Value:"), 193);
    PopupMenu6 = popup("PopupMenu6", 192);
    StaticText8 = label("StaticText8", QStringLiteral("Comments:"), 225);
    PopupMenu7 = popup("PopupMenu7", 225);
    ListBox1 = place(new QListWidget, page[1], pages, "ListBox1", 33, 310, 349, 111);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StaticText9 = label("StaticText9", QStringLiteral("Sample Data:"), 289);
    FieldsNote = place(new QLabel, page[1], pages, "FieldsNote", 133, 289, 249, 20);
    FieldsNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FieldsNote->hide();

    // Page 2: the progress. The label is as wide as the bar, so that
    // "Importing Done." fits whatever the system font.
    ProgressBar1 = place(new QProgressBar, page[2], pages, "ProgressBar1", 36, 173, 344, 20, false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StaticText10 =
        place(new QLabel(QStringLiteral("Importing...")), page[2], pages, "StaticText10", 36, 147, 344, 20, false);

    StaticText11 = label("StaticText11", QStringLiteral("Quantity:"), 257);
    PopupMenu8 = popup("PopupMenu8", 257);

    // The buttons under the pages.
    PushButton1 = button(this, "PushButton1", QStringLiteral("Cancel"), 20);
    PushButton2 = button(this, "PushButton2", QStringLiteral("Next >>"), 316);
    PushButton2->setEnabled(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(1);
    PushButton4 = button(this, "PushButton4", QStringLiteral("<< Back"), 224);
    PushButton4->setVisible(false);
    ProgressWheel1 = place(new BusyWheel, this, window, "ProgressWheel1", 191, 450, 34, 30, false);
    ProgressWheel1->setVisible(false);

    PagePanel1->setCurrentIndex(0);

    // Focus order: the file page's controls, the mapping page's from top to
    // bottom, then the buttons from left to right.
    setTabOrder(PushButton3, RadioButton1[0]);
    setTabOrder(RadioButton1[0], RadioButton1[1]);
    setTabOrder(RadioButton1[1], CheckBox1);
    setTabOrder(CheckBox1, PopupMenu1);
    QWidget *previous = PopupMenu1;
    for (QWidget *w :
         std::initializer_list<QWidget *>{PopupMenu2, PopupMenu3, PopupMenu4, PopupMenu5, PopupMenu6, PopupMenu7,
                                          PopupMenu8, ListBox1, PushButton1, PushButton4, PushButton2}) {
        setTabOrder(previous, w);
        previous = w;
    }

    connect(PushButton3, &QPushButton::clicked, this, &frmImport::PushButton3_Action);
    connect(PushButton1, &QPushButton::clicked, this, &frmImport::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmImport::PushButton2_Action);
    connect(Timer1, &QTimer::timeout, this, &frmImport::Timer1_Action);
    connect(PushButton4, &QPushButton::clicked, this, &frmImport::PushButton4_Action);
    TextFit::fit(this, {{StaticText10, {ImportingDone}}});
}

frmImport::~frmImport()
{
    stopReading(); // its Task, a child, then lets it go
}

QList<QComboBox *> frmImport::fieldPopups() const
{
    return {PopupMenu2, PopupMenu3, PopupMenu4, PopupMenu5, PopupMenu6, PopupMenu7, PopupMenu8};
}

void frmImport::Event_Open()
{
    PopupMenu1->clear();
    PopupMenu1->addItems(Module1::gCoinTypes.mid(1));
    PopupMenu1->setCurrentIndex(0);
}

void frmImport::PushButton3_Action()
{
    const QString chosen = Prompts::instance().openFile(QStringLiteral("CSV;TXT"));
    if (chosen.isEmpty())
        return; // a cancelled dialog keeps the earlier choice
    f = chosen;
    StaticText1->setText(QFileInfo(chosen).fileName());
    PushButton2->setEnabled(true);
}

void frmImport::PushButton1_Action()
{
    stopReading();
    QDialog::reject();
}

void frmImport::reject()
{
    if (PagePanel1->currentIndex() == 2)
        return; // importing, or done: only "Done" closes the wizard then
    stopReading();
    QDialog::reject();
}

void frmImport::stopReading()
{
    // The reading sees it within a piece of the file and lets go of what
    // it read; its end then shows nothing.
    if (m_reading)
        m_reading->stop();
}

void frmImport::PushButton2_Action()
{
    switch (PagePanel1->currentIndex()) {
    case 0:
        GetFields(); // the mapping page follows when the file has been read
        break;
    case 1:
        showProgress();
        Timer1->start(1);
        break;
    default:
        accept();
        break;
    }
}

void frmImport::PushButton4_Action()
{
    if (PagePanel1->currentIndex() != 1)
        return;
    PagePanel1->setCurrentIndex(0);
    PushButton4->hide();
}

void frmImport::GetFields()
{
    Delim = RadioButton1[0]->isChecked() ? QStringLiteral("\t") : QStringLiteral(",");
    if (f.isEmpty() || isReading())
        return;
    ProgressWheel1->show();
    ProgressWheel1->start();
    setFilePageEnabled(false);
    // The file is read, decoded and its fields found off the GUI thread;
    // its end comes back here (or nowhere, when the wizard has gone: the
    // reading is stopped and let go then, as its read may not return). It
    // takes copies of what it reads, nothing of the wizard.
    const QString path = f;
    const QChar delimiter = Delim.at(0);
    const bool headings = CheckBox1->isChecked();
    m_reading = ParallelWork::runThenLetGo(
        this,
        [path, delimiter, headings] {
            return CoinImport::readImportFile(path, delimiter, headings, ParallelWork::stopFlag());
        },
        [this](ParallelWork::Result<CoinImport::Reading> ended) { readingEnded(ended); });
}

void frmImport::setFilePageEnabled(bool enabled)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{PushButton2, PushButton3, RadioButton1[0], RadioButton1[1], CheckBox1})
        w->setEnabled(enabled);
}

void frmImport::readingEnded(ParallelWork::Result<CoinImport::Reading> &ended)
{
    // Stopped: the wizard was left, and the reading's end shows nothing.
    const bool stopped = m_reading && m_reading->stopAsked();
    m_reading = nullptr;
    ProgressWheel1->stop();
    ProgressWheel1->hide();
    setFilePageEnabled(true);
    if (stopped)
        return;
    using Outcome = CoinImport::Reading::Outcome;
    if (!ended.ok()) {
        // No memory left to read it: refused like a file that cannot be
        // opened, with the reason the list exports give.
        CoinImport::Reading refused;
        refused.outcome = Outcome::CannotOpen;
        refused.reason = ended.message();
        Module1::ShowMessageBox(refused.message(f), MessageIcon::Stop);
        return;
    }
    const CoinImport::Reading &reading = ended.value();
    if (reading.outcome == Outcome::Cancelled)
        return;
    if (reading.outcome != Outcome::Read) {
        // Refused: nothing of it is kept, the file page stays.
        Module1::ShowMessageBox(reading.message(f), MessageIcon::Stop);
        return;
    }
    const CoinImport::Fields &fields = reading.fields;
    Buffer = fields.records;
    for (QComboBox *p : fieldPopups()) {
        p->clear();
        p->addItems(fields.names);
        p->setCurrentIndex(0);
        p->addItem(None);
    }
    ListBox1->clear();
    for (int j = 0; j < fields.names.size(); ++j)
        ListBox1->addItem(fields.names.at(j) + QStringLiteral(" - ") + fields.sample.value(j));
    const bool cut = fields.fieldCount > fields.names.size();
    FieldsNote->setVisible(cut);
    FieldsNote->setText(cut ? QStringLiteral("First %1 of %2 fields offered")
                                  .arg(fields.names.size())
                                  .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(fields.fieldCount))
                            : QString());
    PagePanel1->setCurrentIndex(1);
    PushButton4->show();
}

CoinImport::Mapping frmImport::mapping() const
{
    // The last row of a field popup is "<None>": no field.
    auto position = [](const QComboBox *p) {
        const int row = p->currentIndex();
        return row < 0 || row == p->count() - 1 ? CoinImport::Mapping::None : row;
    };
    CoinImport::Mapping m;
    m.catIndex = PopupMenu1->currentIndex() + 1;
    m.year = position(PopupMenu2);
    m.mint = position(PopupMenu3);
    m.grade = position(PopupMenu4);
    m.cost = position(PopupMenu5);
    m.estValue = position(PopupMenu6);
    m.comments = position(PopupMenu7);
    m.quantity = position(PopupMenu8);
    return m;
}

void frmImport::showProgress()
{
    PagePanel1->setCurrentIndex(2);
    StaticText10->setText(QStringLiteral("Importing..."));
    ProgressBar1->setEnabled(true);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    PushButton2->setText(QStringLiteral("Done"));
    PushButton2->setEnabled(false);
    PushButton4->hide();
    PushButton1->setEnabled(false); // the run cannot be interrupted half way
}

void frmImport::Timer1_Action()
{
    if (!m_run || m_run->state() != CoinImportRun::State::Running) {
        if (!Module1::hasCoinDB()) {
            importFailed(QStringLiteral("No coin database is open."));
            return;
        }
        m_run = std::make_unique<CoinImportRun>(Module1::requireCoinDB(QStringLiteral("frmImport")), Buffer,
                                                Delim.at(0), mapping());
        ProgressBar1->setRange(0, qMax(1, progressOf(m_run->total(), m_run->total())));
        if (!m_run->start()) {
            importFailed(m_run->message());
            return;
        }
    }
    // One step: coins stored until the step's time is up, then the event
    // loop draws the progress and the next step follows.
    QElapsedTimer step;
    step.start();
    do {
        if (!m_run->step(RecordsPerStore)) {
            importFailed(m_run->message());
            return;
        }
    } while (!m_run->atEnd() && step.elapsed() < StepMilliseconds);
    ProgressBar1->setValue(progressOf(m_run->consumed(), m_run->total()));
    if (!m_run->atEnd()) {
        Timer1->start(0);
        return;
    }
    if (!m_run->finish()) {
        importFailed(m_run->message());
        return;
    }
    // Stored for good: the records are not needed again, and the collection
    // refilled next may want their memory.
    Buffer = QString();
    importDone();
}

void frmImport::importDone()
{
    if (Window1::exists())
        Window1::instance()->ChoseCollection();
    ProgressBar1->setValue(ProgressBar1->maximum());
    PushButton2->setEnabled(true);
    ProgressBar1->setEnabled(false);
    StaticText10->setText(ImportingDone);
    PushButton1->hide();
}

void frmImport::importFailed(const QString &message)
{
    // Nothing was stored: back to the mapping page, as the user left it.
    PagePanel1->setCurrentIndex(1);
    ProgressBar1->setValue(0);
    StaticText10->setText(QStringLiteral("Importing..."));
    PushButton2->setText(QStringLiteral("Next >>"));
    PushButton2->setEnabled(true);
    PushButton4->show();
    PushButton1->setEnabled(true);
    Module1::ShowMessageBox(QStringLiteral("No coin was imported.\n\n") + message, MessageIcon::Stop);
}
