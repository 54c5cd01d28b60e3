#include "App/Front/HandOver.h"
#include "App/Front/LaunchRoad.h"
#include "Core/Settings/SettingsTab.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lumivast;

namespace {

using Kind = LaunchRoad::Kind;

std::string joined(const std::vector<std::string_view>& arguments)
{
    std::string line;
    for (const std::string_view argument : arguments)
        line += (line.empty() ? "" : " ") + std::string(argument);
    return line;
}

TEST(LaunchRoad, EachRunTakesTheRoadItsArgumentsName)
{
    const struct {
        std::vector<std::string_view> arguments;
        Kind kind;
        std::vector<std::string> urls = {};
        std::string settingsTab = {};
    } rows[] = {
        {{}, Kind::launch},
        {{""}, Kind::launch}, // an empty field code
        {{"classic"}, Kind::launch},
        {{"lumivast://switch/2", "--demo", "lumivast:next", "notes.txt"}, Kind::launch, {"lumivast://switch/2", "lumivast:next"}},
        {{"--settings", "general", "LUMIVAST://overview"}, Kind::launch, {"LUMIVAST://overview"}, "general"},
        {{"--settings", "lumivast://x"}, Kind::launch, {}, "lumivast://x"}, // the word, not a URL
        {{"lumivast://next", "--settings", "stats", "--settings", "backup"}, Kind::launch, {"lumivast://next"}, "stats"},
        // Words that name no tab, or none, and --demo=1 start the program, which ignores them.
        {{"--settings"}, Kind::launch},
        {{"--settings", "Stats"}, Kind::launch, {}, "Stats"},
        {{"--settings", "time"}, Kind::launch, {}, "time"},
        {{"--demo=1"}, Kind::launch},
        {{"lumivast://rename/2?name=\xff"}, Kind::launch, {"lumivast://rename/2?name=\xef\xbf\xbd"}},
        {{"-platform", "offscreen", "--style", "Fusion", "-reverse", "-qmljsdebugger=port:1234"}, Kind::launch},
        {{"-"}, Kind::launch},
        // Subcommands: the first word only, the rest of the line their own.
        {{"switch-space", "3"}, Kind::subcommand},
        {{"switch-space", "--probe"}, Kind::subcommand},
        {{"current-space"}, Kind::subcommand},
        {{"--settings", "current-space"}, Kind::launch, {}, "current-space"},
        {{"switch-space"}, Kind::refusal},
        {{"switch-space", "Mail", "Box"}, Kind::refusal},
        {{"current-space", ""}, Kind::refusal},
        {{"switch-space", "--help"}, Kind::subcommand},
        // Help, then the version, then what is refused.
        {{"--help"}, Kind::usage},
        {{"lumivast://next", "-h"}, Kind::usage},
        {{"--bogus", "--help"}, Kind::usage},
        {{"--version"}, Kind::version},
        {{"lumivast://next", "--version"}, Kind::version},
        {{"swich-space", "--version"}, Kind::version},
        {{"--version", "-h"}, Kind::usage},
        {{"help"}, Kind::refusal},
        {{"3"}, Kind::refusal},
        {{"lumivast ://next"}, Kind::refusal},
        {{"--bogus"}, Kind::refusal},
        {{"--probe", "--verbose"}, Kind::refusal},
        {{"-platform=offscreen"}, Kind::refusal},
        // The diagnostics and the capture: --probe wins, then --switch with a number, then --capture.
        {{"--probe"}, Kind::diagnostic},
        {{"--switch", "3", "--probe"}, Kind::diagnostic},
        {{"--capture", "--switch", "3"}, Kind::diagnostic},
        {{"--switch", "--capture"}, Kind::capture},
        {{"--switch", "x", "--capture"}, Kind::capture},
        {{"--capture"}, Kind::capture},
        {{"--Capture"}, Kind::refusal},
        {{"--switch"}, Kind::launch},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(joined(row.arguments));
        const LaunchRoad road = chooseLaunchRoad(row.arguments);
        EXPECT_EQ(road.kind, row.kind);
        EXPECT_EQ(road.urls, row.urls);
        EXPECT_EQ(road.settingsTab, row.settingsTab);
    }
}

TEST(LaunchRoad, WhatEachRoadIsHanded)
{
    const LaunchRoad subcommand = chooseLaunchRoad({"switch-profile", " Work "});
    ASSERT_NE(subcommand.form, nullptr);
    EXPECT_STREQ(subcommand.form->method, "SwitchProfile");
    EXPECT_EQ(subcommand.argument, " Work "); // verbatim
    EXPECT_EQ(chooseLaunchRoad({"last-space"}).argument, "");

    const struct {
        std::vector<std::string_view> arguments;
        bool probe;
        std::int64_t desktop;
        bool classic;
    } diagnostics[] = {
        {{"--probe", "--switch", "3"}, true, 0, false},
        {{"--switch", "3"}, false, 3, false},
        {{"classic", "--switch", "-4"}, false, -4, true},
        {{"--switch", "2", "--switch", "5"}, false, 2, false},
    };
    for (const auto& row : diagnostics) {
        SCOPED_TRACE(joined(row.arguments));
        const LaunchRoad road = chooseLaunchRoad(row.arguments);
        EXPECT_EQ(road.kind, Kind::diagnostic);
        EXPECT_EQ(road.probe, row.probe);
        EXPECT_EQ(road.desktop, row.desktop);
        EXPECT_EQ(road.classic, row.classic);
    }

    // A refusal says what it refuses, shown so that it can neither act on the terminal nor hide.
    const struct {
        std::vector<std::string_view> arguments;
        std::string why;
    } refusals[] = {
        {{"swich-space", "2"}, "unknown command 'swich-space'"},
        {{"lumivast://next", "-x"}, "unknown option '-x'"},
        {{"--bo\x1bgus"}, "unknown option '--bo\\x1bgus'"},
        {{"sw\x1b[2Jitch\xe2\x80\xae"}, "unknown command 'sw\\x1b[2Jitch\\u202e'"},
    };
    for (const auto& row : refusals)
        EXPECT_EQ(chooseLaunchRoad(row.arguments).text, "lumivast: " + row.why + "\n" + programUsage());
    EXPECT_EQ(chooseLaunchRoad({"switch-space", "Mail", "Box"}).text, subcommandUsage());
    EXPECT_EQ(chooseLaunchRoad({"-h"}).text, programUsage());
}

// The running program takes a message of up to 64 KB on its socket; a longer argument is said to be
// too long, rather than handed to the bus as though no program ran.
TEST(LaunchRoad, AnArgumentTooLongToHandOverIsRefused)
{
    constexpr std::size_t kLimit = 64 * 1024;
    // What the message holds besides the argument.
    const std::size_t around = HandOver::encode({false, {}, {}, "SwitchSpace", "x"}).size() - 1 - 1;
    const struct {
        const char* what;
        std::string argument;
        Kind kind;
    } rows[] = {
        {"at the limit", std::string(kLimit - around, 'a'), Kind::subcommand},
        {"a byte more", std::string(kLimit - around + 1, 'a'), Kind::refusal},
        {"far more", std::string(100'000, 'a'), Kind::refusal},
        {"short, but longer once escaped", std::string(kLimit / 2, '"'), Kind::refusal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const LaunchRoad road = chooseLaunchRoad({"switch-space", row.argument});
        EXPECT_EQ(road.kind, row.kind);
        EXPECT_EQ(road.text, row.kind == Kind::refusal ? "lumivast: the SPACE is too long: at most 64 KB" : "");
    }
    EXPECT_EQ(chooseLaunchRoad({"switch-profile", std::string(kLimit, 'a')}).text,
              "lumivast: the PROFILE is too long: at most 64 KB");
}

TEST(LaunchRoad, WholeNumbersAndURLs)
{
    const std::pair<std::string_view, std::optional<std::int64_t>> numbers[] = {
        {"3", 3}, {"+3", 3}, {"-2", -2}, {"007", 7}, {"0", 0},
        {"9223372036854775807", 9223372036854775807LL}, {"-9223372036854775808", -9223372036854775807LL - 1},
        {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"3a", std::nullopt}, {" 3", std::nullopt}, {"3.0", std::nullopt}, {"+-3", std::nullopt}, {"-+3", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three
    };
    for (const auto& [text, expected] : numbers)
        EXPECT_EQ(wholeNumber(text), expected) << text;
    for (const std::string_view url : {"lumivast://switch/2", "lumivast:next", "LUMIVAST://x", "a+b.c-d:"})
        EXPECT_TRUE(isURL(url)) << url;
    for (const std::string_view word : {"", "notes.txt", "3lumivast://", "lumivast ://next", "-x:", ":x", "lumivast"})
        EXPECT_FALSE(isURL(word)) << word;
}

TEST(LaunchRoad, UsageNamesTheSubcommandsTheOptionsAndEveryTab)
{
    const QString usage = QString::fromStdString(programUsage());
    EXPECT_TRUE(usage.startsWith(QStringLiteral("usage: lumivast switch-space SPACE ")));
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString& line : QString::fromStdString(subcommandUsage()).split(QLatin1Char('\n'))) {
        for (const QString& part : line.mid(7).split(gap))
            EXPECT_TRUE(usage.contains(part)) << part.toStdString();
    }
    for (const char* part : {"lumivast switch-space SPACE", "Switch to Space", "lumivast last-space", "Go Back to Last Space",
                             "lumivast move-window SPACE", "Move Front Window to Space", "lumivast switch-profile PROFILE",
                             "Switch Lumivast Profile", "lumivast current-space", "Get Current Space Name", "[URL ...]",
                             "--settings TAB", "--demo", "--probe", "--switch N [classic]", "--capture", "--version",
                             "--help", "SPACE: Desktop number or Space name"})
        EXPECT_TRUE(usage.contains(QLatin1String(part))) << part;
    const QString tabs = usage.section(QStringLiteral("TAB: "), 1).section(QLatin1Char('\n'), 0, 0);
    for (const SettingsTab tab : allSettingsTabs())
        EXPECT_TRUE(tabs.contains(rawValue(tab))) << rawValue(tab).toStdString();
    // The titles line up in one column, past the longest call.
    static const QRegularExpression call(QStringLiteral("^(?:usage: | {7})lumivast.*?\\s{2,}(?=\\S)"));
    const qsizetype column = usage.indexOf(QStringLiteral("Switch to Space"));
    int calls = 0;
    for (const QString& line : usage.split(QLatin1Char('\n'))) {
        if (const QRegularExpressionMatch match = call.match(line); match.hasMatch()) {
            EXPECT_EQ(match.capturedEnd(), column) << line.toStdString();
            ++calls;
        }
    }
    EXPECT_EQ(calls, 11);
}

} // namespace
