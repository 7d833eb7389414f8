/*
 * Each attached comments area gets a highlighter that underlines, block by block, the words the
 * checker reports misspelt, and a handler for its context menu that builds the area's standard
 * menu and, on such a word, puts replacements and an add item above it. Every highlighter joins
 * one static list when made, and adding a word rehighlights each one still alive, so every area
 * drops the underline together. The constructor is private, so an area gets spelling only through
 * attach, which makes nothing when the checker is unavailable.
 */
#include "toolkit/CommentSpelling.h"

#include "app/FileTypes.h"
#include "app/Module1.h"
#include "toolkit/SpellChecker.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace {

// The most suggestions asked of the checker for one word.
constexpr int SuggestionCount = 5;

// Every highlighter alive, so that a word added in one area stops being
// underlined in all of them.
QList<QPointer<SpellHighlighter>> &highlighters()
{
    // Entries are QPointers, so a deleted highlighter leaves a null entry rather than a dangling
    // one.
    static QList<QPointer<SpellHighlighter>> all;
    return all;
}

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument *document, const SpellChecker &checker)
    : QSyntaxHighlighter(document), m_checker(checker)
{
    QList<QPointer<SpellHighlighter>> &all = highlighters();
    // Clears the entries of highlighters deleted so far, so the list does not grow with dead ones;
    // any deleted later stay null until the next is made.
    all.removeAll(nullptr);
    all << this;
}

QTextCharFormat SpellHighlighter::misspeltFormat()
{
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(QColor(255, 0, 0));
    return format;
}

void SpellHighlighter::highlightBlock(const QString &text)
{
    // Built on the first call and shared by every highlighter.
    static const QTextCharFormat misspelt = misspeltFormat();
    // The word offsets are within this block's text, which is what setFormat expects.
    for (const SpellChecker::Word &w : m_checker.misspelt(text))
        setFormat(w.start, w.length, misspelt);
}

CommentSpelling *CommentSpelling::attach(QPlainTextEdit *area)
{
    return attach(area, SpellChecker::shared());
}

CommentSpelling *CommentSpelling::attach(QPlainTextEdit *area, SpellChecker &checker)
{
    if (!checker.isAvailable())
        return nullptr;
    // A personal list that could not be read is named once, by the first
    // area that uses the checker.
    const QString failure = checker.takePersonalListFailure();
    if (!failure.isEmpty())
        Module1::ShowMessageBox(
            FileTypes::failureMessage(QStringLiteral("The personal word list could not be read: the words added to the "
                                                     "dictionary before are not known until it can be."),
                                      checker.personalListFile(), failure),
            MessageIcon::Caution);
    return new CommentSpelling(area, checker);
}

CommentSpelling::CommentSpelling(QPlainTextEdit *area, SpellChecker &checker)
    : QObject(area), m_area(area), m_checker(checker), m_highlighter(new SpellHighlighter(area->document(), checker))
{
    setObjectName(QStringLiteral("CommentSpelling"));
    // The menu's position comes in the viewport's coordinates.
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal fires only under the custom policy, and the area then shows no menu of its own,
    // so contextMenu rebuilds the standard one.
    connect(area, &QWidget::customContextMenuRequested, this, &CommentSpelling::showContextMenu);
}

std::unique_ptr<QMenu> CommentSpelling::contextMenu(const QPoint &pos)
{
    // The standard menu is new and the caller's to delete, so it is wrapped at once.
    std::unique_ptr<QMenu> menu(m_area->createStandardContextMenu(pos));
    const QTextCursor at = m_area->cursorForPosition(pos);
    const QTextBlock block = at.block();
    const QString text = block.text();
    const int inBlock = at.positionInBlock();
    for (const SpellChecker::Word &w : m_checker.misspelt(text)) {
        // Both ends count: a word at 4 of length 5 takes clicks from 4 through 9, so a click just
        // after its last letter still offers it.
        if (inBlock < w.start || inBlock > w.start + w.length)
            continue;
        const QString word = text.mid(w.start, w.length);
        // The word's place in the whole document, kept for the replacement made later.
        const int from = block.position() + w.start;
        // On an empty menu this is nullptr, and inserting before nullptr appends.
        QAction *first = menu->actions().value(0);
        for (const QString &suggestion : m_checker.suggestions(word, SuggestionCount)) {
            QAction *replace = new QAction(suggestion, menu.get());
            // from and word are captured by value, so the action still knows its target after the
            // menu is gone or the text has moved.
            connect(replace, &QAction::triggered, this, [this, from, word, suggestion] {
                QTextCursor cursor(m_area->document());
                cursor.setPosition(from);
                cursor.setPosition(from + int(word.size()), QTextCursor::KeepAnchor);
                // Only the word that was offered is replaced.
                if (cursor.selectedText() == word)
                    cursor.insertText(suggestion);
            });
            // Each goes before the first standard item, so the suggestions keep the checker's
            // order at the top.
            menu->insertAction(first, replace);
        }
        QAction *add = new QAction(QStringLiteral("Add to Dictionary"), menu.get());
        add->setObjectName(QStringLiteral("AddToDictionary"));
        connect(add, &QAction::triggered, this, [this, word] { addToDictionary(word); });
        menu->insertAction(first, add);
        menu->insertSeparator(first);
        // Only the first misspelt word that holds the click gets items.
        break;
    }
    return menu;
}

void CommentSpelling::showContextMenu(const QPoint &pos)
{
    // The actions are the menu's children, so they are deleted with it when this returns, after
    // exec has run any chosen one.
    const std::unique_ptr<QMenu> menu = contextMenu(pos);
    // pos is in the viewport's coordinates, so it is mapped from the viewport, not the area.
    menu->exec(m_area->viewport()->mapToGlobal(pos));
}

void CommentSpelling::addToDictionary(const QString &word)
{
    QString reason;
    const bool saved = m_checker.addWord(word, &reason);
    // Done whether or not the save worked, and the null entries of deleted highlighters are
    // skipped.
    for (const QPointer<SpellHighlighter> &h : std::as_const(highlighters()))
        if (h)
            h->rehighlight();
    if (!saved)
        Module1::ShowMessageBox(
            FileTypes::failureMessage(QStringLiteral("\"%1\" is accepted until Tallomint quits, but the personal "
                                                     "word list could not be saved.")
                                          .arg(word),
                                      m_checker.personalListFile(), reason),
            MessageIcon::Caution);
}
