#pragma once
// The program's shared state and the small routines many windows call.
#include "app/CoinDatabase.h"
#include "app/iniClass.h"
#include "app/ViewType.h"

#include <memory>
#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>

struct cPictThread; // one queued thumbnail load (mainwindow/Thumbnails.h)

// Icon codes of the shared message box and the confirmations.
namespace MessageIcon {
enum : int { Note = 0, Caution = 1, Stop = 2, Question = 3 };
}

namespace Module1 {

// A wish-list entry handed to the coin editor for a move, field by field:
// each field reaches the editor exactly as stored, whatever it holds.
struct WishHandOver {
    int categoryRow = -1; // the entry's category number less 1; -1 for none
    QString year;
    QString mint;
    QString comments;
};

// The program's static objects are these globals (the open database, the
// settings file, the thumbnail loaders' queue) and the caches and shared
// instances of other files (ProjectPictures' pictures, the spell checker,
// the giver of freed memory, the file types). None of them holds state still
// to be written, now or later: every change reaches its file when it is made
// (the settings file at each SetPreference, the coin database at each
// commit), never in a destructor. main() relies on it: when work let go still
// runs as the program ends, it ends with std::_Exit, which destroys none of
// them. Keep it so for every static object added.
extern std::unique_ptr<CoinDatabase> CoinDB;
extern std::unique_ptr<iniClass> myINI;
extern QStringList gCoinTypes;
extern int gViewType;
extern QColor AltGridColor;
extern bool UseDollarSign;
extern int AddEditMode; // EditMode
extern QString EditRowID;
extern WishHandOver MoveEntry;
extern qint64 EditCoinTypeIndex;
extern qint64 EditCoinTypeValue;
extern qint64 CoinAdder;
extern QString gSep;
extern bool isOpeningFromAppOpen;
// The thumbnail loaders of the collection list.
extern QList<std::shared_ptr<cPictThread>> mypThreads; // the loader queue, in order
extern std::shared_ptr<cPictThread> pt;                // the loader queued last
extern QStringList UpdateTheseRows;                    // coins loaded since the last repaint

// The open coin database; a NilObjectException naming `where` when there is none.
// Everything that uses the database reaches it here; CoinDB itself is set,
// connected and closed only where the program opens or makes a database.
CoinDatabase &requireCoinDB(const QString &where);
// Whether a coin database is open (connected).
bool hasCoinDB();

// Puts every global back to its value at program start (for tests).
void ResetGlobals();

// The shared message box: the text, the icon, one button "Close Message".
void ShowMessageBox(const QString &text, int icon);

// A new 128-character row key of digits and letters.
QString CreateRowUID();

// A copy of the picture in which every pure white, opaque pixel is transparent.
QImage Transparent(const QImage &picture);

// Deletes a file, trying again for up to half a second while it is still there.
void MacDeleteBug(const QString &file);

// Schema: brings the open database up to the current tables and columns
// (see CoinSchema::upgrade). False, with the reason in failure, when that
// could not be done; the database is then left as it was.
bool Check4NeededTables(QString *failure = nullptr);
// Creates CoinCats filled with the category names (index 0 unused) as one
// unit (inside the caller's transaction when one is open). False when the
// table exists already or cannot be made.
bool AddCoinCatsTable(CoinDatabase &db, const QStringList &coinTypes);

// The leading decimal number of a text (0 when there is none); a text
// beginning "&h" is read as hexadecimal. Always a finite number: a value
// beyond what a double holds is clamped to the largest one, and
// hexadecimal digits beyond 64 bits to 2^64 - 1.
double Val(const QString &text);
// True when, after blanks, the text starts with an optional sign and then
// decimal digits (0 to 9), or a point and digits: Val finds a number in it.
bool ReadsAsNumber(const QString &text);

// The whole part of a number (truncated toward zero) held within the range
// of the type: beyond it the nearest end of the range, NaN gives 0.
int ClampInt(double value);
qint64 ClampInt64(double value);

// The alternate row colour as stored in the settings ("EFFFEF"), and back.
QColor AltGridFromHex(const QString &hex);
QString AltGridHex(const QColor &color);

extern const QColor DefaultAltGridColor;

} // namespace Module1
