#pragma once
// The drawing surface of a print job, as the printouts see it: one page at a
// time, measured in points (1/72 inch) from the top left corner of the
// printable area, y downward; a text is placed by the left end of its
// baseline. The surface keeps its colour and text size from one drawing
// operation to the next, and across pages.
#include <QColor>
#include <QString>
#include <QStringList>

class PrintPage {
public:
    virtual ~PrintPage() = default;

    // The printable area in whole points.
    virtual int width() const = 0;
    virtual int height() const = 0;

    // The text size in points; a new job starts at 12.
    virtual double textSize() const = 0;
    virtual void setTextSize(double points) = 0;
    // The colour of lines, fills and text; a new job starts black.
    virtual void setColor(const QColor &color) = 0;

    virtual void fillRect(double x, double y, double w, double h) = 0;
    // An outline lying inside the rectangle, one point wide.
    virtual void drawRect(double x, double y, double w, double h) = 0;
    // A line one point wide that covers both end points.
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    // One line of text, not wrapped (line ends in it count as blanks), its
    // baseline at y.
    virtual void drawText(const QString &text, double x, double y) = 0;

    // The width of a text drawn on one line at the current size.
    virtual double textWidth(const QString &text) = 0;
    // The lines of a text wrapped to a width at the current size: at word
    // boundaries where it can, anywhere in a word wider than the width; the
    // text's own line breaks are kept.
    virtual QStringList wrapText(const QString &text, double width) = 0;
    // The distance from one wrapped line's baseline to the next at the
    // current size.
    virtual double lineHeight() = 0;

    // Ends the page and begins the next one.
    virtual void nextPage() = 0;
};
