// The coin editor driven through its widgets: its three modes, the fields
// and their typing rules, choosing, dropping and removing pictures, the
// checks, adding, editing and moving coins in a temporary database, the
// failures that keep it open, and the main list that follows.
#include "app/Categories.h"
#include "app/CoinColumns.h"
#include "app/ColorSwatch.h"
#include "app/FileTypes.h"
#include "app/Module1.h"
#include "app/ParallelWork.h"
#include "editor/CoinEntry.h"
#include "editor/CoinPictures.h"
#include "editor/frmAddCoin.h"
#include "editor/PictureBox.h"
#include "editor/PictureReads.h"
#include "mainwindow/ListBox1.h"
#include "mainwindow/MenuBar1.h"
#include "mainwindow/Thumbnails.h"
#include "mainwindow/Window1.h"
#include "NoRegularFile.h"
#include "PictureReadWaits.h"
#include "QtPoolUnwatched.h"
#include "ScriptedPrompts.h"
#include "ShellTestHelpers.h"
#include "TestDatabases.h"
#include "TestPictures.h"
#include "WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <sys/stat.h>

namespace C = CoinColumns;

// Each private slot runs as one test against a single frmAddCoin instance. WindowFixture supplies
// m_db, m_folders and m_prompts, the scripted answers to file, colour and message prompts. Slots
// ending in _data fill the rows their namesake runs once for each.
class TestCoinEditor : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensInEachMode_data();
    void opensInEachMode();
    void newAddEditorIsBlank();
    void framesHaveFourEdgesAtEveryRatio_data();
    void framesHaveFourEdgesAtEveryRatio();
    void requiredLabelsAreRed();
    void keyboardOrder();
    void dialogMenuBar();
    void keepValuesSetting_data();
    void keepValuesSetting();
    void checksKeepTheEditorOpen_data();
    void checksKeepTheEditorOpen();
    void addWithChosenAndDroppedPictures();
    void everyPictureKindAsItsRgbaCopy_data();
    void everyPictureKindAsItsRgbaCopy();
    void windowAnswersWhileAPictureIsRead_data();
    void windowAnswersWhileAPictureIsRead();
    void saveWaitsForThePictureRead_data();
    void saveWaitsForThePictureRead();
    void newerChoiceOvertakesARead_data();
    void newerChoiceOvertakesARead();
    void removeDuringAReadDropsIt();
    void closeDuringAReadWaitsForNothing_data();
    void closeDuringAReadWaitsForNothing();
    void tooLargePictureSaysItsSize_data();
    void tooLargePictureSaysItsSize();
    void damagedPictureSaysWhy_data();
    void damagedPictureSaysWhy();
    void readWithoutMemorySaysSo();
    void clearValuesOnAdd();
    void fileThatIsNoPicture_data();
    void fileThatIsNoPicture();
    void pipeDeviceOrHugeFileRefusedUnread_data();
    void pipeDeviceOrHugeFileRefusedUnread();
    void dropTakesTheFirstFile();
    void dropWithoutFileChangesNothing();
    void cancelledOpenDialogKeepsThePicture();
    void fileDeletedAfterChoosingStillStores();
    void contextualRemove();
    void rightClickNeverOpensTheFileDialog();
    void editLoadsTheCoin_data();
    void editLoadsTheCoin();
    void editSavesAndCloses();
    void editKeepsUntouchedMoney_data();
    void editKeepsUntouchedMoney();
    void editOfACoinDeletedMeanwhile();
    void editOfACoinThatIsGone();
    void unreadableStoredThumbnailIsKept();
    void storedRowColor_data();
    void storedRowColor();
    void refusedSaveKeepsEverything_data();
    void refusedSaveKeepsEverything();
    void moveStoresAndCloses();
    void moveCancelled_data();
    void moveCancelled();
    void upperCaseTyping();
    void pastedTextKeepsItsCase();
    void dollarSignWhileTyping_data();
    void dollarSignWhileTyping();
    void rowColourPicker();
    void categoryChangeCounted();
    void closingRefillsTheMainListAfterAnAdd();
    void editRefreshesTheRowAndItsThumbnails_data();
    void editRefreshesTheRowAndItsThumbnails();
    void addButtonOpensTheEditor();
    void secondOpeningStartsAfresh();

private:
    // Sets the globals the editor reads when it is made, then shows it; mode 1 adds, 2 edits, 3
    // moves.
    frmAddCoin *open(int mode, const QString &rowId = QString());
    QString pictureFile(const QString &name, const QImage &image, const char *format = "PNG");
    // Reads one column of one coin from the test database as text.
    QString field(const QString &rowId, const QString &column) const;
    // Counts every row in Coins, the coin that init stores included.
    int coinCount() const;
    // Sends a drag-enter and a drop carrying `urls` to a picture box.
    void drop(QWidget *box, const QList<QUrl> &urls);
    // A file of `bytes` in the test's folder; "" when it could not be written.
    QString bytesFile(const QString &name, const QByteArray &bytes);
    // Offers the file for the front, chosen or dropped, with a message
    // expected that holds `expected`, and waits until it has been read.
    void offerFront(frmAddCoin *e, const QString &path, bool dropped, const QString &expected);
    // Reads a key of the AddCoin group straight from the test folder's coin2.ini.
    QString setting(const QString &key) const;

    QString m_coin; // category 5, 1950, cost 12.5, both pictures, colour 0,128,255
    // Owner handed to ShellTest::onNextModal. It is made anew in init and deleted in cleanup,
    // before the editor goes.
    QObject *m_guard = nullptr;
    QtPoolUnwatched m_qtPool; // the windows are painted while pictures are read on threads
};

namespace {

// Fills the left w / 2 columns with `left` and the remaining w - w / 2 with `right`. For w = 5,
// columns 0–1 are left and 2–4 right. Tests read pixels on either side of the split, such as x =
// 10 and x = 30 in a 40-wide picture.
QImage halves(int w, int h, QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(left);
    QPainter(&image).fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

// Types a character the way a keyboard does, also one that QTest's key
// table does not know.
void typeChar(QWidget *w, QChar c)
{
    // Key code 0 carries only the text, so the widget sees the character and no named key. Both
    // events are sent at once through sendEvent, with no event loop between them.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

// The widget as shown, one pixel of the image for each of its pixels: on a
// screen of device pixel ratio r, the device pixel under the pixel's centre,
// ((x + 0.5) * r, (y + 0.5) * r). (At 1.25 or 1.5 the device pixel at the
// pixel's top left may belong to the pixel before it as much.)
QImage grabbed(QWidget *w)
{
    // Converting to RGB32 makes pixel() return plain opaque values that compare directly with
    // QColor::rgb().
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    // Sized in the widget's own pixels, whatever the device pixel ratio of the shot.
    QImage pixels(w->size(), QImage::Format_RGB32);
    // At ratio 1.5, pixel x = 1 samples device pixel int(1.5 * 1.5) = int(2.25) = 2. At ratio 1.0
    // each pixel samples itself, since int(x + 0.5) = x.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            pixels.setPixel(x, y, shot.pixel(int((x + 0.5) * ratio), int((y + 0.5) * ratio)));
    return pixels;
}

bool isWhite(QRgb c)
{
    // A margin of 10 on each channel lets a near-white pixel count as white, e.g. after blending
    // or colour conversion.
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}
bool isBlack(QRgb c)
{
    // Likewise, any channel below 10 still counts as black.
    return qRed(c) < 10 && qGreen(c) < 10 && qBlue(c) < 10;
}

} // namespace

void TestCoinEditor::initTestCase()
{
    // Runs once before all tests, not once per test.
    FileTypes::_Initialize();
}

void TestCoinEditor::init()
{
    // The fixture's window setup comes first, since m_db and m_folders are used just below.
    setUpWindowTest();
    m_guard = new QObject(this);
    // A connection of its own, used only to seed the coin. The editor works through
    // Module1::CoinDB, opened on the same file below.
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Category 5, year 1950, mint D and a comment holding apostrophes. The returned RowID is kept
    // in m_coin for the edit and move tests.
    m_coin = TestDatabases::addCoin(db, 5, QStringLiteral("1950"), QStringLiteral("D"), QStringLiteral("O'Hara's"));
    // Made from a 40×30 picture, red left and blue right. editLoadsTheCoin expects that size and
    // red at (5, 15).
    const QString thumb = CoinPictures::thumbnailText(halves(40, 30));
    // Sets the values the edit tests check. Cost 12.5 shows as "12.50", the empty EstValue must
    // stay empty, Quantity 2 and Grade VF fill their fields. Both pictures are marked present, and
    // the row colour loads as QColor(0, 128, 255).
    QVERIFY(db.execute(QStringLiteral("UPDATE Coins SET Cost = 12.5, EstValue = '', Quantity = 2, Grade = 'VF', "
                                      "PhotoFront = 1, PhotoBack = 1, PhotoFrontvc = ?, PhotoBackvc = ?, "
                                      "pBigFront = 'big', pBigBack = 'big', rowColor = '0,128,255' WHERE RowID = ?"),
                       {thumb, thumb, m_coin}));
    // Replaced in every test, so the editor's global connection points at this test's database and
    // at no earlier one.
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
}

void TestCoinEditor::cleanup()
{
    // Reads held at the tests' gate go on, and end.
    PictureReads::Testing::openGate();
    // Undoes the failJob(1) that readWithoutMemorySaysSo sets, so no later test carries it.
    ParallelWork::Testing::failJob(0);
    // Waits until every job that workLetGo still counts has ended. The gate was opened first, or a
    // held read would never end and this would time out.
    QTRY_COMPARE(ParallelWork::workLetGo(), 0);
    // Deleted before the editor is destroyed, so an onNextModal hook owned by it goes first.
    delete m_guard;
    m_guard = nullptr;
    // The editor is a single instance; destroying it here makes the next test's open() build a new
    // one.
    frmAddCoin::destroyInstance();
    tearDownWindowTest();
}

frmAddCoin *TestCoinEditor::open(int mode, const QString &rowId)
{
    // Must be set before instance(): moveStoresAndCloses reads the move's comment right after
    // instance(), before any show.
    Module1::AddEditMode = mode;
    Module1::EditRowID = rowId;
    frmAddCoin *editor = frmAddCoin::instance();
    // Shown without exec(), so the tests drive it and return at once; moveStoresAndCloses and
    // moveCancelled use ShowModal instead.
    editor->show();
    return editor;
}

QString TestCoinEditor::pictureFile(const QString &name, const QImage &image, const char *format)
{
    const QString path = m_folders->path(name);
    // Returns "" when Qt cannot write the picture in `format`. The file's name does not pick the
    // format.
    if (!image.save(path, format))
        return QString();
    return path;
}

QString TestCoinEditor::bytesFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_folders->path(name);
    QFile f(path);
    // A short write counts as a failure too, so a caller never gets the path of a partly written
    // file.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestCoinEditor::offerFront(frmAddCoin *e, const QString &path, bool dropped, const QString &expected)
{
    // The open-file answer has to be scripted before the click that asks for it.
    if (!dropped)
        m_prompts->answerOpenFile(path);
    // Expected before the action, because the message may come while the read ends.
    m_prompts->expectMessage(expected);
    if (dropped)
        drop(e->Canvas1, {QUrl::fromLocalFile(path)});
    else
        e->Canvas1_MouseUp();
    // A failing QTRY_VERIFY returns only from this helper. Callers therefore check
    // QTest::currentTestFailed() before going on.
    QTRY_VERIFY(!e->reading());
}

QString TestCoinEditor::field(const QString &rowId, const QString &column) const
{
    // The column text goes into the SQL as it stands, so an expression works as well.
    // contextualRemove passes "pBigFront IS NULL" and gets "1". With no such row the result is
    // "<no row>".
    return ShellTest::column(m_db, QStringLiteral("SELECT %1 FROM Coins WHERE RowID = ?").arg(column), {rowId})
        .value(0, QStringLiteral("<no row>"));
}

int TestCoinEditor::coinCount() const
{
    // With no row in the list, value(0) yields an empty string, and toInt() turns it into 0.
    return ShellTest::column(m_db, QStringLiteral("SELECT COUNT(*) FROM Coins")).value(0).toInt();
}

void TestCoinEditor::drop(QWidget *box, const QList<QUrl> &urls)
{
    // Only the URLs are set; dropWithoutFileChangesNothing builds its own text-only mime data.
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &enter);
    // A box that refused the drag-enter would never get a drop in a real drag, so the test expects
    // it taken first. A failure here returns from drop() only.
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent at the same point (10, 10) as the drag-enter.
    QApplication::sendEvent(box, &dropped);
}

QString TestCoinEditor::setting(const QString &key) const
{
    QString value;
    // The file is read afresh on every call, so the value seen is the one the editor wrote to
    // disk. Module1::myINI's copy in memory plays no part.
    iniClass(m_folders->path(QStringLiteral("coin2.ini"))).GetPreference(QStringLiteral("AddCoin"), key, value);
    return value;
}

// ----------------------------------------------------------------- opening

void TestCoinEditor::opensInEachMode_data()
{
    // One row per mode number. Each row gives the title, the default button's text, the second
    // button's text, whether CheckBox1 shows, and whether the locked fields are disabled.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("closeText");
    QTest::addColumn<bool>("clearBox");
    QTest::addColumn<bool>("locked"); // category, Year and Mint disabled
    // clang-format off
    QTest::newRow("add") << 1 << "Add Coin(s)" << "Add" << "Close" << true << false;
    QTest::newRow("edit") << 2 << "Edit Coin" << "Edit" << "Close" << false << false;
    QTest::newRow("move") << 3 << "Move Coin From Wish List" << "Move" << "Cancel" << false << true;
    // clang-format on
}

void TestCoinEditor::opensInEachMode()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(QString, button);
    QFETCH(QString, closeText);
    QFETCH(bool, clearBox);
    QFETCH(bool, locked);
    // Set for every row, but only the move row is checked against it below. Its index 4, year,
    // mint and comment fill the fields, and quantity starts at 1.
    Module1::MoveEntry = {4, QStringLiteral("1999"), QStringLiteral("D"), QStringLiteral("a comment")};
    frmAddCoin *e = open(mode, m_coin);
    QCOMPARE(e->windowTitle(), title);
    QCOMPARE(e->PushButton1->text(), button);
    // Being the default button lets Return in a line edit press it; checksKeepTheEditorOpen and
    // moveStoresAndCloses rely on that.
    QVERIFY(e->PushButton1->isDefault());
    QVERIFY(e->PushButton2->isVisible());
    QCOMPARE(e->PushButton2->text(), closeText);
    QCOMPARE(e->CheckBox1->isVisible(), clearBox);
    QCOMPARE(e->PopupMenu1->isEnabled(), !locked);
    QCOMPARE(e->EditField1->isEnabled(), !locked);
    QCOMPARE(e->EditField2->isEnabled(), !locked);
    QVERIFY(e->EditField4->isEnabled());
    // 73 entries. newAddEditorIsBlank shows item 0 is gCoinTypes.at(1) and item 72 is
    // gCoinTypes.at(73), so gCoinTypes.at(0) is never listed.
    QCOMPARE(e->PopupMenu1->count(), 73);
    QVERIFY(!e->didTypeChange);
    QVERIFY(!e->ProgressBar1->isVisible());
    // No close button in the title bar, in every mode.
    QVERIFY(!(e->windowFlags() & Qt::WindowCloseButtonHint));
    // As designed, but wider where the running font needs more room.
    const QWidget *content = e->findChild<QWidget *>(QStringLiteral("content"));
    // Exactly 285 high, but at least 605 wide, as the comment above allows.
    QCOMPARE(content->height(), 285);
    QVERIFY(content->width() >= 605);
    if (mode == 3) {
        QCOMPARE(e->PopupMenu1->currentIndex(), 4);
        QCOMPARE(e->EditField1->text(), QStringLiteral("1999"));
        QCOMPARE(e->EditField2->text(), QStringLiteral("D"));
        QCOMPARE(e->EditField6->toPlainText(), QStringLiteral("a comment"));
        QCOMPARE(e->EditField3->text(), QStringLiteral("1"));
        // In a move the category, Year and Mint are filled and disabled, so focus starts at
        // EditField4.
        QCOMPARE(e->focusWidget(), static_cast<QWidget *>(e->EditField4));
    }
}

