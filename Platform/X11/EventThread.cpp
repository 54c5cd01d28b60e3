#include "Platform/X11/EventThread.h"

#include <algorithm>
#include <xcb/randr.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <tuple>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumivast::x11 {

namespace {

// Whether both have the same screens with `part` of each row alike.
template <class Part>
bool alike(const std::vector<Row>& a, const std::vector<Row>& b, Part part)
{
    return std::ranges::equal(a, b, {}, part, part);
}

// The parts of a row whose change the Spaces list shows.
bool sameSpaces(const std::vector<Row>& a, const std::vector<Row>& b)
{
    // A desktop known by its window manager's name is another Space under another name.
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.count, r.current, r.ownNames); });
}

bool sameCurrent(const std::vector<Row>& a, const std::vector<Row>& b)
{
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.current); });
}

// The same check windows, each standing for its screen alike.
bool sameChecks(const std::vector<Row>& a, const std::vector<Row>& b)
{
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.check); });
}

} // namespace

EventThread::EventThread(QByteArray display, Callbacks callbacks)
    : m_display(std::move(display)), m_callbacks(std::move(callbacks))
{
}

EventThread::~EventThread()
{
    if (m_wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_wake >= 0)
        ::close(m_wake);
}

bool EventThread::start()
{
    auto x = XConnection::open(m_display);
    if (!x)
        return false;
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0)
        return false;
    for (std::size_t s = 0; s < x->screens().size(); ++s) {
        // Substructure notify also brings the requests clients send the window manager through the root.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
            | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
        xcb_change_window_attributes(x->get(), x->root(int(s)), XCB_CW_EVENT_MASK, &mask);
    }
    // Xvfb reports a new size only through the root's ConfigureNotify; real servers through RandR too.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x->get(), &xcb_randr_id);
    if (randr && randr->present) {
        std::free(xcb_randr_query_version_reply(x->get(), xcb_randr_query_version(x->get(), 1, 5), nullptr));
        for (std::size_t s = 0; s < x->screens().size(); ++s)
            xcb_randr_select_input(x->get(), x->root(int(s)),
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE
                                       | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    x->flush();
    // The state to compare with is read here, after the events are selected
    // and before the caller goes on: no change made after start() is missed.
    std::vector<Row> rows = readRows(*x);
    while (!watchCheckWindows(*x, rows))
        rows = readRows(*x);
    const int pointer = pointerScreen(*x);
    if (m_callbacks.started)
        m_callbacks.started(*x, rows);
    m_running = true;
    m_x = std::move(x);
    m_thread = std::thread([this, rows = std::move(rows), pointer]() mutable { run(m_x.get(), std::move(rows), pointer); });
    return true;
}

bool EventThread::watchCheckWindows(XConnection& x, const std::vector<Row>& rows)
{
    // The check window's end is how a window manager that is killed shows it leaves. One that ended
    // between the read and this selection sends nothing, so a managed row whose window is gone by now
    // says the rows must be read again.
    std::vector<std::pair<bool, xcb_void_cookie_t>> selections;
    for (const Row& row : rows) {
        if (row.check != 0) {
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            selections.emplace_back(row.managed, xcb_change_window_attributes_checked(x.get(), row.check, XCB_CW_EVENT_MASK, &mask));
        }
    }
    bool watched = true;
    for (const auto& [managed, cookie] : selections) {
        Reply<xcb_generic_error_t> error(xcb_request_check(x.get(), cookie));
        if (error && managed)
            watched = false;
    }
    return watched;
}

void EventThread::run(XConnection* x, std::vector<Row> rows, int pointer)
{
    const Atoms& a = x->atoms();
    const xcb_atom_t ownNamesMark = x->atom(kOwnNamesMark);

    auto isRoot = [&x](xcb_window_t window) {
        for (std::size_t s = 0; s < x->screens().size(); ++s) {
            if (x->root(int(s)) == window)
                return true;
        }
        return false;
    };

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(x->get(), &xcb_randr_id);
    const std::uint8_t randrEvents = randr && randr->present ? randr->first_event : 0;
    auto screensChanged = [this](bool layout) {
        if (m_callbacks.screensChanged)
            m_callbacks.screensChanged(layout);
    };
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(x->get(), &xcb_input_id);
    const std::uint8_t xinputOpcode = xinput && xinput->present ? xinput->major_opcode : 0;

    bool rowsDirty = false;
    bool pointerDirty = false;
    bool clientsDirty = false;
    bool checkEnded = false; // a check window ended: one of the same id may stand in its place, not yet watched
    std::vector<xcb_window_t> activeRoots;
    std::vector<xcb_window_t> raisedRoots; // of those, the ones announced before a raise was asked for
    const xcb_atom_t restack = x->atom("_NET_RESTACK_WINDOW");
    struct Request {
        xcb_window_t window;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Request> requested; // the last window a client asked to be active
    // A change of the desktop shown made for a window asked to be active: the window manager makes it
    // active next, and the activation, which caused the change, is reported first.
    struct Held {
        std::vector<Row> rows;
        xcb_window_t window;
        std::chrono::steady_clock::time_point until;
    };
    std::optional<Held> held;
    const auto release = [&] {
        if (!held)
            return;
        const std::vector<Row> changed = std::move(held->rows);
        held.reset();
        if (m_callbacks.rowsChanged)
            m_callbacks.rowsChanged(changed, true);
    };
    for (;;) {
        // Replies read below queue the events that arrive meanwhile: drain before sleeping.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(x->get())) {
            Reply<xcb_generic_event_t> event(raw);
            switch (event->response_type & 0x7f) {
            case XCB_KEY_PRESS:
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY:
            case XCB_MAPPING_NOTIFY:
            case XCB_GE_GENERIC:
            case XCB_CLIENT_MESSAGE:
                break; // input, or a request: no window changed yet
            default:
                if (m_callbacks.listingChanged)
                    m_callbacks.listingChanged();
                break;
            }
            switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(raw);
                // Names too: where the window manager names its desktops itself, they are known by those names.
                if (isRoot(e->window)
                    && (e->atom == a.supportingWmCheck || e->atom == a.numberOfDesktops || e->atom == a.currentDesktop
                        || e->atom == a.desktopNames || e->atom == ownNamesMark))
                    rowsDirty = true;
                if (isRoot(e->window) && e->atom == a.currentDesktop && m_callbacks.currentDesktopNotified)
                    m_callbacks.currentDesktopNotified();
                if (isRoot(e->window) && e->atom == a.numberOfDesktops && m_callbacks.desktopCountWritten)
                    m_callbacks.desktopCountWritten();
                if (isRoot(e->window) && e->atom == a.clientList)
                    clientsDirty = true;
                if (isRoot(e->window) && e->atom == a.desktopNames && m_callbacks.desktopNamesChanged)
                    m_callbacks.desktopNamesChanged();
                if (isRoot(e->window) && e->atom == a.activeWindow
                    && std::find(activeRoots.begin(), activeRoots.end(), e->window) == activeRoots.end())
                    activeRoots.push_back(e->window);
                if (isRoot(e->window) && (e->atom == a.workarea || e->atom == a.currentDesktop))
                    screensChanged(false);
                if (!isRoot(e->window)
                    && (e->atom == a.wmPid || e->atom == XCB_ATOM_WM_CLASS || e->atom == a.wmWindowType || e->atom == a.wmDesktop
                        || e->atom == a.wmIcon)
                    && m_callbacks.windowFactsChanged)
                    m_callbacks.windowFactsChanged(e->window, false);
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
                if (isRoot(reinterpret_cast<xcb_configure_notify_event_t*>(raw)->window))
                    screensChanged(true);
                break;
            case XCB_DESTROY_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(raw);
                if (e->event != e->window)
                    break; // the root's copy of a top-level window's end; watched windows report their own
                rowsDirty = true;
                checkEnded = checkEnded || std::any_of(rows.begin(), rows.end(), [e](const Row& r) { return r.check == e->window; });
                if (m_callbacks.windowFactsChanged)
                    m_callbacks.windowFactsChanged(e->window, true);
                break;
            }
            case XCB_ENTER_NOTIFY:
            case XCB_LEAVE_NOTIFY:
                pointerDirty = true;
                break;
            case XCB_KEY_PRESS:
                if (m_callbacks.keyPressed) {
                    const auto* e = reinterpret_cast<xcb_key_press_event_t*>(raw);
                    m_callbacks.keyPressed(e->detail, e->state);
                }
                break;
            case XCB_CLIENT_MESSAGE: {
                const auto* e = reinterpret_cast<xcb_client_message_event_t*>(raw);
                if (e->type == a.activeWindow && e->format == 32 && !isRoot(e->window))
                    requested = Request{e->window, std::chrono::steady_clock::now()};
                if (e->type == restack && !isRoot(e->window))
                    raisedRoots = activeRoots;
                break;
            }
            case XCB_MAPPING_NOTIFY:
                if (m_callbacks.keyboardMappingChanged)
                    m_callbacks.keyboardMappingChanged();
                break;
            case XCB_GE_GENERIC: {
                const auto* e = reinterpret_cast<xcb_input_raw_button_press_event_t*>(raw);
                if (xinputOpcode && e->extension == xinputOpcode && m_callbacks.rawPointer)
                    m_callbacks.rawPointer(e->event_type, e->detail);
                break;
            }
            default:
                if (randrEvents && ((event->response_type & 0x7f) == randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY
                                    || (event->response_type & 0x7f) == randrEvents + XCB_RANDR_NOTIFY))
                    screensChanged(true);
                break;
            }
        }
        if (x->broken())
            break;
        const auto applyRows = [&](const std::vector<Row>& next) {
            const bool newManager = std::any_of(next.begin(), next.end(), [&rows](const Row& row) {
                return row.managed && std::size_t(row.screen) < rows.size() && rows[std::size_t(row.screen)].check != row.check;
            });
            if (newManager && m_callbacks.windowManagerChanged)
                m_callbacks.windowManagerChanged();
            // Watched again only when a check window changed or ended: a switch waits for no round trip.
            const bool checksChanged = std::exchange(checkEnded, false) || !sameChecks(rows, next);
            const bool spacesChanged = !sameSpaces(rows, next);
            const bool currentChanged = !sameCurrent(rows, next);
            rows = next;
            if (checksChanged && !watchCheckWindows(*x, rows))
                rowsDirty = true;
            if (!spacesChanged)
                return;
            release(); // one held before goes first
            const auto now = std::chrono::steady_clock::now();
            if (currentChanged && requested && now - requested->at < kRequestLasts && m_callbacks.showsRequested
                && m_callbacks.showsRequested(*x, requested->window, rows))
                held = Held{rows, requested->window, now + kHoldLasts};
            else if (m_callbacks.rowsChanged)
                m_callbacks.rowsChanged(rows, currentChanged);
            requested.reset();
        };
        if (rowsDirty) {
            rowsDirty = false;
            applyRows(readRows(*x));
            continue;
        }
        // Launches before activations: a new application's first window is often focused at once.
        if (clientsDirty) {
            clientsDirty = false;
            if (m_callbacks.clientsChanged)
                m_callbacks.clientsChanged(*x);
            continue;
        }
        if (!activeRoots.empty()) {
            const std::vector<xcb_window_t> roots = std::exchange(activeRoots, {});
            const std::vector<xcb_window_t> raised = std::exchange(raisedRoots, {});
            std::vector<EventThread::Callbacks::Active> reads;
            for (xcb_window_t root : roots) {
                if (m_callbacks.activeWindowChanged)
                    reads.push_back(m_callbacks.activeWindowChanged(*x, root, std::ranges::find(raised, root) != raised.end()));
            }
            // The active window was read as it is now, maybe ahead of events still queued: a desktop
            // change the window manager made before it is reported first, as the change it followed.
            applyRows(readRows(*x));
            for (const auto& read : reads) {
                if (read.report)
                    read.report();
                if (held && read.window == held->window)
                    release();
            }
            continue;
        }
        if (held && std::chrono::steady_clock::now() >= held->until) {
            release(); // the window never became active
            continue;
        }
        if (pointerDirty) {
            pointerDirty = false;
            const int now = pointerScreen(*x);
            if (now != pointer) {
                pointer = now;
                if (m_callbacks.pointerScreenChanged)
                    m_callbacks.pointerScreenChanged(now);
            }
            continue;
        }
        pollfd fds[2] = {{xcb_get_file_descriptor(x->get()), POLLIN, 0}, {m_wake, POLLIN, 0}};
        int timeout = -1;
        if (held) {
            using namespace std::chrono;
            timeout = int(std::max<std::int64_t>(0, duration_cast<milliseconds>(held->until - steady_clock::now()).count() + 1));
        }
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            return;
    }
    // The server went away: so did every window manager on it.
    m_running = false;
    for (Row& row : rows) {
        const int screen = row.screen;
        row = Row{};
        row.screen = screen;
    }
    if (m_callbacks.rowsChanged)
        m_callbacks.rowsChanged(rows, true);
}

} // namespace lumivast::x11
