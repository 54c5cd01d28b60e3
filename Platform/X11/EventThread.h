#pragma once

#include "Platform/X11/Desktops.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace lumivast::x11 {

// The event thread's connection lent to another thread for requests of its own (key grabs, event selections).
// A reply read there brings along the events that came before it into libxcb's queue, where the sleeping
// thread would not see them until the next event: the thread is woken to take them when the loan ends.
class LentConnection {
public:
    class Bell;
    LentConnection() = default;
    LentConnection(XConnection* x, std::shared_ptr<Bell> bell) : m_x(x), m_bell(std::move(bell)) {}
    LentConnection(LentConnection&&) = default;
    LentConnection& operator=(LentConnection&&) = delete;
    ~LentConnection();

    explicit operator bool() const { return m_x != nullptr; }
    XConnection& operator*() const { return *m_x; }
    XConnection* operator->() const { return m_x; }

private:
    XConnection* m_x = nullptr;
    std::shared_ptr<Bell> m_bell;
};

// Reads X events on a connection of its own and turns them into changes of
// the desktops and of the screen under the pointer. The callbacks run on
// this thread. Stops and joins when destroyed.
class EventThread {
public:
    struct Callbacks {
        std::function<void(const std::vector<Row>& rows, bool currentChanged)> rowsChanged;
        std::function<void(int screen)> pointerScreenChanged;
        // Key presses that reach this connection: those of the keys it grabbed.
        std::function<void(xcb_keycode_t key, std::uint16_t state)> keyPressed;
        std::function<void()> keyboardMappingChanged;
        // Once, from start() on the caller's thread, with this thread's connection: the state later changes are compared with.
        std::function<void(XConnection& x, const std::vector<Row>& rows)> started;
        // A root's client list changed; `root`'s active window changed.
        std::function<void(XConnection& x)> clientsChanged;
        // The active window is read at once; `report` reports it, after any desktop change that came first.
        struct Active {
            xcb_window_t window = 0;
            std::function<void()> report;
        };
        // `raisedSince`: a client asked for a window to be raised after that change was announced and before
        // it was read, so the focus chosen with the raise is the later word.
        std::function<Active(XConnection& x, xcb_window_t root, bool raisedSince)> activeWindowChanged;
        // Whether `rows` show the desktop of `window` (not on every desktop), which a client asked to be active.
        std::function<bool(XConnection& x, xcb_window_t window, const std::vector<Row>& rows)> showsRequested;
        // XInput 2 raw pointer events (motion, button press and release), when they are selected.
        std::function<void(std::uint16_t type, std::uint32_t detail)> rawPointer;
        // The monitors or a screen's size changed (`layout` true), or only a work area.
        std::function<void(bool layout)> screensChanged;
        // A window this connection watches changed its pid, class, type or desktop property, or a window ended.
        std::function<void(xcb_window_t window, bool ended)> windowFactsChanged;
        // Any event a window listing could show: a property, map state, place or end of a watched
        // window, a root's property, the screens. Called before the event's own callback.
        std::function<void()> listingChanged;
        // Another window manager took over a screen (its check window changed), or a root's desktop names changed.
        std::function<void()> windowManagerChanged;
        std::function<void()> desktopNamesChanged;
        // A root's current desktop was set: once per notification, since a notification carries no
        // value and reading the property later may show it back where it was.
        std::function<void()> currentDesktopNotified;
        // A root's number of desktops was written, to the same number too: only a window manager writes it.
        std::function<void()> desktopCountWritten;
        // Each read of the rows, before the check windows they name are watched: a window manager may end
        // just then, as a test makes one do.
        std::function<void(const std::vector<Row>& rows)> rowsRead;
        // Each time the thread is about to sleep, everything it took acted on: a test makes an event come there.
        std::function<void()> aboutToSleep;
    };

    // How long a request for an active window can still be the cause of a change of the desktop shown,
    // and how long that change waits for the window to become active, to be reported after it.
    static constexpr std::chrono::milliseconds kRequestLasts{1000};
    static constexpr std::chrono::milliseconds kHoldLasts{250};

    EventThread(QByteArray display, Callbacks callbacks);
    ~EventThread();
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    // False when the display cannot be reached.
    bool start();
    // False once the server went away.
    bool running() const { return m_running; }
    // The connection this thread reads, for another thread's requests; key grabs made on it report here. Valid
    // while the thread object lives.
    LentConnection lend() const { return {m_x.get(), m_bell}; }
    std::thread::id id() const { return m_thread.get_id(); }

private:
    class Loop; // what the thread keeps between events, and the rules it acts by
    std::vector<Row> readRows(XConnection& x) const;

    QByteArray m_display;
    Callbacks m_callbacks;
    std::shared_ptr<LentConnection::Bell> m_bell; // wakes the loop: to end, or to take what a loan queued
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_running{false};
    std::unique_ptr<XConnection> m_x;
    std::thread m_thread;
};

} // namespace lumivast::x11
