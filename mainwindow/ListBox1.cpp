#include "mainwindow/ListBox1.h"

#include "app/FreedMemory.h"
#include "app/Module1.h"
#include "mainwindow/RowPainter.h"
#include "toolkit/CodePoints.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Paints every cell: the list's background hook, the selection highlight,
// then the text hook or the cell's own text.
class ListBox1Delegate : public QStyledItemDelegate {
public:
    explicit ListBox1Delegate(ListBox1 *list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect r = option.rect;
        if (r.width() <= 0 || r.height() <= 0)
            return;
        const int row = index.row();
        const int column = index.column();
        const QRect cell(0, 0, r.width(), r.height());
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                                   : QPalette::Inactive;

        // Background layer.
        painter->save();
        painter->translate(r.topLeft());
        painter->setClipRect(cell, Qt::IntersectClip);
        bool backgroundDone = false;
        if (m_list->cellBackgroundPaint)
            backgroundDone = m_list->cellBackgroundPaint(*painter, cell, row, column);
        painter->restore();
        if (!backgroundDone && selected) {
            QColor highlight = option.palette.color(group, QPalette::Highlight);
            highlight.setAlpha(150); // the gradient shows through
            painter->fillRect(r, highlight);
        }

        // Text layer.
        const QColor textColor = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        painter->save();
        painter->translate(r.topLeft());
        painter->setClipRect(cell, Qt::IntersectClip);
        painter->setFont(option.font);
        painter->setPen(textColor);
        bool textDone = false;
        if (m_list->cellTextPaint)
            textDone = m_list->cellTextPaint(*painter, cell, row, column);
        painter->restore();
        if (textDone)
            return;

        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : nullptr;
        const int margin = (style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) : 2) + 1;
        const QRect textRect = r.adjusted(margin, 0, -margin, 0);
        if (textRect.width() <= 0)
            return;
        const QString shown = m_list->cellText(row, column, option.font, textRect.width());
        if (shown.isEmpty())
            return;
        const MainListModel *model = m_list->listModel();
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
        painter->setFont(option.font);
        painter->setPen(textColor);
        painter->drawText(textRect, int(model->ColumnAlignment(column)) | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    ListBox1 *m_list;
};

// Line ends show as spaces: a cell shows one line.
void toOneLine(QString &text)
{
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1String("\r\n"), QLatin1String(" "));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
}

// What a start of a text holds of what decides how it is laid out.
struct StrongLetters {
    bool any = false;     // a letter of a strong direction and of a script
    bool settles = false; // the direction and the scripts of the whole text
};

// The direction of a line is that of its first letter of a strong direction
// (outside isolates), and characters common to all scripts before its first
// letter of a script take that letter's script.
StrongLetters strongLetters(const QString &start)
{
    StrongLetters found;
    bool direction = false;
    bool script = false;
    int isolates = 0;
    qsizetype width = 1;
    for (qsizetype i = 0; i < start.size() && !(direction && script && found.any); i += width) {
        const char32_t c = codePointAt(start, i, &width);
        if (c < 0x80) {
            // ASCII: only its letters are of a strong direction and a script.
            const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
            direction = direction || (letter && isolates == 0);
            script = script || letter;
            found.any = found.any || letter;
            continue;
        }
        if (ListCells::isPictograph(c))
            continue; // neither of a strong direction nor of a script
        const bool ofScript = QChar::script(c) > QChar::Script_Common;
        script = script || ofScript;
        switch (QChar::direction(c)) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            isolates = std::max(isolates - 1, 0);
            break;
        case QChar::DirL:
        case QChar::DirR:
        case QChar::DirAL:
            direction = direction || isolates == 0;
            found.any = found.any || ofScript;
            break;
        default:
            break;
        }
    }
    found.settles = direction && script;
    return found;
}

// How much of a start the cut kept before its ellipsis, at least.
qsizetype keptBeforeCut(const QString &start, const QString &elided)
{
    return std::mismatch(start.cbegin(), start.cend(), elided.cbegin(), elided.cend()).first - start.cbegin();
}

// Whether `elided`, a start of a text that elidedText() cut, is cut in the
// first half of the start.
bool cutEarly(const QString &start, const QString &elided)
{
    return keptBeforeCut(start, elided) <= start.size() / 2;
}

