// Desktops under a window manager that makes, drops and names its workspaces itself (i3): a server of the
// test's own with it (not under LUMIVAST_TEST_WM: it is always i3 here).
#include "CGSBridge/CGSBridge.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class I3Test : public X11PlatformTest {
protected:
    void SetUp() override { startWithWindowManager(QStringLiteral("i3")); }
    // As its key bindings do: shows workspace `name`, making it when there is none, dropping the one left when it is empty.
    bool workspace(const QString& name)
    {
        QProcess message;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->display()));
        message.setProcessEnvironment(environment);
        message.start(QStringLiteral("i3-msg"), {QStringLiteral("workspace"), name});
        return message.waitForFinished(10000) && message.exitCode() == 0;
    }
    QStringList names() { return client->desktopNames(); }
    // The Space ids of the row, in order, as the program's watcher has them.
    QStringList ids()
    {
        QStringList result;
        for (const Space& space : watcher->snapshot().allSpaces())
            result << space.id;
        return result;
    }
    bool settle(const std::function<bool()>& condition)
    {
        return client->waitUntil([&] {
            scheduler.advance(50ms);
            return condition();
        });
    }

    std::unique_ptr<SpaceWatcher> watcher;
    std::vector<Child> helpers;
};

// Workspace "2" named by the user, left empty (i3 drops it), then "3" opened in its place: i3 keeps its own
// names over the one written, so the program stops writing them, and knows each workspace by i3's name for
// it: "3" is not taken for "2", and "2" is itself again when it comes back.
TEST_F(I3Test, AWorkspaceIsKnownByTheWindowManagersNameForIt)
{
    auto helper = Child::spawn({QStringLiteral(LUMIVAST_X11_HELPER), QString::fromLatin1(server->display()), QStringLiteral("Kept")});
    ASSERT_TRUE(helper);
    helpers.push_back(std::move(*helper));
    ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CLIENT_LIST").has_value(); }));
    ASSERT_TRUE(workspace(QStringLiteral("2")));
    ASSERT_TRUE(settle([&] { return names() == QStringList({"1", "2"}); }));

    watcher = std::make_unique<SpaceWatcher>(scheduler);
    watcher->start();
    DesktopNames& desktopNames = Platform::current().desktopNames();
    desktopNames.setStoredNames({{x11::managedNumber(0, 1), QStringLiteral("Mail")}});
    ASSERT_TRUE(settle([&] { return names() == QStringList({"1", "Mail"}); }));

    ASSERT_TRUE(workspace(QStringLiteral("3")));
    const QStringList own{x11::ownNameIdentifier(0, QStringLiteral("1")), x11::ownNameIdentifier(0, QStringLiteral("3"))};
    EXPECT_TRUE(settle([&] { return ids() == own; })) << ids().join(' ').toStdString();
    // i3's names stay: no quarrel over them, whatever else happens on the root.
    EXPECT_EQ(names(), QStringList({"1", "3"}));
    desktopNames.setStoredNames({{x11::managedNumber(0, 1), QStringLiteral("Mail")}});
    client->sync();
    EXPECT_EQ(names(), QStringList({"1", "3"}));

    ASSERT_TRUE(workspace(QStringLiteral("2")));
    EXPECT_TRUE(settle([&] {
        return ids() == QStringList({x11::ownNameIdentifier(0, QStringLiteral("1")), x11::ownNameIdentifier(0, QStringLiteral("2"))});
    })) << ids().join(' ').toStdString();
}

} // namespace
