#include "Platform/X11/OwnWindows.h"

#include "Platform/X11/Desktops.h"
#include "Platform/X11/X11Log.h"

#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <qguiapplication_platform.h>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace lumivast::x11 {

namespace {

constexpr std::uint32_t kStateAdd = 1;

// A key-taking overlay is the overview, which covers its screen.
bool coversScreen(const PanelTraits& traits)
{
    return traits.takesKeys && traits.level == PanelLevel::overlay;
}

// How often, and how far apart, a panel's mapping is looked for before it is asked for every desktop.
constexpr int kMappedTries = 40;
constexpr Duration kMappedInterval = 25ms;
// A window shown for the user is waited for longer: a busy window manager may take seconds to take it.
constexpr int kManagedTries = 400;
// How many of those looks apart the keyboard is asked for again while no window has it.
constexpr int kAskEvery = 10;

// The states a managed panel asks for: on every desktop, above (or below) the others, in no task bar or pager.
std::vector<xcb_atom_t> wantedStates(XConnection& x, const PanelTraits& traits)
{
    const Atoms& a = x.atoms();
    const xcb_atom_t layer = traits.level == PanelLevel::belowNormal ? x.atom("_NET_WM_STATE_BELOW") : a.wmStateAbove;
    std::vector<xcb_atom_t> wanted{x.atom("_NET_WM_STATE_STICKY"), layer, a.wmStateSkipTaskbar, a.wmStateSkipPager};
    // Above the desktop's panels and docks, and not shortened by the edges they reserve: only a
    // full-screen window is stacked and sized so.
    if (coversScreen(traits))
        wanted.push_back(x.atom("_NET_WM_STATE_FULLSCREEN"));
    return wanted;
}

// Whether the window manager has a layer under normal windows (_NET_WM_STATE_BELOW). The tiling ones
// without it (herbstluftwm, spectrwm, i3) keep a client on one desktop, or tile it, whatever it asks.
bool keepsWindowsBelow(XConnection& x, int screen)
{
    const auto supported = x.readCardinals(x.requestProperty(x.root(screen), x.atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 1024));
    const xcb_atom_t below = x.atom("_NET_WM_STATE_BELOW");
    return supported && std::find(supported->begin(), supported->end(), below) != supported->end();
}

// The server's time now, as a user's input would carry it: the time of a property change on a window of a
// connection of its own (whose events nobody else reads). XCB_CURRENT_TIME when there is none.
xcb_timestamp_t serverTime(const QByteArray& display, int screen)
{
    const std::unique_ptr<XConnection> own = XConnection::open(display);
    if (!own || screen >= int(own->screens().size()))
        return XCB_CURRENT_TIME;
    xcb_connection_t* c = own->get();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, 0, window, own->root(screen), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    // The event comes before the reply to a request sent after it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
    }
    return time;
}

} // namespace

X11PanelWindows::X11PanelWindows(std::shared_ptr<Session> session) : m_session(std::move(session))
{
    m_session->onRootChange(m_lifetime.guard([this](Session::RootChange change) {
        if (change != Session::RootChange::windowManager)
            return;
        askAgain();
        // The one that follows takes up the windows it finds one by one: a dialog taken up before its owner is
        // tied to none and stays under the overview, so every tie is told again once it has the owner.
        for (const auto& [dialog, owner] : m_tied)
            tieOnceManaged(dialog, owner, kManagedTries, true);
        giveKeysBack();
    }));
}

void X11PanelWindows::giveKeysBack()
{
    // The keyboard went with the window manager: where a panel that takes keys is still up, the user was in it
    // (else it would have closed as the keyboard left it), so it, or a dialog of its own over it, has it again
    // once the new one has taken them up. A window manager that is still starting may give the keyboard to
    // no window after that, or to the panel under the dialog: it is asked again every few looks until the
    // window meant has it, or the user has given it to another program's window.
    for (const auto& [panel, traits] : m_managed) {
        if (!traits.takesKeys)
            continue;
        lookAgain(m_bringing, panel, kManagedTries, [this, panel, looks = 0](XConnection& x, bool last) mutable {
            xcb_window_t target = panel;
            for (const auto& [dialog, owner] : m_tied) {
                if (owner == panel && isViewable(x, dialog))
                    target = dialog;
            }
            // The one that follows takes each up in its own time; an activation before is lost.
            if (!last && (!listedByWindowManager(x, panel) || !listedByWindowManager(x, target)))
                return false;
            if (!isViewable(x, panel))
                return true; // closed meanwhile
            Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
            const xcb_window_t holder = focus ? focus->focus : XCB_WINDOW_NONE;
            const auto tied = m_tied.find(holder);
            if (holder == target || (tied != m_tied.end() && tied->second == panel)) {
                qCDebug(lcX11) << "the keyboard is back with" << Qt::hex << holder << "after a window manager change";
                return true;
            }
            const bool nobody = holder == XCB_WINDOW_NONE || holder == XCB_INPUT_FOCUS_POINTER_ROOT
                || std::ranges::any_of(x.screens(), [&](const xcb_screen_t* screen) { return screen->root == holder; });
            // The window manager may hand it to the panel under the dialog that had it.
            const bool ours = m_managed.contains(holder) || m_tied.contains(holder);
            if (!nobody && !ours) {
                qCDebug(lcX11) << "the keyboard went to" << Qt::hex << holder << "after a window manager change: left there";
                return true;
            }
            if (looks++ % kAskEvery == 0) {
                qCDebug(lcX11) << "the keyboard is asked for" << Qt::hex << target << "after a window manager change; held by"
                               << holder;
                if (const auto where = screenOf(x, target))
                    activateOnDesktopShown(x, target, *where);
                x.flush();
            }
            return last;
        });
    }
}

