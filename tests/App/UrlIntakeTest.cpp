#include "App/EntryMode.h"
#include "App/Subcommand.h"
#include "App/UrlIntake.h"
#include "Core/Settings/SettingsTab.h"
#include "tests/support/RecordingFront.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace lumivast;

namespace {

TEST(UrlIntake, CommandsGoToPerformAndAnythingElseIsReportedOrDropped)
{
    struct Case {
        const char* text;
        std::optional<SpaceCommand> performed;
        const char* toast; // nullptr: nothing shown
    };
    const Case cases[] = {
        {"lumivast://switch/3", SpaceCommand::switchTo(SpaceCommand::SpaceRef::number(3)), nullptr},
        {"LUMIVAST://Switch/3", SpaceCommand::switchTo(SpaceCommand::SpaceRef::number(3)), nullptr},
        {"lumivast://frobnicate", std::nullopt, "Lumivast does not understand frobnicate"},
        {"lumivast://Frobnicate", std::nullopt, "Lumivast does not understand Frobnicate"},
        {"https://Example.org/switch/3", std::nullopt, "Lumivast does not understand Example.org"},
        {"lumivast://swi\u00dftch/3", std::nullopt, "Lumivast does not understand swi\u00dftch"},
        {"lumivast://\u2603/3", std::nullopt, "Lumivast does not understand \u2603"},
        {"lumivast:switch", std::nullopt, "Lumivast does not understand lumivast:switch"},
        // Texts in this scheme that the strict parser rejects are answered too, whole: no part of them
        // says what is wrong. Control characters show escaped.
        {"lumivast://switch/a b", std::nullopt, "Lumivast does not understand lumivast://switch/a b"},
        {"lumivast://sw%69tch/3", std::nullopt, "Lumivast does not understand lumivast://sw%69tch/3"},
        {"lumivast://a.b..c", std::nullopt, "Lumivast does not understand lumivast://a.b..c"},
        {"LUMIVAST:sw itch", std::nullopt, "Lumivast does not understand LUMIVAST:sw itch"},
        {"lumivast://switch/2\x1b[2J\n", std::nullopt, "Lumivast does not understand lumivast://switch/2\\x1b[2J\\n"},
        {"lumivast://ren\u202eame/1", std::nullopt, "Lumivast does not understand lumivast://ren\\u202eame/1"},
        {"not a URL", std::nullopt, nullptr},
        {"https://a..b/c", std::nullopt, nullptr},
        {"", std::nullopt, nullptr},
    };
    const std::string longWord(64, 'w');
    const std::string longURL = "lumivast://" + longWord + "/3";
    const std::string longToast = "Lumivast does not understand " + longURL; // a label over 63: no URL
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({longURL.c_str(), std::nullopt, longToast.c_str()});
    for (const Case& c : all) {
        SCOPED_TRACE(c.text);
        test::RecordingFront sink;
        UrlIntake::handle(QString::fromUtf8(c.text), sink);
        if (c.performed) {
            ASSERT_EQ(sink.commands.size(), 1u);
            EXPECT_TRUE(sink.commands.front() == *c.performed);
        } else {
            EXPECT_TRUE(sink.commands.empty());
        }
        EXPECT_EQ(sink.calls, c.toast ? QStringList{QStringLiteral("reportError ") + QString::fromUtf8(c.toast)} : QStringList{});
    }
}

TEST(UrlIntake, LaunchArgumentsThatAreURLs)
{
    EXPECT_EQ(launchURLs({"lumivast", "lumivast://switch/2", "--demo", "lumivast:next", "notes.txt"}),
              (QStringList{"lumivast://switch/2", "lumivast:next"}));
    EXPECT_EQ(launchURLs({"lumivast", "--settings", "general", "LUMIVAST://overview"}),
              (QStringList{"LUMIVAST://overview"}));
    EXPECT_EQ(launchURLs({"lumivast://switch/1"}), QStringList{}); // the program itself
    EXPECT_EQ(launchURLs({"lumivast", "--settings"}), QStringList{});

    EXPECT_EQ(launchSettingsTab({"lumivast", "lumivast://next", "--settings", "stats", "--settings", "backup"}), "stats");
    EXPECT_EQ(launchSettingsTab({"lumivast", "--settings", "Time"}), "Time"); // the program judges the word
    EXPECT_EQ(launchSettingsTab({"lumivast", "--settings"}), QString());
    EXPECT_EQ(launchSettingsTab({"lumivast", "settings", "backup"}), QString());
}

TEST(EntryMode, OnlyAFirstWordThatIsNoOptionURLOrSubcommandIsAMistypedCommand)
{
    const struct {
        QStringList arguments;
        std::optional<QString> unknown;
    } rows[] = {
        {{"swich-space", "2"}, "swich-space"},
        {{"switch", "3"}, "switch"},
        {{"3"}, "3"},
        {{"notes.txt"}, "notes.txt"},
        {{"lumivast ://next"}, "lumivast ://next"},
        {{}, std::nullopt},
        {{""}, std::nullopt}, // an empty field code
        {{"switch-space", "2"}, std::nullopt},
        {{"switch-space"}, std::nullopt}, // the subcommand's own usage error
        {{"classic", "--switch", "3"}, std::nullopt},
        {{"lumivast://switch/2", "notes.txt"}, std::nullopt},
        {{"LUMIVAST:next"}, std::nullopt},
        {{"--settings", "backup"}, std::nullopt},
        {{"-platform", "offscreen"}, std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(unknownCommand(row.arguments), row.unknown) << row.arguments.join(' ').toStdString();
    EXPECT_TRUE(wantsHelp({"--help"}));
    EXPECT_TRUE(wantsHelp({"lumivast://next", "-h"}));
    EXPECT_FALSE(wantsHelp({"help"}));
    EXPECT_FALSE(wantsHelp({"--settings", "general"}));
}

TEST(EntryMode, AnOptionOrTabTheProgramDoesNotTakeIsRefused)
{
    const struct {
        QStringList arguments;
        std::optional<QString> refusal;
    } rows[] = {
        {{}, std::nullopt},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"lumivast://next", "-x"}, "unknown option '-x'"},
        {{"--settings", "nosuchtab"}, "no settings tab 'nosuchtab'"},
        {{"--settings", "Time"}, "no settings tab 'Time'"},
        {{"--settings"}, "--settings needs the tab to open"},
        {{"--settings", "stats", "--demo"}, std::nullopt},
        {{"--probe", "--verbose"}, "unknown option '--verbose'"},
        {{"--switch", "-3", "classic"}, std::nullopt}, // the switch says there is no such desktop
        {{"--switch", "--capture"}, std::nullopt},
        {{"--capture"}, std::nullopt},
        {{"--version"}, std::nullopt},
        {{"-h"}, std::nullopt},
        {{"swich-space", "2"}, "unknown command 'swich-space'"},
        // Qt's own options, with their values.
        {{"-platform", "offscreen", "--style", "Fusion", "-reverse", "-qmljsdebugger=port:1234"}, std::nullopt},
        {{"-platform=offscreen"}, "unknown option '-platform=offscreen'"},
        {{"lumivast://switch/2", "notes.txt"}, std::nullopt},
        {{"--bo\x1bgus"}, "unknown option '--bo\\x1bgus'"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(refusedArguments(row.arguments), row.refusal) << row.arguments.join(' ').toStdString();
}

TEST(EntryMode, UsageNamesTheSubcommandsTheOptionsAndEveryTab)
{
    const QString usage = programUsage();
    EXPECT_TRUE(usage.startsWith(QStringLiteral("usage: lumivast switch-space SPACE ")));
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    for (const QString& line : Subcommand::usage().split(QLatin1Char('\n'))) {
        for (const QString& part : line.mid(7).split(gap))
            EXPECT_TRUE(usage.contains(part)) << part.toStdString();
    }
    for (const char* option : {"[URL ...]", "--settings TAB", "--demo", "--probe", "--switch N [classic]", "--capture",
                               "--version", "--help", "SPACE: Desktop number or Space name"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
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
