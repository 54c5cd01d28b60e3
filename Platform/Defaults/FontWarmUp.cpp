#include "Platform/Defaults/FontWarmUp.h"

#include <QFontDatabase>

namespace lumivast {

FontWarmUp::FontWarmUp()
    : m_reader([] { QFontDatabase::families(); })
{
}

FontWarmUp::~FontWarmUp() = default;

} // namespace lumivast