void TestCoinEditor::newAddEditorIsBlank()
{
    frmAddCoin *e = open(1);
    // Waiting for exposure makes grab() show what was really painted.
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // -1 means no category is chosen yet; a save then asks for one.
    QCOMPARE(e->PopupMenu1->currentIndex(), -1);
    QCOMPARE(e->PopupMenu1->itemText(0), Module1::gCoinTypes.at(1));
    QCOMPARE(e->PopupMenu1->itemText(72), Module1::gCoinTypes.at(73));
    QCOMPARE(e->EditField3->text(), QStringLiteral("1"));
    for (QLineEdit *f : {e->EditField1, e->EditField2, e->EditField4, e->EditField5, e->EditField7})
        QCOMPARE(f->text(), QString());
    QCOMPARE(e->EditField6->toPlainText(), QString());
    QCOMPARE(e->Rectangle1->color(), QColor(Qt::white));
    // Neither side has a picture, so the boxes paint only their frame.
    QVERIFY(!e->front().has && !e->back().has);
    // Both boxes white inside a one-pixel black frame.
    for (PictureBox *box : {e->Canvas1, e->Canvas2}) {
        // 64×64 boxes, with one pixel of frame on each side and 62×62 inside.
        QCOMPARE(box->size(), QSize(64, 64));
        const QImage shot = grabbed(box);
        // Two corners, one point on the left edge and one on the bottom edge, all on the frame.
        QVERIFY(isBlack(shot.pixel(0, 0)) && isBlack(shot.pixel(63, 63)) && isBlack(shot.pixel(0, 40)) &&
                isBlack(shot.pixel(40, 63)));
        QVERIFY(isWhite(shot.pixel(1, 1)) && isWhite(shot.pixel(62, 62)) && isWhite(shot.pixel(32, 32)));
        QMenu menu;
        // With no picture, building the context menu returns false and adds no item.
        QVERIFY(!(box == e->Canvas1 ? e->Canvas1_ConstructContextualMenu(&menu)
                                    : e->Canvas2_ConstructContextualMenu(&menu)));
        QVERIFY(menu.actions().isEmpty());
    }
}

void TestCoinEditor::framesHaveFourEdgesAtEveryRatio_data()
{
    // The objectName finds the widget with findChild.
    QTest::addColumn<QString>("box"); // its objectName
    QTest::addColumn<qreal>("ratio"); // device pixels to a pixel of the editor
    const QList<QPair<const char *, const char *>> boxes{
        {"Front box", "Canvas1"}, {"Back box", "Canvas2"}, {"Row Color strip", "Rectangle1"}};
    // Four ratios times three boxes make twelve rows, named e.g. "Back box at 1.5".
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
        for (const auto &[what, name] : boxes)
            QTest::addRow("%s at %g", what, ratio) << QString::fromLatin1(name) << ratio;
}

// Each frame is as wide on all four sides, at whole device pixels: at a
// ratio where a pixel's edges lie between device pixels too (1.25, 1.5).
void TestCoinEditor::framesHaveFourEdgesAtEveryRatio()
{
    QFETCH(QString, box);
    QFETCH(qreal, ratio);
    // Edit mode, so pictures and a colour lie beneath each frame and a frame drawn over them must
    // still show on every side.
    frmAddCoin *e = open(2, m_coin); // both pictures and a row colour, drawn under the frames
    QWidget *widget = e->findChild<QWidget *>(box);
    QVERIFY(widget);
    // TestWidgets::checkFrameEdges does the check at the given device pixel ratio.
    TestWidgets::checkFrameEdges(widget, ratio);
}

void TestCoinEditor::requiredLabelsAreRed()
{
    frmAddCoin *e = open(1);
    const QList<QLabel *> labels = e->findChildren<QLabel *>();
    // Eleven labels in all; the loop checks that exactly three of them are red.
    QCOMPARE(labels.size(), 11);
    for (QLabel *label : labels) {
        // StaticText1 is the category label and StaticText4 the quantity label, as checked below;
        // StaticText2 is the third red one.
        const bool required = label == e->StaticText1 || label == e->StaticText2 || label == e->StaticText4;
        QCOMPARE(label->palette().color(QPalette::WindowText) == QColor(255, 0, 0), required);
    }
    QCOMPARE(e->StaticText1->text(), QStringLiteral("Category:"));
    QCOMPARE(e->StaticText4->text(), QStringLiteral("Quantity:"));
}

void TestCoinEditor::keyboardOrder()
{
    frmAddCoin *e = open(1);
    QList<QWidget *> order;
    // Starts at the category and follows nextInFocusChain for eight stops.
    QWidget *w = e->PopupMenu1;
    for (int i = 0; i < 8; ++i) {
        order << w;
        w = w->nextInFocusChain();
        // Skips widgets that take no focus, hidden ones such as CheckBox1 in some modes, and the
        // plain text edit's own children, which share its tab stop.
        while (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(e) || w->parentWidget() == e->EditField6)
            w = w->nextInFocusChain();
    }
    // Quantity (EditField3) comes between Year and Mint, and the comments field comes last.
    QCOMPARE(order, (QList<QWidget *>{e->PopupMenu1, e->EditField1, e->EditField3, e->EditField2, e->EditField4,
                                      e->EditField5, e->EditField7, e->EditField6}));
    // Tab in the comments moves on instead of inserting a tab character.
    QVERIFY(e->EditField6->tabChangesFocus());
}

void TestCoinEditor::dialogMenuBar()
{
    frmAddCoin *e = open(1);
    // The editor has its own menu bar, in its own window.
    QVERIFY(e->menuBar3 && e->menuBar3->isVisible());
    QCOMPARE(e->menuBar3->window(), static_cast<QWidget *>(e));
    // EditPaste must be there; pastedTextKeepsItsCase triggers it.
    QVERIFY(e->menuBar3->item(QStringLiteral("EditPaste")));
    // The main window's mnuPrintList is not among the editor's children.
    QVERIFY(!e->findChild<QAction *>(QStringLiteral("mnuPrintList")));
}

void TestCoinEditor::keepValuesSetting_data()
{
    QTest::addColumn<QString>("stored"); // "-" = no entry
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("checked");
    // clang-format off
    QTest::newRow("no entry") << "-" << 1 << false;
    QTest::newRow("1") << "1" << 1 << true;
    QTest::newRow("0") << "0" << 1 << false;
    QTest::newRow("2") << "2" << 1 << true;
    QTest::newRow("no number") << "yes" << 1 << false;
    QTest::newRow("kept through an edit") << "1" << 2 << true;
    QTest::newRow("kept through a move") << "0" << 3 << false;
    // clang-format on
}

