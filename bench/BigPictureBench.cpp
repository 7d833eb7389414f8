/*
 * Measures how the coin editor and the stored-picture viewer cope with a large 16-bit photograph
 * and its 8-bit copy. run writes both PNGs and stores each one in a coin database of its own. In
 * each run it times the editor choosing the file, the viewer opening the stored picture, and five
 * quick viewer opens that are each closed by Escape. Every timing goes through measure, which
 * ticks a 2 ms timer on the main thread while the action runs, reads /proc/self/status before and
 * after, and gives up after two minutes. The BenchPrompts object installed through Prompts answers
 * the open dialog and collects every message, and any message fails the bench.
 */
#include "BigPictureBench.h"

#include "BenchDatabase.h"

#include "app/CoinDatabase.h"
#include "app/CoinSchema.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "app/Prompts.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <random>

namespace {

// One stream on stderr, made on first use and shared by every report.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Takes the first number after a field such as "VmRSS:" and turns kB into MB, so 204800 kB gives
// 200. The result is -1 when the file cannot be read or the field is absent.
double status(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).simplified().split(' ').value(0).toDouble() / 1024.0; // kB
    return -1;
}

// Starts the kernel's peak of resident memory afresh.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // False when the file cannot be opened or the single byte is not written; measure then leaves
    // the peak at -1.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Answers the editor's open dialog with the picture; any message is noted.
class BenchPrompts : public DecliningPrompts {
public:
    QString file;
    QStringList messages;
    void messageBox(const QString &text, int) override { messages << text; }
    void plainMessageBox(const QString &text) override { messages << text; }
    // Answers every open dialog with whatever path run last put in `file`, whatever the dialog
    // asks for.
    QString openFile(const QString &) override { return file; }
};

// A photograph's pixels: smooth gradients, a disc, and a camera's grain in
// every bit, as 16-bit RGB; its 8-bit copy holds each value rounded.
bool writePictures(const QString &deepPath, const QString &eightPath, int width, int height)
{
    QImage deep(width, height, QImage::Format_RGBX64);
    QImage eight(width, height, QImage::Format_RGB32);
    if (deep.isNull() || eight.isNull())
        return false;
    // The seed is fixed, so each run of the bench draws the same sequence. The spread of 700 is in
    // 16-bit steps.
    std::mt19937 grain(11);
    std::normal_distribution<double> noise(0.0, 700.0);
    // A 4000 by 3000 picture gives a disc of radius 1200 centred at (2000, 1500). d is the
    // distance from that centre in radii, so d < 1 lies inside the disc.
    const double cx = width * 0.5, cy = height * 0.5, r = std::min(width, height) * 0.4;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgba64 *>(deep.scanLine(y));
        auto *line8 = reinterpret_cast<QRgb *>(eight.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double d = std::sqrt(dx * dx + dy * dy) / r;
            // Outside the disc, red rises from 20000 to 50000 from left to right, and green rises
            // from 15000 to 40000 from top to bottom.
            double red = 20000 + 30000.0 * x / width, green = 15000 + 25000.0 * y / height, blue = 12000;
            if (d < 1.0) { // a copper disc, lit from the top left
                // At the centre light is 1. Towards the top left, dx and dy are negative, so the
                // last term raises the light; towards the bottom right it lowers it.
                const double light = 1.0 - 0.5 * d + 0.3 * (-dx - dy) / (2 * r);
                red = 47000 * light;
                green = 29500 * light;
                blue = 13000 * light;
            }
            const auto sample = [&noise, &grain](double v) {
                // The noisy value is clamped before the cast, so it cannot wrap past 0 or 65535.
                return quint16(std::clamp(v + noise(grain), 0.0, 65535.0));
            };
            const quint16 cr = sample(red), cg = sample(green), cb = sample(blue);
            line[x] = QRgba64::fromRgba64(cr, cg, cb, 65535);
            // Adding 128 before dividing by 257 rounds to nearest: 32768 gives 32896 / 257 = 128,
            // and 65535 gives 255.
            line8[x] = qRgb((cr + 128) / 257, (cg + 128) / 257, (cb + 128) / 257);
        }
    }
    QImageWriter deepWriter(deepPath, "PNG");
    QImageWriter eightWriter(eightPath, "PNG");
    // The && means the 8-bit file is not written at all when the 16-bit write fails.
    return deepWriter.write(deep) && eightWriter.write(eight);
}

