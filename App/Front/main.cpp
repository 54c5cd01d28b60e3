#include "App/Front/HandOver.h"
#include "App/Front/IntentCall.h"
#include "App/Front/LaunchModules.h"
#include "App/Front/LaunchRoad.h"
#include "Foundation/PlainText.h"
#include "Platform/Defaults/OwnFolder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The executable's front: it loads no Qt. It decides once what this run is
// (LaunchRoad) and takes that road. A URL handed to the running instance
// (what the desktop's URL opener runs), a reopen, a subcommand the running
// program answers on its socket, the usage and --version end here without
// any library beyond the C one. Everything else goes to a module beside the
// executable, loaded only for its road (LaunchModules.h): the program (the
// running instance, or --capture), the diagnostics (--probe, --switch) or the
// bus call (a subcommand no running program took).

namespace {

using lumivast::LaunchRoad;

// The module's entry, or nothing (said on the error output).
template <typename Entry>
Entry entryOf(const lumivast::ModuleInterface& interface)
{
    const lumivast::LoadedModule loaded = lumivast::loadModule(interface);
    if (!loaded.entry)
        std::fprintf(stderr, "lumivast: %s\n", loaded.problem.c_str());
    return lumivast::moduleEntry<Entry>(loaded);
}

// The user's private folder, where the running instance listens; nothing (said on the error output) when
// there is none this user may trust.
std::optional<std::string> privateFolder()
{
    lumivast::PrivateFolderChoice folder = lumivast::findPrivateFolder();
    if (!folder.error.empty()) {
        std::fprintf(stderr, "lumivast: %s\n", folder.error.c_str());
        return std::nullopt;
    }
    return std::move(folder.path);
}

// `lumivast <subcommand> …`: a client of the running program, on its socket or else on the bus.
int callSubcommand(const LaunchRoad& road)
{
    const lumivast::IntentIO io = lumivast::IntentIO::standardStreams();
    // Such an argument names no Space nor profile, and the bus would end the process for it.
    if (!lumivast::wellFormedUTF8(road.argument))
        return lumivast::reportOutcome(*road.form, "the " + std::string(road.form->argument) + " is not UTF-8 text", {}, io);
    const lumivast::PrivateFolderChoice folder = lumivast::findPrivateFolder();
    if (folder.error.empty()) {
        if (const std::optional<int> answered = lumivast::callIntentOverSocket(folder.path, *road.form, road.argument, io))
            return *answered;
    }
    const auto entry = entryOf<lumivast::BusEntry>(lumivast::kBusModule);
    return entry ? entry(*road.form, road.argument.c_str()) : 1;
}

int runProgram(int argc, char* argv[], const LaunchRoad& road, int heldLock)
{
    std::vector<const char*> urls;
    for (const std::string& url : road.urls)
        urls.push_back(url.c_str());
    const lumivast::ProgramLaunch launch{argc, argv, road.kind == LaunchRoad::Kind::capture, heldLock, urls.data(),
                                         urls.size()};
    const auto entry = entryOf<lumivast::ProgramEntry>(lumivast::kProgramModule);
    return entry ? entry(launch) : 1;
}

// A launch hands its URLs, or a reopen, to the running instance and ends; or it takes the lock and
// becomes the running instance, keeping the lock.
int launch(int argc, char* argv[], const LaunchRoad& road)
{
    const std::optional<std::string> folder = privateFolder();
    if (!folder)
        return 1;
    int heldLock = -1;
    if (const std::optional<int> handedOver = lumivast::handOverLaunch(*folder, road.urls, road.settingsTab, heldLock))
        return *handedOver;
    return runProgram(argc, argv, road, heldLock);
}

} // namespace

int main(int argc, char* argv[])
{
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    const LaunchRoad road = lumivast::chooseLaunchRoad(arguments);
    switch (road.kind) {
    case LaunchRoad::Kind::subcommand:
        return callSubcommand(road);
    case LaunchRoad::Kind::version:
        std::printf("lumivast %s\n", LUMIVAST_VERSION);
        return 0;
    case LaunchRoad::Kind::usage:
        std::printf("%s\n", road.text.c_str());
        return 0;
    case LaunchRoad::Kind::refusal:
        std::fprintf(stderr, "%s\n", road.text.c_str());
        return 2;
    case LaunchRoad::Kind::diagnostic: {
        const auto entry = entryOf<lumivast::DiagnosticsEntry>(lumivast::kDiagnosticsModule);
        return entry ? entry({argc, argv, road.probe, road.desktop, road.classic}) : 1;
    }
    case LaunchRoad::Kind::capture:
        return runProgram(argc, argv, road, -1);
    case LaunchRoad::Kind::launch:
        break;
    }
    return launch(argc, argv, road);
}
