#pragma once

#include "App/Front/IntentCall.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivast {

// What one run of `lumivast` is, decided once from its arguments (without
// the program name) before anything loads: the executable's front takes
// the road, and the module it loads, if any, is handed the decision. Plain
// C++, so that the roads bound to keys load no Qt.
struct LaunchRoad {
    enum class Kind {
        launch,     // hands its URLs (or a reopen) to the running instance, or becomes it: the program
        subcommand, // one intent of the running program, on its socket or the session bus
        version,    // prints the version
        usage,      // --help: prints the usage
        refusal,    // a mistyped command or option: says why, with the usage, and starts nothing (exit 2);
                    // a subcommand's argument too long to hand over: says so
        diagnostic, // --probe or --switch N, on a copy of the desktop of its own
        capture,    // --capture: previews of the Spaces shown, on a copy of the desktop of its own
    };
    Kind kind = Kind::launch;

    // launch: the arguments that are URLs, in order and in UTF-8 (ill-formed bytes read as U+FFFD),
    // and the word after the first "--settings" (empty: none), whether it names a tab or not:
    // the program judges it and ignores a word that names none.
    std::vector<std::string> urls;
    std::string settingsTab;
    // subcommand: its form and its argument, as given.
    const SubcommandForm* form = nullptr;
    std::string argument;
    // diagnostic: --probe, or the desktop after --switch; "classic" anywhere among the arguments.
    bool probe = false;
    std::int64_t desktop = 0;
    bool classic = false;
    // usage and refusal: what is printed (usage on the output, a refusal on the error output).
    std::string text;
};

LaunchRoad chooseLaunchRoad(const std::vector<std::string_view>& arguments);

// A scheme and a colon: what the program takes for a URL among its arguments.
bool isURL(std::string_view argument);

// An optional sign and one or more ASCII digits, nothing else, within the 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// What `lumivast --help` prints, and the subcommands' part of it alone (a
// subcommand whose arguments do not fit prints that).
std::string programUsage();
std::string subcommandUsage();

} // namespace lumivast
