// The list exports as pure functions of a snapshot of the shown list: every
// format in every view, the worked examples, the separator rules, escaping,
// and the file written whole or not at all.
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "exchange/ListExport.h"
#include "SanitizerBuild.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using ListExport::Format;
using Rows = QList<QStringList>;
using Widths = QList<int>;
// Registers the export format with Qt's meta-type system so that QTest::addColumn<Format> and
// QFETCH can carry it in data rows.
Q_DECLARE_METATYPE(ListExport::Format)

namespace {

// The rows from which the tests have the export write a list on several
// threads. A build under a sanitizer runs many times slower: its lists are
// smaller, and the export shares them out from a smaller range, so that
// they still take every road of the full-size lists.
constexpr int RowsPerThread = ListExport::RowsPerThread / (SlowSanitizerBuild ? 4 : 1);

// Column widths for the collection view. Every column from 3 to 6 is wider than 0, so the
// comma-separated and plain-text formats write all eight fields unless a test zeroes some of them
// with hiding().
const Widths CollectionWidths{135, 50, 50, 55, 55, 64, 64, 66, 66, 200};
// Columns 3 to 6 are 0 wide, so the comma-separated and plain-text formats write only cells 0, 1,
// 2 and 9: the four fields the wish-list rows expect.
const Widths WishWidths{135, 50, 50, 0, 0, 0, 0, 0, 0, 300};
// Only column 3, the percentage, is wider than 0 among columns 3 to 6, so a search row gives five
// fields: description, searched, found, percentage and the coin-type name.
const Widths SearchWidths{125, 70, 70, 70, 0, 0, 0, 0, 0, 300};

// The worked example of the collection: cells 0 to 9.
const QStringList HalfDime{"Half Dime", "1853",      "O", "2", "VF, cleaned",
                           "$1,250.00", "$2,400.00", "",  "",  "Arrows, no drapery"};

// The tail that every expected page ends with, the empty list's page included. It holds no line
// break, which noByteOrderMarkAndUtf8 relies on when it finds no '\n' in a page.
const QByteArray Footer =
    "</TABLE><P></P><p>Powered by <a href=\"https://www.quorvale.example/\">Quorvale Software, LLC</a>.</p>";
// The collection page's head and eight headings, one for each of the eight cells that every
// collection row writes.
const QByteArray CollectionHead = "<head><title>Tallomint Collection List</title></head>"
                                  "<TABLE BORDER=1><CAPTION>Collection List</CAPTION>"
                                  "<TR><TH>Category<TH>Year<TH>Mint<TH>Quantity<TH>Grade<TH>Cost<TH>Value<TH>Comments";
// The wish-list head has four headings, matching the four cells written for each wish row.
const QByteArray WishHead = "<head><title>Tallomint Wish List</title></head>"
                            "<TABLE BORDER=1><CAPTION>Wish List</CAPTION>"
                            "<TR><TH>Category<TH>Year<TH>Mint<TH>Comments";
// The searches head has five headings: cells 0 to 3 and the coin-type name.
const QByteArray SearchHead = "<head><title>Tallomint Search List</title></head>"
                              "<TABLE BORDER=1><CAPTION>Searches List</CAPTION>"
                              "<TR><TH>Description<TH>Searched<TH>Found<TH>Percentage<TH>Coin Type";

// Builds a ten-cell row with cells 3 to 8 empty and the comments in cell 9, the cell every format
// reads for the last field.
QStringList wish(const QString &category, const QString &year, const QString &mint, const QString &comments)
{
    return {category, year, mint, "", "", "", "", "", "", comments};
}

// Puts the percentage in cell 3 and the coin-type number in cell 9, which the search exports turn
// into a name through coinTypeName.
QStringList search(const QString &description, const QString &searched, const QString &found, const QString &percent,
                   const QString &coinType)
{
    return {description, searched, found, percent, "", "", "", "", "", coinType};
}

// Builds the snapshot that every export call takes. Rows keep their given order, and widths past
// MainListModel::ColumnCount are dropped. Columns not listed keep the width ListSnapshot starts
// them with.
ListSnapshot snapshot(int view, const Rows &rows, const Widths &widths)
{
    ListSnapshot s;
    s.view = view;
    for (const QStringList &cells : rows)
        s.rows << ListSnapshot::row(cells);
    // Bounding by both sizes keeps the loop from reading past the given widths or writing past
    // columnWidths.
    for (int c = 0; c < widths.size() && c < MainListModel::ColumnCount; ++c)
        s.columnWidths[size_t(c)] = widths.at(c);
    return s;
}

// Takes the widths by value, so the shared constants stay unchanged. For example,
// hiding(CollectionWidths, {4}) gives 135, 50, 50, 55, 0, 64, ..., which drops the grade field
// from the comma-separated and plain-text output.
Widths hiding(Widths widths, std::initializer_list<int> columns)
{
    for (int c : columns)
        widths[c] = 0;
    return widths;
}

} // namespace

// A Qt Test suite. Each slot ending in _data fills a table, and the slot of the same name runs
// once per table row. cleanup runs after every test function.
class TestListExport : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void formats_data();
    void formats();
    void noByteOrderMarkAndUtf8();
    void largeListKeepsEveryRow();
    void fastBuildMatchesPlainBuild();
    void rowsWrittenByThreadsInOrder_data();
    void rowsWrittenByThreadsInOrder();
    void programsOwnRangeUnlessGiven_data();
    void programsOwnRangeUnlessGiven();
    void saveWritesThePiecesWhole();
    void aFailingThreadWritesNothing_data();
    void aFailingThreadWritesNothing();
    void coinTypeName_data();
    void coinTypeName();
    void suggestedNames_data();
    void suggestedNames();
    void separatorChoice_data();
    void separatorChoice();
    void writeFileReplacesWhole();
    void writeFileFailures_data();
    void writeFileFailures();
};

