// The spell checker of the comments: how a text splits into words, which
// dictionary a locale gets, the conversion to a dictionary's own encoding,
// suggestions, and the personal word list across two starts, in the place
// of something that is no regular file, and on disks that refuse its save
// (small memory file systems of the test's own, see ScratchMounts).
#include "toolkit/SpellChecker.h"

#include "NoRegularFile.h"
#include "PipeWatchdog.h"
#include "ScratchMounts.h"
#include "TestFixtures.h"

#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString English = QStringLiteral("en_US");

bool englishInstalled()
{
    return !SpellChecker::dictionaryFor(SpellChecker::systemDictionaryFolder(), English).isEmpty();
}

QStringList wordTexts(const QString &text, const QVector<SpellChecker::Word> &words)
{
    QStringList out;
    for (const SpellChecker::Word &w : words)
        out << text.mid(w.start, w.length);
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestSpellChecker : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void dictionaryChoice_data();
    void dictionaryChoice();
    void noDictionaryChecksNothing();
    void dictionaryInItsOwnEncoding();
    void suggestions_data();
    void suggestions();
    void addedWordKnownAfterTheNextStart();
    void personalListAsWritten();
    void personalListLines_data();
    void personalListLines();
    void longPersonalListReadInLinearWork();
    void personalListThatCannotBeWritten();
    void personalListThatIsNoFile_data();
    void personalListThatIsNoFile();
    void unreadableListIsNotWrittenOver();
    void refusedSaveGivesTheSystemsReason_data();
    void refusedSaveGivesTheSystemsReason();
};

void TestSpellChecker::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    // clang-format off
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("spaces and punctuation only") << QStringLiteral("  -- ,. » « ") << QStringList();
    QTest::newRow("plain words") << QStringLiteral("Full bands, sharp strike.") << QStringList{"Full", "bands", "sharp", "strike"};
    QTest::newRow("apostrophes inside a word") << QStringLiteral("don't O'Hara's don\u2019t") << QStringList{"don't", "O'Hara's", QStringLiteral("don\u2019t")};
    QTest::newRow("quotes around a word") << QStringLiteral("'coin' \u2019note\u2019 rolls'") << QStringList{"coin", "note", "rolls"};
    QTest::newRow("numbers are no words") << QStringLiteral("1921 2nd MS63 coin 12.5") << QStringList{"coin"};
    QTest::newRow("guillemets") << QStringLiteral("»Morgan«") << QStringList{"Morgan"};
    QTest::newRow("hyphen splits") << QStringLiteral("well-known") << QStringList{"well", "known"};
    QTest::newRow("accented letters") << QStringLiteral("café naïve Zürich") << QStringList{QStringLiteral("café"), QStringLiteral("naïve"), QStringLiteral("Zürich")};
    QTest::newRow("combining accent") << QStringLiteral("cafe\u0301 x") << QStringList{QStringLiteral("cafe\u0301"), "x"};
    QTest::newRow("letter beyond 16 bits") << QStringLiteral("\U0001D49Cbc ok") << QStringList{QStringLiteral("\U0001D49Cbc"), "ok"};
    // clang-format on
}

void TestSpellChecker::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(wordTexts(text, SpellChecker::words(text)), words);
}

void TestSpellChecker::dictionaryChoice_data()
{
    QTest::addColumn<QStringList>("installed"); // files in the folder
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("chosen");
    const QStringList both{"en_US.aff", "en_US.dic", "de_DE.aff", "de_DE.dic", "fr_FR.aff"};
    // clang-format off
    QTest::newRow("the locale's own") << both << QStringLiteral("de_DE") << QStringLiteral("de_DE");
    QTest::newRow("English for a locale without one") << both << QStringLiteral("it_IT") << English;
    QTest::newRow("English when half of it is missing") << both << QStringLiteral("fr_FR") << English;
    QTest::newRow("English for the C locale") << both << QStringLiteral("C") << English;
    QTest::newRow("English for no locale") << both << QString() << English;
    QTest::newRow("no English, other locale") << QStringList{"de_DE.aff", "de_DE.dic"} << QStringLiteral("it_IT") << QString();
    QTest::newRow("nothing installed") << QStringList() << QStringLiteral("de_DE") << QString();
    // clang-format on
}

void TestSpellChecker::dictionaryChoice()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, locale);
    QFETCH(QString, chosen);
    QTemporaryDir dir;
    for (const QString &name : installed)
        QVERIFY(writeFile(dir.filePath(name), "1\n"));
    const QString base = SpellChecker::dictionaryFor(dir.path(), locale);
    QCOMPARE(base, chosen.isEmpty() ? QString() : dir.filePath(chosen));
}

