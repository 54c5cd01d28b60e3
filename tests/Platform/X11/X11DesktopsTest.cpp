// The X11 backend's desktops as Spaces, on a real X server and window manager.
#include "App/Modules/Diagnostics/Probe.h"
#include "CGSBridge/CGSBridge.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Platform/SystemParts.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/EventThread.h"
#include "Platform/X11/Session.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

// Counts the window server's notifications by event code (they arrive on the event thread).
struct NotificationCounter {
    std::atomic<int> spaces{0};
    std::atomic<int> pointerScreen{0};
    static void callback(std::uint32_t event, void* context)
    {
        auto* self = static_cast<NotificationCounter*>(context);
        if (event == 1401)
            ++self->spaces;
        if (event == 1322)
            ++self->pointerScreen;
    }
};

// The Spaces list as the program reads it, for suites on the shared server and on servers of their own.
template <class Base>
class SpacesTest : public Base {
protected:
    std::optional<SpaceSnapshot> snapshot() { return SpaceProvider::snapshot(this->scheduler); }
    // Managed numbers of each row, in order.
    std::vector<std::vector<std::uint64_t>> rows()
    {
        std::vector<std::vector<std::uint64_t>> result;
        if (auto s = snapshot()) {
            for (const DisplaySpaces& d : s->displays) {
                result.emplace_back();
                for (const Space& space : d.spaces)
                    result.back().push_back(space.managedID);
            }
        }
        return result;
    }
};

class X11DesktopsTest : public SpacesTest<SharedDesktopTest> {};

TEST_F(X11DesktopsTest, TheProbeListsTheWindowManagersDesktops)
{
    EXPECT_EQ(probeReport(scheduler), (QStringList{
                                          "bridge health: 0b1111111 healthy=true",
                                          "display Main primary=true name=screen",
                                          "  * [0] desktop 1 managed=1 id=managed-1",
                                          "    [1] desktop 2 managed=2 id=managed-2",
                                          "    [2] desktop 3 managed=3 id=managed-3",
                                          "    [3] desktop 4 managed=4 id=managed-4",
                                      }));
}

TEST_F(X11DesktopsTest, TheSpacesListFollowsTheDesktopCount)
{
    const std::vector<std::vector<std::uint64_t>> expected[] = {
        {{1}},
        {{1, 2, 3, 4, 5}},
        {{1, 2, 3, 4}},
    };
    const std::uint32_t counts[] = {1, 5, 4};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(setDesktopCount(display, counts[i]));
        EXPECT_EQ(rows(), expected[i]) << counts[i] << " desktops";
    }
}

TEST_F(X11DesktopsTest, ASwitchByAnotherClientReachesTheWatcher)
{
    SpaceWatcher watcher(scheduler);
    int activeChanges = 0;
    Subscription observed = Platform::current().workspace().observe(WorkspaceEvent::ActiveSpaceDidChange, [&] { ++activeChanges; });
    watcher.start();
    ASSERT_NE(watcher.snapshot().currentSpace(), nullptr);
    EXPECT_EQ(watcher.snapshot().currentSpace()->managedID, 1u);

    client->sendRootMessage("_NET_CURRENT_DESKTOP", 2);
    const bool published = client->waitUntil([&] {
        scheduler.advance(40ms);
        const Space* current = watcher.snapshot().currentSpace();
        return current && current->managedID == 3;
    });
    EXPECT_TRUE(published);
    EXPECT_EQ(CGSBridgeActiveSpace(), 3u);
    EXPECT_GE(activeChanges, 1);
}

namespace {

QStringList g_x11Warnings;
void captureX11Warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && context.category && QLatin1String(context.category) == QLatin1String("lumivast.x11"))
        g_x11Warnings << message;
}

} // namespace