// The table for formats(): view, rows, column widths, format, separator and the exact bytes that
// build() must return.
void TestListExport::formats_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Widths>("widths");
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QByteArray>("expected");

    // The views are stored as ints because the view column holds int.
    const int C = ViewType::Collection, W = ViewType::WishList, S = ViewType::Searches;

    // ---- comma-separated values
    // clang-format off
    QTest::newRow("csv, collection, comma: the worked example, the grade's comma quoted")
        << C << Rows{HalfDime} << CollectionWidths << Format::Csv << ","
        << QByteArray("Half Dime,1853,O,2,\"VF, cleaned\",$1250.00,$2400.00,Arrows; no drapery,\r");
    // Money cells lose their commas under any separator in the collection view: $1,250.00 becomes
    // $1250.00. Under a tab the grade's comma needs no quotes and the comments keep theirs. Every
    // field, the last one too, is followed by the separator, and each record ends in a lone \r.
    QTest::newRow("csv, collection, tab: commas stay but leave the money")
        << C << Rows{HalfDime} << CollectionWidths << Format::Csv << "\t"
        << QByteArray("Half Dime\t1853\tO\t2\tVF, cleaned\t$1250.00\t$2400.00\tArrows, no drapery\t\r");
    // Under a comma separator the category loses its commas ("Coins, misc" becomes "Coins misc")
    // and the comments' commas become semicolons ("a,b" becomes "a;b").
    QTest::newRow("csv, collection, comma typed as Other behaves as Comma")
        << C << Rows{{"Coins, misc", "1900", "", "1", "", "", "", "", "", "a,b"}} << CollectionWidths << Format::Csv
        << "," << QByteArray("Coins misc,1900,,1,,,,a;b,\r");
    // No field contains "::", so nothing is quoted. The single commas stay, because the comma
    // rules apply only when the separator is exactly ",".
    QTest::newRow("csv, collection, a separator of two characters")
        << C << Rows{HalfDime} << CollectionWidths << Format::Csv
        << "::" << QByteArray("Half Dime::1853::O::2::VF, cleaned::$1250.00::$2400.00::Arrows, no drapery::\r");
    // A zero width removes that field together with its separator, so the record goes from eight
    // fields to seven.
    QTest::newRow("csv, collection, column 4 of width 0 leaves grade out")
        << C << Rows{HalfDime} << hiding(CollectionWidths, {4}) << Format::Csv << ","
        << QByteArray("Half Dime,1853,O,2,$1250.00,$2400.00,Arrows; no drapery,\r");
    // With columns 3 to 6 hidden, only cells 0, 1, 2 and 9 remain: four fields and four
    // separators.
    QTest::newRow("csv, collection, columns 3 to 6 of width 0")
        << C << Rows{HalfDime} << hiding(CollectionWidths, {3, 4, 5, 6}) << Format::Csv << ","
        << QByteArray("Half Dime,1853,O,Arrows; no drapery,\r");
    // Cells 7 and 8 never become fields, whatever their text or width. Here they hold "front" and
    // "back", yet the record has only eight fields.
    QTest::newRow("csv, collection, picture columns are never written")
        << C << Rows{{"Cent", "1909", "S", "1", "", "", "", "front", "back", ""}} << CollectionWidths << Format::Csv
        << "," << QByteArray("Cent,1909,S,1,,,,,\r");
    // Under ";" only fields holding ";" are quoted, with their inner quotes doubled. "Trade
    // \"Dollar\"" neither starts with a quote nor holds the separator, so it stays bare; the tab
    // and the markup pass through unchanged.
    QTest::newRow("csv, inner quotes, tabs and markup stay; a field with the separator is quoted")
        << C << Rows{{"Trade \"Dollar\"", "18;73", "C\tC", "1", "<AU> & more", "", "", "", "", "x;y \"z\""}}
        << CollectionWidths << Format::Csv << ";"
        << QByteArray("Trade \"Dollar\";\"18;73\";C\tC;1;<AU> & more;;;\"x;y \"\"z\"\"\";\r");
    // Non-ASCII cells come out as their UTF-8 bytes, unescaped and unquoted.
    QTest::newRow("csv, non-ASCII written as UTF-8")
        << C << Rows{{"Caf\u00e9", "1900", "", "", "", "", "", "", "", "\u00bb"}} << CollectionWidths << Format::Csv
        << "," << QByteArray("Caf\xc3\xa9,1900,,,,,,\xc2\xbb,\r");
    // Rows are written in the order the snapshot holds them (B before A), not sorted.
    QTest::newRow("csv, two rows in the order shown")
        << C << Rows{{"B", "2", "", "", "", "", "", "", "", ""}, {"A", "1", "", "", "", "", "", "", "", ""}}
        << hiding(CollectionWidths, {3, 4, 5, 6}) << Format::Csv << "," << QByteArray("B,2,,,\rA,1,,,\r");
    // Cell 9 is written last, and under a comma separator its comma becomes a semicolon.
    QTest::newRow("csv, wish list: four fields, comments from the hidden column")
        << W << Rows{wish("Half Dime", "1853", "", "want it, soon")} << WishWidths << Format::Csv << ","
        << QByteArray("Half Dime,1853,,want it; soon,\r");
    // In the wish view the money commas are kept, and cell 5 is not written at all because its
    // column is 0 wide. The year "1,900" keeps its comma under a tab.
    QTest::newRow("csv, wish list, money-like cells keep their commas")
        << W << Rows{{"Cent", "1,900", "D", "", "", "$1,000", "", "", "", ""}} << hiding(WishWidths, {}) << Format::Csv
        << "\t" << QByteArray("Cent\t1,900\tD\t\t\r");
    // Cell 9 in the search view becomes a name: 3 gives Dime, 9 gives an empty field and an empty
    // cell gives Unknown. Only the description loses its comma under a comma separator.
    QTest::newRow("csv, searches: coin-type names, comma in name kept only by tab")
        << S
        << Rows{search("Bank, roll", "3", "1", "33.333%", "3"), search("Box", "10", "0", "0%", "9"),
                search("Jar", "5", "5", "100.0%", "")}
        << SearchWidths << Format::Csv << ","
        << QByteArray("Bank roll,3,1,33.333%,Dime,\rBox,10,0,0%,,\rJar,5,5,100.0%,Unknown,\r");
    // In the search view only cell 0 loses its commas. Counts and percentages that hold the comma
    // separator are quoted instead.
    QTest::newRow("csv, searches, counts and percent with commas are quoted")
        << S << Rows{search("Roll", "1,000", "1", "1,0%", "2")} << SearchWidths << Format::Csv << ","
        << QByteArray("Roll,\"1,000\",1,\"1,0%\",Nickel,\r");
    // ---- comma-separated values: the fields that need quotes
    QTest::newRow("csv, semicolon: a comment with semicolons keeps its columns")
        << C
        << Rows{{"Cent", "1909", "S", "1", "VF", "", "", "", "", "VDB; reverse; toned"},
                {"Cent", "1910", "", "1", "", "", "", "", "", "plain"}}
        << CollectionWidths << Format::Csv << ";"
        << QByteArray("Cent;1909;S;1;VF;;;\"VDB; reverse; toned\";\rCent;1910;;1;;;;plain;\r");
    // The mint "W," and the grade keep their commas and are quoted. The money cell drops its
    // comma, so $1,000.00 needs no quotes.
    QTest::newRow("csv, comma: a grade and a mint with commas are quoted")
        << C << Rows{{"Dollar", "1881", "W,", "1", "AU, cleaned", "$1,000.00", "", "", "", "ok"}} << CollectionWidths
        << Format::Csv << "," << QByteArray("Dollar,1881,\"W,\",1,\"AU, cleaned\",$1000.00,,ok,\r");
    // The removals and replacements run before the quoting check, so every comma is already gone
    // and no field is quoted.
    QTest::newRow("csv, comma: the comma rules come first, leaving nothing to quote")
        << C << Rows{{"Coins, misc", "1900", "", "1", "", "$1,0", "$2,0", "", "", "a, b"}} << CollectionWidths
        << Format::Csv << "," << QByteArray("Coins misc,1900,,1,,$10,$20,a; b,\r");
    // Category commas are removed only under a comma separator. Under ";" the category keeps its
    // semicolon and is quoted whole.
    QTest::newRow("csv, semicolon: a category with the separator is quoted")
        << C << Rows{{"Tokens; misc", "1900", "", "1", "", "", "", "", "", ""}} << CollectionWidths << Format::Csv
        << ";" << QByteArray("\"Tokens; misc\";1900;;1;;;;;\r");
    // A tab inside a field is quoted when tab is the separator. A comma is left bare because it is
    // not the separator.
    QTest::newRow("csv, tab: a tab in a field is quoted, a comma is not")
        << W << Rows{wish("Cent", "19\t09", "a,b", "x")} << WishWidths << Format::Csv << "\t"
        << QByteArray("Cent\t\"19\t09\"\ta,b\tx\t\r");
    // A field holding \r, \n or \r\n is always quoted, even when the separator is something else.
    QTest::newRow("csv, line ends of every kind are quoted under any separator")
        << W << Rows{wish("Cent", "1909", "a\rb", "one\ntwo\r\nthree")} << WishWidths << Format::Csv << "\t"
        << QByteArray("Cent\t1909\t\"a\rb\"\t\"one\ntwo\r\nthree\"\t\r");
    // A field that is only a line break is still quoted.
    QTest::newRow("csv, a line break alone in a field") << W << Rows{wish("Cent", "", "", "\n")} << WishWidths << Format::Csv << "," << QByteArray("Cent,,,\"\n\",\r");
    // A field starting with a quote is quoted, with each inner quote doubled. A lone quote
    // therefore becomes four quote characters. "a\"b" does not start with a quote, so it stays
    // bare.
    QTest::newRow("csv, a field that starts with a quote is quoted, its quotes doubled")
        << W << Rows{wish("\"Buffalo\" nickel", "\"", "a\"b", "\"\"")} << WishWidths << Format::Csv << ","
        << QByteArray("\"\"\"Buffalo\"\" nickel\",\"\"\"\",a\"b,\"\"\"\"\"\",\r");
    // A two-character separator triggers quotes only where the whole string appears. "a:b" and ":"
    // stay bare, so ":" followed by "::" reads as ":::".
    QTest::newRow("csv, a separator of two characters quotes only where both stand")
        << W << Rows{wish("a::b", "a:b", ":", "::")} << WishWidths << Format::Csv
        << "::" << QByteArray("\"a::b\"::a:b:::::\"::\"::\r");
    // Non-ASCII characters never cause quoting under ";".
    QTest::newRow("csv, accents and the guillemet need no quotes")
        << W << Rows{wish("Caf\u00e9", "\u00bb", "", "\u00e9\u00bb")} << WishWidths << Format::Csv << ";"
        << QByteArray("Caf\xc3\xa9;\xc2\xbb;;\xc3\xa9\xc2\xbb;\r");
    // Any separator string is honoured. With "m", the name "Dime" contains it and is quoted, while
    // "Roll" is not.
    QTest::newRow("csv, searches: a coin-type name with the separator is quoted")
        << S << Rows{search("Roll", "1", "1", "100%", "3")} << SearchWidths << Format::Csv << "m"
        << QByteArray("Rollm1m1m100%m\"Dime\"m\r");
    // An empty list gives zero bytes: the comma-separated format has no heading line.
    QTest::newRow("csv, an empty list gives an empty file") << C << Rows{} << CollectionWidths << Format::Csv << "," << QByteArray();

    // ---- plain text
    QTest::newRow("text, collection: eight fields, money with its commas")
        << C << Rows{HalfDime} << CollectionWidths << Format::Text << ""
        << QByteArray("Half Dime  1853  O  2  VF, cleaned  $1,250.00  $2,400.00  Arrows, no drapery\n");
    // Plain-text fields are joined by two spaces. An empty mint leaves both of its joins, so four
    // spaces stand between the year and the comments.
    QTest::newRow("text, wish list worked example: an empty mint keeps both separators")
        << W << Rows{wish("Half Dime", "1853", "", "Arrows")} << WishWidths << Format::Text << ""
        << QByteArray("Half Dime  1853    Arrows\n");
    // The plain-text line has no trailing separator, but an empty last field still leaves the two
    // spaces of its join.
    QTest::newRow("text, an empty last field ends the line in two spaces") << W << Rows{wish("Cent", "1909", "S", "")} << WishWidths << Format::Text << "" << QByteArray("Cent  1909  S  \n");
    // Plain text uses the same coin-type naming as the comma-separated format: 2 is Nickel, 9
    // writes nothing and empty is Unknown.
    QTest::newRow("text, searches: Nickel, nothing for 9, Unknown for empty")
        << S
        << Rows{search("Roll", "4", "1", "25.0%", "2"), search("Box", "1", "0", "0%", "9"),
                search("Jar", "2", "1", "50.0%", "")}
        << SearchWidths << Format::Text << ""
        << QByteArray("Roll  4  1  25.0%  Nickel\nBox  1  0  0%  \nJar  2  1  50.0%  Unknown\n");
    // Plain text also drops a zero-width column together with its two-space join.
    QTest::newRow("text, collection, hidden cost leaves its field and separator out")
        << C << Rows{HalfDime} << hiding(CollectionWidths, {5}) << Format::Text << ""
        << QByteArray("Half Dime  1853  O  2  VF, cleaned  $2,400.00  Arrows, no drapery\n");
    // Plain text neither escapes markup nor quotes anything. Non-ASCII characters come out as
    // UTF-8.
    QTest::newRow("text, markup and non-ASCII unchanged")
        << C << Rows{{"<b>", "&", "\u00bb", "", "", "", "", "", "", "\u00e9"}} << hiding(CollectionWidths, {3, 4, 5, 6})
        << Format::Text << "" << QByteArray("<b>  &  \xc2\xbb  \xc3\xa9\n");
    // Each row is its own line. Empty mint and comments give "A  1" followed by four spaces.
    QTest::newRow("text, two rows, two lines") << W << Rows{wish("A", "1", "", ""), wish("B", "2", "", "")} << WishWidths << Format::Text << "" << QByteArray("A  1    \nB  2    \n");
    // An empty list in plain text also gives zero bytes.
    QTest::newRow("text, an empty list gives an empty file") << S << Rows{} << SearchWidths << Format::Text << "" << QByteArray();

    // ---- web page
    QTest::newRow("html, wish list worked example: dashes for empty mint and comments")
        << W << Rows{wish("Half Dime", "1853", "", "")} << WishWidths << Format::Html << ""
        << WishHead + "<TR><TD>Half Dime<TD>1853<TD ALIGN=CENTER>-<TD>-" + Footer;
    // The page ignores the widths and writes all eight collection cells. Cells from the mint up to
    // the value are centred; the comments are not.
    QTest::newRow("html, collection: cells 3 to 6 written whatever their width")
        << C << Rows{HalfDime} << hiding(CollectionWidths, {3, 4, 5, 6}) << Format::Html << ""
        << CollectionHead +
               "<TR><TD>Half Dime<TD>1853<TD ALIGN=CENTER>O<TD ALIGN=CENTER>2<TD ALIGN=CENTER>VF, cleaned"
               "<TD ALIGN=CENTER>$1,250.00<TD ALIGN=CENTER>$2,400.00<TD>Arrows, no drapery" +
               Footer;
    // Empty cells from 2 onward show "-", while empty cells 0 and 1 stay blank. A single space
    // counts as not empty, so it is written as it stands.
    QTest::newRow("html, empty cells: no dash in cells 0 and 1, one space is not empty")
        << C << Rows{{"", "", " ", "", "", "", "", "", "", ""}} << CollectionWidths << Format::Html << ""
        << CollectionHead +
               "<TR><TD><TD><TD ALIGN=CENTER> <TD ALIGN=CENTER>-<TD ALIGN=CENTER>-<TD ALIGN=CENTER>-"
               "<TD ALIGN=CENTER>-<TD>-" +
               Footer;
    // The page escapes &, <, > and the double quote, and writes every non-ASCII character as a
    // decimal reference. The character above U+FFFF becomes one reference (&#128512;), not two
    // surrogate references. This is why a page is pure ASCII.
    QTest::newRow("html, markup, ampersands, quotes and non-ASCII are escaped")
        << C
        << Rows{{"Tom & Jerry", "<1900>", "\"D\"", "1", "\u00bb", "caf\u00e9", "\U0001F600", "", "",
                 "a < b & c \u00bb"}}
        << CollectionWidths << Format::Html << ""
        << CollectionHead +
               "<TR><TD>Tom &amp; Jerry<TD>&lt;1900&gt;<TD ALIGN=CENTER>&quot;D&quot;<TD ALIGN=CENTER>1"
               "<TD ALIGN=CENTER>&#187;<TD ALIGN=CENTER>caf&#233;<TD ALIGN=CENTER>&#128512;"
               "<TD>a &lt; b &amp; c &#187;" +
               Footer;
    // Empty found and percentage cells get dashes, but the coin-type cell never does. 4 gives
    // Quarter, 9 an empty cell and an empty cell Unknown.
    QTest::newRow("html, searches: Quarter, nothing for 9, Unknown for empty, never a dash")
        << S
        << Rows{search("Roll", "4", "", "", "4"), search("Box", "1", "0", "0%", "9"),
                search("Jar", "2", "1", "50.0%", "")}
        << SearchWidths << Format::Html << ""
        << SearchHead +
               "<TR><TD>Roll<TD>4<TD ALIGN=CENTER>-<TD ALIGN=CENTER>-<TD>Quarter"
               "<TR><TD>Box<TD>1<TD ALIGN=CENTER>0<TD ALIGN=CENTER>0%<TD>"
               "<TR><TD>Jar<TD>2<TD ALIGN=CENTER>1<TD ALIGN=CENTER>50.0%<TD>Unknown" +
               Footer;
    // With no rows the page is still the head, the headings and the footer.
    QTest::newRow("html, an empty list: head, headings and footer") << C << Rows{} << CollectionWidths << Format::Html << "" << CollectionHead + Footer;
    // clang-format on
}

