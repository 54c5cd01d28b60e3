#include "App/EntryMode.h"
#include "App/HandOver.h"
#include "App/LaunchMain.h"
#include "App/Subcommand.h"
#include "Platform/Defaults/PrivateFolder.h"

#include <QFile>

#include <cstdio>
#include <optional>

// What the executable cannot settle without Qt (App/main.cpp): the usage,
// refused arguments, and the subcommands and hand-overs its plain code leaves
// to it. Loads Qt Core only; the program proper and the diagnostic modes are
// the executable's to load when this answers LUMIVAST_RUN_PROGRAM or
// LUMIVAST_RUN_DIAGNOSTICS.

namespace {

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

// `lumivast <subcommand> …`: a bus client of the running program.
int runSubcommand(const lumivast::Subcommand& subcommand)
{
    return lumivast::callIntent(subcommand.form(), subcommand.argument.toStdString(),
                                lumivast::IntentIO::standardStreams());
}

// A launch while Lumivast runs hands its URLs, or a request to reopen, over
// and ends; nothing when this launch is to become the running instance.
std::optional<int> handOver(const QStringList& arguments)
{
    const lumivast::PrivateFolder::Folder folder = lumivast::PrivateFolder::find();
    if (!folder.error.isEmpty()) {
        printError(QStringLiteral("lumivast: ") + folder.error);
        return 1;
    }
    std::vector<std::string> urls;
    for (const QString& url : lumivast::launchURLs(arguments))
        urls.push_back(url.toStdString());
    return lumivast::handOverLaunch(QFile::encodeName(folder.path).toStdString(), urls,
                                    lumivast::launchSettingsTab(arguments).toStdString());
}

} // namespace

extern "C" __attribute__((visibility("default"))) int lumivast_launch_main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // A subcommand is a bus client of the running program: no display, never the instance itself.
    if (const auto subcommand = lumivast::Subcommand::parse(arguments)) {
        if (!subcommand->has_value()) {
            printError(subcommand->error());
            return 2;
        }
        return runSubcommand(**subcommand);
    }
    if (lumivast::wantsHelp(arguments)) {
        std::printf("%s\n", lumivast::programUsage().toUtf8().constData());
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::printf("lumivast %s\n", LUMIVAST_VERSION);
        return 0;
    }
    // A mistyped subcommand, option or tab must not start the program, or hand it a reopen, in silence.
    if (const std::optional<QString> why = lumivast::refusedArguments(arguments)) {
        printError(QStringLiteral("lumivast: %1\n%2").arg(*why, lumivast::programUsage()));
        return 2;
    }
    const lumivast::EntryMode::Kind mode = lumivast::chooseEntryMode(arguments).kind;
    if (mode == lumivast::EntryMode::Kind::probe || mode == lumivast::EntryMode::Kind::switchDesktop)
        return LUMIVAST_RUN_DIAGNOSTICS;
    if (mode == lumivast::EntryMode::Kind::normal) {
        if (const std::optional<int> handedOver = handOver(QStringList{QString::fromLocal8Bit(argv[0])} + arguments))
            return *handedOver;
    }
    return LUMIVAST_RUN_PROGRAM;
}
