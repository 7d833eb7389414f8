#pragma once
#include <QDialog>

class QLabel;
class QPushButton;
class PictureCanvas;

// The database chooser: create a new coin database, locate one, or quit.
// It closes only once a database is connected.
class frmCreateDB : public QDialog {
    Q_OBJECT
public:
    explicit frmCreateDB(QWidget *parent = nullptr);

    void PushButton1_Action(); // Create Coin Database
    void PushButton2_Action(); // Quit
    void PushButton3_Action(); // Locate Existing Coin Database
    // Makes the five tables; false (after a message) when that failed.
    bool CreateNewDBTables();

    // True when the user chose Quit.
    bool quitChosen() const { return m_quit; }

    PictureCanvas *Canvas1;
    QLabel *StaticText1;
    QPushButton *PushButton1;
    QPushButton *PushButton2;
    QLabel *StaticText2;
    QPushButton *PushButton3;

public slots:
    // The chooser has no cancel: Escape and the window's close do nothing.
    void reject() override {}

private:
    bool m_quit = false;
};
