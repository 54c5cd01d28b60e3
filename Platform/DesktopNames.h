#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace lumivast {

// The names the user gave the desktops, handed to the system so that its own
// pager and switcher show them (where it has them: SystemParts::Part::desktopNames).
// The program never reads them back; shownNames() is there to check what the system
// shows. Main thread.
class DesktopNames {
public:
    virtual ~DesktopNames() = default;
    // Every stored name by managed Space number; a desktop missing here keeps the system's own name.
    virtual void setStoredNames(const std::map<std::uint64_t, QString>& names) = 0;
    // The name the program shows for each desktop that has no stored one, by managed Space number: a
    // desktop that is new to the system is given it there too. Handed over before the stored names.
    virtual void setDefaultNames(const std::map<std::uint64_t, QString>& names) { (void)names; }
    // The name the system shows for each of its desktops now, by managed Space number; empty
    // where it shows none of its own.
    virtual std::map<std::uint64_t, QString> shownNames() { return {}; }

    // Set by the program: told where the system finds that its desktops are known by names of their own
    // rather than by their places, the Space id each desktop has from now on, by the managed number it had
    // (what the program keeps by the old ids goes to the new). Answers, once that is saved, the managed
    // numbers it kept something for, so that none of them is handed over again; none when it could not be
    // saved (they are handed over again at a later start). Main thread, never from within a call above.
    std::function<std::optional<std::set<std::uint64_t>>(const std::map<std::uint64_t, QString>& ids)> onKnownByName;
};

} // namespace lumivast
