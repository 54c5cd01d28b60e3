#include "App/Doors/Loopback.h"

#include "Foundation/Log.h"

namespace lumivast::LoopbackModule {

OwnModule& module()
{
    static OwnModule instance(kInterface, lcLocalAPI, "the local API cannot listen");
    return instance;
}

std::unique_ptr<LoopbackListener> makeListener()
{
    const auto entry = module().entry<LoopbackListener* (*)()>();
    return std::unique_ptr<LoopbackListener>(entry ? entry() : nullptr);
}

} // namespace lumivast::LoopbackModule
