/*
 * Keeps a dialog whose load failed from appearing: exec rejects at once, and setVisible hides.
 */
#include "toolkit/LoadedDialog.h"

int LoadedDialog::exec()
{
    if (m_loadFailed) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void LoadedDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible && !m_loadFailed);
}
