#include "Platform/Defaults/ModuleFile.h"

#include "Platform/Defaults/OwnExecutable.h"

#include <cstring>

#include <dlfcn.h>

namespace lumivast {

LoadedModule loadModule(const ModuleInterface& interface, const std::string& path)
{
    // Beside the executable, never through the current folder: a launcher's folder is anyone's.
    const std::string file = path.empty() ? besideExecutable(interface.file) : path;
    if (file.empty())
        return {nullptr, "cannot find its own executable"};
    void* handle = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return {nullptr, "cannot load " + file + ": " + (why ? why : "unknown reason")};
    }
    const auto* header = static_cast<const ModuleHeader*>(::dlsym(handle, kModuleSymbol));
    if (!header || !header->id || std::strcmp(header->id, interface.id) != 0)
        return {nullptr, file + " is not the module " + interface.id};
    if (header->version != interface.version)
        return {nullptr, file + " is version " + std::to_string(header->version) + " of " + interface.id + ", not "
                             + std::to_string(interface.version) + ": it belongs to another build"};
    if (!header->entry)
        return {nullptr, file + " has no entry"};
    return {header->entry, {}};
}

} // namespace lumivast
