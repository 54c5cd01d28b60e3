#include "Platform/X11/EventThread.h"

#include "Platform/X11/X11Log.h"

#include <algorithm>
#include <xcb/randr.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <optional>
#include <tuple>
#include <utility>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lumivast::x11 {

namespace {

using Clock = std::chrono::steady_clock;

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
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.count, r.current, r.namesItself, r.ownNames); });
}

bool sameCurrent(const std::vector<Row>& a, const std::vector<Row>& b)
{
    // Where desktops go by their window manager's names, another name at the same place is another desktop.
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.current, r.ownNames.value(qsizetype(r.current))); });
}

// The same check windows, each standing for its screen alike.
bool sameChecks(const std::vector<Row>& a, const std::vector<Row>& b)
{
    return alike(a, b, [](const Row& r) { return std::tuple(r.managed, r.check); });
}

// The check window's end is how a window manager that is killed shows it leaves. One that ended between the
// read and this selection sends nothing: false when a managed row's window is gone by now, and the rows must
// be read again.
bool watchCheckWindows(XConnection& x, const std::vector<Row>& rows)
{
    std::vector<std::pair<const Row*, xcb_void_cookie_t>> selections;
    for (const Row& row : rows) {
        if (row.check != 0) {
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            selections.emplace_back(&row, xcb_change_window_attributes_checked(x.get(), row.check, XCB_CW_EVENT_MASK, &mask));
        }
    }
    bool watched = true;
    for (const auto& [row, cookie] : selections) {
        Reply<xcb_generic_error_t> error(xcb_request_check(x.get(), cookie));
        if (error && row->managed) {
            qCDebug(lcX11) << "screen" << row->screen << "check window" << Qt::hex << Qt::showbase << row->check << "ended before it was watched";
            watched = false;
        }
    }
    return watched;
}

QString rowsText(const std::vector<Row>& rows)
{
    QStringList screens;
    for (const Row& r : rows) {
        if (!r.managed) {
            screens << QStringLiteral("screen %1 unmanaged").arg(r.screen);
            continue;
        }
        QString line = QStringLiteral("screen %1 check 0x%2, %3 desktops, current %4")
                           .arg(r.screen)
                           .arg(r.check, 0, 16)
                           .arg(r.count)
                           .arg(r.current);
        if (!r.ownNames.isEmpty())
            line += QStringLiteral(", named by the window manager: ") + r.ownNames.join(QLatin1Char(','));
        screens << line;
    }
    return screens.join(QStringLiteral("; "));
}

} // namespace

// An eventfd, open while the thread or a loan may still ring it.
class LentConnection::Bell {
public:
    Bell() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Bell()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Bell(const Bell&) = delete;
    Bell& operator=(const Bell&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    void ring()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
    }
    void silence()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(m_fd, &count, sizeof count);
    }

private:
    int m_fd;
};

LentConnection::~LentConnection()
{
    if (m_bell)
        m_bell->ring();
}

// The thread's state between events. Taking an event only marks what must be read, or hands the event on at
// once; each turn then acts on one mark, so the events that came meanwhile are taken before the next.
class EventThread::Loop {
public:
    Loop(EventThread& owner, std::vector<Row> rows, int pointer);
    // Until the thread is asked to stop or the server goes.
    void run();

private:
    enum class Woken { event, stop, failed };

    // ---- taking events ----
    void drain();
    void take(const xcb_generic_event_t* event);
    void propertyChanged(const xcb_property_notify_event_t& e);
    void windowEnded(const xcb_destroy_notify_event_t& e);
    void clientMessage(const xcb_client_message_event_t& e);
    bool isRoot(xcb_window_t window) const;
    bool isRandrChange(std::uint8_t type) const;

    // ---- acting on them: false when nothing was marked ----
    bool act();
    void applyRows(const std::vector<Row>& next);
    void readActiveWindows();
    void readPointer();
    void screensChanged(bool layout);

    // ---- a change of the desktop shown, held for the window asked to be active ----
    void hold(const xcb_window_t window);
    void release(const char* why);

    Woken sleep();
    // The server went away: so did every window manager on it.
    void serverGone();

    EventThread& m_owner;
    XConnection& m_x;
    const Callbacks& m_callbacks;
    const Atoms& m_atoms;
    const xcb_atom_t m_ownNamesMark;
    const xcb_atom_t m_restack;
    std::uint8_t m_randrEvents = 0;  // none without RandR
    std::uint8_t m_xinputOpcode = 0; // none without XInput

    std::vector<Row> m_rows; // as last read
    int m_pointer;           // the screen that holds it, as last read

