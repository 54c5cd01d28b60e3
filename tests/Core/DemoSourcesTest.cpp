#include "Core/Demo/DemoMode.h"
#include "Core/Overview/WallpaperLoader.h"
#include "Core/Previews/ThumbnailService.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Core/Spaces/SpaceContents.h"
#include "Core/Spaces/SpaceStore.h"
#include "tests/support/SimWorldTest.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

// Nine desktops; a real window on desktops 1 and 9.
constexpr const char* kNineDesktops = R"({
  "displays": [ { "uuid": "D1", "main": true, "frame": {"x": 0, "y": 0, "w": 1440, "h": 900}, "current": 1,
                  "spaces": [ {"managedID": 1, "uuid": "S1"}, {"managedID": 2, "uuid": "S2"}, {"managedID": 3, "uuid": "S3"},
                              {"managedID": 4, "uuid": "S4"}, {"managedID": 5, "uuid": "S5"}, {"managedID": 6, "uuid": "S6"},
                              {"managedID": 7, "uuid": "S7"}, {"managedID": 8, "uuid": "S8"}, {"managedID": 9, "uuid": "S9"} ] } ],
  "apps": [ {"pid": 401, "bundleID": "org.example.browser", "name": "Browser"} ],
  "windows": [ {"id": 11, "pid": 401, "title": "Real page", "frame": {"x": 0, "y": 0, "w": 800, "h": 600}, "spaces": [1]},
               {"id": 19, "pid": 401, "title": "Ninth", "frame": {"x": 0, "y": 0, "w": 800, "h": 600}, "spaces": [9]} ]
})";

struct Answers {
    QString name;
    std::optional<QString> colorHex;
    QStringList titles;
    QStringList appsOnSpace; // bundle identifiers
    QSize picture;
};

// What the store, the contents and the previews answer for desktop n, demo mode or not:
// every view reads these, so what they answer is what a view shows.
class DemoSourcesTest : public test::SimWorldTest {
protected:
    void SetUp() override
    {
        Settings::registerDefaults();
        DemoMode::resetForTesting();
        install(worldFrom(kNineDesktops));
        // Every sample's apps are installed, so each sample lists all of them.
        for (const DemoMode::Sample& sample : DemoMode::samples()) {
            for (const QString& id : sample.bundleIDs)
                world->installed.push_back({QStringLiteral("/Applications/%1.app").arg(id), id, id});
        }
        // A captured preview of desktop 1, which the demo's drawn picture hides.
        folder = home.path(QStringLiteral("Thumbnails"));
        QDir().mkpath(folder);
        QImage captured(QSize(64, 40), QImage::Format_RGB32);
        captured.fill(Qt::darkCyan);
        ASSERT_TRUE(captured.save(folder + QStringLiteral("/S1.jpg"), "JPEG"));
    }
    void TearDown() override { DemoMode::resetForTesting(); }

    void turnOn()
    {
        Settings::defaults().set(Settings::Key::demoMode, true);
        DemoMode::resetForTesting();
    }

    static Space desktop(int n)
    {
        return Space{QStringLiteral("S%1").arg(n), n, "D1", n, n - 1, false, std::nullopt, n == 1};
    }

    Answers answers(int n)
    {
        SpaceContents contents(scheduler);
        contents.refresh();
        scheduler.advance(150ms);
        contents.waitForReading();
        scheduler.runPending();
        SpaceStore store(scheduler, AppPaths::file(QStringLiteral("spaces.json")));
        store.setColor(QStringLiteral("#123456"), QStringLiteral("S1"));
        const ThumbnailService thumbnails(scheduler, folder);

        const Space space = desktop(n);
        Answers a;
        a.name = store.displayName(space);
        a.colorHex = store.colorHex(space);
        for (const SpaceContents::WindowInfo& window : contents.windows(space))
            a.titles << window.title;
        for (const SpaceContents::AppOnSpace& app : contents.apps(space))
            a.appsOnSpace << app.bundleID.value_or(QString());
        if (const auto picture = thumbnails.picture(space))
            a.picture = picture->size();
        return a;
    }

    QString folder;
};

} // namespace

TEST_F(DemoSourcesTest, DemoModeAnswersTheSamplesForDesktopsOneToNine)
{
    turnOn();
    const auto& samples = DemoMode::samples();
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const DemoMode::Sample& sample = samples[std::size_t((n - 1) % 8)]; // desktop 9 shows the first again
        QStringList titles;
        for (const DemoMode::SampleWindow& window : sample.windows)
            titles << window.title;
        const Answers a = answers(n);
        EXPECT_EQ(a.name, sample.name);
        EXPECT_EQ(a.colorHex, sample.colorHex); // on desktop 1 too, where a colour is stored
        EXPECT_EQ(a.titles, titles);            // not the real windows of desktops 1 and 9
        EXPECT_EQ(a.appsOnSpace, sample.bundleIDs);
        EXPECT_EQ(a.picture, QSize(640, 400)); // drawn, in place of desktop 1's captured preview
    }
}

TEST_F(DemoSourcesTest, DesktopNineSharesTheFirstSamplesPictureButIsNoSampleSpace)
{
    turnOn();
    const ThumbnailService thumbnails(scheduler, folder);
    const SpaceContents contents(scheduler);
    const auto first = thumbnails.picture(desktop(1));
    const auto ninth = thumbnails.picture(desktop(9));
    ASSERT_TRUE(first && ninth);
    EXPECT_EQ(first->image().cacheKey(), ninth->image().cacheKey());
    EXPECT_NE(first->image().cacheKey(), thumbnails.picture(desktop(2))->image().cacheKey());
    for (int n = 1; n <= 9; ++n)
        EXPECT_EQ(contents.isSampleSpace(desktop(n)), n <= 8) << n;
    EXPECT_TRUE(contents.showsSamples());
}

TEST_F(DemoSourcesTest, WithoutDemoModeTheRealWorldAnswers)
{
    const Answers first = answers(1);
    EXPECT_EQ(first.name, "Desktop 1");
    EXPECT_EQ(first.colorHex, "#123456");
    EXPECT_EQ(first.titles, QStringList{"Real page"});
    EXPECT_EQ(first.appsOnSpace, QStringList{"org.example.browser"});
    EXPECT_EQ(first.picture, QSize(64, 40));

    const Answers ninth = answers(9);
    EXPECT_EQ(ninth.name, "Desktop 9");
    EXPECT_EQ(ninth.titles, QStringList{"Ninth"});

    const Answers second = answers(2);
    EXPECT_EQ(second.colorHex, std::nullopt);
    EXPECT_TRUE(second.titles.isEmpty());
    EXPECT_TRUE(second.appsOnSpace.isEmpty());
    EXPECT_FALSE(second.picture.isValid());

    const SpaceContents contents(scheduler);
    EXPECT_FALSE(contents.showsSamples());
    EXPECT_FALSE(contents.isSampleSpace(desktop(1)));
}

TEST_F(DemoSourcesTest, TheOverviewBackdropIsTheDrawnGradientInDemoMode)
{
    const ScreenInfo screen = Platform::current().screens().screens().at(0);
    turnOn();
    const std::optional<QImage> backdrop = WallpaperLoader::image(screen);
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->size(), QSize(1440, 900));
    EXPECT_EQ(backdrop->pixelColor(720, 450), DemoMode::wallpaper(QSize(1440, 900)).pixelColor(720, 450));
}
