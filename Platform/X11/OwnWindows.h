#pragma once

#include "Foundation/Lifetime.h"
#include "Platform/PanelWindows.h"
#include "Platform/X11/Session.h"

#include "Foundation/Scheduler.h"

#include <functional>
#include <map>
#include <memory>

namespace lumivast::x11 {

// The program's panels under an EWMH window manager. A panel that takes no
// keys is left to no window manager (override-redirect), so nothing it does
// at a desktop switch can hide it; one under normal windows, and one that
// takes keys, stays managed on every desktop, above (or below) other
// windows, with no taskbar or pager entry (under a window manager with no
// layer under normal windows, a tiling one, one under normal windows is left
// to none too, and lowered under the others once mapped). A managed tool window of its own
// would vanish at the first switch (openbox hides it with the desktop it was
// mapped on).
// Every desktop is asked for twice, as EWMH has it: the sticky state among
// the states a window starts with, and the desktop message once it is
// mapped (some window managers take a desktop number set before mapping for
// one of their own: xfwm4 puts 0xFFFFFFFF on its last desktop).
// A window manager that takes over later is asked again for what the
// managed panels asked the last one, and told again which dialogs are theirs;
// a panel that takes keys and is still up, or a dialog over it, has the
// keyboard again.
class X11PanelWindows final : public PanelWindows {
public:
    explicit X11PanelWindows(std::shared_ptr<Session> session);
    // Only on the xcb platform is a Qt window an X window.
    void preparePanel(QWindow* window, const PanelTraits& traits) override;
    // The same for an X window on this backend's display.
    void prepare(xcb_window_t window, const PanelTraits& traits);
    // The foreground colour the tray's owner publishes (_NET_SYSTEM_TRAY_COLORS), asked each time.
    std::optional<std::uint32_t> statusAreaForeground() const override;
    // From the pixels of a two-pixel ring around the item on the root (what the tray's panel draws there,
    // whatever colours it publishes): the colour most of them have.
    std::optional<std::uint32_t> colourAround(const QRect& item) const override;
    // Once the window manager has the window (a window just shown is waited for): asked as a pager asks, to
    // the desktop shown and on every desktop (_NET_WM_DESKTOP), then active (_NET_ACTIVE_WINDOW, with the
    // server's time as the user's), which raises it, then on the desktop shown by then; a minimised one is
    // only brought to the desktop shown before it is activated, which takes it out of minimisation. The
    // toolkit's own activation is left out: it names no desktop, and a window manager that shows the
    // window's desktop for it takes the user back to where the window was mapped. Without a window
    // manager with desktops, the toolkit activates it.
    void bringToUser(QWindow* window) override;
    // Another program's window, at once: to the desktop shown, then active.
    void bringToUser(xcb_window_t window);
    // The root's _NET_ACTIVE_WINDOW on the window's screen; none where the window manager does not set it.
    std::optional<std::uint64_t> keyboardWindow(QWindow* near) const override;
    // The dialog named transient for the owner (WM_TRANSIENT_FOR), which window managers stack above it
    // and count as the owner's own when it is focused, and brought to the desktop shown.
    void keepAbove(QWindow* dialog, QWindow* owner) override;
    // The same for X windows on this backend's display; no owner lets the dialog go.
    void keepAbove(xcb_window_t dialog, std::optional<xcb_window_t> owner);

private:
    void askAgain();
    // The screen of a window; none when it is gone.
    static std::optional<int> screenOf(XConnection& x, xcb_window_t window);
    // The desktop shown on a screen; none where the screen has no managed desktops.
    static std::optional<std::uint32_t> desktopShown(XConnection& x, int screen);
    static bool onEveryDesktop(XConnection& x, xcb_window_t window);
    // To the desktop shown on its screen, unless it is on every desktop; false where the screen has no
    // managed desktops.
    bool toDesktopShown(XConnection& x, xcb_window_t window, int screen);
    // As bringToUser says; false where the screen has no managed desktops.
    bool activateOnDesktopShown(XConnection& x, xcb_window_t window, int screen);
    // Asks the window manager for what `traits` want of a mapped window.
    void ask(XConnection& x, xcb_window_t window, const PanelTraits& traits);
    // Stacks an unmanaged window under all others once it is mapped, looking again a few times meanwhile.
    void lowerOnceMapped(xcb_window_t window, int tries);
    // Runs `done` every kMappedInterval, `tries` times at most, until it says it is done (false: not yet); the
    // pending look is kept in `pending` under `window`, and a new one replaces it.
    void lookAgain(std::map<xcb_window_t, WorkItem>& pending, xcb_window_t window, int tries,
                   std::function<bool(XConnection&, bool last)> done);
    // Asks once the window is mapped, looking again a few times meanwhile.
    void askOnceMapped(xcb_window_t window, int tries);
    // Tells the tie again once the owner is the window manager's, and raises the dialog over it, looking again a
    // few times meanwhile; `listed`: once the window manager lists the owner among its windows.
    void tieOnceManaged(xcb_window_t dialog, xcb_window_t owner, int tries, bool listed);
    // After a window manager change: each panel that takes keys and is still up has them again, or the dialog
    // over it does, once the new one lists it (or at the last look, for one that keeps no list).
    void giveKeysBack();
    // Whether the window manager lists the window among its own (_NET_CLIENT_LIST).
    static bool listedByWindowManager(XConnection& x, xcb_window_t window);
    static bool isViewable(XConnection& x, xcb_window_t window);
    // The window's attributes; none when it is gone.
    static Reply<xcb_get_window_attributes_reply_t> attributesOf(XConnection& x, xcb_window_t window);
    // Whether the window manager has taken the window up, shown or not.
    static bool isManaged(XConnection& x, xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes);
    // The window's attributes; none, and the window forgotten, when it is gone.
    Reply<xcb_get_window_attributes_reply_t> attributesOrForget(XConnection& x, xcb_window_t window);

    std::shared_ptr<Session> m_session;
    std::map<xcb_window_t, PanelTraits> m_managed; // main thread
    std::map<xcb_window_t, WorkItem> m_waiting;    // managed windows not mapped yet
    std::map<xcb_window_t, WorkItem> m_ties;       // dialogs whose owner is not the window manager's yet
    std::map<xcb_window_t, WorkItem> m_bringing;   // windows brought to the user, not the window manager's yet
    std::map<xcb_window_t, xcb_window_t> m_tied;   // dialogs kept above an owner, and the owner
    Lifetime m_lifetime; // the session's handler outlives this
};

} // namespace lumivast::x11
