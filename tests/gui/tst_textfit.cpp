// Every text of every window shows whole in the running font: the fitting
// of fixed places on a fixture of its own, then a walk through all windows.
#include "app/CoinColumns.h"
#include "app/FileTypes.h"
#include "app/frmAbout.h"
#include "app/frmCreateDB.h"
#include "app/frmError.h"
#include "app/Module1.h"
#include "charts/frmChart.h"
#include "dialogs/frmAddCoinWishList.h"
#include "dialogs/frmAddSearch.h"
#include "dialogs/frmSearchPlus.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"
#include "exchange/frmExportCSV.h"
#include "exchange/frmImport.h"
#include "listcommands/frmChangeType.h"
#include "listcommands/frmIncCoinSearch.h"
#include "preferences/frmPrefs.h"
#include "toolkit/TextFit.h"
#include "WindowFixture.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// ------------------------------------------------------------ the oracle

struct FieldOptions : QLineEdit {
    using QLineEdit::initStyleOption;
};

QString shownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(w))
        return field->displayText();
    return QString();
}

void setShownText(QWidget *w, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *field = qobject_cast<QLineEdit *>(w))
        field->setText(text);
}

// The width the widget needs for the text it shows now; -1 for a widget
// that is not measured (not a control, a label that wraps or shows lines).
int needs(const QWidget *w)
{
    const QFontMetrics metrics(w->font());
    const QString text = shownText(w);
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->wordWrap() || label->height() >= 2 * metrics.lineSpacing())
            return -1;
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return metrics.horizontalAdvance(text) + label->width() - label->contentsRect().width() + 2 * label->margin() +
               indent;
    }
    if (const auto *button = qobject_cast<const QPushButton *>(w)) {
        // The size hint of a like button whose text is longer than any
        // least width of the style, less what was added.
        QPushButton probe;
        probe.setFont(button->font());
        probe.setAutoDefault(button->autoDefault());
        probe.setDefault(button->isDefault());
        probe.setIcon(button->icon());
        const QString padded = text + QStringLiteral("MMMMMMMMMMMMMMMMMMMM");
        probe.setText(padded);
        return probe.sizeHint().width() - metrics.size(Qt::TextShowMnemonic, padded).width() +
               metrics.size(Qt::TextShowMnemonic, text).width();
    }
    if (qobject_cast<const QAbstractButton *>(w))
        return w->sizeHint().width();
    if (const auto *field = qobject_cast<const QLineEdit *>(w)) {
        QStyleOptionFrame option;
        (field->*(&FieldOptions::initStyleOption))(&option);
        const QMargins textMargins = field->textMargins();
        const QMargins contents = field->contentsMargins();
        // The text, the cursor after it, the glyphs' overhangs, the field's
        // own margin of 2 on each side, then the style's frame.
        const int inner = metrics.horizontalAdvance(field->displayText()) + 1 + qMax(0, -metrics.minLeftBearing()) +
                          qMax(0, -metrics.minRightBearing()) + 2 * 2 + textMargins.left() + textMargins.right() +
                          contents.left() + contents.right();
        return field->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, metrics.height()), field)
            .width();
    }
    return -1;
}

bool isControl(const QWidget *w)
{
    if (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w) &&
        !qobject_cast<const QLineEdit *>(w))
        return false;
    // The program's own controls have names; Qt's parts of other widgets
    // (the arrows of a tab bar, the field of a popup) have none or "qt_".
    const QString name = w->objectName();
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
        return false;
    const QWidget *holder = w->parentWidget();
    return !qobject_cast<const QTabBar *>(holder) && !qobject_cast<const QComboBox *>(holder) &&
           !qobject_cast<const QAbstractSpinBox *>(holder);
}

// Texts a named control shows at other times, or with its widest value.
using Probes = QHash<QString, QStringList>;

// Where a control falls short: "window/control "text": needs N px, has M (K short)".
QStringList shortfalls(QWidget *window, const Probes &probes)
{
    QStringList found;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!isControl(w))
            continue;
        const QString original = shownText(w);
        QStringList texts{original};
        texts += probes.value(w->objectName());
        for (const QString &text : std::as_const(texts)) {
            setShownText(w, text);
            const int needed = needs(w);
            if (needed > w->width())
                found << QStringLiteral("%1/%2 \"%3\": needs %4 px, has %5 (%6 short)")
                             .arg(window->objectName(), w->objectName(), text)
                             .arg(needed)
                             .arg(w->width())
                             .arg(needed - w->width());
        }
        setShownText(w, original);
        // Nothing reaches past the right edge of what holds it.
        const QWidget *holder = w->parentWidget();
        if (holder && w->isVisibleTo(window) && w->geometry().right() >= holder->width())
            found << QStringLiteral("%1/%2 ends at %3, past the %4 px of %5")
                         .arg(window->objectName(), w->objectName())
                         .arg(w->geometry().right() + 1)
                         .arg(holder->width())
                         .arg(holder->objectName());
    }
    return found;
}

