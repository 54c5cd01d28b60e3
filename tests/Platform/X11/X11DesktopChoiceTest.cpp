// Which desktop the program manages when started without being told, and what it says when it cannot.
#include "App/Modules/Diagnostics/PlatformChoice.h"
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/EndsWithTests.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

QProcessEnvironment environmentOf(std::initializer_list<std::pair<const char*, QString>> values)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : values)
        environment.insert(QString::fromLatin1(name), value);
    return environment;
}

struct ProgramRun {
    int code = -1;
    QString out;
    QString err;
};

// The real executable in a scratch home, with only the variables given (and the scratch folders and the
// sanitizers' options).
ProgramRun runProgram(const QStringList& arguments, QProcessEnvironment environment, const QString& home)
{
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    if (!environment.contains(QStringLiteral("PATH")))
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    test::passSanitizerOptions(environment);
    QProcess process;
    process.setProcessEnvironment(environment);
    test::endsWithTests(process);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), arguments);
    process.waitForFinished(30000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

class X11DesktopChoiceTest : public X11PlatformTest {
protected:
    // The shared desktop with four desktops, the first shown, and a client on it; ends the test without one.
    void showFirstOfFour()
    {
        SharedDesktop& desktop = sharedDesktop();
        LUMIVAST_REQUIRE_DESKTOP(desktop);
        client = std::make_unique<Client>(desktop.server->display());
        ASSERT_TRUE(setDesktopCount(desktop.server->display(), 4));
        client->sendRootMessage("_NET_CURRENT_DESKTOP", 0);
        ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 0u; }));
    }
};

TEST_F(X11DesktopChoiceTest, WithoutAServerOrWhenToldTheSimulationOrAReasonToStop)
{
    const QString world = test::fixture(QStringLiteral("worlds/three-spaces.json"));
    struct Case {
        QProcessEnvironment environment;
        PlatformChoice::Kind kind;
        QString error;     // expected error, empty for none
        QString reason;    // a part of the reason, when there is no error
    };
    const Case cases[] = {
        {environmentOf({}), PlatformChoice::Kind::sim, {}, "DISPLAY is not set"},
        // A DISPLAY that reaches nothing is no reason to simulate one.
        {environmentOf({{"DISPLAY", ":9999"}}), PlatformChoice::Kind::x11, "cannot open X display :9999", {}},
        {environmentOf({{"LUMIVAST_WORLD", world}, {"DISPLAY", ":9999"}}), PlatformChoice::Kind::sim, {}, world},
        {environmentOf({{"LUMIVAST_PLATFORM", "x11"}, {"DISPLAY", ":9999"}}), PlatformChoice::Kind::x11,
         "cannot open X display :9999", {}},
        {environmentOf({{"LUMIVAST_PLATFORM", "x11"}}), PlatformChoice::Kind::x11,
         "cannot open X display (DISPLAY is not set)", {}},
        {environmentOf({{"LUMIVAST_PLATFORM", "wayland"}}), PlatformChoice::Kind::sim,
         "unknown platform \"wayland\" in LUMIVAST_PLATFORM (it is sim or x11)", {}},
        {environmentOf({{"LUMIVAST_WORLD", "/nonexistent/world.json"}}), PlatformChoice::Kind::sim,
         "cannot load world /nonexistent/world.json", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.toStringList().join(QLatin1Char(' ')).toStdString());
        const PlatformChoice choice = choosePlatform(c.environment);
        EXPECT_EQ(choice.kind, c.kind);
        EXPECT_TRUE(choice.error.startsWith(c.error)) << choice.error.toStdString();
        EXPECT_EQ(choice.error.isEmpty(), c.error.isEmpty());
        EXPECT_TRUE(choice.reason.contains(c.reason)) << choice.reason.toStdString();
        EXPECT_EQ(choice.create() == nullptr, !c.error.isEmpty());
    }
}

TEST_F(X11DesktopChoiceTest, TheRealDesktopOnlyWhereAnEwmhWindowManagerRuns)
{
    SharedDesktop& desktop = sharedDesktop();
    LUMIVAST_REQUIRE_DESKTOP(desktop);
    const QString managed = QString::fromLocal8Bit(desktop.server->display());
    EXPECT_EQ(choosePlatform(environmentOf({{"DISPLAY", managed}})).kind, PlatformChoice::Kind::x11);
    EXPECT_EQ(choosePlatform(environmentOf({{"DISPLAY", managed}, {"LUMIVAST_PLATFORM", "sim"}})).kind,
              PlatformChoice::Kind::sim);
    EXPECT_EQ(choosePlatform(environmentOf({{"DISPLAY", managed}, {"LUMIVAST_WORLD", test::fixture("worlds/three-spaces.json")}})).kind,
              PlatformChoice::Kind::sim);

    // A window manager that has not started yet is waited for on the real desktop.
    startServer({QStringLiteral("640x480x24")});
    if (!server)
        return;
    const PlatformChoice bare = choosePlatform(environmentOf({{"DISPLAY", QString::fromLocal8Bit(server->display())}}));
    EXPECT_EQ(bare.kind, PlatformChoice::Kind::x11);
    EXPECT_TRUE(bare.error.isEmpty()) << bare.error.toStdString();
    EXPECT_TRUE(bare.reason.contains(QStringLiteral("waiting for an EWMH window manager"))) << bare.reason.toStdString();
}

