#include "tests/support/EndsWithTests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace lumivast;

namespace {

// The libraries a launch would pay for though only something off by default uses them.
constexpr std::initializer_list<const char*> kForLaterUse = {
    "lumivast-loopback.so", "libQt6Network.so", "libgssapi_krb5.so", "libproxy.so",        // the local API
    "lumivast-desktop-entries.so", "libgio-2.0.so", "libgobject-2.0.so", "libmount.so.1"}; // installed applications

// What the real program, launched with `settings` as its settings file on the simulated desktop,
// has mapped once its launch is done.
QByteArray mappedAfterLaunch(const QByteArray& settings)
{
    QTemporaryDir home;
    if (!home.isValid())
        return {};
    QDir(home.path()).mkpath(QStringLiteral("config/Lumivast"));
    QFile file(home.filePath(QStringLiteral("config/Lumivast/defaults.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
        return {};
    file.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("sim"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    test::endsWithTests(program);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), {});
    QByteArray log;
    const bool launched = QTest::qWaitFor(
        [&] {
            log += program.readAll();
            return log.contains("launched") || program.state() == QProcess::NotRunning;
        },
        20000);
    QByteArray maps;
    QFile mapped(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    if (launched && program.state() == QProcess::Running && mapped.open(QIODevice::ReadOnly))
        maps = mapped.readAll();
    program.terminate();
    program.waitForFinished(10000);
    EXPECT_TRUE(maps.contains("lumivast-program.so")) << "the program did not launch:\n" << log.toStdString();
    return maps;
}

} // namespace

TEST(LaunchLibraries, WhatALaunchDoesNotUseIsNotMappedAndTheLocalAPIsComesWhenItIsOn)
{
    const QByteArray byDefault = mappedAfterLaunch(R"({"didShowOnboarding": true})");
    for (const char* library : kForLaterUse)
        EXPECT_FALSE(byDefault.contains(library)) << library << " was mapped by a default launch";

    // The API listens from the launch on: its module and Qt Network come with it (whether or not its port is free).
    const QByteArray withTheAPI = mappedAfterLaunch(R"({"didShowOnboarding": true, "localAPI": true})");
    EXPECT_TRUE(withTheAPI.contains("lumivast-loopback.so"));
    EXPECT_TRUE(withTheAPI.contains("libQt6Network.so"));
}
