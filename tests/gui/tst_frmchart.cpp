// The search chart window: opened from the View menu and the Chart button
// beside the search statistics, drawn from the main list as it stands,
// resized with its window, closed with the search view; and printing a chart.
#include "app/Categories.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "charts/ChartPrinting.h"
#include "charts/frmChart.h"
#include "charts/SearchChart.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
const QColor BarColour(180, 33, 25);

// Counts only pixels whose colour equals the given one exactly, so antialiased edge pixels of a
// bar are not counted; for example, a solid 10 by 10 bar adds 100.
int countColour(const QImage &img, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += QColor(img.pixel(x, y)) == colour ? 1 : 0;
    return n;
}
} // namespace

// WindowFixture, inherited privately, supplies the temporary database path m_db, the folder helper
// m_folders and the scripted prompts m_prompts that the tests below use.
class TestFrmChart : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchChartCommandOpensTheWindow();
    void chartButtonShowsTheSameWindow();
    void chartShowsTheSearchList();
    void chartFollowsTheList();
    void drawnAtTheScreensDevicePixelRatio();
    void resizingRedrawsAtTheNewSize_data();
    void resizingRedrawsAtTheNewSize();
    void leavingTheSearchViewClosesIt_data();
    void leavingTheSearchViewClosesIt();
    void closing_data();
    void closing();
    void onlyBesideTheSearchStatistics();
    void closingTheMainWindowEndsTheProgram();
    void printChart_data();
    void printChart();

private:
    Window1 *searchView();
};

// Quitting on the last closed window is turned off so that closing windows between tests never
// ends the event loop; only closingTheMainWindowEndsTheProgram turns it on, and only for a moment.
void TestFrmChart::initTestCase()
{
    FileTypes::_Initialize();
    QApplication::setQuitOnLastWindowClosed(false);
}

