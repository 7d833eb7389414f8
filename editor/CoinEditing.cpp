/*
 * Turns a CoinInput into column/value pairs for a row of Coins and stores them through CoinStore,
 * reporting steps 1 to 9 to an optional progress callback. addCoin and editCoin build all their
 * values first, then insert or update. The values include thumbnails encoded as JPEG text and file
 * bytes as base64 text by CoinPictures. Because the values come first, a thumbnail that cannot be
 * encoded throws before anything is written. loadCoin reads the editable columns back into a
 * StoredCoin and tells a failed read apart from a missing row.
 */
#include "editor/CoinEditing.h"

#include "app/CoinColumns.h"
#include "app/Errors.h"
#include "app/Module1.h"
#include "editor/CoinEntry.h"
#include "editor/CoinPictures.h"

namespace {

using namespace CoinColumns;

void report(const CoinEditing::Progress &progress, int value)
{
    // An empty std::function means no progress is wanted; calling it would throw
    // std::bad_function_call.
    if (progress)
        progress(value);
}

QString thumbnailTextOf(const QImage &thumbnail)
{
    const QString text = CoinPictures::thumbnailText(thumbnail);
    // An empty text means the thumbnail was null or the JPEG write failed; storing it would leave
    // the flag "1" with no picture.
    if (text.isEmpty())
        throw PlatformError(QStringLiteral("The thumbnail could not be made."), QStringLiteral("CoinEditing"));
    return text;
}

// The columns of one side with a picture: thumbnail, flag, the file's bytes.
void addSide(FieldValues &values, const PictureSide &side, const QString &thumbColumn, const QString &flagColumn,
             const QString &bigColumn, const CoinEditing::Progress &progress, int firstStep)
{
    values << qMakePair(thumbColumn, QVariant(thumbnailTextOf(side.thumbnail)));
    values << qMakePair(flagColumn, QVariant(QStringLiteral("1")));
    // Steps run from firstStep: a front side with a file reports 2, 3 and 4, and one without a
    // file reports only 2. A back side reports 5, 6 and 7.
    report(progress, firstStep);
    if (side.hasFile) {
        report(progress, firstStep + 1);
        values << qMakePair(bigColumn, QVariant(CoinPictures::pictureText(side.fileBytes)));
        report(progress, firstStep + 2);
    }
}

} // namespace

