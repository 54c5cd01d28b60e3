#pragma once

#include "Platform/DesktopManagement.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Session.h"

#include <list>
#include <memory>

namespace lumivast::x11 {

// Desktops added and removed with the EWMH requests a pager sends
// (_NET_NUMBER_OF_DESKTOPS, _NET_WM_DESKTOP, _NET_CURRENT_DESKTOP), each
// confirmed by reading the root again until the window manager shows it.
// Many window managers keep their own number of desktops and ignore the
// request: a removal moves the windows only once the new count shows.
// Main thread; the checks run on the session's scheduler.
class X11DesktopManagement final : public DesktopManagement {
public:
    // The window manager is given up on this long after the request.
    static constexpr Duration kConfirmInterval = 50ms;
    static constexpr int kConfirmChecks = 40;

    explicit X11DesktopManagement(std::shared_ptr<Session> session) : m_session(std::move(session)) {}
    void addDesktop(Completion done) override;
    void removeDesktop(int number, Completion done) override;

    // Told of each removal the window manager carried out, before its completion: desktop `index` of X screen `screen`.
    std::function<void(int screen, std::uint32_t index)> onRemoved;

private:
    struct Check {
        int screen = 0;
        std::uint32_t before = 0, wanted = 0; // desktops on the screen's row
        Completion done;
        int count = 0;
        WorkItem next;
    };
    using Checks = std::list<Check>;
    // Reads the row's count every kConfirmInterval: done once it is `wanted`; after the last check,
    // refused when it is still `before`, else notDone.
    void confirmCount(int screen, std::uint32_t before, std::uint32_t wanted, Completion done);
    void runCheck(Checks::iterator check);
    void finishAtOnce(Completion done, Outcome outcome);

    std::shared_ptr<Session> m_session;
    Checks m_checks; // one per request under way
};

} // namespace lumivast::x11
