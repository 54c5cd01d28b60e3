// Desktops under a window manager that makes, drops and names its workspaces itself (i3): a server of the
// test's own with it (not under LUMIVAST_TEST_WM: it is always i3 here).
#include "CGSBridge/CGSBridge.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Platform/X11/DesktopPictures.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QImage>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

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
        // A new i3 opens its command socket a moment after its check window shows: asked again until it answers.
        const QDeadlineTimer deadline(10s);
        do {
            message.start(QStringLiteral("i3-msg"), {QStringLiteral("workspace"), name});
            if (message.waitForFinished(10000) && message.exitStatus() == QProcess::NormalExit && message.exitCode() == 0)
                return true;
            std::this_thread::sleep_for(100ms);
        } while (!deadline.hasExpired());
        return false;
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

    // Workspaces "1", kept by a window on it, and "2", shown.
    void showTwoWorkspaces()
    {
        auto helper = Child::spawn({QStringLiteral(LUMIVAST_X11_HELPER), QString::fromLatin1(server->display()), QStringLiteral("Kept")});
        ASSERT_TRUE(helper);
        helpers.push_back(std::move(*helper));
        ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CLIENT_LIST").has_value(); }));
        ASSERT_TRUE(workspace(QStringLiteral("2")));
        ASSERT_TRUE(settle([&] { return names() == QStringList({"1", "2"}); }));
    }

    std::unique_ptr<SpaceWatcher> watcher;
    std::vector<Child> helpers;
};

// i3 is known by its check window to name its workspaces itself: from the first look each is known by i3's name,
// so a name given before any workspace changed survives i3 dropping that workspace and making it again, and a
// second session of i3. What the program kept by place before it knew (an earlier version's) goes to i3's name for
// the workspace at that place, once. Not one name is written into i3's list.
TEST_F(I3Test, NamesGivenBeforeAnyChangeSurviveWorkspacesComingAndGoingAndAnotherSession)
{
    showTwoWorkspaces();
    if (HasFatalFailure())
        return;
    const QString one = x11::ownNameIdentifier(0, QStringLiteral("1"));
    const QString two = x11::ownNameIdentifier(0, QStringLiteral("2"));
    const QString file = home.path() + QStringLiteral("/spaces.json");
    // An earlier version's record and picture of the first workspace, by its place.
    const QString placed = x11::X11DesktopPictures::pathFor(0, 0);
    const QString named = x11::X11DesktopPictures::pathForName(0, QStringLiteral("1"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(placed).path()));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(placed));
    int carried = 0;
    // The program's watcher, and its store taking what the platform carries over, as the program wires them.
    const auto startProgram = [&](SpaceStore& store) {
        Platform::current().desktopNames().onKnownByName = [&](const std::map<std::uint64_t, QString>& ids) {
            ++carried;
            store.carry(ids);
        };
        watcher = std::make_unique<SpaceWatcher>(scheduler);
        watcher->start();
        EXPECT_TRUE(settle([&] { return ids() == QStringList({one, two}); })) << ids().join(' ').toStdString();
    };
    {
        SpaceStore store(scheduler, file);
        store.setName(QStringLiteral("Home"), QStringLiteral("managed-1"));
        startProgram(store);
        Platform::current().desktopNames().setStoredNames({{x11::managedNumber(0, 1), QStringLiteral("Mail")}});
        ASSERT_TRUE(settle([&] { return carried == 1; }));
        EXPECT_EQ(store.meta(one).name, QStringLiteral("Home"));
        EXPECT_TRUE(QFileInfo::exists(named));
        store.setName(QStringLiteral("Mail"), two);

        client->propertyChanges("_NET_DESKTOP_NAMES", 50ms);
        ASSERT_TRUE(workspace(QStringLiteral("3")));
        EXPECT_TRUE(settle([&] { return ids() == QStringList({one, x11::ownNameIdentifier(0, QStringLiteral("3"))}); }))
            << ids().join(' ').toStdString();
        ASSERT_TRUE(workspace(QStringLiteral("2")));
        EXPECT_TRUE(settle([&] { return ids() == QStringList({one, two}); })) << ids().join(' ').toStdString();
        EXPECT_EQ(store.displayName(watcher->snapshot().allSpaces().at(1)), QStringLiteral("Mail"));
        // Each of those was i3's own write: the program adds none.
        for (int i = 0; i < 3; ++i)
            Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
        scheduler.runPending();
        EXPECT_EQ(names(), QStringList({"1", "2"}));
        watcher.reset();
    }
    EXPECT_EQ(carried, 1);

    // Another session of i3, as at the next login, and the program started again.
    windowManager.reset();
    client->deleteRootProperty("_NET_SUPPORTING_WM_CHECK"); // the check of the one that went
    QString problem;
    windowManager = WindowManager::start(server->display(), &problem, QStringLiteral("i3"));
    ASSERT_TRUE(windowManager) << problem.toStdString();
    ASSERT_TRUE(workspace(QStringLiteral("2")));
    ASSERT_TRUE(client->waitUntil([&] { return names() == QStringList({"1", "2"}); }));
    use(server->display());
    SpaceStore store(scheduler, file);
    startProgram(store);
    Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
    scheduler.advance(100ms);
    EXPECT_EQ(store.displayName(watcher->snapshot().allSpaces().at(0)), QStringLiteral("Home"));
    EXPECT_EQ(store.displayName(watcher->snapshot().allSpaces().at(1)), QStringLiteral("Mail"));
    EXPECT_EQ(carried, 1) << "carried over again";
    EXPECT_EQ(names(), QStringList({"1", "2"}));
}

// A picture chosen for workspace "2" is "2"'s: once i3 drops "2" and shows "3" in its place, the root shows the
// user's own background, and "2" made again shows its picture again.
TEST_F(I3Test, APictureFollowsTheWorkspacesName)
{
    showTwoWorkspaces();
    if (HasFatalFailure())
        return;
    // The root picture's pixel in the middle of the screen, as 0xRRGGBB; none without a picture.
    const auto rootPixel = [&]() -> std::optional<std::uint32_t> {
        const auto pixmap = client->rootCardinal("_XROOTPMAP_ID");
        if (!pixmap)
            return std::nullopt;
        xcb_connection_t* c = client->get();
        auto* image = xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, *pixmap, 512, 384, 1, 1, ~0u), nullptr);
        std::optional<std::uint32_t> pixel;
        if (image && xcb_get_image_data_length(image) >= 4)
            pixel = *reinterpret_cast<std::uint32_t*>(xcb_get_image_data(image)) & 0xFFFFFF;
        std::free(image);
        return pixel;
    };
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = home.path() + QStringLiteral("/red.png");
    ASSERT_TRUE(red.save(file));
    const auto screen = Platform::current().screens().mainScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(Platform::current().workspace().setDesktopImageURL(QUrl::fromLocalFile(file), *screen));
    EXPECT_TRUE(settle([&] { return rootPixel() == 0xFF0000u; }));

    ASSERT_TRUE(workspace(QStringLiteral("3")));
    ASSERT_TRUE(settle([&] { return names() == QStringList({"1", "3"}); }));
    EXPECT_TRUE(settle([&] { return rootPixel() != 0xFF0000u; })) << "the picture of \"2\" shows on \"3\"";
    ASSERT_TRUE(workspace(QStringLiteral("2")));
    EXPECT_TRUE(settle([&] { return rootPixel() == 0xFF0000u; }));
    for (const char* property : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID", "_LUMIVAST_ROOT_PICTURE", "_LUMIVAST_USER_BACKGROUND"})
        client->deleteRootProperty(property);
}

} // namespace
