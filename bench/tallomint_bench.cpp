// Times the program's own operations on a coin database of many coins:
//
//   tallomint-bench [--coins N] [--db PATH] [--export-dir DIR]
//
// builds (or reuses) a database of N coins with thumbnails, opens it in the
// main window without a screen, and prints one line per operation,
// "NAME VALUE UNIT", on stdout. Progress and details go to stderr.
#include "BenchDatabase.h"
#include "BenchEnvironment.h"
#include "BigPictureBench.h"
#include "BusyProcessors.h"
#include "CellsBench.h"
#include "EditorBench.h"
#include "ListCommandsBench.h"

#include "app/App.h"
#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/FileTypes.h"
#include "app/FreedMemory.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/Startup.h"
#include "charts/SearchChart.h"
#include "exchange/frmImport.h"
#include "exchange/ListExport.h"
#include "exchange/XmlExchange.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/ListQueries.h"
#include "mainwindow/ListThumbnails.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "printing/PainterPage.h"
#include "printing/Printouts.h"
#include "toolkit/CommentSpelling.h"
#include "toolkit/SpellChecker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEvent>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct Options {
    int coins = 100000;
    QString db;
    QString exportDir;
    QStringList only; // the groups of lines to measure; empty: all of them
};

const QStringList Groups = {QStringLiteral("list"),      QStringLiteral("busy"),   QStringLiteral("export"),
                            QStringLiteral("editor"),    QStringLiteral("import"), QStringLiteral("bulk"),
                            QStringLiteral("scroll"),    QStringLiteral("open"),   QStringLiteral("cells"),
                            QStringLiteral("bigpicture")};

void usage()
{
    std::fprintf(stderr, "usage: tallomint-bench [--coins N] [--db PATH] [--export-dir DIR] [--only GROUPS]\n"
                         "  --coins N          coins in the benchmark database (default 100000)\n"
                         "  --db PATH          keep the database at PATH (made when missing) and reuse it\n"
                         "                     when it holds N coins; the coin editor's lines add coins\n"
                         "                     to it and delete them again, so give a copy of a database\n"
                         "                     that others read\n"
                         "  --export-dir DIR   keep the exported files (comma-separated, web page, plain\n"
                         "                     text, XML) in DIR\n"
                         "  --only GROUPS      measure only these comma-separated groups of lines (open_window\n"
                         "                     always): list, busy, export, editor, import, bulk; also scroll\n"
                         "                     (only when named): first_screen_thumbnails and scroll_through\n"
                         "                     alone, which the list group runs again so at a device pixel\n"
                         "                     ratio of 2; and open: open_window alone, which the busy group\n"
                         "                     runs again while every processor is kept busy; cells (only\n"
                         "                     when named): a page of 21 rows whose comments each hold a\n"
                         "                     long text of one kind, painted first and again (no database);\n"
                         "                     bigpicture (only when named): a 6000 by 4000 photograph of 16\n"
                         "                     bits a channel against its 8-bit copy, chosen in the editor, and\n"
                         "                     stored in a coin of a database of its own and viewed as View\n"
                         "                     Front Picture views it, once and five times quickly\n");
}

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--coins") == 0 && i + 1 < argc) {
            char *end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 1 || n > 10000000)
                return false;
            options.coins = int(n);
        } else if (std::strcmp(arg, "--db") == 0 && i + 1 < argc) {
            options.db = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(arg, "--export-dir") == 0 && i + 1 < argc) {
            options.exportDir = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(arg, "--only") == 0 && i + 1 < argc) {
            options.only = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &group : std::as_const(options.only)) {
                if (!Groups.contains(group))
                    return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

// Lets the window do what it left for the event loop: the view's delayed
// layout and the painting of the rows in sight.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

// The processor time this process has spent so far, on every thread, in
// user and system mode, in seconds.
double cpuSeconds()
{
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    const auto toSeconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return toSeconds(used.ru_utime) + toSeconds(used.ru_stime);
}

// Lets the thumbnail loader finish the rows in sight, so that it does not
// run beside the next timed operation. The time it took, in seconds.
double waitForThumbnails(Window1 *window)
{
    QElapsedTimer clock;
    clock.start();
    ThumbnailScheduler *thumbnails = window->thumbnails();
    while (thumbnails && thumbnails->busy() && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    settle();
    return seconds(clock);
}

// The shortest of `runs` runs of an operation, in seconds; `between` runs
// untimed after each.
double bestOf(int runs, const std::function<void()> &operation, const std::function<void()> &between = {})
{
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        operation();
        best = qMin(best, seconds(clock));
        if (between)
            between();
    }
    return best;
}

// Lets the freed memory asked back so far be handed back (on its own
// thread), so that what is resident next is measured after it.
void waitForGiveBacks()
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const FreedMemory::Stats s = FreedMemory::stats();
        if ((!s.pending && !s.running) || (s.pending && s.holds > 0) || clock.elapsed() > 10000)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    settle();
}

// Peak resident memory of this process in MB (VmHWM), or -1.
double peakRssMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
            return parts.value(0).toDouble() / 1024.0; // kB
        }
    }
    return -1;
}

