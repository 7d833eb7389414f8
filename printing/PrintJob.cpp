#include "printing/PrintJob.h"

#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "printing/PainterPage.h"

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

} // namespace

namespace PrintJob {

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

} // namespace PrintJob
