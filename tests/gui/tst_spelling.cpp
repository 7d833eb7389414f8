// Spell checking in the comments areas: the red wavy underline of misspelt
// words (typed and loaded), the right-click menu's suggestions and "Add to
// Dictionary", a plain area without a dictionary, and the two dialogs that
// check their comments and no other field. The read-only and full disks are
// small memory file systems of the test's own (see ScratchMounts).
#include "dialogs/frmAddCoinWishList.h"
#include "editor/frmAddCoin.h"
#include "NoRegularFile.h"
#include "PipeWatchdog.h"
#include "ScratchMounts.h"
#include "TestDatabases.h"
#include "toolkit/CommentSpelling.h"
#include "toolkit/SpellChecker.h"
#include "WindowFixture.h"

#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace {

// The texts that carry the misspelt format, in document order.
QStringList underlined(const QPlainTextEdit *area)
{
    QStringList words;
    for (QTextBlock b = area->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline &&
                r.format.underlineColor() == QColor(255, 0, 0))
                words << b.text().mid(r.start, r.length);
    return words;
}

// Where a right-click on the n-th character of the area's text lands.
QPoint pointAt(QPlainTextEdit *area, int position)
{
    QTextCursor c(area->document());
    c.setPosition(position);
    return area->cursorRect(c).center() + QPoint(1, 0);
}

QStringList actionTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return texts;
}

QAction *actionNamed(const QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestSpelling : public QObject, private WindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void underline_data();
    void underline();
    void underlineWhileTyping();
    void menuOnAMisspeltWord();
    void menuOnARightWord();
    void suggestionReplacesTheWord();
    void addedWordNoLongerUnderlined();
    void personalListThatCannotBeSaved_data();
    void personalListThatCannotBeSaved();
    void personalListThatIsNoFileIsNamedOnce_data();
    void personalListThatIsNoFileIsNamedOnce();
    void noDictionaryLeavesAPlainArea();
    void dialogsCheckTheirComments_data();
    void dialogsCheckTheirComments();

private:
    // The checker's folders for the whole run: it is loaded once.
    std::unique_ptr<TestFolders> m_runFolders;
    std::unique_ptr<QPlainTextEdit> m_area;
    CommentSpelling *m_spelling = nullptr;
};

void TestSpelling::initTestCase()
{
    m_runFolders = std::make_unique<TestFolders>();
    const SpellChecker &checker = SpellChecker::shared();
    if (!checker.isAvailable())
        QSKIP("no dictionary installed");
    // The tests run in the C locale, which gets English (US).
    QCOMPARE(checker.language(), QStringLiteral("en_US"));
}

void TestSpelling::cleanupTestCase()
{
    m_runFolders.reset();
}

void TestSpelling::init()
{
    setUpWindowTest();
    m_area = std::make_unique<QPlainTextEdit>();
    m_spelling = CommentSpelling::attach(m_area.get());
    QVERIFY(m_spelling);
    m_area->resize(400, 200);
    m_area->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
}

void TestSpelling::cleanup()
{
    m_area.reset();
    if (frmAddCoin::exists())
        delete frmAddCoin::instance();
    if (frmAddCoinWishList::exists())
        delete frmAddCoinWishList::instance();
    tearDownWindowTest();
}

void TestSpelling::underline_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("misspelt");
    // clang-format off
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("right words") << QStringLiteral("Full bands, sharp strike.") << QStringList();
    QTest::newRow("wrong words") << QStringLiteral("teh coin was recieved") << QStringList{"teh", "recieved"};
    QTest::newRow("apostrophes") << QStringLiteral("don't O'Hara's don\u2019t dont") << QStringList{"dont"};
    QTest::newRow("numbers") << QStringLiteral("1921 1921-D MS63 12.50") << QStringList();
    QTest::newRow("guillemets") << QStringLiteral("» coin « »teh«") << QStringList{"teh"};
    QTest::newRow("accented words, whole") << QStringLiteral("café naïve") << QStringList{"café", "naïve"};
    QTest::newRow("capitals") << QStringLiteral("HELLO Hello TEH") << QStringList{"TEH"};
    QTest::newRow("several paragraphs") << QStringLiteral("first teh\nsecond\n\nthird recieve") << QStringList{"teh", "recieve"};
    // clang-format on
}

