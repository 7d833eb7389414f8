#pragma once
// The coin editor on a large collection: adding a coin with two full-size
// photographs, and closing the editor until the new coin is in the list.
#include <functional>
#include <QString>

class QTextStream;
class Window1;

namespace EditorBench {

struct Figures {
    double addCoin = -1;        // best press of "Add" to the committed coin, s
    double closeRefresh = -1;   // best close of the editor to the coin shown in the list, s
    double choosePictures = -1; // choosing the two photographs (not part of the add), s
    qint64 photoBytes = 0;      // size of one photograph's JPEG file
};

// Makes two 4000 by 3000 JPEG photographs in `folder`, then `runs` times
// opens the editor on the shown collection, chooses them as front and back,
// adds a coin and closes the editor. `between` runs untimed after each run.
// The added coins are deleted again, so the database keeps its coin count.
// False, with the reason on `err`, when a step failed.
bool run(Window1 *window, const QString &folder, int runs, Figures *figures, QTextStream &err,
         const std::function<void()> &between);

} // namespace EditorBench
