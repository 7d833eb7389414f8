/*
 * Runs the database chooser: create a new coin database, locate an existing one, or quit. Create
 * asks for a name, adds the database extension, makes and connects the file through the shared
 * Module1::CoinDB, then builds its tables. Locate puts a new Module1::CoinDB in place and runs
 * Startup's read-only check before connecting and upgrading. Both store the absolute path in the
 * settings only after success and then accept; each failure once a file is chosen shows a message
 * and leaves the dialog open.
 */
#include "app/frmCreateDB.h"

#include "app/App.h"
#include "app/CoinSchema.h"
#include "app/Errors.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/PictureCanvas.h"
#include "app/ProjectPictures.h"
#include "app/Prompts.h"
#include "app/Startup.h"
#include "toolkit/TextFit.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {
// The save dialog asked about the name as typed; the name with its extension
// added may be another existing file, replaced only when the user says so.
bool confirmReplace(const QString &file)
{
    ConfirmRequest request;
    request.icon = MessageIcon::Caution;
    request.message =
        QStringLiteral("\"%1\" already exists. Do you want to replace it?").arg(QFileInfo(file).fileName());
    request.explanation = QStringLiteral("Replacing it deletes the coin database now in \"%1\".")
                              .arg(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    request.actionText = QStringLiteral("Replace");
    request.cancelText = QStringLiteral("Cancel");
    return Prompts::instance().confirm(request) == ConfirmResult::Action;
}

QString creationErrorKind(const std::exception &e)
{
    // An exception whose kind has no name is reported as Unknown, so the message never has a gap.
    const QString kind = errorKindName(e);
    return kind.isEmpty() ? QStringLiteral("Unknown") : kind;
}
} // namespace

