/*
 * Builds the search-results bar chart: one bar per row, all in one colour, with each row's share
 * scaled by 100. The type, label mask and title are set before the picture is rendered, and the
 * caller then owns the picture.
 */
#include "charts/SearchChart.h"

#include "app/Module1.h"

namespace SearchChart {

QColor barColor()
{
    return QColor(180, 33, 25);
}

std::unique_ptr<chartingPicture> draw(const QSize &size, const QList<Row> &rows, qreal devicePixelRatio)
{
    auto chart = std::make_unique<chartingPicture>(size.width(), size.height(), 32, devicePixelRatio);
    const QColor colour = barColor();
    const qsizetype n = rows.size();
    chart->values.reserve(n);
    chart->captions.reserve(n);
    chart->yTag.reserve(n);
    chart->valueR.reserve(n);
    chart->valueG.reserve(n);
    chart->valueB.reserve(n);
    // A share whose number is 12.5 is stored as 1250. The grid divides it by 10000 and the "%"
    // mask multiplies by 100, so it reads "12.5%".
    for (const Row &row : rows)
        chart->addColoredValue(Module1::Val(row.percent) * 100, QString(), colour, row.description);
    chart->chartType = chartingPicture::Bar;
    chart->yFormat = QStringLiteral("#.##%");
    chart->showValues = false;
    chart->title = QStringLiteral("Search Results");
    // Must come after the properties are set, since drawing reads the type, mask, showValues and
    // title.
    chart->drawChart();
    return chart;
}

} // namespace SearchChart