// Whether `elided`, a start of a text that elidedText() cut, is cut where
// the whole text is: the start settles the direction and scripts, and the
// cut lies in its first half and before its last character, so that every
// character up to the cut is shaped and measured as in the whole text (the
// last characters of a start may be shaped otherwise: kerned, joined or
// ligated with what follows them).
bool cutAsTheWhole(const QString &start, const QString &elided, const StrongLetters &letters)
{
    if (!letters.settles)
        return false;
    const qsizetype kept = keptBeforeCut(start, elided);
    return kept <= start.size() / 2 && kept < ListCells::characterStart(start, start.size() - 1);
}

} // namespace

ListBox1::ShownText ListBox1::shownText(const MainListModel &model, int row, int column, const QFontMetrics &metrics,
                                        int width)
{
    // Most texts are settled by the first start. A start that fits while
    // more of the text follows, or whose cut may lie elsewhere in the whole
    // text, is followed by one twice as long, up to MostDoublings times. A
    // start with no letter of a strong direction (digits, blanks,
    // punctuation, emoji) that does not fit is taken as it is: only a letter
    // of a strong direction much further on could cut the whole text
    // elsewhere.
    //
    // Where the cut lies in the first half of a start, the start's last
    // characters change nothing: before the last start, a start ends where
    // its units end (between code points), and is made again to end
    // between two characters only where its end can matter.
    ShownText shown;
    const qsizetype first = FirstStart(width);
    const qsizetype mostRead = std::max(MostRead, 4 * first);
    for (qsizetype most = first, taking = FirstTaking(width);; most *= 2, taking *= 2) {
        const bool last = most >= (first << MostDoublings);
        ListCells::End end = last ? ListCells::End::BetweenCharacters : ListCells::End::BetweenCodePoints;
        for (;;) {
            ListCells::ShownStart start = model.CellShownStart(row, column, most, mostRead, end, taking);
            toOneLine(start.text);
            shown.laidOut += start.text.size();
            shown.text = metrics.elidedText(start.text, Qt::ElideRight, width);
            if (start.whole)
                return shown;
            if (shown.text == start.text) {
                // It fits, and more follows. A longer start may not: unless
                // no more can be read, or no more laid out.
                if (!start.readCut && !last)
                    break;
                // What follows is not laid out: an ellipsis says that it is
                // there, after the last whole character.
                if (end != ListCells::End::BetweenCharacters) {
                    start =
                        model.CellShownStart(row, column, most, mostRead, ListCells::End::BetweenCharacters, taking);
                    toOneLine(start.text);
                }
                shown.text = start.text + QChar(0x2026);
                return shown;
            }
            const StrongLetters letters = strongLetters(start.text);
            if (end == ListCells::End::BetweenCodePoints) {
                if (cutEarly(start.text, shown.text) && (!letters.any || letters.settles))
                    return shown;
                if (letters.any && !start.readCut)
                    break; // a longer start puts the cut earlier, or settles it
                // Taken as it is, once it ends between two characters.
                end = ListCells::End::BetweenCharacters;
                continue;
            }
            if (last || start.readCut || !letters.any || cutAsTheWhole(start.text, shown.text, letters))
                return shown;
            break;
        }
    }
}

QString ListBox1::cellText(int row, int column, const QFont &font, int width)
{
    if (m_model->CellIsEmpty(row, column))
        return QString(); // nothing to lay out, nor to keep
    if (font != m_cellTextFont) {
        m_cellTexts.clear();
        m_cellTextFont = font;
    }
    const quint64 key = cellKey(row, column);
    if (const CellText *kept = m_cellTexts.object(key); kept && kept->width == width)
        return kept->text;
    ++m_cellLayouts;
    auto *made = new CellText{width, shownText(*m_model, row, column, QFontMetrics(font), width).text};
    const QString text = made->text;
    m_cellTexts.insert(key, made);
    return text;
}

QString ListBox1::paintedText(int row, int column) const
{
    const quint64 key = cellKey(row, column);
    const CellText *kept = m_cellTexts.object(key);
    return kept ? kept->text : QString();
}

void ListBox1::forgetCellTexts(const QModelIndex &from, const QModelIndex &to)
{
    const int columns = to.column() - from.column() + 1;
    if (qint64(to.row() - from.row() + 1) * columns >= m_cellTexts.size()) {
        m_cellTexts.clear();
        return;
    }
    for (int row = from.row(); row <= to.row(); ++row)
        for (int column = from.column(); column <= to.column(); ++column)
            m_cellTexts.remove(cellKey(row, column));
}

