#include "Platform/Defaults/AudioModule.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QLoggingCategory>

namespace lumivast::AudioModule {

namespace {

Q_LOGGING_CATEGORY(lcAudio, "lumivast.Audio")

struct Module {
    QString path;
    bool tried = false;
    AudioBackend* backend = nullptr;
};

Module& module()
{
    static Module instance;
    return instance;
}

} // namespace

void setPath(const QString& path)
{
    module().path = path;
}

bool isLoaded()
{
    return module().backend != nullptr;
}

AudioBackend* backend()
{
    Module& m = module();
    if (std::exchange(m.tried, true))
        return m.backend;
    // Beside the executable, never the current folder: a launcher's folder is anyone's.
    const QString path = m.path.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kFileName)
                                          : m.path;
    // Never unloaded: the players and voices it made live as long as their owners.
    QLibrary library(path);
    using Entry = AudioBackend* (*)();
    const auto entry = reinterpret_cast<Entry>(library.resolve(kEntry));
    if (!entry) {
        qCWarning(lcAudio).noquote() << "sounds and speech are off: cannot load" << library.errorString();
        return nullptr;
    }
    m.backend = entry();
    return m.backend;
}

} // namespace lumivast::AudioModule
