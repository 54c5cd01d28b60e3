#include "App/DiagnosticMode.h"

// The diagnostic modes' module (lumivast-diagnostics.so): --probe and
// --switch need no widgets, so the program's module, with Qt's widget
// libraries behind it, is not loaded for them.
extern "C" __attribute__((visibility("default"))) int lumivast_diagnostics_main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return lumivast::runDiagnosticMode(argc, argv, lumivast::chooseEntryMode(arguments));
}
