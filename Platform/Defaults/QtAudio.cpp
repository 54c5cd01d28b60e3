#include "Platform/Defaults/QtAudio.h"

#include "Platform/Defaults/AudioModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace lumivast {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

QStringList defaultSoundFolders()
{
    QStringList folders;
    for (const QString& base : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(base + QStringLiteral("/sounds"));
    folders.append(QtSounds::kBuiltInFolder);
    return folders;
}

bool safeName(const QString& name)
{
    // A sound name, never a path.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
}

} // namespace

QtSounds::QtSounds() : QtSounds(defaultSoundFolders()) {}

QtSounds::QtSounds(QStringList folders) : m_folders(std::move(folders)) {}

QtSounds::~QtSounds() = default;

QString QtSounds::fileFor(const QString& name) const
{
    if (!safeName(name))
        return {};
    for (const QString& folder : m_folders) {
        const QString path = QDir(folder).filePath(name + QStringLiteral(".wav"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool QtSounds::play(const QString& name)
{
    const QString path = fileFor(name);
    if (path.isEmpty())
        return false;
    if (!m_player) {
        AudioBackend* audio = AudioModule::backend();
        if (!audio)
            return true;
        m_player = audio->makePlayer();
    }
    if (!m_player->hasOutput()) {
        if (!std::exchange(m_loggedNoDevice, true))
            qCInfo(lcAudio) << "no audio output device; switch sounds are silent";
        return true;
    }
    m_player->play(path);
    return true;
}

QtSpeechSynthesizer::QtSpeechSynthesizer() = default;

QtSpeechSynthesizer::~QtSpeechSynthesizer() = default;

void QtSpeechSynthesizer::stopSpeakingImmediately()
{
    if (m_voice)
        m_voice->stopSpeakingImmediately();
}

void QtSpeechSynthesizer::speak(const QString& text, float rate)
{
    if (!std::exchange(m_triedVoice, true)) {
        if (AudioBackend* audio = AudioModule::backend())
            m_voice = audio->makeSynthesizer();
    }
    if (!m_voice) {
        if (!std::exchange(m_loggedUnavailable, true))
            qCInfo(lcAudio) << "no speech engine; Space names are not spoken";
        return;
    }
    m_voice->speak(text, rate);
}

} // namespace lumivast