// Resident memory of this process now in MB (VmRSS), or -1.
double rssMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).simplified().split(' ').value(0).toDouble() / 1024.0; // kB
    }
    return -1;
}

// The highest peak of resident memory seen before the last reset: the
// groups start the kernel's peak afresh to measure their own growth, and
// the whole run's peak must survive that.
double g_peakBeforeReset = 0;
// The same since the group of lines now measured began (the XML lines reset
// the peak inside the export group).
double g_groupPeakBeforeReset = 0;

// Starts the peak of resident memory afresh from what is resident now.
bool resetPeakRss()
{
    const double peak = peakRssMB();
    g_peakBeforeReset = qMax(g_peakBeforeReset, peak);
    g_groupPeakBeforeReset = qMax(g_groupPeakBeforeReset, peak);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The high-water mark of resident memory over the whole run, in MB.
double runPeakRssMB()
{
    return qMax(g_peakBeforeReset, peakRssMB());
}

// Measures how far one group of lines raises the resident memory above
// what was resident when it began: "<group>_peak_growth".
class GroupPeak {
public:
    explicit GroupPeak(const char *group) : m_group(group), m_reset(resetPeakRss()), m_before(rssMB())
    {
        g_groupPeakBeforeReset = 0;
    }
    // Prints the group's line (not when the peak could not be reset).
    void report() const;

private:
    const char *m_group;
    bool m_reset;
    double m_before;
};

// Notices the first paint of the main list with rows in it.
class FirstListPaint : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint && Window1::exists()) {
            const ListBox1 *list = Window1::instance()->ListBox1;
            painted = watched == list->viewport() && list->ListCount() > 0;
        }
        return false;
    }
};

// Counts the paintings of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

struct ScrollFigures {
    double firstScreen = 0;      // the thumbnails of the first screen after a fill, in seconds
    double firstScreenSteps = 0; // the longest step of the GUI thread meanwhile, in seconds
    double scrollThrough = 0;    // the whole list scrolled a page at a time, thumbnails loading, in seconds
    double maxStep = 0;          // the longest step of the GUI thread in both, in seconds
};

// The thumbnails of the first screen after a fill, then a scroll through
// the whole list a page at a time, and the longest step of the GUI thread
// while the loader works: each pass of the loop below is one step (what the
// event loop does before it would wait again).
ScrollFigures scrollThroughTheList(Window1 *window)
{
    ScrollFigures figures;
    QElapsedTimer clock;
    waitForThumbnails(window);
    double maxStep = 0;
    int steps = 0, slowSteps = 0;
    auto step = [&](const std::function<void()> &stepWork) {
        QElapsedTimer s;
        s.start();
        stepWork();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double t = seconds(s);
        ++steps;
        if (t > 0.016)
            ++slowSteps;
        maxStep = qMax(maxStep, t);
    };
    // Forget every loaded thumbnail first, so the rows in sight load anew.
    Module1::ClearPictureThumbnails();
    clock.restart();
    ThumbnailScheduler *thumbs = window->thumbnails();
    do {
        step([] {});
    } while (thumbs->busy() && clock.elapsed() < 60000);
    figures.firstScreen = seconds(clock);
    figures.firstScreenSteps = maxStep;

    // Scroll through the whole list once, a page at a time.
    QScrollBar *bar = window->ListBox1->verticalScrollBar();
    clock.restart();
    const int page = qMax(1, bar->pageStep());
    for (int v = 0; v <= bar->maximum(); v += page)
        step([bar, v] { bar->setValue(v); });
    while (thumbs->busy() && clock.elapsed() < 600000)
        step([] {});
    figures.scrollThrough = seconds(clock);
    figures.maxStep = maxStep;
    err() << "bench: first_screen_thumbnails: longest step " << figures.firstScreenSteps * 1000 << " ms; "
          << "scrolled " << bar->maximum() / page + 1 << " pages; thumbnails cached " << thumbs->myPicts.size() << "; "
          << slowSteps << " of " << steps << " steps over 16 ms" << Qt::endl;
    return figures;
}

// A line of the bench run anew on the same database with `only` and the
// environment given (the figure it printed); -1 when it failed.
double benchRunAgain(const QString &dbPath, int coins, const QString &only, const QProcessEnvironment &environment,
                     const char *line, const char *what)
{
    QProcess bench;
    bench.setProcessEnvironment(environment);
    bench.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bench.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--coins"), QString::number(coins), QStringLiteral("--db"), dbPath,
                 QStringLiteral("--only"), only});
    if (!bench.waitForFinished(-1) || bench.exitStatus() != QProcess::NormalExit || bench.exitCode() != 0) {
        err() << "bench: " << what << " failed" << Qt::endl;
        return -1;
    }
    for (const QByteArray &output : bench.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = output.split(' ');
        if (parts.size() == 3 && parts.at(0) == line)
            return parts.at(1).toDouble();
    }
    err() << "bench: " << what << " gave no figure" << Qt::endl;
    return -1;
}

// scroll_through measured by the bench run anew on a screen of device pixel
// ratio 2 (QT_SCALE_FACTOR=2), on the same database; -1 when it failed.
double scrollThroughScaled(const QString &dbPath, int coins)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    return benchRunAgain(dbPath, coins, QStringLiteral("scroll"), environment, "scroll_through",
                         "the scroll at a device pixel ratio of 2");
}