// Runs build() once per table row and compares every byte.
void TestListExport::formats()
{
    QFETCH(int, view);
    QFETCH(Rows, rows);
    QFETCH(Widths, widths);
    QFETCH(Format, format);
    QFETCH(QString, separator);
    QFETCH(QByteArray, expected);
    QCOMPARE(ListExport::build(format, snapshot(view, rows, widths), separator), expected);
}

// Checks for each format that no UTF-8 byte-order mark leads the output, that only plain text
// holds '\n', and that cell text is raw UTF-8 everywhere except in the page, which is escaped down
// to ASCII.
void TestListExport::noByteOrderMarkAndUtf8()
{
    const ListSnapshot list = snapshot(ViewType::WishList, {wish("\u00e9", "1", "", "\u00bb")}, WishWidths);
    for (Format f : {Format::Csv, Format::Html, Format::Text}) {
        const QByteArray bytes = ListExport::build(f, list, QStringLiteral(","));
        QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
        // Comma-separated records end in \r and the page has no line breaks at all, so a '\n' may
        // only come from plain text.
        QVERIFY(!bytes.contains('\n') || f == Format::Text);
        if (f != Format::Html)
            QVERIFY(bytes.contains("\xc3\xa9")); // UTF-8 of the cell, unconverted
        else
            QVERIFY(std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; })); // pure ASCII page
    }
}

