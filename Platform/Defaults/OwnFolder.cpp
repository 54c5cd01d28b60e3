#include "Platform/Defaults/OwnFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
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

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

// The temporary folder as Qt names it: TMPDIR, else /tmp.
std::string temporaryFolder()
{
    const std::string tmp = environment("TMPDIR");
    return withoutTrailingSlashes(tmp.empty() ? "/tmp" : tmp);
}

// The user's cache folder as Qt names it: an absolute XDG_CACHE_HOME, else ~/.cache.
std::string cacheFolder()
{
    const std::string cache = environment("XDG_CACHE_HOME");
    if (cache.starts_with('/'))
        return withoutTrailingSlashes(cache);
    std::string home = environment("HOME");
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir)
            home = user->pw_dir;
    }
    return withoutTrailingSlashes(home) + "/.cache";
}

// What keeps `path` from holding the socket; empty when it can.
std::string problemOf(const std::string& path)
{
    if (path.size() + 1 + kLongestSocketName >= sizeof(sockaddr_un::sun_path))
        return "its path is too long for a socket address (" + std::to_string(path.size()) + " bytes, at most "
               + std::to_string(sizeof(sockaddr_un::sun_path) - 2 - kLongestSocketName) + ")";
    return ownFolderProblem(path);
}

} // namespace

PrivateFolderChoice findPrivateFolder()
{
    // Anyone who could create this folder first, or write into it, would
    // receive what is kept there (note texts among the URLs launches hand
    // over) or could plant links that redirect its writes.
    PrivateFolderChoice choice;
    std::vector<std::string> refused;
    const auto take = [&](const std::string& path) {
        const std::string problem = problemOf(path);
        if (problem.empty()) {
            choice.path = path;
            return true;
        }
        choice.passedBy.push_back("not using " + path + " because " + problem);
        refused.push_back(path + ": " + problem);
        return false;
    };
    if (const std::string runtime = environment("XDG_RUNTIME_DIR"); !runtime.empty() && take(runtime))
        return choice;
    if (take(temporaryFolder() + "/lumivast-" + std::to_string(::geteuid())))
        return choice;
    // Another user may have made that name first: then a folder in the user's own cache, where
    // nobody else can, and where every later launch finds it again.
    const std::string cache = cacheFolder();
    ::mkdir(cache.c_str(), 0700);
    ::mkdir((cache + "/Lumivast").c_str(), 0700);
    if (take(cache + "/Lumivast/run"))
        return choice;
    choice.error = "refusing every folder for the running instance's socket:";
    for (std::size_t i = 0; i < refused.size(); ++i)
        choice.error += (i ? "; " : " ") + refused[i];
    return choice;
}

} // namespace lumivast
