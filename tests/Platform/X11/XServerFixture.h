#pragma once

// A real X server for the X11 backend's tests: Xvfb, which picks a free
// display number itself (the user's DISPLAY is never touched), and an EWMH
// window manager (openbox, or the one LUMIVAST_TEST_WM names) with a private
// HOME. Processes are stopped by their pids. Waiting is on X events with a
// deadline, never a sleep. The suites derive from the fixtures at the end.

#include "Foundation/VirtualScheduler.h"
#include "Platform/Sim/SimPlatform.h"
#include "Platform/X11/X11Platform.h"
#include "tests/support/TestEnv.h"

#include <xcb/xcb.h>

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumivast::test::x11 {

using namespace std::chrono_literals;

// _NET_WM_DESKTOP of a window on every desktop.
constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

// A child process stopped (SIGTERM, then SIGKILL) and reaped when dropped.
class Child {
public:
    Child() = default;
    // `fdForChild` >= 0: dup'ed to descriptor 3 in the child.
    static std::optional<Child> spawn(const QStringList& command, const QStringList& environment = {}, int fdForChild = -1);
    Child(Child&& other) noexcept : m_pid(std::exchange(other.m_pid, 0)) {}
    Child& operator=(Child&& other) noexcept;
    ~Child() { stop(); }
    int pid() const { return m_pid; }
    void stop();
    // Waits for the child to end on its own; its exit status, or none after the deadline.
    std::optional<int> wait(std::chrono::milliseconds deadline);

private:
    int m_pid = 0;
};

// One Xvfb.
class XServer {
public:
    // Null when Xvfb is missing or does not start; `problem` says why. On a free display of its choosing, or on `on`.
    static std::unique_ptr<XServer> start(const QStringList& screens, QString* problem, const QByteArray& on = {});
    QByteArray display() const { return m_display; }

private:
    Child m_process;
    QByteArray m_display;
};

// One window manager on a display, started with a private HOME.
class WindowManager {
public:
    // The window manager LUMIVAST_TEST_WM names, else openbox.
    static QString chosen();
    // The Debian package that holds it, for the skip message.
    static QString package(const QString& name);
    // Null when the program is missing or shows no check window in time.
    static std::unique_ptr<WindowManager> start(const QByteArray& display, QString* problem);
    // The same with the window manager named (openbox, icewm, jwm, marco, herbstluftwm, i3, bspwm, cwm, or xfwm4,
    // which runs on a session bus of its own).
    static std::unique_ptr<WindowManager> start(const QByteArray& display, QString* problem, const QString& name);
    ~WindowManager();
    void stop();
    // Stops its process where it is (SIGSTOP), as a window manager too busy to take what it is sent, and lets
    // it go on: what came meanwhile waits in its queue, in the order the server sent it.
    void pause();
    void resume();

private:
    Child m_process;
    Child m_bus; // a session bus of its own, for one that reads its settings there
    std::unique_ptr<QTemporaryDir> m_home;
};

// A test's own client connection: reads root properties and waits on events.
class Client {
public:
    explicit Client(const QByteArray& display, int screen = 0);
    ~Client();
    xcb_connection_t* get() const { return m_c; }
    bool ok() const { return m_c && !xcb_connection_has_error(m_c); }
    xcb_window_t root(int screen = 0) const;
    xcb_atom_t atom(const char* name);
    std::optional<std::uint32_t> rootCardinal(const char* property, int screen = 0);
    // The first value of a window's 32-bit property; none when it has no such property.
    std::optional<std::uint32_t> windowCardinal(xcb_window_t window, const char* property);
    // Mapped, and with every ancestor mapped: on the desktop shown.
    bool viewable(xcb_window_t window);
    // Every 32-bit value of the window's property of `type` (windows, atoms, cardinals); none when it has none.
    // Up to `words` of them: a window's icons in every size take far more than the default.
    std::vector<std::uint32_t> windowCardinals(xcb_window_t window, const char* property, xcb_atom_t type,
                                               std::uint32_t words = 65536);
    // The windows the window manager lists as its own on the screen (_NET_CLIENT_LIST), oldest first.
    std::vector<xcb_window_t> clientList(int screen = 0) { return windowCardinals(root(screen), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW); }
    // Where `window` is on the first screen, frame left out; empty when the server cannot say.
    QRect onScreen(xcb_window_t window);
    // A request about `window` sent to the root as a pager sends it (source 2, `data` after the source), done by
    // the server when this returns.
    void askAsPager(xcb_window_t window, const char* type, std::uint32_t data1 = 0, std::uint32_t data2 = 0);
    QStringList desktopNames(int screen = 0);
    // The root's properties changed, done by the server when these return.
    void setRootCardinal(const char* property, std::uint32_t value, int screen = 0);
    void setRootWindow(const char* property, xcb_window_t value, int screen = 0);
    void deleteRootProperty(const char* property, int screen = 0);
    // Returns once the server has carried out every request sent so far.
    void sync();
    // A window of one colour at `rect` on the first screen, placed as asked (override-redirect, no window
    // manager in between) and mapped, whose _NET_WM_PID says `pid`.
    xcb_window_t plainWindow(QRect rect, std::uint32_t colour, std::uint32_t pid);
    // A client message to the root, as a pager sends it.
    void sendRootMessage(const char* type, std::uint32_t d0, std::uint32_t d1 = 0, int screen = 0);
    // Waits until `condition` holds, checking at each X event on the roots; false at the deadline.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 30s);
    // The windows titled `title` (_NET_WM_NAME) among the roots' children and their children, to three
    // levels down: framed by the window manager or not (yet).
    std::vector<xcb_window_t> windowsTitled(const QString& title);
    // How often `property` of a root changed since the last look at the events, or changes within `span`:
    // writes that leave the value as it was count too.
    int propertyChanges(const char* property, std::chrono::milliseconds span);

private:
    xcb_connection_t* m_c = nullptr;
};

// A plain mapped window of one colour at `rect` made under `id`, an id of a client that has gone: connections
// are made until the server hands one that client's ids, as it does to the next client. The window and those
// connections last as long as this object; made() is false when no connection got those ids in a few tries.
class WindowUnderId {
public:
    WindowUnderId(const QByteArray& display, std::uint32_t id, QRect rect, std::uint32_t colour);
    ~WindowUnderId();
    WindowUnderId(const WindowUnderId&) = delete;
    WindowUnderId& operator=(const WindowUnderId&) = delete;
    bool made() const { return m_made; }

private:
    std::vector<xcb_connection_t*> m_connections;
    bool m_made = false;
};

// Xvfb with one 1512x982 screen and the chosen window manager on it,
// holding 4 desktops: started once per test executable, on first use.
struct SharedDesktop {
    XServer* server = nullptr;
    WindowManager* manager = nullptr;
    QString problem; // why there is none
};
SharedDesktop& sharedDesktop();
// Whether a missing X server or window manager fails the test instead of skipping it.
bool desktopRequired();
// Sets the number of desktops and waits until the window manager shows it.
bool setDesktopCount(const QByteArray& display, std::uint32_t count);
// Whether the window manager carries out a switch to the next of 4 desktops. Openbox drops one asked for
// in its first moments, though its desktops are published already: asked again every 250 ms until one is
// seen, for at most `deadline`.
bool carriesOutSwitches(const QByteArray& display, std::chrono::milliseconds deadline);

} // namespace lumivast::test::x11

