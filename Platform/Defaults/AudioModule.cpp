#include "Platform/Defaults/AudioModule.h"

namespace lumivast::AudioModule {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

} // namespace

OwnModule& module()
{
    static OwnModule instance(kInterface, lcAudio, "sounds and speech are off");
    return instance;
}

AudioBackend* backend()
{
    return madeOnce<AudioBackend>(module());
}

} // namespace lumivast::AudioModule
