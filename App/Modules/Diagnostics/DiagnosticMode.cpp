#include "App/Modules/Diagnostics/DiagnosticMode.h"

#include "App/Modules/Diagnostics/DesktopStart.h"
#include "App/Modules/Diagnostics/Probe.h"
#include "App/Modules/Diagnostics/SwitchMode.h"
#include "Foundation/QtScheduler.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace lumivast {

int runDiagnosticMode(const DiagnosticLaunch& launch)
{
    PlatformChoice desktop;
    if (!chooseDesktop(desktop))
        return 1;
    if (launch.probe) {
        installDesktop(desktop);
        QtScheduler clock;
        for (const QString& line : probeReport(clock))
            std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
        std::exit(0);
    }
    // Only an event loop: the checks wait on the real clock and the system
    // (the simulated Dock included) acts on that loop meanwhile.
    int argc = launch.argc;
    QCoreApplication loopOwner(argc, launch.argv);
    installDesktop(desktop);
    QtScheduler clock;
    SwitchModeIO io;
    io.print = printLine;
    io.wait = [&clock](Duration delay) { waitOn(clock, delay); };
    std::exit(runSwitchMode(launch.desktop, launch.classic, clock, io));
}

} // namespace lumivast
