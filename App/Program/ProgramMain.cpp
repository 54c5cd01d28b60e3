#include "App/Program/AppDelegate.h"
#include "App/Doors/BusService.h"
#include "App/Modules/Diagnostics/CaptureMode.h"
#include "App/Modules/Diagnostics/DesktopStart.h"
#include "App/Front/LaunchModules.h"
#include "App/Modules/Diagnostics/PlatformChoice.h"
#include "App/Program/SignalQuit.h"
#include "App/Doors/SingleInstance.h"
#include "App/StatusItems/StatusItemChoice.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Foundation/DataFile.h"
#include "Foundation/Log.h"
#include "Foundation/QtScheduler.h"
#include "Foundation/SerialQueue.h"
#include "Platform/Platform.h"
#include "UI/Alerts/AlertService.h"
#include "UI/MenuBar/BrandIcon.h"

#include <QApplication>

#include <malloc.h>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <unistd.h>

namespace {

// The program's windows live on the X display it manages: in a Wayland session Qt would look for its Wayland
// plugin first and log that it has none. With no display to open at all, keep running headless rather than abort.
// True when the choice is to be taken back once the application object is made, so that the programs the
// user starts from here choose for themselves.
bool chooseQtPlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return false;
}

// --capture: on its own copy of the desktop, never handed over to a running
// instance.
int runCapture(int argc, char* argv[])
{
    lumivast::PlatformChoice desktop;
    if (!lumivast::chooseDesktop(desktop))
        return 1;
    const bool takeBack = chooseQtPlatform();
    // Pictures are painted and encoded, so the GUI application object is
    // needed; no window, no delegate, no hand-over to a running instance.
    QGuiApplication loopOwner(argc, argv);
    if (takeBack)
        qunsetenv("QT_QPA_PLATFORM");
    QGuiApplication::setApplicationName(QStringLiteral("Lumivast"));
    lumivast::installDesktop(desktop);
    lumivast::QtScheduler clock;
    lumivast::CaptureModeIO io;
    io.print = lumivast::printLine;
    io.wait = [&clock](lumivast::Duration delay) { lumivast::waitOn(clock, delay); };
    std::exit(lumivast::runCaptureMode(clock, io));
}

// The program proper, on the lock the executable's front took for it. It listens for other launches at
// once: a launch that comes while this one waits on the user (the degraded-mode alert) hands its URLs
// over, and they wait for the launch to finish.
int runProgram(const lumivast::ProgramLaunch& launch)
{
    int argc = launch.argc;
    char** argv = launch.argv;
    if (launch.capture)
        return runCapture(argc, argv);

    const lumivast::SingleInstance::Folder folder = lumivast::SingleInstance::privateFolder();
    if (!folder.error.isEmpty()) {
        std::fprintf(stderr, "lumivast: %s\n", qPrintable(folder.error));
        return 1;
    }
    lumivast::QtScheduler scheduler;
    lumivast::SingleInstance instance(scheduler, lumivast::SingleInstance::socketPath(folder.path));
    if (!instance.adoptLock(launch.heldLock)) {
        std::fprintf(stderr, "lumivast: %s; not starting\n", qPrintable(instance.problem()));
        return 1;
    }
    QStringList launchURLs;
    for (std::size_t i = 0; i < launch.urlCount; ++i)
        launchURLs.append(QString::fromUtf8(launch.urls[i]));

    // In a folder others can write, another user could plant a link the program writes through.
    const QStringList ownFolders{lumivast::AppPaths::supportDirectory(), lumivast::UserDefaults::configFolder()};
    for (const QString& own : ownFolders) {
        if (const auto kept = lumivast::DataFile::makePrivateFolder(own); !kept) {
            std::fprintf(stderr, "lumivast: not starting: %s\n", qPrintable(kept.error()));
            return 1;
        }
    }

    lumivast::PlatformChoice desktop;
    if (!lumivast::chooseDesktop(desktop))
        return 1;
    const bool takeBack = chooseQtPlatform();
    // The tray image and the menus are redrawn from fresh buffers of a few
    // hundred kilobytes; keep freed heap instead of handing it back to the
    // system and faulting it in again on every redraw.
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);

    QApplication app(argc, argv);
    // At quit the desktop goes before the toolkit, once everything made below has gone: its threads, its
    // capture queue and the Qt objects it made (sounds, the system bus's watch) never outlive the application.
    const struct DesktopGoesFirst {
        ~DesktopGoesFirst() { lumivast::Platform::install(nullptr); }
    } desktopGoesFirst;
    // This launch's own URLs go first, ahead of any that come while it launches.
    instance.addLaunchURLs(launchURLs);
    instance.listen();
    if (takeBack)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QStringLiteral("Lumivast"));
    QApplication::setApplicationVersion(QStringLiteral(LUMIVAST_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window's icon (what taskbars and window switchers show), at each size they ask for; menus and
    // tooltips none.
    lumivast::BrandIcon::giveWindowsTheIcon(app);
    // Whether the session bus has a notifier host is asked now and its reply
    // taken when the status item is made: the launch goes on meanwhile.
    lumivast::NotifierHostQuestion notifierHost(QDBusConnection::sessionBus());

    // Only the instance that stays manages a desktop; one that hands over never opens it.
    lumivast::installDesktop(desktop);
    lumivast::quitOnTerminationSignals(app);

    lumivast::MessageBoxAlertService alerts;
    const std::unique_ptr<lumivast::StatusItem> statusItem =
        lumivast::createStatusItem(scheduler, QDBusConnection::sessionBus(), notifierHost.answer());
    lumivast::AppDelegate delegate(scheduler, alerts, *statusItem, QApplication::arguments());
    delegate.applicationWillFinishLaunching(&instance);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] { delegate.applicationWillTerminate(); });
    // Launch inside the event loop, then listen for other launches and take this one's URLs.
    // Scripting commands and intents on the session bus, once the launch is done; released at exit.
    lumivast::BusService bus(delegate.commands(), delegate.queries());
    QObject::connect(&delegate, &lumivast::AppDelegate::spaceAnswersMayHaveChanged, &bus, &lumivast::BusService::refresh);
    // A subcommand's intent on the socket is the bus's intent without the bus in between.
    instance.onIntent = [&bus](const QString& method, const QString& argument,
                               const lumivast::SingleInstance::IntentOutcome& outcome) {
        return bus.performIntent(method, argument, outcome);
    };
    QMetaObject::invokeMethod(
        &delegate,
        [&delegate, &instance, &bus] {
            delegate.applicationDidFinishLaunching([&instance, &bus] {
                // What other launches handed over meanwhile is carried out once the Space shows.
                instance.startDelivery();
                bus.registerOn(QDBusConnection::sessionBus());
                qCInfo(lcApp) << "Lumivast" << LUMIVAST_VERSION << "launched";
                // What killed writes left behind waits for the launch: a write of this run is younger than
                // what is removed, and the Space shows meanwhile. Each writer, the desktop's among them, has
                // added its folders by now.
                for (const QString& folder : lumivast::DataFile::writtenFolders())
                    lumivast::DataFile::removeLeftovers(folder);
            });
        },
        Qt::QueuedConnection);

    const int status = app.exec();
    // Every worker stops taking work and drops what is queued; the item in hand finishes while the toolkit is
    // still there to paint it. What is made below then goes without waiting on any of them.
    lumivast::SerialQueue::stopAll();
    return status;
}

} // namespace

LUMIVAST_MODULE(lumivast::kProgramModule, runProgram);
