// The real program's alerts and windows come to the desktop the user is on when they are activated, and never
// take the user back to the desktop they were first shown on. Under icewm, which holds Ctrl+Alt+digits (so a first
// launch shows the alert naming the keys another program holds) and obeys an activation by showing the window's
// desktop: a server of the test's own with it (not under LUMIVAST_TEST_WM: it is always icewm here).
#include "tests/Platform/X11/RealProgram.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class BroughtToUserTest : public X11PlatformTest {
protected:
    void SetUp() override
    {
        startWithWindowManager(QStringLiteral("icewm"));
        if (!windowManager)
            return;
        ASSERT_TRUE(setDesktopCount(server->display(), 4));
        ASSERT_TRUE(carriesOutSwitches(server->display(), 10s));
        showDesktop(0);
    }
    void TearDown() override
    {
        if (windowManager)
            windowManager->resume();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        X11PlatformTest::TearDown();
    }
    // The one dialog titled `title`; none while there is none (or more than one).
    std::optional<xcb_window_t> dialogTitled(const QString& title)
    {
        std::vector<xcb_window_t> found = client->windowsTitled(title);
        std::erase_if(found, [&](xcb_window_t w) {
            return client->windowCardinal(w, "_NET_WM_WINDOW_TYPE") != client->atom("_NET_WM_WINDOW_TYPE_DIALOG");
        });
        return found.size() == 1 ? std::optional(found.front()) : std::nullopt;
    }
    // Whether `window` has the keyboard and is on the desktop shown, `desktop`, or on every desktop.
    bool activeOn(xcb_window_t window, std::uint32_t desktop)
    {
        const auto on = client->windowCardinal(window, "_NET_WM_DESKTOP");
        return client->rootCardinal("_NET_CURRENT_DESKTOP") == desktop && (on == desktop || on == kEveryDesktop)
            && client->rootCardinal("_NET_ACTIVE_WINDOW") == window;
    }
    std::string where(xcb_window_t window)
    {
        return "desktop shown " + std::to_string(client->rootCardinal("_NET_CURRENT_DESKTOP").value_or(99)) + ", the window's "
            + std::to_string(client->windowCardinal(window, "_NET_WM_DESKTOP").value_or(99)) + ", active "
            + std::to_string(client->rootCardinal("_NET_ACTIVE_WINDOW").value_or(0)) + " (the window " + std::to_string(window)
            + ")";
    }

    QProcess program;
    QString err;
};

// The alert is mapped on the desktop shown at launch; the user goes to another one before the program activates
// it (here the window manager is busy meanwhile, as on a loaded machine). The activation must not take the user
// back: the alert comes to the desktop they went to.
TEST_F(BroughtToUserTest, TheLaunchAlertComesToTheDesktopTheUserWentTo)
{
    if (!windowManager || HasFatalFailure())
        return;
    windowManager->pause();
    launchProgram(program, programEnvironment(home.path() + QStringLiteral("/run"), server->display()), err);
    if (HasFatalFailure())
        return;
    // Shown: its states are set just before it is mapped, in the same flush.
    std::optional<xcb_window_t> alert;
    ASSERT_TRUE(client->waitUntil([&] {
        alert = dialogTitled(QStringLiteral("Lumivast"));
        return alert && client->windowCardinal(*alert, "_NET_WM_STATE").has_value();
    }, 20s)) << "no alert naming the taken keys";
    // Behind its mapping in the window manager's queue, as a pager asks: desktop 2.
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 1);
    windowManager->resume();
    EXPECT_TRUE(client->waitUntil([&] { return activeOn(*alert, 1); }, 20s)) << where(*alert);
    terminateProgram(program, err);
}

// The settings window left on the first desktop, asked for again from the second: it comes there, and the desktop
// shown never changes meanwhile.
TEST_F(BroughtToUserTest, TheSettingsWindowAskedForAgainComesToTheDesktopShown)
{
    if (!windowManager || HasFatalFailure())
        return;
    const QProcessEnvironment environment = programEnvironment(home.path() + QStringLiteral("/run"), server->display());
    launchProgram(program, environment, err);
    if (HasFatalFailure())
        return;
    // The launch alert naming the keys icewm holds is up first; closed, as a close button closes it.
    std::optional<xcb_window_t> alert;
    ASSERT_TRUE(client->waitUntil([&] {
        alert = dialogTitled(QStringLiteral("Lumivast"));
        return alert && client->rootCardinal("_NET_ACTIVE_WINDOW") == *alert;
    }, 20s)) << "no alert naming the taken keys";
    client->askAsPager(*alert, "_NET_CLOSE_WINDOW");
    ASSERT_TRUE(client->waitUntil([&] { return !dialogTitled(QStringLiteral("Lumivast")); }, 20s));

    const auto askForSettings = [&] {
        const test::ProgramRun handed = test::runProgram({QStringLiteral("lumivast://settings")}, environment);
        EXPECT_EQ(handed.code, 0) << handed.err.toStdString();
    };
    askForSettings();
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(client->waitUntil([&] {
        settings = client->windowsTitled(QStringLiteral("Lumivast Settings")).size() == 1
            ? std::optional(client->windowsTitled(QStringLiteral("Lumivast Settings")).front()) : std::nullopt;
        return settings && activeOn(*settings, 0);
    }, 20s)) << "no settings window on the first desktop";

    showDesktop(2);
    if (HasFatalFailure())
        return;
    askForSettings();
    // Looked at on every event on the way (icewm may write the same desktop again).
    std::set<std::uint32_t> seen;
    EXPECT_TRUE(client->waitUntil([&] {
        seen.insert(client->rootCardinal("_NET_CURRENT_DESKTOP").value_or(99));
        return activeOn(*settings, 2);
    }, 20s)) << where(*settings);
    EXPECT_EQ(seen, std::set<std::uint32_t>{2}) << "the desktop shown changed on the way";
    terminateProgram(program, err);
}

} // namespace
