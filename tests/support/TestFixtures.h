#pragma once
// What many tests share: reading and writing a whole file, the default
// category names, and the fixtures that give each test fresh folders and
// the globals as at program start. A fixture's teardown puts the globals
// back BEFORE it checks anything, so a failed check cannot leak a database,
// a settings file or an answer into the next test.
#include "app/Categories.h"
#include "app/Module1.h"
#include "ScriptedPrompts.h"
#include "TestDatabases.h"

#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace TestFiles {

// The whole file; empty when it cannot be read.
inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with these bytes; false when not all were written.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Makes a named pipe at `path`; false when it cannot be made.
inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Whether `path` itself (a link not followed) is a named pipe.
inline bool isPipe(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// What became of a link to a named pipe that a save was refused on: "" when
// the pipe is still a pipe, the link still leads to it, and nothing was left
// beside them (no file written aside), else what changed.
inline QString linkToPipeChange(const QString &link, const QString &pipe)
{
    const QFileInfo linkInfo(link);
    const QString pipeName = QFileInfo(pipe).fileName();
    if (!isPipe(pipe))
        return QStringLiteral("the pipe is no longer a pipe");
    if (linkInfo.symLinkTarget() != pipe)
        return QStringLiteral("the link leads to \"%1\"").arg(linkInfo.symLinkTarget());
    QStringList expected{linkInfo.fileName(), pipeName};
    expected.sort();
    QStringList there = linkInfo.dir().entryList({QLatin1Char('*') + linkInfo.completeBaseName() + QLatin1Char('*'),
                                                  QLatin1Char('*') + pipeName + QLatin1Char('*')},
                                                 QDir::AllEntries | QDir::System | QDir::Hidden);
    there.sort();
    return there == expected ? QString() : QStringLiteral("beside them: ") + there.join(QStringLiteral(", "));
}

// The category names of a new program (element 0 stays empty).
inline QStringList defaultCategories()
{
    QStringList names{QString()};
    Categories::CreateCoinTypes(names);
    return names;
}

// What SQLite keeps of a CREATE TABLE text: the two leading keywords in
// capitals with one blank after each, the rest as written.
inline QString asStored(const char *createText)
{
    QString text = QString::fromLatin1(createText);
    text.replace(
        QRegularExpression(QStringLiteral("^\\s*create\\s+table\\s+"), QRegularExpression::CaseInsensitiveOption),
        QStringLiteral("CREATE TABLE "));
    return text;
}

} // namespace TestFiles

// A fresh temporary folder for each test and the globals as at program
// start. A test class derives from it, calls setUpFolder() from init() and
// tearDownFolder() from cleanup().
class FolderFixture {
protected:
    void setUpFolder()
    {
        Module1::ResetGlobals();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void tearDownFolder()
    {
        Module1::ResetGlobals();
        m_dir.reset();
    }

    QString filePath(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Fresh application-data, preferences and runtime folders, scripted dialogs
// and the globals as at program start. setUpPromptedTest() from init(),
// tearDownPromptedTest() from cleanup(): the teardown resets the globals,
// then fails the test when a scripted answer went unused or a dialog came
// that nobody expected.
class PromptedFixture {
protected:
    void setUpPromptedTest()
    {
        Module1::ResetGlobals();
        m_folders = std::make_unique<TestFolders>();
        m_prompts = std::make_unique<ScriptedPrompts>();
    }

    void tearDownPromptedTest()
    {
        Module1::ResetGlobals();
        const bool answered = m_prompts && m_prompts->allAnswered();
        const QString report = m_prompts ? m_prompts->unexpected.join(QLatin1Char('\n')) +
                                               QStringLiteral("\n%1 scripted answers unused").arg(m_prompts->pending())
                                         : QStringLiteral("no scripted prompts");
        m_prompts.reset();
        m_folders.reset();
        QVERIFY2(answered, qPrintable(report));
    }

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};
