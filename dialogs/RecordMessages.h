#pragma once
// How the wish-list and search dialogs answer a record they cannot load or
// save: the same messages, shown through Module1::ShowMessageBox, and the
// database's refusal of a save in the plain message box. Each returns true
// when there is nothing to show and the dialog goes on.
#include "app/CoinStore.h"
#include "app/Module1.h"

#include <QString>

namespace RecordMessages {

// A record loaded for editing (a WishListLoad or a SearchLoad): a row that
// is gone shows the dialog's not-found message, a failed read that message
// with the file and the cause on the next line, both as a stop.
template <typename Load>
bool loaded(const Load &load, const QString &notFoundMessage)
{
    if (load.outcome == Load::NotFound) {
        Module1::ShowMessageBox(notFoundMessage, MessageIcon::Stop);
        return false;
    }
    if (load.outcome == Load::Failed) {
        Module1::ShowMessageBox(notFoundMessage + QLatin1Char('\n') + load.message, MessageIcon::Stop);
        return false;
    }
    return true;
}

// The note of a failed check ("" when the values may be saved).
bool passed(const QString &problem);

// A store's add or edit: a row to change that is gone shows the dialog's
// not-found message as a stop, any other failure the database's own text in
// the plain box.
bool stored(const StoreResult &result, const QString &notFoundMessage);

} // namespace RecordMessages
