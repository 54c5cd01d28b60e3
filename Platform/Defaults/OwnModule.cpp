#include "Platform/Defaults/OwnModule.h"

#include "Platform/Defaults/OwnExecutable.h"

#include <QFile>
#include <QLibrary>

namespace lumivast {

OwnModule::OwnModule(const char* fileName, const char* entryName, const QLoggingCategory& (*category)(),
                     const char* whatIsOff)
    : m_fileName(fileName), m_entryName(entryName), m_category(category), m_whatIsOff(whatIsOff)
{
}

QFunctionPointer OwnModule::resolve()
{
    std::call_once(m_once, [this] {
        QString path = m_path;
        // Found without any application object (the diagnostics make none).
        if (path.isEmpty())
            path = QFile::decodeName(QByteArray::fromStdString(besideExecutable(m_fileName)));
        QLibrary library(path);
        m_entry = library.resolve(m_entryName);
        if (!m_entry)
            qCWarning(m_category).noquote()
                << QStringLiteral("%1: cannot load %2").arg(QLatin1String(m_whatIsOff), library.errorString());
    });
    return m_entry;
}

} // namespace lumivast
