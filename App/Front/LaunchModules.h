#pragma once

#include "App/Front/IntentCall.h"
#include "Platform/Defaults/ModuleFile.h"

#include <cstddef>
#include <cstdint>

// The modules the executable's front loads for a road (App/Front/main.cpp), and
// what it hands each: the decision it took from the arguments, so that no
// module reads them again for it. Plain data: the front and the modules
// each have their own copy of the C++ library.
namespace lumivast {

// The program proper (lumivast-program.so): the running instance, or --capture.
struct ProgramLaunch {
    int argc;
    char** argv;
    bool capture;
    // The single-instance lock the front took for the program to keep (-1 for --capture).
    int heldLock;
    // This launch's URLs (UTF-8); its "--settings" word is the delegate's to read.
    const char* const* urls;
    std::size_t urlCount;
};
inline constexpr ModuleInterface kProgramModule{"lumivast-program.so", "org.lumivast.Program", 1};
using ProgramEntry = int (*)(const ProgramLaunch& launch);

// --probe and --switch N (lumivast-diagnostics.so), without widgets.
struct DiagnosticLaunch {
    int argc;
    char** argv;
    bool probe;
    std::int64_t desktop;
    bool classic;
};
inline constexpr ModuleInterface kDiagnosticsModule{"lumivast-diagnostics.so", "org.lumivast.Diagnostics", 1};
using DiagnosticsEntry = int (*)(const DiagnosticLaunch& launch);

// A subcommand that no running program took on its socket (lumivast-bus.so):
// libdbus, and the bus may start the program. The exit code.
inline constexpr ModuleInterface kBusModule{"lumivast-bus.so", "org.lumivast.BusCall", 1};
using BusEntry = int (*)(const SubcommandForm& form, const char* argument);

} // namespace lumivast