namespace CoinEditing {

FieldValues addValues(const CoinInput &input, const QString &rowId, const Progress &progress)
{
    report(progress, 1);
    FieldValues values;
    values << qMakePair(RowID, QVariant(rowId));
    // The category number is row + 1: row 0 is stored as "1".
    values << qMakePair(CatIndex, QVariant(QString::number(input.categoryRow + 1)));
    values << qMakePair(Year, QVariant(input.year));
    values << qMakePair(Mint, QVariant(input.mint));
    values << qMakePair(Quantity, QVariant(input.quantity));
    values << qMakePair(Grade, QVariant(input.grade));
    // Every "$" and "," is removed: "$1,200.50" is stored as "1200.50".
    values << qMakePair(Cost, QVariant(CoinEntry::MoneyText(input.cost)));
    values << qMakePair(Comments, QVariant(input.comments));
    values << qMakePair(EstValue, QVariant(CoinEntry::MoneyText(input.value)));
    values << qMakePair(rowColor, QVariant(CoinEntry::RowColorText(input.rowColor)));
    // A side without a picture gets only its flag "0", with no thumbnail or big-picture column.
    if (input.front.has)
        addSide(values, input.front, PhotoFrontvc, PhotoFront, pBigFront, progress, 2);
    else
        values << qMakePair(PhotoFront, QVariant(QStringLiteral("0")));
    if (input.back.has)
        addSide(values, input.back, PhotoBackvc, PhotoBack, pBigBack, progress, 5);
    else
        values << qMakePair(PhotoBack, QVariant(QStringLiteral("0")));
    return values;
}

FieldValues editValues(const CoinInput &input, bool categoryChanged, const Progress &progress)
{
    report(progress, 1);
    FieldValues values;
    // Left out when unchanged, so the stored CatIndex is kept as it is.
    if (categoryChanged)
        values << qMakePair(CatIndex, QVariant(QString::number(input.categoryRow + 1)));
    values << qMakePair(Year, QVariant(input.year));
    values << qMakePair(Quantity, QVariant(input.quantity));
    values << qMakePair(Mint, QVariant(input.mint));
    values << qMakePair(Grade, QVariant(input.grade));
    const QString cost = CoinEntry::MoneyText(input.cost);
    // A cost that is blank once its signs are gone is left out and the stored Cost stays: "$"
    // alone gives "" and writes nothing.
    if (!cost.trimmed().isEmpty())
        values << qMakePair(Cost, QVariant(cost));
    values << qMakePair(Comments, QVariant(input.comments));
    const QString value = CoinEntry::MoneyText(input.value);
    if (!value.trimmed().isEmpty())
        values << qMakePair(EstValue, QVariant(value));
    // A removed picture only clears the flag; its texts stay in the row.
    if (!input.front.has)
        values << qMakePair(PhotoFront, QVariant(QStringLiteral("0")));
    else if (input.front.changed)
        addSide(values, input.front, PhotoFrontvc, PhotoFront, pBigFront, progress, 2);
    if (!input.back.has)
        values << qMakePair(PhotoBack, QVariant(QStringLiteral("0")));
    else if (input.back.changed)
        addSide(values, input.back, PhotoBackvc, PhotoBack, pBigBack, progress, 5);
    // The row colour is always written, unlike Cost and Value.
    values << qMakePair(rowColor, QVariant(CoinEntry::RowColorText(input.rowColor)));
    return values;
}

StoreResult addCoin(CoinDatabase &db, const CoinInput &input, QString *rowId, const Progress &progress)
{
    // The id is made first because it is also the RowID column's value.
    const QString id = Module1::CreateRowUID();
    const FieldValues values = addValues(input, id, progress);
    // Step 8 comes before the write and step 9 only after a successful one, so a failed store
    // stops the progress at 8.
    report(progress, 8);
    CoinStore store(db);
    const StoreResult result = store.insert(CoinTables::Coins, values);
    if (result.ok) {
        report(progress, 9);
        // rowId is set only after a successful insert and may be null when the caller does not
        // need it.
        if (rowId)
            *rowId = id;
    }
    return result;
}

StoreResult editCoin(CoinDatabase &db, const QString &rowId, const CoinInput &input, bool categoryChanged,
                     const Progress &progress)
{
    const FieldValues values = editValues(input, categoryChanged, progress);
    report(progress, 8);
    CoinStore store(db);
    const StoreResult result = store.update(CoinTables::Coins, rowId, values);
    if (result.ok)
        report(progress, 9);
    return result;
}

LoadStatus loadCoin(CoinDatabase &db, const QString &rowId, StoredCoin *coin, QString *message)
{
    // The order of these columns fixes the indices read below: 0 is CatIndex and 12 is rowColor.
    const QStringList columns{CatIndex, Year,       Mint,      Quantity,     Grade,       Cost,    Comments,
                              EstValue, PhotoFront, PhotoBack, PhotoFrontvc, PhotoBackvc, rowColor};
    auto rs = CoinStore(db).readRow(CoinTables::Coins, rowId, columns);
    // A null result means the read itself failed; an empty one (eof) means no row has that RowID.
    if (!rs) {
        if (message)
            *message = CoinStore::readFailureMessage(db);
        return LoadStatus::Failed;
    }
    if (rs->eof())
        return LoadStatus::Missing;
    coin->catIndex = rs->field(0);
    coin->year = rs->field(1);
    coin->mint = rs->field(2);
    coin->quantity = rs->field(3);
    coin->grade = rs->field(4);
    coin->cost = rs->field(5);
    coin->comments = rs->field(6);
    coin->estValue = rs->field(7);
    coin->photoFront = rs->field(8);
    coin->photoBack = rs->field(9);
    // Thumbnails are read by column name as bytes rather than as text by index.
    coin->photoFrontvc = rs->fieldBytes(PhotoFrontvc);
    coin->photoBackvc = rs->fieldBytes(PhotoBackvc);
    coin->rowColor = rs->field(12);
    return LoadStatus::Found;
}

} // namespace CoinEditing
