#include "App/Loopback.h"

#include "Foundation/Log.h"
#include "Platform/Defaults/OwnModule.h"

namespace lumivast::LoopbackModule {

namespace {

OwnModule& module()
{
    static OwnModule instance(kFileName, kEntry, lcLocalAPI, "the local API cannot listen");
    return instance;
}

} // namespace

void setPath(const QString& path)
{
    module().setPath(path);
}

bool isLoaded()
{
    return module().isLoaded();
}

std::unique_ptr<LoopbackListener> makeListener()
{
    const auto entry = module().entry<LoopbackListener* (*)()>();
    return std::unique_ptr<LoopbackListener>(entry ? entry() : nullptr);
}

} // namespace lumivast::LoopbackModule
