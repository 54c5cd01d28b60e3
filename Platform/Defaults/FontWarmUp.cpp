#include "Platform/Defaults/FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

namespace lumivast {

FontWarmUp::FontWarmUp()
    : m_reader([] { QFontDatabase::families(); })
{
}

FontWarmUp::~FontWarmUp() = default;

} // namespace lumivast
