#include "Platform/Defaults/OwnModule.h"

#include <QFile>
#include <QLibrary>

#include <climits>
#include <unistd.h>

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
        if (path.isEmpty()) {
            // Read from the system, so that it is found before any application object exists (the
            // diagnostics make none).
            char self[PATH_MAX];
            const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
            const QString executable = length > 0 ? QFile::decodeName(QByteArray(self, length)) : QString();
            path = executable.left(executable.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(m_fileName);
        }
        QLibrary library(path);
        m_entry = library.resolve(m_entryName);
        if (!m_entry) {
            qCWarning(m_category).noquote()
                << QStringLiteral("%1: cannot load %2").arg(QLatin1String(m_whatIsOff), library.errorString());
            return;
        }
        m_loaded = true;
    });
    return m_entry;
}

} // namespace lumivast
