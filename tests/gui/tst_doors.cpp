// The doors that read stored values before a window shows them (the
// editors of the three lists, a double-click, Move to Collection, the
// picture viewer, the preferences, the search editor's "+"), each with
// another program holding the database: an exclusive lock or a damaged page
// open nothing and say so once, naming the file; a write lock (reads still
// allowed) opens the window with the stored values, and its save waits for
// its budget, then says that nothing was changed. No case changes a row.
#include "app/CoinColumns.h"
#include "app/CoinStore.h"
#include "app/Module1.h"
#include "dialogs/frmAddCoinWishList.h"
#include "dialogs/frmAddSearch.h"
#include "dialogs/frmSearchPlus.h"
#include "editor/CoinPictures.h"
#include "editor/frmAddCoin.h"
#include "editor/frmBigShow.h"
#include "editor/PictureReads.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/Window1.h"
#include "preferences/frmPrefs.h"
#include "ShellTestHelpers.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

const QString CoinKey = QStringLiteral("coin-1850");

enum class Hold {
    Exclusive, // BEGIN EXCLUSIVE on another connection: nothing can be read
    Damaged,   // a page of the door's table overwritten: the read fails as corrupt
    WriteLock, // BEGIN IMMEDIATE and an insert on another connection: reads still allowed
};

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Every row of the four tables a door reads, every column, as text.
QStringList storedRows(const QString &file)
{
    CoinDatabase db(file);
    if (!db.connect())
        return {QStringLiteral("<cannot open>")};
    QStringList rows;
    for (const QString &table : {QStringLiteral("Coins"), QStringLiteral("WishList"), QStringLiteral("SearchStats"),
                                 QStringLiteral("Groupings")}) {
        auto rs = db.select(QStringLiteral("SELECT * FROM %1 ORDER BY _rowid_").arg(table));
        if (!rs)
            return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
        for (; !rs->eof(); rs->moveNext()) {
            QStringList fields{table};
            for (int i = 0; i < rs->fieldCount(); ++i)
                fields << rs->field(i);
            rows << fields.join(QLatin1Char('|'));
        }
        if (!db.finishRead(*rs))
            return {QStringLiteral("<failed: %1>").arg(db.errorMessage())};
    }
    return rows;
}

// Overwrites the first page of the table (its root, where the test's few
// rows lie) with zeros.
void damageTable(const QString &file, const QString &table)
{
    qint64 root = 0;
    {
        CoinDatabase db(file);
        if (!db.connect())
            throw std::runtime_error("cannot open test database");
        const QStringList roots = TestDatabases::column(
            db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?"), {table});
        root = roots.value(0).toLongLong();
    }
    TestDatabases::damagePage(file, root, '\0');
}

// Records the name of every dialog that is shown; with `close`, closes it
// again at once, so a door that should open nothing cannot hang the test.
class ShownDialogs : public QObject {
public:
    explicit ShownDialogs(bool close) : m_close(close) { qApp->installEventFilter(this); }
    ~ShownDialogs() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (event->type() == QEvent::Show && dialog) {
            names << dialog->objectName();
            if (m_close)
                QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        }
        return false;
    }

private:
    bool m_close;
};

template <typename T>
T *child(QDialog *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

} // namespace

class TestDoors : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void doorUnderAnotherProgram_data();
    void doorUnderAnotherProgram();
    void viewedPictureIsReadWithTheViewerOpen();

private:
    // Opens the door: Edit Row, a double-click, Move to Collection, a
    // picture, the preferences, or Edit Row of a search and then its "+".
    void openDoor(Window1 *w, const QString &door);
    // What the dialog opened under a write lock shows, and its save.
    void checkAndSave(QDialog *d, const QString &door, const QString &expected);
    QObject *m_guard = nullptr;
};

