// The main window's print commands: the shown list (collection, wish list or
// search statistics) and the blank coin form. Each gathers the page setup
// and the printer through the dialogs, draws with the printouts, and tells
// the user only when the printer failed.
#include "mainwindow/Window1.h"

#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "mainwindow/ListBox1.h"
#include "printing/PainterPage.h"
#include "printing/Printouts.h"

#include <functional>
#include <QApplication>
#include <QCoreApplication>
#include <QPdfWriter>
#include <QPrinter>

namespace {

// The busy cursor for as long as the pages are drawn.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Draws the pages on a paged device; false when the device could not be
// painted on or a page failed.
bool drawPages(QPagedPaintDevice *device, const std::function<void(PrintPage &)> &draw)
{
    PainterPage page(device);
    if (!page.isActive())
        return false;
    draw(page);
    return page.finish();
}

// Printed to a PDF file (the print dialog's choice when there is no
// printer): written beside the file and put in its place when complete, so
// a failure never leaves half a file. On failure `reason` says why.
bool drawToPdfFile(const QPrinter &printer, const std::function<void(PrintPage &)> &draw, QString *reason)
{
    FileTypes::SavingFile file(printer.outputFileName());
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.failureReason();
        return false;
    }
    bool ok = false;
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(printer.pageLayout());
        writer.setResolution(printer.resolution());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        ok = drawPages(&writer, draw);
    }
    if (ok && file.commitWhole())
        return true;
    *reason = file.failureReason();
    file.cancelWriting();
    return false;
}

// A new page setup and printer for one job: the page-setup dialog, then the
// print dialog; either cancelled ends the job silently. Otherwise the pages
// are drawn and handed to the printer, or written to the PDF file chosen.
void printThroughDialogs(const QString &documentName, const std::function<void(PrintPage &)> &draw)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setCreator(QCoreApplication::applicationName());
    if (!Prompts::instance().pageSetup(&printer))
        return;
    if (!Prompts::instance().printDialog(&printer))
        return;
    bool ok = false;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    QString reason;
    {
        const BusyCursor busy;
        if (toFile)
            ok = drawToPdfFile(printer, draw, &reason);
        else
            ok = drawPages(&printer, draw) && printer.printerState() != QPrinter::Error &&
                 printer.printerState() != QPrinter::Aborted;
    }
    if (!ok)
        Module1::ShowMessageBox(FileTypes::failureMessage(QStringLiteral("Unable to print."),
                                                          toFile ? printer.outputFileName() : QString(), reason),
                                MessageIcon::Stop);
}

// The rows the main list shows, in its order.
ListModelRows shownRows(const ListBox1 &list)
{
    QVector<int> rows;
    rows.reserve(list.ListCount());
    for (int r = 0; r < list.ListCount(); ++r)
        if (!list.isRowHidden(r))
            rows << r;
    return ListModelRows(*list.listModel(), std::move(rows));
}

} // namespace

void Window1::addPrintingHandlers()
{
    registerMenuHandler(QStringLiteral("mnuPrintBlank"), [this] { return _mnuPrintBlank_Action(); });
    registerMenuHandler(QStringLiteral("mnuPrintList"), [this] { return _mnuPrintList_Action(); });
}

bool Window1::_mnuPrintBlank_Action()
{
    printThroughDialogs(QStringLiteral("Blank Coin Form"), [](PrintPage &page) { Printouts::printBlankForm(page); });
    return false;
}

bool Window1::_mnuPrintList_Action()
{
    const int view = Module1::gViewType;
    if (view == ViewType::Collection) {
        PrintCollectionList();
    } else if (view == ViewType::WishList) {
        printThroughDialogs(QStringLiteral("Wish List"),
                            [this](PrintPage &page) { Printouts::printWishList(page, shownRows(*ListBox1)); });
    } else if (view == ViewType::Searches) {
        printThroughDialogs(QStringLiteral("Searches"),
                            [this](PrintPage &page) { Printouts::printSearchList(page, shownRows(*ListBox1)); });
    }
    return false;
}

void Window1::PrintCollectionList()
{
    printThroughDialogs(QStringLiteral("Collection"), [this](PrintPage &page) {
        Printouts::printCollectionList(page, shownRows(*ListBox1), Grid1ColumnWidths, Grid1ColumnWidthPixels);
    });
}
