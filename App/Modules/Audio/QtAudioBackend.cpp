#include "Platform/Defaults/AudioModule.h"
#include "Platform/Defaults/QtAudio.h"

#include <QAudioDevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTextToSpeech>
#include <QUrl>

#include <map>

// The audio module: everything that needs Qt Multimedia or Qt TextToSpeech.

namespace lumivast {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

class EffectPlayer final : public SoundPlayer {
public:
    bool hasOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    void play(const QString& path) override
    {
        auto& effect = m_effects[path];
        if (!effect) {
            effect = std::make_unique<QSoundEffect>();
            // Compiled-in files are reached through the resource scheme.
            effect->setSource(path.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path));
        }
        effect->stop();
        effect->play();
    }

private:
    std::map<QString, std::unique_ptr<QSoundEffect>> m_effects; // kept so playback outlives play()
};

class Voice final : public SpeechSynthesizer {
public:
    void stopSpeakingImmediately() override { m_speech.stop(QTextToSpeech::BoundaryHint::Immediate); }

    void speak(const QString& text, float rate) override
    {
        if (m_speech.state() == QTextToSpeech::Error) {
            if (!std::exchange(m_loggedError, true))
                qCInfo(lcAudio) << "no speech engine; Space names are not spoken";
            return;
        }
        m_speech.setRate(QtSpeechSynthesizer::qtRate(rate));
        m_speech.say(text);
    }

private:
    QTextToSpeech m_speech;
    bool m_loggedError = false;
};

class QtAudioBackend final : public AudioBackend {
public:
    std::unique_ptr<SoundPlayer> makePlayer() override { return std::make_unique<EffectPlayer>(); }

    std::unique_ptr<SpeechSynthesizer> makeSynthesizer() override
    {
        if (QTextToSpeech::availableEngines().isEmpty())
            return nullptr;
        return std::make_unique<Voice>();
    }
};

} // namespace

} // namespace lumivast

namespace {

lumivast::AudioBackend* audioBackend()
{
    static lumivast::QtAudioBackend backend;
    return &backend;
}

} // namespace

LUMIVAST_MODULE(lumivast::AudioModule::kInterface, audioBackend);