void TestCoinEditor::keepValuesSetting()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);
    QFETCH(bool, checked);
    // "-" leaves the key unwritten, so the editor meets no entry at all.
    if (stored != QLatin1String("-"))
        Module1::myINI->SetPreference(QStringLiteral("AddCoin"), QStringLiteral("KeepValues"), stored);
    // Reset so the move row does not depend on an entry set by another test.
    Module1::MoveEntry = {0, QString(), QString(), QString()};
    frmAddCoin *e = open(mode, m_coin);
    QCOMPARE(e->CheckBox1->isChecked(), checked);
    // Close writes KeepValues as "1" or "0" from the box's state, whatever form the stored value
    // had before.
    e->PushButton2->click();
    QVERIFY(!e->isVisible());
    QCOMPARE(setting(QStringLiteral("KeepValues")), checked ? QStringLiteral("1") : QStringLiteral("0"));
}

// ------------------------------------------------------------------ checks

void TestCoinEditor::checksKeepTheEditorOpen_data()
{
    // Row -1 leaves no category, and year and quantity are typed as text.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("message");
    // clang-format off
    QTest::newRow("no category") << -1 << "3001" << "0" << "Please choose a category.";
    QTest::newRow("year 3001") << 2 << "3001" << "0" << "Please enter a year between 0 and 3000";
    QTest::newRow("year -1") << 2 << "-1" << "1" << "Please enter a year between 0 and 3000";
    QTest::newRow("quantity 0") << 2 << "1999" << "0" << "Please enter a quantity between 1 and 32767.";
    QTest::newRow("quantity empty") << 2 << "1999" << "" << "Please enter a quantity between 1 and 32767.";
    // An empty year passes, and the quantity limit 32767 is exceeded by one.
    QTest::newRow("quantity 32768") << 2 << "" << "32768" << "Please enter a quantity between 1 and 32767.";
    // clang-format on
}

void TestCoinEditor::checksKeepTheEditorOpen()
{
    QFETCH(int, row);
    QFETCH(QString, year);
    QFETCH(QString, quantity);
    QFETCH(QString, message);
    frmAddCoin *e = open(1);
    e->PopupMenu1->setCurrentIndex(row);
    e->EditField1->setText(year);
    e->EditField3->setText(quantity);
    // Text in the comments, to show a failed check clears nothing.
    e->EditField6->setPlainText(QStringLiteral("kept"));
    // Expected before the key, since the message comes while Return is handled.
    m_prompts->expectMessage(message);
    // Pressing Return in EditField1 goes through the default button, not a call to the handler.
    QTest::keyClick(e->EditField1, Qt::Key_Return); // Return presses the default button
    // Exactly one message, with the Note icon.
    QCOMPARE(m_prompts->messages(), QStringList{message});
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
    QVERIFY(e->isVisible());
    QCOMPARE(e->EditField1->text(), year);
    QCOMPARE(e->EditField6->toPlainText(), QStringLiteral("kept"));
    QVERIFY(!e->ProgressBar1->isVisible());
    // Still only init's coin: nothing was stored.
    QCOMPARE(coinCount(), 1);
    QVERIFY(!e->coinStored());
}

// ------------------------------------------------------------------ adding

