#include "Platform/Defaults/LoginShell.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace lumivast {

namespace {

bool isProgram(const QString& path)
{
    const QFileInfo file(path);
    return file.isAbsolute() && file.isFile() && file.isExecutable();
}

} // namespace

QString loginShell(const QString& fromSession, const QString& fromAccount)
{
    for (const QString& shell : {fromSession, fromAccount}) {
        if (isProgram(shell))
            return shell;
    }
    return QStringLiteral("/bin/sh");
}

QString currentLoginShell()
{
    passwd entry{};
    passwd* account = nullptr;
    std::vector<char> buffer(16384);
    QString fromAccount;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &account) == 0 && account && account->pw_shell)
        fromAccount = QString::fromLocal8Bit(account->pw_shell);
    return loginShell(qEnvironmentVariable("SHELL"), fromAccount);
}

} // namespace lumivast
