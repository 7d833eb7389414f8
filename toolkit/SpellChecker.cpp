#include "toolkit/SpellChecker.h"

#include "app/FileTypes.h"
#include "app/Startup.h"
#include "toolkit/CodePoints.h"

#include <hunspell.hxx>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <utility>

namespace {

const QString FallbackLanguage = QStringLiteral("en_US");
// Checked words remembered before the memory starts again.
constexpr int KnownWordsLimit = 50000;

bool hasDictionary(const QString &base)
{
    return QFileInfo(base + QStringLiteral(".aff")).isFile() && QFileInfo(base + QStringLiteral(".dic")).isFile();
}

bool isApostrophe(char32_t c)
{
    return c == U'\'' || c == U'\u2019';
}

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// A word of the personal list as the set of the words read keeps it: its
// text, and where its comparisons are counted (nowhere when null).
struct ListWord {
    QString text;
    qsizetype *comparisons = nullptr;
};

bool operator==(const ListWord &a, const ListWord &b)
{
    if (a.comparisons)
        ++*a.comparisons;
    return a.text == b.text;
}

size_t qHash(const ListWord &word, size_t seed = 0)
{
    return qHash(word.text, seed);
}

} // namespace

QStringList SpellChecker::personalWordsOf(const QByteArray &bytes, qsizetype *comparisons)
{
    // The words kept so far, looked up by their text: each line costs about
    // one comparison, however many words came before it.
    QSet<ListWord> kept;
    QStringList words;
    const QString text = QString::fromUtf8(bytes).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        if (word.isEmpty())
            continue;
        const qsizetype before = kept.size();
        kept.insert(ListWord{word, comparisons});
        if (kept.size() != before)
            words << word;
    }
    return words;
}

QString SpellChecker::takePersonalListFailure()
{
    return std::exchange(m_personalFailureTaken, true) ? QString() : m_personalReadFailure;
}

QString SpellChecker::systemDictionaryFolder()
{
    return QStringLiteral("/usr/share/hunspell");
}

QString SpellChecker::personalListPath()
{
    return QDir(Startup::settingsFolder()).filePath(QStringLiteral("personal-words.txt"));
}

QString SpellChecker::dictionaryFor(const QString &folder, const QString &localeName)
{
    const QDir dir(folder);
    for (const QString &name : {localeName, FallbackLanguage}) {
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            continue;
        const QString base = dir.filePath(name);
        if (hasDictionary(base))
            return base;
    }
    return {};
}

QVector<SpellChecker::Word> SpellChecker::words(const QString &text)
{
    QVector<Word> found;
    const int size = int(text.size());
    int i = 0;
    while (i < size) {
        qsizetype width = 1;
        char32_t c = codePointAt(text, i, &width);
        if (!isWordCharacter(c) || QChar::isMark(c)) {
            i += width;
            continue;
        }
        // A word: letters, digits and marks, and an apostrophe that stands
        // between two of them.
        const int start = i;
        bool digit = false;
        while (i < size) {
            c = codePointAt(text, i, &width);
            if (isWordCharacter(c)) {
                digit = digit || QChar::isNumber(c);
                i += width;
                continue;
            }
            if (isApostrophe(c) && i + 1 < size) {
                qsizetype nextWidth = 1;
                if (isWordCharacter(codePointAt(text, i + 1, &nextWidth))) {
                    i += width;
                    continue;
                }
            }
            break;
        }
        if (!digit)
            found.push_back({start, i - start});
    }
    return found;
}