void TestCoinEditor::addWithChosenAndDroppedPictures()
{
    // PNG 640×480 for the front, JPEG 30×200 for the back.
    const QString front = pictureFile(QStringLiteral("front.png"), halves(640, 480));
    const QString back = pictureFile(QStringLiteral("back.jpg"), halves(30, 200, Qt::green, Qt::black), "JPEG");
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // The click on the front box shows the open dialog, which the scripted answer fills.
    m_prompts->answerOpenFile(front);
    QTest::mouseClick(e->Canvas1, Qt::LeftButton, {}, QPoint(30, 30));
    // The dialog offers PNG, BMP and JPEG, in that order.
    QCOMPARE(m_prompts->calls.last().typeNames, QStringLiteral("image/png;image/x-bmp;image/jpeg"));
    // The back is dropped while the front may still be read; the wait below covers both.
    drop(e->Canvas2, {QUrl::fromLocalFile(back)});
    QTRY_VERIFY(!e->reading()); // the picture is read on a thread of its own
    // A chosen file gives has, changed and hasFile together.
    QVERIFY(e->front().has && e->front().changed && e->front().hasFile);
    // Each side of a thumbnail is capped at 64 on its own. 640×480 gives 64×64, 30×200 gives
    // 30×64, and cancelledOpenDialogKeepsThePicture's 100×40 gives 64×40.
    QCOMPARE(e->front().thumbnail.size(), QSize(64, 64));
    QCOMPARE(e->back().thumbnail.size(), QSize(30, 64));
    QCOMPARE(e->back().fileName, back);
    // A thumbnail narrower than the box sits in its top-left corner.
    const QImage shot = grabbed(e->Canvas2);
    // The 30-wide thumbnail is green in columns 0–14 and black in columns 15–29, so (10, 10) is
    // green and (20, 30) black.
    QVERIFY(qGreen(shot.pixel(10, 10)) > 200);
    QVERIFY(isBlack(shot.pixel(20, 30)));                               // the thumbnail's black half
    // (63, 10) lies on the right edge of the frame and (40, 0) on its top edge.
    QVERIFY(isBlack(shot.pixel(63, 10)) && isBlack(shot.pixel(40, 0))); // the frame
    // Right of the thumbnail the box shows its own background.
    QCOMPARE(QColor(shot.pixel(45, 30)), e->Canvas2->palette().color(QPalette::Window));

    // Index 4 is stored as CatIndex 5 below: one more than the popup's index.
    e->PopupMenu1->setCurrentIndex(4);
    e->EditField1->setText(QStringLiteral("1999"));
    // Typed, not set, so the upper-casing while typing turns "d" into "D" and "ms-63" into
    // "MS-63".
    QTest::keyClicks(e->EditField2, QStringLiteral("d"));
    QTest::keyClicks(e->EditField4, QStringLiteral("ms-63"));
    // Grouped thousands are taken, and 1,234.50 is stored as 1234.5.
    e->EditField5->setText(QStringLiteral("1,234.50"));
    e->EditField7->setText(QStringLiteral("20"));
    // Apostrophes must survive the insert unchanged.
    e->EditField6->setPlainText(QStringLiteral("O'Hara's"));
    // Records every value the bar takes during the save.
    QSignalSpy progress(e->ProgressBar1, &QProgressBar::valueChanged);
    e->PushButton1->click();

    QCOMPARE(coinCount(), 2);
    // A new RowID of 128 characters, not m_coin.
    const QString id = e->storedRowID();
    QCOMPARE(id.size(), 128);
    QVERIFY(e->coinStored());
    QCOMPARE(field(id, C::CatIndex), QStringLiteral("5"));
    QCOMPARE(field(id, C::Year), QStringLiteral("1999"));
    QCOMPARE(field(id, C::Mint), QStringLiteral("D"));
    QCOMPARE(field(id, C::Grade), QStringLiteral("MS-63"));
    QCOMPARE(Module1::Val(field(id, C::Cost)), 1234.5);
    QCOMPARE(Module1::Val(field(id, C::EstValue)), 20.0);
    QCOMPARE(field(id, C::Comments), QStringLiteral("O'Hara's"));
    // No colour was picked, so the default white is stored as "255,255,255".
    QCOMPARE(field(id, C::rowColor), QStringLiteral("255,255,255"));
    // Both pictures present: PhotoFront and PhotoBack are each "1".
    QCOMPARE(field(id, C::PhotoFront) + field(id, C::PhotoBack), QStringLiteral("11"));
    QFile frontFile(front);
    QVERIFY(frontFile.open(QIODevice::ReadOnly));
    // The big front holds the chosen file's bytes unchanged, not a re-encoded copy.
    QCOMPARE(CoinPictures::pictureBytes(field(id, C::pBigFront)), frontFile.readAll());
    const QImage backThumb = CoinPictures::readPicture(CoinPictures::pictureBytes(field(id, C::PhotoBackvc)));
    QCOMPARE(backThumb.size(), QSize(30, 64));
    // The stored thumbnail text is split into lines of at most 76 characters.
    for (const QString &line : field(id, C::PhotoFrontvc).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        QVERIFY(line.size() <= 76);
    QList<int> values;
    for (const QList<QVariant> &v : progress)
        values << v.at(0).toInt();
    // An add steps the bar through 1 to 10; editSavesAndCloses expects only 1, 8, 9, 10 for an
    // edit.
    QCOMPARE(values, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // Open for the next coin: the values stay, the pictures do not.
    QVERIFY(e->isVisible());
    QVERIFY(!e->ProgressBar1->isVisible());
    // The main list is refilled when the editor closes, not now.
    QVERIFY(e->UpdateMainListOnClose);
    QCOMPARE(e->EditField1->text(), QStringLiteral("1999"));
    QCOMPARE(e->PopupMenu1->currentIndex(), 4);
    // Focus goes back to the category, ready for the next coin.
    QCOMPARE(e->focusWidget(), static_cast<QWidget *>(e->PopupMenu1));
    QVERIFY(!e->front().has && !e->back().has);
    QVERIFY(isWhite(grabbed(e->Canvas1).pixel(32, 32)));
    // A second add stores another coin, without pictures.
    e->PushButton1->click();
    QCOMPARE(coinCount(), 3);
    QVERIFY(e->storedRowID() != id);
    QCOMPARE(field(e->storedRowID(), C::PhotoFront) + field(e->storedRowID(), C::PhotoBack), QStringLiteral("00"));
}

void TestCoinEditor::everyPictureKindAsItsRgbaCopy_data()
{
    QTest::addColumn<TestPictures::PictureKind>("kind");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("thumbnail");
    // Pictures of 48×40 keep their size as thumbnails; 200×160 gives 64×64.
    const QSize own(48, 40), belowHalf(200, 160), reduced(64, 64);
    // Two rows for every kind, one per size.
    for (const TestPictures::PictureKind &kind : TestPictures::everyPictureKind()) {
        const QByteArray name = kind.name().toUtf8();
        QTest::addRow("%s, at its own size", name.constData()) << kind << own << own;
        QTest::addRow("%s, below half", name.constData()) << kind << belowHalf << reduced;
    }
}

// The front box is given a picture of any kind, the back box the 8-bit RGBA
// file of the same pixels: both show the same thumbnail, its band at half
// opacity blended with white, its opaque band unblended.
void TestCoinEditor::everyPictureKindAsItsRgbaCopy()
{
    QFETCH(TestPictures::PictureKind, kind);
    QFETCH(QSize, picture);
    QFETCH(QSize, thumbnail);
    // Writes the bytes to the test folder, giving "" when the write fails or is short.
    const auto written = [this](const QString &name, const QByteArray &bytes) {
        QFile file(m_folders->path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    // A GIF kind gets the .gif name, and every other kind gets .png.
    const QString front = written(kind.isGif() ? QStringLiteral("kind.gif") : QStringLiteral("kind.png"),
                                  TestPictures::stripesFile(kind, picture));
    const QString back =
        written(QStringLiteral("rgba.png"), TestPictures::rgbaFile(TestPictures::stripes(kind, picture)));
    // Both files must exist before the editor is opened.
    QVERIFY(!front.isEmpty() && !back.isEmpty());
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    m_prompts->answerOpenFile(front);
    QTest::mouseClick(e->Canvas1, Qt::LeftButton, {}, QPoint(30, 30));
    drop(e->Canvas2, {QUrl::fromLocalFile(back)});
    // The pictures may be read after the choice returns.
    QTRY_VERIFY(e->front().has && e->front().thumbnail.size() == thumbnail);
    QTRY_VERIFY(e->back().has && e->back().thumbnail.size() == thumbnail);
    // Pixel values may differ by at most 3 per channel; the result is empty when they all match,
    // and otherwise describes the pixel furthest apart.
    QString apart = TestPictures::furthestPixelApart(e->front().thumbnail, e->back().thumbnail, 3);
    QVERIFY2(apart.isEmpty(), qPrintable(apart));
    // As the boxes show them; in the middle of each band, inside the frame.
    QTRY_VERIFY(TestPictures::furthestPixelApart(grabbed(e->Canvas1), grabbed(e->Canvas2), 3).isEmpty());
    const QImage shown = grabbed(e->Canvas1);
    // One row from the middle of a stripe, from x = 1 for width - 2 pixels, which skips the
    // frame's left and right edges.
    const auto middle = [&](TestPictures::Stripe stripe) {
        return shown.copy(1, TestPictures::middleOf(thumbnail, stripe), thumbnail.width() - 2, 1);
    };
    // A row of one colour as wide as middle() returns, to compare against.
    const auto filled = [&](const QColor &colour) {
        QImage row(thumbnail.width() - 2, 1, QImage::Format_RGB32);
        row.fill(colour);
        return row;
    };
    apart = TestPictures::furthestPixelApart(middle(TestPictures::Stripe::Band),
                                             filled(TestPictures::bandOverWhite(kind)), 3);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the band's middle over white: ") + apart));
    // The opaque band allows no difference at all: 0 instead of 3.
    apart = TestPictures::furthestPixelApart(middle(TestPictures::Stripe::OpaqueBand),
                                             filled(TestPictures::opaqueBandColour(kind)), 0);
    QVERIFY2(apart.isEmpty(), qPrintable(QStringLiteral("the opaque band's middle: ") + apart));
}

// ------------------------------------------------- a picture being read

using PictureReadWaits::PaintCounter;
using PictureReadWaits::readsEnded;

void TestCoinEditor::windowAnswersWhileAPictureIsRead_data()
{
    // dropped picks drop over the open dialog, and front picks Canvas1 over Canvas2.
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<bool>("front");
    // clang-format off
    QTest::newRow("chosen for the front") << false << true;
    QTest::newRow("dropped on the back") << true << false;
    // clang-format on
}

// While a chosen picture is read (held at the tests' gate), the editor takes
// typing and paints, its box says that it reads, and Add is off; the
// picture shows once its read ends.
void TestCoinEditor::windowAnswersWhileAPictureIsRead()
{
    QFETCH(bool, dropped);
    QFETCH(bool, front);
    // All red, so any paling under the read shows in the red and green channels.
    const QString earlier = pictureFile(QStringLiteral("earlier.png"), halves(64, 64, Qt::red, Qt::red));
    // 40×30, green in columns 0–19 and blue in 20–39.
    const QString chosen = pictureFile(QStringLiteral("chosen.png"), halves(40, 30, Qt::green, Qt::blue));
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    PictureBox *box = front ? e->Canvas1 : e->Canvas2;
    // Calls front() or back() each time, so every call sees the side as it is now.
    const auto side = [e, front] { return front ? e->front() : e->back(); };
    m_prompts->answerOpenFile(earlier);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_VERIFY(!e->reading());
    // The first choice is read to its end before the gate closes.
    QCOMPARE(QColor(grabbed(box).pixel(32, 32)), QColor(Qt::red));

    // From here the next read is held until openGate().
    PictureReads::Testing::closeGate();
    if (dropped) {
        drop(box, {QUrl::fromLocalFile(chosen)});
    } else {
        m_prompts->answerOpenFile(chosen);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(30, 30));
    }
    // Exactly one read waits at the gate: the new choice.
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
    // reading() with a side says which side's read is running; the other side is not reading.
    QVERIFY(e->reading() && e->reading(front ? e->front() : e->back()));
    QVERIFY(!e->reading(front ? e->back() : e->front()));
    // Typing goes in, and the window paints it.
    PaintCounter painted(e->EditField6->viewport());
    QTest::keyClicks(e->EditField6->viewport(), QStringLiteral("typed while reading"));
    QCOMPARE(e->EditField6->toPlainText(), QStringLiteral("typed while reading"));
    QTRY_VERIFY(painted.paints > 0);
    // The box keeps its earlier picture, paled under an ellipsis.
    const QColor pale(grabbed(box).pixel(10, 10));
    // Full red with green between 100 and 255: the red picture blended toward white, neither plain
    // red nor white.
    QVERIFY2(pale.red() == 255 && pale.green() > 100 && pale.green() < 255, qPrintable(pale.name()));
    // The side still names the earlier file while the read runs.
    QCOMPARE(side().fileName, earlier);
    // Add is disabled until the read ends.
    QVERIFY(!e->PushButton1->isEnabled());

    PictureReads::Testing::openGate();
    QTRY_VERIFY(!e->reading());
    // Once the read ends, the new file, its thumbnail and Add all come back.
    QCOMPARE(side().fileName, chosen);
    QCOMPARE(side().thumbnail.size(), QSize(40, 30));
    QVERIFY(e->PushButton1->isEnabled());
    const QImage shot = grabbed(box);
    // (10, 10) falls in the green half and (30, 10) in the blue half of the 40-wide thumbnail.
    QCOMPARE(QColor(shot.pixel(10, 10)), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(30, 10)), QColor(Qt::blue));
    // Every scripted answer was used, so the click did show the open dialog.
    QVERIFY(m_prompts->allAnswered());
}

void TestCoinEditor::saveWaitsForThePictureRead_data()
{
    QTest::addColumn<int>("mode");
    // The save goes through the mouse on the button, Return in a field, or a direct call to
    // PushButton1_Action.
    QTest::addColumn<QString>("how"); // button, Return, handler
    // clang-format off
    QTest::newRow("add, the button") << 1 << "button";
    // Edit has no Return row; the add rows cover that path.
    QTest::newRow("add, Return") << 1 << "Return";
    QTest::newRow("add, the handler") << 1 << "handler";
    QTest::newRow("edit, the button") << 2 << "button";
    QTest::newRow("edit, the handler") << 2 << "handler";
    // clang-format on
}

// A save asked for while the chosen picture is read stores nothing; once
// the picture is read, the save stores it with its own thumbnail.
void TestCoinEditor::saveWaitsForThePictureRead()
{
    QFETCH(int, mode);
    QFETCH(QString, how);
    // All green, 60×20, so the stored thumbnail can be told apart from init's red and blue one.
    const QString picture = pictureFile(QStringLiteral("new.png"), halves(60, 20, Qt::green, Qt::green));
    frmAddCoin *e = open(mode, m_coin);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // Category index 2 and year 1888, so a save that got through would be seen in Year.
    e->PopupMenu1->setCurrentIndex(2);
    e->EditField1->setText(QStringLiteral("1888"));
    // Kept to show that a save held back leaves the stored thumbnail alone.
    const QString storedThumb = field(m_coin, C::PhotoFrontvc);
    PictureReads::Testing::closeGate();
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
    // The same way of saving is used before and after the gate opens.
    const auto save = [&] {
        if (how == QLatin1String("button"))
            QTest::mouseClick(e->PushButton1, Qt::LeftButton);
        else if (how == QLatin1String("Return"))
            QTest::keyClick(e->EditField1, Qt::Key_Return);
        else
            e->PushButton1_Action();
    };
    // Nothing is stored and no message is shown; the save is dropped, not queued.
    save();
    QVERIFY(!e->coinStored());
    QCOMPARE(coinCount(), 1);
    // In edit mode m_coin keeps its year 1950 until the real save.
    QCOMPARE(field(m_coin, C::Year), QStringLiteral("1950"));
    QCOMPARE(field(m_coin, C::PhotoFrontvc), storedThumb);
    QVERIFY(e->isVisible());
    QVERIFY(m_prompts->messages().isEmpty());

    // Only after the read ends does a save go through.
    PictureReads::Testing::openGate();
    QTRY_VERIFY(!e->reading());
    save();
    QTRY_VERIFY(e->coinStored());
    const QString id = e->storedRowID();
    // Edit writes m_coin's row; add writes a new one.
    QCOMPARE(id == m_coin, mode == 2);
    QCOMPARE(field(id, C::Year), QStringLiteral("1888"));
    QFile file(picture);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The big picture is the file's bytes, and the thumbnail keeps 60×20, since neither side
    // exceeds 64.
    QCOMPARE(CoinPictures::pictureBytes(field(id, C::pBigFront)), file.readAll());
    const QImage thumb = CoinPictures::readPicture(CoinPictures::pictureBytes(field(id, C::PhotoFrontvc)));
    QCOMPARE(thumb.size(), QSize(60, 20));
    // Green channel high and red low at the middle of the thumbnail.
    QVERIFY(qGreen(thumb.pixel(30, 10)) > 200 && qRed(thumb.pixel(30, 10)) < 60);
}

void TestCoinEditor::newerChoiceOvertakesARead_data()
{
    QTest::addColumn<bool>("secondDropped");
    QTest::addColumn<bool>("firstIsNoPicture"); // its read would end in a message
    // With firstEndsFirst, the gate is opened so the first read finishes, then closed again before
    // the second choice.
    QTest::addColumn<bool>("firstEndsFirst");   // the gate lets the first read end before the second starts
    // clang-format off
    QTest::newRow("chosen, then chosen") << false << false << false;
    QTest::newRow("chosen, then dropped") << true << false << false;
    QTest::newRow("a file that is no picture, then a picture") << false << true << false;
    QTest::newRow("the first read ends first") << false << false << true;
    // clang-format on
}

// Of two pictures chosen one after the other, the last chosen is taken,
// whichever read ends first; the first read's end (a picture or a message)
// is dropped.
void TestCoinEditor::newerChoiceOvertakesARead()
{
    QFETCH(bool, secondDropped);
    QFETCH(bool, firstIsNoPicture);
    QFETCH(bool, firstEndsFirst);
    // 20×10, so a thumbnail of that size would show that the first read won.
    QString first = pictureFile(QStringLiteral("first.png"), halves(20, 10));
    if (firstIsNoPicture) {
        QFile f(first);
        // Truncate replaces the saved picture with eight header bytes and 100 'x' bytes; its read
        // would end in a message.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(100, 'x'));
    }
    // 30×30, the size expected at the end.
    const QString second = pictureFile(QStringLiteral("second.png"), halves(30, 30));
    frmAddCoin *e = open(1);
    PictureReads::Testing::closeGate();
    m_prompts->answerOpenFile(first);
    e->Canvas1_MouseUp();
    // The first read is held at the gate.
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
    if (firstEndsFirst) {
        // The first read ends, its end not yet delivered to the window.
        PictureReads::Testing::openGate();
        // Waits until no held job is left, so the first read has really ended.
        QTRY_COMPARE(ParallelWork::workLetGo(), 0);
        PictureReads::Testing::closeGate();
    }
    if (secondDropped) {
        drop(e->Canvas1, {QUrl::fromLocalFile(second)});
    } else {
        m_prompts->answerOpenFile(second);
        e->Canvas1_MouseUp();
    }
    // Two reads wait when the first is still held, and one when it has already ended.
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), firstEndsFirst ? 1 : 2);
    PictureReads::Testing::openGate();
    QTRY_VERIFY(!e->reading());
    // Every read has ended, none left behind at the gate.
    QVERIFY(readsEnded());
    // The second file and its 30×30 thumbnail win, and the first read's message never shows.
    QCOMPARE(e->front().fileName, second);
    QCOMPARE(e->front().thumbnail.size(), QSize(30, 30));
    QVERIFY(m_prompts->messages().isEmpty());
    QVERIFY(m_prompts->allAnswered());
}