void TestSpelling::underline()
{
    QFETCH(QString, text);
    QFETCH(QStringList, misspelt);
    m_area->setPlainText(text);
    QTRY_COMPARE(underlined(m_area.get()), misspelt);
}

void TestSpelling::underlineWhileTyping()
{
    QTest::keyClicks(m_area.get(), QStringLiteral("teh"));
    QTRY_COMPARE(underlined(m_area.get()), QStringList{"teh"});
    QTest::keyClick(m_area.get(), Qt::Key_Backspace);
    QTest::keyClicks(m_area.get(), QStringLiteral("e coin"));
    QTRY_COMPARE(underlined(m_area.get()), QStringList());
}

void TestSpelling::menuOnAMisspeltWord()
{
    m_area->setPlainText(QStringLiteral("a teh b"));
    const std::unique_ptr<QMenu> menu = m_spelling->contextMenu(pointAt(m_area.get(), 3));
    const QStringList texts = actionTexts(*menu);
    const QStringList expected = SpellChecker::shared().suggestions(QStringLiteral("teh"), 5);
    QCOMPARE(expected.size(), 5);
    QVERIFY(expected.contains(QStringLiteral("the")));
    // The suggestions, "Add to Dictionary", then the area's own items.
    QCOMPARE(texts.mid(0, 7), (expected + QStringList{"Add to Dictionary", "|"}));
    std::unique_ptr<QMenu> standard(m_area->createStandardContextMenu());
    QCOMPARE(texts.mid(7), actionTexts(*standard));
}

void TestSpelling::menuOnARightWord()
{
    m_area->setPlainText(QStringLiteral("a coin teh"));
    const std::unique_ptr<QMenu> menu = m_spelling->contextMenu(pointAt(m_area.get(), 3));
    std::unique_ptr<QMenu> standard(m_area->createStandardContextMenu());
    QCOMPARE(actionTexts(*menu), actionTexts(*standard));
}

void TestSpelling::suggestionReplacesTheWord()
{
    m_area->setPlainText(QStringLiteral("was recieved, teh"));
    const std::unique_ptr<QMenu> menu = m_spelling->contextMenu(pointAt(m_area.get(), 6));
    QAction *received = actionNamed(*menu, QStringLiteral("received"));
    QVERIFY(received);
    received->trigger();
    QCOMPARE(m_area->toPlainText(), QStringLiteral("was received, teh"));
    QTRY_COMPARE(underlined(m_area.get()), QStringList{"teh"});
    // One step of undo brings the word back.
    m_area->undo();
    QCOMPARE(m_area->toPlainText(), QStringLiteral("was recieved, teh"));
}

void TestSpelling::addedWordNoLongerUnderlined()
{
    const SpellChecker &shared = SpellChecker::shared();
    m_area->setPlainText(QStringLiteral("Grüße from Kleinmünzen"));
    QTRY_COMPARE(underlined(m_area.get()), (QStringList{QStringLiteral("Grüße"), QStringLiteral("Kleinmünzen")}));
    const std::unique_ptr<QMenu> menu = m_spelling->contextMenu(pointAt(m_area.get(), 15));
    QAction *add = actionNamed(*menu, QStringLiteral("Add to Dictionary"));
    QVERIFY(add);
    add->trigger();
    QTRY_COMPARE(underlined(m_area.get()), QStringList{QStringLiteral("Grüße")});
    QCOMPARE(m_area->toPlainText(), QStringLiteral("Grüße from Kleinmünzen"));

    // The personal list in the program's data folder, read at the next start.
    const QString list = shared.personalListFile();
    QCOMPARE(list, m_runFolders->data() + QStringLiteral("/Tallomint/personal-words.txt"));
    QFile file(list);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).split('\n').contains(QStringLiteral("Kleinmünzen")));
    SpellChecker next(SpellChecker::systemDictionaryFolder(), QStringLiteral("C"), list);
    QVERIFY(next.isCorrect(QStringLiteral("Kleinmünzen")));
    QVERIFY(!next.isCorrect(QStringLiteral("Grüße")));
}

