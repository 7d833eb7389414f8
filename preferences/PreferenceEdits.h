#pragma once
// The working copy that the preferences dialog edits: the category names of
// its Categories page and the groupings of its Groupings page. Nothing here
// touches the database or the globals; the save does (PreferencesStore.h).
#include <optional>
#include <QList>
#include <QString>
#include <QStringList>

class CoinDatabase;

// The category names, row r being the name of category r + 1.
struct CategoryEdits {
    QStringList names;
    bool CatDirty = false; // a name was changed or the built-in names put back

    // Renames row `row` to the text as typed (blanks kept). Nothing changes,
    // and false is returned, when the text holds only blanks or no such row
    // exists (no row selected).
    bool rename(int row, const QString &typed);
    // Puts the 73 built-in names back, whatever the list held.
    void reset();
};

// One named group of categories as stored in table Groupings.
struct Grouping {
    QString name;
    QString cats; // a MarkedList of category rows ("0»12»")
};

// The groups, in the order of the groups popup; tempGroups[i] belongs to
// names[i], so both always have the same length.
struct GroupingEdits {
    QStringList names;
    QStringList tempGroups;
    bool grpDirty = false; // a group was added, deleted or given its categories

    // Adds a group of that name (blanks kept) with no categories and returns
    // its row; -1, changing nothing, when the name holds only blanks. A name
    // already in use is accepted.
    int add(const QString &typed);
    // Removes the group of the row; false when there is no such row.
    bool remove(int row);
    // Gives the group of the row the ticked category rows; false when there
    // is no such row.
    bool update(int row, const QList<int> &tickedRows);

    QList<Grouping> groupings() const;

    // The groups stored in table Groupings, in the order the database gives
    // them: every record, a NULL name or list reading as "". An empty set
    // when the table cannot be read.
    static GroupingEdits load(CoinDatabase &db);
    // The same, read for the preferences dialog to show: another program's
    // lock is waited for at most CoinDatabase::FillWaitMs, and every row is
    // read or none. No value when the read failed; `message` then names the
    // file and the cause.
    static std::optional<GroupingEdits> read(CoinDatabase &db, QString *message = nullptr);
};

namespace PreferenceRules {

// The character that ends every item of a MarkedList.
inline constexpr char16_t FieldMark = 0x00BB;

// The MarkedList of the rows, from the first row to the last: each row in
// decimal followed by FieldMark; "" for none. Repeats count once.
QString markedList(const QList<int> &rows);

// The rows of a list of rowCount rows that a stored grpCats ticks: every
// item that is a number (a fraction cut off toward zero) naming an existing
// row, in ascending order. Items that are no numbers, and numbers naming no
// row (below 0, at or beyond rowCount), are skipped.
QList<int> tickedRows(const QString &grpCats, int rowCount);

// Whether a text holds only blanks (or nothing).
bool isBlank(const QString &text);

} // namespace PreferenceRules
