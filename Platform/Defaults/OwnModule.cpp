#include "Platform/Defaults/OwnModule.h"

#include <QFile>

namespace lumivast {

OwnModule::OwnModule(const ModuleInterface& interface, const QLoggingCategory& (*category)(), const char* whatIsOff)
    : m_interface(interface), m_category(category), m_whatIsOff(whatIsOff)
{
}

const void* OwnModule::resolve()
{
    std::call_once(m_once, [this] {
        const LoadedModule loaded = loadModule(m_interface, QFile::encodeName(m_path).toStdString());
        m_entry = loaded.entry;
        if (!loaded.entry)
            qCWarning(m_category).noquote() << QStringLiteral("%1: %2").arg(QLatin1String(m_whatIsOff),
                                                                            QString::fromLocal8Bit(loaded.problem));
    });
    return m_entry;
}

} // namespace lumivast