void TestSpellChecker::noDictionaryChecksNothing()
{
    QTemporaryDir dir;
    SpellChecker checker(dir.path(), English, dir.filePath("words.txt"));
    QVERIFY(!checker.isAvailable());
    QCOMPARE(checker.language(), QString());
    QVERIFY(checker.isCorrect(QStringLiteral("teh")));
    QVERIFY(checker.misspelt(QStringLiteral("teh recieve")).isEmpty());
    QVERIFY(checker.suggestions(QStringLiteral("teh")).isEmpty());
    QVERIFY(!checker.addWord(QStringLiteral("teh")));
    QVERIFY(!QFile::exists(dir.filePath("words.txt")));
}

// A dictionary whose SET line names Latin-1: words go to it converted and
// its suggestions come back as the same letters.
void TestSpellChecker::dictionaryInItsOwnEncoding()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("xx_XX.aff"), "SET ISO8859-1\nTRY esianrtolcdugmfphbyvkwüé\n"));
    QVERIFY(writeFile(dir.filePath("xx_XX.dic"), QStringLiteral("2\nZürich\ncafé\n").toLatin1()));
    SpellChecker checker(dir.path(), QStringLiteral("xx_XX"), dir.filePath("words.txt"));
    QVERIFY(checker.isAvailable());
    QCOMPARE(checker.language(), QStringLiteral("xx_XX"));
    QVERIFY(checker.isCorrect(QStringLiteral("Zürich")));
    QVERIFY(checker.isCorrect(QStringLiteral("café")));
    QVERIFY(!checker.isCorrect(QStringLiteral("Zurich")));
    QVERIFY(!checker.isCorrect(QStringLiteral("日本"))); // beyond Latin-1: never known
    QVERIFY(checker.suggestions(QStringLiteral("Zurich")).contains(QStringLiteral("Zürich")));
    QVERIFY(checker.suggestions(QStringLiteral("日本")).isEmpty());
    QVERIFY(checker.addWord(QStringLiteral("Genève")));
    QVERIFY(checker.isCorrect(QStringLiteral("Genève")));
    // The personal list stays UTF-8 whatever the dictionary's encoding.
    QCOMPARE(readFile(dir.filePath("words.txt")), QStringLiteral("Genève\n").toUtf8());
}

void TestSpellChecker::suggestions_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected"); // among them; empty: none at all
    // clang-format off
    QTest::newRow("five at most") << QStringLiteral("teh") << 5 << QStringLiteral("the");
    QTest::newRow("the best first") << QStringLiteral("recieve") << 1 << QStringLiteral("receive");
    QTest::newRow("none asked") << QStringLiteral("teh") << 0 << QString();
    QTest::newRow("below none") << QStringLiteral("teh") << -1 << QString();
    QTest::newRow("empty word") << QString() << 5 << QString();
    // clang-format on
}

void TestSpellChecker::suggestions()
{
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QFETCH(QString, word);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, dir.filePath("words.txt"));
    const QStringList found = checker.suggestions(word, count);
    QVERIFY(found.size() <= qMax(count, 0));
    if (expected.isEmpty())
        QVERIFY(found.isEmpty());
    else
        QVERIFY2(found.contains(expected), qPrintable(found.join(',')));
}

void TestSpellChecker::addedWordKnownAfterTheNextStart()
{
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QString list = dir.filePath("Tallomint/personal-words.txt"); // its folder made on the first add
    const QString text = QStringLiteral("Zürich mintmark coin");
    {
        SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
        QCOMPARE(wordTexts(text, checker.misspelt(text)), (QStringList{QStringLiteral("Zürich"), "mintmark"}));
        QVERIFY(checker.addWord(QStringLiteral("Zürich")));
        QVERIFY(checker.addWord(QStringLiteral("mintmark")));
        QVERIFY(checker.misspelt(text).isEmpty());
    }
    SpellChecker next(SpellChecker::systemDictionaryFolder(), English, list);
    QCOMPARE(next.personalWords(), (QStringList{QStringLiteral("Zürich"), "mintmark"}));
    QVERIFY(next.misspelt(text).isEmpty());
    QVERIFY(!next.isCorrect(QStringLiteral("teh")));
}

// One word a line, UTF-8; read with any line ends, blank lines and repeats
// left out; a word added twice is written once.
void TestSpellChecker::personalListAsWritten()
{
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QString list = dir.filePath("words.txt");
    QVERIFY(writeFile(list, QStringLiteral("Zürich\r\n\r\n  obverse2 \nZürich\rcafé").toUtf8()));
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    QCOMPARE(checker.personalWords(), (QStringList{QStringLiteral("Zürich"), "obverse2", QStringLiteral("café")}));
    QVERIFY(checker.isCorrect(QStringLiteral("café")));
    QVERIFY(checker.addWord(QStringLiteral(" Zürich ")));
    QVERIFY(!checker.addWord(QString()));
    QVERIFY(!checker.addWord(QStringLiteral("two\nlines")));
    QCOMPARE(readFile(list), QStringLiteral("Zürich\nobverse2\ncafé\n").toUtf8());
}

