/*
 * Times three list commands on the first `rows` coins listed: row colour, change of category and
 * delete. Each runs through the main window's menu handlers. For each command, the same SQL is
 * also run bare on a like number of other coins. BulkPrompts answers confirmations with their
 * action and the colour choice with one colour, so the commands need no person. run also counts
 * how many coins of each group carry a full-size picture, and checks the coin counts at the end.
 */
#include "ListCommandsBench.h"

#include "app/CoinColumns.h"
#include "app/CoinDatabase.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "listcommands/frmChangeType.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace ListCommandsBench {

namespace {
// Answers every confirmation with its action and the colour picker with one colour.
class BulkPrompts : public Prompts {
public:
    QStringList messages;
    void messageBox(const QString &text, int) override { messages << text; }
    void plainMessageBox(const QString &text) override { messages << text; }
    ConfirmResult confirm(const ConfirmRequest &) override { return ConfirmResult::Action; }
    QString openFile(const QString &) override { return QString(); }
    QString saveFile(const QString &, const QString &) override { return QString(); }
    // A fixed colour, so every run stores the same value.
    std::optional<QColor> pickColor(const QString &, const QColor &) override { return QColor(200, 120, 40); }
    bool pageSetup(QPrinter *) override { return false; }
    bool printDialog(QPrinter *) override { return false; }
    void openUrl(const QUrl &, std::function<void(bool)>) override {}
    void setClipboardText(const QString &) override {}
    void setClipboardImage(const QImage &) override {}
};

void selectFirst(Window1 *window, int rows)
{
    QAbstractItemModel *model = window->ListBox1->model();
    // Selects whole rows 0 to rows-1, replacing any earlier selection.
    window->ListBox1->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(rows - 1, 0)),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

double seconds(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

qint64 count(const QString &sql)
{
    auto rs = Module1::CoinDB->select(sql);
    // -1 when the query fails or returns no row.
    return rs && !rs->eof() ? rs->field(0).toLongLong() : -1;
}

QString valueOf(const QString &column, const QString &rowId)
{
    auto rs = Module1::CoinDB->select(QStringLiteral("SELECT %1 FROM Coins WHERE RowID = ?").arg(column), {rowId});
    // Empty when the query fails or no coin has that RowID; the column name goes into the SQL
    // text, and only the RowID is bound.
    return rs && !rs->eof() ? rs->field(0) : QString();
}

// The coins with a full-size picture.
QSet<QString> coinsWithPhotos()
{
    // A coin counts when either of its full-size pictures is non-empty.
    auto rs = Module1::CoinDB->select(
        QStringLiteral("SELECT RowID FROM Coins WHERE length(pBigFront) > 0 OR length(pBigBack) > 0"));
    QSet<QString> photos;
    for (; rs && !rs->eof(); rs->moveNext())
        photos.insert(rs->field(0));
    return photos;
}

int countIn(const QSet<QString> &set, const QStringList &ids)
{
    int n = 0;
    for (const QString &id : ids)
        n += set.contains(id) ? 1 : 0;
    return n;
}

// One statement for each of the coins, prepared once, in one transaction
// committed at the end: what the command costs without the program around it.
double statementsAlone(const QString &sql, const QVariantList &values, const QStringList &ids, QTextStream &err)
{
    // The clock also covers building the parameter lists, not just executing and committing.
    QElapsedTimer clock;
    clock.start();
    CoinDatabase &db = *Module1::CoinDB;
    QList<QVariantList> runs;
    runs.reserve(ids.size());
    for (const QString &id : ids)
        runs << (QVariantList(values) << id);
    DatabaseTransaction transaction(db);
    qint64 changed = 0;
    // Fails when the transaction did not begin, a statement or the commit failed, or the number of
    // changed rows differs from the number of ids; the -1 then marks the figure as failed.
    if (!transaction.isActive() || !db.executeEach(sql, runs, &changed) || !transaction.commit() ||
        changed != ids.size()) {
        err << "bench: " << sql << " alone failed: " << db.errorMessage() << " (" << changed << " rows)" << Qt::endl;
        return -1;
    }
    return seconds(clock);
}
} // namespace

bool run(Window1 *window, int rows, Figures *figures, QTextStream &err)
{
    BulkPrompts prompts;
    Prompts::install(&prompts);
    // Counted before any change; the closing check expects 2 × rows coins fewer.
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Coins"));
    selectFirst(window, rows);
    const QStringList ids = window->selectedRowIds();
    QStringList likeIds;
    // The `rows` rows that follow the selection, used only for the bare statements, so the
    // commands and the statements never touch the same coins.
    for (int r = rows; r < 2 * rows && r < window->ListBox1->ListCount(); ++r)
        likeIds << window->ListBox1->CellTag(r, 0);
    if (likeIds.size() != rows) {
        err << "bench: bulk_change needs " << 2 * rows << " coins in the list" << Qt::endl;
        return false;
    }
    figures->selected = int(ids.size());
    const QSet<QString> photos = coinsWithPhotos();
    // These counts show how alike the two groups are in carrying large pictures.
    figures->withPhotos = countIn(photos, ids);
    figures->likeWithPhotos = countIn(photos, likeIds);

    QElapsedTimer clock;
    clock.start();
    window->invokeMenuHandler(QStringLiteral("mnuSelectionRowColor"));
    figures->recolour = seconds(clock);
    // The bare UPDATE writes the colour the command stored on the first selected coin.
    figures->recolourStatements = statementsAlone(QStringLiteral("UPDATE Coins SET RowColor = ? WHERE RowID = ?"),
                                                  {valueOf(CoinColumns::rowColor, ids.first())}, likeIds, err);

    selectFirst(window, rows);
    // The category dialog is answered once it is shown.
    QTimer answer;
    answer.setInterval(0);
    // A 0 ms timer fires on each pass of the event loop until the modal category dialog is active.
    // It then stops itself, so it answers only once, picks entry 60 and presses PushButton2.
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto *dialog = qobject_cast<frmChangeType *>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->PopupMenu1->setCurrentIndex(60);
            dialog->PushButton2->click();
        }
    });
    answer.start();
    clock.restart();
    // Returns only after the dialog has been answered and the command has ended, so the time
    // includes finding the dialog.
    window->invokeMenuHandler(QStringLiteral("mnuChangeType"));
    figures->changeCategory = seconds(clock);
    figures->changeCategoryStatements =
        statementsAlone(QStringLiteral("UPDATE Coins SET CatIndex = ? WHERE RowID = ?"),
                        {valueOf(CoinColumns::CatIndex, ids.first()).toInt()}, likeIds, err);

    // The moved coins now sit together under the new category; select them again.
    window->ListBox1->clearSelection();
    QItemSelection moved;
    const QSet<QString> idSet(ids.cbegin(), ids.cend());
    QAbstractItemModel *model = window->ListBox1->model();
    // Each row's tag is compared with the selected RowIDs, so the rows are found wherever the new
    // category placed them.
    for (int r = 0; r < window->ListBox1->ListCount(); ++r) {
        if (idSet.contains(window->ListBox1->CellTag(r, 0)))
            moved.select(model->index(r, 0), model->index(r, 0));
    }
    window->ListBox1->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    clock.restart();
    window->invokeMenuHandler(QStringLiteral("mnuDeleteCoins"));
    figures->deleteRows = seconds(clock);
    Prompts::install(nullptr);
    // Read before the bare DELETE, whose rows the list still shows afterwards.
    const int listedAfterDelete = window->ListBox1->ListCount();
    figures->deleteRowsStatements =
        statementsAlone(QStringLiteral("DELETE FROM Coins WHERE RowID = ?"), {}, likeIds, err);

    const qint64 after = count(QStringLiteral("SELECT COUNT(*) FROM Coins"));
    // For example, with 10000 coins and rows of 500, there must be 9000 coins after and 9500
    // listed. Any prompt message or failed bare run also fails the check.
    if (!prompts.messages.isEmpty() || after != before - 2 * rows || listedAfterDelete != after + rows ||
        figures->recolourStatements < 0 || figures->changeCategoryStatements < 0 || figures->deleteRowsStatements < 0) {
        err << "bench: bulk_change did not do its work: " << before << " coins before, " << after << " after, "
            << window->ListBox1->ListCount() << " listed; " << prompts.messages.join(QStringLiteral("; ")) << Qt::endl;
        return false;
    }
    return true;
}

} // namespace ListCommandsBench