void TestDoors::init()
{
    setUpWindowTest();
    m_guard = new QObject(this);
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    QVERIFY(
        db.insertRecord(QStringLiteral("Coins"), {{CoinColumns::RowID, CoinKey},
                                                  {CoinColumns::CatIndex, 2},
                                                  {CoinColumns::Year, QStringLiteral("1850")},
                                                  {CoinColumns::Mint, QStringLiteral("O")},
                                                  {CoinColumns::Quantity, 1},
                                                  {CoinColumns::Grade, QStringLiteral("VF")},
                                                  {CoinColumns::PhotoFront, QStringLiteral("1")},
                                                  {CoinColumns::pBigFront, CoinPictures::pictureText(pngOf(40, 30))},
                                                  {CoinColumns::PhotoBack, QStringLiteral("1")},
                                                  {CoinColumns::pBigBack, CoinPictures::pictureText(pngOf(30, 20))}}));
    QVERIFY(db.insertRecord(QStringLiteral("WishList"), {{CoinColumns::RowID, QStringLiteral("wish")},
                                                         {CoinColumns::CatIndex, 5},
                                                         {CoinColumns::Year, QStringLiteral("1916")},
                                                         {CoinColumns::Mint, QStringLiteral("S")},
                                                         {CoinColumns::Comments, QStringLiteral("want")}}));
    QVERIFY(db.insertRecord(QStringLiteral("SearchStats"), {{CoinColumns::RowID, QStringLiteral("search")},
                                                            {CoinColumns::Description, QStringLiteral("Roll")},
                                                            {CoinColumns::Searched, QStringLiteral("40")},
                                                            {CoinColumns::Found, QStringLiteral("1")},
                                                            {CoinColumns::CoinType, 3}}));
    QVERIFY(db.execute(QStringLiteral("DELETE FROM Groupings")));
    QVERIFY(db.insertRecord(QStringLiteral("Groupings"), {{CoinColumns::grpName, QStringLiteral("Gold")},
                                                          {CoinColumns::grpCats, QStringLiteral("4\u00BB")}}));
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
}

void TestDoors::cleanup()
{
    delete m_guard;
    m_guard = nullptr;
    frmBigShow::destroyInstance();
    tearDownWindowTest();
}

void TestDoors::doorUnderAnotherProgram_data()
{
    QTest::addColumn<QString>("door");
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("table");  // the table the door reads
    QTest::addColumn<QString>("lead");   // the door's own message before the cause ("" none)
    QTest::addColumn<QString>("dialog"); // the window it opens
    QTest::addColumn<QString>("shown");  // a stored value that window shows
    QTest::addColumn<int>("hold");
    struct Door {
        const char *name;
        int view;
        const char *table, *lead, *dialog, *shown;
    };
    // clang-format off
    const Door doors[] = {
        {"collection Edit Row", 1, "Coins", "Error finding coin to edit.", "frmAddCoin", "1850"},
        {"collection double-click", 1, "Coins", "Error finding coin to edit.", "frmAddCoin", "1850"},
        {"wish list Edit Row", 2, "WishList", "Error finding coin to edit.", "frmAddCoinWishList", "1916"},
        {"wish list double-click", 2, "WishList", "Error finding coin to edit.", "frmAddCoinWishList", "1916"},
        {"search Edit Row", 3, "SearchStats", "Error finding search to edit.", "frmAddSearch", "Roll"},
        {"search Edit Row, then +", 3, "SearchStats", "Error finding search to edit.", "frmAddSearch", "Roll"},
        {"Move to Collection", 2, "WishList", "Error finding coin to move.", "frmAddCoin", "1916"},
        {"View Front Picture", 1, "Coins", "Error finding picture.", "frmBigShow", "40x30"},
        {"View Back Picture", 1, "Coins", "Error finding picture.", "frmBigShow", "30x20"},
        {"Preferences", 1, "Groupings", "", "frmPrefs", "Gold"},
    };
    const std::pair<Hold, const char *> holds[] = {
        {Hold::Exclusive, "exclusive lock"}, {Hold::Damaged, "damaged page"}, {Hold::WriteLock, "write lock"}};
    // clang-format on
    for (const Door &d : doors)
        for (const auto &[hold, holdName] : holds)
            QTest::addRow("%s, %s", d.name, holdName)
                << QString::fromLatin1(d.name) << d.view << QString::fromLatin1(d.table) << QString::fromLatin1(d.lead)
                << QString::fromLatin1(d.dialog) << QString::fromLatin1(d.shown) << int(hold);
}

void TestDoors::openDoor(Window1 *w, const QString &door)
{
    w->ListBox1->SetListIndex(0);
    if (door.endsWith(QLatin1String("double-click"))) {
        w->ListBox1_DoubleClick();
    } else if (door.contains(QLatin1String("Edit Row"))) {
        w->ListBox1_ContextualMenuAction(QStringLiteral("Edit Row"));
        // The editor opens from the event loop, once the menu has closed.
        QTRY_VERIFY(!w->Timer3->isActive());
    } else if (door == QLatin1String("Preferences")) {
        w->invokeMenuHandler(QStringLiteral("mnuPrefs"));
    } else {
        w->ListBox1_ContextualMenuAction(door);
    }
}