// Runs the sqlite3 command-line shell on the database with one statement,
// its output thrown away; false (said on stderr) when it failed.
bool runShell(const QString &sqlite3, const QString &dbPath, const QString &sql)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setProcessChannelMode(QProcess::SeparateChannels);
    shell.start(sqlite3, {QStringLiteral("-batch"), QStringLiteral("-readonly"), dbPath, sql});
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        err() << "bench: sqlite3 failed: " << QString::fromLocal8Bit(shell.readAllStandardError()) << Qt::endl;
        return false;
    }
    return true;
}

// The sqlite3 shell and the statement of the collection's "All" fill, which
// the shell's scans run; false (said on stderr) when the shell is missing.
bool shellScanOf(Window1 *window, QString &sqlite3, QString &sql)
{
    const ListQuery all = ListQueries::forFilterRow(ListQueries::Table::Coins, 0, int(Module1::gCoinTypes.size()) - 1,
                                                    window->mainList()->groupCats());
    sqlite3 = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    sql = all.sql;
    if (sqlite3.isEmpty() || !all.params.isEmpty()) {
        err() << "bench: the sqlite3 command-line shell is missing" << Qt::endl;
        return false;
    }
    return true;
}

// A comma-separated file of `lines` coins with a heading line, the fields
// of a collector's spreadsheet; `quoted`: every field in quotes, as some
// spreadsheet programs save it.
bool writeImportFile(const QString &path, int lines, bool quoted = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    static const char *const mints[] = {"", "D", "S", "O", "CC", "P"};
    static const char *const grades[] = {"G-4", "VG-8", "F-12", "VF-20", "XF-40", "AU-50", "MS-63", "MS-65"};
    const QString heading = QStringLiteral("Year,Mint,Grade,Cost,Value,Comments,Quantity\r\n");
    const QString line = QStringLiteral("%1,%2,%3,$%4.%5,$%6.00,imported coin %7 from the club's list,%8\r\n");
    auto form = [quoted](QString pattern) {
        if (quoted)
            pattern = QLatin1Char('"') + pattern.replace(QLatin1Char(','), QLatin1String("\",\""))
                                             .replace(QLatin1String("\r\n"), QLatin1String("\"\r\n"));
        return pattern;
    };
    const QString record = form(line);
    QByteArray text = form(heading).toUtf8();
    for (int i = 0; i < lines; ++i)
        text += QString(record)
                    .arg(1793 + i % 230)
                    .arg(QLatin1String(mints[i % 6]))
                    .arg(QLatin1String(grades[i % 8]))
                    .arg(i % 997)
                    .arg(i % 100, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 1500)
                    .arg(i)
                    .arg(i % 4)
                    .toUtf8();
    return file.write(text) == text.size() && file.flush();
}

struct ImportFigures {
    bool ok = false;
    double seconds = 0;     // from "Next >>" on the mapping page to "Importing Done."
    double lastStep = 0;    // the step that commits and refills the collection, in seconds
    double maxGap = 0;      // the longest the progress bar stood still before the last step, in seconds
    int progressValues = 0; // values the progress bar took
    int barPaints = 0;      // paintings of the progress bar
    qint64 stored = 0;
};

