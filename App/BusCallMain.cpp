#include "App/IntentCall.h"

#include <string>

// A subcommand's call on the session bus, for the executable (App/main.cpp)
// when no running program took it on its socket: libdbus is loaded for this
// road alone, and the bus starts the program when none runs.

extern "C" __attribute__((visibility("default"))) int lumivast_bus_call_main(int argc, char* argv[])
{
    const lumivast::SubcommandForm* form = argc > 1 ? lumivast::subcommandForm(argv[1]) : nullptr;
    if (!form)
        return 2;
    return lumivast::callIntent(*form, argc > 2 ? std::string(argv[2]) : std::string(),
                                lumivast::IntentIO::standardStreams());
}
