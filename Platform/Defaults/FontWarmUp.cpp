#include "Platform/Defaults/FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace lumivast {

FontWarmUp::FontWarmUp()
    : m_reader([] { FcInit(); })
{
}

FontWarmUp::~FontWarmUp() = default;

} // namespace lumivast
