#pragma once

#include "Core/Spaces/SpaceContents.h"
#include "Foundation/Scheduler.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The installed applications behind the app launcher, and opening one of them
// on the current Space.
namespace lumivast::AppCatalogue {

struct Installed {
    QString path;
    QString title; // the name it is listed by
    bool operator==(const Installed&) const = default;
};

// The applications among the direct entries of the platform's application
// folders, the first of each file name winning, sorted by title ignoring case
// (stable). Lists the folders again on each call; a folder that cannot be
// listed adds nothing.
std::vector<Installed> all();

// Delay between asking a running application for a new window and activating it.
inline constexpr Duration kActivationDelay = 350ms;

// Brings the application at `bundlePath` up on the Space with managed number
// `currentSpaceID`: activated when it already has a window there, otherwise
// sent Command-N and activated 0.35 s later; launched when it does not run (or
// its bundle cannot be read). Main thread.
// Command-N, key down then up, to that process: most apps open a new window.
void postCommandN(std::int32_t pid);

void openHere(const QString& bundlePath, const SpaceContents& contents, std::optional<int> currentSpaceID,
              Scheduler& scheduler);

} // namespace lumivast::AppCatalogue
