#include "Core/Spaces/AppPaths.h"

#include "Foundation/DataFile.h"

#include <QDir>
#include <QStandardPaths>

namespace lumivast::AppPaths {

namespace {

QString ensured(const QString& path)
{
    DataFile::makeFolder(path); // failure shows up later, when the owner writes
    return path;
}

QString supportPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lumivast");
}

} // namespace

QString supportDirectory()
{
    return ensured(supportPath());
}

QString thumbnailsDirectory()
{
    return ensured(supportDirectory() + QStringLiteral("/Thumbnails"));
}

QString iconsDirectory()
{
    return ensured(supportDirectory() + QStringLiteral("/Icons"));
}

QString badgesDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lumivast/Badges");
}

QString file(const QString& name)
{
    return supportDirectory() + QLatin1Char('/') + name;
}

} // namespace lumivast::AppPaths
