#include "charts/ChartPrinting.h"

#include "app/Prompts.h"
#include "charts/chartingPicture.h"

#include <algorithm>
#include <memory>
#include <QPainter>
#include <QPrinter>

namespace ChartPrinting {

bool printChart(chartingPicture &chart, QPrinter *printer)
{
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (chart.pageSetup)
            own->setPageLayout(*chart.pageSetup);
        printer = own.get();
    }
    if (!Prompts::instance().printDialog(printer))
        return false;

    chart.drawChart();
    const QImage &picture = chart.image();
    if (picture.isNull())
        return false;
    QPainter page;
    if (!page.begin(printer))
        return false;
    // A pixel of the chart (whatever its device pixel ratio) is a point on
    // paper; a page too small for that gets the chart made smaller, keeping
    // its proportions.
    const double width = chart.width();
    const double height = chart.height();
    const double dotsPerPoint = printer->resolution() / 72.0;
    const QRectF paper = printer->pageLayout().paintRectPixels(printer->resolution());
    double scale = dotsPerPoint;
    if (width * scale > paper.width())
        scale = paper.width() / width;
    if (height * scale > paper.height())
        scale = std::min(scale, paper.height() / height);
    page.drawImage(QRectF(0, 0, width * scale, height * scale), picture);
    return page.end();
}

} // namespace ChartPrinting