// Remove Front Picture while a new front is read: the front is removed, and
// the read's end dropped.
void TestCoinEditor::removeDuringAReadDropsIt()
{
    // 50×30 earlier picture, 30×30 chosen one.
    const QString earlier = pictureFile(QStringLiteral("earlier.png"), halves(50, 30));
    const QString chosen = pictureFile(QStringLiteral("chosen.png"), halves(30, 30));
    frmAddCoin *e = open(1);
    m_prompts->answerOpenFile(earlier);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    PictureReads::Testing::closeGate();
    m_prompts->answerOpenFile(chosen);
    e->Canvas1_MouseUp();
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
    QMenu menu;
    // While reading, the menu holds the remove item, since the front still has its earlier
    // picture.
    QVERIFY(e->Canvas1_ConstructContextualMenu(&menu));
    // Removal ends the read's hold on the editor at once: reading() turns false and Add comes back
    // without waiting for the gate.
    e->Canvas1_ContextualMenuAction(QStringLiteral("Remove Front Picture"));
    QVERIFY(!e->reading());
    QVERIFY(e->PushButton1->isEnabled());
    QVERIFY(!e->front().has);
    // The held read then ends, and its result is dropped: the front stays empty.
    PictureReads::Testing::openGate();
    QVERIFY(readsEnded());
    QVERIFY(!e->front().has);
    // The side keeps the earlier file's name even after its picture is removed.
    QCOMPARE(e->front().fileName, earlier);
    QVERIFY(isWhite(grabbed(e->Canvas1).pixel(32, 32)));
    // A category lets the add pass its checks.
    e->PopupMenu1->setCurrentIndex(0);
    e->PushButton1->click();
    // The coin is stored without a front.
    QCOMPARE(field(e->storedRowID(), C::PhotoFront), QStringLiteral("0"));
}

void TestCoinEditor::closeDuringAReadWaitsForNothing_data()
{
    // Close clicks the button, Escape presses the key, and "deleted" destroys the instance
    // outright.
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Close") << "Close";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("the editor deleted") << "deleted";
    // clang-format on
}

// The editor closes while a picture is read, held at the gate: the close
// does not wait for the read (a close that joined it would never return
// here), and the read's late end changes nothing and says nothing.
void TestCoinEditor::closeDuringAReadWaitsForNothing()
{
    QFETCH(QString, how);
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // Fields are filled, to show a close stores nothing.
    e->PopupMenu1->setCurrentIndex(1);
    e->EditField1->setText(QStringLiteral("1999"));
    PictureReads::Testing::closeGate();
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_COMPARE(PictureReads::Testing::readsAtGate(), 1);
    // QPointer turns null when destroyInstance deletes the editor, which the checks below allow
    // for.
    const QPointer<frmAddCoin> editor(e);
    if (how == QLatin1String("Close"))
        e->PushButton2->click();
    else if (how == QLatin1String("Escape"))
        QTest::keyClick(e, Qt::Key_Escape);
    else
        frmAddCoin::destroyInstance();
    // Closed or deleted, the editor is not reading any more.
    QVERIFY(!editor || !editor->isVisible());
    QVERIFY(!editor || !editor->reading());
    // The read is still counted as let go while held at the gate.
    QCOMPARE(ParallelWork::workLetGo(), 1); // still held, let go
    PictureReads::Testing::openGate();
    // Once the gate opens the read ends, and its result changes nothing and shows no message.
    QVERIFY(readsEnded());
    QCOMPARE(coinCount(), 1);
    QVERIFY(!editor || !editor->front().has);
    QVERIFY(m_prompts->messages().isEmpty());
}

void TestCoinEditor::tooLargePictureSaysItsSize_data()
{
    QTest::addColumn<bool>("dropped");
    // Bits per channel of the PNG written.
    QTest::addColumn<int>("bits");
    // clang-format off
    QTest::newRow("chosen, 16 bits") << false << 16;
    QTest::newRow("dropped, 16 bits") << true << 16;
    QTest::newRow("chosen, 8 bits") << false << 8;
    // clang-format on
}

// A picture above the megapixels a picture may have is refused with its
// size in words, and the side keeps what it had.
void TestCoinEditor::tooLargePictureSaysItsSize()
{
    QFETCH(bool, dropped);
    QFETCH(int, bits);
    // 20000 × 15000 = 300,000,000 pixels, 300.0 megapixels, over the 200 allowed. Only the header
    // need be read to know this.
    const QString path =
        bytesFile(QStringLiteral("huge.png"), TestPictures::pngFile(QSize(20000, 15000), bits, 6, QByteArray()));
    QVERIFY(!path.isEmpty());
    frmAddCoin *e = open(1);
    // "too large" is the part of the message waited for; the full text is compared below.
    offerFront(e, path, dropped, QStringLiteral("too large"));
    // offerFront's own failure returns only from it, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_prompts->allAnswered());
    // The message names the file, then its native path and the size in pixels and megapixels.
    QCOMPARE(m_prompts->messages(),
             QStringList{QStringLiteral("The picture \"huge.png\" is too large to be read.\n\"%1\": The picture is "
                                        "20000 by 15000 pixels (300.0 megapixels), more than the 200 megapixels a "
                                        "picture may have")
                             .arg(QDir::toNativeSeparators(path))});
    // Caution icon, not Note.
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Caution));
    // The front keeps what it had before: nothing.
    QVERIFY(!e->front().has && !e->front().changed);
}

void TestCoinEditor::damagedPictureSaysWhy_data()
{
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A small striped PNG of 40×30, cut or altered in each row.
    const QByteArray png = TestPictures::stripesFile({6, 8, false}, QSize(40, 30));
    QByteArray wrongCrc = png;
    wrongCrc[32] = char(png.at(32) ^ 0x01); // the header chunk's checksum
    // The reason shared by the cut PNG and the JPEG that stops after its first two markers.
    const QString endsEarly = QStringLiteral("The picture's file is damaged (The file ends before its picture does)");
    // Three damaged files, each chosen and dropped: six rows.
    for (const bool dropped : {false, true}) {
        const char *how = dropped ? "dropped" : "chosen";
        // clang-format off
        QTest::addRow("%s, PNG cut short", how) << dropped << png.left(png.size() / 2) << endsEarly;
        QTest::addRow("%s, PNG with a wrong header checksum", how) << dropped << wrongCrc << QStringLiteral("The picture's header is damaged");
        QTest::addRow("%s, JPEG of SOI and APP0 alone", how) << dropped << QByteArray::fromHex("ffd8ffe000104a46494600010100000100010000") << endsEarly;
        // clang-format on
    }
}

// A damaged picture file is named with its cause in words, not with the
// picture reader's "Unknown error" or "Unable to read image data", and the
// side stays empty.
void TestCoinEditor::damagedPictureSaysWhy()
{
    QFETCH(bool, dropped);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Named damaged.png whatever its contents, JPEG included.
    const QString path = bytesFile(QStringLiteral("damaged.png"), bytes);
    QVERIFY(!path.isEmpty());
    frmAddCoin *e = open(1);
    // The quoted name is what the message is waited for by.
    offerFront(e, path, dropped, QStringLiteral("\"damaged.png\""));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_prompts->allAnswered());
    // The reason follows the native path after a colon.
    QCOMPARE(m_prompts->messages(),
             QStringList{QStringLiteral("The file \"damaged.png\" is not a picture that can be read.\n\"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), reason)});
    QVERIFY(!e->front().has && !e->front().changed);
}

// A read that finds no memory left says so, and changes nothing.
void TestCoinEditor::readWithoutMemorySaysSo()
{
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *e = open(1);
    // With this set, the test expects the read to end in the memory message.
    ParallelWork::Testing::failJob(1);
    m_prompts->answerOpenFile(picture);
    m_prompts->expectMessage(QStringLiteral("There was not enough memory to finish. Nothing was changed."));
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    QVERIFY(m_prompts->allAnswered());
    // The front gets nothing, and Add is enabled again.
    QVERIFY(!e->front().has && !e->front().changed);
    QVERIFY(e->PushButton1->isEnabled());
}

void TestCoinEditor::clearValuesOnAdd()
{
    frmAddCoin *e = open(1);
    // Checked, the box clears the values after each add.
    e->CheckBox1->setChecked(true);
    e->PopupMenu1->setCurrentIndex(0);
    e->EditField1->setText(QStringLiteral("1900"));
    e->EditField2->setText(QStringLiteral("S"));
    e->EditField3->setText(QStringLiteral("5"));
    e->EditField4->setText(QStringLiteral("F"));
    e->EditField5->setText(QStringLiteral("1"));
    e->EditField7->setText(QStringLiteral("2"));
    e->EditField6->setPlainText(QStringLiteral("x"));
    // A colour picked before the add, to show that it is stored before the strip is reset.
    e->Rectangle1->setColor(Qt::red);
    e->PushButton1->click();
    QCOMPARE(coinCount(), 2);
    // All cleared: no category, empty fields, quantity back to "1", white strip.
    QCOMPARE(e->PopupMenu1->currentIndex(), -1);
    for (QLineEdit *f : {e->EditField1, e->EditField2, e->EditField4, e->EditField5, e->EditField7})
        QCOMPARE(f->text(), QString());
    QCOMPARE(e->EditField3->text(), QStringLiteral("1"));
    QCOMPARE(e->EditField6->toPlainText(), QString());
    QCOMPARE(e->Rectangle1->color(), QColor(Qt::white));
    // The stored coin still has the red it was saved with, "255,0,0".
    QCOMPARE(field(e->storedRowID(), C::rowColor), QStringLiteral("255,0,0"));
}

void TestCoinEditor::fileThatIsNoPicture_data()
{
    QTest::addColumn<bool>("dropped");
    // clang-format off
    QTest::newRow("chosen") << false;
    QTest::newRow("dropped") << true;
    // clang-format on
}

void TestCoinEditor::fileThatIsNoPicture()
{
    QFETCH(bool, dropped);
    // A real picture first, to show that the refusal keeps it.
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    // A text file of comma-separated lines, named .png.
    const QString text = bytesFile(QStringLiteral("notes.png"), "Year,Mint\n1999,D\n");
    QVERIFY(!text.isEmpty());
    frmAddCoin *e = open(1);
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    const PictureSide before = e->front();
    QCOMPARE(before.thumbnail.size(), QSize(50, 30));
    // The message waited for names the file and says it is no picture.
    offerFront(e, text, dropped, QStringLiteral("\"notes.png\" is not a picture"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_prompts->allAnswered());
    // Thumbnail, file name and bytes are all the earlier picture's.
    QCOMPARE(e->front().thumbnail, before.thumbnail);
    QCOMPARE(e->front().fileName, picture);
    QCOMPARE(e->front().fileBytes, before.fileBytes);
}

void TestCoinEditor::pipeDeviceOrHugeFileRefusedUnread_data()
{
    // Each of four kinds, chosen and dropped: eight rows.
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<QString>("kind");    // what the named file is: pipe, device, socket, huge
    QTest::addColumn<QString>("message"); // the first line, %1 the file's name
    QTest::addColumn<QString>("reason");  // after the path on the second line
    // %1 is the file's name; the native path and the reason follow on the second line.
    const QString notPicture = QStringLiteral("The file \"%1\" is not a picture that can be read.");
    const QString tooLarge = QStringLiteral("The file \"%1\" is too large to be a picture.");
    const QString pipe = QStringLiteral("A named pipe, not a regular file");
    const QString device = QStringLiteral("A device, not a regular file");
    // The sparse file is 2 GiB, over the 250 MB the message names.
    const QString huge = QStringLiteral("Larger than 250 MB");
    // clang-format off
    QTest::newRow("chosen named pipe without a writer") << false << "pipe" << notPicture << pipe;
    QTest::newRow("dropped named pipe without a writer") << true << "pipe" << notPicture << pipe;
    QTest::newRow("chosen link to /dev/zero") << false << "device" << notPicture << device;
    QTest::newRow("dropped link to /dev/zero") << true << "device" << notPicture << device;
    QTest::newRow("chosen socket") << false << "socket" << notPicture << QStringLiteral("A socket, not a regular file");
    QTest::newRow("dropped socket") << true << "socket" << notPicture << QStringLiteral("A socket, not a regular file");
    QTest::newRow("chosen sparse file of 2 GB") << false << "huge" << tooLarge << huge;
    QTest::newRow("dropped sparse file of 2 GB") << true << "huge" << tooLarge << huge;
    // clang-format on
}

void TestCoinEditor::pipeDeviceOrHugeFileRefusedUnread()
{
    QFETCH(bool, dropped);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    const QString name = kind + QStringLiteral(".png");
    const QString path = m_folders->path(name);
    if (kind == QLatin1String("pipe")) {
        // mkfifo with mode 0600 makes a named pipe that no writer opens.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("device")) {
        // A link to the device, so only following the link shows what the file is.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("socket")) {
        QVERIFY(NoRegularFile::makeSocket(path));
    } else {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // qint64(2) << 30 is 2,147,483,648 bytes, 2 GiB.
        QVERIFY(huge.resize(qint64(2) << 30)); // a hole: no disk is taken
    }
    // A picture to choose first, so a refusal can be seen to keep it.
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // Typed values that the refusal must not clear.
    e->EditField1->setText(QStringLiteral("1999"));
    e->EditField6->setPlainText(QStringLiteral("Typed before the picture"));
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    const PictureSide before = e->front();
    QCOMPARE(before.thumbnail.size(), QSize(50, 30));
    // Messages so far are counted, so only the refusal's is checked below.
    const int messagesBefore = int(m_prompts->messages().size());

    if (!dropped)
        m_prompts->answerOpenFile(path);
    // Waits for the message naming the file, quoted.
    m_prompts->expectMessage(QLatin1Char('"') + name + QLatin1Char('"'));
    if (dropped)
        drop(e->Canvas1, {QUrl::fromLocalFile(path)});
    else
        QTest::mouseClick(e->Canvas1, Qt::LeftButton, {}, QPoint(30, 30));
    QTRY_VERIFY(!e->reading());

    QVERIFY(m_prompts->allAnswered());
    // Exactly one new message, with its first line, the native path in quotes, and the reason.
    const QStringList messages = m_prompts->messages().mid(messagesBefore);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first(), message.arg(name) + QStringLiteral("\n\"") + QDir::toNativeSeparators(path) +
                                   QStringLiteral("\": ") + reason);
    // The form keeps what was typed and its earlier picture; nothing of the
    // named file was taken.
    QVERIFY(e->isVisible());
    QCOMPARE(e->EditField1->text(), QStringLiteral("1999"));
    QCOMPARE(e->EditField6->toPlainText(), QStringLiteral("Typed before the picture"));
    // The front still holds the earlier file, its bytes and its thumbnail.
    QVERIFY(e->front().has && e->front().hasFile);
    QCOMPARE(e->front().fileName, picture);
    QCOMPARE(e->front().fileBytes, before.fileBytes);
    QCOMPARE(e->front().thumbnail, before.thumbnail);
    // The back was never touched.
    QVERIFY(!e->back().has);
}

void TestCoinEditor::dropTakesTheFirstFile()
{
    const QString first = pictureFile(QStringLiteral("first.png"), halves(20, 10));
    const QString second = pictureFile(QStringLiteral("second.png"), halves(30, 30));
    frmAddCoin *e = open(1);
    // Two local files dropped at once: only the first is taken.
    drop(e->Canvas1, {QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)});
    QTRY_VERIFY(!e->reading());
    QCOMPARE(e->front().fileName, first);
    QCOMPARE(e->front().thumbnail.size(), QSize(20, 10));
    // The second file does not spill over onto the back.
    QVERIFY(!e->back().has);
}

void TestCoinEditor::dropWithoutFileChangesNothing()
{
    frmAddCoin *e = open(1);
    // Text alone, no URL, sent as a drop without any drag-enter.
    QMimeData mime;
    mime.setText(QStringLiteral("just text"));
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->Canvas1, &dropped);
    // A web URL is no local file; the drag-enter is still accepted, since drop() checks that.
    drop(e->Canvas2, {QUrl(QStringLiteral("https://example.org/coin.png"))});
    // Neither side changes, and no read is started.
    QVERIFY(!e->front().has && !e->front().changed);
    QVERIFY(!e->back().has && !e->back().changed);
}