// A coin database at `dbPath` whose one coin has the file at `picturePath`
// as its stored front picture, as the editor stores it; its RowID.
QString storeInCoin(const QString &dbPath, const QString &picturePath)
{
    // An empty RowID on any failure: the picture cannot be read, the database file cannot be made,
    // the tables throw, or the insert fails.
    QFile file(picturePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    CoinDatabase db(dbPath);
    if (!db.createDatabaseFile())
        return QString();
    try {
        // Table creation reports failure by throwing, so the throw becomes the same empty result.
        CoinSchema::CreateNewDatabaseTables(db, {QString(), QStringLiteral("Cents")});
    } catch (const std::exception &) {
        return QString();
    }
    const QString rowId = Module1::CreateRowUID();
    const bool stored = db.insertRecord(QStringLiteral("Coins"),
                                        {{QStringLiteral("RowID"), rowId},
                                         {QStringLiteral("CatIndex"), 1},
                                         {QStringLiteral("PhotoFront"), QStringLiteral("1")},
                                         {QStringLiteral("pBigFront"), BenchDatabase::pictureText(file.readAll())}});
    return stored ? rowId : QString();
}

// Closes the open viewer as Escape does.
void pressEscape()
{
    // Does nothing when no viewer exists at the moment the timer fires.
    if (!frmBigShow::exists())
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frmBigShow::instance(), &press);
}

// One measure: the main thread's ticks every 2 ms while `start` runs and
// until `shown` holds; the longest gap between two ticks (or between the
// start and the first, or the last and the end), the time until shown, and
// the peak's rise above what was resident before.
struct Measure {
    double stall = -1; // s
    double shown = -1; // s
    double peak = -1;  // MB
};

Measure measure(const std::function<void()> &start, const std::function<bool()> &shown,
                const std::function<void()> &onShown = {})
{
    Measure m;
    // The peak is reset before the resident size is read, so VmHWM afterwards is the highest point
    // reached from here on.
    const bool reset = resetPeak();
    const double before = status("VmRSS:");
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    bool done = false;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(2);
    // Each tick records the gap since the one before, so a main thread busy for 400 ms shows up as
    // a gap of about 400 ms. The first time shown() holds, the time is kept and onShown runs, once
    // only.
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
        if (!done && shown()) {
            done = true;
            m.shown = double(clock.nsecsElapsed()) / 1e9;
            if (onShown)
                onShown();
        }
    });
    clock.start();
    sinceTick.start();
    ticks.start();
    start(); // returns at once, or (a modal window) once the measure is over
    // Waits until shown() has held or 120 s have passed; on timeout m.shown stays -1, which run
    // treats as a failure. Ticks also fire inside a modal loop that start() enters, so done may
    // already be true when this loop is reached.
    while (!done && clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The gap from the last tick to now counts too, so a stall at the very end is not lost.
    longest = std::max(longest, sinceTick.nsecsElapsed());
    ticks.stop();
    m.stall = double(longest) / 1e9;
    // Without a reset, VmHWM could come from earlier work, so the peak is left at -1.
    if (reset)
        m.peak = status("VmHWM:") - before;
    return m;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper middle for an even count, so {1, 2, 3, 4} gives 3; an empty list gives -1.
    return values.isEmpty() ? -1 : values.at(values.size() / 2);
}

} // namespace