// Five thousand rows, checked in all three formats, to see that no row is lost or repeated when
// the list is large.
void TestListExport::largeListKeepsEveryRow()
{
    // Many rows: every row is written once, in order, with the same fields.
    Rows rows;
    for (int i = 0; i < 5000; ++i)
        rows << QStringList{QString::number(i), "1900", "D", "1", "G", "$1,000.00", "$2.00", "", "", "c, d"};
    const ListSnapshot list = snapshot(ViewType::Collection, rows, CollectionWidths);
    // Each record ends in \r, so splitting gives 5000 records plus an empty part after the last
    // \r: 5001 in all.
    const QList<QByteArray> records = ListExport::csv(list, QStringLiteral(",")).split('\r');
    QCOMPARE(records.size(), 5001);
    QVERIFY(records.last().isEmpty());
    // Samples rows 0, 997, 1994, 2991, 3988 and 4985. Each shows its own row number first, the
    // money commas dropped and the comments' comma turned into a semicolon.
    for (int i = 0; i < 5000; i += 997)
        QCOMPARE(records.at(i), QByteArray::number(i) + ",1900,D,1,G,$1000.00,$2.00,c; d,");
    const QList<QByteArray> lines = ListExport::text(list).split('\n');
    // Each plain-text line ends in \n, so 5000 lines split into 5001 parts.
    QCOMPARE(lines.size(), 5001);
    // Every page row starts with "<TR><TD>", so the count of that string is the number of rows
    // written.
    QCOMPARE(ListExport::html(list).count("<TR><TD>"), 5000);
}