namespace {

// The list's vertical scroll bar is repainted at every step of a scroll. Its
// background (the groove under the whole bar) is the same at every step, but
// drawing it means a gradient fill of the bar's whole height, and Qt's
// raster painter hands a fill of more than about a hundred pixel lines to
// its thread pool in parts: waking those threads cost twenty times as long
// as the rest of the bar. So the background is drawn once into a picture,
// copied in bands low enough to be copied at once (as the list's tall
// pictures are), and the slider and the arrows are drawn over it as the
// style draws them. The pixels are the style's own: the picture is made at
// the device pixel ratio of the painter (a screen of ratio 2 has four device
// pixels to a pixel of the bar), the background is opaque, and the copy
// lands on whole device pixels, so the copy is exact.
//
// The whole bar, slider and arrows drawn over that background, is kept as a
// picture too, for as long as the slider stays on the same pixels: in a long
// list a page moves the slider by a fraction of a pixel, and on a screen of
// ratio 2 the slider's outline alone is tall enough to wake the thread pool.
// The style draws the bar from its value only through where the slider lies
// and whether it stands at either end, so those are what the kept bar is
// known by.
class ScrollBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        const qreal ratio = painter && painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        if (control != CC_ScrollBar || !bar || !painter || !(bar->subControls & SC_ScrollBarGroove) ||
            !onWholeDevicePixels(*painter, bar->rect, ratio) || bar->rect.isEmpty() ||
            styleHint(SH_ScrollBar_Transient, option, widget) || !background(*bar, ratio, widget)) {
            paintsItsWholeRect(widget, false);
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const WholeBarKey key = wholeBarKey(*bar, widget);
        if (key != m_wholeKey) {
            QImage whole(m_background.size(), QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(ratio);
            {
                QPainter p(&whole);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(QPoint(0, 0), m_background);
                p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                QStyleOptionSlider rest = *bar;
                rest.rect = QRect(QPoint(0, 0), bar->rect.size());
                rest.subControls &= ~SC_ScrollBarGroove;
                QProxyStyle::drawComplexControl(control, &rest, &p, widget);
            }
            // Opaque throughout: copied line by line as it stands.
            m_whole = whole.convertToFormat(QImage::Format_RGB32);
            m_wholeKey = key;
            ++m_wholeDrawn;
        }
        RowPainter::drawImageInBands(*painter, bar->rect.topLeft(), m_whole);
        ++m_copies;
        paintsItsWholeRect(widget, widget && bar->rect == widget->rect());
    }

    // Under another style the bar no longer paints itself whole.
    void unpolish(QWidget *widget) override
    {
        paintsItsWholeRect(widget, false);
        QProxyStyle::unpolish(widget);
    }
    using QProxyStyle::unpolish;

    // Paints that copied the kept background.
    int copies() const { return m_copies; }
    // Kept bars drawn anew (the slider moved to other pixels, or the bar changed).
    int wholeBarsDrawn() const { return m_wholeDrawn; }

private:
    static bool whole(qreal v) { return v == std::floor(v); }

    struct BackgroundKey {
        QSize size;
        qint64 palette = 0;
        int state = 0;
        int activeSubControls = 0;
        int orientation = 0;
        int direction = 0;
        qreal ratio = 0; // 0: nothing kept yet
        bool operator==(const BackgroundKey &o) const
        {
            return size == o.size && palette == o.palette && state == o.state &&
                   activeSubControls == o.activeSubControls && orientation == o.orientation &&
                   direction == o.direction && ratio == o.ratio;
        }
        bool operator!=(const BackgroundKey &o) const { return !(*this == o); }
    };

    struct WholeBarKey {
        int subControls = -1; // -1: nothing kept yet
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const WholeBarKey &o) const
        {
            return subControls == o.subControls && slider == o.slider && atMinimum == o.atMinimum &&
                   atMaximum == o.atMaximum;
        }
        bool operator!=(const WholeBarKey &o) const { return !(*this == o); }
    };

    // Whether the rectangle lies on whole device pixels of a painter that
    // puts a picture's device pixels down one for one.
    static bool onWholeDevicePixels(const QPainter &painter, const QRect &rect, qreal ratio)
    {
        if (!RowPainter::drawsPixelForPixel(painter))
            return false;
        const QPointF origin = painter.deviceTransform().map(QPointF(rect.topLeft()));
        return whole(origin.x()) && whole(origin.y()) && whole(rect.width() * ratio) && whole(rect.height() * ratio);
    }

