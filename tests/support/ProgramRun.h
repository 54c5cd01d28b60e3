#pragma once

// The program's own executable, run by a test to its end.

#include "tests/support/EndsWithTests.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumivast::test {

// Where the build puts `lumivast`, beside the test executables' folder.
inline QString programExecutable()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast");
}

struct ProgramRun {
    int code = -1; // -1: it did not end by itself within the time, or ended by a signal
    QString out;
    QString err;
};

// `lumivast` with `arguments` in `environment`, waited for up to `timeoutMs`.
inline ProgramRun runProgram(const QStringList& arguments, const QProcessEnvironment& environment, int timeoutMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    endsWithTests(process);
    process.start(programExecutable(), arguments);
    const bool ended = process.waitForFinished(timeoutMs);
    return {ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace lumivast::test
