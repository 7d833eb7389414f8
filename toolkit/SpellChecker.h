#pragma once
// Spell checking of the comments: splits a text into words, checks them
// with a Hunspell dictionary, suggests corrections and keeps the user's own
// words in a personal word list (one word a line, UTF-8) beside the settings
// file. The list is never written into the coin database.
#include <memory>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVector>

class Hunspell;

class SpellChecker {
public:
    // A word of a text: its first character and its length.
    struct Word {
        int start = 0;
        int length = 0;
        bool operator==(const Word &o) const { return start == o.start && length == o.length; }
    };

    // Where the dictionaries are installed.
    static QString systemDictionaryFolder(); // "/usr/share/hunspell"
    // The personal word list: the file "personal-words.txt" in the settings folder.
    static QString personalListPath();
    // The dictionary of a locale ("de_DE"): its own when the folder holds
    // it, else English (US); empty when neither is there. Gives the path
    // without ".aff"/".dic".
    static QString dictionaryFor(const QString &folder, const QString &localeName);
    // The words of a text: letters and marks, with the apostrophes inside a
    // word ("don't"); words holding a digit ("1921", "2nd") are left out.
    static QVector<Word> words(const QString &text);
    // The words of a personal list's bytes (UTF-8): one a line, lines
    // ending with LF, CRLF or CR, each word without the spaces around it,
    // blank lines and repeats left out, in the order of their first line.
    // `comparisons`, when given, counts the comparisons of a line's word
    // with a word kept before it.
    static QStringList personalWordsOf(const QByteArray &bytes, qsizetype *comparisons = nullptr);

    // Loads the dictionary that dictionaryFor chooses and the personal list
    // at personalList (a missing list is an empty one). Only a regular file
    // is read: anything else (a named pipe, a folder, a device, or a link to
    // one), or a file that cannot be read, counts as an empty list, and
    // takePersonalListFailure() says why.
    SpellChecker(const QString &dictionaryFolder, const QString &localeName, const QString &personalList);
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // The checker of this program run, loaded at its first use (the user's
    // locale, the installed dictionaries, the personal list). A static
    // object: it holds nothing still to be written (a word added is written
    // at once), as main() may end the program without destroying it (see
    // app/Module1.h).
    static SpellChecker &shared();

    // False when no dictionary could be loaded: every word counts as right.
    bool isAvailable() const { return m_hunspell != nullptr; }
    // The dictionary's name ("en_US"), empty when none is loaded.
    QString language() const { return m_language; }

    bool isCorrect(const QString &word) const;
    // The words of a text that the dictionary does not know.
    QVector<Word> misspelt(const QString &text) const;
    // Up to `count` corrections of a word, best first.
    QStringList suggestions(const QString &word, int count = 5) const;
    // Accepts a word from now on and appends it to the personal list; false
    // when the list could not be written (the word is accepted until the
    // program ends all the same), with the system's reason in `reason` when
    // given. A list that is there but could not be read is never written
    // over.
    bool addWord(const QString &word, QString *reason = nullptr);
    // The words of the personal list, as read and added.
    QStringList personalWords() const { return m_personal; }
    // Where the personal list is kept.
    QString personalListFile() const { return m_personalPath; }
    // Why the personal list could not be read when the checker was loaded
    // ("A named pipe, not a regular file", "Input/output error"): given
    // once, "" after that and when it was read or there was none.
    QString takePersonalListFailure();

private:
    bool encode(const QString &word, std::string *out) const;
    QString decode(const std::string &text) const;

    std::unique_ptr<Hunspell> m_hunspell;
    QString m_language;
    QString m_personalPath;
    QStringList m_personal;
    QString m_personalReadFailure;       // why the list was not read, "" when it was
    bool m_personalFailureTaken = false; // takePersonalListFailure() gave it
    bool m_personalUnreadable = false;   // a file there that could not be read
    mutable QStringEncoder m_encoder;
    mutable QStringDecoder m_decoder;
    // Words already checked: typing re-checks a whole paragraph at every key.
    mutable QHash<QString, bool> m_known;
};