// Any client may write the desktop count (a pager's bug, a script): a count no desktop has is read up to a
// bound, said once, and the window manager's own count is followed again once it writes one.
TEST_F(X11DesktopsTest, ADesktopCountPastAnyDesktopsIsBoundedAndTheWindowManagersIsFollowedAgain)
{
    SpaceWatcher watcher(scheduler);
    watcher.start();
    g_x11Warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureX11Warnings);
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 1u << 31);
    const bool bounded = client->waitUntil([&] {
        scheduler.advance(40ms);
        return watcher.snapshot().allSpaces().size() == x11::kMaxDesktops;
    });
    const auto names = Platform::current().desktopNames().shownNames();
    EXPECT_EQ(rows().at(0).size(), x11::kMaxDesktops);
    EXPECT_EQ(rows().at(0).back(), std::uint64_t(x11::kMaxDesktops));
    qInstallMessageHandler(previous);
    EXPECT_TRUE(bounded);
    EXPECT_LE(names.size(), std::size_t(x11::kMaxDesktops));
    ASSERT_EQ(g_x11Warnings.size(), 1) << g_x11Warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(g_x11Warnings[0].contains(QLatin1String("2147483648"))) << g_x11Warnings[0].toStdString();

    ASSERT_TRUE(setDesktopCount(display, 5));
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(40ms);
        return watcher.snapshot().allSpaces().size() == 5;
    }));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::uint64_t>>{{1, 2, 3, 4, 5}}));
}

TEST(X11WithoutDisplay, AnswersAsAnUnhealthyWindowServer)
{
    VirtualScheduler scheduler;
    Platform::install(X11Platform::create(":65123"));
    EXPECT_EQ(CGSBridgeConnection(), 0u);
    EXPECT_TRUE(CGSBridgeCopyManagedDisplaySpaces().isNull());
    EXPECT_EQ(probeReport(scheduler), (QStringList{
                                          "bridge health: 0b111110 healthy=false",
                                          "snapshot unavailable",
                                      }));
    EXPECT_TRUE(Platform::current().screens().screens().empty());
    Platform::install(SimPlatform::create(SimWorld::defaultWorld()));
}

// The event thread tells of its server's end through the Spaces notification. A procedure that asks for the
// display then, once a server is back on it, is answered from that thread, and the thread is replaced once it
// has returned: it is not joined from within itself.
TEST(X11ServerBack, ANotificationOfTheServersEndThatAsksForTheDisplayIsAnswered)
{
    // On a display far above those the other tests' servers take as they start, the lowest free one: none of
    // them takes this one while it is down.
    QString problem;
    std::unique_ptr<XServer> server;
    for (int tried = 0; tried < 5 && !server; ++tried)
        server = XServer::start({QStringLiteral("640x480x24")}, &problem, ':' + QByteArray::number(500 + (::getpid() + tried) % 5000));
    if (!server)
        LUMIVAST_X11_UNAVAILABLE(problem);
    const QByteArray display = server->display();
    VirtualScheduler scheduler;
    const auto session = x11::Session::create(display, scheduler);
    const auto first = session->connection();
    ASSERT_TRUE(first);
    struct Context {
        x11::Session* session;
        std::atomic<bool> armed{true};
        std::promise<void> entered, go, answered;
        std::shared_ptr<x11::XConnection> answer;
    } context{session.get()};
    const auto proc = [](std::uint32_t, void*, std::size_t, void* data) {
        auto* c = static_cast<Context*>(data);
        if (!c->armed.exchange(false))
            return;
        c->entered.set_value();
        c->go.get_future().wait();
        c->answer = c->session->connection();
        c->answered.set_value();
    };
    ASSERT_TRUE(session->addNotifyProc(proc, x11::Session::kSpacesChanged, &context));

    server.reset();
    ASSERT_EQ(context.entered.get_future().wait_for(10s), std::future_status::ready) << "the server's end was not told";
    // The request connection has seen the end too, and a server is back on the display.
    x11::Reply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(first->get(), xcb_get_input_focus(first->get()), nullptr));
    ASSERT_TRUE(first->broken());
    server = XServer::start({QStringLiteral("640x480x24")}, &problem, display);
    ASSERT_TRUE(server) << problem.toStdString();
    context.go.set_value();
    ASSERT_EQ(context.answered.get_future().wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(context.answer);
    EXPECT_FALSE(context.answer->broken());

    // Asked from here, the thread whose server went is replaced by one that watches the new server.
    ASSERT_TRUE(session->connection());
    EXPECT_TRUE(session->knownRows().has_value());
}

