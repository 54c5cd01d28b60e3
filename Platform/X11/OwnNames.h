#pragma once

#include <QString>

namespace lumivast::x11 {

// Window managers whose desktops are known by the names they give them, by what their check window calls
// them (its _NET_WM_NAME): the ones known to keep their desktops' names to themselves, and those this
// machine saw doing so, which are kept across runs. Any thread.
//
// Whether `manager` is one of them. False for a manager without a name.
bool namesItsDesktops(const QString& manager);
// Whether the program has taken `manager` up as one of them before (it was noted); notes it when not. The
// names, pictures and settings the program filed by place are carried over once, when this is first false.
bool alreadyNoted(const QString& manager);
// Notes that `manager` was seen keeping its desktops' names to itself.
void noteNamesItsDesktops(const QString& manager);

} // namespace lumivast::x11
