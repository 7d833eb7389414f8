#pragma once
// What the main list paints besides its cells' texts: each row's background
// (the coin's own colour, else the alternating one), the thumbnails of the
// collection and the coin-type names of the search statistics. No widgets,
// and the database is never read here: what painting lacks is asked of the
// background loaders and painted once it comes.
#include <QRect>

class MainListModel;
class QPainter;
class ThumbnailScheduler;

class ListPainting {
public:
    ListPainting(const MainListModel *model, ThumbnailScheduler *thumbnails) : m_model(model), m_thumbs(thumbnails) {}

    // The list's hooks: true when the cell is painted whole (the list then
    // draws no text of its own).
    bool cellBackground(QPainter &g, const QRect &cell, int row, int column);
    bool cellText(QPainter &g, const QRect &cell, int row, int column);

private:
    const MainListModel *m_model;
    ThumbnailScheduler *m_thumbs;
    bool m_errorLogged = false;
};