// The plain way to write the comma-separated file: each field by its rules,
// one string, converted at the end.
QByteArray plainCsv(const ListSnapshot &list, const QString &sep)
{
    // The comma rules apply only when the separator is exactly ",". A "::" or a tab leaves commas
    // alone.
    const bool comma = sep == ",";
    const bool searches = list.view == ViewType::Searches;
    QString out;
    for (int r = 0; r < list.rows.size(); ++r) {
        const auto &cells = list.rows.at(r).cells;
        // Cells 0, 1 and 2 are always written, cells 3 to 6 only where their column is wider than
        // 0, and cell 9 always. This is the same selection as ExportRowFields.
        QList<int> columns{0, 1, 2};
        for (int c = 3; c <= 6; ++c)
            if (list.columnWidths[size_t(c)] > 0)
                columns << c;
        columns << 9;
        for (int c : columns) {
            // In the search view, cell 9 goes out as its coin-type name, not as the stored number.
            QString f = (c == 9 && searches) ? ListExport::coinTypeName(cells.text(9)) : cells.text(c);
            if (c == 0 && comma)
                f.remove(',');
            // Money in cells 5 and 6 loses its commas in the collection view under every
            // separator, not only under ",".
            if ((c == 5 || c == 6) && list.view == ViewType::Collection)
                f.remove(',');
            // Comments turn commas into semicolons under ",", except in the search view, where
            // cell 9 is a coin-type name.
            if (c == 9 && comma && !searches)
                f.replace(',', ';');
            // Quoting is decided after the comma rules, so a comma already removed or replaced
            // never forces quotes. "a, b" becomes "a; b" and stays bare. Inner quotes are doubled
            // before the outer pair is added.
            if (f.startsWith('"') || f.contains('\r') || f.contains('\n') || f.contains(sep))
                f = '"' + f.replace("\"", "\"\"") + '"';
            // The separator follows every field, the last one too, which gives the trailing
            // separator seen in every expected record.
            out += f + sep;
        }
        // Records end in a lone \r, with no \n.
        out += '\r';
    }
    // The text is converted to UTF-8 once at the end, so the lone surrogate halves among the hard
    // pieces go through the same conversion on both sides.
    return out.toUtf8();
}

// The fields the comma-separated and plain-text formats take from one row:
// cells 0, 1, 2; each of cells 3 to 6 whose column is wider than 0; last the
// coin-type name (search view) or cell 9.
QStringList ExportRowFields(const ListSnapshot &list, int row)
{
    // A row's fields in the order both formats write them.
    const auto &cells = list.rows.at(row).cells;
    QStringList fields{cells.text(0), cells.text(1), cells.text(2)};
    for (int c = 3; c <= 6; ++c)
        if (list.columnWidths[size_t(c)] > 0)
            fields << cells.text(c);
    // In the search view the last field is the coin-type name, not the number stored in cell 9.
    fields << (list.view == ViewType::Searches ? ListExport::coinTypeName(cells.text(9)) : cells.text(9));
    return fields;
}

// The reference plain-text output: fields joined by two spaces, with no quoting, escaping or comma
// rules, and each line ending in \n.
QByteArray plainText(const ListSnapshot &list)
{
    QString out;
    for (int r = 0; r < list.rows.size(); ++r)
        out += ExportRowFields(list, r).join("  ") + '\n';
    return out.toUtf8();
}

// Pieces of cell text that each format has a rule for.
QStringList hardPieces()
{
    // Each piece touches a rule: separators, quotes, every line ending, non-ASCII characters
    // including one outside the basic plane, lone surrogate halves, an empty piece, money with a
    // comma and a two-character separator.
    return {"a",
            "Half Dime",
            ",",
            ";",
            "\t",
            "\"",
            "\r",
            "\n",
            "\r\n",
            "\u00bb",
            "\u00e9",
            "\u20ac",
            "::",
            "",
            "\U0001F600",
            "$1,250.00",
            "\"\"\"",
            QString(QChar(0xD800)),
            QString(QChar(0xDC00)),
            "x\"y"};
}