void TestCoinEditor::cancelledOpenDialogKeepsThePicture()
{
    // BMP of 100×40 gives a 64×40 thumbnail.
    const QString picture = pictureFile(QStringLiteral("coin.bmp"), halves(100, 40), "BMP");
    frmAddCoin *e = open(1);
    m_prompts->answerOpenFile(picture);
    e->Canvas2_MouseUp();
    QTRY_VERIFY(!e->reading());
    QCOMPARE(e->back().thumbnail.size(), QSize(64, 40));
    // An empty answer is a cancelled dialog.
    m_prompts->answerOpenFile(QString());
    e->Canvas2_MouseUp();
    // No read starts, so no wait is needed.
    QVERIFY(!e->reading());
    // The earlier picture stays, still marked changed.
    QVERIFY(e->back().has && e->back().changed);
    QCOMPARE(e->back().fileName, picture);
    QCOMPARE(e->back().thumbnail.size(), QSize(64, 40));
}

void TestCoinEditor::fileDeletedAfterChoosingStillStores()
{
    const QString picture = pictureFile(QStringLiteral("gone.png"), halves(50, 30));
    // Bytes read before the editor sees the file, to compare with what is stored.
    QFile f(picture);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    frmAddCoin *e = open(1);
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    // The file is removed after the read and before the save.
    QVERIFY(QFile::remove(picture));
    e->PopupMenu1->setCurrentIndex(1);
    e->PushButton1->click();
    QVERIFY(e->coinStored());
    // The stored bytes are the file's, taken when it was read.
    QCOMPARE(CoinPictures::pictureBytes(field(e->storedRowID(), C::pBigFront)), bytes);
}

void TestCoinEditor::contextualRemove()
{
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *e = open(1);
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    QMenu menu;
    QVERIFY(e->Canvas1_ConstructContextualMenu(&menu));
    // One item, naming the front.
    QCOMPARE(menu.actions().size(), 1);
    QCOMPARE(menu.actions().first()->text(), QStringLiteral("Remove Front Picture"));
    QMenu backMenu;
    // The back has no picture, so its menu builds nothing.
    QVERIFY(!e->Canvas2_ConstructContextualMenu(&backMenu)); // the back has none
    // The handler is given the item's text in lower case; the test expects it to return false and
    // still remove the front.
    QVERIFY(!e->Canvas1_ContextualMenuAction(QStringLiteral("remove front picture")));
    QVERIFY(!e->front().has);
    // Removing marks the side changed and keeps its file name.
    QVERIFY(e->front().changed);
    QCOMPARE(e->front().fileName, picture);
    QVERIFY(isWhite(grabbed(e->Canvas1).pixel(32, 32)));
    QMenu again;
    // With the picture gone, the menu builds nothing again.
    QVERIFY(!e->Canvas1_ConstructContextualMenu(&again));
    // An add now stores the coin without a front.
    e->PopupMenu1->setCurrentIndex(0);
    e->PushButton1->click();
    QCOMPARE(field(e->storedRowID(), C::PhotoFront), QStringLiteral("0"));
    // The big front is NULL, not an empty string.
    QCOMPARE(field(e->storedRowID(), QStringLiteral("pBigFront IS NULL")), QStringLiteral("1"));
}

void TestCoinEditor::rightClickNeverOpensTheFileDialog()
{
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // No open dialog is scripted: one would fail the test.
    QTest::mouseClick(e->Canvas1, Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseClick(e->Canvas1, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
    // No prompt of any kind was shown.
    QCOMPARE(m_prompts->calls.size(), 0);
}

// ----------------------------------------------------------------- editing

void TestCoinEditor::editLoadsTheCoin_data()
{
    // dollar sets Module1::UseDollarSign before the editor opens.
    QTest::addColumn<bool>("dollar");
    QTest::addColumn<QString>("cost");
    // clang-format off
    QTest::newRow("plain") << false << "12.50";
    QTest::newRow("with the currency sign") << true << "$12.50";
    // clang-format on
}

void TestCoinEditor::editLoadsTheCoin()
{
    QFETCH(bool, dollar);
    QFETCH(QString, cost);
    Module1::UseDollarSign = dollar;
    frmAddCoin *e = open(2, m_coin);
    // Category 5 is shown as index 4.
    QCOMPARE(e->PopupMenu1->currentIndex(), 4);
    QVERIFY(!e->didTypeChange);
    QCOMPARE(e->EditField1->text(), QStringLiteral("1950"));
    QCOMPARE(e->EditField2->text(), QStringLiteral("D"));
    QCOMPARE(e->EditField3->text(), QStringLiteral("2"));
    QCOMPARE(e->EditField4->text(), QStringLiteral("VF"));
    QCOMPARE(e->EditField5->text(), cost);
    // EstValue '' from init shows as empty, not as "0" or ".00".
    QCOMPARE(e->EditField7->text(), QString()); // an empty value stays empty
    QCOMPARE(e->EditField6->toPlainText(), QStringLiteral("O'Hara's"));
    QCOMPARE(e->Rectangle1->color(), QColor(0, 128, 255));
    // The picture came from the database, not from a file.
    QVERIFY(e->front().has && !e->front().changed && !e->front().hasFile);
    QCOMPARE(e->front().thumbnail.size(), QSize(40, 30));
    // The left half of the stored thumbnail is red.
    QVERIFY(qRed(grabbed(e->Canvas1).pixel(5, 15)) > 200);
}

void TestCoinEditor::editSavesAndCloses()
{
    // Kept to show that a save without new pictures leaves the thumbnail.
    const QString thumb = field(m_coin, C::PhotoFrontvc);
    frmAddCoin *e = open(2, m_coin);
    e->EditField1->setText(QStringLiteral("1951"));
    e->EditField4->setText(QStringLiteral("XF"));
    // Quotes and an apostrophe, stored as typed.
    e->EditField6->setPlainText(QStringLiteral("it's \"fine\""));
    QSignalSpy progress(e->ProgressBar1, &QProgressBar::valueChanged);
    e->PushButton1->click();
    // An edit closes once it has saved.
    QVERIFY(!e->isVisible());
    QVERIFY(e->coinStored());
    QCOMPARE(e->result(), int(QDialog::Accepted));
    QCOMPARE(field(m_coin, C::Year), QStringLiteral("1951"));
    QCOMPARE(field(m_coin, C::Grade), QStringLiteral("XF"));
    QCOMPARE(field(m_coin, C::Comments), QStringLiteral("it's \"fine\""));
    QCOMPARE(field(m_coin, C::CatIndex), QStringLiteral("5"));
    QCOMPARE(Module1::Val(field(m_coin, C::Cost)), 12.5);
    // The empty EstValue is written back empty.
    QCOMPARE(field(m_coin, C::EstValue), QString()); // untouched, still empty
    QCOMPARE(field(m_coin, C::PhotoFrontvc), thumb); // pictures untouched
    QCOMPARE(field(m_coin, C::pBigFront), QStringLiteral("big"));
    QCOMPARE(field(m_coin, C::rowColor), QStringLiteral("0,128,255"));
    QList<int> values;
    for (const QList<QVariant> &v : progress)
        values << v.at(0).toInt();
    // An edit shows 1, 8, 9 and 10 where an add shows 1 to 10.
    QCOMPARE(values, (QList<int>{1, 8, 9, 10}));
}

void TestCoinEditor::editKeepsUntouchedMoney_data()
{
    // Cost and Value as imports and older files keep them; an edit of the
    // grade alone stores each as the amount it was.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved"); // read back from the Double column
    // clang-format off
    QTest::newRow("grouped thousands") << "1,200" << "1200.00" << "1200";
    QTest::newRow("dollar and grouping") << "$2,500" << "2500.00" << "2500";
    QTest::newRow("grouped with cents") << "1,200.50" << "1200.50" << "1200.5";
    QTest::newRow("dollar and cents") << "$0.99" << ".99" << "0.99";
    QTest::newRow("empty stays empty") << "" << "" << "";
    QTest::newRow("no number") << "abc" << ".00" << "0";
    // clang-format on
}

void TestCoinEditor::editKeepsUntouchedMoney()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    // Written straight through the editor's connection, in the stored form of each row.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET Cost = ?, EstValue = ? WHERE RowID = ?"),
                                     {stored, stored, m_coin}));
    QCOMPARE(field(m_coin, C::Cost), stored);
    frmAddCoin *e = open(2, m_coin);
    QCOMPARE(e->EditField5->text(), shown);
    QCOMPARE(e->EditField7->text(), shown);
    // Only the grade changes, so Cost and EstValue are what the editor made of the stored text.
    e->EditField4->setText(QStringLiteral("AU"));
    e->PushButton1->click();
    QVERIFY(e->coinStored());
    QCOMPARE(field(m_coin, C::Grade), QStringLiteral("AU"));
    QCOMPARE(field(m_coin, C::Cost), saved);
    QCOMPARE(field(m_coin, C::EstValue), saved);
}

