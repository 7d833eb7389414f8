/*
 * Sets up the shared environment of the screenshot tours. Folders points the XDG data, config and
 * cache folders into a temporary folder. start names the application and prepares the output
 * folder. openCollection makes the settings file and the global collection.
 */
#include "TourSetup.h"

#include "app/Categories.h"
#include "app/CoinDatabase.h"
#include "app/FileTypes.h"
#include "app/iniClass.h"
#include "app/Module1.h"
#include "app/Startup.h"

#include <cstdio>
#include <QApplication>
#include <QDir>
#include <QFile>

Tour::Folders::Folders()
{
    // Unbuffered stdout makes each progress line appear at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        // Each variable gets a lower-cased folder of its own name, e.g. xdg_config_home inside the
        // temporary folder.
        const QString folder = m_work.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(folder);
        qputenv(name, QFile::encodeName(folder));
    }
    FileTypes::_Initialize();
}

QString Tour::start(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("Tallomint"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    Categories::CreateCoinTypes(Module1::gCoinTypes);
    return out;
}

void Tour::openCollection(const QString &db)
{
    // The settings folder is created before the iniClass that uses the settings file in it.
    QDir().mkpath(Startup::settingsFolder());
    Module1::myINI = std::make_unique<iniClass>(Startup::settingsFilePath());
    Module1::AltGridColor = Module1::DefaultAltGridColor;
    Module1::UseDollarSign = true;
    Module1::CoinDB = std::make_unique<CoinDatabase>(db);
}
