#pragma once

#include <QLoggingCategory>

// The real desktop's own: requests the X server or the window manager refused, and the display lost and
// reached again. At debug level, off unless QT_LOGGING_RULES="lumivast.x11.debug=true" turns it on, the
// event thread's decisions too (docs/threading.md), to trace a fault on a window manager no test runs.
Q_DECLARE_LOGGING_CATEGORY(lcX11)
