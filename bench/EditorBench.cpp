/*
 * Times the coin editor adding a coin with two large generated JPEG photographs, then closing back
 * to the main list. run makes the photographs and installs BenchPrompts, so the editor's two open
 * dialogs receive the front and then the back file. Each run times choosing both pictures until
 * their reads end, pressing Add, and closing, and Figures keeps the best time of each. The coins
 * added are removed through CoinStore at the end, and the list is filtered again.
 */
#include "EditorBench.h"

#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "editor/frmAddCoin.h"
#include "mainwindow/Window1.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QTextStream>
#include <random>

namespace {

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

void settle()
{
    // Three passes, so events posted while earlier ones are handled get handled as well.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Answers the editor's open dialogs from a list; any message is a failure.
class BenchPrompts : public DecliningPrompts {
public:
    QStringList files;
    QStringList messages;
    void messageBox(const QString &text, int) override { messages << text; }
    void plainMessageBox(const QString &text) override { messages << text; }
    // Gives the front first, then the back; once the list is used up, the answer is an empty path.
    QString openFile(const QString &) override { return files.isEmpty() ? QString() : files.takeFirst(); }
};

// A photograph of a coin on a table, 4000 by 3000, with a camera's grain.
bool makePhotograph(const QString &path, bool back)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient table(0, 0, 4000, 3000);
    table.setColorAt(0, QColor(90, 70, 50));
    table.setColorAt(1, QColor(140, 110, 80));
    p.fillRect(image.rect(), table);
    const QRectF disc(700, 200, 2600, 2600);
    const QColor metal = back ? QColor(196, 196, 200) : QColor(184, 115, 51);
    QRadialGradient shine(disc.center() - QPointF(500, 500), 1800);
    shine.setColorAt(0.0, metal.lighter(150));
    shine.setColorAt(0.7, metal);
    shine.setColorAt(1.0, metal.darker(170));
    p.setPen(QPen(metal.darker(200), 60));
    p.setBrush(shine);
    p.drawEllipse(disc);
    p.setPen(QPen(metal.darker(140), 30));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(180, 180, -180, -180));
    p.setBrush(metal.darker(115));
    p.drawEllipse(QRectF(1500, 800, 1000, 1400));
    p.end();
    // Different seeds, so the two files differ in grain as well as in colour.
    std::mt19937 grain(back ? 7u : 3u);
    std::uniform_int_distribution<int> d(-6, 6);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = d(grain);
            const QRgb c = line[x];
            // One offset goes to all three channels, and each channel is clamped to 0..255.
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    // Saved at quality 92; false when the file cannot be written.
    return image.save(path, "JPEG", 92);
}

} // namespace

namespace EditorBench {

bool run(Window1 *window, const QString &folder, int runs, Figures *figures, QTextStream &err,
         const std::function<void()> &between)
{
    const QString front = QDir(folder).filePath(QStringLiteral("front.jpg"));
    const QString back = QDir(folder).filePath(QStringLiteral("back.jpg"));
    if (!makePhotograph(front, false) || !makePhotograph(back, true)) {
        err << "bench: cannot make the photographs" << Qt::endl;
        return false;
    }
    // Only the front file's size is reported, as the size of one photograph.
    figures->photoBytes = QFileInfo(front).size();

    BenchPrompts prompts;
    Prompts::install(&prompts);
    QStringList added;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        Module1::AddEditMode = EditMode::Add;
        frmAddCoin *editor = frmAddCoin::instance();
        editor->show();
        settle();
        QElapsedTimer clock;
        clock.start();
        // Set just before the clicks, so the first open dialog takes the front and the second
        // takes the back.
        prompts.files = {front, back};
        editor->Canvas1_MouseUp();
        editor->Canvas2_MouseUp();
        while (editor->reading()) // each picture is read on a thread of its own
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // choose covers both dialogs and both reads, up to the moment reading() turns false.
        const double choose = seconds(clock);
        // The fields are filled in before the clock restarts, so the add measures only the button
        // press.
        editor->PopupMenu1->setCurrentIndex(4);
        editor->EditField1->setText(QStringLiteral("2024"));
        editor->EditField2->setText(QStringLiteral("W"));
        editor->EditField4->setText(QStringLiteral("PF-70"));
        editor->EditField5->setText(QStringLiteral("125.00"));

        clock.restart();
        editor->PushButton1->click();
        const double add = seconds(clock);
        // The run fails when no coin was stored or any prompt message arrived.
        if (!editor->coinStored() || !prompts.messages.isEmpty()) {
            err << "bench: the coin was not added: " << prompts.messages.join(QStringLiteral("; ")) << Qt::endl;
            ok = false;
            break;
        }
        const QString rowId = editor->storedRowID();
        added << rowId;

        clock.restart();
        editor->PushButton2->click(); // the close refills the list
        settle();
        const double close = seconds(clock);
        frmAddCoin::destroyInstance();
        // The refreshed list must hold the new RowID; a negative index means it is missing.
        if (window->RowID2RowIndex(rowId) < 0) {
            err << "bench: the added coin is not in the list" << Qt::endl;
            ok = false;
            break;
        }
        err << "bench: editor run " << i + 1 << ": choosing " << choose << " s, add " << add << " s, close " << close
            << " s" << Qt::endl;
        // -1 means no run has been recorded yet; after that the smaller time stays, so runs of
        // 0.8, 0.6 and 0.7 s keep 0.6.
        figures->choosePictures = figures->choosePictures < 0 ? choose : qMin(figures->choosePictures, choose);
        figures->addCoin = figures->addCoin < 0 ? add : qMin(figures->addCoin, add);
        figures->closeRefresh = figures->closeRefresh < 0 ? close : qMin(figures->closeRefresh, close);
        if (between)
            between();
    }
    Prompts::install(nullptr);

    // The database keeps the coins it was made with.
    if (!added.isEmpty()) {
        CoinStore store(Module1::requireCoinDB(QStringLiteral("EditorBench")));
        // Reached even after a failed run, so every coin added before the failure is removed.
        const StoreResult removed = store.remove(CoinTables::Coins, added);
        if (!removed.ok) {
            err << "bench: the added coins could not be removed: " << removed.message << Qt::endl;
            ok = false;
        }
        // Filters the list again, so it stops showing the removed coins.
        window->HandleListFilter();
        settle();
    }
    return ok;
}

} // namespace EditorBench