void TestSpelling::personalListThatCannotBeSaved_data()
{
    QTest::addColumn<QString>("list");       // below the test's folder
    QTest::addColumn<QString>("obstacleAt"); // made once the list has been read
    QTest::addColumn<QString>("obstacle");   // "folder", "pipe" or "file"
    QTest::addColumn<QString>("reason");     // on the message's second line
    // clang-format off
    QTest::newRow("folder in the list's place") << "words.txt" << "words.txt" << "folder" << "A folder, not a regular file";
    QTest::newRow("named pipe in the list's place") << "words.txt" << "words.txt" << "pipe" << "A named pipe, not a regular file";
    QTest::newRow("file in its folder's place") << "Tallomint/words.txt" << "Tallomint" << "file" << "Not a directory";
    // The list there, on a disk that refuses the save (list and obstacleAt unused).
    QTest::newRow("read-only disk") << "" << "" << "read-only" << "Read-only file system";
    QTest::newRow("unchangeable list") << "" << "" << "unchangeable" << "Operation not permitted";
    QTest::newRow("full disk") << "" << "" << "full" << "No space left on device";
    // clang-format on
}

// The word is accepted all the same; the message names the list and why it
// could not be written, as every other save says it.
void TestSpelling::personalListThatCannotBeSaved()
{
    QFETCH(QString, list);
    QFETCH(QString, obstacleAt);
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // A disk that refuses the save: the list is there, with a word.
    const QByteArray kept("obverse2\n");
    ScratchMounts::RefusingDisk disk(obstacle, dir.path(), QStringLiteral("words.txt"));
    if (disk.folder().isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const bool refusingDisk = list.isEmpty();
    const QString path = refusingDisk ? disk.path() : dir.filePath(list);
    if (refusingDisk)
        QVERIFY(disk.putFile(kept));
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), QStringLiteral("C"), path);
    const QString blocker = dir.filePath(obstacleAt);
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(blocker));
    } else if (obstacle == QLatin1String("pipe")) {
        QVERIFY(TestFiles::makePipe(blocker));
    } else if (obstacle == QLatin1String("file")) {
        QVERIFY(TestFiles::writeBytes(blocker, "a file"));
    } else if (refusingDisk) {
        const ScratchMounts::RefusingDisk::Refusal refusal = disk.refuse();
        if (refusal == ScratchMounts::RefusingDisk::Refusal::NoMarkAllowed)
            QSKIP("This file system, or the test's rights, allow no unchangeable file.");
        QCOMPARE(refusal, ScratchMounts::RefusingDisk::Refusal::Refusing);
    }

    QPlainTextEdit area;
    CommentSpelling *spelling = CommentSpelling::attach(&area, checker);
    QVERIFY(spelling);
    area.resize(400, 200);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.setPlainText(QStringLiteral("Kleinmünzen"));
    QTRY_COMPARE(underlined(&area), QStringList{QStringLiteral("Kleinmünzen")});
    const std::unique_ptr<QMenu> menu = spelling->contextMenu(pointAt(&area, 3));
    QAction *add = actionNamed(*menu, QStringLiteral("Add to Dictionary"));
    QVERIFY(add);
    m_prompts->expectMessage(QStringLiteral("\"Kleinmünzen\" is accepted until Tallomint quits"));
    add->trigger();
    QTRY_COMPARE(underlined(&area), QStringList());

    QVERIFY2(m_prompts->allAnswered(), qPrintable(m_prompts->unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Caution));
    QCOMPARE(m_prompts->messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": %2").arg(path, reason));
    QCOMPARE(m_prompts->messages().first().count(path), 1);
    if (refusingDisk)
        QCOMPARE(TestFiles::readBytes(path), kept);
}

void TestSpelling::personalListThatIsNoFileIsNamedOnce_data()
{
    NoRegularFile::addRows(); // what stands in the list's place
}