    bool m_rowsDirty = false;
    bool m_pointerDirty = false;
    bool m_clientsDirty = false;
    bool m_checkEnded = false; // a check window ended: one of the same id may stand in its place, not yet watched
    std::vector<xcb_window_t> m_activeRoots; // whose active window must be read
    std::vector<xcb_window_t> m_raisedRoots; // of those, the ones announced before a raise was asked for

    struct Request {
        xcb_window_t window;
        Clock::time_point at;
    };
    std::optional<Request> m_requested; // the last window a client asked to be active
    // A change of the desktop shown made for a window asked to be active: the window manager makes it
    // active next, and the activation, which caused the change, is reported first.
    struct Held {
        std::vector<Row> rows;
        xcb_window_t window;
        Clock::time_point until;
    };
    std::optional<Held> m_held;
};

EventThread::Loop::Loop(EventThread& owner, std::vector<Row> rows, int pointer)
    : m_owner(owner),
      m_x(*owner.m_x),
      m_callbacks(owner.m_callbacks),
      m_atoms(m_x.atoms()),
      m_ownNamesMark(m_x.atom(kOwnNamesMark)),
      m_restack(m_x.atom("_NET_RESTACK_WINDOW")),
      m_rows(std::move(rows)),
      m_pointer(pointer)
{
    if (const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_x.get(), &xcb_randr_id); randr && randr->present)
        m_randrEvents = randr->first_event;
    if (const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(m_x.get(), &xcb_input_id); xinput && xinput->present)
        m_xinputOpcode = xinput->major_opcode;
}

void EventThread::Loop::run()
{
    for (;;) {
        drain();
        if (m_x.broken())
            break;
        if (act())
            continue;
        if (m_callbacks.aboutToSleep)
            m_callbacks.aboutToSleep();
        const Woken woken = sleep();
        if (woken == Woken::stop)
            return;
        if (woken == Woken::failed)
            break;
    }
    serverGone();
}

void EventThread::Loop::drain()
{
    // Replies read while acting queue the events that arrive meanwhile: all are taken before sleeping.
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_x.get())) {
        const Reply<xcb_generic_event_t> event(raw);
        take(raw);
    }
}

void EventThread::Loop::take(const xcb_generic_event_t* event)
{
    const std::uint8_t type = event->response_type & 0x7f;
    switch (type) {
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
    switch (type) {
    case XCB_PROPERTY_NOTIFY:
        propertyChanged(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (isRoot(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window))
            screensChanged(true);
        break;
    case XCB_DESTROY_NOTIFY:
        windowEnded(*reinterpret_cast<const xcb_destroy_notify_event_t*>(event));
        break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        m_pointerDirty = true;
        break;
    case XCB_KEY_PRESS:
        if (m_callbacks.keyPressed) {
            const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
            m_callbacks.keyPressed(e->detail, e->state);
        }
        break;
    case XCB_CLIENT_MESSAGE:
        clientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event));
        break;
    case XCB_MAPPING_NOTIFY:
        if (m_callbacks.keyboardMappingChanged)
            m_callbacks.keyboardMappingChanged();
        break;
    case XCB_GE_GENERIC: {
        const auto* e = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        if (m_xinputOpcode && e->extension == m_xinputOpcode && m_callbacks.rawPointer)
            m_callbacks.rawPointer(e->event_type, e->detail);
        break;
    }
    default:
        if (isRandrChange(type))
            screensChanged(true);
        break;
    }
}

void EventThread::Loop::propertyChanged(const xcb_property_notify_event_t& e)
{
    const Atoms& a = m_atoms;
    if (!isRoot(e.window)) {
        if ((e.atom == a.wmPid || e.atom == XCB_ATOM_WM_CLASS || e.atom == a.wmWindowType || e.atom == a.wmDesktop || e.atom == a.wmIcon)
            && m_callbacks.windowFactsChanged)
            m_callbacks.windowFactsChanged(e.window, false);
        return;
    }
    // Names too: where the window manager names its desktops itself, they are known by those names.
    if (e.atom == a.supportingWmCheck || e.atom == a.numberOfDesktops || e.atom == a.currentDesktop || e.atom == a.desktopNames
        || e.atom == m_ownNamesMark)
        m_rowsDirty = true;
    if (e.atom == a.currentDesktop && m_callbacks.currentDesktopNotified)
        m_callbacks.currentDesktopNotified();
    if (e.atom == a.numberOfDesktops && m_callbacks.desktopCountWritten)
        m_callbacks.desktopCountWritten();
    if (e.atom == a.clientList)
        m_clientsDirty = true;
    if (e.atom == a.desktopNames && m_callbacks.desktopNamesChanged)
        m_callbacks.desktopNamesChanged();
    if (e.atom == a.activeWindow && std::ranges::find(m_activeRoots, e.window) == m_activeRoots.end())
        m_activeRoots.push_back(e.window);
    if (e.atom == a.workarea || e.atom == a.currentDesktop)
        screensChanged(false);
}

