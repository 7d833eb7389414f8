#pragma once
// Printing a chart: the print dialog, then the chart on one page.
class chartingPicture;
class QPrinter;

namespace ChartPrinting {

// Shows the print dialog for the printer given (or for a new one that takes
// the chart's page settings, when it has any). Cancelled: nothing is
// rendered or printed, and the answer is false. Otherwise the chart is
// rendered afresh and printed at the top left of the page, a pixel to a
// point, made smaller when the page is too small for it; false when the
// printer could not be started.
bool printChart(chartingPicture &chart, QPrinter *printer = nullptr);

} // namespace ChartPrinting
