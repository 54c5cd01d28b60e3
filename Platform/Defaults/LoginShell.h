#pragma once

#include <QString>

namespace lumivast {

// The user's login shell: the session's SHELL, else the one the user account
// names, else /bin/sh. A name that is not an absolute path to a program is
// passed over, so a command is never handed to a shell that is not there.
QString loginShell(const QString& fromSession, const QString& fromAccount);

// The same for this process's user.
QString currentLoginShell();

} // namespace lumivast
