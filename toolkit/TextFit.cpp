#include "toolkit/TextFit.h"

#include <algorithm>
#include <QAbstractButton>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

namespace {

// The style options the widgets give their own painting.
struct ButtonOptions : QPushButton {
    using QPushButton::initStyleOption;
};
struct FieldOptions : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct TabOptions : QTabWidget {
    using QTabWidget::initStyleOption;
};

// QLineEdit keeps this much room between its contents rectangle and its text.
const int FieldTextMargin = 2;

int labelWidth(const QLabel *label, const QString &text)
{
    if (label->wordWrap() || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
        return 0;
    const QFontMetrics metrics(label->font());
    // A label two lines high or more is an area that shows several lines.
    if (label->height() >= 2 * metrics.lineSpacing())
        return 0;
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    int indent = label->indent();
    if (indent < 0)
        indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return widest + (label->width() - label->contentsRect().width()) + 2 * label->margin() + indent;
}

int pushButtonWidth(const QPushButton *button, const QString &text)
{
    QStyleOptionButton option;
    (button->*(&ButtonOptions::initStyleOption))(&option);
    const QFontMetrics metrics(button->font());
    int contents = metrics.size(Qt::TextShowMnemonic, text).width();
    if (!button->icon().isNull())
        contents += option.iconSize.width() + 4;
    if (button->menu())
        contents += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    // The style's frame and margins come on top of the contents; measured
    // on a wide contents, so no least width of the style hides them.
    const int wide = 1000;
    const QSize outer = button->style()->sizeFromContents(QStyle::CT_PushButton, &option,
                                                          QSize(contents + wide, metrics.height()), button);
    return outer.width() - wide;
}

int otherButtonWidth(const QAbstractButton *button, const QString &text)
{
    // The button's own size hint, for the text it would have.
    const QFontMetrics metrics(button->font());
    return button->sizeHint().width() - metrics.size(Qt::TextShowMnemonic, button->text()).width() +
           metrics.size(Qt::TextShowMnemonic, text).width();
}

int fieldWidth(const QLineEdit *field, const QString &text)
{
    QStyleOptionFrame option;
    (field->*(&FieldOptions::initStyleOption))(&option);
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * FieldTextMargin;
    const QFontMetrics metrics(field->font());
    // The field scrolls its text unless the text, a cursor and the glyphs'
    // overhangs fit in its room.
    const int needs = metrics.horizontalAdvance(text) + 1 + std::max(0, -metrics.minLeftBearing()) +
                      std::max(0, -metrics.minRightBearing());
    return field->width() - room + needs;
}

enum class Kind { Control, Container, Other };

Kind kindOf(const QWidget *w)
{
    if (qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
        qobject_cast<const QLineEdit *>(w))
        return Kind::Control;
    if (qobject_cast<const QGroupBox *>(w) || qobject_cast<const QStackedWidget *>(w) ||
        qobject_cast<const QTabWidget *>(w))
        return Kind::Container;
    const QMetaObject *type = w->metaObject();
    if (type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject)
        return Kind::Container;
    return Kind::Other;
}

// Whether the parent sizes and places the child itself (a layout, a tab
// widget's pages).
bool managed(const QWidget *parent, QWidget *child)
{
    if (qobject_cast<const QTabWidget *>(parent))
        return true;
    const QLayout *layout = parent->layout();
    return layout && (layout->indexOf(child) >= 0 || layout->menuBar() == child);
}

// Makes a widget `extra` wider, a fixed width included.
void widen(QWidget *w, int extra)
{
    const int width = w->width() + extra;
    if (w->minimumWidth() == w->maximumWidth())
        w->setFixedWidth(width);
    else if (w->minimumWidth() > 0)
        w->setMinimumWidth(w->minimumWidth() + extra);
    w->resize(width, w->height());
}

bool sameRow(const QRect &a, const QRect &b)
{
    return a.top() < b.top() + b.height() && b.top() < a.top() + a.height();
}

// A caption right above a control, at its left edge: they move together.
bool captionPair(const QWidget *a, const QRect &ra, const QWidget *b, const QRect &rb)
{
    const auto above = [](const QWidget *caption, const QRect &rc, const QWidget *control, const QRect &rn) {
        if (!qobject_cast<const QLabel *>(caption) || qobject_cast<const QLabel *>(control))
            return false;
        const int gap = rn.top() - (rc.top() + rc.height());
        return std::abs(rc.left() - rn.left()) <= 1 && gap >= 0 && gap <= 6;
    };
    return above(a, ra, b, rb) || above(b, rb, a, ra);
}

struct Item {
    QWidget *widget = nullptr;
    QRect before;
    QRect now;
    int extra = 0;
};

int fitInside(QWidget *container, const TextFit::LaterTexts &later);

int neededFor(const QWidget *w, const TextFit::LaterTexts &later)
{
    int needed = TextFit::neededWidth(w);
    for (const QString &text : later.value(w))
        needed = std::max(needed, TextFit::neededWidth(w, text));
    return needed;
}

// Fits the controls inside the container; returns how much wider the
// container must become (it is not resized here).
int fitInside(QWidget *container, const TextFit::LaterTexts &later)
{
    // Pages get their places from what holds them once it is shown: give
    // them those places now, so their widths are known.
    if (auto *tabs = qobject_cast<QTabWidget *>(container)) {
        QStyleOptionTabWidgetFrame option;
        (tabs->*(&TabOptions::initStyleOption))(&option);
        const QRect pages = tabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tabs);
        if (QWidget *stack = tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
            stack->setGeometry(pages);
    } else if (auto *stack = qobject_cast<QStackedWidget *>(container)) {
        for (int i = 0; i < stack->count(); ++i)
            stack->widget(i)->setGeometry(stack->contentsRect());
    }
    int managedExtra = 0;
    QList<Item> items;
    for (QObject *object : container->children()) {
        auto *w = qobject_cast<QWidget *>(object);
        if (!w || w->isWindow())
            continue;
        const Kind kind = kindOf(w);
        if (managed(container, w)) {
            if (kind == Kind::Container) {
                const int extra = fitInside(w, later);
                if (extra > 0) {
                    widen(w, extra);
                    managedExtra = std::max(managedExtra, extra);
                }
            }
            continue;
        }
        Item item;
        item.widget = w;
        item.before = item.now = w->geometry();
        if (kind == Kind::Container)
            item.extra = fitInside(w, later);
        else if (kind == Kind::Control)
            item.extra = std::max(0, neededFor(w, later) - w->width());
        items << item;
    }
    if (items.isEmpty())
        return managedExtra;

    QList<int> order(items.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&items](int a, int b) { return items.at(a).before.left() < items.at(b).before.left(); });

    for (const int i : std::as_const(order)) {
        const int extra = items.at(i).extra;
        if (extra <= 0)
            continue;
        const QRect widened = items.at(i).now;
        QList<int> moving;
        for (int j = 0; j < items.size(); ++j)
            if (j != i && items.at(j).now.left() > widened.left() && sameRow(items.at(j).now, widened))
                moving << j;
        // The caption of a moving control, and the control of a moving caption.
        for (qsizetype m = 0; m < moving.size(); ++m) {
            const Item &mover = items.at(moving.at(m));
            for (int k = 0; k < items.size(); ++k) {
                if (k == i || moving.contains(k) ||
                    captionPair(items.at(k).widget, items.at(k).now, items.at(i).widget, widened))
                    continue;
                if (captionPair(mover.widget, mover.now, items.at(k).widget, items.at(k).now))
                    moving << k;
            }
        }
        items[i].now.setWidth(widened.width() + extra);
        for (const int j : std::as_const(moving))
            items[j].now.translate(extra, 0);
    }

    int left = container->width();
    for (const Item &item : std::as_const(items))
        left = std::min(left, item.before.left());
    // A control that moved or grew keeps the margin it had to the right
    // edge, up to one as wide as the controls' margin to the left edge.
    int extra = managedExtra;
    for (const Item &item : std::as_const(items)) {
        if (item.now == item.before)
            continue;
        if (item.now.width() != item.before.width())
            widen(item.widget, item.now.width() - item.before.width());
        item.widget->setGeometry(item.now);
        const int rightBefore = item.before.left() + item.before.width();
        const int margin = std::max(0, std::min(left, container->width() - rightBefore));
        extra = std::max(extra, item.now.left() + item.now.width() + margin - container->width());
    }
    return extra;
}

} // namespace

namespace TextFit {

QString largestAmount()
{
    return QStringLiteral("$9,999,999.99");
}

int neededWidth(const QWidget *widget, const QString &text)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelWidth(label, text);
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return pushButtonWidth(button, text);
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return otherButtonWidth(button, text);
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return fieldWidth(field, text);
    return 0;
}

int neededWidth(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return labelWidth(label, label->text());
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return neededWidth(widget, button->text());
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return fieldWidth(field, field->displayText());
    return 0;
}

int fit(QWidget *window, const LaterTexts &later)
{
    const int extra = fitInside(window, later);
    if (extra > 0)
        widen(window, extra);
    return std::max(extra, 0);
}

} // namespace TextFit