// A server of its own, first with no window manager at all.
class X11WithoutWindowManagerTest : public SpacesTest<X11PlatformTest> {
protected:
    void SetUp() override
    {
        startServer({QStringLiteral("1512x982x24")});
        if (server)
            use(server->display());
    }
};

TEST_F(X11WithoutWindowManagerTest, ReportsUnhealthyThenPicksUpAWindowManagerThatStartsLater)
{
    EXPECT_EQ(probeReport(scheduler), (QStringList{
                                          "bridge health: 0b111111 healthy=false",
                                          "snapshot unavailable",
                                      }));
    NotificationCounter counter;
    ASSERT_TRUE(CGSBridgeRegisterSpaceNotifications(&NotificationCounter::callback, &counter));

    const SystemParts& parts = Platform::current().parts();
    EXPECT_EQ(parts.whyNoDesktops(), QStringLiteral("No window manager is running."));
    // The session log says it in this desktop's words.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        logged << message;
    });
    EXPECT_FALSE(snapshot());
    qInstallMessageHandler(previous);
    EXPECT_EQ(logged, QStringList{"no desktops could be read from the X server: No window manager is running."});
    QString problem;
    auto manager = WindowManager::start(server->display(), &problem);
    if (!manager)
        LUMIVAST_X11_UNAVAILABLE(problem);
    EXPECT_TRUE(client->waitUntil([&] { return counter.spaces.load() >= 1 && !rows().empty(); }));
    EXPECT_TRUE(CGSBridgeProbe().isHealthy());
    EXPECT_EQ(parts.whyNoDesktops(), QString());

    // A window manager that ends takes its desktops along.
    const int before = counter.spaces.load();
    manager->stop();
    EXPECT_TRUE(client->waitUntil([&] { return counter.spaces.load() > before && rows().empty(); }));
    EXPECT_TRUE(CGSBridgeCopyManagedDisplaySpaces().isNull());
    EXPECT_EQ(parts.whyNoDesktops(), QStringLiteral("No window manager is running."));

    // Once more with the watcher: it no longer shows a Space as current, rather than the last one.
    manager = WindowManager::start(server->display(), &problem);
    ASSERT_TRUE(manager) << problem.toStdString();
    ASSERT_TRUE(client->waitUntil([&] { return !rows().empty(); }));
    SpaceWatcher watcher(scheduler);
    watcher.start();
    ASSERT_NE(watcher.snapshot().currentSpace(), nullptr);
    manager->stop();
    EXPECT_TRUE(client->waitUntil([&] {
        scheduler.advance(40ms);
        return watcher.snapshot().displays.empty();
    }));
    EXPECT_EQ(watcher.snapshot().currentSpace(), nullptr);
    EXPECT_EQ(parts.whyNoDesktops(), QStringLiteral("No window manager is running."));
}

// Under sway or weston the X11 programs' desktop has no window manager with desktops: the compositor keeps
// its workspaces to itself, and the message says so, in its name where the session gives one.
TEST_F(X11WithoutWindowManagerTest, UnderAWaylandCompositorTheMessageSaysItKeepsItsWorkspacesToItself)
{
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"), desktop = qgetenv("XDG_CURRENT_DESKTOP");
    const struct {
        const char* desktop;
        QString expected;
    } cases[] = {
        {"sway", QStringLiteral("sway does not share its workspaces with X11 programs such as Lumivast: they cannot be shown or switched from here.")},
        {"", QStringLiteral("This Wayland session's compositor does not share its workspaces with X11 programs such as Lumivast: they cannot "
                            "be shown or switched from here.")},
    };
    qputenv("WAYLAND_DISPLAY", "wayland-1");
    for (const auto& k : cases) {
        qputenv("XDG_CURRENT_DESKTOP", k.desktop);
        use(server->display());
        EXPECT_EQ(Platform::current().parts().whyNoDesktops(), k.expected);
    }
    qputenv("WAYLAND_DISPLAY", wayland);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    if (wayland.isEmpty())
        qunsetenv("WAYLAND_DISPLAY");
    if (desktop.isEmpty())
        qunsetenv("XDG_CURRENT_DESKTOP");
}