bool X11PanelWindows::listedByWindowManager(XConnection& x, xcb_window_t window)
{
    const int screen = screenOf(x, window).value_or(x.defaultScreen());
    const auto clients = x.readCardinals(x.requestProperty(x.root(screen), x.atoms().clientList, XCB_ATOM_WINDOW, 65536));
    return clients && std::find(clients->begin(), clients->end(), window) != clients->end();
}

Reply<xcb_get_window_attributes_reply_t> X11PanelWindows::attributesOf(XConnection& x, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), &error));
    std::free(error);
    return attributes;
}

bool X11PanelWindows::isViewable(XConnection& x, xcb_window_t window)
{
    const auto attributes = attributesOf(x, window);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<std::uint32_t> X11PanelWindows::statusAreaForeground() const
{
    auto x = m_session->connection();
    if (!x)
        return std::nullopt;
    const xcb_atom_t selection = x->atom("_NET_SYSTEM_TRAY_S" + QByteArray::number(x->defaultScreen()));
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), selection), &error));
    std::free(error);
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    // Four colours (normal, error, warning, success), each red, green and blue from 0 to 65535.
    const auto colors = x->readCardinals(x->requestProperty(owner->owner, x->atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 12));
    if (!colors || colors->size() < 3)
        return std::nullopt;
    const auto channel = [&](std::size_t i) { return std::min<std::uint32_t>((*colors)[i], 0xffff) >> 8; };
    return channel(0) << 16 | channel(1) << 8 | channel(2);
}

std::optional<std::uint32_t> X11PanelWindows::colourAround(const QRect& item) const
{
    auto x = m_session->connection();
    if (!x || item.isEmpty())
        return std::nullopt;
    constexpr int kRing = 2;
    const int screen = x->defaultScreen();
    const xcb_screen_t* root = x->screens()[std::size_t(screen)];
    // Toolkit coordinates are the server's scaled down by the toolkit's factor.
    const double scale = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    const QRect inner(QPoint(qRound(item.x() * scale), qRound(item.y() * scale)),
                      QSize(qRound(item.width() * scale), qRound(item.height() * scale)));
    const QRect outer = inner.adjusted(-kRing, -kRing, kRing, kRing).intersected(QRect(0, 0, root->width_in_pixels, root->height_in_pixels));
    if (outer.isEmpty())
        return std::nullopt;
    Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
        x->get(),
        xcb_get_image(x->get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x->root(screen), std::int16_t(outer.x()), std::int16_t(outer.y()),
                      std::uint16_t(outer.width()), std::uint16_t(outer.height()), ~0u),
        nullptr));
    const std::size_t pixels = std::size_t(outer.width()) * std::size_t(outer.height());
    if (!reply || std::size_t(xcb_get_image_data_length(reply.get())) < pixels * 4)
        return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
    std::map<std::uint32_t, int> counts;
    int ring = 0;
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int column = outer.left(); column <= outer.right(); ++column) {
            if (inner.contains(column, y))
                continue;
            ++counts[data[std::size_t(y - outer.top()) * std::size_t(outer.width()) + std::size_t(column - outer.left())] & 0xffffff];
            ++ring;
        }
    }
    const auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // A picture or a gradient behind the tray has no one colour to read against.
    if (most == counts.end() || most->second * 5 < ring * 3)
        return std::nullopt;
    return most->first;
}

void X11PanelWindows::askAgain()
{
    const std::map<xcb_window_t, PanelTraits> panels = m_managed;
    for (const auto& [window, traits] : panels)
        prepare(window, traits);
}

