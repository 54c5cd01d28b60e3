#include "Platform/Defaults/AudioModule.h"

#include "Platform/Defaults/OwnModule.h"

namespace lumivast::AudioModule {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

OwnModule& module()
{
    static OwnModule instance(kFileName, kEntry, lcAudio, "sounds and speech are off");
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

AudioBackend* backend()
{
    // Made once: the players and voices it makes live as long as their owners.
    static AudioBackend* const made = [] {
        const auto entry = module().entry<AudioBackend* (*)()>();
        return entry ? entry() : nullptr;
    }();
    return made;
}

} // namespace lumivast::AudioModule
