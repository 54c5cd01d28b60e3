#include "UI/Fonts/PixelFont.h"

#include <algorithm>
#include <cmath>

namespace lumivast {

QFont pixelFont(qreal pixels, QFont::Weight weight, QFont base)
{
    const long whole = std::lround(pixels);
    if (std::abs(pixels - qreal(whole)) < 0.01)
        base.setPixelSize(std::max(1, int(whole)));
    else
        base.setPointSizeF(pixels * 72.0 / 96.0);
    base.setWeight(weight);
    return base;
}

} // namespace lumivast
