// The main window's exports and the XML exchange of the collection.
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/Prompts.h"
#include "exchange/frmExportCSV.h"
#include "exchange/ListExport.h"
#include "exchange/XmlExchange.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>

namespace {

// Shown with a note icon by the three list exports and by the XML export when the list holds no
// row; nothing is asked or written then.
const QString NothingToExport = QStringLiteral("There are no coins in the list to export.");

} // namespace

void Window1::addExchangeHandlers()
{
    // Each handler is found by its menu item's name and answers true whatever the export's
    // outcome.
    registerMenuHandler(QStringLiteral("mnuExport"), [this] { return _mnuExport_Action(); });
    registerMenuHandler(QStringLiteral("mnuExportHTML"), [this] { return _mnuExportHTML_Action(); });
    registerMenuHandler(QStringLiteral("mnuExportText"), [this] { return _mnuExportText_Action(); });
    // No menu holds this item: the XML export is reached by name only.
    registerMenuHandler(QStringLiteral("mnuExportDBasXML"), [this] { return _mnuExportDBasXML_Action(); });
}

// Takes the list as it is shown now: the view type, the model's rows and, for each of the model's
// columns, its width.
ListSnapshot Window1::listSnapshot() const
{
    ListSnapshot snapshot;
    snapshot.view = Module1::gViewType;
    snapshot.rows = ListBox1->listModel()->rows();
    // A hidden column is recorded with width 0 whatever its laid-out width, so the formats can
    // tell it from a shown one.
    for (int c = 0; c < MainListModel::ColumnCount; ++c)
        snapshot.columnWidths[size_t(c)] = ListBox1->isColumnHidden(c) ? 0 : ListBox1->columnWidth(c);
    return snapshot;
}

namespace {

// The frame the three list exports share: the empty-list note, the save
// dialog, the file written whole or not at all.
void exportList(Window1 *window, ListExport::Format format)
{
    // The row count decides before any dialog opens: an empty list only gets the note.
    if (window->ListBox1->ListCount() <= 0) {
        Module1::ShowMessageBox(NothingToExport, MessageIcon::Note);
        return;
    }
    // Only comma-separated values ask for a separator. gSep is reset to "," first, so the dialog
    // starts at comma; the other formats still pass gSep, which they do not use.
    if (format == ListExport::Format::Csv) {
        Module1::gSep = QStringLiteral(",");
        frmExportCSV separator(window);
        separator.exec(); // leaves only with a valid choice, in gSep
    }
    // The proposed name follows the format and the current view, for example a different name for
    // the collection than for the wish list.
    const QString path = Prompts::instance().saveFile(ListExport::suggestedName(format, Module1::gViewType),
                                                      ListExport::fileTypeName(format));
    // An empty path means the dialog was cancelled: nothing is written and nothing is reported.
    if (path.isEmpty())
        return;
    QString reason;
    // save() leaves an existing file as it was when it fails, so only the message, with the
    // system's reason, tells of the failure.
    if (!ListExport::save(format, window->listSnapshot(), Module1::gSep, path, &reason))
        Module1::ShowMessageBox(FileTypes::failureMessage(FileTypes::CreateFileFailed, path, reason),
                                MessageIcon::Stop);
}

} // namespace

bool Window1::_mnuExport_Action()
{
    exportList(this, ListExport::Format::Csv);
    return true;
}

bool Window1::_mnuExportHTML_Action()
{
    exportList(this, ListExport::Format::Html);
    return true;
}

bool Window1::_mnuExportText_Action()
{
    exportList(this, ListExport::Format::Text);
    return true;
}

bool Window1::_mnuExportDBasXML_Action()
{
    Prompts::instance().plainMessageBox(
        QStringLiteral("Please Note: Depending on the size of your coin database, this function could take awhile."));
    // The whole collection with its pictures shown, whatever was shown before.
    ChoseCollection();
    if (PopupMenu1->currentIndex() != 0)
        PopupMenu1->setCurrentIndex(0); // its change handler refills the list
    CheckBox1->setChecked(true);
    // Counted after the switch to the whole collection, so an empty earlier filter does not stop
    // the export.
    if (ListBox1->ListCount() <= 0) {
        Module1::ShowMessageBox(NothingToExport, MessageIcon::Note);
        return true;
    }
    const QString path = Prompts::instance().saveFile(QStringLiteral("Coin Database XML"), *FileTypes::XML());
    if (path.isEmpty())
        return true;
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("_mnuExportDBasXML_Action"));
    // On failure the message is already complete: the file's reason for a write, the database's
    // own message for a read.
    const XmlExchange::ExportResult result = XmlExchange::exportCoinsToFile(db, Module1::gCoinTypes, path);
    if (result.ok)
        Prompts::instance().plainMessageBox(QStringLiteral("Done exporting coin database as XML."));
    else
        Module1::ShowMessageBox(result.message, MessageIcon::Stop);
    return true;
}

void Window1::OpenCoinDBXML()
{
    const QString path = Prompts::instance().openFile(*FileTypes::XML());
    if (path.isEmpty())
        return;
    QFile file(path);
    // An unreadable file is reported in a plain box, unlike the stop icon used for a failed
    // database import.
    if (!file.open(QIODevice::ReadOnly)) {
        Prompts::instance().plainMessageBox(
            FileTypes::failureMessage(QStringLiteral("Error opening coin xml file."), path, file.errorString()));
        return;
    }
    // The file stays open through the whole import and closes when this method returns.
    ImportCoinDBXML(file);
}

void Window1::ImportCoinDBXML(QIODevice &file)
{
    CoinDatabase &db = Module1::requireCoinDB(QStringLiteral("ImportCoinDBXML"));
    const XmlExchange::ImportResult result = XmlExchange::importCollection(db, file);
    // ParseError and NothingToRead keep nothing of the file. DatabaseError keeps the sections
    // stored before the refusal and refreshes the list only when there is at least one. Complete
    // always refreshes.
    switch (result.status) {
    case XmlExchange::ImportResult::ParseError:
        Prompts::instance().plainMessageBox(QStringLiteral("Error parsing XML"));
        return;
    case XmlExchange::ImportResult::NothingToRead:
        return;
    case XmlExchange::ImportResult::DatabaseError:
        Module1::ShowMessageBox(result.message, MessageIcon::Stop);
        if (result.sectionsStored == 0)
            return;
        break; // the sections stored before the failure are shown
    case XmlExchange::ImportResult::Complete:
        Prompts::instance().plainMessageBox(QStringLiteral("Import Complete!"));
        break;
    }
    // Filter "All"; its change handler refills the collection or the wish list.
    if (PopupMenu1->currentIndex() != 0)
        PopupMenu1->setCurrentIndex(0);
    else
        PopupMenu1_Change();
}
