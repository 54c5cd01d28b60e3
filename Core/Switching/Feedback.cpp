#include "Core/Switching/Feedback.h"

#include "Core/Settings/Settings.h"
#include "Platform/Platform.h"

namespace lumivast {

Feedback::Feedback() = default;

Feedback::~Feedback() = default;

void Feedback::spaceChanged(const QString& name)
{
    const QString sound = Settings::defaults().string(Settings::Key::switchSound).value_or(QString());
    if (!sound.isEmpty())
        Platform::current().sounds().play(sound); // an unknown name is silence
    if (!Settings::defaults().boolValue(Settings::Key::speakSpaceNames))
        return;
    // Made when first needed: a speech engine and the audio stack behind it
    // cost a start that, with speaking off, would never use them.
    if (!m_speech)
        m_speech = Platform::current().makeSpeechSynthesizer();
    if (m_speech) {
        m_speech->stopSpeakingImmediately();
        m_speech->speak(name, kSpeechRate);
    }
}

} // namespace lumivast
