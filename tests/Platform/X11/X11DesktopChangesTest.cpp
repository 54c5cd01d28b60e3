// Adding and removing the real desktops, asked of the window manager and confirmed from the server.
#include "CGSBridge/CGSBridge.h"
#include "Core/MissionControl/SpaceManagement.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "UI/MenuBar/NamePrompts.h"
#include "tests/support/FakeAlertService.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

using Result = std::expected<void, SpaceManagement::Failure>;

// The requests and their helper windows, on the shared desktop or on a server of the test's own.
template <class Desktop>
class DesktopRequests : public Desktop {
protected:
    using Desktop::client;
    using Desktop::display;
    using Desktop::scheduler;

    // Runs the platform's checks on virtual time until the request is answered.
    std::optional<Result> answer(const std::function<void(SpaceManagement::Completion)>& request)
    {
        std::optional<Result> result;
        request([&result](Result r) { result = r; });
        client->waitUntil([&] {
            scheduler.advance(50ms);
            return result.has_value();
        }, 5s);
        return result;
    }
    // A helper window on desktop `index`, its id; 0 when it never showed. A new process whose window the window
    // manager takes in and moves: on a loaded machine that can take many seconds, and a pass waits no longer
    // than it takes.
    xcb_window_t windowOn(std::uint32_t index, const QString& title)
    {
        constexpr auto kHelperWait = 30s;
        auto child = Child::spawn({QStringLiteral(LUMIVAST_X11_HELPER), QString::fromLatin1(display), title});
        if (!child)
            return 0;
        helpers.push_back(std::move(*child));
        xcb_window_t id = 0;
        client->waitUntil([&] {
            const PlistValue list = Platform::current().windowList().copyWindowInfo(WindowList::kOptionAll, 0);
            for (const PlistValue& entry : *list.array()) {
                const PlistValue* name = entry.value(WindowListKey::name);
                if (name && name->string() && *name->string() == title)
                    id = xcb_window_t(entry.value(WindowListKey::number)->integer().value_or(0));
            }
            return id != 0;
        }, kHelperWait);
        if (id == 0) {
            // A helper that ended could not reach the display (1) or was killed.
            const std::optional<int> ended = helpers.back().wait(0ms);
            // Whether the window manager took it in, as the server tells it: the program's listing or the window manager at fault.
            std::string seen;
            const std::vector<xcb_window_t> listed = client->clientList();
            for (const xcb_window_t w : client->windowsTitled(title))
                seen += " " + std::to_string(w) + (client->viewable(w) ? " viewable" : " not viewable")
                    + (std::ranges::find(listed, w) != listed.end() ? ", in the client list" : ", not in the client list");
            ADD_FAILURE() << title.toStdString() << ": the window never showed in the window list; its process "
                          << (ended ? "ended with " + std::to_string(*ended) : std::string("still runs"))
                          << "; the server has" << (seen.empty() ? std::string(" no such window") : seen);
            return 0;
        }
        CGSBridgeMoveWindowToSpace(id, x11::managedNumber(0, index));
        if (client->waitUntil([&] { return desktopOf(id) == index; }, kHelperWait))
            return id;
        ADD_FAILURE() << title.toStdString() << ": window " << id << " stayed on desktop "
                      << (desktopOf(id) ? std::to_string(*desktopOf(id)) : std::string("none")) << ", not " << index;
        return 0;
    }
    std::optional<std::uint32_t> desktopOf(xcb_window_t window)
    {
        xcb_connection_t* c = client->get();
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, client->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::optional<std::uint32_t> desktop;
        if (reply && xcb_get_property_value_length(reply) == 4)
            desktop = *static_cast<std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return desktop;
    }

    std::vector<Child> helpers;
};

using X11DesktopChangesTest = DesktopRequests<SharedDesktopTest>;

// jwm keeps the number of desktops its settings give and ignores a pager's request for another.
class JwmDesktopChangesTest : public DesktopRequests<X11PlatformTest> {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("jwm"), 4u); }
};

TEST_F(X11DesktopChangesTest, AddingAppendsADesktop)
{
    const auto added = answer([&](SpaceManagement::Completion done) { SpaceManagement::addDesktop(scheduler, std::move(done)); });
    ASSERT_TRUE(added);
    EXPECT_TRUE(*added);
    EXPECT_EQ(client->rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 5u);
    EXPECT_EQ(client->rootCardinal("_NET_CURRENT_DESKTOP"), 0u);
}