frmCreateDB::frmCreateDB(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCreateDB"));
    setWindowTitle(QStringLiteral("Create New Coin Database"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(562, 200);
    setModal(true);

    Canvas1 = new PictureCanvas(ProjectPictures::aboutpic(), this);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setGeometry(20, 14, 128, 128);

    StaticText1 = new QLabel(QStringLiteral("Tallomint"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->setGeometry(180, 14, 362, 37);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(30);
    StaticText1->setFont(titleFont);

    PushButton1 = new QPushButton(QStringLiteral("Create Coin Database"), this);
    PushButton1->setObjectName(QStringLiteral("PushButton1"));
    PushButton1->setGeometry(363, 160, 179, 22);
    PushButton1->setAutoDefault(false);

    PushButton2 = new QPushButton(QStringLiteral("Quit"), this);
    PushButton2->setObjectName(QStringLiteral("PushButton2"));
    PushButton2->setGeometry(20, 160, 80, 22);
    PushButton2->setAutoDefault(false);

    StaticText2 = new QLabel(QStringLiteral("Please create a new coin database. \r"), this);
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    StaticText2->setGeometry(180, 90, 362, 20);
    StaticText2->setWordWrap(true);
    QFont bold = StaticText2->font();
    bold.setPixelSize(12);
    bold.setBold(true);
    StaticText2->setFont(bold);

    PushButton3 = new QPushButton(QStringLiteral("Locate Existing Coin Database"), this);
    PushButton3->setObjectName(QStringLiteral("PushButton3"));
    PushButton3->setGeometry(118, 160, 220, 22);
    PushButton3->setAutoDefault(false);

    connect(PushButton1, &QPushButton::clicked, this, &frmCreateDB::PushButton1_Action);
    connect(PushButton2, &QPushButton::clicked, this, &frmCreateDB::PushButton2_Action);
    connect(PushButton3, &QPushButton::clicked, this, &frmCreateDB::PushButton3_Action);
    TextFit::fit(this);
}

void frmCreateDB::PushButton1_Action()
{
    try {
        const QString typed =
            Prompts::instance().saveFile(QStringLiteral("My Coin Database.rdb2"), FileTypes::RDB()->displayName);
        if (typed.isEmpty()) {
            Module1::ShowMessageBox(QStringLiteral("The software is not able to run without a database."),
                                    MessageIcon::Stop);
            return;
        }
        // A coin database is known by its extension (to Locate and to the desktop).
        const QString file = FileTypes::RDB()->withExtension(typed);
        // Asked only when adding the extension changed the name, since the save dialog confirmed
        // only the name as typed.
        if (file != typed && QFileInfo::exists(file) && !confirmReplace(file))
            return;
        // On a first start there may be no database object yet; it is made here and given its file
        // below.
        if (!Module1::CoinDB)
            Module1::CoinDB = std::make_unique<CoinDatabase>();
        // The previous database, if any, is let go before the new file is made.
        Module1::CoinDB->close();
        Module1::CoinDB->setDatabaseFile(file);
        // Each failure returns before the settings change, so the stored path is left as it was.
        if (!Module1::CoinDB->createDatabaseFile()) {
            Module1::ShowMessageBox(QStringLiteral("Unable to create new coin database."), MessageIcon::Stop);
            return;
        }
        if (!Module1::CoinDB->connect()) {
            Module1::ShowMessageBox(QStringLiteral("Unable to connect to new coin database."), MessageIcon::Stop);
            return;
        }
        // The path is kept only once the new database has its tables.
        if (!CreateNewDBTables())
            return;
        // Without settings the new database is still used, but its path is not kept for the next
        // start.
        if (Module1::myINI)
            Module1::myINI->SetPreference(SettingsKeys::DatabasePath, QFileInfo(file).absoluteFilePath());
        accept();
    } catch (const std::exception &e) {
        Module1::ShowMessageBox(QStringLiteral("Error: ") + creationErrorKind(e) +
                                    QStringLiteral(" while creating the database."),
                                MessageIcon::Stop);
    }
}

bool frmCreateDB::CreateNewDBTables()
{
    try {
        // requireCoinDB is given the caller's name along with the request for the shared database.
        CoinSchema::CreateNewDatabaseTables(Module1::requireCoinDB(QStringLiteral("CreateNewDBTables")));
        return true;
    } catch (const std::exception &e) {
        Module1::ShowMessageBox(QStringLiteral("Error: ") + creationErrorKind(e) +
                                    QStringLiteral(" while creating tables."),
                                MessageIcon::Stop);
        return false;
    }
}

void frmCreateDB::PushButton2_Action()
{
    // m_quit is set so the caller can tell Quit apart through quitChosen; done is called directly
    // because reject is overridden to do nothing.
    m_quit = true;
    App::quitApplication(0);
    done(QDialog::Rejected);
}

void frmCreateDB::PushButton3_Action()
{
    const QString file = Prompts::instance().openFile(FileTypes::RDB()->displayName);
    if (file.isEmpty())
        return;
    // The shared database is replaced with one for the chosen file before any check, so
    // connectDatabase below works on the shared object.
    Module1::CoinDB = std::make_unique<CoinDatabase>(file);
    // Looked at read-only first: a file that is no coin database is never
    // written to, and one that cannot be written is refused here rather
    // than at every later start.
    Startup::DatabaseCheck check = Startup::checkDatabase(file);
    // ReadOnly shows only the locked-disk text, without the connect-failure heading.
    if (check.problem == Startup::DatabaseProblem::ReadOnly) {
        Module1::ShowMessageBox(check.message, MessageIcon::Stop);
        return;
    }
    // Only a passed check goes on to connect and upgrade; a failed check keeps its own message.
    if (check.problem == Startup::DatabaseProblem::None)
        check = Startup::connectDatabase(*Module1::CoinDB);
    if (check.problem != Startup::DatabaseProblem::None) {
        // The message opens with the connect-failure heading and then gives the cause from the
        // check, or else from the connection's own error.
        Module1::ShowMessageBox(Startup::connectFailureMessage(file, check, *Module1::CoinDB), MessageIcon::Stop);
        return;
    }
    if (Module1::myINI)
        Module1::myINI->SetPreference(SettingsKeys::DatabasePath, QFileInfo(file).absoluteFilePath());
    accept();
}
