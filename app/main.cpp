#include "app/App.h"
#include "app/FileTypes.h"
#include "app/QtPrompts.h"
#include "mainwindow/Window1.h"

int main(int argc, char **argv)
{
    FileTypes::_Initialize();
    App app(argc, argv);
    Window1::attachToApp();
    QtPrompts prompts;
    Prompts::install(&prompts);
    // The desktop hands a coin database over as the first argument.
    const QString document = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    return app.run(document);
}
