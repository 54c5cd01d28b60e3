#include "App/Front/LaunchRoad.h"

#include "App/Front/HandOver.h"
#include "Foundation/PlainText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace lumivast {

namespace {

using Arguments = std::vector<std::string_view>;

bool has(const Arguments& arguments, std::string_view word)
{
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// Qt's own options, which the program passes on to Qt; with one dash or two.
struct QtOption {
    std::string_view name;
    bool takesValue; // the next argument
};
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"title", true}, {"name", true}, {"style", true},
    {"stylesheet", true}, {"reverse", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
    {"widgetcount", false}, {"testability", false}, {"qmljsdebugger", false},
};

const QtOption* qtOption(std::string_view argument)
{
    std::string_view name = argument.substr(argument.starts_with("--") ? 2 : 1);
    const std::size_t equals = name.find('=');
    const bool valueGiven = equals != std::string_view::npos;
    name = name.substr(0, equals);
    for (const QtOption& option : kQtOptions) {
        if (name == option.name)
            return valueGiven && option.takesValue ? nullptr : &option;
    }
    return nullptr;
}

// Why the program starts nothing with these arguments: a mistyped command (a
// first word that is no option, URL, subcommand or "classic") or an option it
// does not take, its own or Qt's. Nothing when they are fine.
std::optional<std::string> refusal(const Arguments& arguments)
{
    if (!arguments.empty()) {
        const std::string_view first = arguments.front();
        // An empty argument is what a launcher's field code may leave behind.
        if (!first.empty() && !first.starts_with('-') && !isURL(first) && first != "classic")
            return "unknown command '" + printableText(first) + "'";
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        if (argument == "--settings") {
            ++i; // whatever follows is the tab's word, judged (and ignored when it names none) by the program
            continue;
        }
        if (argument == "--switch") {
            // A negative desktop is the switch's to refuse, not an option.
            if (i + 1 < arguments.size() && wholeNumber(arguments[i + 1]))
                ++i;
            continue;
        }
        if (!argument.starts_with('-') || argument == "-")
            continue;
        // "--demo=1" does not turn the sample Spaces on, and starts the program like any launch.
        if (argument == "--probe" || argument == "--capture" || argument == "--demo" || argument.starts_with("--demo=")
            || argument == "--version" || argument == "--help" || argument == "-h")
            continue;
        if (const QtOption* option = qtOption(argument)) {
            if (option->takesValue)
                ++i;
            continue;
        }
        return "unknown option '" + printableText(argument) + "'";
    }
    return std::nullopt;
}

struct UsageRow {
    std::string call;
    std::string title;
};

std::string usageText(std::vector<UsageRow> more, const std::vector<std::string>& notes)
{
    std::vector<UsageRow> rows;
    for (const SubcommandForm& form : kSubcommandForms)
        rows.push_back({std::string("lumivast ") + form.word + (form.argument ? std::string(" ") + form.argument : ""),
                        form.title});
    rows.insert(rows.end(), more.begin(), more.end());
    std::size_t width = 31;
    for (const UsageRow& row : rows)
        width = std::max(width, row.call.size());
    std::string text;
    for (const UsageRow& row : rows) {
        text += text.empty() ? "usage: " : "\n       ";
        text += row.call + std::string(width + 2 - row.call.size(), ' ') + row.title;
    }
    text += "\nSPACE: Desktop number or Space name";
    for (const std::string& note : notes)
        text += "\n" + note;
    return text;
}

} // namespace

bool isURL(std::string_view argument)
{
    if (argument.empty() || !std::isalpha(static_cast<unsigned char>(argument[0])))
        return false;
    for (const char c : argument.substr(1)) {
        if (c == ':')
            return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '.' && c != '-')
            return false;
    }
    return false;
}

std::optional<std::int64_t> wholeNumber(std::string_view text)
{
    std::string_view digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // from_chars takes a minus sign but no plus.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string subcommandUsage()
{
    return usageText({}, {});
}

std::string programUsage()
{
    return usageText(
        {
            {"lumivast [URL ...] [--settings TAB] [--demo]", "Start Lumivast, or hand the URLs to the one running"},
            {"lumivast --probe", "List the displays and Spaces the program sees"},
            {"lumivast --switch N [classic]", "Switch to Desktop N and check that it took"},
            {"lumivast --capture", "Take a preview of each Space shown and report it"},
            {"lumivast --version", "Print the version"},
            {"lumivast --help", "Print this text"},
        },
        {
            "URL: a lumivast:// command, such as lumivast://switch/2",
            "TAB: the Settings tab to open: general, spaces, windows, profiles, shortcuts, appearance, "
            "overview, stats (Time), setup or backup",
            "--demo: sample Spaces in place of the real ones",
        });
}

LaunchRoad chooseLaunchRoad(const Arguments& arguments)
{
    LaunchRoad road;
    using Kind = LaunchRoad::Kind;
    // A subcommand is known by its first word; the rest of the line is its own.
    if (const SubcommandForm* form = arguments.empty() ? nullptr : subcommandForm(arguments.front())) {
        if (arguments.size() != (form->argument ? 2u : 1u)) {
            road.kind = Kind::refusal;
            road.text = subcommandUsage();
            return road;
        }
        road.kind = Kind::subcommand;
        road.form = form;
        road.argument = form->argument ? std::string(arguments[1]) : std::string();
        // The running program takes no longer message on its socket, and the bus would be asked in its
        // place as though none ran: such an argument is the caller's to shorten.
        if (HandOver::encode({false, {}, {}, form->method, road.argument}).size() - 1 > HandOver::maxMessageBytes) {
            road.kind = Kind::refusal;
            road.text = "lumivast: the " + std::string(form->argument) + " is too long: at most "
                + std::to_string(HandOver::maxMessageBytes / 1024) + " KB";
        }
        return road;
    }
    if (has(arguments, "--help") || has(arguments, "-h")) {
        road.kind = Kind::usage;
        road.text = programUsage();
        return road;
    }
    if (has(arguments, "--version")) {
        road.kind = Kind::version;
        return road;
    }
    // A mistyped subcommand or option must not start the program, or hand it a reopen, in silence.
    if (const std::optional<std::string> why = refusal(arguments)) {
        road.kind = Kind::refusal;
        road.text = "lumivast: " + *why + "\n" + programUsage();
        return road;
    }
    // The first matching test wins: --probe, then --switch with a whole number, then --capture.
    road.classic = has(arguments, "classic");
    if (has(arguments, "--probe")) {
        road.kind = Kind::diagnostic;
        road.probe = true;
        return road;
    }
    if (const auto at = std::find(arguments.begin(), arguments.end(), "--switch"); at != arguments.end() && at + 1 != arguments.end()) {
        if (const std::optional<std::int64_t> desktop = wholeNumber(at[1])) {
            road.kind = Kind::diagnostic;
            road.desktop = *desktop;
            return road;
        }
    }
    if (has(arguments, "--capture")) {
        road.kind = Kind::capture;
        return road;
    }
    bool settingsSeen = false; // only the first "--settings" counts
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--settings") {
            if (i + 1 < arguments.size() && !std::exchange(settingsSeen, true))
                road.settingsTab = withReplacements(arguments[i + 1]);
            ++i;
            continue;
        }
        if (!arguments[i].starts_with('-') && isURL(arguments[i]))
            road.urls.push_back(withReplacements(arguments[i]));
    }
    return road;
}

} // namespace lumivast
