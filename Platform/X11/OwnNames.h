#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <set>

namespace lumivast::x11 {

// Window managers whose desktops are known by the names they give them, by what their check window calls
// them (its _NET_WM_NAME). Only these are known across sessions: one found so by what it did (or by what
// another program did in its name) is marked on the root, for as long as the X server runs. Any thread.
//
// Whether `manager` is one of them. False for a manager without a name.
bool namesItsDesktops(const QString& manager);

// What the program filed by the desktops' places and carried over to a window manager's names for them,
// kept by the window manager's name in window-managers.json, so that no place's records are carried twice.
// Main thread.
struct CarriedPlaces {
    bool all = false;                // an earlier version carried whatever it would ever carry
    std::set<std::uint64_t> managed; // the managed numbers of the places carried
    bool contains(std::uint64_t place) const { return all || managed.contains(place); }
};
// What was carried over for `manager` in earlier runs, as the file says; none when the program never took it
// up. Read from the file at each call.
std::optional<CarriedPlaces> carriedPlaces(const QString& manager);
// Adds `places` to what was carried over for `manager` (that it was taken up, where there are none), keeping
// whatever else the file holds. False when the file could not be written.
bool noteCarriedPlaces(const QString& manager, const std::set<std::uint64_t>& places);

} // namespace lumivast::x11
