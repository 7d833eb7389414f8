#pragma once
// Adding, editing and loading one coin of the collection for the coin
// editor: what the editor gathered becomes the columns of a row of Coins,
// stored through CoinStore (bound values, one transaction).
#include "app/CoinStore.h"

#include <functional>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

// One side of the coin (front or back) as the editor holds it.
struct PictureSide {
    bool has = false;     // the box shows a picture of the coin, not the blank
    bool changed = false; // a picture was chosen or dropped since the editor opened
    QImage thumbnail;     // what the box shows (at most 64 by 64)
    bool hasFile = false; // the picture came from a file (not from the database)
    QByteArray fileBytes; // that file's bytes, read when it was chosen
    QString fileName;
};

// What the user entered, as typed.
struct CoinInput {
    int categoryRow = -1; // row of the category list; category number = row + 1
    QString year;
    QString quantity = QStringLiteral("1");
    QString mint;
    QString grade;
    QString cost;
    QString value;
    QString comments;
    QColor rowColor = Qt::white;
    PictureSide front;
    PictureSide back;
};

// The editable columns of a stored coin, as text.
struct StoredCoin {
    QString catIndex, year, mint, quantity, grade, cost, comments, estValue;
    QString photoFront, photoBack, rowColor;
    QByteArray photoFrontvc, photoBackvc;
};

namespace CoinEditing {

// Told how far a save has come: 1 to 9 of the editor's progress bar of 10.
using Progress = std::function<void(int)>;

// The columns of a new coin with that RowID. The picture columns of a side
// are written only when it has a picture (its thumbnail, and the file's
// bytes when it came from a file); PhotoFront and PhotoBack hold "1" or "0".
// A thumbnail that cannot be encoded throws PlatformError.
FieldValues addValues(const CoinInput &input, const QString &rowId, const Progress &progress = {});

// The columns an edit sets: CatIndex only when the category was changed;
// Cost and Value only when they hold more than blanks; for a side without a
// picture only its flag "0"; for a side with a new picture its thumbnail,
// its flag "1" and the file's bytes; for a side whose stored picture is
// kept, nothing.
FieldValues editValues(const CoinInput &input, bool categoryChanged, const Progress &progress = {});

// Stores a new coin under a new RowID (given back in rowId once committed).
StoreResult addCoin(CoinDatabase &db, const CoinInput &input, QString *rowId, const Progress &progress = {});

// Rewrites the coin with that RowID; notFound when it is no longer there.
StoreResult editCoin(CoinDatabase &db, const QString &rowId, const CoinInput &input, bool categoryChanged,
                     const Progress &progress = {});

enum class LoadStatus { Found, Missing, Failed };
// Reads the editable columns of the coin (never its full pictures), for the
// editor to show: another program's lock is waited for at most
// CoinDatabase::FillWaitMs; a failed read gives the message that names the
// file and the cause.
LoadStatus loadCoin(CoinDatabase &db, const QString &rowId, StoredCoin *coin, QString *message = nullptr);

} // namespace CoinEditing
