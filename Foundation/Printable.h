#pragma once

#include <QString>
#include <QStringView>

namespace lumivast {

// Text from outside, fit to show on a terminal or on screen whole: control and
// format characters (an escape sequence, a line break, a right-to-left
// override) and broken surrogates are written as C-style escapes (\n, \x1b,
// \u202e), so they can neither act nor hide; everything else stays as it is.
QString printable(QStringView text);

} // namespace lumivast
