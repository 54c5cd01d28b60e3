#pragma once

#include <QFont>
#include <QGuiApplication>

namespace lumivast {

// `base` (the application's font unless given) at `pixels` device-independent pixels, in `weight`: the
// program's views size their text in pixels, as they size everything else. Qt holds whole pixel sizes
// only; a fraction (a tray cell's 10.5) is kept as the point size that gives it at the 96 dots per inch
// Qt reckons a screen's fonts in.
QFont pixelFont(qreal pixels, QFont::Weight weight = QFont::Normal, QFont base = QGuiApplication::font());

} // namespace lumivast
