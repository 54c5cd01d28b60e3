#pragma once

#include "Platform/Audio.h"
#include "Platform/Defaults/OwnModule.h"

#include <QString>

#include <memory>

namespace lumivast {

// Plays sound files; lives in the audio module.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // False when the system has no audio output device.
    virtual bool hasOutput() = 0;
    // Starts playing the file (a path, or ":/…" for a compiled-in one) and returns at once.
    virtual void play(const QString& path) = 0;
};

// What the audio module gives the program.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::unique_ptr<SoundPlayer> makePlayer() = 0;
    // Nothing when no speech engine is installed.
    virtual std::unique_ptr<SpeechSynthesizer> makeSynthesizer() = 0;
};

// Qt Multimedia, Qt TextToSpeech and the sound server's client library come
// with a module of their own beside the executable, loaded on the first sound
// played or name spoken: with the default settings neither happens, and a
// launch then loads none of them.
namespace AudioModule {

// Its entry: `AudioBackend* entry()`, a backend that lives as long as the process.
inline constexpr ModuleInterface kInterface{"lumivast-audio.so", "org.lumivast.AudioBackend", 1};

// The module's backend, loaded on the first call (main thread). Nothing when
// it cannot be loaded, which is logged once.
AudioBackend* backend();
OwnModule& module();

} // namespace AudioModule

} // namespace lumivast
