// Desktops under a window manager that makes, drops and names its workspaces itself (i3): a server of the
// test's own with it (not under LUMIVAST_TEST_WM: it is always i3 here).
#include "CGSBridge/CGSBridge.h"
#include "Core/Spaces/SpaceProvider.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Platform/X11/DesktopPictures.h"
#include "Platform/X11/Desktops.h"
#include "tests/Platform/X11/RealProgram.h"
#include "tests/Platform/X11/XServerFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QFile>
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

    // Workspaces "1", kept by a window on it, and `shown`.
    void showWorkspaces(const QString& shown)
    {
        auto helper = Child::spawn({QStringLiteral(LUMIVAST_X11_HELPER), QString::fromLatin1(server->display()), QStringLiteral("Kept")});
        ASSERT_TRUE(helper);
        helpers.push_back(std::move(*helper));
        ASSERT_TRUE(client->waitUntil([&] { return client->rootCardinal("_NET_CLIENT_LIST").has_value(); }));
        ASSERT_TRUE(workspace(shown));
        ASSERT_TRUE(settle([&] { return names() == QStringList({QStringLiteral("1"), shown}); }));
    }
    void showTwoWorkspaces() { showWorkspaces(QStringLiteral("2")); }
    // The program's watcher, and its store taking what the platform carries over, as the program wires them;
    // waits until the watcher has `expected` (by default "1" and "2").
    void startProgram(SpaceStore& store, QStringList expected = {})
    {
        if (expected.isEmpty())
            expected = {x11::ownNameIdentifier(0, QStringLiteral("1")), x11::ownNameIdentifier(0, QStringLiteral("2"))};
        Platform::current().desktopNames().onKnownByName = [&store](const std::map<std::uint64_t, QString>& ids) {
            return store.carry(ids);
        };
        watcher = std::make_unique<SpaceWatcher>(scheduler);
        watcher->start();
        EXPECT_TRUE(settle([&] { return ids() == expected; })) << ids().join(' ').toStdString();
    }

    std::unique_ptr<SpaceWatcher> watcher;
    std::vector<Child> helpers;
};

// i3 is known by its check window to name its workspaces itself: from the first look each is known by i3's name,
// so a name given before any workspace changed survives i3 dropping that workspace and making it again, and the
// next X session. What the program kept by place before it knew (an earlier version's) goes to i3's name for
// the workspace at that place, once: a name taken back there does not come back in the next session, which
// only the program's file can tell. Not one name is written into i3's list.
TEST_F(I3Test, NamesGivenBeforeAnyChangeSurviveWorkspacesComingAndGoingAndTheNextSession)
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
    {
        SpaceStore store(scheduler, file);
        store.setName(QStringLiteral("Home"), QStringLiteral("managed-1"));
        startProgram(store);
        Platform::current().desktopNames().setStoredNames({{x11::managedNumber(0, 1), QStringLiteral("Mail")}});
        ASSERT_TRUE(settle([&] { return store.meta(one).name == QStringLiteral("Home"); }));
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
        // The user takes back the name that went over, and the picture.
        store.setName(std::nullopt, one);
        ASSERT_TRUE(QFile::remove(named));
        watcher.reset();
    }

    // The next X session, with i3 again, and the program started again.
    helpers.clear();
    startNextXSession({QStringLiteral("1024x768x24")});
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(client->rootCardinal(x11::kOwnNamesMark));
    QString problem;
    windowManager = WindowManager::start(server->display(), &problem, QStringLiteral("i3"));
    ASSERT_TRUE(windowManager) << problem.toStdString();
    use(server->display());
    showTwoWorkspaces();
    if (HasFatalFailure())
        return;
    SpaceStore store(scheduler, file);
    startProgram(store);
    Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
    // Whatever goes over does so once the handlers run.
    for (int i = 0; i < 4; ++i)
        scheduler.advance(100ms);
    EXPECT_FALSE(store.meta(one).name) << "carried over again: " << store.meta(one).name.value_or(QString()).toStdString();
    EXPECT_FALSE(QFileInfo::exists(named)) << "the picture went over again";
    EXPECT_EQ(store.displayName(watcher->snapshot().allSpaces().at(1)), QStringLiteral("Mail"));
    EXPECT_EQ(names(), QStringList({"1", "2"}));
}