void EventThread::Loop::windowEnded(const xcb_destroy_notify_event_t& e)
{
    if (e.event != e.window)
        return; // the root's copy of a top-level window's end; watched windows report their own
    m_rowsDirty = true;
    if (std::ranges::any_of(m_rows, [&e](const Row& r) { return r.check == e.window; })) {
        qCDebug(lcX11) << "check window" << Qt::hex << Qt::showbase << e.window << "ended";
        m_checkEnded = true;
    }
    if (m_callbacks.windowFactsChanged)
        m_callbacks.windowFactsChanged(e.window, true);
}

void EventThread::Loop::clientMessage(const xcb_client_message_event_t& e)
{
    if (isRoot(e.window))
        return;
    if (e.type == m_atoms.activeWindow && e.format == 32) {
        qCDebug(lcX11) << "window" << Qt::hex << Qt::showbase << e.window << "asked to be active";
        m_requested = Request{e.window, Clock::now()};
    }
    if (e.type == m_restack) {
        qCDebug(lcX11) << "window" << Qt::hex << Qt::showbase << e.window << "asked to be raised";
        m_raisedRoots = m_activeRoots;
    }
}

bool EventThread::Loop::isRoot(xcb_window_t window) const
{
    for (std::size_t s = 0; s < m_x.screens().size(); ++s) {
        if (m_x.root(int(s)) == window)
            return true;
    }
    return false;
}

bool EventThread::Loop::isRandrChange(std::uint8_t type) const
{
    return m_randrEvents && (type == m_randrEvents + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == m_randrEvents + XCB_RANDR_NOTIFY);
}

bool EventThread::Loop::act()
{
    if (std::exchange(m_rowsDirty, false)) {
        applyRows(m_owner.readRows(m_x));
        return true;
    }
    // Launches before activations: a new application's first window is often focused at once.
    if (std::exchange(m_clientsDirty, false)) {
        qCDebug(lcX11) << "client list changed";
        if (m_callbacks.clientsChanged)
            m_callbacks.clientsChanged(m_x);
        return true;
    }
    if (!m_activeRoots.empty()) {
        readActiveWindows();
        return true;
    }
    if (m_held && Clock::now() >= m_held->until) {
        release("the window asked for never became active");
        return true;
    }
    if (std::exchange(m_pointerDirty, false)) {
        readPointer();
        return true;
    }
    return false;
}

void EventThread::Loop::applyRows(const std::vector<Row>& next)
{
    // A check window back under the id of the one that ended is a new window manager too: one started again is
    // often given the ids of the last (i3 restarting in place).
    const bool newManager = std::ranges::any_of(next, [this](const Row& row) {
        if (!row.managed || std::size_t(row.screen) >= m_rows.size())
            return false;
        const Row& before = m_rows[std::size_t(row.screen)];
        return before.check != row.check || !before.managed || m_checkEnded;
    });
    if (newManager) {
        qCDebug(lcX11) << "another window manager took over";
        if (m_callbacks.windowManagerChanged)
            m_callbacks.windowManagerChanged();
    }
    // Watched again only when a check window changed or ended: a switch waits for no round trip.
    const bool checksChanged = std::exchange(m_checkEnded, false) || !sameChecks(m_rows, next);
    const bool spacesChanged = !sameSpaces(m_rows, next);
    const bool currentChanged = !sameCurrent(m_rows, next);
    m_rows = next;
    if (checksChanged && !watchCheckWindows(m_x, m_rows))
        m_rowsDirty = true;
    if (!spacesChanged)
        return;
    release("another change came"); // one held before goes first
    if (currentChanged && m_requested && Clock::now() - m_requested->at < kRequestLasts && m_callbacks.showsRequested
        && m_callbacks.showsRequested(m_x, m_requested->window, m_rows)) {
        hold(m_requested->window);
    } else if (m_callbacks.rowsChanged) {
        qCDebug(lcX11) << "desktops changed" << (currentChanged ? "(the one shown too)" : "");
        m_callbacks.rowsChanged(m_rows, currentChanged);
    }
    m_requested.reset();
}

