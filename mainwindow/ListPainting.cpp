#include "mainwindow/ListPainting.h"

#include "app/Module1.h"
#include "app/ViewType.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/RowPainter.h"
#include "mainwindow/Thumbnails.h"

#include <QDebug>
#include <QPainter>

bool ListPainting::cellBackground(QPainter &g, const QRect &cell, int row, int)
{
    // A row whose colour has not been read yet paints without it and asks
    // the background loader for it.
    const int count = m_model->ListCount();
    QString tag1;
    if (row >= 0 && row < count) {
        if (m_model->rowColorPending(row)) {
            const MainListModel::Row &listed = m_model->rowAt(row);
            m_thumbs->wantRowColor(listed.rowId(), listed.sqlRowid);
        } else {
            tag1 = m_model->CellTag(row, 1);
        }
    }
    paintRowBackground(g, cell.width(), cell.height(), row, count, tag1, Module1::AltGridColor);
    return false;
}

bool ListPainting::cellText(QPainter &g, const QRect &cell, int row, int column)
{
    try {
        if (Module1::gViewType == ViewType::Collection &&
            (column == MainListModel::FrontPicture || column == MainListModel::BackPicture)) {
            // Drawn from the cache only; a coin not in it yet shows the
            // placeholder while its thumbnails load in the background.
            const int xo = (cell.width() - 64) / 2;
            const int yo = (cell.height() - 64) / 2;
            const MainListModel::Row &listed = m_model->rowAt(row);
            const QImage picture =
                m_thumbs->pictureFor(listed.rowId(), column == MainListModel::FrontPicture ? 0 : 1, listed.sqlRowid);
            if (!picture.isNull())
                RowPainter::drawPicture(g, QPoint(xo, yo), picture);
            return false;
        }
        if (Module1::gViewType == ViewType::Searches && column == MainListModel::CoinType) {
            paintCoinTypeName(g, cell.height(), m_model->Cell(row, MainListModel::CoinType));
            return true;
        }
        return false;
    } catch (const std::exception &e) {
        // A failing paint is logged once; a modal box inside a paint would re-enter it.
        if (!m_errorLogged) {
            m_errorLogged = true;
            qWarning().noquote() << "Error drawing coin picture:" << e.what();
        }
        return false;
    }
}
