/*
 * Turns a check's note or a store's result into a message box, and returns true only when nothing
 * had to be shown.
 */
#include "dialogs/RecordMessages.h"

#include "app/Prompts.h"

bool RecordMessages::passed(const QString &problem)
{
    if (problem.isEmpty())
        return true;
    // This is shown with the note icon, unlike the stop icon of a failed save.
    Module1::ShowMessageBox(problem, MessageIcon::Note);
    return false;
}

bool RecordMessages::stored(const StoreResult &result, const QString &notFoundMessage)
{
    if (result.ok)
        return true;
    if (result.notFound)
        Module1::ShowMessageBox(notFoundMessage, MessageIcon::Stop);
    else // the database's own text, in the plain box
        Prompts::instance().plainMessageBox(result.message);
    return false;
}
