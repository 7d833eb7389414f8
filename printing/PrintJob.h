#pragma once
// One print job: the page-setup dialog, then the print dialog; either
// cancelled ends the job silently. Otherwise the pages are drawn and handed
// to the printer, or written to the PDF file chosen (beside it first, so a
// failure never leaves half a file), and the user is told only when the
// printer or the file failed.
#include <functional>
#include <QString>

class PrintPage;

namespace PrintJob {

// Prints the pages that `draw` draws, as the document `documentName`.
void printThroughDialogs(const QString &documentName, const std::function<void(PrintPage &)> &draw);

} // namespace PrintJob
