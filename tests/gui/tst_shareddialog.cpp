// The shared instance of a dialog class: made once and opened, forgotten
// however it is deleted, not kept when its opening throws, deleted when its
// modal run ends, and placed over the main window or over its own choice.
#include "app/Errors.h"
#include "app/Module1.h"
#include "mainwindow/Window1.h"
#include "ShellTestHelpers.h"
#include "toolkit/SharedDialog.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QPointer>
#include <QTest>

// A dialog that counts its openings and fails to open when told to.
class ProbeDialog : public QDialog, public SharedDialog<ProbeDialog> {
    Q_OBJECT
    friend class SharedDialog<ProbeDialog>;

public:
    static inline int openings = 0;
    static inline bool refuseToOpen = false;
    // What instance() gave while this dialog was opening.
    ProbeDialog *instanceWhileOpening = nullptr;

    void Event_Open()
    {
        ++openings;
        instanceWhileOpening = instance();
        if (refuseToOpen)
            throw NilObjectException(QStringLiteral("no database"), QStringLiteral("ProbeDialog.Event_Open"));
    }

private:
    explicit ProbeDialog(QWidget *parent) : QDialog(parent) {}
};

// A dialog that chooses its own parent.
class PlacedDialog : public QDialog, public SharedDialog<PlacedDialog> {
    Q_OBJECT
    friend class SharedDialog<PlacedDialog>;

public:
    static inline QPointer<QWidget> over;
    void Event_Open() {}

private:
    explicit PlacedDialog(QWidget *parent) : QDialog(parent) {}
    static QWidget *sharedParent() { return over; }
};

class TestSharedDialog : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void oneInstanceUntilDeleted();
    void openingThatThrowsKeepsNoDialog();
    void showModalDeletesTheDialogHoweverItEnds_data();
    void showModalDeletesTheDialogHoweverItEnds();
    void newDialogOpensOverTheMainWindowWhenThereIsOne_data();
    void newDialogOpensOverTheMainWindowWhenThereIsOne();
    void aClassMayChooseItsOwnParent();

private:
    std::unique_ptr<QObject> m_guard;
};

void TestSharedDialog::init()
{
    setUpWindowTest();
    m_guard = std::make_unique<QObject>();
    ProbeDialog::openings = 0;
    ProbeDialog::refuseToOpen = false;
}

void TestSharedDialog::cleanup()
{
    ProbeDialog::destroyInstance();
    PlacedDialog::destroyInstance();
    m_guard.reset();
    tearDownWindowTest();
}

void TestSharedDialog::oneInstanceUntilDeleted()
{
    QVERIFY(!ProbeDialog::exists());
    ProbeDialog::destroyInstance(); // nothing open: nothing happens
    ProbeDialog *first = ProbeDialog::instance();
    QVERIFY(ProbeDialog::exists());
    QCOMPARE(ProbeDialog::instance(), first);
    QCOMPARE(ProbeDialog::openings, 1);
    QCOMPARE(first->instanceWhileOpening, first); // no second dialog while the first opens

    delete first; // however it goes, it is forgotten
    QVERIFY(!ProbeDialog::exists());
    QVERIFY(ProbeDialog::instance());
    QCOMPARE(ProbeDialog::openings, 2);
    ProbeDialog::destroyInstance();
    QVERIFY(!ProbeDialog::exists());
}

void TestSharedDialog::openingThatThrowsKeepsNoDialog()
{
    ProbeDialog::refuseToOpen = true;
    QVERIFY_THROWS_EXCEPTION(NilObjectException, ProbeDialog::instance());
    QVERIFY(!ProbeDialog::exists());
    ProbeDialog::refuseToOpen = false;
    QVERIFY(ProbeDialog::instance()); // the next use makes a new one
    QCOMPARE(ProbeDialog::openings, 2);
}

void TestSharedDialog::showModalDeletesTheDialogHoweverItEnds_data()
{
    QTest::addColumn<int>("ending");
    // clang-format off
    QTest::newRow("accepted") << 0;
    QTest::newRow("rejected") << 1;
    QTest::newRow("deleted while shown") << 2;
    // clang-format on
}

void TestSharedDialog::showModalDeletesTheDialogHoweverItEnds()
{
    QFETCH(int, ending);
    const QPointer<ProbeDialog> dialog(ProbeDialog::instance());
    bool shown = false;
    ShellTest::onNextModal(m_guard.get(), [&](QDialog *d) {
        shown = d == dialog;
        if (ending == 0)
            d->accept();
        else if (ending == 1)
            d->reject();
        else
            d->deleteLater();
    });
    dialog->ShowModal();
    QVERIFY(shown);
    QVERIFY(dialog.isNull());
    QVERIFY(!ProbeDialog::exists());
}

void TestSharedDialog::newDialogOpensOverTheMainWindowWhenThereIsOne_data()
{
    QTest::addColumn<bool>("mainWindow");
    // clang-format off
    QTest::newRow("main window open") << true;
    QTest::newRow("no main window") << false;
    // clang-format on
}

void TestSharedDialog::newDialogOpensOverTheMainWindowWhenThereIsOne()
{
    QFETCH(bool, mainWindow);
    QWidget *expected = nullptr;
    if (mainWindow) {
        Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
        QVERIFY(Module1::CoinDB->connect());
        expected = openMainWindow(ViewType::Collection);
    }
    QCOMPARE(ProbeDialog::instance()->parentWidget(), expected);
}

void TestSharedDialog::aClassMayChooseItsOwnParent()
{
    {
        QWidget over;
        PlacedDialog::over = &over;
        QCOMPARE(PlacedDialog::instance()->parentWidget(), &over);
        QVERIFY(!ProbeDialog::exists()); // each class keeps its own instance
    }                                    // the parent takes the dialog with it
    QVERIFY(!PlacedDialog::exists());
}

QTEST_MAIN(TestSharedDialog)
#include "tst_shareddialog.moc"