// A window manager that ends just after the event thread read it as running, before its check window is
// watched: the end comes as no event on that window, and still the thread sees it gone. Once at the thread's
// first read, as it starts, and once at a read of a later change.
TEST_F(X11WithoutWindowManagerTest, AWindowManagerThatEndsBeforeItsCheckWindowIsWatchedIsSeenGone)
{
    if (!server)
        return;
    for (const bool runningAtStart : {true, false}) {
        SCOPED_TRACE(runningAtStart ? "running as the thread starts" : "started later");
        Client ender(server->display());
        std::mutex mutex;
        std::vector<std::vector<x11::Row>> seen; // the rows the thread started with, then each change it reported
        const xcb_window_t check = xcb_generate_id(client->get());
        std::atomic<bool> ended{false};
        const auto record = [&](const std::vector<x11::Row>& rows) {
            std::lock_guard lock(mutex);
            seen.push_back(rows);
        };
        x11::EventThread::Callbacks callbacks;
        callbacks.rowsRead = [&](const std::vector<x11::Row>& rows) {
            if (!rows.empty() && rows[0].managed && !ended.exchange(true)) {
                xcb_destroy_window(ender.get(), check);
                ender.sync();
            }
        };
        callbacks.started = [&](x11::XConnection&, const std::vector<x11::Row>& rows) { record(rows); };
        callbacks.rowsChanged = [&](const std::vector<x11::Row>& rows, bool) { record(rows); };
        xcb_create_window(client->get(), XCB_COPY_FROM_PARENT, check, client->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, check, client->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                            32, 1, &check);
        client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 2);
        client->setRootCardinal("_NET_CURRENT_DESKTOP", 0);
        // The root's pointer to the check window comes last, alone: no later event makes the thread read again.
        const auto runManager = [&] { client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check); };
        if (runningAtStart)
            runManager();
        x11::EventThread thread(server->display(), std::move(callbacks));
        ASSERT_TRUE(thread.start());
        if (!runningAtStart)
            runManager();
        // Started later, it is reported as running first, from the read before it ended.
        ASSERT_TRUE(client->waitUntil([&] {
            std::lock_guard lock(mutex);
            return ended && (runningAtStart || std::ranges::any_of(seen, [](const auto& rows) { return rows.at(0).managed; }));
        })) << "the window manager was never read as running";
        EXPECT_TRUE(client->waitUntil([&] {
            std::lock_guard lock(mutex);
            return !seen.empty() && !seen.back().empty() && !seen.back()[0].managed;
        })) << "a window manager that ended was still taken as running";
    }
}

