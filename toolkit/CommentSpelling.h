#pragma once
// Spell checking as the user types in a comments area: misspelt words get a
// red wavy underline, and the right-click menu on one starts with up to five
// suggestions and "Add to Dictionary" above the area's own edit items. The
// words are checked by the program's one SpellChecker.
#include <memory>
#include <QObject>
#include <QPointer>
#include <QSyntaxHighlighter>

class QMenu;
class QPlainTextEdit;
class QPoint;
class SpellChecker;

// Underlines the words of a document that the checker does not know.
class SpellHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    SpellHighlighter(QTextDocument *document, const SpellChecker &checker);
    // The format of a misspelt word.
    static QTextCharFormat misspeltFormat();

protected:
    void highlightBlock(const QString &text) override;

private:
    const SpellChecker &m_checker;
};

class CommentSpelling : public QObject {
    Q_OBJECT

public:
    // Spell checking for the area with the program's shared checker; none
    // (nullptr) when no dictionary is installed: the area stays plain.
    static CommentSpelling *attach(QPlainTextEdit *area);
    // The same with a checker of the caller's, which outlives the area.
    // The first area of a checker whose personal list could not be read
    // tells the user so, once (the list and why).
    static CommentSpelling *attach(QPlainTextEdit *area, SpellChecker &checker);

    // The menu that a right-click at pos (in the area's viewport) opens:
    // on a misspelt word, its suggestions and "Add to Dictionary" above the
    // area's standard items. The caller owns it.
    std::unique_ptr<QMenu> contextMenu(const QPoint &pos);
    SpellHighlighter *highlighter() const { return m_highlighter; }

private:
    CommentSpelling(QPlainTextEdit *area, SpellChecker &checker);
    void showContextMenu(const QPoint &pos);
    void addToDictionary(const QString &word);

    QPlainTextEdit *m_area;
    SpellChecker &m_checker;
    SpellHighlighter *m_highlighter;
};
