#pragma once

#include "Platform/Audio.h"

#include <QStringList>

#include <algorithm>
#include <memory>

namespace lumivast {

class SoundPlayer;

// System sounds, played by the audio module (AudioModule.h) with Qt
// Multimedia. A sound named "Tink" is the file
// Tink.wav in one of `folders`: by default the "sounds" folders of the
// generic data locations, then the program's own nine switch sounds
// (kBuiltInFolder), so a user's file of the same name wins. Without an audio
// output device playing is silent and logged once.
class QtSounds final : public Sounds {
public:
    // Where the sounds made for the program are compiled in.
    static inline const QString kBuiltInFolder = QStringLiteral(":/sounds");

    QtSounds();
    explicit QtSounds(QStringList folders);
    ~QtSounds() override;

    // The file a name resolves to; empty when there is none.
    QString fileFor(const QString& name) const;

    bool play(const QString& name) override;

private:
    QStringList m_folders;
    std::unique_ptr<SoundPlayer> m_player; // made on the first sound
    bool m_loggedNoDevice = false;
};

// Speech with Qt TextToSpeech and the default engine (a speech-engine plugin
// such as flite), made by the audio module on the first name spoken. Without
// an engine or the module speaking is silent and logged once.
class QtSpeechSynthesizer final : public SpeechSynthesizer {
public:
    QtSpeechSynthesizer();
    ~QtSpeechSynthesizer() override;

    // The system's rate scale (0 to 1, 0.5 normal) on Qt's (-1 to 1, 0 normal).
    static double qtRate(float rate) { return std::clamp((double(rate) - double(kDefaultRate)) * 2.0, -1.0, 1.0); }

    void stopSpeakingImmediately() override;
    void speak(const QString& text, float rate) override;

private:
    std::unique_ptr<SpeechSynthesizer> m_voice; // the module's
    bool m_triedVoice = false;
    bool m_loggedUnavailable = false;
};

} // namespace lumivast
