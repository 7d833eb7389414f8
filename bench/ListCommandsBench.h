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
    // The same statements alone (each prepared once, in one committed
    // transaction) on a like selection: the next `rows` rows of the list.
    int likeWithPhotos = 0;
    double recolourStatements = -1;
    double changeCategoryStatements = -1;
    double deleteRowsStatements = -1;
};

// Runs the three commands on the first `rows` rows of the collection list,
// and after each the same statements alone on the next `rows` rows.
// Deletes those 2 x `rows` coins from the open database: run it last, on a copy.
// False, with a message on err, when a command did not do its work.
bool run(Window1 *window, int rows, Figures *figures, QTextStream &err);

} // namespace ListCommandsBench