void TestCoinEditor::editOfACoinDeletedMeanwhile()
{
    frmAddCoin *e = open(2, m_coin);
    // The coin is deleted after the editor has loaded it.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("DELETE FROM Coins WHERE RowID = ?"), {m_coin}));
    e->EditField1->setText(QStringLiteral("1960"));
    m_prompts->expectMessage(QStringLiteral("Error finding coin to edit."));
    // The save looks for the coin again and does not find it.
    e->PushButton1->click();
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // Stop icon, the editor stays open, and what was typed stays.
    QVERIFY(e->isVisible());
    QVERIFY(!e->coinStored());
    QCOMPARE(e->EditField1->text(), QStringLiteral("1960"));
    // No row is left: the save did not insert one in its place.
    QCOMPARE(coinCount(), 0);
}

void TestCoinEditor::editOfACoinThatIsGone()
{
    // Expected before open, since the message comes while the editor loads.
    m_prompts->expectMessage(QStringLiteral("Error finding coin to edit."));
    frmAddCoin *e = open(2, QStringLiteral("no such coin"));
    QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Stop));
    // The form stays blank: no category, quantity "1", no picture, no category change.
    QCOMPARE(e->PopupMenu1->currentIndex(), -1);
    QCOMPARE(e->EditField3->text(), QStringLiteral("1"));
    QVERIFY(!e->front().has);
    QVERIFY(!e->didTypeChange);
}

void TestCoinEditor::unreadableStoredThumbnailIsKept()
{
    // A thumbnail column that is no picture.
    QVERIFY(Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET PhotoFrontvc = 'not a picture' WHERE RowID = ?"),
                                     {m_coin}));
    frmAddCoin *e = open(2, m_coin);
    QVERIFY(e->front().has);
    // The front still counts as present and shows a thumbnail that is not null.
    QVERIFY(!e->front().thumbnail.isNull());
    e->EditField4->setText(QStringLiteral("AU"));
    e->PushButton1->click();
    QVERIFY(e->coinStored());
    QCOMPARE(field(m_coin, C::PhotoFront), QStringLiteral("1"));
    // Saving keeps the column's text as it was, along with the big picture.
    QCOMPARE(field(m_coin, C::PhotoFrontvc), QStringLiteral("not a picture"));
    QCOMPARE(field(m_coin, C::pBigFront), QStringLiteral("big"));
}

void TestCoinEditor::storedRowColor_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QColor>("shown");
    QTest::addColumn<bool>("error");
    // clang-format off
    QTest::newRow("empty") << "" << QColor(Qt::white) << false;
    QTest::newRow("blank") << "  " << QColor(Qt::white) << false;
    // Four items use the first three.
    QTest::newRow("four items") << "1,2,3,4" << QColor(1, 2, 3) << false;
    // A single number shows white and a Note message.
    QTest::newRow("single number") << "255" << QColor(Qt::white) << true;
    // clang-format on
}

void TestCoinEditor::storedRowColor()
{
    QFETCH(QString, stored);
    QFETCH(QColor, shown);
    QFETCH(bool, error);
    QVERIFY(
        Module1::CoinDB->execute(QStringLiteral("UPDATE Coins SET rowColor = ? WHERE RowID = ?"), {stored, m_coin}));
    if (error)
        m_prompts->expectMessage(QStringLiteral("Error in FillEditValues."));
    frmAddCoin *e = open(2, m_coin);
    QCOMPARE(e->Rectangle1->color(), shown);
    // A bad colour does not undo fields loaded before it.
    QCOMPARE(e->EditField1->text(), QStringLiteral("1950")); // what came before stays loaded
    if (error)
        QCOMPARE(m_prompts->calls.last().icon, int(MessageIcon::Note));
}

void TestCoinEditor::refusedSaveKeepsEverything_data()
{
    QTest::addColumn<int>("mode");
    // Two ways of refusing: triggers that abort every insert and update, or a second connection
    // that holds the file.
    QTest::addColumn<bool>("otherProgram"); // another program holds the file, else the database refuses
    // clang-format off
    QTest::newRow("add") << 1 << false;
    QTest::newRow("edit") << 2 << false;
    QTest::newRow("move") << 3 << false;
    QTest::newRow("add, file in use by another program") << 1 << true;
    QTest::newRow("edit, file in use by another program") << 2 << true;
    QTest::newRow("move, file in use by another program") << 3 << true;
    // clang-format on
}

