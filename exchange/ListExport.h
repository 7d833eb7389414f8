#pragma once
// The exports of the list shown in the main window: comma-separated values,
// a web page and plain text. Each format is a pure function of a snapshot of
// the list as shown (its cells, its column widths, its view), so the menu
// handlers only ask, write and report.
#include "app/ViewType.h"
#include "mainwindow/MainListModel.h"

#include <array>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class MainListModel;

// The list as the user sees it at the moment of an export.
struct ListSnapshot {
    int view = ViewType::Collection;                            // ViewType of the list
    QVector<MainListModel::Row> rows;                           // shared with the list, not copied
    std::array<int, MainListModel::ColumnCount> columnWidths{}; // pixels as laid out; 0 = hidden

    // A row of the given cell texts, first cell first (for tests and tools).
    static MainListModel::Row row(const QStringList &cells);
};

namespace ListExport {

enum class Format { Csv, Html, Text };

// The address the web page's closing link points to.
QString makerWebAddress();

// The name the save dialog proposes, and the file type it is filtered by.
QString suggestedName(Format format, int view);
QString fileTypeName(Format format);

// The coin-type name of a search row's coin-type cell: the name of the
// leading number of the text, truncated toward zero ("" outside 0 to 6).
QString coinTypeName(const QString &coinTypeCell);

// No heading; every field followed by the separator, every record by a
// carriage return. Cell 0 loses its commas when the separator is ",", the
// collection's cost and value always lose theirs, and with "," the
// comments' commas become semicolons. A field that then still holds the
// separator or a line end (CR or LF), or starts with a double quote, is
// written between double quotes with each of its double quotes doubled.
QByteArray csv(const ListSnapshot &list, const QString &separator);

// One line of HTML: a table with a caption, a heading row and one row per
// list row, then a link to the maker. Cell texts are escaped, non-ASCII
// characters written as numeric character references.
QByteArray html(const ListSnapshot &list);

// One line per row, fields joined by two spaces, each line ended by LF.
QByteArray text(const ListSnapshot &list);

// The text of a format ("separator" only for comma-separated values).
QByteArray build(Format format, const ListSnapshot &list, const QString &separator);

// The rows from which a list is written by several threads: a range
// smaller than this is not worth a thread.
constexpr int RowsPerThread = 10000;

// How the rows of a list are shared out over threads.
struct Sharing {
    int threads = 0;                   // at most; 0: as many as the machine has, at most 8
    int rowsPerThread = RowsPerThread; // the fewest rows of a thread's range
};

// The same text in pieces that follow each other: the rows are written by
// up to `sharing.threads` threads at once, each a range of at least
// `sharing.rowsPerThread` rows. What a thread throws (no memory left) is
// thrown here, once every thread has ended.
QList<QByteArray> pieces(Format format, const ListSnapshot &list, const QString &separator, Sharing sharing = {});

// Writes the text of a format as the whole new content of the file, as
// writeFile() does, without putting its pieces together first (shared out
// as pieces() does). False, with the reason, when it cannot be made or
// written; the file is then as it was.
bool save(Format format, const ListSnapshot &list, const QString &separator, const QString &path,
          QString *reason = nullptr, Sharing sharing = {});

// Writes the bytes as the whole new content of the file: the old file (if
// any) is replaced only by a complete new one. False when it cannot be,
// with the system's reason in `reason` when given.
bool writeFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr);

// What the separator dialog gives for its popup row (0 Comma, 1 Tab,
// 2 Other) and the typed text: valid false for "Other" with nothing but
// white space typed; any other row leaves the current separator.
struct SeparatorChoice {
    bool valid = true;
    QString separator;
};
SeparatorChoice chooseSeparator(int row, const QString &typed, const QString &current);

} // namespace ListExport
