#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <memory>

namespace lumivast {

class Platform;
class SimWorld;

// Which desktop the program manages, from its environment. LUMIVAST_PLATFORM
// names one ("sim" or "x11"); a world file (LUMIVAST_WORLD) implies the
// simulation. With neither, the real desktop wherever DISPLAY is set (its
// window manager may start later: it is waited for), else the built-in
// simulated world. A DISPLAY that reaches no server is an error, never a
// reason to simulate. The choice is made before the application object
// exists; the platform itself is built later by create().
struct PlatformChoice {
    enum class Kind { sim, x11 };
    Kind kind = Kind::sim;
    std::shared_ptr<SimWorld> world; // the simulated world, for sim
    QString reason;                  // which one and why, for the log
    QString error;                   // set: nothing can be managed, and this says why

    std::shared_ptr<Platform> create() const;
};

// Reads LUMIVAST_PLATFORM, LUMIVAST_WORLD and DISPLAY, and nothing else of the environment:
// of the process's own, or of `environment`.
PlatformChoice choosePlatform();
PlatformChoice choosePlatform(const QProcessEnvironment& environment);

} // namespace lumivast
