#include "Platform/Defaults/PrivateFolder.h"

#include "Foundation/Log.h"
#include "Platform/Defaults/OwnFolder.h"

#include <QFile>

namespace lumivast::PrivateFolder {

QString claim(const QString& path)
{
    return QString::fromLocal8Bit(ownFolderProblem(QFile::encodeName(path).toStdString()));
}

Folder find()
{
    const PrivateFolderChoice choice = findPrivateFolder();
    for (const std::string& note : choice.passedBy)
        qCWarning(lcFiles).noquote() << QString::fromLocal8Bit(note);
    return {QFile::decodeName(QByteArray::fromStdString(choice.path)), QString::fromLocal8Bit(choice.error)};
}

} // namespace lumivast::PrivateFolder
