#pragma once
// The main list: a table view over MainListModel with the calls of a
// multi-column list box: width expressions ("135", "1*", 0 = hidden), row
// height, headings, selection, and paint hooks for cell background and text.
#include "mainwindow/MainListModel.h"

#include <algorithm>
#include <functional>
#include <QCache>
#include <QFont>
#include <QStringList>
#include <QTableView>

class QFontMetrics;
class QPainter;

class ListBox1 : public QTableView {
    Q_OBJECT
public:
    explicit ListBox1(QWidget *parent = nullptr);
    ~ListBox1() override;

    MainListModel *listModel() const { return m_model; }

    // Rows and cells (forwarded to the model).
    int ListCount() const { return m_model->ListCount(); }
    int LastIndex() const { return m_model->LastIndex(); }
    void AddRow(const QString &cell0) { m_model->AddRow(cell0); }
    QString Cell(int row, int column) const { return m_model->Cell(row, column); }
    // What a cell of the model shows in `width` pixels: its text on one line
    // (line ends as spaces), whole where it fits, else cut after the last
    // character that fits and followed by an ellipsis, as
    // QFontMetrics::elidedText() of the whole text shows it (of the
    // invisible direction marks that it keeps after the ellipsis, only those
    // of the start laid out). Of each run of characters of no width only
    // the first few are shown (see ListCells::shownStart). Only a start of a
    // long text is made and laid out: FirstStart(width) units (and no more
    // than FirstTaking(width) characters that take room), and where it fits
    // while more follows, or leaves the cut unsettled, a start twice as
    // long, at most MostDoublings times; a start that does not fit and
    // holds no letter of a strong direction is cut as it is. `laidOut`
    // tells how many units were laid out in all: no more than
    // MostLaidOut(width).
    struct ShownText {
        QString text;
        qsizetype laidOut = 0; // UTF-16 units
    };
    static ShownText shownText(const MainListModel &model, int row, int column, const QFontMetrics &metrics, int width);
    // The units of the first start laid out for a cell `width` pixels wide:
    // four a pixel, which holds the cut of any text whose characters take a
    // quarter of a pixel a unit or more.
    static qsizetype FirstStart(int width) { return 4 * qsizetype(std::max(width, 0)) + 16; }
    // Of those, no more than this many code points that take room: half a
    // pixel each, twice what a cell shows of characters two pixels wide, so
    // that most cuts lie in the first half of the start.
    static qsizetype FirstTaking(int width) { return qsizetype(std::max(width, 0)) / 2 + 16; }
    static constexpr int MostDoublings = 2;
    // The most units laid out for a cell in all. A start but the last may be
    // laid out twice: ended between code points, then, where its end can
    // change the cut, again ended between two characters (no longer); the
    // last is made so at once. So each start but the last counts twice:
    // 2 × (1 + 2) + 4 = 10 first starts.
    static qsizetype MostLaidOut(int width)
    {
        return FirstStart(width) * (2 * ((qsizetype(1) << MostDoublings) - 1) + (qsizetype(1) << MostDoublings));
    }
    // The most units of a cell's text read to find the start that it shows,
    // unless its width alone asks for more. A text whose kept characters
    // there fit in the cell shows them and an ellipsis.
    static constexpr qsizetype MostRead = 65536;
    // The text the list last painted in a cell (laid out for the width the
    // cell had then), or an empty text when the cell has not been painted
    // since it last changed.
    QString paintedText(int row, int column) const;
    // How many times a cell's shown text was found by laying it out for a
    // paint (an empty cell is never laid out). A cell painted again with the
    // same text and width is not laid out again, whatever else of its row
    // changed (its colour, its pictures, its column's alignment).
    int cellLayouts() const { return m_cellLayouts; }
    // The text a cell shows in `width` pixels (what the list paints there),
    // laid out once for as long as the cell's text, its width and the font
    // stay as they are.
    QString cellText(int row, int column, const QFont &font, int width);
    void SetCell(int row, int column, const QString &text) { m_model->SetCell(row, column, text); }
    QString CellTag(int row, int column) const { return m_model->CellTag(row, column); }
    void SetCellTag(int row, int column, const QString &tag) { m_model->SetCellTag(row, column, tag); }
    void RemoveRow(int row) { m_model->RemoveRow(row); }
    void DeleteAllRows() { m_model->DeleteAllRows(); }

    // Selection: the first selected row, or -1; every selected row ascending.
    int ListIndex() const;
    void SetListIndex(int row);
    bool Selected(int row) const;
    QList<int> SelectedRows() const;
    void SetMultipleSelection(bool multiple);

    // Width expressions, one per column, joined by ",": "135,50,1*".
    // Missing trailing entries leave their columns as they are.
    void SetColumnWidths(const QString &expressions);
    // The ten expressions as the list holds them (a column the user dragged
    // holds its pixel width), joined by ",".
    QString ColumnWidths() const;
    void SetColumnWidth(int column, const QString &expression);
    QString ColumnWidthExpression(int column) const;
    // Whether the user may drag column borders.
    void SetColumnsResizable(bool resizable);
    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const { return m_rowHeight; }
    void SetHeading(int column, const QString &text) { m_model->SetHeading(column, text); }
    QString Heading(int column) const { return m_model->Heading(column); }
    void SetColumnAlignment(int column, Qt::Alignment a) { m_model->SetColumnAlignment(column, a); }
    // No heading marked as the sort column.
    void ClearSortHeading();

    // Pixel widths that width expressions give for a total width; a column
    // of "0" is 0 wide, "N*" columns share what the others leave by weight.
    static QList<int> computeWidths(const QStringList &expressions, int totalWidth);

    // Paint hooks (row, column, the cell's painter and rectangle). Background:
    // true = fully drawn. Text: true = the list draws no text there.
    std::function<bool(QPainter &, const QRect &, int row, int column)> cellBackgroundPaint;
    std::function<bool(QPainter &, const QRect &, int row, int column)> cellTextPaint;

    // How many paints of the vertical scroll bar copied its kept background
    // rather than drawing it (the tests see the kept picture used).
    int scrollBarBackgroundCopies() const;
    // How many times the whole vertical bar was drawn anew into its kept
    // picture (its slider moved to other pixels, or the bar changed).
    int scrollBarsDrawn() const;

signals:
    // A left-button press on a cell (not below the last row).
    void cellClicked(int row, int column);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // A left-button press on a cell emits cellClicked, after the selection
    // has followed the click.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    // Paints the rows; a paint after a held fill lets its freed memory be
    // handed back.
    void paintEvent(QPaintEvent *event) override;

private:
    void forgetCellTexts() { m_cellTexts.clear(); }
    void forgetCellTexts(const QModelIndex &from, const QModelIndex &to);
    static quint64 cellKey(int row, int column) { return (quint64(quint32(row)) << 8) | quint64(quint8(column)); }
    void applyWidths();
    // Until the list has first painted rows, the freed memory of a fill is
    // handed back only after the paint that follows it: held from the fill
    // until then. Later fills hold nothing (a thread of its own hands their
    // memory back at once, beside the GUI thread).
    void holdGiveBackUntilPainted();
    void releaseGiveBack();
    bool m_holdingGiveBack = false;
    bool m_paintedRows = false;
    MainListModel *m_model;
    QStringList m_expressions; // one per column
    int m_rowHeight = 20;
    bool m_applying = false;
    // Shown texts by row and column, each with the width it was found for.
    struct CellText {
        int width = -1;
        QString text;
    };
    QCache<quint64, CellText> m_cellTexts;
    QFont m_cellTextFont;
    int m_cellLayouts = 0;
};
