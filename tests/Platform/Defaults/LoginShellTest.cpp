#include "Platform/Defaults/LoginShell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

QString makeFile(const QTemporaryDir& dir, const char* name, QFile::Permissions permissions)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(permissions);
    return file.fileName();
}

} // namespace

TEST(LoginShellTest, TheSessionsShellThenTheAccountsThenTheStandardOne)
{
    QTemporaryDir dir;
    const QString shell = makeFile(dir, "myshell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString plain = makeFile(dir, "plain", QFile::ReadOwner | QFile::WriteOwner);
    const QString missing = dir.filePath("none");
    struct Case {
        QString session, account, expected;
    };
    const Case cases[] = {
        {shell, plain, shell},
        {QString(), shell, shell},
        {missing, shell, shell},        // a shell that is not there
        {plain, shell, shell},          // a file that is no program
        {dir.path(), shell, shell},     // a folder
        {"myshell", QString(), "/bin/sh"}, // not a path
        {QString(), QString(), "/bin/sh"},
        {missing, missing, "/bin/sh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loginShell(c.session, c.account), c.expected) << c.session.toStdString() << " / " << c.account.toStdString();
}

TEST(LoginShellTest, ThisUsersShellFollowsTheSession)
{
    QTemporaryDir dir;
    const QString shell = makeFile(dir, "myshell", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray before = qgetenv("SHELL");
    qputenv("SHELL", shell.toLocal8Bit());
    EXPECT_EQ(currentLoginShell(), shell);
    qputenv("SHELL", before);
}
