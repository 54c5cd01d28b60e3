#pragma once

#include "Core/Spaces/SpaceModel.h"

#include <QColor>
#include <QIcon>
#include <QImage>

#include <array>

class QApplication;

namespace lumivast::BrandIcon {

// The program's 16x16 menu-bar glyph: a 2x2 grid of rounded squares with the
// one at `activeIndex` filled (0 bottom left, 1 bottom right, 2 top left,
// 3 top right). Only the alpha counts: the menu bar tints it.
QImage menuBarImage(int activeIndex, qreal devicePixelRatio = 1.0);

// The program's own icon, for its windows in taskbars and switchers: the glyph in white on a rounded tile of
// the brand colour, which reads on light and dark panels alike; drawn for each of kIconSizes pixels.
inline constexpr QRgb kBrandColor = 0xff2f63c8;
inline constexpr std::array<int, 8> kIconSizes{16, 22, 24, 32, 48, 64, 128, 256};
QImage applicationImage(int pixels);
// Each size drawn once, when first asked for, and kept.
QIcon applicationIcon();
// Gives each window of the program its icon as the window is made, but menus, tooltips and other popups none:
// no taskbar or switcher shows them, and a menu is a new window at each opening, which every size of the icon
// would be sent with.
void giveWindowsTheIcon(QApplication& application);

// The colour of a Space the user gave none: consecutive desktops step 47°
// round the colour wheel.
QColor autoColor(const Space& space);

} // namespace lumivast::BrandIcon