// A row of cells made of random hard pieces.
QStringList randomCells(QRandomGenerator &random)
{
    // Built once and shared by every call.
    static const QStringList pieces = hardPieces();
    QStringList cells;
    // Ten cells, the row width every export reads from.
    for (int c = 0; c < 10; ++c) {
        QString cellText;
        // Each cell joins 0 to 3 pieces, so empty cells come up often.
        for (int k = int(random.bounded(4)); k > 0; --k)
            cellText += pieces.at(int(random.bounded(pieces.size())));
        cells << cellText;
    }
    return cells;
}

// Compares the export against the plain reference builders above on random lists, so rules that
// the table rows miss in combination are still checked.
void TestListExport::fastBuildMatchesPlainBuild()
{
    // Random rows of hard pieces in every view, hidden columns and separator.
    const QStringList separators{",", "\t", ";", "::", "\u00bb"};
    // A fixed seed gives the same 300 rounds on every run, so a failure can be repeated.
    QRandomGenerator random(5);
    for (int round = 0; round < 300; ++round) {
        // Picks 1, 2 or 3, the view numbers that suggestedNames_data uses for the collection, the
        // wish list and the searches.
        const int view = 1 + int(random.bounded(3));
        Rows rows;
        // From 0 to 3 rows, so the empty list is included.
        for (int r = int(random.bounded(4)); r > 0; --r)
            rows << randomCells(random);
        Widths widths = CollectionWidths;
        // Each of columns 3 to 6 is hidden with a chance of one in three, independently of the
        // others.
        for (int c = 3; c <= 6; ++c)
            if (random.bounded(3) == 0)
                widths[c] = 0;
        const ListSnapshot list = snapshot(view, rows, widths);
        // Includes a non-ASCII separator and a two-character one.
        const QString sep = separators.at(int(random.bounded(separators.size())));
        QCOMPARE(ListExport::csv(list, sep), plainCsv(list, sep));
        QCOMPARE(ListExport::text(list), plainText(list));
    }
}

// Rows of the table give the thread count asked for and the minimum rows per thread. The expected
// piece counts equal the larger of 1 and the smaller of the threads and rows / range. For example,
// 450 rows in ranges of 100 on 8 threads gives 4.
void TestListExport::rowsWrittenByThreadsInOrder_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("range");          // the fewest rows of a thread's range
    QTest::addColumn<int>("expectedPieces"); // row pieces: one per thread, each of a range of rows or more
    // Uses the range reduced for sanitizer builds, so those runs stay short.
    const int range = RowsPerThread;
    // clang-format off
    QTest::newRow("no rows") << int(ViewType::Collection) << 0 << 8 << range << 1;
    QTest::newRow("one row") << int(ViewType::WishList) << 1 << 8 << range << 1;
    QTest::newRow("just below two ranges") << int(ViewType::Collection) << 2 * range - 1 << 8 << range << 1;
    QTest::newRow("two ranges") << int(ViewType::Searches) << 2 * range << 8 << range << 2;
    QTest::newRow("three threads, uneven") << int(ViewType::Collection) << 9 * range / 2 + 1 << 3 << range << 3;
    QTest::newRow("more threads than ranges") << int(ViewType::WishList) << 9 * range / 2 + 1 << 7 << range << 4;
    QTest::newRow("one thread asked") << int(ViewType::Collection) << 3 * range << 1 << range << 1;
    // Zero threads leaves the count to the machine, so -1 skips the piece-count check and only the
    // joined text is compared.
    QTest::newRow("as the machine has") << int(ViewType::Collection) << 4 * range << 0 << range << -1;
    QTest::newRow("ranges of a hundred rows") << int(ViewType::Collection) << 1000 << 8 << 100 << 8;
    QTest::newRow("ranges of a hundred rows, uneven") << int(ViewType::Searches) << 450 << 8 << 100 << 4;
    QTest::newRow("a range of one row") << int(ViewType::WishList) << 5 << 8 << 1 << 5;
    // clang-format on
}

// Splits each format into pieces and checks that joining them gives exactly what a single pass
// gives.
void TestListExport::rowsWrittenByThreadsInOrder()
{
    // Ranges of rows written side by side give the same text as one pass:
    // every row once, in order, each range ending where the next begins.
    QFETCH(int, view);
    QFETCH(int, rows);
    QFETCH(int, threads);
    QFETCH(int, range);
    QFETCH(int, expectedPieces);
    // The seed depends on the row, so each row gets its own cells while staying repeatable.
    QRandomGenerator random(quint32(rows + threads));
    Rows cells;
    for (int r = 0; r < rows; ++r)
        cells << randomCells(random);
    const ListSnapshot list = snapshot(view, cells, CollectionWidths);
    // The thread count and the minimum rows per thread, taken from the table row.
    const ListExport::Sharing sharing{threads, range};
    for (const QString &sep : {QStringLiteral(","), QStringLiteral("::")}) {
        // Checked under "," and "::" so that both the comma rules and the quoting across a piece
        // boundary are covered.
        const QList<QByteArray> csvPieces = ListExport::pieces(ListExport::Format::Csv, list, sep, sharing);
        if (expectedPieces > 0)
            QCOMPARE(csvPieces.size(), expectedPieces);
        QCOMPARE(csvPieces.join(), plainCsv(list, sep));
    }
    const QList<QByteArray> textPieces = ListExport::pieces(ListExport::Format::Text, list, QString(), sharing);
    if (expectedPieces > 0)
        QCOMPARE(textPieces.size(), expectedPieces);
    QCOMPARE(textPieces.join(), plainText(list));
    // The page: its head, the rows' pieces, its tail.
    const QList<QByteArray> page = ListExport::pieces(ListExport::Format::Html, list, QString(), sharing);
    // On one thread the page comes in three pieces: head, all the rows, and tail. The row pieces
    // of a multi-thread run sit between the same head and tail.
    const QList<QByteArray> onePass = ListExport::pieces(ListExport::Format::Html, list, QString(), {1, range});
    QCOMPARE(onePass.size(), 3);
    if (expectedPieces > 0)
        QCOMPARE(page.size(), expectedPieces + 2);
    QCOMPARE(page.join(), onePass.join());
    // Each row, once, whatever the sharing.
    QCOMPARE(page.join().count("<TR><TD>"), rows);
}

