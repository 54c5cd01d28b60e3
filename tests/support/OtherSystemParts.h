#pragma once

#include "Platform/SystemParts.h"

namespace lumivast::test {

// A system with none of the first system's parts, speaking of its own (as the real desktop does).
class OtherSystemParts final : public SystemParts {
public:
    Words words() const override
    {
        return {.computer = "computer",
                .system = "Debian GNU/Linux",
                .fileManager = "the file manager",
                .systemSettings = "system settings",
                .statusArea = "system tray",
                .commandKey = "ctrl",
                .eraseKey = "Backspace",
                .lockedSwitches = "switches happen behind the lock screen and show once it is unlocked",
                .logoKey = "super"};
    }
    // An X11 session's keys work everywhere; a Wayland session's only over X11 windows.
    bool has(Part part) const override { return part == Part::keysEverywhere && keysEverywhere; }
    QString whyNoDesktops() const override { return noDesktops; }

    QString noDesktops; // set while the test's system has no desktops
    bool keysEverywhere = true;
};

} // namespace lumivast::test
