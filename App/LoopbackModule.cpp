#include "App/Loopback.h"

#include "Foundation/Log.h"

#include <QCoreApplication>
#include <QLibrary>

#include <utility>

namespace lumivast::LoopbackModule {

namespace {

struct Module {
    QString path;
    bool tried = false;
    LoopbackListener* (*entry)() = nullptr;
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
    return module().entry != nullptr;
}

std::unique_ptr<LoopbackListener> makeListener()
{
    Module& m = module();
    if (!std::exchange(m.tried, true)) {
        // Beside the executable, never the current folder: a launcher's folder is anyone's.
        const QString path = m.path.isEmpty()
                                 ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kFileName)
                                 : m.path;
        // Never unloaded: the listeners and sockets it made live as long as their owners.
        QLibrary library(path);
        m.entry = reinterpret_cast<LoopbackListener* (*)()>(library.resolve(kEntry));
        if (!m.entry)
            qCWarning(lcLocalAPI).noquote() << "the local API cannot listen: cannot load" << library.errorString();
    }
    return std::unique_ptr<LoopbackListener>(m.entry ? m.entry() : nullptr);
}

} // namespace lumivast::LoopbackModule