// ----------------------------------------------------- the fixture's window

QLabel *labelAt(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(place);
    return l;
}

QLineEdit *fieldAt(QWidget *parent, const char *name, const QRect &place)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(place);
    return f;
}

QPushButton *buttonAt(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(place);
    return b;
}

} // namespace

class TestTextFit : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlOfARow_data();
    void controlOfARow();
    void captionsMoveWithTheirControls();
    void boxesPagesAndWindowGrow();
    void laterTextsAndTheLargestAmount_data();
    void laterTextsAndTheLargestAmount();

    void everyWindowShowsItsTextsWhole_data();
    void everyWindowShowsItsTextsWhole();
    void editorAmountFieldsAndTheirNeighbours();

private:
    QWidget *openWindow(const QString &which);
    QList<QPointer<QWidget>> m_opened;
};

void TestTextFit::initTestCase()
{
    FileTypes::_Initialize();
}

void TestTextFit::init()
{
    setUpWindowTest();
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
}

void TestTextFit::cleanup()
{
    for (const QPointer<QWidget> &w : std::as_const(m_opened))
        delete w.data();
    m_opened.clear();
    frmAddCoin::destroyInstance();
    frmBigShow::destroyInstance();
    tearDownWindowTest();
}

// A row of a label, a field and a button in a window of fixed size, with a
// label on the next row: the label's text decides.
void TestTextFit::controlOfARow_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");

    // clang-format off
    QTest::newRow("fits with room") << QStringLiteral("Year:") << 100;
    QTest::newRow("fits exactly") << QStringLiteral("Category:") << 0; // 0: as wide as it needs
    QTest::newRow("a pixel short") << QStringLiteral("Category:") << -1;
    QTest::newRow("cut off") << QStringLiteral("Change selected coins to type:") << 60;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("far too long") << QString(80, QLatin1Char('W')) << 10;
    // clang-format on
}

void TestTextFit::controlOfARow()
{
    QFETCH(QString, text);
    QFETCH(int, width);

    QDialog window;
    window.setFixedSize(300, 120);
    QLabel *label = labelAt(&window, "label", text, QRect(20, 14, 10, 20));
    const int needed = TextFit::neededWidth(label);
    if (width <= 0)
        width += needed; // relative to what it needs
    width = qMax(width, 1);
    label->setGeometry(20, 14, width, 20);
    QLineEdit *field = fieldAt(&window, "field", QRect(20 + width + 10, 14, 60, 20));
    QPushButton *button = buttonAt(&window, "button", QStringLiteral("Go"), QRect(field->x() + 70, 12, 40, 24));
    QLabel *below = labelAt(&window, "below", QStringLiteral("x"), QRect(150, 40, 50, 20));
    const QRect fieldBefore = field->geometry(), buttonBefore = button->geometry(), belowBefore = below->geometry();
    const int rightBefore = buttonBefore.right() + 1;
    const int extra = qMax(0, needed - width);
    // The walk names a label that falls short, and by how much.
    const QStringList before = shortfalls(&window, {});
    if (extra > 0)
        QCOMPARE(before, QStringList{QStringLiteral("/label \"%1\": needs %2 px, has %3 (%4 short)")
                                         .arg(text)
                                         .arg(needed)
                                         .arg(width)
                                         .arg(extra)});
    else
        QCOMPARE(before, QStringList());

    const int grown = TextFit::fit(&window);

    // Never narrowed, its left edge kept, as wide as its text needs.
    QCOMPARE(label->geometry(), QRect(20, 14, width + extra, 20));
    QVERIFY(label->width() >= TextFit::neededWidth(label));
    // Its neighbours on the row move by as much; the next row stays.
    QCOMPARE(field->geometry(), fieldBefore.translated(extra, 0));
    QCOMPARE(button->geometry(), buttonBefore.translated(extra, 0));
    QCOMPARE(below->geometry(), belowBefore);
    // The window grows when the row no longer leaves a margin as wide as
    // its left one (20) at the right, its width fixed anew.
    const int reach = qMax(0, rightBefore + extra + 20 - 300);
    QCOMPARE(grown, reach);
    QCOMPARE(window.width(), 300 + reach);
    QCOMPARE(window.minimumWidth(), window.maximumWidth());
    QVERIFY(shortfalls(&window, {}).isEmpty());
    // Fitting again changes nothing.
    const QRect labelAfter = label->geometry(), buttonAfter = button->geometry();
    QCOMPARE(TextFit::fit(&window), 0);
    QCOMPARE(label->geometry(), labelAfter);
    QCOMPARE(button->geometry(), buttonAfter);
    QCOMPARE(window.width(), 300 + reach);
}

