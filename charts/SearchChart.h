#pragma once
// The bar chart of the search statistics: one bar per row of the list, as
// high as the row's share of finds, tagged with the search's description.
#include "charts/chartingPicture.h"

#include <memory>
#include <QList>
#include <QSize>
#include <QString>

namespace SearchChart {

// What the chart reads of one row of the list, as shown.
struct Row {
    QString percent;     // the share of finds ("12.5%")
    QString description; // the x-axis tag
};

// The colour of every bar.
QColor barColor();

// A chart of the size given with one bar per row, in list order: the
// leading number of the share times 100 (a text without a number counts
// 0), under the title "Search Results", with the grid labelled as shares;
// drawn at the device pixel ratio of where it is shown.
std::unique_ptr<chartingPicture> draw(const QSize &size, const QList<Row> &rows, qreal devicePixelRatio);

} // namespace SearchChart
