#pragma once
// What the programs in bench/ set up before their application object: the
// user's folders replaced by temporary ones, and no screen needed.
class QTemporaryDir;

namespace BenchEnvironment {

// Points the data, settings, cache and runtime folders (XDG_*) at new
// folders inside `work`, open to the owner alone, so nothing touches the
// user's files; and runs Qt without a screen unless QT_QPA_PLATFORM names a
// platform. Call before the QApplication is made.
void useTemporaryFolders(const QTemporaryDir &work);

} // namespace BenchEnvironment
