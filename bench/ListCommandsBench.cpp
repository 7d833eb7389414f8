#include "ListCommandsBench.h"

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
    ConfirmResult confirm(const ConfirmRequest &) override { return ConfirmResult::Action; }
    QString openFile(const QString &) override { return QString(); }
    QString saveFile(const QString &, const QString &) override { return QString(); }
    std::optional<QColor> pickColor(const QString &, const QColor &) override { return QColor(200, 120, 40); }
    bool pageSetup(QPrinter *) override { return false; }
    bool printDialog(QPrinter *) override { return false; }
    bool openUrl(const QUrl &) override { return false; }
    void setClipboardText(const QString &) override {}
    void setClipboardImage(const QImage &) override {}
};

void selectFirst(Window1 *window, int rows)
{
    QAbstractItemModel *model = window->ListBox1->model();
    window->ListBox1->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(rows - 1, 0)),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

double seconds(const QElapsedTimer &clock) { return double(clock.nsecsElapsed()) / 1e9; }

qint64 count(const QString &sql)
{
    auto rs = Module1::CoinDB->select(sql);
    return rs && !rs->eof() ? rs->field(0).toLongLong() : -1;
}
} // namespace

bool run(Window1 *window, int rows, Figures *figures, QTextStream &err)
{
    BulkPrompts prompts;
    Prompts::install(&prompts);
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM Coins"));
    selectFirst(window, rows);
    const QStringList ids = window->selectedRowIds();
    figures->selected = int(ids.size());
    figures->withPhotos = 0;
    {
        // Coins with a full-size picture among the selected ones.
        auto rs = Module1::CoinDB->select(
            QStringLiteral("SELECT RowID FROM Coins WHERE length(pBigFront) > 0 OR length(pBigBack) > 0"));
        QSet<QString> photos;
        for (; rs && !rs->eof(); rs->moveNext())
            photos.insert(rs->field(0));
        for (const QString &id : ids)
            figures->withPhotos += photos.contains(id) ? 1 : 0;
    }

    QElapsedTimer clock;
    clock.start();
    window->_mnuSelectionRowColor_Action();
    figures->recolour = seconds(clock);

    selectFirst(window, rows);
    // The category dialog is answered once it is shown.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto *dialog = qobject_cast<frmChangeType *>(QApplication::activeModalWidget())) {
            answer.stop();
            dialog->PopupMenu1->setCurrentIndex(60);
            dialog->PushButton2->click();
        }
    });
    answer.start();
    clock.restart();
    window->_mnuChangeType_Action();
    figures->changeCategory = seconds(clock);

    // The moved coins now sit together under the new category; select them again.
    window->ListBox1->clearSelection();
    QItemSelection moved;
    const QSet<QString> idSet(ids.cbegin(), ids.cend());
    QAbstractItemModel *model = window->ListBox1->model();
    for (int r = 0; r < window->ListBox1->ListCount(); ++r) {
        if (idSet.contains(window->ListBox1->CellTag(r, 0)))
            moved.select(model->index(r, 0), model->index(r, 0));
    }
    window->ListBox1->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    clock.restart();
    window->_mnuDeleteCoins_Action();
    figures->deleteRows = seconds(clock);
    Prompts::install(nullptr);

    const qint64 after = count(QStringLiteral("SELECT COUNT(*) FROM Coins"));
    if (!prompts.messages.isEmpty() || after != before - rows || window->ListBox1->ListCount() != after) {
        err << "bench: bulk_change did not do its work: " << before << " coins before, " << after << " after, "
            << window->ListBox1->ListCount() << " listed; " << prompts.messages.join(QStringLiteral("; "))
            << Qt::endl;
        return false;
    }
    return true;
}

} // namespace ListCommandsBench