// Uses the full-size ListExport::RowsPerThread, not the reduced one, because this test checks the
// program's own range.
void TestListExport::programsOwnRangeUnlessGiven_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("expectedPieces"); // on up to 8 threads, in ranges of the program's own size
    // The piece counts follow the export's full range: 1 just below two ranges, 2 at exactly two.
    const int range = ListExport::RowsPerThread;
    // clang-format off
    QTest::newRow("just below two ranges") << 2 * range - 1 << 1;
    QTest::newRow("two ranges") << 2 * range << 2;
    // clang-format on
}

// A Sharing without a range falls back to RowsPerThread rows per thread, while an explicit range
// of 100 splits the same rows across all 8 threads. Both must give the same text.
void TestListExport::programsOwnRangeUnlessGiven()
{
    // Where a caller gives no range, as the program's own menus do, a thread
    // takes a range of RowsPerThread rows at least, whatever others asked.
    QFETCH(int, rows);
    QFETCH(int, expectedPieces);
    ListSnapshot list = snapshot(ViewType::Collection, {}, CollectionWidths);
    // Identical empty rows keep the list cheap to build; only their number affects how the rows
    // are shared out.
    list.rows.fill(ListSnapshot::row(QStringList(10, QString())), rows); // empty rows: their count is what counts
    // The table's row counts are at least 800, so ranges of 100 fill all 8 threads.
    const QList<QByteArray> smallRanges = ListExport::pieces(Format::Text, list, QString(), {8, 100});
    QCOMPARE(smallRanges.size(), 8);
    const QList<QByteArray> own = ListExport::pieces(Format::Text, list, QString(), {8});
    QCOMPARE(own.size(), expectedPieces);
    QCOMPARE(own.join(), smallRanges.join());
    // Each empty row is still one line, so the line count equals the row count.
    QCOMPARE(own.join().count('\n'), rows);
}

// Saving in pieces must put on disk exactly what build() returns, replacing a longer old file
// without leaving temporary files behind.
void TestListExport::saveWritesThePiecesWhole()
{
    QRandomGenerator random(11);
    Rows cells;
    // Three ranges of rows on 3 threads, so each format is really split.
    for (int r = 0; r < 3 * RowsPerThread; ++r) // two ranges or more
        cells << randomCells(random);
    const ListSnapshot list = snapshot(ViewType::Collection, cells, CollectionWidths);
    const ListExport::Sharing sharing{3, RowsPerThread};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A 100-byte old file: any leftover tail after the new content would make the comparison
        // fail.
        old.write(QByteArray(100, 'x'));
    }
    for (const auto format : {ListExport::Format::Csv, ListExport::Format::Html, ListExport::Format::Text}) {
        // Confirms that the save below goes through more than one piece.
        QVERIFY(ListExport::pieces(format, list, QStringLiteral(","), sharing).size() > 1);
        QVERIFY(ListExport::save(format, list, QStringLiteral(","), path, nullptr, sharing));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds exactly the one-pass bytes, with nothing of the old file left.
        QCOMPARE(file.readAll(), ListExport::build(format, list, QStringLiteral(",")));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"}); // no leftovers
    // Where it cannot be written, nothing is left behind.
    QString reason;
    // Saving into a folder that does not exist fails and fills in the reason.
    QVERIFY(!ListExport::save(ListExport::Format::Csv, list, QStringLiteral(","), dir.filePath("missing/list.csv"),
                              &reason));
    QVERIFY(!reason.isEmpty());
    // The failed save leaves only the earlier file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
}

void TestListExport::aFailingThreadWritesNothing_data()
{
    QTest::addColumn<ListExport::Format>("format");
    QTest::addColumn<int>("failing");     // the job that runs out of memory: 1 on this thread, 2 on another
    QTest::addColumn<int>("checkpoints"); // 0: as it starts; else after that many rows
    // clang-format off
    QTest::newRow("comma-separated, this thread, as it starts") << Format::Csv << 1 << 0;
    // Failing half way through the second thread's rows, after some rows are already written.
    QTest::newRow("comma-separated, another thread, half way") << Format::Csv << 2 << RowsPerThread / 2;
    QTest::newRow("web page, another thread, as it starts") << Format::Html << 2 << 0;
    QTest::newRow("web page, this thread, half way") << Format::Html << 1 << RowsPerThread * 9 / 10;
    QTest::newRow("plain text, another thread, half way") << Format::Text << 2 << RowsPerThread * 7 / 10;
    // clang-format on
}

// Arms a simulated memory failure in one job of the parallel writer. The save must then fail, name
// the failure and leave the old file byte for byte.
void TestListExport::aFailingThreadWritesNothing()
{
    // A thread that runs out of memory on a big list fails the export with
    // the failure named; the file that was there stays as it was.
    QFETCH(ListExport::Format, format);
    QFETCH(int, failing);
    QFETCH(int, checkpoints);
    // A failure set for the second job cannot happen when the machine runs only one thread.
    if (failing > ParallelWork::threadCount())
        QSKIP("this machine writes the list on one thread");
    QRandomGenerator random(5);
    Rows cells;
    // Two ranges, so the export has work for a second job.
    for (int r = 0; r < 2 * RowsPerThread; ++r) // two ranges
        cells << randomCells(random);
    const ListSnapshot list = snapshot(ViewType::Collection, cells, CollectionWidths);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    const QByteArray old(100, 'x');
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    QString reason;
    ParallelWork::Testing::failJob(failing, checkpoints);
    // Zero threads lets the machine choose the count, with the reduced range.
    const bool saved = ListExport::save(format, list, QStringLiteral(","), path, &reason, {0, RowsPerThread});
    // Read before the fault is disarmed, because disarming may reset the count.
    const int started = ParallelWork::Testing::jobsStarted();
    // Disarmed at once, so that a failing check below cannot leave the fault armed for the rest of
    // this test.
    ParallelWork::Testing::failJob(0);
    QVERIFY(!saved);
    // At least the failing job was started, so the fault was really reached.
    QVERIFY(started >= failing);
    QVERIFY2(reason.contains(QStringLiteral("not enough memory")), qPrintable(reason));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old 100 bytes are untouched and no second file appears.
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.txt"});
    // The pieces themselves give the failure to their caller.
    ParallelWork::Testing::failJob(failing, checkpoints);
    // Called directly, pieces() lets the std::bad_alloc reach its caller rather than hiding it.
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, ListExport::pieces(format, list, QStringLiteral(","), {2, RowsPerThread}));
    ParallelWork::Testing::failJob(0);
}