void TestCoinEditor::refusedSaveKeepsEverything()
{
    QFETCH(int, mode);
    QFETCH(bool, otherProgram);
    CoinDatabase other(m_db);
    QVERIFY(other.connect());
    // A trigger's refusal shows its own text, "disk full", inside the message.
    QString message = QStringLiteral("disk full");
    if (otherProgram) {
        // An edit gives code 4, and an add or a move gives code 3.
        message = QStringLiteral("Error adding or editing coin - %1\nThe coin database \"%2\" is in use by another "
                                 "program. Nothing was changed; try again when it is free.")
                      .arg(mode == 2 ? 4 : 3)
                      .arg(m_db);
    } else {
        // RAISE(ABORT) fails each insert or update with 'disk full'.
        QVERIFY(Module1::CoinDB->execute(
            QStringLiteral("CREATE TRIGGER full1 BEFORE INSERT ON Coins BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        QVERIFY(Module1::CoinDB->execute(
            QStringLiteral("CREATE TRIGGER full2 BEFORE UPDATE ON Coins BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    }
    // A move's entry, used by the move row only.
    Module1::MoveEntry = {2, QStringLiteral("1900"), QStringLiteral("O"), QStringLiteral("wish")};
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *e = open(mode, m_coin);
    e->PopupMenu1->setCurrentIndex(2);
    e->EditField4->setText(QStringLiteral("MS"));
    m_prompts->answerOpenFile(picture);
    e->Canvas1_MouseUp();
    QTRY_VERIFY(!e->reading());
    // Locked only after the picture is read, so the read is not held up by the lock.
    if (otherProgram)
        QVERIFY(other.execute(QStringLiteral("BEGIN EXCLUSIVE")));
    m_prompts->expectMessage(message);
    e->PushButton1->click();
    // Every row starts the same way.
    QVERIFY(m_prompts->messages().last().startsWith(QStringLiteral("Error adding or editing coin - ")));
    if (otherProgram) {
        QCOMPARE(m_prompts->messages().last(), message);
        // The lock is given back, so later steps and cleanup can use the file.
        QVERIFY(other.rollback());
    }
    QVERIFY(e->isVisible());
    QVERIFY(!e->coinStored());
    // No refill is due when nothing was stored.
    QVERIFY(!e->UpdateMainListOnClose);
    // A failed move stays a move.
    QCOMPARE(Module1::AddEditMode, mode); // a move that failed is still a move
    QCOMPARE(e->EditField4->text(), QStringLiteral("MS"));
    QCOMPARE(e->PopupMenu1->currentIndex(), 2);
    QVERIFY(e->front().has);
    QCOMPARE(coinCount(), 1);
    // m_coin keeps grade VF: the edit stored nothing.
    QCOMPARE(field(m_coin, C::Grade), QStringLiteral("VF"));
    e->PushButton2->click();
    // Closing after a failure rejects the dialog.
    QCOMPARE(e->result(), int(QDialog::Rejected));
}

void TestCoinEditor::moveStoresAndCloses()
{
    // A non-ASCII character and apostrophes, to show the comment is stored as given.
    const QString comments = QStringLiteral("bought \u00BB sold 'twice'");
    Module1::MoveEntry = {4, QStringLiteral("1916"), QStringLiteral("S"), comments};
    // The wish-list row is not a coin; a move makes a new coin and does not load this one.
    Module1::EditRowID = QStringLiteral("the wish-list row");
    Module1::AddEditMode = 3;
    // The comments are filled from MoveEntry as soon as the instance exists.
    frmAddCoin *e = frmAddCoin::instance();
    QCOMPARE(e->EditField6->toPlainText(), comments);
    // Runs once the dialog is shown modally; Return in the grade field presses Move.
    ShellTest::onNextModal(m_guard, [](QDialog *dialog) {
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        QTest::keyClicks(editor->EditField4, QStringLiteral("au"));
        QTest::keyClick(editor->EditField4, Qt::Key_Return);
    });
    // ShowModal returns true for a move that stored its coin.
    QVERIFY(frmAddCoin::ShowModal());
    // The editor no longer exists once ShowModal returns.
    QVERIFY(!frmAddCoin::exists());
    // After a move the mode goes back to add.
    QCOMPARE(Module1::AddEditMode, 1);
    QCOMPARE(coinCount(), 2);
    const QStringList ids =
        ShellTest::column(m_db, QStringLiteral("SELECT RowID FROM Coins WHERE RowID <> ?"), {m_coin});
    QCOMPARE(ids.size(), 1);
    QCOMPARE(field(ids.first(), C::Comments), comments);
    // MoveEntry's index 4 is stored as category 5.
    QCOMPARE(field(ids.first(), C::CatIndex), QStringLiteral("5"));
    QCOMPARE(field(ids.first(), C::Year), QStringLiteral("1916"));
    QCOMPARE(field(ids.first(), C::Mint), QStringLiteral("S"));
    QCOMPARE(field(ids.first(), C::Grade), QStringLiteral("AU"));
    // Quantity 1, the move's starting value.
    QCOMPARE(field(ids.first(), C::Quantity), QStringLiteral("1"));
}

void TestCoinEditor::moveCancelled_data()
{
    QTest::addColumn<QString>("how");
    // clang-format off
    QTest::newRow("Cancel") << "button";
    // Escape pressed in the grade field.
    QTest::newRow("Escape") << "escape";
    // close() on the window.
    QTest::newRow("window closed") << "close";
    // clang-format on
}

void TestCoinEditor::moveCancelled()
{
    QFETCH(QString, how);
    Module1::MoveEntry = {4, QStringLiteral("1916"), QStringLiteral("S"), QString()};
    Module1::AddEditMode = 3;
    ShellTest::onNextModal(m_guard, [how](QDialog *dialog) {
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        if (how == QLatin1String("button"))
            editor->PushButton2->click();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(editor->EditField4, Qt::Key_Escape);
        else
            editor->close();
    });
    // Cancelled, ShowModal returns false.
    QVERIFY(!frmAddCoin::ShowModal());
    QCOMPARE(Module1::AddEditMode, 3); // the caller keeps its wish-list entry
    QCOMPARE(coinCount(), 1);
    // KeepValues is written even when a move is cancelled.
    QCOMPARE(setting(QStringLiteral("KeepValues")), QStringLiteral("0"));
}

// ------------------------------------------------------------ field input

void TestCoinEditor::upperCaseTyping()
{
    frmAddCoin *e = open(1);
    // Mint is upper-cased as it is typed; digits and '-' stay as they are.
    QTest::keyClicks(e->EditField2, QStringLiteral("s-1"));
    QCOMPARE(e->EditField2->text(), QStringLiteral("S-1"));
    QTest::keyClicks(e->EditField4, QStringLiteral("ms"));
    // A character QTest's key table lacks, kept as typed.
    typeChar(e->EditField4, QChar(0x00E9)); // e acute is typed as it is
    QCOMPARE(e->EditField4->text(), QStringLiteral("MS\u00E9"));
    // A typed letter replaces the selection.
    e->EditField4->setSelection(0, 2);
    QTest::keyClicks(e->EditField4, QStringLiteral("a"));
    QCOMPARE(e->EditField4->text(), QStringLiteral("A\u00E9"));
    QCOMPARE(e->EditField4->cursorPosition(), 1);
    // Other fields keep what is typed.
    QTest::keyClicks(e->EditField1, QStringLiteral("abc"));
    QCOMPARE(e->EditField1->text(), QStringLiteral("abc"));
}

void TestCoinEditor::pastedTextKeepsItsCase()
{
    frmAddCoin *e = open(1);
    // Paste needs the active window and the focus in EditField4 to reach that field.
    QVERIFY(QTest::qWaitForWindowActive(e));
    e->EditField4->setFocus();
    QTRY_VERIFY(e->EditField4->hasFocus());
    QGuiApplication::clipboard()->setText(QStringLiteral("ms-63 proof"));
    // Pasted text is not upper-cased, unlike typed text.
    e->menuBar3->item(QStringLiteral("EditPaste"))->trigger();
    QCOMPARE(e->EditField4->text(), QStringLiteral("ms-63 proof"));
}

void TestCoinEditor::dollarSignWhileTyping_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("start");
    // Where the caret is put before the keys are typed.
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("keys"); // "<" is Backspace
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("newCaret");
    // clang-format off
    QTest::newRow("5 into empty") << true << "" << 0 << "5" << "$5" << 2;
    // Backspace over the "$" of "$12" leaves "$12" with the caret at 1.
    QTest::newRow("dollar of $12 deleted") << true << "$12" << 1 << "<" << "$12" << 1;
    // Two Backspaces from "$5" leave nothing, with no "$" put back.
    QTest::newRow("all deleted") << true << "$5" << 2 << "<<" << "" << 0;
    // A typed "$" is not doubled.
    QTest::newRow("dollar typed first") << true << "" << 0 << "$5" << "$5" << 2;
    QTest::newRow("off") << false << "" << 0 << "5" << "5" << 1;
    // clang-format on
}

void TestCoinEditor::dollarSignWhileTyping()
{
    QFETCH(bool, on);
    QFETCH(QString, start);
    QFETCH(int, caret);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, newCaret);
    Module1::UseDollarSign = on;
    frmAddCoin *e = open(1);
    // Cost and EstValue behave the same way.
    for (QLineEdit *f : {e->EditField5, e->EditField7}) {
        f->setText(start);
        f->setCursorPosition(caret);
        for (const QChar c : keys) {
            if (c == QLatin1Char('<'))
                QTest::keyClick(f, Qt::Key_Backspace);
            else
                QTest::keyClicks(f, QString(c));
        }
        QCOMPARE(f->text(), text);
        QCOMPARE(f->cursorPosition(), newCaret);
    }
}

void TestCoinEditor::rowColourPicker()
{
    frmAddCoin *e = open(1);
    QVERIFY(QTest::qWaitForWindowExposed(e));
    // The colour dialog's answer is scripted before the click.
    m_prompts->answerColor(QColor(255, 0, 0));
    QTest::mouseClick(e->Rectangle1, Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(m_prompts->calls.last().text, QStringLiteral("Select a Color"));
    QCOMPARE(e->Rectangle1->color(), QColor(255, 0, 0));
    // An invalid QColor stands for a cancelled dialog; the strip keeps red.
    m_prompts->answerColor(QColor()); // cancelled
    QTest::mouseClick(e->Rectangle1, Qt::LeftButton, {}, QPoint(20, 5));
    QCOMPARE(e->Rectangle1->color(), QColor(255, 0, 0));
    // The strip is painted red, at (100, 6) inside it.
    QCOMPARE(grabbed(e->Rectangle1).pixel(100, 6), QColor(255, 0, 0).rgb());
}

void TestCoinEditor::categoryChangeCounted()
{
    frmAddCoin *e = open(2, m_coin);
    QVERIFY(!e->didTypeChange);
    // Changed and changed back to the coin's own category, index 4.
    e->PopupMenu1->setCurrentIndex(9);
    e->PopupMenu1->setCurrentIndex(4);
    // The flag is set by any change, even one that returns to the start.
    QVERIFY(e->didTypeChange);
    e->PushButton1->click();
    // The category saved is still 5.
    QCOMPARE(field(m_coin, C::CatIndex), QStringLiteral("5"));
}

// ------------------------------------------------------- the main list follows

void TestCoinEditor::closingRefillsTheMainListAfterAnAdd()
{
    Window1 *w = Window1::instance();
    // Only m_coin is listed at first.
    QCOMPARE(w->ListBox1->ListCount(), 1);
    // A coin stored behind the window's back shows only when the list is refilled.
    QVERIFY(
        Module1::CoinDB->execute(QStringLiteral("INSERT INTO Coins (RowID, CatIndex, Year) VALUES ('x', 1, 1800)")));
    frmAddCoin *e = open(1);
    e->PushButton2->click();
    // Closing with nothing added does no refill.
    QCOMPARE(w->ListBox1->ListCount(), 1); // nothing inserted: no refill

    e = open(1);
    e->PopupMenu1->setCurrentIndex(0);
    e->EditField1->setText(QStringLiteral("1793"));
    // Two adds, the second with the kept values.
    e->PushButton1->click();
    e->PushButton1->click();
    QCOMPARE(w->ListBox1->ListCount(), 1); // not before the editor closes
    e->PushButton2->click();
    // 1 listed + 1 stored past the editor + 2 added = 4.
    QCOMPARE(w->ListBox1->ListCount(), 4);
    // The last coin stored is in the list.
    QVERIFY(w->RowID2RowIndex(e->storedRowID()) >= 0);
}

void TestCoinEditor::editRefreshesTheRowAndItsThumbnails_data()
{
    QTest::addColumn<bool>("categoryChanged");
    // clang-format off
    QTest::newRow("same category: the row") << false;
    QTest::newRow("new category: the collection") << true;
    // clang-format on
}

void TestCoinEditor::editRefreshesTheRowAndItsThumbnails()
{
    QFETCH(bool, categoryChanged);
    CoinDatabase db(m_db);
    QVERIFY(db.connect());
    // Category 40, after m_coin's 5 in the list.
    const QString other = TestDatabases::addCoin(db, 40, QStringLiteral("1928"));
    Window1 *w = Window1::instance();
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QCOMPARE(w->ListBox1->CellTag(0, 0), m_coin);
    // Thumbnail entries for both coins, so the edit can be seen to drop only its own.
    w->myPicts().create(m_coin, QImage());
    w->myPicts().create(other, QImage());
    QVERIFY(w->RowID2PhotoIndex(m_coin) >= 0);

    frmAddCoin *e = open(2, m_coin);
    e->EditField4->setText(QStringLiteral("MS-70"));
    // Index 72 is category 73, after the other coin's 40.
    if (categoryChanged)
        e->PopupMenu1->setCurrentIndex(72); // after the other coin
    e->PushButton1->click();
    QVERIFY(!e->isVisible());
    const int row = w->RowID2RowIndex(m_coin);
    // Row 0 when the category stays, and row 1 when it moves past the other coin.
    QCOMPARE(row, categoryChanged ? 1 : 0);
    QCOMPARE(w->ListBox1->Cell(row, MainListModel::Grade), QStringLiteral("MS-70"));
    // The edited coin's thumbnail entry is gone, and the other's stays.
    QCOMPARE(w->RowID2PhotoIndex(m_coin), -1); // its thumbnails load again
    QVERIFY(w->RowID2PhotoIndex(other) >= 0);
}

void TestCoinEditor::addButtonOpensTheEditor()
{
    Window1 *w = Window1::instance();
    w->show();
    QString title;
    // Runs when the button's modal editor shows: adds one coin and closes.
    ShellTest::onNextModal(m_guard, [&title](QDialog *dialog) {
        title = dialog->windowTitle();
        auto *editor = qobject_cast<frmAddCoin *>(dialog);
        QVERIFY(editor);
        editor->PopupMenu1->setCurrentIndex(3);
        editor->PushButton1->click();
        editor->PushButton2->click();
    });
    // The main window's add button opens the editor modally.
    w->BevelButton2->click();
    QCOMPARE(title, QStringLiteral("Add Coin(s)"));
    QCOMPARE(Module1::AddEditMode, 1);
    QCOMPARE(coinCount(), 2);
    // The list is refilled after the add: m_coin and the new coin.
    QCOMPARE(w->ListBox1->ListCount(), 2);
    QVERIFY(!frmAddCoin::exists());
    // In the wish list the button opens the wish-list entry dialog, no coin editor.
    w->ChoseWishList();
    QString opened;
    ShellTest::onNextModal(m_guard, [&opened](QDialog *dialog) {
        opened = dialog->objectName();
        // Rejected, so no coin editor is made.
        dialog->reject();
    });
    w->BevelButton2->click();
    QCOMPARE(opened, QStringLiteral("frmAddCoinWishList"));
    QVERIFY(!frmAddCoin::exists());
}

void TestCoinEditor::secondOpeningStartsAfresh()
{
    const QString picture = pictureFile(QStringLiteral("coin.png"), halves(50, 30));
    frmAddCoin *first = open(1);
    m_prompts->answerOpenFile(picture);
    // A picture chosen and a coin added in the first opening.
    first->Canvas1_MouseUp();
    QTRY_VERIFY(!first->reading());
    first->PopupMenu1->setCurrentIndex(3);
    first->PushButton1->click();
    first->PushButton2->click();
    // The second open() builds a new editor from nothing.
    frmAddCoin *second = open(1);
    QVERIFY(!second->front().has && !second->front().changed && !second->front().hasFile);
    QVERIFY(!second->coinStored());
    QVERIFY(!second->UpdateMainListOnClose);
    // No category, no picture, nothing stored, and no refill due.
    QCOMPARE(second->PopupMenu1->currentIndex(), -1);
}

// Makes the main() that runs every slot of TestCoinEditor.
QTEST_MAIN(TestCoinEditor)
#include "tst_coineditor.moc"
