#pragma once
// Opens a web address or a local file or folder with the desktop's default
// program. On Linux this runs `xdg-open` as a child process: the desktop
// services call counts an opener that merely started as a success, so a
// desktop without a browser or file manager would stay silent. The answer
// comes later, from the event loop; nothing waits for the opener.
#include <functional>
#include <QUrl>

namespace UrlOpener {

// `done` (may be empty) gets true once the opener has ended with status 0,
// false when it could not start, crashed or ended with another status.
void open(const QUrl &url, std::function<void(bool opened)> done);

} // namespace UrlOpener