void TestSpellChecker::personalListLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("words");
    const QString bom = QStringLiteral("\uFEFF");
    const QString replaced = QStringLiteral("\uFFFD");
    // clang-format off
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("blank lines only") << QByteArray("\n\r\n \r\t\n") << QStringList();
    QTest::newRow("one word, no line end") << QByteArray("obverse") << QStringList{"obverse"};
    QTest::newRow("LF, CRLF and CR ends") << QByteArray("a\nb\r\nc\rd") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("spaces around a word go") << QByteArray("  mintmark\t \n") << QStringList{"mintmark"};
    QTest::newRow("a repeat keeps the first place") << QByteArray("b\na\n b\nc\na") << QStringList{"b", "a", "c"};
    QTest::newRow("letter case makes another word") << QByteArray("Zurich\nzurich\nZurich") << QStringList{"Zurich", "zurich"};
    QTest::newRow("space inside a word stays") << QByteArray("double  die\ndouble die") << QStringList{"double  die", "double die"};
    QTest::newRow("UTF-8") << QByteArray("Z\xc3\xbcrich\ncaf\xc3\xa9") << QStringList{QStringLiteral("Zürich"), QStringLiteral("café")};
    QTest::newRow("byte order mark left out") << QByteArray("\xef\xbb\xbfobverse\nobverse") << QStringList{"obverse"};
    QTest::newRow("byte order mark inside kept") << QByteArray("a\n\xef\xbb\xbfobverse") << QStringList{"a", bom + "obverse"};
    QTest::newRow("bytes of no UTF-8 replaced") << QByteArray("caf\xe9\ncaf\xe8") << QStringList{"caf" + replaced};
    // clang-format on
}

void TestSpellChecker::personalListLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, words);
    QCOMPARE(SpellChecker::personalWordsOf(bytes), words);
}

// A list of 100,000 words (with repeats, blank lines and every kind of line
// end among them) is read with about one comparison a line: comparing each
// line with every word kept before it took billions, and minutes.
void TestSpellChecker::longPersonalListReadInLinearWork()
{
    constexpr int Words = 100000;
    QByteArray bytes;
    QStringList expected;
    qsizetype lines = 0;
    const char *ends[] = {"\n", "\r\n", "\r"};
    for (int i = 0; i < Words; ++i) {
        const QString word = QStringLiteral("coin%1").arg(i);
        expected << word;
        bytes += word.toUtf8() + ends[i % 3];
        ++lines;
        if (i % 7 == 6) { // an earlier word again, then a blank line
            bytes += "  " + expected.at(i / 2).toUtf8() + " \n\n";
            lines += 2;
        }
    }
    qsizetype comparisons = 0;
    const QStringList words = SpellChecker::personalWordsOf(bytes, &comparisons);
    QCOMPARE(words.size(), Words);
    QCOMPARE(words, expected);
    QVERIFY2(comparisons <= 4 * lines,
             qPrintable(QStringLiteral("%1 comparisons for %2 lines").arg(comparisons).arg(lines)));

    // The checker knows every word of such a list.
    if (!englishInstalled())
        return;
    QTemporaryDir dir;
    const QString list = dir.filePath("words.txt");
    QVERIFY(writeFile(list, bytes));
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    QCOMPARE(checker.personalWords(), expected);
    QVERIFY(checker.isCorrect(QStringLiteral("coin99999")));
    QVERIFY(!checker.isCorrect(QStringLiteral("coin100000")));
}

void TestSpellChecker::personalListThatCannotBeWritten()
{
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QString list = dir.filePath("words.txt");
    QVERIFY(QDir().mkpath(list)); // a folder where the list should be
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    QVERIFY(checker.personalWords().isEmpty());
    QVERIFY(!checker.addWord(QStringLiteral("mintmark")));
    QVERIFY(checker.isCorrect(QStringLiteral("mintmark"))); // accepted until the program ends
}

void TestSpellChecker::personalListThatIsNoFile_data()
{
    NoRegularFile::addRows(); // what stands in the list's place
}

