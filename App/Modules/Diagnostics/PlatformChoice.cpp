#include "App/Modules/Diagnostics/PlatformChoice.h"

#include "Platform/Sim/SimPlatform.h"
#include "Platform/X11/X11Platform.h"

namespace lumivast {

namespace {

// The only variables the choice reads.
constexpr const char* kPlatformVariable = "LUMIVAST_PLATFORM";
constexpr const char* kWorldVariable = "LUMIVAST_WORLD";
constexpr const char* kDisplayVariable = "DISPLAY";

QString displayName(const QString& display)
{
    return display.isEmpty() ? QStringLiteral("(DISPLAY is not set)") : display;
}

} // namespace

std::shared_ptr<Platform> PlatformChoice::create() const
{
    if (!error.isEmpty())
        return nullptr;
    if (kind == Kind::x11)
        return X11Platform::create();
    return SimPlatform::create(world ? world : SimWorld::defaultWorld());
}

PlatformChoice choosePlatform()
{
    // Copying the whole environment would cost more than the choice.
    QProcessEnvironment environment;
    for (const char* name : {kPlatformVariable, kWorldVariable, kDisplayVariable}) {
        if (qEnvironmentVariableIsSet(name))
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    }
    return choosePlatform(environment);
}

PlatformChoice choosePlatform(const QProcessEnvironment& environment)
{
    PlatformChoice choice;
    const auto variable = [&environment](const char* name) { return environment.value(QString::fromLatin1(name)); };
    const QString asked = variable(kPlatformVariable);
    const QString worldPath = variable(kWorldVariable);
    const QString display = variable(kDisplayVariable);
    if (!asked.isEmpty() && asked != QLatin1String("sim") && asked != QLatin1String("x11")) {
        choice.error = QStringLiteral("unknown platform \"%1\" in LUMIVAST_PLATFORM (it is sim or x11)").arg(asked);
        return choice;
    }
    const bool x11Asked = asked == QLatin1String("x11");
    if (!worldPath.isEmpty() && !x11Asked) {
        QString worldError;
        choice.world = SimWorld::fromFile(worldPath, &worldError);
        if (!choice.world)
            choice.error = QStringLiteral("cannot load world %1: %2").arg(worldPath, worldError);
        choice.reason = QStringLiteral("the simulated desktop of %1").arg(worldPath);
        return choice;
    }
    if (asked == QLatin1String("sim")) {
        choice.reason = QStringLiteral("the built-in simulated desktop, as LUMIVAST_PLATFORM asks");
        return choice;
    }
    if (display.isEmpty() && x11Asked) {
        choice.kind = PlatformChoice::Kind::x11;
        choice.error = QStringLiteral("cannot open X display %1").arg(displayName(display));
        return choice;
    }
    if (display.isEmpty()) {
        choice.reason = QStringLiteral("the built-in simulated desktop: DISPLAY is not set");
        return choice;
    }
    // DISPLAY names the desktop to manage: without a server there is nothing to manage, so say so and
    // stop; a window manager that is not there yet (started after the program) is waited for.
    choice.kind = PlatformChoice::Kind::x11;
    switch (X11Platform::probeDisplay(display.toLocal8Bit())) {
    case X11Platform::DisplayState::windowManager:
        choice.reason = x11Asked ? QStringLiteral("the X11 desktop on %1, as LUMIVAST_PLATFORM asks").arg(display)
                                 : QStringLiteral("the X11 desktop on %1: its window manager follows EWMH").arg(display);
        break;
    case X11Platform::DisplayState::noWindowManager:
        choice.reason = QStringLiteral("the X11 desktop on %1: waiting for an EWMH window manager to start there").arg(display);
        break;
    case X11Platform::DisplayState::unreachable:
        choice.error = QStringLiteral("cannot open X display %1").arg(display);
        break;
    }
    return choice;
}

} // namespace lumivast
