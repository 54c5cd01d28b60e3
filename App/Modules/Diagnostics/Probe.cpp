#include "App/Modules/Diagnostics/Probe.h"

#include "App/Modules/Diagnostics/DesktopStart.h"
#include "CGSBridge/CGSBridge.h"
#include "Core/Spaces/DisplayGeometry.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Platform/Platform.h"
#include "Platform/SystemParts.h"

namespace lumivast {

QStringList probeReport(const Scheduler& clock)
{
    QStringList lines;
    const CGSBridgeHealth health = CGSBridgeProbe();
    lines << QStringLiteral("bridge health: 0b%1 healthy=%2").arg(QString::number(health.rawValue, 2), boolText(health.isHealthy()));

    const std::optional<SpaceSnapshot> snapshot = SpaceProvider::snapshot(clock);
    if (!snapshot) {
        lines << QStringLiteral("snapshot unavailable");
    } else {
        const QString mark = Platform::current().parts().words().statusDisplayMark;
        for (const DisplaySpaces& display : snapshot->displays) {
            const auto screen = DisplayGeometry::screen(display.id);
            lines << QStringLiteral("display %1 %2=%3 name=%4")
                         .arg(display.id, mark, boolText(display.isMenuBarDisplay),
                              screen ? screen->localizedName : QStringLiteral("Display"));
            for (const Space& space : display.spaces) {
                const QString kind = space.isFullscreen ? QStringLiteral("fullscreen pid=%1").arg(space.fullscreenPID.value_or(0))
                                                        : QStringLiteral("desktop %1").arg(space.desktopNumber.value_or(0));
                lines << QStringLiteral("  %1 [%2] %3 managed=%4 id=%5")
                             .arg(space.isActive ? QStringLiteral("*") : QStringLiteral(" "))
                             .arg(space.indexOnDisplay)
                             .arg(kind)
                             .arg(space.managedID)
                             .arg(space.id);
            }
        }
    }

    // A system that never asks for these permissions has nothing to report of them.
    if (Platform::current().parts().has(SystemParts::Part::permissionPrompts)) {
        Trust& trust = Platform::current().trust();
        lines << QStringLiteral("accessibility=%1 screenRecording=%2")
                     .arg(boolText(trust.isAccessibilityTrusted(false)), boolText(trust.preflightScreenCaptureAccess()));
    }
    return lines;
}

} // namespace lumivast
