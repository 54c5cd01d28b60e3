// The real program ending on the real desktop: a SIGTERM (a logout, `kill`) while a preview is being taken ends it
// cleanly, every time.
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/EndsWithTests.h"
#include "tests/support/TestEnv.h"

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

class X11QuitTest : public X11PlatformTest {};

// Previews are taken 0.6 s after a switch on a thread of their own; each quit's SIGTERM comes as that thread takes
// one. A queue that outlived the application object went on painting without it (exit status 139).
TEST_F(X11QuitTest, ASigtermWhileAPreviewIsTakenEndsTheProgramCleanly)
{
    // A large screen: a preview takes long enough to be caught at it.
    startServer({QStringLiteral("3840x2160x24")});
    if (!server)
        return;
    QString problem;
    windowManager = WindowManager::start(server->display(), &problem);
    if (!windowManager)
        LUMIVAST_X11_UNAVAILABLE(problem);
    ASSERT_TRUE(setDesktopCount(server->display(), 4));

    constexpr int kQuits = 5;
    int caught = 0; // quits whose SIGTERM came while the capture thread worked
    for (int quit = 0; quit < kQuits; ++quit) {
        SCOPED_TRACE(quit);
        const QString runHome = home.path() + QStringLiteral("/quit%1").arg(quit);
        ASSERT_TRUE(QDir().mkpath(runHome + QStringLiteral("/config/Lumivast")));
        // The program's own runtime folder, private: else it would fall back on the shared one, and a copy of this
        // test running beside it (under another window manager) would be taken for a running instance.
        ASSERT_TRUE(QFile::setPermissions(runHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile defaults(runHome + QStringLiteral("/config/Lumivast/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"didShowOnboarding": true})");
        defaults.close();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(server->display()));
        environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("HOME"), runHome);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), runHome + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runHome + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runHome);
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        test::passSanitizerOptions(environment);
        QProcess program;
        program.setProcessEnvironment(environment);
        test::endsWithTests(program);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), QStringList());
        ASSERT_TRUE(program.waitForStarted());
        QString err;
        const QDeadlineTimer launch(20s);
        while (!err.contains(QStringLiteral("launched")) && !launch.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            err += QString::fromUtf8(program.readAllStandardError());
        }
        program.waitForFinished(0);
        err += QString::fromUtf8(program.readAllStandardError());
        ASSERT_TRUE(err.contains(QStringLiteral("launched")))
            << "state " << program.state() << " exit status " << program.exitStatus() << " code " << program.exitCode() << ": "
            << err.toStdString();

        // A few switches, as a user makes them, each waited for a while: what is tested is the quit with the
        // captures they queue, so one the window manager has not shown yet does not end the test.
        for (const std::uint32_t index : {1u, 2u, 3u, 1u}) {
            client->sendRootMessage("_NET_CURRENT_DESKTOP", index);
            client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == index; }, 5s);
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
        program.terminate();
        ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end on SIGTERM";
        err += QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by signal " << program.exitCode() << "\n" << err.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    }
    EXPECT_GT(caught, 0) << "no SIGTERM came while a preview was taken";
    client->sendRootMessage("_NET_CURRENT_DESKTOP", 0);
}

} // namespace
