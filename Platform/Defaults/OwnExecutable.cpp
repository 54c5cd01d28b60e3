#include "Platform/Defaults/OwnExecutable.h"

#include <climits>
#include <unistd.h>

namespace lumivast {

std::string besideExecutable(std::string_view file)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    std::string path(self, std::size_t(length));
    path.resize(path.rfind('/') + 1);
    path += file;
    return path;
}

} // namespace lumivast