    // The bar's background drawn alone at the device pixel ratio, kept while
    // nothing it depends on changes; false when it is not opaque (it could
    // not simply be copied).
    bool background(const QStyleOptionSlider &bar, qreal ratio, const QWidget *widget) const
    {
        const BackgroundKey key{
            bar.rect.size(),      bar.palette.cacheKey(), int(bar.state), int(bar.activeSubControls),
            int(bar.orientation), int(bar.direction),     ratio};
        if (key != m_key) {
            QStyleOptionSlider groove = bar;
            groove.subControls = SC_ScrollBarGroove;
            groove.rect = QRect(QPoint(0, 0), bar.rect.size());
            QImage image(qRound(bar.rect.width() * ratio), qRound(bar.rect.height() * ratio),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            {
                QPainter p(&image);
                QProxyStyle::drawComplexControl(CC_ScrollBar, &groove, &p, widget);
            }
            m_opaque = RowPainter::isOpaque(image, image.rect());
            m_background = image;
            m_key = key;
            m_wholeKey = {};
        }
        return m_opaque;
    }

    // What the whole bar is known by beside its background: the parts drawn,
    // where the slider lies and whether it stands at either end.
    WholeBarKey wholeBarKey(const QStyleOptionSlider &bar, const QWidget *widget) const
    {
        return {int(bar.subControls), subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget),
                bar.sliderPosition <= bar.minimum, bar.sliderPosition >= bar.maximum};
    }

    // A bar copied from its kept picture paints every pixel of itself,
    // opaque: the window and the list's frame under it need not be painted
    // first at each step of a scroll (the frame is one tall outline, which
    // on a screen of ratio 2 wakes Qt's fill threads too). The bar is this
    // style's alone. When it is drawn otherwise again, what lies under it
    // has not been painted this once: it is painted again, with that.
    static void paintsItsWholeRect(const QWidget *widget, bool whole)
    {
        if (!qobject_cast<const QScrollBar *>(widget) || widget->testAttribute(Qt::WA_OpaquePaintEvent) == whole)
            return;
        auto *bar = const_cast<QWidget *>(widget);
        bar->setAttribute(Qt::WA_OpaquePaintEvent, whole);
        if (!whole)
            bar->update();
    }

    mutable BackgroundKey m_key;
    mutable QImage m_background;
    mutable bool m_opaque = false;
    mutable WholeBarKey m_wholeKey;
    mutable QImage m_whole;
    mutable int m_copies = 0;
    mutable int m_wholeDrawn = 0;
};

} // namespace

ListBox1::ListBox1(QWidget *parent) : QTableView(parent), m_model(new MainListModel(this))
{
    setModel(m_model);
    setItemDelegate(new ListBox1Delegate(this));
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setCornerButtonEnabled(false);
    // paintEvent fills what the cells leave of the viewport.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The bar draws as the program's style draws it, its background kept.
    auto *barStyle = new ScrollBarStyle(QStyleFactory::create(style()->name()));
    barStyle->setParent(verticalScrollBar());
    verticalScrollBar()->setStyle(barStyle);

    QHeaderView *vh = verticalHeader();
    vh->hide();
    vh->setMinimumSectionSize(1);
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(m_rowHeight);

    QHeaderView *hh = horizontalHeader();
    hh->show();
    hh->setHighlightSections(false);
    hh->setStretchLastSection(false);
    hh->setSectionsMovable(false);
    hh->setSectionsClickable(true);
    hh->setMinimumSectionSize(1);
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setSortIndicatorShown(false);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    for (int i = 0; i < MainListModel::ColumnCount; ++i)
        m_expressions << QString::number(hh->defaultSectionSize());

    // A column the user drags keeps its new pixel width as its expression.
    connect(hh, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        if (m_applying || column < 0 || column >= m_expressions.size())
            return;
        m_expressions[column] = QString::number(newSize);
        applyWidths(); // the star columns take what is left now
    });
    // A cell's shown text is kept until its text may have changed, or rows
    // move. A change that names its roles, none of them the text's (a row's
    // colour, its pictures, a column's alignment), leaves every text as it
    // is; so does a fill that shows the same rows again.
    m_cellTexts.setMaxCost(4096);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole))
                    forgetCellTexts(from, to);
            });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { forgetCellTexts(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { forgetCellTexts(); });
    connect(m_model, &QAbstractItemModel::rowsMoved, this, [this] { forgetCellTexts(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (!m_model->resetKeptTheCells())
            forgetCellTexts();
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] { forgetCellTexts(); });
    // A reset of the model must not lose the widths or hidden columns.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { applyWidths(); });
    // A fill frees much (the rows before, the readers' own) and asks for it
    // to be handed back; until the list has first shown rows, that waits for
    // the paint, so the first screen of a collection comes first.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!m_paintedRows)
            holdGiveBackUntilPainted();
    });

    applyWidths();
}