void X11PanelWindows::ask(XConnection& x, xcb_window_t window, const PanelTraits& traits)
{
    // The window manager owns them now: it is asked.
    const Atoms& a = x.atoms();
    const int screen = x.defaultScreen();
    x.sendRootMessage(screen, window, a.wmDesktop, kAllDesktops, kPagerSource);
    const std::vector<xcb_atom_t> wanted = wantedStates(x, traits);
    for (std::size_t i = 0; i < wanted.size(); i += 2)
        x.sendRootMessage(screen, window, a.wmState, kStateAdd, wanted[i], i + 1 < wanted.size() ? wanted[i + 1] : 0, kPagerSource);
    x.flush();
}

bool X11PanelWindows::isManaged(XConnection& x, xcb_window_t window, const xcb_get_window_attributes_reply_t& attributes)
{
    // Shown or not: a window the window manager put on another desktop may stay unmapped, but has the
    // WM_STATE it sets on the windows it manages.
    const xcb_atom_t wmState = x.atom("WM_STATE");
    return attributes.map_state != XCB_MAP_STATE_UNMAPPED
        || !x.readCardinals(x.requestProperty(window, wmState, wmState, 2)).value_or(std::vector<std::uint32_t>{}).empty();
}

Reply<xcb_get_window_attributes_reply_t> X11PanelWindows::attributesOrForget(XConnection& x, xcb_window_t window)
{
    Reply<xcb_get_window_attributes_reply_t> attributes = attributesOf(x, window);
    if (!attributes)
        m_managed.erase(window); // gone
    return attributes;
}

void X11PanelWindows::lookAgain(std::map<xcb_window_t, WorkItem>& pending, xcb_window_t window, int tries,
                                std::function<bool(XConnection&, bool last)> done)
{
    pending[window] = m_session->scheduler().after(kMappedInterval, m_lifetime.guard([this, &pending, window, tries,
                                                                                      done = std::move(done)] {
        pending.erase(window);
        auto x = m_session->connection();
        if (!x)
            return;
        if (!done(*x, tries <= 1) && tries > 1)
            lookAgain(pending, window, tries - 1, done);
    }));
}

void X11PanelWindows::askOnceMapped(xcb_window_t window, int tries)
{
    lookAgain(m_waiting, window, tries, [this, window](XConnection& x, bool) {
        const auto traits = m_managed.find(window);
        if (traits == m_managed.end())
            return true;
        const auto attributes = attributesOrForget(x, window);
        if (!attributes)
            return true;
        if (!isManaged(x, window, *attributes))
            return false;
        ask(x, window, traits->second);
        return true;
    });
}

void X11PanelWindows::lowerOnceMapped(xcb_window_t window, int tries)
{
    lookAgain(m_waiting, window, tries, [this, window](XConnection& x, bool) {
        const auto attributes = attributesOrForget(x, window);
        if (!attributes)
            return true; // gone
        if (attributes->map_state == XCB_MAP_STATE_UNMAPPED)
            return false;
        // Under every window the window manager stacks, above the root.
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(x.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        x.flush();
        return true;
    });
}

// The X window of a Qt window, once the toolkit's requests so far have reached the server; none off the xcb platform.
static std::optional<xcb_window_t> nativeWindow(QWindow* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const xcb_window_t id = xcb_window_t(window->winId());
    // The toolkit may not have sent the window's creation yet: one round trip on its connection makes it exist for ours.
    if (auto* application = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* toolkit = application->connection())
            std::free(xcb_get_input_focus_reply(toolkit, xcb_get_input_focus(toolkit), nullptr));
    }
    return id;
}

void X11PanelWindows::preparePanel(QWindow* window, const PanelTraits& traits)
{
    if (const auto id = nativeWindow(window))
        prepare(*id, traits);
}

void X11PanelWindows::bringToUser(QWindow* window)
{
    const auto id = nativeWindow(window);
    if (!id) {
        PanelWindows::bringToUser(window);
        return;
    }
    // Until the window manager has it, what it is asked about the window is lost; the toolkit's own request,
    // kept until the window is mapped, would come after any desktop switch made meanwhile.
    const auto bring = [this, window = *id, toolkit = QPointer<QWindow>(window)](XConnection& x, bool) {
        const auto attributes = attributesOrForget(x, window);
        if (!attributes)
            return true; // gone
        if (!isManaged(x, window, *attributes))
            return false;
        const auto where = screenOf(x, window);
        if (where && !activateOnDesktopShown(x, window, *where) && toolkit)
            PanelWindows::bringToUser(toolkit); // no window manager with desktops: the toolkit does it
        x.flush();
        return true;
    };
    m_bringing.erase(*id);
    auto x = m_session->connection();
    if (!x)
        PanelWindows::bringToUser(window); // no display to ask: the toolkit does what it can
    else if (!bring(*x, false))
        lookAgain(m_bringing, *id, kManagedTries, bring);
}