// Started before the window manager, as at login: no switch is reported that did not happen, and the desktops
// are managed once it comes, without a restart.
TEST_F(X11DesktopChoiceTest, StartedBeforeTheWindowManagerTheProgramTakesItUpWhenItComes)
{
    startServer({QStringLiteral("1024x768x24")});
    if (!server)
        return;
    const QString display = QString::fromLocal8Bit(server->display());
    const ProgramRun switched = runProgram({QStringLiteral("--switch"), QStringLiteral("3")}, environmentOf({{"DISPLAY", display}}), home.path());
    EXPECT_EQ(switched.code, 1) << switched.out.toStdString() << switched.err.toStdString();
    EXPECT_TRUE(switched.out.contains(QStringLiteral("desktop 3 not found"))) << switched.out.toStdString();

    QProcessEnvironment environment = environmentOf({{"DISPLAY", display}});
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    // Under a sanitizer, the run's own options: without them the thread sanitizer reports what Qt's bus thread
    // hands the main thread under Qt's own locks, which it cannot see, and the program is too busy reporting
    // to answer.
    test::passSanitizerOptions(environment);
    QProcess program;
    program.setProcessEnvironment(environment);
    test::endsWithTests(program);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    const QString state = home.path() + QStringLiteral("/data/Lumivast/state.json");
    // The launch goes on without desktops, then the window manager comes.
    QString err;
    const QDeadlineTimer deadline(10s);
    while (!err.contains(QStringLiteral("launched")) && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        err += QString::fromUtf8(program.readAllStandardError());
    }
    const bool launched = err.contains(QStringLiteral("launched"));
    // Asked meanwhile for the Space shown, it says why there is none, as a switch does.
    const ProgramRun unmanaged = runProgram({QStringLiteral("current-space")}, environmentOf({{"DISPLAY", display}}), home.path());
    EXPECT_EQ(unmanaged.code, 1) << unmanaged.out.toStdString();
    EXPECT_TRUE(unmanaged.err.startsWith(QStringLiteral("lumivast: No window manager is running.\n"))) << unmanaged.err.toStdString();
    EXPECT_TRUE(unmanaged.out.isEmpty()) << unmanaged.out.toStdString();
    QString problem;
    auto manager = WindowManager::start(server->display(), &problem);
    if (!manager) {
        program.kill();
        program.waitForFinished();
        LUMIVAST_X11_UNAVAILABLE(problem);
    }
    auto desktopsInState = [&] {
        QFile file(state);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        return int(file.readAll().count("\"number\""));
    };
    // The test's openbox has four desktops.
    const bool managed = client->waitUntil([&] { return desktopsInState() == 4; }, 5s);
    const ProgramRun current = runProgram({QStringLiteral("current-space")}, environmentOf({{"DISPLAY", display}}), home.path());
    EXPECT_EQ(current.code, 0) << current.err.toStdString();
    EXPECT_FALSE(current.out.trimmed().isEmpty());
    program.terminate();
    program.waitForFinished(10000);
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(launched) << err.toStdString();
    EXPECT_TRUE(managed) << desktopsInState() << " " << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("waiting for an EWMH window manager"))) << err.toStdString();
}

TEST_F(X11DesktopChoiceTest, TheProgramSwitchesTheRealDesktopWithoutBeingTold)
{
    showFirstOfFour();
    if (IsSkipped() || HasFatalFailure())
        return;
    const SharedDesktop& desktop = sharedDesktop();

    const QString display = QString::fromLocal8Bit(desktop.server->display());
    const ProgramRun run = runProgram({QStringLiteral("--switch"), QStringLiteral("3")},
                                      environmentOf({{"DISPLAY", display}}), home.path());
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Managing the X11 desktop on ") + display)) << run.err.toStdString();
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 0);
}