// The cell is read as a number and truncated. 0 to 6 have names, with 0 meaning Unknown. Anything
// outside 0 to 6 gives an empty name, and text that does not start with a number reads as 0.
void TestListExport::coinTypeName_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("name");
    // clang-format off
    QTest::newRow("0") << "0" << "Unknown";
    QTest::newRow("empty reads as 0") << "" << "Unknown";
    QTest::newRow("no number reads as 0") << "abc" << "Unknown";
    QTest::newRow("3") << "3" << "Dime";
    QTest::newRow("6") << "6" << "Dollar";
    // 4.9 truncates to 4, which is Quarter.
    QTest::newRow("fraction truncated") << "4.9" << "Quarter";
    // -0.5 truncates to 0, not to -1, so it gives Unknown.
    QTest::newRow("small negative truncates to 0") << "-0.5" << "Unknown";
    QTest::newRow("7 has no name") << "7" << "";
    QTest::newRow("below 0") << "-1" << "";
    // A number too large for the range gives an empty name, the same as 7 or -1.
    QTest::newRow("huge") << "99999999999999999999999" << "";
    // Only the leading number is read; "2 coins" gives 2, which is Nickel.
    QTest::newRow("leading number") << "2 coins" << "Nickel";
    // clang-format on
}

void TestListExport::coinTypeName()
{
    QFETCH(QString, cell);
    QFETCH(QString, name);
    QCOMPARE(ListExport::coinTypeName(cell), name);
}

// The name offered for each of the three formats in each of the three views (1, 2 and 3), and the
// file-type label, which depends only on the format.
void TestListExport::suggestedNames_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    // clang-format off
    QTest::newRow("csv collection") << Format::Csv << 1 << "Coin List Export" << "CSV";
    QTest::newRow("csv wish list") << Format::Csv << 2 << "Wish List Export" << "CSV";
    QTest::newRow("csv searches") << Format::Csv << 3 << "Search List Export" << "CSV";
    QTest::newRow("html collection") << Format::Html << 1 << "CollectionList.html" << "HTML";
    QTest::newRow("html wish list") << Format::Html << 2 << "WishList.html" << "HTML";
    QTest::newRow("html searches") << Format::Html << 3 << "SearchList.html" << "HTML";
    QTest::newRow("text collection") << Format::Text << 1 << "Coin List Text" << "TXT";
    QTest::newRow("text wish list") << Format::Text << 2 << "Wish List Text" << "TXT";
    QTest::newRow("text searches") << Format::Text << 3 << "Search List Text" << "TXT";
    // clang-format on
}

void TestListExport::suggestedNames()
{
    QFETCH(Format, format);
    QFETCH(int, view);
    QFETCH(QString, name);
    QFETCH(QString, type);
    QCOMPARE(ListExport::suggestedName(format, view), name);
    QCOMPARE(ListExport::fileTypeName(format), type);
}

// Row 0 picks Comma, row 1 Tab and row 2 Other, which uses the typed text. Row -1 means nothing is
// chosen.
void TestListExport::separatorChoice_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("separator");
    // clang-format off
    QTest::newRow("Comma") << 0 << "" << true << ",";
    QTest::newRow("Comma ignores typed text") << 0 << ";" << true << ",";
    QTest::newRow("Tab ignores typed text") << 1 << "xyz" << true << "\t";
    // Other trims spaces from both ends of the typed text.
    QTest::newRow("Other: semicolon between spaces") << 2 << "  ;  " << true << ";";
    QTest::newRow("Other: comma") << 2 << "," << true << ",";
    QTest::newRow("Other: two colons taken whole") << 2 << "::" << true << "::";
    // Only the ends are trimmed; the inner space stays.
    QTest::newRow("Other: inner space kept") << 2 << " a b " << true << "a b";
    // An Other entry with nothing left after trimming is refused, and the current separator is
    // returned unchanged.
    QTest::newRow("Other: empty refused") << 2 << "" << false << "|";
    QTest::newRow("Other: only spaces refused") << 2 << "   " << false << "|";
    // Tabs and line ends count as spaces to trim, so this is refused too.
    QTest::newRow("Other: only tabs and line ends refused") << 2 << "\t\n" << false << "|";
    // With no row chosen the current separator stays, and the choice is still valid.
    QTest::newRow("no row chosen keeps the separator") << -1 << "" << true << "|";
    // clang-format on
}

void TestListExport::separatorChoice()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    QFETCH(QString, separator);
    // "|" stands for the separator in use before the choice.
    const ListExport::SeparatorChoice choice = ListExport::chooseSeparator(row, typed, QStringLiteral("|"));
    QCOMPARE(choice.valid, valid);
    QCOMPARE(choice.separator, separator);
}

// Writing 5 bytes over a 10000-byte file must leave exactly those 5 bytes, with no tail from the
// old file and no temporary file.
void TestListExport::writeFileReplacesWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(10000, 'x'));
    }
    QVERIFY(ListExport::writeFile(path, "a,b,\r"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a,b,\r"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.csv"}); // no leftovers
}

// Three ways to fail: a parent folder that does not exist, a directory already at the path, and an
// empty path.
void TestListExport::writeFileFailures_data()
{
    QTest::addColumn<QString>("relative");
    // clang-format off
    QTest::newRow("missing folder") << "missing/list.csv";
    // The folder that writeFileFailures makes in every case sits at this path.
    QTest::newRow("a folder in the file's place") << "folder";
    // An empty relative path turns into a null QString, not the temporary directory itself.
    QTest::newRow("no name") << "";
    // clang-format on
}

void TestListExport::writeFileFailures()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    // Made for every case, so the folder case has a directory to collide with.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString path = relative.isEmpty() ? QString() : dir.filePath(relative);
    QVERIFY(!ListExport::writeFile(path, "data"));
    // A failed write leaves no file of any name in the directory.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    // The failed write leaves the folder standing as a directory, not replaced by a file.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
}

// Disarms any simulated failure after every test function.
void TestListExport::cleanup()
{
    ParallelWork::Testing::failJob(0); // a test that failed half way leaves no fault behind
}

// Runs the suite on a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TestListExport)
#include "tst_listexport.moc"
