#pragma once

#include <cstdint>
#include <optional>

class QRect;
class QWindow;

namespace lumivast {

// In stacking order: under normal windows (on the desktop), floating tool
// panels, modal pickers, status items, pop-up menus, overlays, and above all
// of them the labels over Mission Control. An overlay that takes keys covers
// its whole screen, the desktop's own panels and docks included.
enum class PanelLevel { belowNormal, floating, modal, status, popUpMenu, overlay, screenSaver };

// What the program's own transient windows ask of the window system.
struct PanelTraits {
    bool takesKeys = false;
    bool clickThrough = false;
    PanelLevel level = PanelLevel::floating;
    bool shadow = false;
    bool operator==(const PanelTraits&) const = default;
};

// Makes the program's panels behave as panels on the desktop: shown on
// whichever desktop is current, never listed as applications' windows.
// Main thread.
class PanelWindows {
public:
    virtual ~PanelWindows() = default;
    // Called each time the panel's native window is about to be shown, before
    // it is mapped (what the window manager knows of a window is dropped when
    // it is hidden).
    virtual void preparePanel(QWindow* window, const PanelTraits& traits) = 0;
    // The colour (0xRRGGBB) the desktop's status area asks its items' glyphs
    // to take; none when it does not say.
    virtual std::optional<std::uint32_t> statusAreaForeground() const { return std::nullopt; }
    // The colour (0xRRGGBB) the screen shows all around `item` (a status item's frame in the toolkit's
    // global coordinates), as it is drawn now; none where that is not one plain colour or cannot be read.
    virtual std::optional<std::uint32_t> colourAround(const QRect& item) const
    {
        (void)item;
        return std::nullopt;
    }
    // Brings a window the user asked for (an alert, the settings window, a prompt) to them, after it was shown:
    // onto the desktop they are on, out of minimisation, raised and given the keyboard. The way such a window
    // is activated: asked for by the toolkit alone, a window left on another desktop (or mapped there a moment
    // ago) would take the user to that desktop. Where the system has one desktop, it is simply activated.
    virtual void bringToUser(QWindow* window);
    // The window that has the keyboard on `near`'s screen, as the system says (its native id); none where it
    // does not say.
    virtual std::optional<std::uint64_t> keyboardWindow(QWindow* near) const
    {
        (void)near;
        return std::nullopt;
    }
    // Keeps a dialog that is up above `owner`, a panel that takes keys, and on the desktop shown, for as
    // long as the owner is up: the window manager stacks it over the owner and may give it the keyboard
    // without taking the owner down. A null owner lets it go. Nothing where the system has no such tie.
    virtual void keepAbove(QWindow* dialog, QWindow* owner)
    {
        (void)dialog;
        (void)owner;
    }
};

} // namespace lumivast
