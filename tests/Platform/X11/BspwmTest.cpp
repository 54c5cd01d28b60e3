// Desktops under a window manager that names them in its own settings and writes its list again at each change
// (bspwm): a server of the test's own with it (not under LUMIVAST_TEST_WM: it is always bspwm here).
#include "Core/Settings/Settings.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace lumivast;
using namespace lumivast::test::x11;

namespace {

class BspwmTest : public X11PlatformTest {
protected:
    void SetUp() override
    {
        Settings::registerDefaults();
        startWithWindowManager(QStringLiteral("bspwm"), 4u);
        if (windowManager) {
            ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames() == QStringList({"I", "II", "III", "IV"}); }));
        }
    }
    bool bspc(const QStringList& arguments)
    {
        QProcess command;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(server->display()));
        command.setProcessEnvironment(environment);
        command.start(QStringLiteral("bspc"), arguments);
        return command.waitForFinished(10000) && command.exitCode() == 0;
    }
    QStringList ids()
    {
        QStringList result;
        for (const Space& space : watcher->snapshot().allSpaces())
            result << space.id;
        return result;
    }
    QStringList shownNames(const SpaceStore& store)
    {
        QStringList result;
        for (const Space& space : watcher->snapshot().allSpaces())
            result << store.displayName(space);
        return result;
    }
    bool settle(const std::function<bool()>& condition)
    {
        return client->waitUntil([&] {
            scheduler.advance(50ms);
            return condition();
        });
    }
    // The names handed to the window manager as the program hands them, at every change of them.
    void handOver(const SpaceStore& store)
    {
        Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
        scheduler.runPending();
    }

    std::unique_ptr<SpaceWatcher> watcher;
};

// Names given to II and III before any desktop changed stay on II and III as bspwm adds a desktop, drops one and
// makes it again, and in another session of bspwm; its own list is never written over.
TEST_F(BspwmTest, NamesGivenBeforeAnyChangeStayWithTheirDesktops)
{
    if (!windowManager)
        return;
    const auto id = [](const char* name) { return x11::ownNameIdentifier(0, QString::fromLatin1(name)); };
    const QString file = home.path() + QStringLiteral("/spaces.json");
    {
        SpaceStore store(scheduler, file);
        watcher = std::make_unique<SpaceWatcher>(scheduler);
        watcher->start();
        ASSERT_TRUE(settle([&] { return ids() == QStringList({id("I"), id("II"), id("III"), id("IV")}); }))
            << ids().join(' ').toStdString();
        store.setName(QStringLiteral("Mail"), id("II"));
        store.setName(QStringLiteral("Work"), id("III"));
        handOver(store);

        ASSERT_TRUE(bspc({"monitor", "-a", "V"}));
        EXPECT_TRUE(settle([&] { return ids().size() == 5; }));
        handOver(store);
        EXPECT_EQ(shownNames(store).mid(1, 2), QStringList({"Mail", "Work"}));
        ASSERT_TRUE(bspc({"desktop", "II", "--remove"}));
        EXPECT_TRUE(settle([&] { return ids() == QStringList({id("I"), id("III"), id("IV"), id("V")}); }))
            << ids().join(' ').toStdString();
        handOver(store);
        EXPECT_EQ(shownNames(store).at(1), QStringLiteral("Work"));
        ASSERT_TRUE(bspc({"monitor", "-a", "II"}));
        EXPECT_TRUE(settle([&] { return ids().size() == 5 && ids().back() == id("II"); })) << ids().join(' ').toStdString();
        handOver(store);
        EXPECT_EQ(shownNames(store).at(4), QStringLiteral("Mail"));
        EXPECT_EQ(client->desktopNames(), QStringList({"I", "III", "IV", "V", "II"}));
        watcher.reset();
    }

    // Another session of bspwm, and the program started again.
    windowManager.reset();
    client->deleteRootProperty("_NET_SUPPORTING_WM_CHECK"); // the check of the one that went
    QString problem;
    windowManager = WindowManager::start(server->display(), &problem, QStringLiteral("bspwm"));
    ASSERT_TRUE(windowManager) << problem.toStdString();
    ASSERT_TRUE(client->waitUntil([&] { return client->desktopNames() == QStringList({"I", "II", "III", "IV"}); }));
    use(server->display());
    SpaceStore store(scheduler, file);
    watcher = std::make_unique<SpaceWatcher>(scheduler);
    watcher->start();
    ASSERT_TRUE(settle([&] { return ids() == QStringList({id("I"), id("II"), id("III"), id("IV")}); })) << ids().join(' ').toStdString();
    handOver(store);
    EXPECT_EQ(shownNames(store).mid(1, 2), QStringList({"Mail", "Work"}));
    EXPECT_EQ(client->desktopNames(), QStringList({"I", "II", "III", "IV"}));
}

} // namespace
