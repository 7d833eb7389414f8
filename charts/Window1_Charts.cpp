// The main window's share of the charts: the Search Chart command and the
// Chart button, and closing the chart when the search statistics go.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "charts/frmChart.h"

#include <QToolButton>

void Window1::addChartHandlers()
{
    registerMenuHandler(QStringLiteral("mnuSearchChart"), [this] { return _mnuSearchChart_Action(); });
    connect(BevelButton1, &QToolButton::clicked, this, [this] { BevelButton1_Action(); });
}

void Window1::showSearchChart()
{
    // The chart shows search statistics only.
    if (Module1::gViewType != ViewType::Searches)
        return;
    frmChart *chart = frmChart::instance();
    chart->show();
    chart->raise();
    chart->activateWindow();
}

bool Window1::_mnuSearchChart_Action()
{
    showSearchChart();
    return false;
}

void Window1::BevelButton1_Action()
{
    showSearchChart();
}

void Window1::closeSearchChart()
{
    frmChart::closeShared();
}
