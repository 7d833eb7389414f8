#pragma once
// The search chart: a window beside the main window that shows the search
// statistics listed there as a bar chart, drawn anew whenever it is painted
// or resized. It only reads the main list.
#include "charts/chartingPicture.h"

#include <memory>
#include <QDialog>

class QPushButton;

class frmChart : public QDialog {
    Q_OBJECT
public:
    // The open chart window, made when there is none (not shown).
    static frmChart *instance();
    // Whether a chart window is open (asking does not make one).
    static bool exists();
    // Closes the chart window, when there is one.
    static void closeShared();

    // Controls.
    QWidget *Canvas1 = nullptr;
    QPushButton *PushButton1 = nullptr;

    // The chart last drawn.
    std::unique_ptr<chartingPicture> barchart;

    // Draws the chart anew from the rows of the main list, at the canvas's size.
    void DrawChart();
    // Shows the chart last drawn.
    void Canvas1_Paint(QPainter &g);
    void PushButton1_Action();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit frmChart(QWidget *parent);
    ~frmChart() override;
    void layoutControls();
};
