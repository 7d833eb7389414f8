#pragma once
// A coin database of many coins for the benchmark, made with the program's
// own schema and database layer: realistic fields, a JPEG thumbnail front and
// back on every coin, and a full picture on one coin in ten.
#include <QString>

namespace BenchDatabase {

// How many coins the Coins table of the file holds; -1 when the file is
// missing or is not a coin database.
qint64 coinCount(const QString &path);

// Makes a new coin database of `coins` coins at path (replacing any file
// there). The category list Module1::gCoinTypes must hold the defaults.
// Progress goes to stderr. False, with a message on stderr, on failure.
bool build(const QString &path, int coins);

// Base64 of the bytes in lines of 76 characters separated by "\n", as
// pictures are stored.
QString pictureText(const QByteArray &bytes);

} // namespace BenchDatabase