std::optional<int> X11PanelWindows::screenOf(XConnection& x, xcb_window_t window)
{
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), &error));
    std::free(error);
    if (!geometry)
        return std::nullopt;
    int screen = x.defaultScreen();
    for (int s = 0; s < int(x.screens().size()); ++s) {
        if (x.root(s) == geometry->root)
            screen = s;
    }
    return screen;
}

std::optional<std::uint32_t> X11PanelWindows::desktopShown(XConnection& x, int screen)
{
    const std::vector<Row> rows = readRows(x);
    if (!rows[std::size_t(screen)].managed)
        return std::nullopt;
    return rows[std::size_t(screen)].current;
}

bool X11PanelWindows::onEveryDesktop(XConnection& x, xcb_window_t window)
{
    const auto desktop = x.readCardinals(x.requestProperty(window, x.atoms().wmDesktop, XCB_ATOM_CARDINAL, 1));
    return desktop && !desktop->empty() && desktop->front() == kAllDesktops;
}

bool X11PanelWindows::toDesktopShown(XConnection& x, xcb_window_t window, int screen)
{
    const auto shown = desktopShown(x, screen);
    if (!shown)
        return false;
    // A window of every desktop stays so; any other comes to the one shown.
    if (!onEveryDesktop(x, window))
        x.sendRootMessage(screen, window, x.atoms().wmDesktop, *shown, kPagerSource);
    return true;
}

void X11PanelWindows::bringToUser(xcb_window_t window)
{
    auto x = m_session->connection();
    if (!x)
        return;
    const auto where = screenOf(*x, window);
    if (!where)
        return;
    const int screen = *where;
    if (!toDesktopShown(*x, window, screen))
        return;
    x->sendRootMessage(screen, window, x->atoms().activeWindow, kPagerSource, serverTime(m_session->display(), screen), 0);
    x->flush();
}

bool X11PanelWindows::activateOnDesktopShown(XConnection& x, xcb_window_t window, int screen)
{
    const auto shown = desktopShown(x, screen);
    if (!shown)
        return false;
    const Atoms& a = x.atoms();
    const auto activate = [&] {
        x.sendRootMessage(screen, window, a.activeWindow, kPagerSource, serverTime(m_session->display(), screen), 0);
    };
    const std::vector<std::uint32_t> states =
        x.readCardinals(x.requestProperty(window, a.wmState, XCB_ATOM_ATOM, 64)).value_or(std::vector<std::uint32_t>{});
    // A window of every desktop stays so. A minimised window is only brought to the desktop shown: openbox may
    // refuse to activate one that is on every desktop meanwhile.
    if (onEveryDesktop(x, window)) {
        activate();
        return true;
    }
    if (std::find(states.begin(), states.end(), a.wmStateHidden) != states.end()) {
        x.sendRootMessage(screen, window, a.wmDesktop, *shown, kPagerSource);
        activate();
        return true;
    }
    // To the desktop shown, where a window manager keeps a window on one desktop whatever it asks; and activated
    // on every desktop where it does not: the desktop read may be a moment old, and a switch the user makes
    // meanwhile is then never undone for the window's sake.
    x.sendRootMessage(screen, window, a.wmDesktop, *shown, kPagerSource);
    x.sendRootMessage(screen, window, a.wmDesktop, kAllDesktops, kPagerSource);
    activate();
    // Then on one desktop again: the one shown by now.
    const auto now = x.readCardinals(x.requestProperty(x.root(screen), a.currentDesktop, XCB_ATOM_CARDINAL, 1));
    x.sendRootMessage(screen, window, a.wmDesktop, now && !now->empty() ? now->front() : *shown, kPagerSource);
    return true;
}

std::optional<std::uint64_t> X11PanelWindows::keyboardWindow(QWindow* near) const
{
    const auto id = nativeWindow(near);
    auto x = m_session->connection();
    if (!id || !x)
        return std::nullopt;
    const auto where = screenOf(*x, *id);
    if (!where)
        return std::nullopt;
    const auto active = x->readCardinals(x->requestProperty(x->root(*where), x->atoms().activeWindow, XCB_ATOM_WINDOW, 1));
    if (!active || active->empty() || active->front() == XCB_WINDOW_NONE)
        return std::nullopt;
    return active->front();
}

