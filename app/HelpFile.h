#pragma once
// Where the help page lies: "help/index.html" beside the program (the build
// folder keeps it there), else the installed one; the first when neither
// exists.
#include <QString>

namespace HelpFile {

// The help page of the running program: beside the folder that
// setProgramFolderForTests() set, else beside the program itself.
QString find();
// The help page of a program in programFolder.
QString find(const QString &programFolder);
// The folder that find() takes for the program's own; "" goes back to the
// program's. Tests give one of their own, so that a page a test puts in
// place lies in its own folder, not beside a test program that another copy
// runs at the same time.
void setProgramFolderForTests(const QString &folder);
// What the user is told when no program could show the page.
QString openFailedMessage(const QString &file);

} // namespace HelpFile
