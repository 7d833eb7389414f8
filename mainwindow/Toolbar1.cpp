/*
 * Builds the fixed top toolbar: Collection and Wish List buttons, a separator, then Search
 * Statistics, each with its caption under its icon. The buttons show no tooltips, and any button
 * pressed is passed on as itemPressed.
 */
#include "mainwindow/Toolbar1.h"

#include "app/ProjectPictures.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>

namespace {
// The buttons carry no help tags: swallow the tooltip that Qt would derive
// from the button's caption.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the tooltip event, so no tooltip shows; every other event goes on as
    // usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

QAction *makeButton(QToolBar *bar, const char *name, const QString &caption, const QImage &icon)
{
    auto *a = new QAction(bar);
    a->setObjectName(QString::fromLatin1(name));
    a->setEnabled(true);
    a->setCheckable(false);
    a->setText(caption);
    // A null picture leaves the button with its caption alone.
    if (!icon.isNull())
        a->setIcon(QIcon(QPixmap::fromImage(icon)));
    bar->addAction(a);
    return a;
}
} // namespace

Toolbar1::Toolbar1(QWidget *parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea);
    // A right-click on the bar opens nothing, not even the window's menu of bars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    ToolItem1 = makeButton(this, "ToolItem1", QStringLiteral("Collection"), ProjectPictures::tbarcoin());
    ToolItem2 = makeButton(this, "ToolItem2", QStringLiteral("Wish List"), ProjectPictures::tbarnote());

    // The order of the addAction calls puts this separator between Wish List and Search
    // Statistics.
    ToolItem4 = new QAction(this);
    ToolItem4->setObjectName(QStringLiteral("ToolItem4"));
    ToolItem4->setSeparator(true);
    ToolItem4->setEnabled(true);
    ToolItem4->setText(QStringLiteral("Untitled"));
    addAction(ToolItem4);

    ToolItem3 = makeButton(this, "ToolItem3", QStringLiteral("Search Statistics"), ProjectPictures::search());

    // widgetForAction finds buttons only after addAction has made them; the filter is parented to
    // the bar, so it lives as long as the bar.
    auto *filter = new NoToolTips(this);
    for (QAction *a : {ToolItem1, ToolItem2, ToolItem3})
        if (QWidget *w = widgetForAction(a))
            w->installEventFilter(filter);

    // The action itself is passed on, so a receiver can tell the buttons apart by pointer or
    // object name.
    connect(this, &QToolBar::actionTriggered, this, [this](QAction *a) { emit itemPressed(a); });
}