void X11PanelWindows::keepAbove(QWindow* dialog, QWindow* owner)
{
    const auto id = nativeWindow(dialog);
    if (!id)
        return;
    keepAbove(*id, owner ? nativeWindow(owner) : std::nullopt);
}

void X11PanelWindows::keepAbove(xcb_window_t dialog, std::optional<xcb_window_t> owner)
{
    m_ties.erase(dialog);
    if (owner)
        m_tied[dialog] = *owner;
    else
        m_tied.erase(dialog);
    auto x = m_session->connection();
    if (!x)
        return;
    const auto where = screenOf(*x, dialog);
    if (!where)
        return;
    // Window managers read the tie again when it changes on a window they manage.
    if (owner) {
        const std::uint32_t value = *owner;
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &value);
        toDesktopShown(*x, dialog, *where);
        tieOnceManaged(dialog, *owner, kMappedTries, false);
    } else {
        xcb_delete_property(x->get(), dialog, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    x->flush();
}

void X11PanelWindows::tieOnceManaged(xcb_window_t dialog, xcb_window_t owner, int tries, bool listed)
{
    // Openbox takes a dialog for one of the owner's only when it manages the owner as the tie is read; a panel
    // shown over a dialog up already names itself before it is mapped, so the tie is told again once it is.
    // After a window manager change the owner is mapped and carries the last one's state from the start: only
    // the new one's list of its windows says it has taken it up (told anyway at the last look, for one that
    // keeps no list).
    lookAgain(m_ties, dialog, tries, [this, dialog, owner, listed](XConnection& x, bool last) {
        const auto attributes = attributesOrForget(x, owner);
        if (!attributes)
            return true;
        if (listed) {
            if (!last && !listedByWindowManager(x, owner))
                return false;
        } else if (!isManaged(x, owner, *attributes)) {
            return false;
        }
        const auto tie = x.readCardinals(x.requestProperty(dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 1));
        if (!tie || tie->empty() || tie->front() != owner) {
            m_tied.erase(dialog); // let go meanwhile, or the dialog is gone
            return true;
        }
        const std::uint32_t value = owner;
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &value);
        // The window manager stacked the owner as it took it up, over the dialog it did not know for the owner's
        // yet; and openbox restacks a dialog whose tie it learns only where the tie moves it to another layer (as
        // the full-screen overview does, not a panel in the dialog's own layer). Raised now, the dialog is over
        // the owner, and from now on goes up with it.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x.get(), dialog, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        x.flush();
        return true;
    });
}

void X11PanelWindows::prepare(xcb_window_t window, const PanelTraits& traits)
{
    auto x = m_session->connection();
    if (!x)
        return;
    const auto attributes = attributesOrForget(*x, window);
    if (!attributes)
        return;
    const bool mapped = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const Atoms& a = x->atoms();
    const bool underWindows = traits.level == PanelLevel::belowNormal;
    // Under normal windows only a window manager keeps a panel in its place; one with no layer there would
    // show it on one desktop only, so there it is left to none and kept down by us.
    const bool managed = traits.takesKeys || (underWindows && keepsWindowsBelow(*x, screenOf(*x, window).value_or(x->defaultScreen())));
    if (!managed) {
        // Decided when the window is mapped: a panel that is up already keeps what it has until shown again.
        if (!mapped && !attributes->override_redirect) {
            const std::uint32_t on = 1;
            xcb_change_window_attributes(x->get(), window, XCB_CW_OVERRIDE_REDIRECT, &on);
        }
        if (underWindows)
            lowerOnceMapped(window, kMappedTries);
    } else {
        m_managed[window] = traits;
        if (coversScreen(traits)) {
            // Window managers of the metacity line (marco) grant full screen to normal windows only; the
            // toolkit makes a tool panel a utility window, left at the size of its content by them.
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, window, a.wmWindowType, XCB_ATOM_ATOM, 32, 1, &a.typeNormal);
        }
        if (!mapped) {
            // Properties a client may set before mapping; the toolkit adds its own states to these.
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, window, a.wmDesktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
            std::vector<std::uint32_t> states =
                x->readCardinals(x->requestProperty(window, a.wmState, XCB_ATOM_ATOM, 64)).value_or(std::vector<std::uint32_t>{});
            for (xcb_atom_t state : wantedStates(*x, traits)) {
                if (std::find(states.begin(), states.end(), state) == states.end())
                    states.push_back(state);
            }
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, window, a.wmState, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()),
                                states.data());
            askOnceMapped(window, kMappedTries);
        } else {
            ask(*x, window, traits);
        }
    }
    // A round trip: the server has carried it out before the toolkit's own connection maps the window.
    Reply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
}

} // namespace lumivast::x11
