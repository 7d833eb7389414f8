// The main window's print commands: the shown list (collection, wish list or
// search statistics) and the blank coin form. Each gathers the page setup
// and the printer through the dialogs, draws with the printouts, and tells
// the user only when the printer failed.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "mainwindow/ListBox1.h"
#include "printing/PrintJob.h"
#include "printing/Printouts.h"

namespace {

// The rows the main list shows, in its order.
ListModelRows shownRows(const ListBox1 &list)
{
    QVector<int> rows;
    rows.reserve(list.ListCount());
    for (int r = 0; r < list.ListCount(); ++r)
        if (!list.isRowHidden(r))
            rows << r;
    return ListModelRows(*list.listModel(), std::move(rows));
}

} // namespace

void Window1::addPrintingHandlers()
{
    registerMenuHandler(QStringLiteral("mnuPrintBlank"), [this] { return _mnuPrintBlank_Action(); });
    registerMenuHandler(QStringLiteral("mnuPrintList"), [this] { return _mnuPrintList_Action(); });
}

bool Window1::_mnuPrintBlank_Action()
{
    PrintJob::printThroughDialogs(QStringLiteral("Blank Coin Form"),
                                  [](PrintPage &page) { Printouts::printBlankForm(page); });
    return false;
}

bool Window1::_mnuPrintList_Action()
{
    const int view = Module1::gViewType;
    if (view == ViewType::Collection) {
        PrintCollectionList();
    } else if (view == ViewType::WishList) {
        PrintJob::printThroughDialogs(QStringLiteral("Wish List"), [this](PrintPage &page) {
            Printouts::printWishList(page, shownRows(*ListBox1));
        });
    } else if (view == ViewType::Searches) {
        PrintJob::printThroughDialogs(QStringLiteral("Searches"), [this](PrintPage &page) {
            Printouts::printSearchList(page, shownRows(*ListBox1));
        });
    }
    return false;
}

void Window1::PrintCollectionList()
{
    PrintJob::printThroughDialogs(QStringLiteral("Collection"), [this](PrintPage &page) {
        Printouts::printCollectionList(page, shownRows(*ListBox1), Grid1ColumnWidths, Grid1ColumnWidthPixels);
    });
}