// A window manager whose check window ends and comes back under the same id, before the event thread reads the
// rows or after (a window manager started again is often given the ids of the last one): a new window manager
// is told, and the new window is watched, so the next end is seen.
TEST_F(X11WithoutWindowManagerTest, ACheckWindowBackUnderTheSameIdIsANewWindowManagerWatchedAgain)
{
    if (!server)
        return;
    std::mutex mutex;
    std::vector<std::vector<x11::Row>> reported;
    std::atomic<int> ended{0};
    x11::EventThread::Callbacks callbacks;
    callbacks.rowsChanged = [&](const std::vector<x11::Row>& rows, bool) {
        std::lock_guard lock(mutex);
        reported.push_back(rows);
    };
    callbacks.windowFactsChanged = [&](xcb_window_t, bool end) { ended += end ? 1 : 0; };
    std::atomic<int> managers{0};
    callbacks.windowManagerChanged = [&] { ++managers; };
    const auto last = [&]() -> std::optional<x11::Row> {
        std::lock_guard lock(mutex);
        if (reported.empty() || reported.back().empty())
            return std::nullopt;
        return reported.back()[0];
    };
    x11::EventThread thread(server->display(), std::move(callbacks));
    ASSERT_TRUE(thread.start());

    xcb_connection_t* c = client->get();
    const xcb_window_t check = xcb_generate_id(c);
    const auto createCheck = [&] {
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, client->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, client->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1,
                            &check);
    };
    createCheck();
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 2);
    client->setRootCardinal("_NET_CURRENT_DESKTOP", 0);
    client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check);
    ASSERT_TRUE(client->waitUntil([&] { return last() && last()->managed; }));
    const int first = managers.load();

    // Ended and back after a read that found none.
    xcb_destroy_window(c, check);
    client->sync();
    ASSERT_TRUE(client->waitUntil([&] { return last() && !last()->managed; }));
    createCheck();
    client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check); // as a window manager starting says it runs
    ASSERT_TRUE(client->waitUntil([&] { return last() && last()->managed; }));
    EXPECT_TRUE(client->waitUntil([&] { return managers.load() == first + 1; })) << "the one back after a read was not told";

    // Ended and back in one go: no read comes in between.
    const int ends = ended.load();
    xcb_grab_server(c);
    xcb_destroy_window(c, check);
    createCheck();
    xcb_ungrab_server(c);
    client->sync();
    ASSERT_TRUE(client->waitUntil([&] { return ended.load() > ends; }));
    // A change read after that end: by the time it is reported, the window back in place is watched or never will be.
    client->setRootCardinal("_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(client->waitUntil([&] { return last() && last()->managed && last()->current == 1; }));
    EXPECT_EQ(managers.load(), first + 2) << "the one back in one go was not told";

    xcb_destroy_window(c, check);
    client->sync();
    EXPECT_TRUE(client->waitUntil([&] { return last() && !last()->managed; }))
        << "the window back under the same id was never watched, and its end went unseen";
}

// Another thread's round trip on the event thread's connection (a key grab, the pointer's selection) reads the
// events that came before its reply into libxcb's queue, where the sleeping thread does not see them: it takes
// them at once all the same, not at the next event.
TEST_F(X11WithoutWindowManagerTest, AnEventReadByAnotherThreadsRoundTripIsTakenAtOnce)
{
    if (!server)
        return;
    Client writer(server->display());
    std::atomic<int> notified{0};
    std::atomic<bool> armed{false};
    std::atomic<bool> lent{false};
    x11::EventThread* events = nullptr;
    x11::EventThread::Callbacks callbacks;
    callbacks.currentDesktopNotified = [&] { ++notified; };
    callbacks.aboutToSleep = [&] {
        if (!armed.exchange(false))
            return;
        // Just as the thread goes to sleep an event comes, and another thread's reply brings it along.
        writer.setRootCardinal("_NET_CURRENT_DESKTOP", 1);
        std::thread([&] {
            const x11::LentConnection x = events->lend();
            std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
            lent = true;
        }).join();
    };
    x11::EventThread thread(server->display(), std::move(callbacks));
    events = &thread;
    ASSERT_TRUE(thread.start());
    armed = true;
    // Any event sends the thread round to its next sleep.
    writer.setRootCardinal("_LUMIVAST_TEST_NUDGE", 1);
    ASSERT_TRUE(client->waitUntil([&] { return lent.load(); }));
    EXPECT_TRUE(client->waitUntil([&] { return notified.load() == 1; }))
        << "the change of the current desktop waited in the queue for another event";
}

// Two X screens, each with a window manager's properties of its own (set by
// the test: window managers differ in whether they manage more than one screen).
class X11TwoScreensTest : public SpacesTest<X11PlatformTest> {
protected:
    void SetUp() override
    {
        startServer({QStringLiteral("800x600x24"), QStringLiteral("640x480x24")});
        if (!server)
            return;
        for (int screen = 0; screen < 2; ++screen) {
            const xcb_window_t check = xcb_generate_id(client->get());
            xcb_create_window(client->get(), XCB_COPY_FROM_PARENT, check, client->root(screen), 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, check, client->atom("_NET_SUPPORTING_WM_CHECK"),
                                XCB_ATOM_WINDOW, 32, 1, &check);
            client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", screen == 0 ? 2 : 3, screen);
            client->setRootCardinal("_NET_CURRENT_DESKTOP", screen == 0 ? 0 : 1, screen);
            client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check, screen);
        }
        use(server->display());
    }
};

