#pragma once
// A print page drawn with QPainter: on a printer or a PDF writer (any paged
// device), or into pictures, one per page, for looking at pages without a
// PDF reader. Coordinates in points are turned into the device's dots here,
// so the text sizes stay true point sizes at any resolution.
#include "printing/PrintPage.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QSizeF>

class QPagedPaintDevice;
class QFontMetricsF;

class PainterPage : public PrintPage {
public:
    // The pages of the device, its printable area (the page layout's paint
    // rectangle) as the page. Painting begins at once; see isActive().
    explicit PainterPage(QPagedPaintDevice *device);
    // Pages of the given size in points drawn into white pictures at dpi.
    PainterPage(const QSizeF &pagePoints, int dpi);
    ~PainterPage() override;

    PainterPage(const PainterPage &) = delete;
    PainterPage &operator=(const PainterPage &) = delete;

    // Whether painting began (a printer or file that cannot be written fails).
    bool isActive() const { return m_painter.isActive(); }
    // Ends the job; false when painting never began or a page failed.
    bool finish();
    int pageCount() const { return m_pages; }
    // The pictures of the pages drawn so far (picture mode only).
    QList<QImage> pictures() const;

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    double textSize() const override { return m_font.pointSizeF(); }
    void setTextSize(double points) override;
    void setColor(const QColor &color) override;
    void fillRect(double x, double y, double w, double h) override;
    void drawRect(double x, double y, double w, double h) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void drawText(const QString &text, double x, double y) override;
    double textWidth(const QString &text) override;
    QStringList wrapText(const QString &text, double width) override;
    double lineHeight() override;
    void nextPage() override;

    // The font a new job starts with: the application's family at 12 points.
    static QFont defaultFont();

private:
    void begin(QPaintDevice *device);
    const QFontMetricsF &metrics();
    QPointF dots(double x, double y) const { return QPointF(x * m_kx, y * m_ky); }

    QPagedPaintDevice *m_device = nullptr;
    QList<QImage> m_done; // picture mode: the finished pages
    QImage m_current;     // picture mode: the page being drawn
    QPainter m_painter;
    QFont m_font;
    QColor m_color = Qt::black;
    double m_kx = 1, m_ky = 1; // dots per point
    int m_width = 0, m_height = 0;
    int m_pages = 0;
    bool m_failed = false;
    QHash<qint64, QFontMetricsF *> m_metrics; // by size in 1/1000 point
};
