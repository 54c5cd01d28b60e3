#pragma once

#include <string>

namespace lumivast {

// Every module of the program is a library beside the executable, loaded by
// one loader when a road first needs what only it brings. Each exports one
// ModuleHeader under kModuleSymbol (LUMIVAST_MODULE) that names the
// interface its entry serves and that interface's version: a module of
// another build left beside the executable is refused with a message, never
// called blindly. Plain C++: the executable's front loads modules before
// any Qt is loaded.
struct ModuleInterface {
    const char* file; // "lumivast-program.so"
    const char* id;   // "org.lumivast.Program"
    // Raised with every change of the entry's type or of what it is handed.
    unsigned version;
};

struct ModuleHeader {
    const char* id;
    unsigned version;
    const void* entry; // the interface's entry function
};

inline constexpr char kModuleSymbol[] = "lumivast_module";

struct LoadedModule {
    const void* entry = nullptr;
    std::string problem; // why there is no entry, for a message
};

// Loads the module beside the executable (or at `path`: tests) and checks its
// header. Loaded once per path by the system, and never unloaded: what it made
// lives as long as its owners.
LoadedModule loadModule(const ModuleInterface& interface, const std::string& path = {});

// The entry of `interface`'s module as the function type its interface names.
template <typename Entry>
Entry moduleEntry(const LoadedModule& loaded)
{
    return reinterpret_cast<Entry>(const_cast<void*>(loaded.entry));
}

} // namespace lumivast

// In each module's entry file: its header, for `interface` (a ModuleInterface) and its entry function.
#define LUMIVAST_MODULE(interface, entryFunction)                                                          \
    extern "C" __attribute__((visibility("default"))) const lumivast::ModuleHeader lumivast_module {       \
        (interface).id, (interface).version, reinterpret_cast<const void*>(&(entryFunction))                \
    }
