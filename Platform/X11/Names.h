#pragma once

#include "Foundation/Lifetime.h"
#include "Foundation/Scheduler.h"
#include "Platform/DesktopNames.h"
#include "Platform/X11/OwnNames.h"
#include "Platform/X11/Session.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace lumivast::x11 {

// Writes the user's names into _NET_DESKTOP_NAMES, where the window
// manager's pager and switcher read them. Desktops without a stored name keep
// the window manager's own; a desktop new since the last look (or one the list has no
// name for) gets the program's default name. The list written has exactly one name per
// desktop, so a removed desktop's name never comes back for a later one. A name the
// user takes back gives the desktop the window manager's name again, also in a later run. A new
// window manager, or anyone, writing names over ours gets ours written again; but a window manager
// known to keep its names to itself (OwnNames.h), or seen doing so (making or dropping desktops and naming
// them itself, as i3 does, or writing the list again over ours) is left its names: one seen so is marked on
// the root, which lasts as long as the X server (another program may have done it in its name). What the
// program kept by the desktops' places goes to their names: by position where the program takes a window
// manager up, and where a name is a number N, desktop N's, also when that desktop comes later. Each place
// goes over once for a window manager's name, noted in window-managers.json once the handlers have saved it.
class X11DesktopNames final : public DesktopNames {
public:
    // How long a new desktop's name is the program's whatever else is written for it.
    static constexpr Duration kNewDesktopNaming = 2s;
    // How long after names changed as a window manager that names its own changes them the note of its
    // number of desktops written may come.
    static constexpr Duration kCountNoteLag = 1s;
    // How soon after a write of the program's a write of the list over it counts as an answer to it, and how
    // many such answers tell a window manager that keeps its names: the same list of ours replaced this many
    // times in a row, or, where the list stays as written, this many writes of it by others (some window
    // managers write a list they took once more; one that writes it at every change of it, its own writes
    // included, writes it hundreds of times a second).
    static constexpr Duration kRewriteWindow = 1s;
    static constexpr int kReplacementsSeen = 2;
    static constexpr std::int64_t kRewritesSeen = 20;

    // Told, on the main thread, of desktops of `screen` now known by their window manager's names: the name
    // (by desktop index of the place) whose picture the place's kept picture becomes. Answers the places that
    // had a picture, once saved; none when one could not be saved.
    std::function<std::optional<std::set<std::uint32_t>>(int screen, const std::map<std::uint32_t, QString>& names)> onPicturesCarried;

    explicit X11DesktopNames(std::shared_ptr<Session> session);
    void setStoredNames(const std::map<std::uint64_t, QString>& names) override;
    void setDefaultNames(const std::map<std::uint64_t, QString>& names) override;
    // _NET_DESKTOP_NAMES of every managed screen, for its desktops.
    std::map<std::uint64_t, QString> shownNames() override;

private:
    static constexpr const char* kBookkeeping = "_LUMIVAST_DESKTOP_NAMES";
    void loadBookkeeping(XConnection& x, int screen);
    void saveBookkeeping(XConnection& x, int screen);
    // Writes `names` as the list of `screen`, noting the write.
    xcb_void_cookie_t write(XConnection& x, int screen, const QStringList& names);
    bool rewritesOurs(int screen, const QStringList& current) const;
    // The window manager of `row` was seen keeping its desktops' names to itself; `known` is its list as the
    // program last saw it.
    void foundNamingItself(XConnection& x, const Row& row, const QStringList& known, const QStringList& current);
    // From now on its desktops go by its names: its own names come back where the program's stand, and
    // what the program keeps by place goes to them. `foundNow`: seen so in this look, not known before.
    void takeUp(XConnection& x, const Row& row, const QStringList& known, const QStringList& current, bool foundNow);
    // Hands what the places not carried yet keep over to `names` (the window manager's list): by number, and
    // with `byPosition` by place in the list.
    void carry(int screen, const QString& manager, const QStringList& names, bool byPosition);
    // `list` with the window manager's names where the program's stand over them.
    QStringList theirs(int screen, const QStringList& list);
    // Writes its names back where the program's stand in `current`; forgets what it wrote once none stands.
    void putBackTheirs(XConnection& x, int screen, const QStringList& current);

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
    // By screen: the program's last write of the list and what was heard of writes before it.
    struct LastWrite {
        QStringList names;
        Duration at{};
        std::uint64_t namesWrites = 0; // the session's count of them
        std::uint64_t ownWrites = 0;   // ours
        int replaced = 0;              // times in a row the same list of ours was replaced soon after its write
    };
    std::map<int, LastWrite> m_lastWrite;
    std::uint64_t m_ownWrites = 0;
    std::set<xcb_window_t> m_takenUp; // check windows of the window managers taken up as naming their own
    // By window manager's name: the places carried in earlier runs (as read at its take-up; none before its
    // first), and those handed over in this one.
    struct Carrying {
        std::optional<CarriedPlaces> saved;
        std::set<std::uint64_t> handed;
    };
    std::map<QString, Carrying> m_carrying;
    std::map<int, Duration> m_putBack; // by screen: when the window manager's names were last written back
    Lifetime m_lifetime; // the session's handler outlives this
};

} // namespace lumivast::x11