void TestDoors::checkAndSave(QDialog *d, const QString &door, const QString &expected)
{
    const QString name = d->objectName();
    if (name == QLatin1String("frmBigShow")) {
        auto *viewer = qobject_cast<frmBigShow *>(d);
        QVERIFY(viewer);
        QTRY_VERIFY(!viewer->reading()); // read on a thread of its own
        QCOMPARE(QStringLiteral("%1x%2").arg(viewer->myPicture.width()).arg(viewer->myPicture.height()), expected);
        d->reject(); // the viewer stores nothing
        return;
    }
    if (name == QLatin1String("frmPrefs")) {
        QCOMPARE(TestWidgets::rowsOf(child<QComboBox>(d, "PopupMenu1")), QStringList{expected});
        child<QLineEdit>(d, "EditField2")->setText(QStringLiteral("Silver"));
        TestWidgets::clickButton(d, "PushButton7");
    } else {
        QCOMPARE(child<QLineEdit>(d, "EditField1")->text(), expected);
    }
    QLineEdit *typed = nullptr;
    if (name == QLatin1String("frmAddCoin"))
        typed = child<QLineEdit>(d, "EditField4"); // grade
    else if (name == QLatin1String("frmAddCoinWishList"))
        typed = child<QLineEdit>(d, "EditField2"); // mint
    else if (name == QLatin1String("frmAddSearch"))
        typed = child<QLineEdit>(d, "EditField2"); // searched
    if (typed)
        typed->setText(QStringLiteral("AU7"));
    if (door.endsWith(QLatin1String("+"))) {
        // The coin addition works on the found count shown: 1 + 2.
        ShellTest::onNextModal(
            m_guard,
            [](QDialog *plus) {
                child<QLineEdit>(plus, "EditField1")->setText(QStringLiteral("2"));
                TestWidgets::clickButton(plus, "PushButton2");
            },
            QStringLiteral("frmSearchPlus"));
        TestWidgets::clickButton(d, "PushButton3");
        QCOMPARE(child<QLineEdit>(d, "EditField3")->text(), QStringLiteral("3"));
    }
    // The save waits for the other program's lock for its whole budget,
    // then says that nothing was changed; the dialog stays with the input.
    m_prompts->expectMessage(CoinStore::inUseMessage(m_db));
    TestWidgets::clickButton(d, "PushButton1");
    QCOMPARE(Module1::CoinDB->changeLockWaited(), CoinDatabase::ChangeLockWaitMs);
    QVERIFY(d->isVisible());
    if (typed)
        QCOMPARE(typed->text(), QStringLiteral("AU7"));
    if (name == QLatin1String("frmPrefs"))
        QCOMPARE(TestWidgets::rowsOf(child<QComboBox>(d, "PopupMenu1")), (QStringList{expected, "Silver"}));
    if (name == QLatin1String("frmAddCoin"))
        TestWidgets::clickButton(d, "PushButton2"); // Close, or Cancel of a move
    else
        d->reject();
}

