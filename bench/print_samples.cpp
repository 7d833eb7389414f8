// Prints the shown lists of a generated coin database and the blank coin
// form, for looking at the pages:
//
//   tallomint-print-samples OUTDIR [--coins N]
//
// builds a database of N coins (default 1,000) in a temporary folder, opens
// it in the main window without a screen and writes, for the collection,
// the wish list, the search statistics and the blank form, a PDF file on
// Letter pages without margins and the same pages drawn as PNG pictures at
// 100 dots per inch (the first three pages). The page counts go to stdout.
#include "BenchDatabase.h"
#include "BenchEnvironment.h"

#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/Startup.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "printing/PainterPage.h"
#include "printing/Printouts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {

const int PictureDpi = 100;
const int PicturePages = 3;

// Draws a printout into NAME.pdf and NAME-1.png, NAME-2.png, ...; false on failure.
bool sample(const QDir &out, const QString &name, const std::function<void(PrintPage &)> &draw)
{
    const QPageLayout letter(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
    int pages = 0;
    {
        QPdfWriter writer(out.filePath(name + QStringLiteral(".pdf")));
        writer.setPageLayout(letter);
        writer.setTitle(name);
        PainterPage page(&writer);
        if (!page.isActive())
            return false;
        draw(page);
        if (!page.finish())
            return false;
        pages = page.pageCount();
    }
    PainterPage pictures(letter.fullRect(QPageLayout::Point).size(), PictureDpi);
    draw(pictures);
    pictures.finish();
    const QList<QImage> images = pictures.pictures();
    for (int i = 0; i < images.size() && i < PicturePages; ++i)
        if (!images.at(i).save(out.filePath(QStringLiteral("%1-%2.png").arg(name).arg(i + 1))))
            return false;
    std::printf("%s %d pages\n", qPrintable(name), pages);
    return images.size() == pages;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tallomint-print-samples OUTDIR [--coins N]\n");
        return 2;
    }
    int coins = 1000;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--coins") == 0 && i + 1 < argc) {
            coins = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: tallomint-print-samples OUTDIR [--coins N]\n");
            return 2;
        }
    }
    if (coins < 1)
        return 2;

    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    BenchEnvironment::useTemporaryFolders(work);

    FileTypes::_Initialize();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallomint"));
    Categories::CreateCoinTypes(Module1::gCoinTypes);

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.absolutePath()))
        return 1;
    const QString dbPath = work.filePath(QStringLiteral("samples.rdb2"));
    if (!BenchDatabase::build(dbPath, coins))
        return 1;

    QDir().mkpath(Startup::settingsFolder());
    Module1::myINI = std::make_unique<iniClass>(Startup::settingsFilePath());
    Module1::AltGridColor = Startup::readAltGridColor(*Module1::myINI);
    Module1::UseDollarSign = true;
    Module1::CoinDB = std::make_unique<CoinDatabase>(dbPath);
    Window1 *window = Window1::instance();
    const MainListModel &model = *window->ListBox1->listModel();

    bool ok = sample(out, QStringLiteral("collection"), [&](PrintPage &page) {
        Printouts::printCollectionList(page, ListModelRows(model), window->Grid1ColumnWidths,
                                       window->Grid1ColumnWidthPixels);
    });
    window->ChoseWishList();
    ok = ok && sample(out, QStringLiteral("wishlist"),
                      [&](PrintPage &page) { Printouts::printWishList(page, ListModelRows(model)); });
    window->ChoseSearchStats();
    ok = ok && sample(out, QStringLiteral("searches"),
                      [&](PrintPage &page) { Printouts::printSearchList(page, ListModelRows(model)); });
    ok = ok && sample(out, QStringLiteral("blankform"), [](PrintPage &page) { Printouts::printBlankForm(page); });

    Window1::destroyInstance();
    Module1::ResetGlobals();
    if (!ok)
        std::fprintf(stderr, "print-samples: a printout could not be written\n");
    return ok ? 0 : 1;
}
