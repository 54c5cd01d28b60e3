#pragma once

#include "App/Front/LaunchModules.h"

namespace lumivast {

// --probe and --switch: each on its own copy of the desktop, never handed over
// to a running instance, with no GUI application object. Does not return
// unless no desktop can be managed (1).
int runDiagnosticMode(const DiagnosticLaunch& launch);

} // namespace lumivast
