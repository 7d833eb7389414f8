#pragma once
// The list's cells painting long texts of every kind: a page of rows in
// sight whose comments each hold one such text.
#include <QList>
#include <QString>

namespace CellsBench {

struct Figure {
    QString name;      // what each comment holds, as a word of a bench line
    double firstPaint; // the page's first paint with those comments, ms (median)
    double repaint;    // the same page painted again, ms (median)
};

// Paints a page of `rows` rows in sight of each kind of text `rounds` times.
// The first figure is that of ordinary letters, which the others compare with.
QList<Figure> run(int rows, int rounds);

} // namespace CellsBench
