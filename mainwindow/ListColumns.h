#pragma once
// The columns of the main list in each view: their headings, widths, the
// alignment of the money cells, the row height and whether the user may
// resize them. No widgets: the window puts them on the list.
#include <optional>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <utility>

struct ListColumns {
    // The collection's widths until the user sets others.
    static const QString DefaultCollectionWidths;
    // The width of each picture cell while pictures are shown.
    static const QString PictureWidth;
    static constexpr int PictureRowHeight = 66;
    static constexpr int TextRowHeight = 20;

    // The heading of each cell the view names; the cells it leaves out are
    // hidden and keep what they had.
    QList<std::pair<int, QString>> headings;
    // The width expressions of the ten cells ("135", "1*"; "0" hides one).
    QString widths;
    // The width of both picture cells over `widths`; empty: as `widths` give.
    QString pictureWidth;
    // The alignment of the cost and value cells.
    Qt::Alignment moneyAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int rowHeight = TextRowHeight;
    bool resizable = false;

    // The columns of a view (ViewType), with the collection's stored widths
    // and whether its pictures are shown; no value for any other number.
    static std::optional<ListColumns> of(int view, bool pictures, const QString &collectionWidths);
};
