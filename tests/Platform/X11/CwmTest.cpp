// The real program under cwm, which writes the desktop names again at every change of them, its own writes
// included, so that one write of the list sets it writing for ever: a server of the test's own with it (not under
// LUMIVAST_TEST_WM: it is always cwm here).
#include "tests/Platform/X11/XServerFixture.h"
#include "tests/support/EndsWithTests.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class CwmTest : public X11PlatformTest {
protected:
    void SetUp() override
    {
        startServer({QStringLiteral("1024x768x24")});
        if (!server)
            return;
        QString problem;
        windowManager = WindowManager::start(server->display(), &problem, QStringLiteral("cwm"));
        if (!windowManager)
            LUMIVAST_X11_UNAVAILABLE(problem);
        // Its groups, named once it has set them up.
        ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames().size() == 10; }));
        QDir().mkpath(home.path() + QStringLiteral("/config/Lumivast"));
        QFile defaults(home.path() + QStringLiteral("/config/Lumivast/defaults.json"));
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("{\"didShowOnboarding\": true}\n");
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        X11PlatformTest::TearDown();
    }
    QProcessEnvironment environment()
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->display()));
        environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("x11"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        test::passSanitizerOptions(environment);
        return environment;
    }
    static QString executable() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"); }
    // Starts the program and waits until it has launched.
    bool start()
    {
        program.setProcessEnvironment(environment());
        test::endsWithTests(program);
        program.start(executable(), QStringList());
        if (!program.waitForStarted())
            return false;
        const QDeadlineTimer deadline(20s);
        while (!log.contains(QStringLiteral("launched")) && !deadline.hasExpired() && program.state() == QProcess::Running) {
            program.waitForReadyRead(100);
            log += QString::fromUtf8(program.readAllStandardError());
        }
        return log.contains(QStringLiteral("launched"));
    }
    struct Answer {
        int code = -1; // -1: none within the time
        QString out;
        qint64 ms = 0;
    };
    // A second launch of the program with `arguments`, as a script runs it.
    Answer ask(const QStringList& arguments, std::chrono::milliseconds deadline = 10s)
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        test::endsWithTests(process);
        QElapsedTimer timer;
        timer.start();
        process.start(executable(), arguments);
        Answer answer;
        if (process.waitForFinished(int(deadline.count())) && process.exitStatus() == QProcess::NormalExit)
            answer.code = process.exitCode();
        else
            process.kill(), process.waitForFinished(5000);
        answer.ms = timer.elapsed();
        answer.out = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return answer;
    }

    QProcess program;
    QString log;
};

// A rename writes nothing into cwm's list, so cwm is not set writing; once another client sets it writing, the
// program still answers a subcommand at once and ends within a second of SIGTERM.
TEST_F(CwmTest, ARenameSettlesAndTheProgramAnswersAndEndsUnderTheFlood)
{
    if (!windowManager)
        return;
    const QStringList before = client->desktopNames();
    ASSERT_TRUE(start()) << log.toStdString();
    client->propertyChanges("_NET_DESKTOP_NAMES", 50ms); // those before

    const Answer renamed = ask({QStringLiteral("lumivast://rename/2?name=Mail")});
    ASSERT_EQ(renamed.code, 0) << renamed.out.toStdString();
    const Answer switched = ask({QStringLiteral("switch-space"), QStringLiteral("Mail")});
    EXPECT_EQ(switched.code, 0) << switched.out.toStdString();
    EXPECT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CURRENT_DESKTOP") == 1u; }));
    // The names settle: not one write of them.
    EXPECT_EQ(client->propertyChanges("_NET_DESKTOP_NAMES", 500ms), 0);
    EXPECT_EQ(client->desktopNames(), before);

    // Another client writes the list once, as a pager does: cwm writes it from then on without end.
    const QByteArray names = before.join(QChar(0)).toUtf8() + '\0';
    xcb_change_property(client->get(), XCB_PROP_MODE_REPLACE, client->root(), client->atom("_NET_DESKTOP_NAMES"),
                        client->atom("UTF8_STRING"), 8, std::uint32_t(names.size()), names.constData());
    client->sync();
    // More than 20 writes, however slowly a loaded machine lets cwm make them; a pass takes a few tenths.
    int writes = 0;
    for (const auto end = std::chrono::steady_clock::now() + 5s; writes <= 20 && std::chrono::steady_clock::now() < end;)
        writes += client->propertyChanges("_NET_DESKTOP_NAMES", 100ms);
    ASSERT_GT(writes, 20) << "cwm does not write its list without end";
    const Answer current = ask({QStringLiteral("current-space")}, 10s);
    EXPECT_EQ(current.code, 0) << current.out.toStdString();
    EXPECT_TRUE(current.out.contains(QStringLiteral("Mail"))) << current.out.toStdString();
    EXPECT_LT(current.ms, 5000);

    QElapsedTimer timer;
    timer.start();
    program.terminate();
    const bool ended = program.waitForFinished(10000);
    EXPECT_TRUE(ended);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << QString::fromUtf8(program.readAllStandardError()).toStdString();
}

} // namespace
