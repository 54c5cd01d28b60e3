#pragma once

#include <QString>

namespace lumivast {

// The operating system's own parts: what the user calls them, and which of
// them this system has. Texts take their words from here, and settings,
// menu items and checks about a part the system lacks are left out rather
// than shown in a state that can never change. The default answer is the
// system the program was first made for; other platforms give their own.
class SystemParts {
public:
    // As they stand in a sentence ("in Finder", "in the file manager"); the
    // computer and the status area take the sentence's own determiner ("on
    // this Mac", "in your menu bar").
    struct Words {
        QString computer = QStringLiteral("Mac");
        QString system = QStringLiteral("macOS");
        QString fileManager = QStringLiteral("Finder");
        QString systemSettings = QStringLiteral("System Settings");
        QString statusArea = QStringLiteral("menu bar");
        // The modifier programs use for their own commands, as a typed keystroke names it.
        QString commandKey = QStringLiteral("cmd");
        // The key that erases the character before the caret, as its keycap names it.
        QString eraseKey = QStringLiteral("Delete");
        // What becomes of a switch while the screen is locked, as a clause after "screen is locked, ".
        QString lockedSwitches = QStringLiteral("the Dock ignores space switches until it is unlocked");
        // The modifier with the system's logo on it, as a typed keystroke names it.
        QString logoKey = QStringLiteral("cmd");
        // How the display that holds the status area is marked in a report of the displays.
        QString statusDisplayMark = QStringLiteral("menuBar");
        // How the session log says that the list of desktops could not be read.
        QString noDesktopList = QStringLiteral("CGSCopyManagedDisplaySpaces returned nothing");
        bool operator==(const Words&) const = default;
    };

    enum class Part {
        dock,                  // a Dock with app icons and its own preferences
        missionControl,        // Mission Control, its shortcuts and its add-desktop button
        trackpadGestures,      // multi-finger taps and swipes
        shortcutsTool,         // the Shortcuts app and its command-line tool
        appleScript,           // scripting through Apple events
        checkableSettings,     // Spaces settings of the system that the setup checks can read
        permissionPrompts,     // the system asks the user before a program may control or capture
        desktopShortcuts,      // the system's own "Switch to Desktop N" keys
        altTabIsFree,          // Alt+Tab is left to programs (no window switcher of the desktop holds it)
        desktopNames,          // a pager and switcher of the system's own that show the names the program hands over
        wallpaperPerDesktop,   // the system keeps a desktop picture for each desktop (elsewhere the program does)
        fullscreenSpaces,      // an app in full screen gets a Space of its own
        commandKeyGlyph,       // the key programs use for their commands carries the \u2318 glyph
        firstSystemApps,       // the mail, browser, office and music apps the first system comes with
        keysEverywhere,        // the program's global keys work whichever window has the keyboard
    };

    virtual ~SystemParts() = default;

    virtual Words words() const { return {}; }
    // The first system has every part but desktop names of its own.
    virtual bool has(Part part) const { return part != Part::desktopNames; }
    // Why the system shows no desktops at all just now, in words for the user
    // ("No window manager is running."); empty while it shows them.
    virtual QString whyNoDesktops() const { return {}; }
    // Why a desktop the system was asked to add or remove did not come or go (it keeps its own
    // number of desktops), in words for the user; empty where the system takes every such request.
    virtual QString whyDesktopCountKept() const { return {}; }
    // Why a desktop the program asked for did not come or go otherwise (the system did not make the change, or
    // what makes it could not be reached), in words for the user.
    virtual QString whyDesktopNotChanged() const { return QStringLiteral("Mission Control could not be opened."); }
    // Why no picture of the screen can be taken at all here, whatever the user grants, in words for the
    // user; empty where a permission decides.
    virtual QString whyNoScreenCapture() const { return {}; }
};

} // namespace lumivast
