#include "Platform/Defaults/AudioModule.h"

namespace lumivast::AudioModule {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

} // namespace

OwnModule& module()
{
    static OwnModule instance(kFileName, kEntry, lcAudio, "sounds and speech are off");
    return instance;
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
