// The real program ending on the real desktop: a SIGTERM (a logout, `kill`) while a preview is being taken ends it
// cleanly, every time.
#include "tests/Platform/X11/RealProgram.h"
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/ProgramRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <thread>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

// The program's capture thread, as /proc shows it; empty until it has started.
QString captureThread(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "lumivast.captur")
            return tasks + QLatin1Char('/') + task;
    }
    return {};
}

// The processor time a thread took so far, in ticks; -1 when it cannot be read.
qint64 processorTicks(const QString& thread)
{
    QFile stat(thread + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() < 13 ? -1 : fields[11].toLongLong() + fields[12].toLongLong();
}

class X11QuitTest : public X11PlatformTest {
protected:
    // A server of the test's own of `size`, with the window manager and 4 desktops; ends the test without one.
    void startDesktop(const QString& size)
    {
        startServer({size});
        if (!server)
            return;
        QString problem;
        windowManager = WindowManager::start(server->display(), &problem);
        if (!windowManager)
            LUMIVAST_X11_UNAVAILABLE(problem);
        ASSERT_TRUE(setDesktopCount(server->display(), 4));
        // Openbox drops a switch asked for in its first moments.
        ASSERT_TRUE(carriesOutSwitches(server->display(), 10s));
        showDesktop(0);
    }
};

// Previews are taken 0.6 s after a switch on a thread of their own; each quit's SIGTERM comes as that thread takes
// one. A queue that outlived the application object went on painting without it (exit status 139).
TEST_F(X11QuitTest, ASigtermWhileAPreviewIsTakenEndsTheProgramCleanly)
{
    // A large screen: a preview takes long enough to be caught at it.
    startDesktop(QStringLiteral("3840x2160x24"));
    if (!windowManager || HasFatalFailure())
        return;

    constexpr int kQuits = 5;
    int caught = 0; // quits whose SIGTERM came while the capture thread worked
    for (int quit = 0; quit < kQuits; ++quit) {
        SCOPED_TRACE(quit);
        QProcessEnvironment environment = programEnvironment(home.path() + QStringLiteral("/quit%1").arg(quit), server->display());
        // The event thread's decisions, for the note below.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivast.x11.debug=true"));
        QProcess program;
        QString err;
        launchProgram(program, environment, err);
        if (HasFatalFailure())
            return;

        // A few switches, as a user makes them, each shown before the next: the window manager shares a loaded
        // machine with a program capturing a 4K screen, so it is given time, and a pass goes on as soon as the
        // switch shows. The alert naming the keys the window manager holds comes up meanwhile and is activated:
        // it never takes the user back to the desktop it was shown on.
        QStringList unseen;
        for (const std::uint32_t index : {1u, 2u, 3u, 1u}) {
            client->sendRootMessage("_NET_CURRENT_DESKTOP", index);
            if (!client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == index; }, 30s))
                unseen << QStringLiteral("%1 (desktop %2 shown)").arg(index).arg(client->rootCardinal("_NET_CURRENT_DESKTOP").value_or(99));
        }
        // The SIGTERM as the capture thread is seen at work (it took processor time since the last look: the
        // picture, longer than the list of windows before it), or after a few seconds without.
        QString thread;
        qint64 last = -1;
        bool working = false;
        const QDeadlineTimer previews(5s);
        while (!working && !previews.hasExpired() && program.state() == QProcess::Running) {
            if (thread.isEmpty())
                thread = captureThread(program.processId());
            if (!thread.isEmpty()) {
                const qint64 ticks = processorTicks(thread);
                working = last >= 0 && ticks != last;
                last = ticks;
            }
            if (!working)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        caught += working ? 1 : 0;
        const std::optional<std::uint32_t> shownAtQuit = client->rootCardinal("_NET_CURRENT_DESKTOP");
        terminateProgram(program, err);
        // What the program itself asked of the window manager, beside a switch it did not show or undid.
        const auto requests = [&] {
            QStringList asked;
            for (const QString& line : err.split(QLatin1Char('\n'))) {
                if (line.contains(QStringLiteral("desktop"), Qt::CaseInsensitive))
                    asked << line;
            }
            return asked.join(QLatin1Char('\n')).toStdString();
        };
        EXPECT_TRUE(unseen.isEmpty()) << "switches not shown: " << unseen.join(QStringLiteral(", ")).toStdString()
                                      << "\nthe program's requests:\n" << requests();
        EXPECT_EQ(shownAtQuit, 1u) << "the last switch was undone; the program's requests:\n" << requests();
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(caught, 0) << "no SIGTERM came while a preview was taken";
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 0);
}

// `--capture` beside the running program runs on its own rather than handing over: it takes the previews of the
// Space shown, says where it put them and ends. The running program keeps its place (its lock and socket) and its
// desktops' names, takes a launch handed over after it, and ends cleanly.
TEST_F(X11QuitTest, ACaptureBesideTheRunningProgramRunsOnItsOwnAndLeavesItAsItWas)
{
    startDesktop(QStringLiteral("1024x768x24"));
    if (!windowManager || HasFatalFailure())
        return;
    const QString runHome = home.path() + QStringLiteral("/capture");
    QProcessEnvironment environment = programEnvironment(runHome, server->display());
    // Its decisions, for a failure to show.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivast.*.debug=true"));
    QProcess program;
    QString err;
    launchProgram(program, environment, err);
    if (HasFatalFailure())
        return;
    // Where the window manager holds some of the program's keys (icewm), the launch's alert about them comes
    // up meanwhile: activated, it comes to this desktop rather than taking the user back.
    showDesktop(1);
    // The names the running program settled on, once it has written them.
    QStringList names;
    client->waitUntil([&] {
        const QStringList now = client->desktopNames();
        const bool settled = now.size() >= 4 && now == names;
        names = now;
        return settled;
    }, 3s);

    const test::ProgramRun capture = test::runProgram({QStringLiteral("--capture")}, environment, 90000);
    EXPECT_EQ(capture.code, 0) << capture.err.toStdString();
    const QString thumbnails = runHome + QStringLiteral("/data/Lumivast/Thumbnails/");
    const qsizetype captured = capture.out.indexOf(QStringLiteral("captured "));
    ASSERT_GE(captured, 0) << capture.out.toStdString() << capture.err.toStdString();
    const QString line = capture.out.mid(captured).section(QLatin1Char('\n'), 0, 0);
    const QString file = line.section(QStringLiteral(" -> "), 1);
    EXPECT_TRUE(file.startsWith(thumbnails)) << line.toStdString();
    EXPECT_TRUE(QFile::exists(file)) << line.toStdString();
    EXPECT_FALSE(capture.out.contains(QStringLiteral("no image"))) << capture.out.toStdString();

    ASSERT_EQ(program.state(), QProcess::Running) << err.toStdString();
    EXPECT_EQ(client->desktopNames(), names);
    EXPECT_EQ(client->rootCardinal("_NET_CURRENT_DESKTOP"), 1u);
    // Still the one that runs: a launch hands its link to it, and it carries it out.
    const test::ProgramRun handed = test::runProgram({QStringLiteral("lumivast://switch/3")}, environment);
    EXPECT_EQ(handed.code, 0) << handed.err.toStdString();
    const bool switched = client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 2u; }, 10s);
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(switched) << "shown: " << client->rootCardinal("_NET_CURRENT_DESKTOP").value_or(99) << "\n" << err.toStdString();
    terminateProgram(program, err);
}

} // namespace