// Each test starts from a fresh database holding one coin and three SearchStats rows; Jar of
// pennies has Found 0, which gives the zero share that chartShowsTheSearchList looks for.
void TestFrmChart::init()
{
    setUpWindowTest();
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    TestDatabases::addCoin(db, 5, QStringLiteral("1950"));
    const QList<QStringList> searches{
        {"Bank roll", "3", "1"}, {"Jar of pennies", "8", "0"}, {"O'Hara's box", "4", "2"}};
    for (const QStringList &s : searches)
        QVERIFY(db.insertRecord(QStringLiteral("SearchStats"), {{QStringLiteral("RowID"), Module1::CreateRowUID()},
                                                                {QStringLiteral("Description"), s.at(0)},
                                                                {QStringLiteral("Searched"), s.at(1)},
                                                                {QStringLiteral("Found"), s.at(2)},
                                                                {QStringLiteral("CoinType"), QStringLiteral("1")}}));
    // The program's database is installed only after the rows are written, so the main window
    // reads a filled database when it first loads.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

// Destroying the main window must also take the chart window with it; QTRY_VERIFY keeps the event
// loop running until that has happened, so no chart carries over into the next test.
void TestFrmChart::cleanup()
{
    Window1::destroyInstance();
    QTRY_VERIFY(!frmChart::exists());
    tearDownWindowTest();
}

// Shows the main window and switches it to the search statistics view, the only view in which the
// chart command and button are enabled.
Window1 *TestFrmChart::searchView()
{
    Window1 *w = Window1::instance();
    w->show();
    w->ChoseSearchStats();
    return w;
}

void TestFrmChart::searchChartCommandOpensTheWindow()
{
    Window1 *w = searchView();
    QVERIFY(w->menuItem(QStringLiteral("mnuSearchChart"))->isEnabled());
    QVERIFY(!frmChart::exists());
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuSearchChart")), false);
    QVERIFY(frmChart::exists());
    frmChart *chart = frmChart::instance();
    QVERIFY(chart->isVisible());
    QVERIFY(!chart->isModal());
    QCOMPARE(chart->windowTitle(), QStringLiteral("Chart"));
    // The window opens at its minimum size, so it can grow but never shrink.
    QCOMPARE(chart->size(), QSize(600, 350));
    QCOMPARE(chart->minimumSize(), QSize(600, 350));
    QCOMPARE(chart->maximumSize(), QSize(32000, 32000));
    // The margins follow from these numbers: 600 - 586 - 7 = 7 on the right, and the button's
    // right edge 524 + 69 = 593 lines up with the canvas edge 7 + 586.
    QCOMPARE(chart->Canvas1->geometry(), QRect(7, 6, 586, 300));
    QCOMPARE(chart->PushButton1->text(), QStringLiteral("Close"));
    QCOMPARE(chart->PushButton1->geometry(), QRect(524, 316, 69, 22));
    QVERIFY(chart->PushButton1->isDefault());
    // The main window stays usable beside it.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(w->isEnabled());
}

void TestFrmChart::chartButtonShowsTheSameWindow()
{
    Window1 *w = searchView();
    QVERIFY(w->BevelButton1->isVisibleTo(w));
    QTest::mouseClick(w->BevelButton1, Qt::LeftButton);
    QVERIFY(frmChart::exists());
    frmChart *first = frmChart::instance();
    QVERIFY(first->isVisible());
    // Asking again brings the same window to the front: never a second one.
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    QTest::mouseClick(w->BevelButton1, Qt::LeftButton);
    QCOMPARE(frmChart::instance(), first);
    // Counting top-level widgets catches a second chart window even if the instance pointer still
    // names the first one.
    int charts = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        charts += qobject_cast<frmChart *>(top) ? 1 : 0;
    QCOMPARE(charts, 1);
}

void TestFrmChart::chartShowsTheSearchList()
{
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    frmChart *chart = frmChart::instance();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    // The chart is built once the window is shown, so the test polls for it rather than reading it
    // straight away.
    QTRY_VERIFY(chart->barchart != nullptr);
    const chartingPicture &bars = *chart->barchart;
    // One bar per listed search in list order: the share of finds times 100,
    // tagged with the description, all in one colour.
    QStringList shares, tags;
    for (int i = 0; i < w->ListBox1->ListCount(); ++i) {
        // Expected values pass through the same Val conversion and QString::number as the chart's
        // values, so both sides are formatted alike before the string comparison.
        shares << QString::number(Module1::Val(w->ListBox1->Cell(i, MainListModel::Percent)) * 100);
        tags << w->ListBox1->Cell(i, MainListModel::Description);
    }
    QStringList values;
    for (const double v : bars.values)
        values << QString::number(v);
    QCOMPARE(values, shares);
    QCOMPARE(bars.yTag, tags);
    QVERIFY(tags.contains(QStringLiteral("O'Hara's box")));
    QVERIFY(values.contains(QStringLiteral("0")));
    QCOMPARE(bars.title, QStringLiteral("Search Results"));
    QCOMPARE(bars.yFormat, QStringLiteral("#.##%"));
    QCOMPARE(bars.chartType, qint64(chartingPicture::Bar));
    QVERIFY(!bars.showValues);
    for (int k = 0; k < bars.values.size(); ++k)
        QCOMPARE(QColor(int(bars.valueR.at(k)), int(bars.valueG.at(k)), int(bars.valueB.at(k))), BarColour);
    QCOMPARE(QSize(bars.width(), bars.height()), chart->Canvas1->size());
    // The chart keeps the canvas size in logical pixels, while its image holds device pixels: at
    // ratio 2, a 586 by 300 canvas gives a 1172 by 600 image.
    QCOMPARE(bars.image().size(), chart->Canvas1->size() * chart->Canvas1->devicePixelRatioF());
    // The canvas shows the chart: its bars are on screen.
    QTRY_VERIFY(countColour(chart->Canvas1->grab().toImage(), BarColour) > 1000);
}

void TestFrmChart::chartFollowsTheList()
{
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    frmChart *chart = frmChart::instance();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    // The chart follows list changes through the event loop, so every count here is polled with
    // QTRY_COMPARE.
    QTRY_COMPARE(chart->barchart->values.size(), 3);
    // A hidden row goes from the chart; every row taken away leaves a chart
    // of no bars.
    w->ListBox1->RemoveRow(0);
    QTRY_COMPARE(chart->barchart->values.size(), 2);
    w->ListBox1->DeleteAllRows();
    QTRY_COMPARE(chart->barchart->values.size(), 0);
    QTRY_COMPARE(countColour(chart->Canvas1->grab().toImage(), BarColour), 0);
    // Refilling from the database brings back all three searches.
    w->FillSearchList();
    QTRY_COMPARE(chart->barchart->values.size(), 3);
}

void TestFrmChart::drawnAtTheScreensDevicePixelRatio()
{
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    frmChart *chart = frmChart::instance();
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    QTRY_VERIFY(chart->barchart != nullptr);
    // On a screen of device pixel ratio 2 the canvas shows a chart drawn at
    // that ratio, device pixel for device pixel.
    const qreal dpr = chart->Canvas1->devicePixelRatioF();
    // Both images are converted to RGB32 so that a difference in format or alpha does not spoil a
    // comparison of pixels alone.
    const QImage shot = chart->Canvas1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage &drawn = chart->barchart->image();
    QCOMPARE(drawn.devicePixelRatio(), dpr);
    QCOMPARE(drawn.size(), chart->Canvas1->size() * dpr);
    QCOMPARE(shot.size(), drawn.size());
    QCOMPARE(shot, drawn.convertToFormat(QImage::Format_RGB32));
    // Sharp: not the chart of ratio 1 enlarged (at ratio 1 it is that chart).
    QList<SearchChart::Row> rows;
    for (int i = 0; i < w->ListBox1->ListCount(); ++i)
        rows << SearchChart::Row{w->ListBox1->Cell(i, MainListModel::Percent),
                                 w->ListBox1->Cell(i, MainListModel::Description)};
    // The same rows are drawn at ratio 1 to serve as the blurred alternative.
    const auto plain = SearchChart::draw(chart->Canvas1->size(), rows, 1);
    const QImage enlarged = plain->image().scaled(shot.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // At ratio 2 a 586 by 300 image scaled to 1172 by 600 only doubles pixels, so it must differ
    // from the screenshot; at ratio 1 the scaling changes nothing and the two must match.
    QCOMPARE(shot == enlarged.convertToFormat(QImage::Format_RGB32), dpr == 1.0);
}

void TestFrmChart::resizingRedrawsAtTheNewSize_data()
{
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("canvas");
    // clang-format off
    QTest::newRow("larger") << QSize(900, 520) << QSize(886, 470);
    // A request below the minimum is held at 600 by 350, so the canvas stays 586 by 300.
    QTest::newRow("smaller than allowed") << QSize(300, 100) << QSize(586, 300);
    QTest::newRow("no size") << QSize(0, 0) << QSize(586, 300);
    // clang-format on
}

void TestFrmChart::resizingRedrawsAtTheNewSize()
{
    QFETCH(QSize, asked);
    QFETCH(QSize, canvas);
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    frmChart *chart = frmChart::instance();
    // The checks run straight after resize with no wait, so the canvas, the chart and its image
    // must all be updated within that call.
    chart->resize(asked);
    QCOMPARE(chart->Canvas1->size(), canvas);
    QCOMPARE(QSize(chart->barchart->width(), chart->barchart->height()), canvas);
    QCOMPARE(chart->barchart->image().size(), canvas * chart->Canvas1->devicePixelRatioF());
    // The button keeps to the lower right corner.
    QCOMPARE(chart->PushButton1->geometry().bottomRight(), QPoint(chart->width() - 8, chart->height() - 13));
}

void TestFrmChart::leavingTheSearchViewClosesIt_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("stays");
    // clang-format off
    QTest::newRow("collection") << "collection" << false;
    QTest::newRow("wish list") << "wish list" << false;
    QTest::newRow("search statistics again") << "searches" << true;
    QTest::newRow("another database opened") << "open" << false;
    // clang-format on
}

void TestFrmChart::leavingTheSearchViewClosesIt()
{
    QFETCH(QString, view);
    QFETCH(bool, stays);
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    QVERIFY(frmChart::instance()->isVisible());
    if (view == QLatin1String("collection"))
        w->invokeMenuHandler(QStringLiteral("mnuViewCollection"));
    else if (view == QLatin1String("wish list"))
        w->findChild<QAction *>(QStringLiteral("ToolItem2"))->trigger();
    else if (view == QLatin1String("searches"))
        w->invokeMenuHandler(QStringLiteral("mnuViewSearch"));
    else
        w->OpenDB();
    if (stays) {
        // A zero wait lets queued events run, so a close that is put off would already have
        // happened before the window is checked.
        QTest::qWait(0);
        QVERIFY(frmChart::exists());
        QVERIFY(frmChart::instance()->isVisible());
    } else {
        // QTRY_VERIFY gives time for the chart window to be destroyed after the main window
        // changes view.
        QTRY_VERIFY(!frmChart::exists());
    }
}

void TestFrmChart::closing_data()
{
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Close button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Return") << "return";
    QTest::newRow("window's close box") << "close";
    // clang-format on
}

void TestFrmChart::closing()
{
    QFETCH(QString, how);
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    frmChart *chart = frmChart::instance();
    // The chart must be the active window, or the Escape and Return key clicks would go elsewhere.
    QVERIFY(QTest::qWaitForWindowActive(chart));
    if (how == QLatin1String("button"))
        QTest::mouseClick(chart->PushButton1, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(chart, Qt::Key_Escape);
    else if (how == QLatin1String("return"))
        QTest::keyClick(chart, Qt::Key_Return);
    else
        chart->close();
    // The window and its chart are gone; the next opening starts afresh.
    QTRY_VERIFY(!frmChart::exists());
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    QVERIFY(frmChart::exists());
    QVERIFY(frmChart::instance()->isVisible());
    // A new window is built at its default size rather than an old one being shown again.
    QCOMPARE(frmChart::instance()->size(), QSize(600, 350));
}

void TestFrmChart::onlyBesideTheSearchStatistics()
{
    Window1 *w = Window1::instance();
    w->show();
    // Without ChoseSearchStats the window shows another view, where the chart button is hidden and
    // the command disabled.
    QVERIFY(!w->BevelButton1->isVisibleTo(w));
    QVERIFY(!w->menuItem(QStringLiteral("mnuSearchChart"))->isEnabled());
    // Asked for anyway (the item is disabled), the command shows nothing.
    QCOMPARE(w->invokeMenuHandler(QStringLiteral("mnuSearchChart")), false);
    // click() is called directly because a hidden button cannot take a mouse click; this checks
    // that the button's handler itself refuses to open the chart.
    w->BevelButton1->click();
    QVERIFY(!frmChart::exists());
}

void TestFrmChart::closingTheMainWindowEndsTheProgram()
{
    Window1 *w = searchView();
    w->invokeMenuHandler(QStringLiteral("mnuSearchChart"));
    QVERIFY(QTest::qWaitForWindowExposed(frmChart::instance()));
    // An open chart never keeps the program running once the main window
    // closes: the application's loop ends at once (the long timer only
    // guards against a hanging test).
    QApplication::setQuitOnLastWindowClosed(true);
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The close is queued so that it runs inside QCoreApplication::exec, after the loop has
    // started.
    QTimer::singleShot(0, w, [w] { w->close(); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the loop never ends, the guard ends it with 1 after ten seconds, so a hang shows up as a
    // failed result rather than a stuck run.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    const int result = QCoreApplication::exec();
    // The setting is restored before the comparisons, because a failing QCOMPARE returns at once
    // and would otherwise leave it on for later tests.
    QApplication::setQuitOnLastWindowClosed(false);
    // A result of 0 means the loop ended because the last window closed, not because the guard
    // fired.
    QCOMPARE(result, 0);
    QCOMPARE(lastClosed.count(), 1);
}

void TestFrmChart::printChart_data()
{
    QTest::addColumn<bool>("confirmed");
    // clang-format off
    QTest::newRow("printed") << true;
    QTest::newRow("cancelled") << false;
    // clang-format on
}

void TestFrmChart::printChart()
{
    QFETCH(bool, confirmed);
    // Printing to a PDF in the test's folder needs no real printer, and the file's presence shows
    // whether printing happened.
    const QString pdf = m_folders->path(QStringLiteral("chart.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);

    // The chart is built by hand at the canvas size, apart from any window, so printing is tested
    // on its own.
    chartingPicture chart(586, 300);
    chart.addColoredValue(1250, QString(), BarColour, QStringLiteral("Bank roll"));
    chart.chartType = chartingPicture::Bar;
    // The scripted prompts answer the print dialog with this row's choice.
    m_prompts->answerPrint(confirmed);
    QCOMPARE(ChartPrinting::printChart(chart, &printer), confirmed);
    // Cancelled: nothing rendered, nothing printed.
    QCOMPARE(chart.drawCount(), confirmed ? 1 : 0);
    QCOMPARE(QFileInfo::exists(pdf), confirmed);
    if (confirmed)
        QVERIFY(QFileInfo(pdf).size() > 1000);
}

// QTEST_MAIN provides the QApplication that the widgets need, and the moc include is required
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrmChart)
#include "tst_frmchart.moc"
