#include "App/FontConfigWarmUp.h"

#include <dlfcn.h>

namespace lumivast {

FontConfigWarmUp::FontConfigWarmUp()
{
    // Loaded here, before the thread starts: a load on the thread would wait
    // for the module's own, which holds the loader's lock throughout.
    void* library = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(::dlsym(library, "FcInit"));
    if (init)
        m_reader = std::thread([init] { init(); });
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    if (m_reader.joinable())
        m_reader.join();
}

} // namespace lumivast