void EventThread::Loop::readActiveWindows()
{
    const std::vector<xcb_window_t> roots = std::exchange(m_activeRoots, {});
    const std::vector<xcb_window_t> raised = std::exchange(m_raisedRoots, {});
    std::vector<Callbacks::Active> reads;
    for (xcb_window_t root : roots) {
        if (!m_callbacks.activeWindowChanged)
            continue;
        const bool raisedSince = std::ranges::find(raised, root) != raised.end();
        reads.push_back(m_callbacks.activeWindowChanged(m_x, root, raisedSince));
        qCDebug(lcX11) << "root" << Qt::hex << Qt::showbase << root << "active window read:" << reads.back().window
                       << (raisedSince ? "(a raise was asked for since)" : "");
    }
    // The active window was read as it is now, maybe ahead of events still queued: a desktop
    // change the window manager made before it is reported first, as the change it followed.
    applyRows(m_owner.readRows(m_x));
    for (const auto& read : reads) {
        if (read.report) {
            qCDebug(lcX11) << "active window" << Qt::hex << Qt::showbase << read.window << "reported";
            read.report();
        }
        if (m_held && read.window == m_held->window)
            release("the window asked for became active");
    }
}

void EventThread::Loop::readPointer()
{
    const int now = pointerScreen(m_x);
    if (now == m_pointer)
        return;
    qCDebug(lcX11) << "pointer moved to screen" << now;
    m_pointer = now;
    if (m_callbacks.pointerScreenChanged)
        m_callbacks.pointerScreenChanged(now);
}

void EventThread::Loop::screensChanged(bool layout)
{
    if (layout)
        qCDebug(lcX11) << "screens changed";
    if (m_callbacks.screensChanged)
        m_callbacks.screensChanged(layout);
}

void EventThread::Loop::hold(const xcb_window_t window)
{
    qCDebug(lcX11) << "desktop change held until window" << Qt::hex << Qt::showbase << window << "becomes active";
    m_held = Held{m_rows, window, Clock::now() + kHoldLasts};
}

void EventThread::Loop::release(const char* why)
{
    if (!m_held)
        return;
    const std::vector<Row> changed = std::move(m_held->rows);
    m_held.reset();
    qCDebug(lcX11) << "held desktop change released:" << why;
    if (m_callbacks.rowsChanged)
        m_callbacks.rowsChanged(changed, true);
}

EventThread::Loop::Woken EventThread::Loop::sleep()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(m_x.get()), POLLIN, 0}, {m_owner.m_bell->fd(), POLLIN, 0}};
    int timeout = -1;
    if (m_held) {
        using namespace std::chrono;
        timeout = int(std::max<std::int64_t>(0, duration_cast<milliseconds>(m_held->until - Clock::now()).count() + 1));
    }
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR)
        return Woken::failed;
    if (fds[1].revents & POLLIN) {
        // Rung to end, or after a loan: the loop drains libxcb's queue before it sleeps again.
        m_owner.m_bell->silence();
        if (m_owner.m_stopping)
            return Woken::stop;
    }
    return Woken::event;
}

void EventThread::Loop::serverGone()
{
    qCDebug(lcX11) << "the X server went away";
    m_owner.m_running = false;
    for (Row& row : m_rows) {
        const int screen = row.screen;
        row = Row{};
        row.screen = screen;
    }
    if (m_callbacks.rowsChanged)
        m_callbacks.rowsChanged(m_rows, true);
}

EventThread::EventThread(QByteArray display, Callbacks callbacks)
    : m_display(std::move(display)), m_callbacks(std::move(callbacks))
{
}

EventThread::~EventThread()
{
    m_stopping = true;
    if (m_bell)
        m_bell->ring();
    if (m_thread.joinable())
        m_thread.join();
}

bool EventThread::start()
{
    auto x = XConnection::open(m_display);
    if (!x)
        return false;
    auto bell = std::make_shared<LentConnection::Bell>();
    if (!bell->ok())
        return false;
    m_bell = std::move(bell);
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
    m_thread = std::thread([this, rows = std::move(rows), pointer]() mutable {
        pthread_setname_np(pthread_self(), "lumivast.x11");
        Loop(*this, std::move(rows), pointer).run();
    });
    return true;
}

std::vector<Row> EventThread::readRows(XConnection& x) const
{
    std::vector<Row> rows = x11::readRows(x);
    qCDebug(lcX11).noquote() << "rows read:" << rowsText(rows);
    if (m_callbacks.rowsRead)
        m_callbacks.rowsRead(rows);
    return rows;
}

} // namespace lumivast::x11