// The checker that the first comments area loads never waits on what is in
// the list's place (a faulty read of a pipe is let through by the watchdog
// after its patience, and the test fails); the first area that uses it
// names the list and what it is, once; the areas check their words.
void TestSpelling::personalListThatIsNoFileIsNamedOnce()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    const QString pipe = dir.filePath(QStringLiteral("a pipe"));
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, path, pipe, watchdog));
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), QStringLiteral("C"), path);
    if (watchdog) {
        watchdog->letGo();
        QVERIFY2(!watchdog->readerWasHeld(), "the list's reading waited on the pipe");
    }

    m_prompts->expectMessage(QStringLiteral("The personal word list could not be read"));
    QPlainTextEdit first, second;
    QVERIFY(CommentSpelling::attach(&first, checker));
    QVERIFY(CommentSpelling::attach(&second, checker));
    QVERIFY2(m_prompts->allAnswered(), qPrintable(m_prompts->unexpected.join(QLatin1Char('\n'))));
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(m_prompts->calls.first().icon, int(MessageIcon::Caution));
    QCOMPARE(m_prompts->messages().first().section(QLatin1Char('\n'), 1),
             QStringLiteral("\"%1\": %2").arg(path, reason));
    QCOMPARE(m_prompts->messages().first().count(path), 1);
    second.resize(400, 200);
    second.show();
    QVERIFY(QTest::qWaitForWindowExposed(&second));
    second.setPlainText(QStringLiteral("teh coin"));
    QTRY_COMPARE(underlined(&second), QStringList{"teh"});
}

void TestSpelling::noDictionaryLeavesAPlainArea()
{
    QTemporaryDir empty;
    SpellChecker none(empty.path(), QStringLiteral("C"), empty.filePath("words.txt"));
    QPlainTextEdit area;
    QVERIFY(!CommentSpelling::attach(&area, none));
    QCOMPARE(area.contextMenuPolicy(), Qt::DefaultContextMenu);
    QVERIFY(area.findChildren<CommentSpelling *>().isEmpty());
    QTest::keyClicks(&area, QStringLiteral("teh"));
    QCOMPARE(area.toPlainText(), QStringLiteral("teh"));
    QTRY_COMPARE(underlined(&area), QStringList());
}

void TestSpelling::dialogsCheckTheirComments_data()
{
    QTest::addColumn<bool>("editor");
    // clang-format off
    QTest::newRow("coin editor") << true;
    QTest::newRow("wish-list entry") << false;
    // clang-format on
}

// The comments area checks loaded and typed text; no other field of the
// dialog has spell checking.
void TestSpelling::dialogsCheckTheirComments()
{
    QFETCH(bool, editor);
    Module1::CoinDB = std::make_unique<CoinDatabase>(m_db);
    QVERIFY(Module1::CoinDB->connect());
    Module1::AddEditMode = 1;
    QDialog *dialog = nullptr;
    QPlainTextEdit *comments = nullptr;
    if (editor) {
        frmAddCoin *e = frmAddCoin::instance();
        dialog = e;
        comments = e->EditField6;
    } else {
        frmAddCoinWishList *w = frmAddCoinWishList::instance();
        dialog = w;
        comments = w->EditField6;
    }
    dialog->show();
    const QList<CommentSpelling *> checked = dialog->findChildren<CommentSpelling *>();
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first()->parent(), comments);

    comments->setPlainText(QStringLiteral("Frist strike"));
    QTRY_COMPARE(underlined(comments), QStringList{"Frist"});
    comments->moveCursor(QTextCursor::End);
    QTest::keyClicks(comments, QStringLiteral(", teh"));
    QTRY_COMPARE(underlined(comments), (QStringList{"Frist", "teh"}));
}

int main(int argc, char *argv[])
{
    // Before the first thread: a process with threads enters no namespace.
    return ScratchMounts::runTests<QApplication, TestSpelling>(argc, argv,
                                                               "the read-only and full disk cases are skipped.");
}
#include "tst_spelling.moc"