// Imports the file through the wizard as a user would: the file read with
// headings, every column mapped, the run timed until "Importing Done.".
ImportFigures importThroughTheWizard(const QString &path)
{
    ImportFigures figures;
    frmImport *wizard = frmImport::instance();
    wizard->show();
    settle();
    wizard->f = path;
    wizard->PushButton2->setEnabled(true);
    wizard->CheckBox1->setChecked(true);
    wizard->PushButton2->click();
    // The file is read on a worker thread; the mapping page follows.
    QElapsedTimer reading;
    reading.start();
    while (wizard->isReading() && reading.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (wizard->PopupMenu2->count() != 8) {
        err() << "bench: import: the file gave " << wizard->PopupMenu2->count() - 1 << " fields" << Qt::endl;
        delete wizard;
        return figures;
    }
    int position = 0;
    for (QComboBox *popup : {wizard->PopupMenu2, wizard->PopupMenu3, wizard->PopupMenu4, wizard->PopupMenu5,
                             wizard->PopupMenu6, wizard->PopupMenu7, wizard->PopupMenu8})
        popup->setCurrentIndex(position++);
    wizard->PopupMenu1->setCurrentIndex(30);
    settle();

    PaintCounter paints;
    wizard->ProgressBar1->installEventFilter(&paints);
    QElapsedTimer clock;
    qint64 lastMove = 0;
    QObject::connect(wizard->ProgressBar1, &QProgressBar::valueChanged, [&] {
        ++figures.progressValues;
        const qint64 now = clock.nsecsElapsed();
        figures.maxGap = qMax(figures.maxGap, double(now - lastMove) / 1e9);
        lastMove = now;
    });
    clock.start();
    wizard->PushButton2->click();
    const QString done = QStringLiteral("Importing Done.");
    while (wizard->StaticText10->text() != done && wizard->PagePanel1->currentIndex() == 2 &&
           clock.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    figures.seconds = seconds(clock);
    // The last step moves the bar to its end before the commit and the refill.
    figures.lastStep = figures.seconds - double(lastMove) / 1e9;
    figures.ok = wizard->StaticText10->text() == done;
    figures.stored = wizard->run() ? wizard->run()->stored() : 0;
    figures.barPaints = paints.paints;
    wizard->ProgressBar1->removeEventFilter(&paints);
    wizard->PushButton2->click(); // Done
    delete wizard;
    settle();
    return figures;
}

void report(const char *name, double value, const char *unit, int decimals)
{
    std::printf("%s %.*f %s\n", name, decimals, value, unit);
    std::fflush(stdout);
}

void GroupPeak::report() const
{
    if (!m_reset)
        return;
    const QByteArray name = QByteArray(m_group) + "_peak_growth";
    // Memory given back during the group may leave its peak below the start.
    ::report(name.constData(), qMax(0.0, qMax(g_groupPeakBeforeReset, peakRssMB()) - m_before), "MB", 1);
}

// A comment of 1,500 words in one paragraph, every tenth word misspelt (each
// misspelling a different one), about 10,000 characters.
QString longComment()
{
    const char *const wordList[] = {
        "the",     "obverse",   "shows",     "about",    "liberty", "head",    "with",    "full",      "bands",
        "only",    "reverse",   "strong",    "strike",   "mint",    "luster",  "minor",   "contact",   "marks",
        "near",    "rim",       "toning",    "original", "surface", "coin",    "struck",  "doubled",   "die",
        "variety", "graded",    "by",        "dealer",   "bought",  "at",      "show",    "from",      "estate",
        "of",      "collector", "certified", "proof",    "cameo",   "frosted", "devices", "mirror",    "fields",
        "scratch", "cleaned",   "holder",    "paper",    "note",    "serial",  "number",  "signature", "crisp"};
    QStringList words;
    for (const char *word : wordList)
        words << QString::fromLatin1(word);
    QStringList text;
    for (int i = 0; i < 1500; ++i) {
        QString word = words.at(i * 7 % words.size());
        if (i % 10 == 9) {
            // Misspelt: a letter doubled and another one put in.
            const int at = (i / 10) % qMax(1, int(word.size()));
            word.insert(at, QStringLiteral("qx").at((i / 10) % 2));
            word += QChar(u'a' + (i / 10) % 26);
        }
        text << word;
    }
    return text.join(QLatin1Char(' '));
}

// Re-checking a long comment in a spell-checked area, as every key typed
// into it does; also the first check of it (no word checked before). False
// when no dictionary is installed.
bool spellCheckComment(double *recheck, double *first)
{
    QPlainTextEdit area;
    CommentSpelling *spelling = CommentSpelling::attach(&area);
    if (!spelling)
        return false;
    const QString text = longComment();
    const int misspelt = int(SpellChecker::shared().misspelt(text).size());
    QElapsedTimer clock;
    clock.start();
    area.setPlainText(text);
    *first = seconds(clock);
    *recheck = bestOf(3, [spelling] { spelling->highlighter()->rehighlight(); });
    err() << "bench: spell_check_comment: " << text.size() << " characters, " << SpellChecker::words(text).size()
          << " words, " << misspelt << " misspelt, dictionary " << SpellChecker::shared().language() << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }

    // Settings and data folders live in a temporary folder, made before
    // anything reads them: the benchmark never touches the user's files.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench: cannot make a temporary folder\n");
        return 1;
    }
    BenchEnvironment::useTemporaryFolders(work);

    FileTypes::_Initialize();
    App app(argc, argv);
    Window1::attachToApp(); // the start-up shows this window, as the program's own main() sets it
    Categories::CreateCoinTypes(Module1::gCoinTypes); // the names the built coins use

    if (options.only.contains(QStringLiteral("cells"))) {
        const QList<CellsBench::Figure> figures = CellsBench::run(21, 15);
        const auto line = [](const QString &name, double value, const char *unit) {
            std::printf("%s %.2f %s\n", qPrintable(name), value, unit);
        };
        for (const CellsBench::Figure &f : figures) {
            line(QStringLiteral("cells_first_paint_") + f.name, f.firstPaint, "ms");
            line(QStringLiteral("cells_repaint_") + f.name, f.repaint, "ms");
        }
        for (const CellsBench::Figure &f : figures.mid(1)) {
            line(QStringLiteral("cells_first_paint_ratio_") + f.name, f.firstPaint / figures.first().firstPaint, "x");
            line(QStringLiteral("cells_repaint_ratio_") + f.name, f.repaint / figures.first().repaint, "x");
        }
        std::fflush(stdout);
        if (options.only.size() == 1)
            return 0;
    }

    if (options.only.contains(QStringLiteral("bigpicture"))) {
        const QList<BigPictureBench::Figure> figures = BigPictureBench::run(work.path(), 6000, 4000, 3);
        if (figures.isEmpty())
            return 1;
        for (const BigPictureBench::Figure &f : figures)
            std::printf("%s %.3f %s\n", qPrintable(f.name), f.value, f.unit);
        std::fflush(stdout);
        if (options.only.size() == 1)
            return 0;
    }

    // The database: reused when --db names a file of the right size.
    const QString dbPath =
        options.db.isEmpty() ? work.filePath(QStringLiteral("bench.rdb2")) : QFileInfo(options.db).absoluteFilePath();
    const qint64 existing = BenchDatabase::coinCount(dbPath);
    if (existing == options.coins) {
        err() << "bench: reusing " << dbPath << " (" << existing << " coins)" << Qt::endl;
    } else {
        // Never replaces a file: it may be someone's collection.
        if (QFileInfo::exists(dbPath)) {
            err() << "bench: " << dbPath << " exists but does not hold " << options.coins
                  << " coins; delete it or name another file" << Qt::endl;
            return 1;
        }
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        if (!BenchDatabase::build(dbPath, options.coins))
            return 1;
    }
    // Start-up would show the chooser, which nobody answers here.
    const Startup::DatabaseCheck check = Startup::checkDatabase(dbPath);
    if (check.problem != Startup::DatabaseProblem::None) {
        err() << "bench: the database cannot be opened: " << check.message << Qt::endl;
        return 1;
    }

    // The settings of a user whose database is this one, then the
    // program's start-up as it runs at every start, up to the first paint
    // of the filled collection list.
    QDir().mkpath(Startup::settingsFolder());
    {
        QSaveFile settings(Startup::settingsFilePath());
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(QByteArray("[Database]\rPath=") + dbPath.toUtf8() + '\r') < 0 || !settings.commit()) {
            err() << "bench: cannot write the settings file" << Qt::endl;
            return 1;
        }
    }
    Module1::ResetGlobals();
    FirstListPaint firstPaint;
    app.installEventFilter(&firstPaint);
    QElapsedTimer clock;
    const double cpuBeforeOpen = cpuSeconds();
    clock.start();
    if (!app.Event_Open()) {
        err() << "bench: the start-up ended" << Qt::endl;
        return 1;
    }
    while (!firstPaint.painted && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double openWindow = seconds(clock);
    const double openWindowCpu = cpuSeconds() - cpuBeforeOpen;
    app.removeEventFilter(&firstPaint);
    if (!firstPaint.painted) {
        err() << "bench: the collection list was never painted" << Qt::endl;
        return 1;
    }
    Window1 *window = Window1::instance();
    auto want = [&options](const char *group) {
        return options.only.isEmpty() || options.only.contains(QLatin1String(group));
    };
    settle();
    err() << "bench: open_window: from the start-up to the first paint of " << window->ListBox1->ListCount()
          << " coins; peak memory so far " << peakRssMB() << " MB" << Qt::endl;
    err() << "bench: thumbnails of the rows in sight loaded in " << waitForThumbnails(window) << " s" << Qt::endl;
    if (window->ListBox1->ListCount() != options.coins) {
        err() << "bench: the list shows " << window->ListBox1->ListCount() << " rows, not " << options.coins
              << Qt::endl;
        return 1;
    }
    report("open_window", openWindow, "s", 3);
    report("open_window_cpu", openWindowCpu, "s", 3);
    waitForGiveBacks();
    report("rss_after_open", rssMB(), "MB", 1);

    if (options.only.contains(QLatin1String("scroll"))) {
        // Asked by name only (the list group has the same lines).
        err() << "bench: scroll: the list at a device pixel ratio of " << window->ListBox1->devicePixelRatioF()
              << Qt::endl;
        const ScrollFigures scrolled = scrollThroughTheList(window);
        report("first_screen_thumbnails", scrolled.firstScreen, "s", 3);
        report("scroll_through", scrolled.scrollThrough, "s", 1);
    }

    double shellScan = -1; // sqlite3_scan, once measured
    if (want("list")) {
        const GroupPeak listPeak("list");
        // A fill of the whole collection (filter "All"), with the view's layout and painting.
        if (window->PopupMenu1->currentIndex() != 0)
            window->PopupMenu1->setCurrentIndex(0);
        double queryOnly = std::numeric_limits<double>::infinity();
        const double fill = bestOf(
            3,
            [&] {
                QElapsedTimer part;
                part.start();
                window->mainList()->forgetKeptRows(); // a real fill, not the rows kept from the last one
                window->HandleListFilter();
                queryOnly = qMin(queryOnly, seconds(part));
                settle();
            },
            [window] { waitForThumbnails(window); });
        err() << "bench: fill_collection: HandleListFilter alone " << queryOnly << " s; peak memory so far "
              << peakRssMB() << " MB" << Qt::endl;

        // The command-line shell reading the same columns with the same statement.
        QString sqlite3, scanSql;
        if (!shellScanOf(window, sqlite3, scanSql))
            return 1;
        bool shellFailed = false;
        const double scan = bestOf(3, [&] { shellFailed = !runShell(sqlite3, dbPath, scanSql) || shellFailed; });
        const double shellStart =
            bestOf(3, [&] { shellFailed = !runShell(sqlite3, dbPath, QStringLiteral("SELECT 1")) || shellFailed; });
        if (shellFailed)
            return 1;
        shellScan = scan;
        err() << "bench: sqlite3_scan: " << scanSql << " (the shell's start alone " << shellStart << " s)" << Qt::endl;

        // One category and back to "All".
        waitForThumbnails(window);
        clock.restart();
        window->PopupMenu1->setCurrentIndex(5);
        settle();
        const int categoryRows = window->ListBox1->ListCount();
        window->PopupMenu1->setCurrentIndex(0);
        settle();
        const double filterSwitch = seconds(clock);
        err() << "bench: filter_switch: row 5 (" << window->PopupMenu1->itemText(5) << ") showed " << categoryRows
              << " coins" << Qt::endl;

        // The wish list and back to the collection.
        waitForThumbnails(window);
        clock.restart();
        window->ChoseWishList();
        settle();
        const int wishRows = window->ListBox1->ListCount();
        window->ChoseCollection();
        settle();
        const double viewSwitch = seconds(clock);
        err() << "bench: view_switch: the wish list showed " << wishRows << " rows" << Qt::endl;
        if (window->ListBox1->ListCount() != options.coins) {
            err() << "bench: the collection shows " << window->ListBox1->ListCount() << " rows after the switches"
                  << Qt::endl;
            return 1;
        }

        // The collection list as shown, its first 10,000 rows, printed to a PDF
        // file on Letter pages without margins.
        const int printRows = qMin(10000, window->ListBox1->ListCount());
        QVector<int> firstRows(printRows);
        std::iota(firstRows.begin(), firstRows.end(), 0);
        const ListModelRows printed(*window->ListBox1->listModel(), firstRows);
        const QString pdf = work.filePath(QStringLiteral("collection.pdf"));
        int printedPages = 0;
        bool printFailed = false;
        const double printPdf = bestOf(3, [&] {
            QPdfWriter writer(pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
            PainterPage page(&writer);
            Printouts::printCollectionList(page, printed, window->Grid1ColumnWidths, window->Grid1ColumnWidthPixels);
            printFailed = !page.finish() || printFailed;
            printedPages = page.pageCount();
        });
        if (printFailed) {
            err() << "bench: the collection could not be printed to " << pdf << Qt::endl;
            return 1;
        }
        err() << "bench: print_collection_pdf: " << printRows << " rows, " << printedPages << " pages, "
              << QFileInfo(pdf).size() / 1024 << " KB" << Qt::endl;

        const ScrollFigures scrolled = scrollThroughTheList(window);
        // The same scroll on a screen of device pixel ratio 2, where every
        // pixel of the list is four of the screen's: the bench once more,
        // on the same database, measuring that alone.
        const double scaledScroll = scrollThroughScaled(dbPath, options.coins);
        if (scaledScroll < 0)
            return 1;

        // The search chart drawn as its window draws it at every paint: every
        // row read, a new picture at the window's first size, every bar and tag.
        auto chartOf = [](int rows) {
            QList<SearchChart::Row> list;
            list.reserve(rows);
            for (int i = 0; i < rows; ++i)
                list << SearchChart::Row{QString::number((i * 37) % 1000 / 10.0) + QLatin1Char('%'),
                                         QStringLiteral("Search number %1 of the bench").arg(i)};
            return bestOf(3, [&list] { SearchChart::draw(QSize(586, 300), list, 1.0); });
        };
        const double chart100 = chartOf(100);
        const double chart100k = chartOf(100000);

        report("fill_collection", fill, "s", 3);
        report("sqlite3_scan", scan, "s", 3);
        report("fill_ratio", scan > 0 ? fill / scan : 0.0, "x", 2);
        report("filter_switch", filterSwitch, "s", 3);
        report("view_switch", viewSwitch, "s", 3);
        report("first_screen_thumbnails", scrolled.firstScreen, "s", 3);
        report("scroll_through", scrolled.scrollThrough, "s", 1);
        report("scroll_through_scaled", scaledScroll, "s", 1);
        report("max_gui_step", scrolled.maxStep * 1000, "ms", 1);
        report("print_collection_pdf", printPdf, "s", 3);
        report("print_collection_pdf_pages", printedPages, "pages", 0);
        report("search_chart_100", chart100 * 1000, "ms", 1);
        report("search_chart_100000", chart100k * 1000, "ms", 1);
        listPeak.report();
    }

    if (want("busy")) {
        // The opening and the shell's scan again while every processor the
        // bench may run on is kept busy by a spinning process, each in a
        // session of its own, as other programs at work keep a desktop: the
        // bench then has about one processor's share for all its threads.
        // The opening is that of the bench run anew (--only open) meanwhile.
        QString sqlite3, scanSql;
        if (!shellScanOf(window, sqlite3, scanSql))
            return 1;
        bool shellFailed = false;
        if (shellScan < 0) {
            shellScan = bestOf(3, [&] { shellFailed = !runShell(sqlite3, dbPath, scanSql) || shellFailed; });
            if (shellFailed)
                return 1;
            report("sqlite3_scan", shellScan, "s", 3);
        }
        waitForThumbnails(window);
        BusyProcessors busy; // its processes end with it, on every way out of here
        if (!busy.start(BusyProcessors::processorsAllowed())) {
            err() << "bench: the spinning processes could not be started" << Qt::endl;
            return 1;
        }
        double openBusy = std::numeric_limits<double>::infinity();
        for (int i = 0; i < 3; ++i) {
            const double open =
                benchRunAgain(dbPath, options.coins, QStringLiteral("open"), QProcessEnvironment::systemEnvironment(),
                              "open_window", "the opening beside busy processes");
            if (open < 0)
                return 1;
            openBusy = qMin(openBusy, open);
        }
        const double scanBusy = bestOf(3, [&] { shellFailed = !runShell(sqlite3, dbPath, scanSql) || shellFailed; });
        const int spinners = busy.running();
        busy.stop();
        if (shellFailed)
            return 1;
        err() << "bench: open_window_busy, sqlite3_scan_busy: the best of 3 each beside " << spinners
              << " spinning processes" << Qt::endl;
        report("open_window_busy", openBusy, "s", 3);
        report("sqlite3_scan_busy", scanBusy, "s", 3);
        report("open_window_ratio", shellScan > 0 ? openWindow / shellScan : 0.0, "x", 2);
        report("open_window_busy_ratio", scanBusy > 0 ? openBusy / scanBusy : 0.0, "x", 2);
    }

    if (want("export")) {
        const GroupPeak exportPeak("export");
        // The exports of the whole list as shown, each from a fresh snapshot to
        // a written file, and the XML file of the collection and its import.
        const QString exportDir = options.exportDir.isEmpty() ? work.filePath(QStringLiteral("export"))
                                                              : QFileInfo(options.exportDir).absoluteFilePath();
        if (!QDir().mkpath(exportDir)) {
            err() << "bench: cannot make " << exportDir << Qt::endl;
            return 1;
        }
        bool exportFailed = false;
        auto listExport = [&](ListExport::Format format, const QString &name) {
            const QString file = QDir(exportDir).filePath(name);
            return bestOf(3, [&] {
                // As the menu does it: the snapshot, the text in pieces, the file.
                if (!ListExport::save(format, window->listSnapshot(), QStringLiteral(","), file))
                    exportFailed = true;
            });
        };
        const double exportCsv = listExport(ListExport::Format::Csv, QStringLiteral("Coin List Export.csv"));
        const double exportHtml = listExport(ListExport::Format::Html, QStringLiteral("CollectionList.html"));
        const double exportText = listExport(ListExport::Format::Text, QStringLiteral("Coin List Text.txt"));
        if (exportFailed) {
            err() << "bench: a list export could not be written to " << exportDir << Qt::endl;
            return 1;
        }

        const QString xmlFile = QDir(exportDir).filePath(QStringLiteral("Coin Database XML.xml"));
        const bool peakReset = resetPeakRss();
        double before = rssMB();
        clock.restart();
        const XmlExchange::ExportResult exported =
            XmlExchange::exportCoinsToFile(*Module1::CoinDB, Module1::gCoinTypes, xmlFile);
        const double exportXml = seconds(clock);
        const double exportXmlGrowth = qMax(0.0, peakRssMB() - before); // memory given back may leave the peak below
        if (!exported.ok || exported.coins != options.coins) {
            err() << "bench: the XML export failed: " << exported.message << " (" << exported.coins << " coins)"
                  << Qt::endl;
            return 1;
        }
        err() << "bench: export_xml: " << QFileInfo(xmlFile).size() / (1024 * 1024) << " MB written to " << xmlFile
              << (peakReset ? "" : "; the peak memory could not be reset, so its growth is not measured") << Qt::endl;

        // Read back into a new, empty database: the shared one is never changed.
        const QString importPath = work.filePath(QStringLiteral("import.rdb2"));
        CoinDatabase importDb(importPath);
        if (!importDb.createDatabaseFile()) {
            err() << "bench: cannot make " << importPath << Qt::endl;
            return 1;
        }
        CoinSchema::CreateNewDatabaseTables(importDb);
        QFile xmlIn(xmlFile);
        if (!xmlIn.open(QIODevice::ReadOnly)) {
            err() << "bench: cannot read " << xmlFile << Qt::endl;
            return 1;
        }
        resetPeakRss();
        before = rssMB();
        clock.restart();
        const XmlExchange::ImportResult imported = XmlExchange::importCollection(importDb, xmlIn);
        const double importXml = seconds(clock);
        const double importXmlGrowth = qMax(0.0, peakRssMB() - before);
        if (imported.status != XmlExchange::ImportResult::Complete || imported.coins != options.coins) {
            err() << "bench: the XML import failed: " << imported.message << " (" << imported.coins << " coins)"
                  << Qt::endl;
            return 1;
        }
        importDb.close();
        QFile::remove(importPath);
        if (options.exportDir.isEmpty())
            QFile::remove(xmlFile);

        report("export_csv", exportCsv, "s", 3);
        report("export_html", exportHtml, "s", 3);
        report("export_text", exportText, "s", 3);
        report("export_xml", exportXml, "s", 1);
        if (peakReset)
            report("export_xml_peak_growth", exportXmlGrowth, "MB", 1);
        report("import_xml", importXml, "s", 1);
        if (peakReset)
            report("import_xml_peak_growth", importXmlGrowth, "MB", 1);
        exportPeak.report();
    }

    if (want("editor")) {
        const GroupPeak editorPeak("editor");
        // The coin editor: a coin with two full-size photographs added to the
        // whole collection, and the list refilled when the editor closes. The
        // coins it adds are deleted again.
        EditorBench::Figures editor;
        if (!EditorBench::run(window, work.path(), 3, &editor, err(), [window] { waitForThumbnails(window); }))
            return 1;
        err() << "bench: add_coin_big_pictures: photographs of " << editor.photoBytes / 1024 << " KB each, chosen in "
              << editor.choosePictures << " s" << Qt::endl;
        report("add_coin_big_pictures", editor.addCoin, "s", 3);
        report("editor_close_refresh", editor.closeRefresh, "s", 3);
        double recheck = 0, first = 0;
        if (spellCheckComment(&recheck, &first)) {
            report("spell_check_comment", recheck * 1000, "ms", 2);
            report("spell_check_comment_first", first * 1000, "ms", 1);
        } else {
            err() << "bench: spell_check_comment: no dictionary installed" << Qt::endl;
        }
        editorPeak.report();
    }

    if (want("import")) {
        const GroupPeak importPeak("import");
        // The import wizard, last: 100,000 lines into the open database, once
        // as written by hand and once with every field quoted. The coins it
        // added are deleted again afterwards, so a kept --db file stays as it
        // was.
        for (const bool quoted : {false, true}) {
            const char *name = quoted ? "import_csv_quoted" : "import_csv";
            waitForThumbnails(window);
            const QString importFile = work.filePath(QStringLiteral("import.csv"));
            if (!writeImportFile(importFile, 100000, quoted)) {
                err() << "bench: cannot write " << importFile << Qt::endl;
                return 1;
            }
            qint64 lastBefore = 0;
            if (auto last = Module1::CoinDB->select(QStringLiteral("SELECT max(oid) FROM Coins")); last && !last->eof())
                lastBefore = last->fieldInt64(0);
            const ImportFigures csvImport = importThroughTheWizard(importFile);
            const int listed = window->ListBox1->ListCount();
            const bool removed =
                Module1::CoinDB->execute(QStringLiteral("DELETE FROM Coins WHERE oid > ?"), {lastBefore});
            // The list shows the collection as it is again, without the deleted coins.
            window->mainList()->forgetKeptRows();
            window->HandleListFilter();
            settle();
            if (!csvImport.ok || csvImport.stored != 100000 || !removed) {
                err() << "bench: " << name << " failed: stored " << csvImport.stored << " coins"
                      << (removed ? "" : "; the imported coins could not be deleted again") << Qt::endl;
                return 1;
            }
            err() << "bench: " << name << ": " << QFileInfo(importFile).size() / 1024 << " KB, " << csvImport.stored
                  << " coins; the progress bar stood still at most " << csvImport.maxGap * 1000
                  << " ms before the last step, which committed and refilled the collection in " << csvImport.lastStep
                  << " s; it took " << csvImport.progressValues << " values and was painted " << csvImport.barPaints
                  << " times; the list then showed " << listed << " coins" << Qt::endl;
            QFile::remove(importFile);
            report(name, csvImport.seconds, "s", 3);
            if (!quoted) {
                report("import_csv_last_step", csvImport.lastStep, "s", 3);
                report("import_csv_max_gap", csvImport.maxGap * 1000, "ms", 1);
                report("import_csv_bar_paints", csvImport.barPaints, "paints", 0);
            }
        }
        importPeak.report();
    }

    if (want("bulk")) {
        const GroupPeak bulkPeak("bulk");
        // The list commands on 10,000 selected coins, last: they delete those
        // coins from the database.
        ListCommandsBench::Figures bulk;
        const int bulkRows = qMin(10000, window->ListBox1->ListCount() / 2);
        if (!ListCommandsBench::run(window, bulkRows, &bulk, err()))
            return 1;
        err() << "bench: bulk_change: " << bulk.selected << " rows selected, " << bulk.withPhotos
              << " with full-size pictures; the statements alone ran on the next " << bulkRows << " rows, "
              << bulk.likeWithPhotos << " with full-size pictures; the database now holds " << 2 * bulkRows
              << " coins fewer (give --db a copy)" << Qt::endl;
        report("bulk_change_recolour", bulk.recolour, "s", 3);
        report("bulk_change_category", bulk.changeCategory, "s", 3);
        report("bulk_change_delete", bulk.deleteRows, "s", 3);
        report("bulk_change", qMax(bulk.recolour, qMax(bulk.changeCategory, bulk.deleteRows)), "s", 3);
        report("bulk_statements_recolour", bulk.recolourStatements, "s", 3);
        report("bulk_statements_category", bulk.changeCategoryStatements, "s", 3);
        report("bulk_statements_delete", bulk.deleteRowsStatements, "s", 3);
        bulkPeak.report();
    }
    // The longest the GUI thread (or any other) spent handing freed memory
    // back: asking for it; a thread of its own does it.
    waitForGiveBacks();
    const FreedMemory::Stats given = FreedMemory::stats();
    err() << "bench: gui_give_back_max: " << given.asked << " give-backs asked for, " << given.done
          << " done on their own thread" << Qt::endl;
    report("gui_give_back_max", double(given.longestCallNs) / 1e6, "ms", 3);
    // The whole run's high-water mark, whichever groups ran.
    report("peak_rss", runPeakRssMB(), "MB", 1);

    Window1::destroyInstance();
    Module1::ResetGlobals();
    return 0;
}
