#include "mainwindow/ListThumbnails.h"

#include "app/Module1.h"
#include "app/ProjectPictures.h"
#include "app/ViewType.h"
#include "mainwindow/BusyWheel.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MainListModel.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"

#include <QTimer>

namespace {
std::function<ThumbnailSource *(QObject *)> g_sourceFactory;

// Rows either side of the visible ones whose thumbnails are still worth loading.
const int ThumbnailMarginRows = 30;
} // namespace

void ListThumbnails::setSourceFactory(std::function<ThumbnailSource *(QObject *)> factory)
{
    g_sourceFactory = std::move(factory);
}

ListThumbnails::ListThumbnails(::ListBox1 *list, std::function<bool()> picturesShown, QObject *parent)
    : QObject(parent), m_list(list)
{
    setObjectName(QStringLiteral("ListThumbnails"));
    m_repaint = new QTimer(this);
    m_repaint->setObjectName(QStringLiteral("Timer1"));
    m_repaint->setInterval(100);
    m_load = new QTimer(this);
    m_load->setObjectName(QStringLiteral("Timer2"));
    m_load->setInterval(1);
    connect(m_repaint, &QTimer::timeout, this, &ListThumbnails::repaintLoadedRows);
    ThumbnailSource *source = g_sourceFactory ? g_sourceFactory(this) : new ThreadedThumbnailSource(this);
    m_thumbs = new ThumbnailScheduler(source, ProjectPictures::NA(), 600, this);
    connect(m_load, &QTimer::timeout, m_thumbs, &ThumbnailScheduler::tick);

    m_thumbs->isWanted = [this, picturesShown = std::move(picturesShown)](const QString &rowId) {
        if (Module1::gViewType != ViewType::Collection || !picturesShown())
            return false;
        return inSight(rowId, ThumbnailMarginRows);
    };
    m_thumbs->isRowColorWanted = [this](const QString &rowId) { return inSight(rowId, 0); };
    // Colours read in the background repaint their rows.
    connect(m_thumbs, &ThumbnailScheduler::rowColorsLoaded, this,
            [this](const QVector<QPair<QString, QString>> &colors) {
                MainListModel *model = m_list->listModel();
                for (const auto &color : colors)
                    model->setLoadedRowColor(color.first, color.second);
            });
    // New rows ask for their own colours.
    connect(m_list->listModel(), &QAbstractItemModel::modelReset, m_thumbs, &ThumbnailScheduler::forgetRowColors);
    // A read that failed (a locked database) is tried again by painting the
    // coin's row again: what it still lacks is asked for anew.
    connect(m_thumbs, &ThumbnailScheduler::retryDue, this, [this](const QStringList &rowIds) {
        MainListModel *model = m_list->listModel();
        for (const QString &rowId : rowIds) {
            const int row = model->rowOfRowID(rowId);
            if (row < 0)
                continue;
            m_list->viewport()->update(
                QRect(0, m_list->rowViewportPosition(row), m_list->viewport()->width(), m_list->rowHeight(row)));
        }
    });
    // Both timers follow the thumbnail loaders only: the row colours need no
    // ticks, and their short reads do not spin the wheel.
    connect(m_thumbs, &ThumbnailScheduler::queueChanged, this, [this] {
        const bool loading = !Module1::mypThreads.isEmpty();
        if (loading && !m_load->isActive())
            m_load->start();
        else if (!loading)
            m_load->stop();
        if (m_wheel) {
            if (loading)
                m_wheel->start();
            else
                m_wheel->stop();
        }
    });
    connect(m_thumbs, &ThumbnailScheduler::rowsLoaded, this, [this] {
        if (!m_repaint->isActive())
            m_repaint->start();
    });
}

bool ListThumbnails::inSight(const QString &rowId, int margin) const
{
    const int row = m_list->listModel()->rowOfRowID(rowId);
    if (row < 0)
        return false;
    const int first = m_list->rowAt(0);
    int last = m_list->rowAt(m_list->viewport()->height() - 1);
    if (last < 0)
        last = m_list->ListCount() - 1;
    return row >= first - margin && row <= last + margin;
}

void ListThumbnails::repaintLoadedRows()
{
    QStringList &updated = Module1::UpdateTheseRows;
    const int count = int(updated.size());
    MainListModel *model = m_list->listModel();
    for (int i = 0; i < count; ++i) {
        const int row = model->rowOfRowID(updated.at(i));
        if (row < 0)
            continue; // not listed any more: nothing to repaint
        m_list->update(model->index(row, MainListModel::FrontPicture));
        m_list->update(model->index(row, MainListModel::BackPicture));
    }
    updated.erase(updated.begin(), updated.begin() + count);
    if (updated.isEmpty())
        m_repaint->stop();
}

void ListThumbnails::forgetListed()
{
    // Every listed coin's entry goes; entries of coins not listed stay. The
    // cache is small, so it is walked rather than the whole list.
    ThumbnailCache &cache = m_thumbs->myPicts;
    MainListModel *model = m_list->listModel();
    for (int i = cache.size() - 1; i >= 0; --i) {
        if (model->rowOfRowID(cache.at(i).RowID) >= 0)
            cache.removeAt(i);
    }
    m_list->viewport()->update();
}

namespace Module1 {
void ClearPictureThumbnails()
{
    // No list, no thumbnails (and no window made just to clear them).
    if (Window1::exists())
        Window1::instance()->findChild<ListThumbnails *>()->forgetListed();
}
} // namespace Module1
