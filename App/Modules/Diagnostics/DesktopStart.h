#pragma once

#include "App/Modules/Diagnostics/PlatformChoice.h"
#include "Foundation/Scheduler.h"

#include <QString>

namespace lumivast {

class QtScheduler;

// What the program and its diagnostic modes do alike on their way in.

// The desktop the environment chooses; false, having said why on the error
// output, when there is none to manage.
bool chooseDesktop(PlatformChoice& choice);
// Logs which desktop is managed and installs it.
void installDesktop(const PlatformChoice& choice);
// The diagnostic modes print line by line, flushed, so a pipe sees each at once.
void printLine(const QString& line);
// "true" or "false", as the diagnostic modes report a state.
QString boolText(bool value);
// Runs the event loop for `delay`: the system acts on it meanwhile.
void waitOn(QtScheduler& clock, Duration delay);

} // namespace lumivast
