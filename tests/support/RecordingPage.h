#pragma once
// A print page that draws nothing and records every operation, for tests of
// the printouts' geometry. Its text measures are simple and exact: every
// character is half the text size wide, a wrapped line holds as many whole
// characters as fit the width (at least one) and lines are 1.25 times the
// text size apart. Given a real page to measure with, its text widths are
// that page's instead, at the same text size.
#include "printing/PrintPage.h"

#include <algorithm>
#include <cmath>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class RecordingPage : public PrintPage {
public:
    enum class Kind { Fill, Rect, Line, Text };

    struct Op {
        Kind kind;
        int page; // 0 for the first page
        QColor color;
        double size;           // text size when the operation ran
        double x1, y1, x2, y2; // Text: x1, y1 = the baseline's start
        QString text;
        double width; // Text: its width at its size, so it covers x1 to x1 + width
    };

    RecordingPage(int width, int height) : m_width(width), m_height(height) {}
    // Text widths measured on `measures` (which draws nothing of this page).
    RecordingPage(int width, int height, PrintPage *measures) : m_width(width), m_height(height), m_measures(measures)
    {
    }

    QList<Op> ops;
    int pages = 1;
    int measurements = 0; // calls of textWidth

    static double charWidth(double size) { return size / 2; }

    // The operations of one kind, on one page or (page -1) on every page.
    QList<Op> of(Kind kind, int page = -1) const
    {
        QList<Op> found;
        for (const Op &op : ops)
            if (op.kind == kind && (page < 0 || op.page == page))
                found << op;
        return found;
    }
    // The texts drawn on a page whose baseline is y.
    QStringList textsAt(int page, double y) const
    {
        QStringList found;
        for (const Op &op : of(Kind::Text, page))
            if (op.y1 == y)
                found << op.text;
        return found;
    }
    // The one text drawn that equals `text`; nullptr when none or several.
    const Op *onlyText(const QString &text) const
    {
        const Op *hit = nullptr;
        for (const Op &op : ops) {
            if (op.kind == Kind::Text && op.text == text) {
                if (hit)
                    return nullptr;
                hit = &op;
            }
        }
        return hit;
    }

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    double textSize() const override { return m_size; }
    void setTextSize(double points) override { m_size = points; }
    void setColor(const QColor &color) override { m_color = color; }
    void fillRect(double x, double y, double w, double h) override { add(Kind::Fill, x, y, w, h); }
    void drawRect(double x, double y, double w, double h) override { add(Kind::Rect, x, y, w, h); }
    void drawLine(double x1, double y1, double x2, double y2) override { add(Kind::Line, x1, y1, x2, y2); }
    void drawText(const QString &text, double x, double y) override
    {
        add(Kind::Text, x, y, 0, 0, text, measure(text));
    }
    double textWidth(const QString &text) override
    {
        ++measurements;
        return measure(text);
    }
    QStringList wrapText(const QString &text, double width) override
    {
        const int perLine = std::max(1, int(std::floor(width / charWidth(m_size))));
        QString plain = text;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines;
        for (const QString &paragraph : plain.split(QLatin1Char('\n'))) {
            if (paragraph.isEmpty())
                lines << QString();
            for (int at = 0; at < paragraph.size(); at += perLine)
                lines << paragraph.mid(at, perLine);
        }
        return lines;
    }
    double lineHeight() override { return m_size * 1.25; }
    void nextPage() override { ++pages; }

private:
    double measure(const QString &text)
    {
        if (!m_measures)
            return text.size() * charWidth(m_size);
        m_measures->setTextSize(m_size);
        return m_measures->textWidth(text);
    }
    void add(Kind kind, double x1, double y1, double x2, double y2, const QString &text = QString(), double width = 0)
    {
        ops << Op{kind, pages - 1, m_color, m_size, x1, y1, x2, y2, text, width};
    }
    int m_width, m_height;
    PrintPage *m_measures = nullptr;
    double m_size = 12;
    QColor m_color = Qt::black;
};
