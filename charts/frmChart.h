#pragma once
// The search chart: a window beside the main window that shows the search
// statistics listed there as a bar chart, drawn anew whenever it is painted
// or resized. It only reads the main list.
#include "charts/chartingPicture.h"
#include "toolkit/SharedDialog.h"

#include <memory>
#include <QDialog>

class QPushButton;

// instance() gives the open chart window, or a new one over the main window
// (not shown); exists() tells whether one is open.
class frmChart : public QDialog, public SharedDialog<frmChart> {
    Q_OBJECT
    friend class SharedDialog<frmChart>;

public:
    // Closes the chart window, when there is one (closing deletes it).
    static void closeShared();

    // Controls.
    QWidget *Canvas1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    // The chart last drawn.
    std::unique_ptr<chartingPicture> barchart;

    // Draws the chart anew from the rows of the main list, at the canvas's
    // size and device pixel ratio.
    void DrawChart();
    // Shows the chart last drawn.
    void Canvas1_Paint(QPainter &g);
    void PushButton1_Action();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit frmChart(QWidget *parent);
    ~frmChart() override;
    void Event_Open() {}
    void layoutControls();
};