// A desktop the window manager makes on its own (a workspace opened by its key) is its to name: only one the
// program asked for is offered a name.
TEST_F(X11DesktopChangesTest, OnlyADesktopTheProgramAskedForIsOfferedAName)
{
    Settings::registerDefaults();
    SpaceWatcher watcher(scheduler);
    SpaceStore store(scheduler, home.path() + QStringLiteral("/spaces.json"));
    test::FakeAlertService alerts;
    alerts.answers = {AlertAnswer{1, QString(), false}};
    NamePrompts prompts(scheduler, watcher, store, alerts, [] { return false; });
    watcher.onSnapshot = [&](const SpaceSnapshot& s) { prompts.snapshotChanged(s); };
    watcher.start();
    const auto desktops = [&] { return watcher.snapshot().allSpaces().size(); };
    const auto settleOn = [&](std::size_t count) {
        return client->waitUntil([&] {
            scheduler.advance(100ms);
            return desktops() == count;
        });
    };
    ASSERT_TRUE(settleOn(4));

    // Made by someone else than the program, as the window manager does.
    client->sendRootMessage("_NET_NUMBER_OF_DESKTOPS", 5);
    ASSERT_TRUE(settleOn(5));
    scheduler.advance(800ms + 1s);
    EXPECT_TRUE(alerts.shown.empty()) << alerts.shown.front().messageText.toStdString();

    const auto added = answer([&](SpaceManagement::Completion done) { SpaceManagement::addDesktop(scheduler, std::move(done)); });
    ASSERT_TRUE(added && *added);
    ASSERT_TRUE(settleOn(6));
    scheduler.advance(800ms + 1s);
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Name this new Space?"));

    client->sendRootMessage("_NET_NUMBER_OF_DESKTOPS", 4);
    ASSERT_TRUE(settleOn(4));
}

TEST_F(X11DesktopChangesTest, RemovingMovesTheWindowsOfItAndOfEveryLaterDesktopDown)
{
    const xcb_window_t first = windowOn(0, QStringLiteral("OnFirst"));
    const xcb_window_t second = windowOn(1, QStringLiteral("OnSecond"));
    const xcb_window_t third = windowOn(2, QStringLiteral("OnThird"));
    const xcb_window_t fourth = windowOn(3, QStringLiteral("OnFourth"));
    ASSERT_TRUE(first && second && third && fourth);
    showDesktop(2);

    const auto removed = answer([&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 2, std::move(done)); });
    ASSERT_TRUE(removed);
    EXPECT_TRUE(*removed);
    EXPECT_EQ(client->rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 3u);
    EXPECT_TRUE(client->waitUntil([&] {
        return desktopOf(first) == 0u && desktopOf(second) == 0u && desktopOf(third) == 1u && desktopOf(fourth) == 2u;
    })) << desktopOf(second).value_or(99) << desktopOf(third).value_or(99) << desktopOf(fourth).value_or(99);
    // The desktop shown is still the one with the third window.
    EXPECT_EQ(client->rootCardinal("_NET_CURRENT_DESKTOP"), 1u);

    // The first desktop's windows go to the next one, which becomes the first.
    const auto first2 = answer([&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 1, std::move(done)); });
    ASSERT_TRUE(first2);
    EXPECT_TRUE(*first2);
    EXPECT_TRUE(client->waitUntil([&] {
        return desktopOf(first) == 0u && desktopOf(third) == 0u && desktopOf(fourth) == 1u;
    }));

    const auto missing = answer([&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 9, std::move(done)); });
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, std::unexpected(SpaceManagement::Failure::notFound));
    EXPECT_EQ(SpaceManagement::description(missing->error()), QStringLiteral("That desktop was not found."));
    EXPECT_EQ(client->rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 2u);
}

// The last desktop stays, and the answer says so: the window manager was never asked, and is not blamed.
TEST_F(X11DesktopChangesTest, TheLastDesktopStaysAndTheAnswerSaysSo)
{
    ASSERT_TRUE(setDesktopCount(display, 1));
    const xcb_window_t window = windowOn(0, QStringLiteral("OnlyDesktop"));
    ASSERT_NE(window, 0u);
    const auto removed = answer([&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 1, std::move(done)); });
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, std::unexpected(SpaceManagement::Failure::lastDesktop));
    EXPECT_EQ(SpaceManagement::description(removed->error()), QStringLiteral("The last desktop stays: there is always one desktop at least."));
    client->sync();
    EXPECT_EQ(client->rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 1u);
    EXPECT_EQ(desktopOf(window), 0u);
}

TEST_F(JwmDesktopChangesTest, ARemovalOrAnAdditionTheWindowManagerRefusesMovesNothingAndSaysWhy)
{
    const xcb_window_t windows[] = {windowOn(0, QStringLiteral("OnFirst")), windowOn(1, QStringLiteral("OnSecond")),
                                    windowOn(2, QStringLiteral("OnThird")), windowOn(3, QStringLiteral("OnFourth"))};
    for (const xcb_window_t w : windows)
        ASSERT_NE(w, 0u);
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 2);
    ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }));

    const std::function<void(SpaceManagement::Completion)> requests[] = {
        [&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 2, std::move(done)); },
        // A second removal after the first is refused shuffles nothing either.
        [&](SpaceManagement::Completion done) { SpaceManagement::removeDesktop(scheduler, 2, std::move(done)); },
        [&](SpaceManagement::Completion done) { SpaceManagement::addDesktop(scheduler, std::move(done)); },
    };
    for (const auto& request : requests) {
        const auto result = answer(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, std::unexpected(SpaceManagement::Failure::refused));
        EXPECT_EQ(client->rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 4u);
        client->sync();
        for (std::uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(desktopOf(windows[i]), i);
        EXPECT_EQ(client->rootCardinal("_NET_CURRENT_DESKTOP"), 2u);
    }
    EXPECT_EQ(SpaceManagement::description(SpaceManagement::Failure::refused),
              QStringLiteral("JWM keeps its own number of desktops: set it in JWM's own settings."));
}

} // namespace
