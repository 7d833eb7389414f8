#pragma once
// Where the help page lies: "help/index.html" beside the program (the build
// folder keeps it there), else the installed one; the first when neither
// exists.
#include <QString>

namespace HelpFile {

// The help page of the running program.
QString find();
// The help page of a program in programFolder.
QString find(const QString &programFolder);
// What the user is told when no program could show the page.
QString openFailedMessage(const QString &file);

} // namespace HelpFile