SpellChecker::SpellChecker(const QString &dictionaryFolder, const QString &localeName, const QString &personalList)
    : m_personalPath(personalList)
{
    const QString base = dictionaryFor(dictionaryFolder, localeName);
    if (base.isEmpty())
        return;
    const QByteArray aff = QFile::encodeName(base + QStringLiteral(".aff"));
    const QByteArray dic = QFile::encodeName(base + QStringLiteral(".dic"));
    auto hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
    // The dictionary's words are in the encoding of its SET line.
    const std::string encoding = hunspell->get_dict_encoding();
    m_encoder = QStringEncoder(encoding.c_str(), QStringConverter::Flag::Stateless);
    m_decoder = QStringDecoder(encoding.c_str(), QStringConverter::Flag::Stateless);
    if (!m_encoder.isValid() || !m_decoder.isValid()) {
        qWarning("Spell checking is off: the dictionary %s is in %s, which cannot be converted", aff.constData(),
                 encoding.c_str());
        return;
    }
    m_hunspell = std::move(hunspell);
    m_language = QFileInfo(base).fileName();
    // Only a regular file is read: a named pipe would hold the caller (the
    // first editor that checks its comments) until someone wrote to it.
    const FileTypes::FileRead list = FileTypes::readRegularFile(m_personalPath);
    if (list.outcome == FileTypes::FileRead::Outcome::Read)
        m_personal = personalWordsOf(list.bytes);
    else if (list.outcome != FileTypes::FileRead::Outcome::Missing)
        m_personalReadFailure = list.reason;
    m_personalUnreadable = list.outcome == FileTypes::FileRead::Outcome::Failed;
    for (const QString &word : std::as_const(m_personal)) {
        std::string bytes;
        if (encode(word, &bytes))
            m_hunspell->add(bytes);
    }
}

SpellChecker::~SpellChecker() = default;

SpellChecker &SpellChecker::shared()
{
    static SpellChecker checker(systemDictionaryFolder(), QLocale::system().name(), personalListPath());
    return checker;
}

bool SpellChecker::encode(const QString &word, std::string *out) const
{
    const QByteArray bytes = m_encoder.encode(word);
    if (m_encoder.hasError()) {
        // A character the dictionary's encoding lacks: no word of it is known.
        m_encoder.resetState();
        return false;
    }
    *out = bytes.toStdString();
    return true;
}

QString SpellChecker::decode(const std::string &text) const
{
    const QString decoded = m_decoder(QByteArrayView(text.data(), qsizetype(text.size())));
    m_decoder.resetState();
    return decoded;
}

bool SpellChecker::isCorrect(const QString &word) const
{
    if (!m_hunspell || word.isEmpty())
        return true;
    const auto known = m_known.constFind(word);
    if (known != m_known.constEnd())
        return known.value();
    std::string bytes;
    const bool correct = encode(word, &bytes) && m_hunspell->spell(bytes);
    if (m_known.size() >= KnownWordsLimit)
        m_known.clear();
    m_known.insert(word, correct);
    return correct;
}

QVector<SpellChecker::Word> SpellChecker::misspelt(const QString &text) const
{
    QVector<Word> wrong;
    if (!m_hunspell)
        return wrong;
    for (const Word &w : words(text))
        if (!isCorrect(text.mid(w.start, w.length)))
            wrong.push_back(w);
    return wrong;
}

QStringList SpellChecker::suggestions(const QString &word, int count) const
{
    QStringList found;
    std::string bytes;
    if (!m_hunspell || count <= 0 || !encode(word, &bytes))
        return found;
    for (const std::string &s : m_hunspell->suggest(bytes)) {
        const QString suggestion = decode(s);
        if (!suggestion.isEmpty() && !found.contains(suggestion))
            found << suggestion;
        if (found.size() >= count)
            break;
    }
    return found;
}

bool SpellChecker::addWord(const QString &word, QString *reason)
{
    const QString w = word.trimmed();
    std::string bytes;
    if (!m_hunspell || w.isEmpty() || w.contains(QLatin1Char('\n')) || !encode(w, &bytes))
        return false;
    m_hunspell->add(bytes);
    m_known.clear();
    if (!m_personal.contains(w))
        m_personal << w;
    // A list that is there but could not be read is not written over: its
    // words would be lost. (What is no regular file, the writing refuses.)
    if (m_personalUnreadable) {
        if (reason)
            *reason = m_personalReadFailure;
        return false;
    }
    // The whole list written aside and renamed into place, in its folder,
    // made first when missing: a folder that cannot be made fails the write,
    // which says why.
    QDir().mkpath(QFileInfo(m_personalPath).absolutePath());
    return FileTypes::saveWhole(m_personalPath, (m_personal.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                reason);
}
