#pragma once
// One shared instance per dialog class. A dialog class T derives from
// QDialog first and SharedDialog<T> second:
//
//     class frmAddSearch : public QDialog, public SharedDialog<frmAddSearch> {
//         friend class SharedDialog<frmAddSearch>;
//         ...
//     private:
//         explicit frmAddSearch(QWidget *parent);
//     };
//
// instance() gives the open dialog, or makes one over T::sharedParent() and
// runs its Event_Open(); exists() tells whether one is open; deleting the
// dialog, however it happens, forgets it; ShowModal() shows it and deletes it
// when it closes, so it is made anew on its next use. A class may declare its
// own static sharedParent() to open over another window.
#include <QPointer>

class QWidget;

namespace SharedDialogs {
// The main window when there is one, else no parent.
QWidget *mainWindowOrNone();
// The main window tells who it is when it is made, and nullptr when it goes.
void setMainWindow(QWidget *window);
} // namespace SharedDialogs

template <typename T>
class SharedDialog {
public:
    // The open dialog, or a new one, opened for the state of that moment. A
    // dialog whose Event_Open throws is not kept; the exception goes on.
    static T *instance()
    {
        if (!s_open) {
            T *dialog = new T(T::sharedParent());
            s_open = dialog; // Event_Open may already ask for the instance
            try {
                dialog->Event_Open();
            } catch (...) {
                delete dialog; // a dialog that could not open is not kept
                throw;
            }
        }
        return openDialog();
    }

    static bool exists() { return s_open != nullptr; }

    // Closes and deletes the open dialog, if there is one.
    static void destroyInstance() { delete openDialog(); }

    // Shows the dialog modally; it is gone when this returns.
    void ShowModal()
    {
        QPointer<T> self(static_cast<T *>(this));
        self->exec();
        delete self.data(); // a closed dialog is made anew on its next use
    }

    SharedDialog(const SharedDialog &) = delete;
    SharedDialog &operator=(const SharedDialog &) = delete;

protected:
    SharedDialog() = default;
    // Runs before QDialog's own destructor (the base listed after it), so
    // nothing finds the dialog while its widgets are taken down.
    ~SharedDialog()
    {
        if (s_open == this)
            s_open = nullptr;
    }

    static QWidget *sharedParent() { return SharedDialogs::mainWindowOrNone(); }

    // The open dialog or nullptr, without making one.
    static T *openDialog() { return static_cast<T *>(s_open); }

private:
    // Kept as the base, so the destructor compares without converting a
    // pointer to a dialog that is half taken down.
    static inline SharedDialog *s_open = nullptr;
};
