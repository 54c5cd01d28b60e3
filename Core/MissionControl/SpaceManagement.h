#pragma once

#include "Core/Spaces/SpaceMeta.h"
#include "Core/Spaces/SpaceModel.h"
#include "Foundation/Scheduler.h"
#include "Platform/AXElements.h"

#include <QRectF>

#include <QString>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

// Adds and removes desktops by operating Mission Control the way a user
// would: open it, find the Space buttons in the Dock's Accessibility tree,
// press the add button or hover a desktop and press its remove button, then
// close Mission Control with Escape. Nothing is kept between requests; each
// completion runs exactly once, on the main thread, from the scheduler.
// Success means the steps were carried out: the Spaces are not re-read.
namespace lumivast::SpaceManagement {

// refused: the system was asked directly and kept its own number of desktops. lastDesktop: the desktop to
// remove is its display's last, which stays; the system was not asked.
enum class Failure { unavailable, noButton, notFound, refused, lastDesktop };

// The user-visible text of a failure.
QString description(Failure failure);

using Completion = std::function<void(std::expected<void, Failure>)>;

// Polling for the Space buttons: the first look 0.35 s after the request,
// then every 0.1 s, 21 looks in all (the last 2.35 s after the request).
inline constexpr Duration kFirstPoll = 350ms;
inline constexpr Duration kPollInterval = 100ms;
inline constexpr int kPolls = 21;
// From the press on "add desktop" to Escape.
inline constexpr Duration kAddSettle = 500ms;
// From the hover to the press on the remove button, and from there to the end.
inline constexpr Duration kHoverToClose = 700ms;
inline constexpr Duration kCloseToEnd = 600ms;

// Reading Mission Control's elements, shared with the labels over its buttons.
// An Accessibility element's frame (global, origin top left); none when it has no position or size.
std::optional<QRectF> frame(sysfn::AXElementRef element);
// A text attribute; empty when it cannot be read or is not text.
QString text(sysfn::AXElementRef element, const QString& attribute);
// A new application element for the running Dock; none while the Dock does not run.
std::optional<sysfn::AXElementRef> dockElement();

// Whether Mission Control's Spaces Bars are there (open, or still closing).
bool isMissionControlShown();

// Where the system takes such requests itself (Platform::desktopManagement()), they go to it,
// and its answer is confirmed from the system; else through Mission Control.
void addDesktop(Scheduler& scheduler, Completion completion);
// `number` is the desktop's number as Mission Control shows it ("Desktop 3").
void removeDesktop(Scheduler& scheduler, int number, Completion completion);
// Whether a desktop that just came is one the user made: every one where desktops are added in Mission
// Control; where the system takes requests itself, only one the program asked for (each is taken once).
// A window manager that makes desktops on its own (a workspace opened by its key) made the others.
bool takeNewDesktop();
// Forgets the desktops asked for so far, at a first look: none of them can be told from one already there.
void forgetNewDesktops();
// Whether a removal renumbers the later desktops' Spaces, whose metadata must then follow them.
bool removalRenumbers();
// The keys of desktop `number` of `before` and of every later desktop of its display, in row
// order; empty when there is no such desktop.
std::vector<QString> keysFromDesktop(const SpaceSnapshot& before, int number);
// What is kept per Space id (the metadata, a day's time), once desktop `number` of `before` is
// gone and every later desktop of its display took the key of the one before it.
template <typename Map>
Map afterRemoval(Map map, const SpaceSnapshot& before, int number)
{
    const std::vector<QString> keys = keysFromDesktop(before, number);
    if (keys.empty())
        return map;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const auto next = map.find(keys[i + 1]);
        if (next == map.end())
            map.erase(keys[i]);
        else
            map[keys[i]] = next->second;
    }
    map.erase(keys.back());
    return map;
}

} // namespace lumivast::SpaceManagement
