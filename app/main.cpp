#include "app/App.h"
#include "app/FileTypes.h"
#include "app/ParallelWork.h"
#include "app/QtPrompts.h"
#include "mainwindow/Window1.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    FileTypes::_Initialize();
    int status = 0;
    {
        App app(argc, argv);
        Window1::attachToApp();
        QtPrompts prompts;
        Prompts::install(&prompts);
        // The desktop hands a coin database over as the first argument.
        const QString document = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        status = app.run(document);
    }
    // Work let go (a reading left by Cancel) may still wait on a file that
    // does not answer. The program ends without waiting for it; as it may
    // wake at any moment, the static objects of the program and its
    // libraries are then left as they are instead of destroyed under it.
    // That loses nothing, as none of the program's holds state still to be
    // written (the rule stated where they are declared: app/Module1.h).
    if (ParallelWork::workLetGo() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