void TestTextFit::captionsMoveWithTheirControls()
{
    // Captions above their fields; the first field is too narrow for an amount.
    QDialog window;
    window.setFixedSize(260, 100);
    QLabel *costCaption = labelAt(&window, "costCaption", QStringLiteral("Cost:"), QRect(20, 10, 60, 20));
    QLineEdit *cost = fieldAt(&window, "cost", QRect(20, 33, 47, 20));
    QLabel *valueCaption = labelAt(&window, "valueCaption", QStringLiteral("Value:"), QRect(79, 10, 60, 20));
    QLineEdit *value = fieldAt(&window, "value", QRect(79, 33, 47, 20));
    QLabel *apart = labelAt(&window, "apart", QStringLiteral("Note"), QRect(79, 70, 60, 20)); // 17 below: no caption
    cost->setText(TextFit::largestAmount());
    const int extra = TextFit::neededWidth(cost) - 47;
    QVERIFY(extra > 0);

    TextFit::fit(&window);

    QCOMPARE(cost->geometry(), QRect(20, 33, 47 + extra, 20));
    QCOMPARE(costCaption->geometry(), QRect(20, 10, 60, 20)); // its own caption stays
    QCOMPARE(value->geometry(), QRect(79 + extra, 33, 47, 20));
    QCOMPARE(valueCaption->geometry(), QRect(79 + extra, 10, 60, 20));
    QCOMPARE(apart->geometry(), QRect(79, 70, 60, 20));
    QCOMPARE(window.width(), 260); // 126 + extra still inside
    QVERIFY(extra < 260 - 139);
}

void TestTextFit::boxesPagesAndWindowGrow()
{
    // A fixed content area in a layout holding a group box, a stack of pages
    // with a button beside it, and a tab panel; each reaches 20 from the
    // area's right edge, and one control in each fills its holder to the
    // same margin as at its left.
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(&window);
    content->setObjectName(QStringLiteral("content"));
    content->setFixedSize(300, 200);
    layout->addWidget(content);
    window.setFixedSize(layout->totalSizeHint());
    QCOMPARE(window.width(), 300);

    auto *box = new QGroupBox(content);
    box->setObjectName(QStringLiteral("box"));
    box->setGeometry(20, 10, 260, 50);
    QLabel *inBox = labelAt(box, "inBox", QStringLiteral("Change selected coins to type: every one of them"),
                            QRect(10, 20, 240, 20));
    const int boxExtra = TextFit::neededWidth(inBox) - 240;
    QVERIFY(boxExtra > 0);
    auto *stack = new QStackedWidget(content);
    stack->setObjectName(QStringLiteral("stack"));
    stack->setGeometry(20, 70, 200, 50);
    auto *page0 = new QWidget, *page1 = new QWidget;
    stack->addWidget(page0);
    stack->addWidget(page1);
    auto *onPage = new QCheckBox(QStringLiteral("First Row Contains Headings, every row"), page1);
    onPage->setObjectName(QStringLiteral("onPage"));
    onPage->setGeometry(10, 10, 180, 20);
    const int pageExtra = onPage->sizeHint().width() - 180;
    QVERIFY(pageExtra > 0);
    QPushButton *beside = buttonAt(content, "beside", QStringLiteral("Next"), QRect(230, 70, 50, 22));
    auto *tabs = new QTabWidget(content);
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->setGeometry(20, 130, 260, 60);
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("tab"));
    tabs->addTab(tab, QStringLiteral("Display"));
    QPushButton *onTab =
        buttonAt(tab, "onTab", QString(40, QLatin1Char('W')), QRect(5, 5, 50, 22)); // far wider than the panel
    const int tabsBefore = tabs->width();

    const int grown = TextFit::fit(&window);

    QCOMPARE(inBox->geometry(), QRect(10, 20, 240 + boxExtra, 20));
    QCOMPARE(box->geometry(), QRect(20, 10, 260 + boxExtra, 50));
    QCOMPARE(onPage->geometry(), QRect(10, 10, 180 + pageExtra, 20));
    QCOMPARE(stack->geometry(), QRect(20, 70, 200 + pageExtra, 50));
    QCOMPARE(beside->geometry(), QRect(230 + pageExtra, 70, 50, 22)); // on the stack's row
    QCOMPARE(onTab->geometry().topLeft(), QPoint(5, 5));
    QCOMPARE(onTab->width(), TextFit::neededWidth(onTab));
    const int tabExtra = tabs->width() - tabsBefore;
    QVERIFY(tabExtra > 0);
    const int reach = qMax(boxExtra, qMax(pageExtra, tabExtra));
    QCOMPARE(grown, reach);
    QCOMPARE(content->width(), 300 + reach);
    QCOMPARE(content->minimumWidth(), content->maximumWidth());
    QCOMPARE(window.width(), 300 + reach);
    QCOMPARE(window.minimumWidth(), window.maximumWidth());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    stack->setCurrentIndex(1);
    QCOMPARE(content->width(), 300 + reach);
    // The pages, placed by their holders, have the room their controls
    // took, with the margin of their left.
    QTRY_COMPARE(page1->width(), 200 + pageExtra);
    QTRY_COMPARE(tab->width(), onTab->geometry().right() + 1 + 5);
    QCOMPARE(shortfalls(&window, {}), QStringList());
}

