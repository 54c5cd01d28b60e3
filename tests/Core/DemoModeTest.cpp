#include "Core/Demo/DemoMode.h"
#include "Core/Settings/Settings.h"
#include "tests/support/OtherSystemParts.h"
#include "tests/support/SimWorldTest.h"
#include "tests/support/TestEnv.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace lumivast;

namespace {

class DemoModeTest : public test::TempHomeTest {
protected:
    void SetUp() override { DemoMode::resetForTesting(); }
    void TearDown() override
    {
        DemoMode::resetForTesting();
        DemoMode::setLaunchArgumentsProvider(nullptr);
    }
    static Space desktop(std::optional<int> number)
    {
        return Space{"X", 1, "Main", number, 0, false, std::nullopt, false};
    }
};

} // namespace

TEST_F(DemoModeTest, OnFromTheSettingOrTheExactLaunchArgument)
{
    struct Case {
        bool setting;
        QStringList arguments;
        bool on;
    };
    const std::vector<Case> cases{
        {false, {"lumivast"}, false},
        {true, {"lumivast"}, true},
        {false, {"lumivast", "--demo"}, true},
        {false, {"lumivast", "--demo=1"}, false},
        {false, {"lumivast", "--DEMO"}, false},
    };
    for (const Case& c : cases) {
        DemoMode::resetForTesting();
        Settings::defaults().set(Settings::Key::demoMode, c.setting);
        DemoMode::setLaunchArgumentsProvider([args = c.arguments] { return args; });
        EXPECT_EQ(DemoMode::isOn(), c.on) << c.arguments.join(' ').toStdString();
    }
}

TEST_F(DemoModeTest, FixedAtFirstUse)
{
    EXPECT_FALSE(DemoMode::isOn());
    Settings::defaults().set(Settings::Key::demoMode, true);
    EXPECT_FALSE(DemoMode::isOn());
}

TEST_F(DemoModeTest, SamplesCycleOverNumberedDesktops)
{
    ASSERT_EQ(DemoMode::samples().size(), 8u);
    EXPECT_EQ(DemoMode::sample(desktop(1)), nullptr); // off

    DemoMode::resetForTesting();
    Settings::defaults().set(Settings::Key::demoMode, true);
    const auto& s = DemoMode::samples();
    for (const auto& [number, index] : std::vector<std::pair<int, int>>{{1, 0}, {8, 7}, {9, 0}, {16, 7}, {17, 0}})
        EXPECT_EQ(DemoMode::sample(desktop(number)), &s[index]) << number;
    EXPECT_EQ(DemoMode::sample(desktop(std::nullopt)), nullptr);
    EXPECT_EQ(DemoMode::sample(desktop(0)), nullptr);
    Space full = desktop(std::nullopt);
    full.isFullscreen = true;
    EXPECT_EQ(DemoMode::sample(full), nullptr);

    EXPECT_EQ(s[0].name, "Mail & Calendar");
    EXPECT_EQ(s[0].colorHex, "#5B8DEF");
    EXPECT_EQ(s[1].name, QString::fromUtf8("Lumivast \u00B7 Xcode"));
    EXPECT_TRUE(s[2].name.startsWith("Client: "));
    EXPECT_EQ(s[2].symbol, "briefcase");
    EXPECT_EQ(s[6].symbol, "books.vertical");
    EXPECT_EQ(s[7].symbol, "bubble.left.and.bubble.right");
    EXPECT_EQ(s[7].colorHex, "#8B7CFF");
}

namespace {

class DemoSamplesPerSystem : public test::SimWorldTest {};

} // namespace

// The simulated first system keeps its apps; elsewhere the samples name programs that system has.
TEST_F(DemoSamplesPerSystem, NameTheProgramsOfTheSystemTheyRunOn)
{
    const QRegularExpression firstSystemApps(QStringLiteral("Xcode|Safari|Pages|Figma|Preview|Messages|FaceTime|com\\.apple|"
                                                            "\\bMail\\b(?! &)|Reminders|\\bNotes\\b|\\bMusic\\b(?!$)|zsh"));
    const auto texts = [] {
        QStringList all;
        for (const DemoMode::Sample& sample : DemoMode::samples()) {
            all << sample.name << sample.bundleIDs;
            for (const DemoMode::SampleWindow& window : sample.windows)
                all << window.title << window.app;
        }
        return all;
    };
    const QStringList first = texts();
    EXPECT_TRUE(first.contains("Safari") && first.contains("Xcode") && first.contains("Pages"));
    world->systemParts = std::make_shared<test::OtherSystemParts>();
    const QStringList other = texts();
    ASSERT_EQ(DemoMode::samples().size(), 8u);
    for (const QString& text : other)
        EXPECT_FALSE(firstSystemApps.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(other.contains("firefox-esr") && other.contains("Thunderbird"));
    // The same Spaces otherwise: the tour's search for "north" still finds the client.
    EXPECT_EQ(DemoMode::samples()[2].name, "Client: Northbrook Studio");
    EXPECT_TRUE(DemoMode::samples()[2].windows[0].title.startsWith("northbrook"));
}