ListBox1::~ListBox1()
{
    releaseGiveBack();
}

int ListBox1::scrollBarBackgroundCopies() const
{
    const auto *barStyle = dynamic_cast<const ScrollBarStyle *>(verticalScrollBar()->style());
    return barStyle ? barStyle->copies() : 0;
}

int ListBox1::scrollBarsDrawn() const
{
    const auto *barStyle = dynamic_cast<const ScrollBarStyle *>(verticalScrollBar()->style());
    return barStyle ? barStyle->wholeBarsDrawn() : 0;
}

void ListBox1::holdGiveBackUntilPainted()
{
    if (m_holdingGiveBack)
        return;
    m_holdingGiveBack = true;
    FreedMemory::hold();
}

void ListBox1::releaseGiveBack()
{
    if (!m_holdingGiveBack)
        return;
    m_holdingGiveBack = false;
    FreedMemory::release();
}

void ListBox1::paintEvent(QPaintEvent *event)
{
    // The viewport does not fill itself before each paint: under the cells
    // that fill would be painted over at once (every cell's background is
    // opaque), a page of device pixels written twice. Only the rest gets
    // the viewport's background, as the viewport would have painted it.
    QRegion rest = event->region();
    if (cellBackgroundPaint && !isRightToLeft()) {
        const QHeaderView *hh = horizontalHeader();
        const QHeaderView *vh = verticalHeader();
        rest -= QRect(0, 0, hh->length() - hh->offset(), vh->length() - vh->offset());
    }
    if (!rest.isEmpty()) {
        QPainter painter(viewport());
        const QBrush background = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &r : rest)
            painter.fillRect(r, background);
    }
    QTableView::paintEvent(event);
    if (ListCount() > 0)
        m_paintedRows = true;
    releaseGiveBack();
}

void ListBox1::focusInEvent(QFocusEvent *event)
{
    // Taking the keyboard focus must not select a row by itself: commands act
    // on the selected rows, and those are the rows the user chose.
    const bool hadSelection = selectionModel() && selectionModel()->hasSelection();
    QTableView::focusInEvent(event);
    if (!hadSelection && selectionModel() && event->reason() != Qt::MouseFocusReason)
        selectionModel()->clearSelection();
}

int ListBox1::ListIndex() const
{
    const QItemSelectionModel *sm = selectionModel();
    if (!sm)
        return -1;
    int first = -1;
    const QItemSelection selection = sm->selection();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        if (first < 0 || range.top() < first)
            first = range.top();
    }
    return first;
}