// The checker is loaded with an empty list without waiting on a pipe (a
// faulty read is let through by the watchdog after its patience, and the
// test fails); why the list was not read is given once; an added word is
// accepted, and nothing takes the place of what is there.
void TestSpellChecker::personalListThatIsNoFile()
{
    QFETCH(QString, thing);
    QFETCH(QString, reason);
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QString list = dir.filePath("words.txt");
    const QString pipe = dir.filePath("a pipe");
    std::unique_ptr<PipeWatchdog> watchdog;
    QVERIFY(NoRegularFile::make(thing, list, pipe, watchdog));
    const auto before = NoRegularFile::entryAt(list);
    const auto pipeBefore = NoRegularFile::entryAt(pipe);

    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    if (watchdog) {
        watchdog->letGo();
        QVERIFY2(!watchdog->readerWasHeld(), "the list's reading waited on the pipe");
    }
    QVERIFY(checker.isAvailable());
    QVERIFY(checker.personalWords().isEmpty());
    QCOMPARE(checker.takePersonalListFailure(), reason);
    QCOMPARE(checker.takePersonalListFailure(), QString()); // once
    QString why;
    QVERIFY(!checker.addWord(QStringLiteral("mintmark"), &why));
    QCOMPARE(why, reason);
    QVERIFY(checker.isCorrect(QStringLiteral("mintmark")));
    QCOMPARE(NoRegularFile::entryAt(list), before);
    QCOMPARE(NoRegularFile::entryAt(pipe), pipeBefore);
    QStringList there =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    there.removeAll(QStringLiteral("a pipe"));
    QCOMPARE(there, QStringList{"words.txt"});
}

// A list that is there but whose reading fails (as on a damaged disk: the
// process's own memory, whose first page no read may reach) is named, and
// never written over: its words would be lost.
void TestSpellChecker::unreadableListIsNotWrittenOver()
{
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QString list = dir.filePath("words.txt");
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), list));
    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    QVERIFY(checker.personalWords().isEmpty());
    QCOMPARE(checker.takePersonalListFailure(), QStringLiteral("Input/output error"));
    QString why;
    QVERIFY(!checker.addWord(QStringLiteral("mintmark"), &why));
    QCOMPARE(why, QStringLiteral("Input/output error"));
    QVERIFY(checker.isCorrect(QStringLiteral("mintmark")));
    QCOMPARE(QFileInfo(list).symLinkTarget(), QStringLiteral("/proc/self/mem"));

    // A list that is read is given no failure.
    const QString good = dir.filePath("good.txt");
    QVERIFY(writeFile(good, "obverse2\n"));
    SpellChecker read(SpellChecker::systemDictionaryFolder(), English, good);
    QCOMPARE(read.takePersonalListFailure(), QString());
    QCOMPARE(read.personalWords(), QStringList{"obverse2"});
}

void TestSpellChecker::refusedSaveGivesTheSystemsReason_data()
{
    ScratchMounts::addRefusedSaveRows("list"); // "existing": a list is there before
}

// The system's own words, never Qt's "Existing file ... is not writable";
// the list stays as it was, with nothing left beside it.
void TestSpellChecker::refusedSaveGivesTheSystemsReason()
{
    QFETCH(QString, place);
    QFETCH(bool, existing);
    QFETCH(QString, reason);
    if (!englishInstalled())
        QSKIP("no English (US) dictionary installed");
    QTemporaryDir dir;
    const QByteArray kept("obverse2\n");
    ScratchMounts::RefusingDisk disk(place, dir.path(), QStringLiteral("words.txt"));
    const QString folder = disk.folder();
    if (folder.isEmpty())
        QSKIP("This system lets the test mount no file system of its own.");
    const QString list = disk.path();
    if (existing)
        QVERIFY(disk.putFile(kept));
    const ScratchMounts::RefusingDisk::Refusal refusal = disk.refuse();
    if (refusal == ScratchMounts::RefusingDisk::Refusal::NoMarkAllowed)
        QSKIP("This file system, or the test's rights, allow no unchangeable file.");
    QCOMPARE(refusal, ScratchMounts::RefusingDisk::Refusal::Refusing);

    SpellChecker checker(SpellChecker::systemDictionaryFolder(), English, list);
    QCOMPARE(checker.personalWords(), existing ? QStringList{"obverse2"} : QStringList());
    QString why;
    QVERIFY(!checker.addWord(QStringLiteral("mintmark"), &why));
    QCOMPARE(why, reason);
    QVERIFY(checker.isCorrect(QStringLiteral("mintmark")));
    if (existing)
        QCOMPARE(readFile(list), kept);
    else
        QVERIFY(!QFileInfo::exists(list));
    QStringList beside = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    beside.removeAll(QStringLiteral("words.txt"));
    beside.removeAll(QStringLiteral("filler"));
    QCOMPARE(beside, QStringList());
}

int main(int argc, char *argv[])
{
    // Before the first thread: a process with threads enters no namespace.
    return ScratchMounts::runTests<QCoreApplication, TestSpellChecker>(
        argc, argv, "the read-only and full disk cases are skipped.");
}
#include "tst_spellchecker.moc"
