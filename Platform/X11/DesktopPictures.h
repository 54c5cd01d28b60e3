#pragma once

#include "Platform/Workspace.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Session.h"

#include <QImage>
#include <QString>

#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumivast::x11 {

// A desktop picture per desktop, where X keeps one picture on each root. The
// picture chosen for a desktop is kept in the program's data folder (its own
// copy, owner-only); while the program shows them, whenever that desktop is
// shown the root's background is set from it the way root-picture setters do
// it (_XROOTPMAP_ID and ESETROOT_PMAP_ID, scaled to fill each monitor), so
// panels, compositors and the program's own captures see it. A desktop
// without one shows the user's own background: it is kept as found (never
// freed, as setters free the picture they replace), or copied before the
// first change where no setter named it (a plain colour), and put back when
// the program stops showing its pictures. What the program put on a root is
// noted there, so a later run tells its own picture from the user's.
// Main thread.
class X11DesktopPictures {
public:
    explicit X11DesktopPictures(std::shared_ptr<Session> session);
    X11DesktopPictures(const X11DesktopPictures&) = delete;
    X11DesktopPictures& operator=(const X11DesktopPictures&) = delete;

    // Keeps `file` as the picture of the desktop that X screen `screen` shows now, and shows it.
    std::expected<void, QString> choose(const QString& file, int screen);
    // From now on the kept picture of the desktop each screen shows (on), or the user's own background (off).
    void setShowing(bool on);
    // Desktop `index` of `screen` was removed: the pictures of the later ones move down with them.
    void desktopRemoved(int screen, std::uint32_t index);
    // Whether a desktop window (a file manager's desktop) covers the root of `screen`, and so the pictures.
    bool covered(int screen);
    // The window manager of `screen` was found to keep its desktops' names to itself: the picture kept for
    // each desktop by its place (by index here) is kept for the desktop's name (`names`) too, where that name
    // has none. Returns the places that had a picture, once each copy is on disk; none when one could not be
    // written.
    std::optional<std::set<std::uint32_t>> carry(int screen, const std::map<std::uint32_t, QString>& names);
    // Where the picture of a desktop is kept: by its place, or by its window manager's name for it where the
    // window manager names its desktops itself.
    static QString pathFor(int screen, std::uint32_t desktop);
    static QString pathForName(int screen, const QString& name);
    static QString pathFor(const Row& row, std::uint32_t desktop);

private:
    // Shows the kept picture of the desktop each screen shows.
    void showCurrent();
    // The desktops the pictures follow.
    std::vector<Row> shownRows(XConnection& x);
    bool show(const Row& row);

    std::shared_ptr<Session> m_session;
    Subscription m_activeSpace;
    bool m_showing = false;
    std::map<int, QString> m_shown; // by screen: the desktop's picture file (there or not) whose picture, or the user's background, the root has
};

} // namespace lumivast::x11