namespace BigPictureBench {

QList<Figure> run(const QString &folder, int width, int height, int runs)
{
    const QString deep = QDir(folder).filePath(QStringLiteral("photograph-16-bit.png"));
    const QString eight = QDir(folder).filePath(QStringLiteral("photograph-8-bit.png"));
    if (!writePictures(deep, eight, width, height)) {
        err() << "bench: cannot make the pictures" << Qt::endl;
        return {};
    }
    err() << "bench: bigpicture: " << width << " by " << height << ", 16-bit file " << QFileInfo(deep).size()
          << " bytes, 8-bit file " << QFileInfo(eight).size() << " bytes" << Qt::endl;
    // The editor reads its settings as it opens.
    if (!Module1::myINI)
        Module1::myINI = std::make_unique<iniClass>(QDir(folder).filePath(QStringLiteral("bigpicture.ini")));
    // Installed for every step below, so the editor's and viewer's dialogs are answered here; it
    // is uninstalled after the runs.
    BenchPrompts prompts;
    Prompts::install(&prompts);
    struct Kind {
        const char *name;
        QString path;
        QList<double> stall, shown, peak;
        QString db, rowId;                   // the viewer's: the picture stored in a coin
        QList<double> quickStall, quickPeak; // five quick views
    };
    // The 16-bit kind comes first, which the shown ratio's division depends on.
    QList<Kind> kinds{{"16bit", deep, {}, {}, {}, {}, {}, {}, {}}, {"8bit", eight, {}, {}, {}, {}, {}, {}, {}}};
    // A separate copy, so the viewer's timings and its database fields stay apart from the
    // editor's.
    QList<Kind> viewed = kinds;
    for (Kind &kind : viewed) {
        kind.db = QDir(folder).filePath(QStringLiteral("bigpicture-%1.rdb2").arg(QLatin1String(kind.name)));
        kind.rowId = storeInCoin(kind.db, kind.path);
        if (kind.rowId.isEmpty()) {
            err() << "bench: cannot store " << kind.path << " in " << kind.db << Qt::endl;
            return {};
        }
    }
    bool ok = true;
    // Once ok is false, the condition ends the runs; a break leaves only the loop over kinds it is
    // in.
    for (int i = 0; i < runs && ok; ++i) {
        for (Kind &kind : kinds) {
            // The editor: the file chosen for the front, until its thumbnail shows.
            Module1::AddEditMode = EditMode::Add;
            // A new editor each time, since the instance is destroyed after its measure.
            frmAddCoin *editor = frmAddCoin::instance();
            editor->show();
            // Lets the shown window be handled and laid out before the clock starts.
            for (int s = 0; s < 3; ++s)
                QCoreApplication::processEvents();
            prompts.file = kind.path;
            const Measure m = measure([editor] { editor->Canvas1_MouseUp(); },
                                      [editor, &kind] { return editor->front().fileName == kind.path; });
            frmAddCoin::destroyInstance();
            // messages is never cleared, so a message from any earlier step also fails this check.
            if (m.shown < 0 || !prompts.messages.isEmpty()) {
                err() << "bench: the editor did not take " << kind.path << ": "
                      << prompts.messages.join(QStringLiteral("; ")) << Qt::endl;
                ok = false;
                break;
            }
            err() << "bench: editor " << kind.name << " run " << i + 1 << ": longest stand-still " << m.stall
                  << " s, shown after " << m.shown << " s, peak +" << m.peak << " MB" << Qt::endl;
            kind.stall << m.stall;
            kind.shown << m.shown;
            kind.peak << m.peak;
        }
        for (Kind &kind : viewed) {
            // The viewer, as View Front Picture opens it: the coin's stored
            // picture read from the database, until its picture is there.
            const auto pictureThere = [] {
                // exists() is checked first, so instance() is only asked for when a viewer exists.
                return frmBigShow::exists() && frmBigShow::instance()->isVisible() &&
                       !frmBigShow::instance()->myPicture.isNull();
            };
            // Closed once shown: the modal viewer's loop then ends.
            const Measure m =
                measure([&kind] { frmBigShow::ShowStoredPicture(kind.db, kind.rowId, QStringLiteral("pBigFront")); },
                        pictureThere,
                        [] { QTimer::singleShot(0, frmBigShow::instance(), [] { frmBigShow::instance()->close(); }); });
            if (m.shown < 0 || !prompts.messages.isEmpty()) {
                err() << "bench: the viewer did not show " << kind.path << ": "
                      << prompts.messages.join(QStringLiteral("; ")) << Qt::endl;
                ok = false;
                break;
            }
            err() << "bench: viewer " << kind.name << " run " << i + 1 << ": longest stand-still " << m.stall
                  << " s, shown after " << m.shown << " s, peak +" << m.peak << " MB" << Qt::endl;
            kind.stall << m.stall;
            kind.shown << m.shown;
            kind.peak << m.peak;
            // Five quick views: View Front Picture, then Escape 0.3 s later,
            // five times; measured until every read let go has ended.
            while (ParallelWork::workLetGo() > 0)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Set only after the fifth view has returned, so the reads are not judged finished
            // while views are still to come; the wait above keeps reads left over from the single
            // view out of this measure.
            bool allViewed = false;
            const Measure quick = measure(
                [&kind, &allViewed] {
                    for (int view = 0; view < 5; ++view) {
                        // Each Escape is queued before its view opens, because the modal viewer
                        // returns only once it is closed; the timer then fires inside the viewer's
                        // own loop.
                        QTimer::singleShot(300, [] { pressEscape(); });
                        frmBigShow::ShowStoredPicture(kind.db, kind.rowId, QStringLiteral("pBigFront"));
                    }
                    allViewed = true;
                },
                [&allViewed] { return allViewed && ParallelWork::workLetGo() == 0; });
            if (quick.shown < 0 || !prompts.messages.isEmpty()) {
                err() << "bench: the quick views of " << kind.path
                      << " did not end: " << prompts.messages.join(QStringLiteral("; ")) << Qt::endl;
                ok = false;
                break;
            }
            err() << "bench: viewer " << kind.name << " five quick views, run " << i + 1 << ": longest stand-still "
                  << quick.stall << " s, reads ended after " << quick.shown << " s, peak +" << quick.peak << " MB"
                  << Qt::endl;
            kind.quickStall << quick.stall;
            kind.quickPeak << quick.peak;
        }
    }
    // Uninstalled before the early return as well, so no later caller reaches this local object.
    Prompts::install(nullptr);
    if (!ok)
        return {};
    QList<Figure> figures;
    // For each kind this adds three medians, then the 16-bit median shown time divided by the
    // 8-bit one: 0.6 s against 0.2 s gives 3x.
    const auto add = [&figures](const QString &where, const QList<Kind> &of) {
        for (const Kind &kind : of) {
            const QString name = QLatin1String(kind.name);
            figures << Figure{QStringLiteral("bigpicture_%1_stand_still_%2").arg(where, name), median(kind.stall), "s"}
                    << Figure{QStringLiteral("bigpicture_%1_shown_%2").arg(where, name), median(kind.shown), "s"}
                    << Figure{QStringLiteral("bigpicture_%1_peak_growth_%2").arg(where, name), median(kind.peak), "MB"};
        }
        figures << Figure{QStringLiteral("bigpicture_%1_shown_ratio").arg(where),
                          median(of.at(0).shown) / median(of.at(1).shown), "x"};
    };
    add(QStringLiteral("editor"), kinds);
    add(QStringLiteral("viewer"), viewed);
    // Only stand-still and peak figures are kept for the quick views.
    for (const Kind &kind : viewed) {
        const QString name = QLatin1String(kind.name);
        figures << Figure{QStringLiteral("bigpicture_viewer_five_views_stand_still_%1").arg(name),
                          median(kind.quickStall), "s"}
                << Figure{QStringLiteral("bigpicture_viewer_five_views_peak_growth_%1").arg(name),
                          median(kind.quickPeak), "MB"};
    }
    return figures;
}

} // namespace BigPictureBench
