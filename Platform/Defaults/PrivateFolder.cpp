#include "Platform/Defaults/PrivateFolder.h"

#include "Foundation/DataFile.h"
#include "Foundation/Log.h"
#include "Platform/Defaults/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace lumivast::PrivateFolder {

QString claim(const QString& path)
{
    return QString::fromLocal8Bit(ownFolderProblem(QFile::encodeName(path).toStdString()));
}

Folder find()
{
    // Anyone who could create this folder first, or write into it, would
    // receive what is kept there (note texts among the URLs launches hand
    // over) or could plant links that redirect its writes.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString problem = claim(runtime);
        if (problem.isEmpty())
            return {runtime, {}};
        qCWarning(lcFiles) << "not using the runtime folder" << runtime << "because" << problem;
    }
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("lumivast-%1").arg(::geteuid()));
    const QString problem = claim(own);
    if (problem.isEmpty())
        return {own, {}};
    // Another user may have made that name first: then a folder in the user's own cache, where
    // nobody else can, and where every later launch finds it again.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lumivast");
    const QString inCache = cache + QStringLiteral("/run");
    DataFile::makeFolder(cache);
    const QString cacheProblem = claim(inCache);
    if (cacheProblem.isEmpty()) {
        qCWarning(lcFiles) << "not using" << own << "because" << problem << "- using" << inCache;
        return {inCache, {}};
    }
    return {{}, QStringLiteral("refusing to use %1 for the running instance's socket: %2; nor %3: %4")
                    .arg(own, problem, inCache, cacheProblem)};
}

} // namespace lumivast::PrivateFolder
