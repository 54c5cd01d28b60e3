#include "App/Modules/Diagnostics/DiagnosticMode.h"
#include "App/Front/LaunchModules.h"

// The diagnostic modes' module (lumivast-diagnostics.so): --probe and
// --switch need no widgets, so the program's module, with Qt's widget
// libraries behind it, is not loaded for them.

namespace {

int runDiagnostic(const lumivast::DiagnosticLaunch& launch)
{
    return lumivast::runDiagnosticMode(launch);
}

} // namespace

LUMIVAST_MODULE(lumivast::kDiagnosticsModule, runDiagnostic);
