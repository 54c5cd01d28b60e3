#include "App/Front/LaunchModules.h"

#include <string>

// A subcommand's call on the session bus, for the executable (App/Front/main.cpp)
// when no running program took it on its socket: libdbus is loaded for this
// road alone, and the bus starts the program when none runs.

namespace {

int callOnBus(const lumivast::SubcommandForm& form, const char* argument)
{
    return lumivast::callIntent(form, argument, lumivast::IntentIO::standardStreams());
}

} // namespace

LUMIVAST_MODULE(lumivast::kBusModule, callOnBus);