TEST_F(X11TwoScreensTest, EachScreenIsARowOfItsOwn)
{
    auto s = snapshot();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->displays.size(), 2u);
    EXPECT_EQ(s->displays[0].id, "Main");
    EXPECT_FALSE(QUuid::fromString(s->displays[1].id).isNull());
    EXPECT_EQ(rows(), (std::vector<std::vector<std::uint64_t>>{{1, 2}, {1001, 1002, 1003}}));
    EXPECT_EQ(s->displays[1].activeSpace()->managedID, 1002u);

    // The row's name stays from run to run: a new platform on the same server names it alike.
    const QString second = s->displays[1].id;
    use(server->display());
    EXPECT_EQ(snapshot()->displays[1].id, second);

    // A desktop more on one screen renumbers none of the other's.
    NotificationCounter counter;
    ASSERT_TRUE(CGSBridgeRegisterSpaceNotifications(&NotificationCounter::callback, &counter));
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 3, 0);
    EXPECT_TRUE(client->waitUntil([&] { return counter.spaces.load() >= 1; }));
    EXPECT_EQ(rows(), (std::vector<std::vector<std::uint64_t>>{{1, 2, 3}, {1001, 1002, 1003}}));
}

TEST_F(X11TwoScreensTest, ARowHoldsOnlyWhatItsWindowManagerStillStandsFor)
{
    const auto activeOn = [&](std::size_t display) -> std::uint64_t {
        const auto s = snapshot();
        if (!s || s->displays.size() <= display || !s->displays[display].activeSpace())
            return 0;
        return s->displays[display].activeSpace()->managedID;
    };
    // A count that shrinks before the current index follows: the last desktop left is the current one.
    client->setRootCardinal("_NET_CURRENT_DESKTOP", 2, 1);
    ASSERT_TRUE(client->waitUntil([&] { return activeOn(1) == 1003u; }));
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 2, 1);
    ASSERT_TRUE(client->waitUntil([&] { return rows() == std::vector<std::vector<std::uint64_t>>{{1, 2}, {1001, 1002}}; }));
    EXPECT_EQ(activeOn(1), 1002u);

    // A check window that does not point at itself is what a window manager that died leaves: no row.
    const xcb_window_t stale = xcb_generate_id(client->get());
    xcb_create_window(client->get(), XCB_COPY_FROM_PARENT, stale, client->root(0), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_window_t elsewhere = client->root(0);
    xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, stale, client->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW,
                        32, 1, &elsewhere);
    client->setRootWindow("_NET_SUPPORTING_WM_CHECK", stale, 0);
    EXPECT_TRUE(client->waitUntil([&] { return rows() == std::vector<std::vector<std::uint64_t>>{{1001, 1002}}; }))
        << "a stale check window still stood for its screen";
}

TEST_F(X11TwoScreensTest, ThePointerOnAnotherScreenMovesTheMenuBarDisplay)
{
    EXPECT_EQ(*CGSBridgeCopyActiveMenuBarDisplayIdentifier().string(), "Main");
    EXPECT_EQ(CGSBridgeActiveSpace(), 1u);

    xcb_warp_pointer(client->get(), XCB_NONE, client->root(1), 0, 0, 0, 0, 100, 100);
    xcb_flush(client->get());
    EXPECT_TRUE(client->waitUntil([&] { return Platform::current().screens().pointerLocation() == QPointF(900, 500); }));
    EXPECT_EQ(*CGSBridgeCopyActiveMenuBarDisplayIdentifier().string(), snapshot()->displays[1].id);
    EXPECT_EQ(CGSBridgeActiveSpace(), 1002u);
    EXPECT_TRUE(snapshot()->displays[1].isMenuBarDisplay);

    // The screens lie side by side; frames are flipped against the primary screen's height.
    const std::vector<ScreenInfo> screens = Platform::current().screens().screens();
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 800, 600));
    EXPECT_EQ(screens[1].frame, QRectF(800, 600 - 480, 640, 480));
    EXPECT_EQ(Platform::current().screens().pointerLocation(), QPointF(900, 500));
}

