#pragma once

// The window manager's desktops as the window server's Spaces list: one row per
// X screen that an EWMH window manager manages, its desktops in EWMH order.

#include "Foundation/PlistValue.h"
#include "Platform/X11/XConnection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <vector>

namespace lumivast::x11 {

// One X screen as the desktop conventions describe it.
struct Row {
    int screen = 0;
    bool managed = false;   // an EWMH window manager's check window is in place
    xcb_window_t check = 0; // that check window
    QString manager;        // what the check window calls the window manager (its _NET_WM_NAME), if anything
    std::uint32_t count = 0;
    std::uint32_t current = 0;
    // Whether the window manager keeps its desktops' names to itself (it makes, drops and names its desktops on
    // its own, or writes its names over any other), and then its names for them: a desktop there is known by
    // its name, not by its place. Empty elsewhere.
    bool namesItself = false;
    QStringList ownNames;
    bool operator==(const Row&) const = default;
};

// On a screen's root: the check window of the window manager found to name its desktops itself. A window
// manager that its name tells (OwnNames.h) is one without the mark.
inline constexpr const char* kOwnNamesMark = "_LUMIVAST_WM_NAMES_DESKTOPS";
// The Space id of a desktop known by its window manager's name. Kept while the desktop is gone, as a place's
// id is: the window manager makes it again under that name.
QString ownNameIdentifier(int screen, const QString& name);

// Managed numbers leave room per screen, so a screen gaining a desktop renumbers no other screen's Spaces.
constexpr std::uint64_t kManagedPerScreen = 1000;
// The most desktops a screen is taken to have. Any client may write the count (a pager's bug, a
// script), and every desktop costs a Space, a name and a preview: a count past this is read as this.
constexpr std::uint32_t kMaxDesktops = 100;
static_assert(kMaxDesktops < kManagedPerScreen);
constexpr std::uint64_t managedNumber(int screen, std::uint32_t index)
{
    return kManagedPerScreen * std::uint64_t(screen) + index + 1;
}
// The screen and desktop index a managed number stands for.
struct DesktopRef {
    int screen = 0;
    std::uint32_t index = 0;
};
std::optional<DesktopRef> desktopFor(std::uint64_t managedID);

// Every screen's row, read with one round trip per stage.
std::vector<Row> readRows(XConnection& x);

// readRows in its two stages, for a caller that sends requests of its own with each,
// so that they share the round trips.
class RowReader {
public:
    explicit RowReader(XConnection& x); // sends the first stage
    // Reads the first stage and sends the second.
    void sendChecks();
    // After sendChecks: the screen has a check window and desktops, so it is managed unless the check is stale.
    bool mayBeManaged(int screen) const;
    // Reads the second stage.
    std::vector<Row> finish();

private:
    struct Pending {
        xcb_get_property_cookie_t check, count, current, ownNames, names;
    };
    struct Check {
        int screen;
        xcb_get_property_cookie_t self, name;    // the check window's own pointer, its name
        xcb_get_window_attributes_cookie_t root; // whether a window manager holds the root
    };
    XConnection& m_x;
    std::vector<Pending> m_first;
    std::vector<Check> m_checks;
    std::vector<bool> m_marked; // by screen: the mark names the check window
    std::vector<Row> m_rows;
};
// "Main" for the default screen; any other screen a UUID that stays the same from run to run.
QString rowIdentifier(int screen, int defaultScreen);
// The list as the window server gives it; null when no screen has a window manager.
PlistValue spacesList(const std::vector<Row>& rows, int defaultScreen);
// The screen that holds the pointer; the default one when none answers.
int pointerScreen(XConnection& x);

// Asks the window manager to show desktop `index` of `screen`.
void requestDesktop(XConnection& x, int screen, std::uint32_t index);

// _NET_DESKTOP_NAMES: NUL-separated UTF-8 names, possibly more or fewer than desktops.
QStringList decodeNames(const QByteArray& bytes);
QByteArray encodeNames(const QStringList& names);
// The names to write, one for each of `count` desktops: `stored` (by desktop index) over the window
// manager's own, and `defaults` where the list has none.
QStringList mergedNames(const QStringList& current, const std::map<std::uint32_t, QString>& stored, std::uint32_t count,
                        const std::map<std::uint32_t, QString>& defaults = {});

} // namespace lumivast::x11