TEST_F(X11DesktopChoiceTest, OnALockedScreenTheSwitchWarnsInTheDesktopsOwnWords)
{
    showFirstOfFour();
    if (IsSkipped() || HasFatalFailure())
        return;
    const SharedDesktop& desktop = sharedDesktop();
    // logind says the session's screen is locked.
    const QString bin = home.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile loginctl(bin + QStringLiteral("/loginctl"));
    ASSERT_TRUE(loginctl.open(QIODevice::WriteOnly));
    loginctl.write("#!/bin/sh\n[ \"$*\" = \"show-session 7 -p LockedHint --value\" ] && echo yes\n");
    loginctl.close();
    ASSERT_TRUE(loginctl.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const ProgramRun run = runProgram({QStringLiteral("--switch"), QStringLiteral("3")},
                                      environmentOf({{"DISPLAY", QString::fromLocal8Bit(desktop.server->display())},
                                                     {"XDG_SESSION_ID", "7"},
                                                     {"PATH", bin + QLatin1Char(':') + qEnvironmentVariable("PATH")}}),
                                      home.path());
    const QStringList lines = run.out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), "warning: screen is locked, switches happen behind the lock screen and show once it is unlocked")
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Dock")));
    // As it says: the switch happens.
    EXPECT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }));
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 0);
}

// Through Xwayland: no permission could let an X11 program see the screen, and the toolkit is not sent looking
// for a Wayland plugin it does not need.
TEST_F(X11DesktopChoiceTest, ACaptureInAWaylandSessionSaysWhatIsTrue)
{
    LUMIVAST_REQUIRE_DESKTOP(sharedDesktop());
    showFirstOfFour();
    const ProgramRun run = runProgram({QStringLiteral("--capture")},
                                      environmentOf({{"DISPLAY", QString::fromLocal8Bit(sharedDesktop().server->display())},
                                                     {"XDG_SESSION_TYPE", "wayland"},
                                                     {"WAYLAND_DISPLAY", "wayland-lumivast-none"},
                                                     {"XDG_CURRENT_DESKTOP", "KDE"}}),
                                      home.path());
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2) << run.out.toStdString();
    EXPECT_EQ(lines[0], "screen capture: KDE does not let X11 programs such as Lumivast take pictures of the screen.");
    EXPECT_TRUE(lines[1].startsWith("no image for ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(": KDE does not let X11 programs such as Lumivast take pictures of the screen."))
        << lines[1].toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("granted"))) << run.out.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("platform plugin"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("XDG_SESSION_TYPE"))) << run.err.toStdString();

    // On X11 itself nothing is in the way.
    const ProgramRun x11 = runProgram({QStringLiteral("--capture")},
                                      environmentOf({{"DISPLAY", QString::fromLocal8Bit(sharedDesktop().server->display())}}),
                                      home.path());
    EXPECT_EQ(x11.out.split(QLatin1Char('\n')).value(0), "screen capture: possible") << x11.out.toStdString();
    EXPECT_TRUE(x11.out.contains(QStringLiteral("captured "))) << x11.out.toStdString();
}

TEST_F(X11DesktopChoiceTest, TheProgramStopsWithTheReasonWhenThereIsNothingToManage)
{
    struct Case {
        QStringList arguments;
        QProcessEnvironment environment;
        QString error;
    };
    const Case cases[] = {
        {{}, environmentOf({{"LUMIVAST_PLATFORM", "x11"}, {"DISPLAY", ":9999"}}), "lumivast: cannot open X display :9999\n"},
        {{}, environmentOf({{"LUMIVAST_PLATFORM", "x11"}}), "lumivast: cannot open X display (DISPLAY is not set)\n"},
        // A diagnostic about a display it cannot reach says so; nothing is made up.
        {{"--probe"}, environmentOf({{"DISPLAY", ":9999"}}), "lumivast: cannot open X display :9999\n"},
        {{"--switch", "2"}, environmentOf({{"DISPLAY", ":9999"}}), "lumivast: cannot open X display :9999\n"},
        {{"--probe"}, environmentOf({{"LUMIVAST_PLATFORM", "sims"}}),
         "lumivast: unknown platform \"sims\" in LUMIVAST_PLATFORM (it is sim or x11)\n"},
        {{"--switch", "2"}, environmentOf({{"LUMIVAST_WORLD", "/nonexistent/world.json"}}),
         "lumivast: cannot load world /nonexistent/world.json: "},
        {{"--capture"}, environmentOf({{"LUMIVAST_WORLD", "/nonexistent/world.json"}}),
         "lumivast: cannot load world /nonexistent/world.json: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ProgramRun run = runProgram(c.arguments, c.environment, home.path());
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.startsWith(c.error)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
}

} // namespace