// A screen whose check window has gone has no window manager any more: the windows its leftover
// stacking list names are not listed, while those of the screen that still has one are.
TEST_F(X11TwoScreensTest, OnlyAManagedScreensWindowsAreListed)
{
    xcb_connection_t* c = client->get();
    std::vector<std::int64_t> made;
    for (int screen = 0; screen < 2; ++screen) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, client->root(screen), 10, 20, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        client->setRootWindow("_NET_CLIENT_LIST_STACKING", w, screen);
        made.push_back(w);
    }
    // A round trip after each change: the server has made it before the platform's connection asks.
    const auto sync = [c] { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); };
    sync();
    const auto listed = [] {
        std::vector<std::int64_t> ids;
        const PlistValue list = Platform::current().windowList().copyWindowInfo(WindowList::kOptionAll, 0);
        for (const PlistValue& entry : *list.array())
            ids.push_back(entry.value(WindowListKey::number)->integer().value_or(0));
        return ids;
    };
    EXPECT_EQ(listed(), made);

    const auto check = client->rootCardinal("_NET_SUPPORTING_WM_CHECK", 1);
    ASSERT_TRUE(check);
    xcb_destroy_window(c, *check);
    sync();
    EXPECT_EQ(listed(), std::vector<std::int64_t>{made[0]});
}

} // namespace

// A change of the desktop shown right after a window asked to be active waits for that window to become
// active, a quarter second at most: where it never does, the change is reported then, not sooner nor never.
TEST_F(X11WithoutWindowManagerTest, AChangeHeldForAWindowThatNeverBecomesActiveIsReportedAfterAQuarterSecond)
{
    if (!server)
        return;
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, std::uint32_t>> reported;
    std::atomic<bool> asked{false};
    x11::EventThread::Callbacks callbacks;
    callbacks.rowsChanged = [&](const std::vector<x11::Row>& rows, bool) {
        std::lock_guard lock(mutex);
        if (!rows.empty() && rows[0].managed)
            reported.emplace_back(Clock::now(), rows[0].current);
    };
    callbacks.showsRequested = [&](x11::XConnection&, xcb_window_t, const std::vector<x11::Row>&) { return asked.exchange(false); };
    const auto shownAt = [&](std::uint32_t current) -> std::optional<Clock::time_point> {
        std::lock_guard lock(mutex);
        for (const auto& [at, shown] : reported) {
            if (shown == current)
                return at;
        }
        return std::nullopt;
    };
    x11::EventThread thread(server->display(), std::move(callbacks));
    ASSERT_TRUE(thread.start());

    xcb_connection_t* c = client->get();
    const xcb_window_t check = xcb_generate_id(c), window = xcb_generate_id(c);
    for (const xcb_window_t made : {check, window})
        xcb_create_window(c, XCB_COPY_FROM_PARENT, made, client->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, client->atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &check);
    client->setRootCardinal("_NET_NUMBER_OF_DESKTOPS", 2);
    client->setRootCardinal("_NET_CURRENT_DESKTOP", 0);
    client->setRootWindow("_NET_SUPPORTING_WM_CHECK", check);
    ASSERT_TRUE(client->waitUntil([&] { return shownAt(0).has_value(); }));

    // A pager asks for the window on desktop 1; the window manager shows desktop 1 and never activates it.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = client->atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    asked = true;
    xcb_send_event(c, 0, client->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    client->sync();
    const Clock::time_point changed = Clock::now();
    client->setRootCardinal("_NET_CURRENT_DESKTOP", 1);
    ASSERT_TRUE(client->waitUntil([&] { return shownAt(1).has_value(); }, 5s)) << "the held change was never reported";
    EXPECT_FALSE(asked.load()) << "the change was not taken as the request's";
    EXPECT_GE(*shownAt(1) - changed, 250ms);
}