void TestTextFit::laterTextsAndTheLargestAmount_data()
{
    QTest::addColumn<QStringList>("later");
    QTest::addColumn<bool>("widened");

    // clang-format off
    QTest::newRow("none") << QStringList() << false;
    QTest::newRow("short ones") << QStringList{QStringLiteral("1"), QString()} << false;
    QTest::newRow("largest amount") << QStringList{TextFit::largestAmount()} << true;
    QTest::newRow("huge") << QStringList{QString(200, QLatin1Char('9'))} << true;
    // clang-format on
}

void TestTextFit::laterTextsAndTheLargestAmount()
{
    QFETCH(QStringList, later);
    QFETCH(bool, widened);

    QDialog window;
    window.setFixedSize(200, 60);
    QLineEdit *field = fieldAt(&window, "field", QRect(20, 20, 47, 20));
    QLabel *caption = labelAt(&window, "caption", QStringLiteral("Cost:"), QRect(100, 20, 40, 20));
    TextFit::fit(&window, {{field, later}});

    int needed = 47;
    for (const QString &text : later) {
        field->setText(text);
        needed = qMax(needed, needs(field)); // the test's own measure
        QVERIFY2(field->width() >= needs(field), qPrintable(text));
    }
    QCOMPARE(field->width() > 47, widened);
    QCOMPARE(field->width(), needed);
    QCOMPARE(caption->x(), 100 + needed - 47);
}

// --------------------------------------------------------- every window

QWidget *TestTextFit::openWindow(const QString &which)
{
    QWidget *w = nullptr;
    Module1::AddEditMode = EditMode::Add;
    if (which == QLatin1String("main window")) {
        return openMainWindow(ViewType::Collection);
    } else if (which == QLatin1String("coin editor")) {
        w = frmAddCoin::instance();
    } else if (which == QLatin1String("picture viewer")) {
        w = frmBigShow::instance();
    } else if (which == QLatin1String("wish-list entry")) {
        w = frmAddCoinWishList::instance();
    } else if (which == QLatin1String("search record")) {
        w = frmAddSearch::instance();
    } else if (which == QLatin1String("coin addition")) {
        w = frmSearchPlus::instance();
    } else if (which == QLatin1String("import wizard")) {
        w = frmImport::instance();
    } else if (which == QLatin1String("preferences")) {
        w = frmPrefs::instance();
    } else if (which == QLatin1String("change type")) {
        w = new frmChangeType(CoinTables::Coins, {}, nullptr);
    } else if (which == QLatin1String("update searched values")) {
        w = new frmIncCoinSearch;
    } else if (which == QLatin1String("chart")) {
        w = frmChart::instance();
    } else if (which == QLatin1String("about")) {
        w = new frmAbout;
    } else if (which == QLatin1String("database chooser")) {
        w = new frmCreateDB;
    } else if (which == QLatin1String("error report")) {
        w = new frmError;
    } else if (which == QLatin1String("export separator")) {
        w = new frmExportCSV;
    }
    if (w && w != frmAddCoin::instance() && which != QLatin1String("picture viewer"))
        m_opened << w;
    return w;
}

