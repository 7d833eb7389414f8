#pragma once
// A dialog that shows stored values, read before it shows. When that read
// failed (another program's lock, a damaged file), the dialog never shows:
// exec() ends at once, rejected, and it stays hidden; and the dialogs that
// build on it save nothing while loadFailed() holds, so a form that holds
// no record never writes over the stored one.
#include <QDialog>

class LoadedDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Whether the stored values could not be read.
    bool loadFailed() const { return m_loadFailed; }
    int exec() override;
    void setVisible(bool visible) override;

protected:
    void setLoadFailed(bool failed) { m_loadFailed = failed; }

private:
    bool m_loadFailed = false;
};