void ListBox1::SetListIndex(int row)
{
    QItemSelectionModel *sm = selectionModel();
    if (!sm)
        return;
    if (row < 0 || row >= ListCount()) {
        sm->clearSelection();
        return;
    }
    sm->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool ListBox1::Selected(int row) const
{
    const QItemSelectionModel *sm = selectionModel();
    if (!sm || row < 0 || row >= ListCount())
        return false;
    const QItemSelection selection = sm->selection();
    for (const QItemSelectionRange &range : selection)
        if (range.isValid() && range.top() <= row && row <= range.bottom())
            return true;
    return false;
}

QList<int> ListBox1::SelectedRows() const
{
    QList<int> rows;
    const QItemSelectionModel *sm = selectionModel();
    if (!sm)
        return rows;
    const QItemSelection selection = sm->selection();
    for (const QItemSelectionRange &range : selection) {
        if (!range.isValid())
            continue;
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void ListBox1::SetMultipleSelection(bool multiple)
{
    setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (!multiple) {
        const QList<int> rows = SelectedRows();
        if (rows.size() > 1)
            SetListIndex(rows.first());
    }
}

void ListBox1::SetColumnWidths(const QString &expressions)
{
    const QStringList parts = expressions.split(QLatin1Char(','));
    for (int i = 0; i < parts.size() && i < m_expressions.size(); ++i)
        m_expressions[i] = parts.at(i).trimmed();
    applyWidths();
}

QString ListBox1::ColumnWidths() const
{
    return m_expressions.join(QLatin1Char(','));
}

void ListBox1::SetColumnWidth(int column, const QString &expression)
{
    if (column < 0 || column >= m_expressions.size())
        return;
    m_expressions[column] = expression.trimmed();
    applyWidths();
}

QString ListBox1::ColumnWidthExpression(int column) const
{
    if (column < 0 || column >= m_expressions.size())
        return QString();
    return m_expressions.at(column);
}

void ListBox1::SetColumnsResizable(bool resizable)
{
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void ListBox1::SetDefaultRowHeight(int height)
{
    if (height < 1)
        height = 1;
    m_rowHeight = height;
    QHeaderView *vh = verticalHeader();
    if (vh->minimumSectionSize() > height)
        vh->setMinimumSectionSize(height);
    // Resizes every row at once; the per-row signals are not needed (and
    // cost much with many rows): the view is laid out again below.
    const bool blocked = vh->blockSignals(true);
    vh->setDefaultSectionSize(height);
    vh->blockSignals(blocked);
    updateGeometries();
    viewport()->update();
}

void ListBox1::ClearSortHeading()
{
    QHeaderView *hh = horizontalHeader();
    hh->setSortIndicatorShown(false);
    hh->setSortIndicator(-1, Qt::AscendingOrder);
}

QList<int> ListBox1::computeWidths(const QStringList &expressions, int totalWidth)
{
    const int n = int(expressions.size());
    QList<int> widths(n, 0);
    QList<double> weights(n, 0.0);
    double totalWeight = 0.0;
    long long fixed = 0;
    int lastStar = -1;
    for (int i = 0; i < n; ++i) {
        const QString e = expressions.at(i).trimmed();
        if (e.endsWith(QLatin1Char('*'))) {
            const QString number = e.left(e.size() - 1).trimmed();
            bool ok = false;
            double w = number.isEmpty() ? 1.0 : number.toDouble(&ok);
            if (!number.isEmpty() && !ok)
                w = 1.0;
            if (!(w > 0.0))
                w = 0.0;
            // A weight beyond all reason still leaves the sum finite.
            weights[i] = qMin(w, 1.0e12);
            w = weights[i];
            totalWeight += w;
            if (w > 0.0)
                lastStar = i;
        } else if (e.endsWith(QLatin1Char('%'))) {
            const double percent = e.left(e.size() - 1).trimmed().toDouble();
            const int w =
                percent > 0 ? qMin(Module1::ClampInt(double(qMax(totalWidth, 0)) * percent / 100.0), 1000000) : 0;
            widths[i] = w;
            fixed += w;
        } else {
            const double v = e.toDouble();
            const int w = v > 0 ? int(qMin(v, 1.0e6)) : 0;
            widths[i] = w;
            fixed += w;
        }
    }
    if (totalWeight > 0.0) {
        const long long rest = qMax(0LL, (long long)totalWidth - fixed);
        long long given = 0;
        for (int i = 0; i < n; ++i) {
            if (weights[i] > 0.0) {
                const int w = int(double(rest) * weights[i] / totalWeight);
                widths[i] = w;
                given += w;
            }
        }
        // What the truncation leaves goes to the last star column.
        if (lastStar >= 0)
            widths[lastStar] += int(rest - given);
    }
    return widths;
}

void ListBox1::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    applyWidths();
}

void ListBox1::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid())
        emit cellClicked(index.row(), index.column());
}

void ListBox1::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A contextual click that arrives as a double-click opens nothing.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void ListBox1::applyWidths()
{
    if (m_applying)
        return;
    m_applying = true;
    const QList<int> widths = computeWidths(m_expressions, viewport()->width());
    QHeaderView *hh = horizontalHeader();
    for (int i = 0; i < widths.size() && i < MainListModel::ColumnCount; ++i) {
        const QString e = m_expressions.at(i);
        const bool hide = !e.endsWith(QLatin1Char('*')) && widths.at(i) == 0;
        if (hide) {
            if (!hh->isSectionHidden(i))
                hh->hideSection(i);
        } else {
            if (hh->isSectionHidden(i))
                hh->showSection(i);
            if (hh->sectionSize(i) != widths.at(i))
                hh->resizeSection(i, widths.at(i));
        }
    }
    m_applying = false;
}
