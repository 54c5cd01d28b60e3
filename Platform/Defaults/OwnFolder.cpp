#include "Platform/Defaults/OwnFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace lumivast {

std::string ownFolderProblem(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string("it cannot be created (") + std::strerror(errno) + ")";
    // lstat: a symbolic link is refused, whatever it points to.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::string("it cannot be examined (") + std::strerror(errno) + ")";
    if (S_ISLNK(info.st_mode))
        return "it is a symbolic link";
    if (!S_ISDIR(info.st_mode))
        return "it is not a folder";
    if (info.st_uid != ::geteuid())
        return "it belongs to user id " + std::to_string(info.st_uid) + ", not to this user";
    if ((info.st_mode & 07777) != 0700) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%o", unsigned(info.st_mode & 07777));
        return std::string("its mode is ") + mode + ", not 700";
    }
    return {};
}

} // namespace lumivast
