#pragma once

#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "Platform/DesktopNames.h"
#include "Platform/X11/Session.h"

#include <map>
#include <memory>
#include <optional>

namespace lumivast::x11 {

// Writes the user's names into _NET_DESKTOP_NAMES, where the window
// manager's pager and switcher read them. Desktops without a stored name keep
// the window manager's own; a desktop new since the last look (or one the list has no
// name for) gets the program's default name. The list written has exactly one name per
// desktop, so a removed desktop's name never comes back for a later one. A name the
// user takes back gives the desktop the window manager's name again, also in a later run. A new
// window manager, or anyone, writing names over ours gets ours written again; but a window manager
// seen making or dropping desktops and naming them itself (i3) is marked on the root and left its names.
class X11DesktopNames final : public DesktopNames {
public:
    // How long a new desktop's name is the program's whatever else is written for it.
    static constexpr Duration kNewDesktopNaming = 2s;
    // How long after names changed as a window manager that names its own changes them the note of its
    // number of desktops written may come.
    static constexpr Duration kCountNoteLag = 1s;

    explicit X11DesktopNames(std::shared_ptr<Session> session);
    void setStoredNames(const std::map<std::uint64_t, QString>& names) override;
    void setDefaultNames(const std::map<std::uint64_t, QString>& names) override;
    // _NET_DESKTOP_NAMES of every managed screen, for its desktops.
    std::map<std::uint64_t, QString> shownNames() override;

private:
    static constexpr const char* kBookkeeping = "_LUMIVAST_DESKTOP_NAMES";
    void loadBookkeeping(XConnection& x, int screen);
    void saveBookkeeping(XConnection& x, int screen);

    std::shared_ptr<Session> m_session;
    std::optional<std::map<std::uint64_t, QString>> m_names; // the last given
    std::map<std::uint64_t, QString> m_defaults;
    // By screen: how many desktops had their names settled at the last look; later ones are new.
    std::map<int, std::uint32_t> m_settledCount;
    // By screen and desktop index: when a new desktop was first given the program's name.
    std::map<int, std::map<std::uint32_t, Duration>> m_newSince;
    // By screen and desktop index: the window manager's name before ours, and ours; a screen is
    // here once what an earlier run left on its root has been read.
    std::map<int, std::map<std::uint32_t, QString>> m_original;
    std::map<int, std::map<std::uint32_t, QString>> m_written;
    // By screen: the list as our last look left it, to tell a window manager that names its desktops itself.
    struct Seen {
        xcb_window_t check = 0;
        std::uint32_t count = 0;
        std::uint64_t countWrites = 0; // the session's count of them
        QStringList names;
    };
    std::map<int, Seen> m_seen;
    // By screen: a list changed as that window manager's does, while no count written was noted yet.
    struct Suspect {
        xcb_window_t check = 0;
        std::uint64_t countWrites = 0;
        Duration since{};
        QStringList theirs;
    };
    std::map<int, std::optional<Suspect>> m_suspects;
    Lifetime m_lifetime; // the session's handler outlives this
};

} // namespace lumivast::x11
