#include "dialogs/RecordMessages.h"

bool RecordMessages::passed(const QString &problem)
{
    if (problem.isEmpty())
        return true;
    Module1::ShowMessageBox(problem, MessageIcon::Note);
    return false;
}

bool RecordMessages::stored(const StoreResult &result, const QString &notFoundMessage)
{
    if (result.ok)
        return true;
    Module1::ShowMessageBox(result.notFound ? notFoundMessage : result.message, MessageIcon::Stop);
    return false;
}
