#pragma once
// The list commands on many selected coins: recolour, move to another
// category, delete, each committed and the list filled again.
#include <QTextStream>

class Window1;

namespace ListCommandsBench {

struct Figures {
    int selected = 0;
    int withPhotos = 0;
    double recolour = -1;
    double changeCategory = -1;
    double deleteRows = -1;
};

// Runs the three commands on the first `rows` rows of the collection list.
// Deletes those coins from the open database: run it last, on a copy.
// False, with a message on err, when a command did not do its work.
bool run(Window1 *window, int rows, Figures *figures, QTextStream &err);

} // namespace ListCommandsBench