// Ends the test when the desktop it needs is missing, saying why: a failure
// where one is always installed (./test sets LUMIVAST_TEST_REQUIRE_X11), a skip elsewhere.
#define LUMIVAST_X11_UNAVAILABLE(why)                                                                        \
    do {                                                                                                     \
        if (::lumivast::test::x11::desktopRequired())                                                        \
            FAIL() << (why).toStdString();                                                                   \
        GTEST_SKIP() << (why).toStdString();                                                                 \
    } while (0)

#define LUMIVAST_REQUIRE_DESKTOP(desktop)                                                                    \
    do {                                                                                                     \
        if (!(desktop).server || !(desktop).manager)                                                         \
            LUMIVAST_X11_UNAVAILABLE((desktop).problem);                                                     \
    } while (0)

namespace lumivast::test::x11 {

// The X11 platform on one display for one test, on virtual time, with a
// private HOME; the simulated default is installed again after the test.
class X11PlatformTest : public test::TempHomeTest {
protected:
    // Creates the platform for `on` and installs it.
    void use(const QByteArray& on)
    {
        display = on;
        // On virtual time from the first: what the platform posts while it starts is not left to the Qt loop.
        platform = X11Platform::create(display, &scheduler);
        Platform::install(platform);
    }
    // Starts a server of the test's own with `screens` and a client on it; ends the test without one
    // (the caller then returns when `server` is null).
    void startServer(const QStringList& screens)
    {
        QString problem;
        server = XServer::start(screens, &problem);
        if (!server)
            LUMIVAST_X11_UNAVAILABLE(problem);
        client = std::make_unique<Client>(server->display());
    }
    // Starts a server of the test's own with the window manager `name` on it and the platform installed there;
    // with `desktops`, first waits until the manager has set up that many. Ends the test without one (the caller
    // then returns when `windowManager` is null).
    void startWithWindowManager(const QString& name, std::optional<std::uint32_t> desktops = std::nullopt)
    {
        startServer({QStringLiteral("1024x768x24")});
        if (!server)
            return;
        QString problem;
        windowManager = WindowManager::start(server->display(), &problem, name);
        if (!windowManager)
            LUMIVAST_X11_UNAVAILABLE(problem);
        if (desktops) {
            ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_NUMBER_OF_DESKTOPS") == *desktops; }));
        }
        use(server->display());
    }
    // Asks the window manager to show desktop `index` and waits until it does.
    void showDesktop(std::uint32_t index)
    {
        client->sendRootMessage("_NET_CURRENT_DESKTOP", index);
        ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == index; }));
    }
    // The next X session, as at the next login: the platform, the window manager and the test's own server end,
    // and a new server with `screens` starts on the same display, holding nothing the last one did. The
    // platform is not installed again.
    void startNextXSession(const QStringList& screens)
    {
        ASSERT_TRUE(server);
        const QByteArray on = server->display();
        Platform::install(SimPlatform::create(SimWorld::defaultWorld())); // the platform goes before its server
        platform.reset();
        windowManager.reset();
        client.reset();
        server.reset();
        QString problem;
        server = XServer::start(screens, &problem, on);
        ASSERT_TRUE(server) << problem.toStdString();
        client = std::make_unique<Client>(server->display());
    }
    void TearDown() override
    {
        // The next test starts from the simulated default again; the bridge drops its look-ups.
        Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
    }

    VirtualScheduler scheduler;
    std::unique_ptr<XServer> server; // the test's own, when it started one
    QByteArray display;
    std::unique_ptr<Client> client;
    std::unique_ptr<WindowManager> windowManager; // started by startWithWindowManager
    std::shared_ptr<X11Platform> platform;
};

// The shared Xvfb and window manager, back at 4 desktops with the first one
// shown, and the platform installed on it. A suite's own SetUp calls this one
// first and returns when it skipped or failed.
class SharedDesktopTest : public X11PlatformTest {
protected:
    void SetUp() override
    {
        SharedDesktop& desktop = sharedDesktop();
        LUMIVAST_REQUIRE_DESKTOP(desktop);
        const QByteArray on = desktop.server->display();
        client = std::make_unique<Client>(on);
        ASSERT_TRUE(setDesktopCount(on, 4));
        showDesktop(0);
        if (HasFatalFailure())
            return;
        use(on);
    }
    // Shows desktop `index` as a pager asks for it, and waits until it is shown.
    void showDesktop(std::uint32_t index)
    {
        client->sendRootMessage("_NET_CURRENT_DESKTOP", index);
        ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == index; }));
    }
};

} // namespace lumivast::test::x11