void TestTextFit::everyWindowShowsItsTextsWhole_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<Probes>("probes");

    const QStringList amount{TextFit::largestAmount()};
    // clang-format off
    QTest::newRow("main window") << QStringLiteral("main window") << Probes();
    QTest::newRow("coin editor") << QStringLiteral("coin editor")
                                 << Probes{{QStringLiteral("PushButton1"), {"Add", "Edit", "Move"}},
                                           {QStringLiteral("PushButton2"), {"Close", "Cancel"}},
                                           {QStringLiteral("EditField5"), amount},
                                           {QStringLiteral("EditField7"), amount}};
    QTest::newRow("picture viewer") << QStringLiteral("picture viewer") << Probes();
    QTest::newRow("wish-list entry") << QStringLiteral("wish-list entry") << Probes{{QStringLiteral("PushButton1"), {"Add", "Edit Wish List"}}};
    QTest::newRow("search record") << QStringLiteral("search record") << Probes{{QStringLiteral("PushButton1"), {"Add", "Edit"}}};
    QTest::newRow("coin addition") << QStringLiteral("coin addition") << Probes{{QStringLiteral("StaticText2"), {"999999999"}}};
    QTest::newRow("import wizard") << QStringLiteral("import wizard")
                                   << Probes{{QStringLiteral("StaticText10"), {"Importing...", "Importing Done."}},
                                             {QStringLiteral("FieldsNote"), {"First 100 of 65536 fields offered"}}};
    QTest::newRow("preferences") << QStringLiteral("preferences") << Probes();
    QTest::newRow("change type") << QStringLiteral("change type") << Probes();
    QTest::newRow("update searched values") << QStringLiteral("update searched values") << Probes();
    QTest::newRow("chart") << QStringLiteral("chart") << Probes();
    QTest::newRow("about") << QStringLiteral("about") << Probes();
    QTest::newRow("database chooser") << QStringLiteral("database chooser") << Probes();
    QTest::newRow("error report") << QStringLiteral("error report") << Probes();
    QTest::newRow("export separator") << QStringLiteral("export separator") << Probes();
    // clang-format on
}

void TestTextFit::everyWindowShowsItsTextsWhole()
{
    QFETCH(QString, window);
    QFETCH(Probes, probes);

    QWidget *w = openWindow(window);
    QVERIFY2(w, qPrintable(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Every control was looked at: the walk is not empty.
    int controls = 0;
    for (const QWidget *c : w->findChildren<QWidget *>())
        controls += isControl(c) ? 1 : 0;
    QVERIFY2(controls > 0 || window == QLatin1String("picture viewer"), qPrintable(window));
    const QStringList found = shortfalls(w, probes);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestTextFit::editorAmountFieldsAndTheirNeighbours()
{
    frmAddCoin *editor = frmAddCoin::instance();
    auto *cost = editor->findChild<QLineEdit *>(QStringLiteral("EditField5"));
    auto *value = editor->findChild<QLineEdit *>(QStringLiteral("EditField7"));
    auto *valueCaption = editor->findChild<QLabel *>(QStringLiteral("StaticText10"));
    auto *grade = editor->findChild<QLineEdit *>(QStringLiteral("EditField4"));
    QVERIFY(cost && value && valueCaption && grade);
    // Cost keeps its left edge; Value and its caption move right of it
    // together; the fields left of Cost keep their places.
    QCOMPARE(cost->x(), 458 - 20);
    QCOMPARE(grade->geometry(), QRect(397 - 20, 60 - 14, 47, 20));
    QVERIFY(value->x() >= cost->x() + cost->width());
    QCOMPARE(valueCaption->x(), value->x());
    for (QLineEdit *field : {cost, value}) {
        field->setText(TextFit::largestAmount());
        QVERIFY(field->width() >= needs(field));
        QCOMPARE(field->width(), TextFit::neededWidth(field));
    }
    // The box and the window grew around them.
    QVERIFY(value->geometry().right() < value->parentWidget()->width());
    QVERIFY(editor->width() > 605);
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