void TestDoors::doorUnderAnotherProgram()
{
    QFETCH(QString, door);
    QFETCH(int, view);
    QFETCH(QString, table);
    QFETCH(QString, lead);
    QFETCH(QString, dialog);
    QFETCH(QString, shown);
    QFETCH(int, hold);

    Window1 *w = openMainWindow(view);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    const QStringList before = storedRows(m_db);
    QVERIFY(before.size() == 4 && !before.first().startsWith(QLatin1Char('<')));

    const QString file = QDir::toNativeSeparators(m_db);
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    QString cause;
    QByteArray damagedBytes;
    switch (Hold(hold)) {
    case Hold::Exclusive:
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
        cause = QStringLiteral("The coin database \"%1\" is in use by another program. Nothing was opened; try again "
                               "when it is free.")
                    .arg(file);
        break;
    case Hold::Damaged:
        other.close();
        damageTable(m_db, table);
        damagedBytes = TestFiles::readBytes(m_db);
        cause = QStringLiteral("The coin database \"%1\" is damaged: database disk image is malformed.").arg(file);
        break;
    case Hold::WriteLock:
        QVERIFY(other.execute(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.execute(table == QLatin1String("Groupings")
                                  ? QStringLiteral("INSERT INTO Groupings (grpName, grpCats) VALUES (?, '')")
                                  : QStringLiteral("INSERT INTO %1 (RowID) VALUES (?)").arg(table),
                              {QStringLiteral("written by another program")}));
        break;
    }

    ShownDialogs shownDialogs(Hold(hold) != Hold::WriteLock);
    QString opened;
    if (door == QLatin1String("Move to Collection"))
        m_prompts->answerConfirm(ConfirmResult::Action); // the move is confirmed before the entry is read
    if (Hold(hold) == Hold::WriteLock) {
        ShellTest::onNextModal(
            m_guard,
            [&](QDialog *d) {
                opened = d->objectName();
                checkAndSave(d, door, shown);
                if (d->isVisible())
                    d->reject(); // a failed check leaves no dialog open
            },
            dialog);
    } else {
        m_prompts->expectMessage(cause);
    }
    openDoor(w, door);

    if (Hold(hold) == Hold::WriteLock) {
        QCOMPARE(opened, dialog);
        // The save's message alone (the viewer has no save).
        QStringList said;
        if (dialog == QLatin1String("frmAddCoin"))
            said << QStringLiteral("Error adding or editing coin - %1\n").arg(door == "Move to Collection" ? 3 : 4) +
                        CoinStore::inUseMessage(m_db);
        else if (dialog != QLatin1String("frmBigShow"))
            said << CoinStore::inUseMessage(m_db);
        QCOMPARE(m_prompts->messages(), said);
        QVERIFY(other.rollback());
    } else {
        // Nothing opened; one message: the door's own, then the file and the cause.
        QCOMPARE(shownDialogs.names, QStringList());
        QCOMPARE(m_prompts->messages(), QStringList{lead.isEmpty() ? cause : lead + QLatin1Char('\n') + cause});
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
        QVERIFY(!frmAddCoin::exists() && !frmAddCoinWishList::exists() && !frmAddSearch::exists() &&
                !frmPrefs::exists());
        QVERIFY(!frmBigShow::exists() || !frmBigShow::instance()->isVisible());
        QCOMPARE(Module1::gViewType, view);
        QVERIFY(w->ListBox1->isEnabled());
        if (Hold(hold) == Hold::Exclusive)
            QVERIFY(other.rollback());
    }
    QVERIFY(!Module1::CoinDB->inTransaction());
    if (Hold(hold) == Hold::Damaged)
        QCOMPARE(TestFiles::readBytes(m_db), damagedBytes);
    else
        QCOMPARE(storedRows(m_db), before);
}

// View Front Picture reads on the main thread only whether the coin has a
// picture: the picture's text, which may take hundreds of megabytes, is read
// from the database with the viewer open, on the read's own thread and
// connection. Here the read is held at its start while another program
// stores a new picture: the viewer shows the new one.
void TestDoors::viewedPictureIsReadWithTheViewerOpen()
{
    Window1 *w = openMainWindow(1);
    QCOMPARE(w->ListBox1->ListCount(), 1);
    PictureReads::Testing::closeGate();
    QSize seen;
    ShellTest::onNextModal(
        m_guard,
        [&](QDialog *d) {
            auto *viewer = qobject_cast<frmBigShow *>(d);
            QVERIFY(viewer);
            QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
            QVERIFY(viewer->isVisible() && viewer->reading());
            {
                CoinDatabase other(m_db);
                QVERIFY(other.connect());
                QVERIFY(other.execute(QStringLiteral("UPDATE Coins SET pBigFront = ? WHERE RowID = ?"),
                                      {CoinPictures::pictureText(pngOf(50, 20)), CoinKey}));
            }
            PictureReads::Testing::openGate();
            QTRY_VERIFY(!viewer->reading());
            seen = viewer->myPicture.size();
            d->reject();
        },
        QStringLiteral("frmBigShow"));
    openDoor(w, QStringLiteral("View Front Picture"));
    QCOMPARE(seen, QSize(50, 20));
    QVERIFY(m_prompts->messages().isEmpty());
}

QTEST_MAIN(TestDoors)
#include "tst_doors.moc"
