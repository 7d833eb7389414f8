#pragma once
// A large photograph of 16 bits a channel against its 8-bit copy, chosen in
// the coin editor, and stored in a coin and viewed as View Front Picture
// views it (the picture read from the coin database): how long the main
// thread stands still at most, how long until the picture shows, and how far
// the peak of resident memory rises; then five quick views (each closed by
// Escape 0.3 s after it opened), until every read they started has ended.
#include <QList>
#include <QString>

namespace BigPictureBench {

struct Figure {
    QString name;     // the bench line's name
    double value = 0; // the best (lowest) of the runs
    const char *unit = "";
};

// Writes the two files (`width` by `height`, gradients and a camera's grain)
// and a coin database for each into `folder`, and measures each `runs`
// times, in turn. Empty when the
// pictures could not be made or a run failed (said on stderr).
QList<Figure> run(const QString &folder, int width, int height, int runs);

} // namespace BigPictureBench