// A workspace whose name is a number N takes what desktop N kept by its place, whatever its place in i3's list:
// an i3 that starts with "1" and "3" gives desktop 3's name to "3", and desktop 2's to "2" once that comes. Each
// goes over once, also when "2" comes again in a later run.
TEST_F(I3Test, ANumberedWorkspaceTakesThatDesktopsRecordsAlsoWhenItComesLater)
{
    showWorkspaces(QStringLiteral("3"));
    if (HasFatalFailure())
        return;
    const auto named = [](const char* name) { return x11::ownNameIdentifier(0, QString::fromLatin1(name)); };
    const QString file = home.path() + QStringLiteral("/spaces.json");
    // An earlier version's picture of desktop 2, by its place.
    const QString placed = x11::X11DesktopPictures::pathFor(0, 1);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(placed).path()));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(placed));
    const auto pictureOf = [](const char* name) { return x11::X11DesktopPictures::pathForName(0, QString::fromLatin1(name)); };
    {
        SpaceStore store(scheduler, file);
        store.setName(QStringLiteral("Home"), QStringLiteral("managed-1"));
        store.setName(QStringLiteral("Mail"), QStringLiteral("managed-2"));
        store.setName(QStringLiteral("Code"), QStringLiteral("managed-3"));
        startProgram(store, {named("1"), named("3")});
        Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
        ASSERT_TRUE(settle([&] { return store.meta(named("3")).name.has_value(); }));
        EXPECT_EQ(store.meta(named("1")).name, QStringLiteral("Home"));
        EXPECT_EQ(store.meta(named("3")).name, QStringLiteral("Code"));
        EXPECT_FALSE(store.meta(named("2")).name);
        EXPECT_FALSE(QFileInfo::exists(pictureOf("3"))) << "desktop 2's picture went to \"3\"";

        ASSERT_TRUE(workspace(QStringLiteral("2")));
        ASSERT_TRUE(settle([&] { return ids().contains(named("2")); })) << ids().join(' ').toStdString();
        // As the program hands its names over again at each change of its desktops.
        Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
        EXPECT_TRUE(settle([&] { return store.meta(named("2")).name == QStringLiteral("Mail"); }));
        EXPECT_TRUE(QFileInfo::exists(pictureOf("2")));
        // The user takes back the name that went over, and the picture.
        store.setName(std::nullopt, named("2"));
        ASSERT_TRUE(QFile::remove(pictureOf("2")));
        watcher.reset();
    }

    // The program started again: "2" keeps what the user made of it.
    use(server->display());
    SpaceStore store(scheduler, file);
    startProgram(store, {named("1"), named("2")});
    Platform::current().desktopNames().setStoredNames(store.desktopNamesByManagedNumber(watcher->snapshot()));
    for (int i = 0; i < 4; ++i)
        scheduler.advance(100ms);
    EXPECT_FALSE(store.meta(named("2")).name) << "carried over again";
    EXPECT_FALSE(QFileInfo::exists(pictureOf("2"))) << "the picture went over again";
    EXPECT_EQ(store.meta(named("3")).name, QStringLiteral("Code"));
}

// The real program killed the moment it notes that what desktop 1 kept by its place went over to i3's "1": by
// then that is on disk. It was noted first and saved 0.3 s later, and a kill in between lost it for good.
TEST_F(I3Test, WhatGoesOverToTheNamesIsSavedBeforeItIsNoted)
{
    if (!windowManager)
        return;
    const QString runHome = home.path() + QStringLiteral("/run");
    const QProcessEnvironment environment = programEnvironment(runHome, server->display());
    const QString data = runHome + QStringLiteral("/data/Lumivast");
    {
        // An earlier version's record of desktop 1, by its place.
        SpaceStore earlier(scheduler, data + QStringLiteral("/spaces.json"));
        earlier.setName(QStringLiteral("Home"), QStringLiteral("managed-1"));
        ASSERT_TRUE(earlier.saveNow());
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    test::endsWithTests(program);
    program.start(test::programExecutable(), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    const QString noted = data + QStringLiteral("/window-managers.json");
    const auto isNoted = [&] {
        QFile file(noted);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"i3\"");
    };
    const QDeadlineTimer deadline(30s);
    while (!isNoted() && !deadline.hasExpired() && program.state() == QProcess::Running)
        std::this_thread::sleep_for(2ms); // a real process's file: no event tells of it
    program.kill();
    program.waitForFinished(10000);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    ASSERT_TRUE(isNoted()) << "never noted: " << err.toStdString();
    SpaceStore after(scheduler, data + QStringLiteral("/spaces.json"));
    EXPECT_EQ(after.meta(x11::ownNameIdentifier(0, QStringLiteral("1"))).name, QStringLiteral("Home")) << err.toStdString();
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
