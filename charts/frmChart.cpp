#include "charts/frmChart.h"

#include "charts/SearchChart.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/Window1.h"

#include <QPainter>
#include <QPushButton>

namespace {

const int DesignWidth = 600;
const int DesignHeight = 350;

// The canvas: every paint draws the chart anew from the list as it is now,
// then shows it.
class ChartCanvas : public QWidget {
public:
    ChartCanvas(frmChart *owner, QWidget *parent) : QWidget(parent), m_owner(owner) { setFocusPolicy(Qt::NoFocus); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        m_owner->DrawChart();
        QPainter g(this);
        m_owner->Canvas1_Paint(g);
    }

private:
    frmChart *m_owner;
};

} // namespace

void frmChart::closeShared()
{
    if (frmChart *chart = openDialog())
        chart->close();
}

frmChart::frmChart(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChart"));
    // A document window of its own: it closes for good, and the next
    // opening starts afresh.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    // Open or not, it never keeps the program running without its main window.
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setWindowTitle(QStringLiteral("Chart"));
    setMinimumSize(DesignWidth, DesignHeight);
    setMaximumSize(32000, 32000);
    resize(DesignWidth, DesignHeight);

    Canvas1 = new ChartCanvas(this, this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));

    PushButton1 = new QPushButton(QStringLiteral("Close"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    // Return presses it; Escape closes the window as well.
    PushButton1->setDefault(true);
    connect(PushButton1, &QPushButton::clicked, this, &frmChart::PushButton1_Action);
    layoutControls();

    // A change of the main list shows at the next paint: ask for one.
    if (Window1::exists()) {
        const MainListModel *model = Window1::instance()->ListBox1->listModel();
        auto repaint = [this] { Canvas1->update(); };
        connect(model, &QAbstractItemModel::modelReset, this, repaint);
        connect(model, &QAbstractItemModel::rowsInserted, this, repaint);
        connect(model, &QAbstractItemModel::rowsRemoved, this, repaint);
        connect(model, &QAbstractItemModel::dataChanged, this, repaint);
        connect(model, &QAbstractItemModel::layoutChanged, this, repaint);
    }

    DrawChart(); // at the canvas's design size
}

frmChart::~frmChart() = default;

void frmChart::layoutControls()
{
    // The canvas keeps 7 pixels to the sides, 6 to the top and 44 to the
    // bottom; the button stays in the lower right corner.
    Canvas1->setGeometry(7, 6, qMax(0, width() - 14), qMax(0, height() - 50));
    PushButton1->setGeometry(width() - 76, height() - 34, 69, 22);
}

void frmChart::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layoutControls();
    DrawChart();
}

void frmChart::DrawChart()
{
    QList<SearchChart::Row> rows;
    if (Window1::exists()) {
        const ::ListBox1 *list = Window1::instance()->ListBox1;
        const int count = list->ListCount();
        rows.reserve(count);
        for (int i = 0; i < count; ++i)
            rows << SearchChart::Row{list->Cell(i, MainListModel::Percent), list->Cell(i, MainListModel::Description)};
    }
    // At the canvas's device pixel ratio, which is the ratio of every paint
    // of it: sharp on a screen of any ratio.
    barchart = SearchChart::draw(Canvas1->size(), rows, Canvas1->devicePixelRatioF());
}

void frmChart::Canvas1_Paint(QPainter &g)
{
    if (barchart)
        g.drawImage(QPoint(0, 0), barchart->image());
}

void frmChart::PushButton1_Action()
{
    close();
}
