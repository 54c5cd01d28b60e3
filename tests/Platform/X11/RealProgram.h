#pragma once

// The real program on a test's own X server: a home of its own, launched, and ended as a logout ends it.

#include "tests/support/EndsWithTests.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestEnv.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>

namespace lumivast::test::x11 {

using namespace std::chrono_literals;

// The environment of the real program with a home of its own at `runHome`, made here, whose onboarding is done.
inline QProcessEnvironment programEnvironment(const QString& runHome, const QByteArray& display)
{
    EXPECT_TRUE(QDir().mkpath(runHome + QStringLiteral("/config/Lumivast")));
    // The program's own runtime folder, private: else it would fall back on the shared one, and a copy of this
    // test running beside it (under another window manager) would be taken for a running instance.
    EXPECT_TRUE(QFile::setPermissions(runHome, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile defaults(runHome + QStringLiteral("/config/Lumivast/defaults.json"));
    EXPECT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write(R"({"didShowOnboarding": true})");
    defaults.close();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(display));
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("x11"));
    environment.insert(QStringLiteral("HOME"), runHome);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), runHome + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runHome + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runHome);
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    test::passSanitizerOptions(environment);
    return environment;
}

// Starts the program and waits until it says it has launched; what it wrote on its error output goes to `err`.
inline void launchProgram(QProcess& program, const QProcessEnvironment& environment, QString& err)
{
    program.setProcessEnvironment(environment);
    test::endsWithTests(program);
    program.start(test::programExecutable(), QStringList());
    ASSERT_TRUE(program.waitForStarted());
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
}

// Ends the program with a SIGTERM, as a logout does: it ends cleanly.
inline void terminateProgram(QProcess& program, QString& err)
{
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000)) << "the program did not end on SIGTERM";
    err += QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by signal " << program.exitCode() << "\n" << err.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
}

} // namespace lumivast::test::x11
