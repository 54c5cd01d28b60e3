#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumivast {

// The bus names of the running program's intents (BusService serves them).
inline constexpr char kBusServiceName[] = "org.lumivast.Lumivast";
inline constexpr char kBusObjectPath[] = "/org/lumivast/Lumivast";
inline constexpr char kBusIntentsInterface[] = "org.lumivast.Lumivast.Intents";

// One subcommand: its word, the argument it takes (none: nullptr), the
// intent it calls and the intent's title. In the order of Subcommand::Kind.
struct SubcommandForm {
    const char* word;
    const char* argument;
    const char* method;
    const char* title;
};
inline constexpr SubcommandForm kSubcommandForms[] = {
    {"switch-space", "SPACE", "SwitchSpace", "Switch to Space"},
    {"last-space", nullptr, "LastSpace", "Go Back to Last Space"},
    {"move-window", "SPACE", "MoveWindow", "Move Front Window to Space"},
    {"switch-profile", "PROFILE", "SwitchProfile", "Switch Lumivast Profile"},
    {"current-space", nullptr, "CurrentSpace", "Get Current Space Name"},
};

// The subcommand `word` names; nullptr for none.
const SubcommandForm* subcommandForm(std::string_view word);

inline constexpr std::chrono::milliseconds kIntentAnswerTimeout = std::chrono::seconds(25);

struct IntentIO {
    std::function<void(const std::string&)> out; // a line, without its line end
    std::function<void(const std::string&)> err;
    // Standard output and error.
    static IntentIO standardStreams();
};

// What a subcommand prints for an intent's outcome, and its exit code: the
// failure's message on the error output (1), or current-space's name (0).
int reportOutcome(const SubcommandForm& form, const std::optional<std::string>& failure, const std::string& value,
                  const IntentIO& io);

// Why a subcommand got no answer within `timeout`.
std::string unansweredMessage(std::chrono::milliseconds timeout);

// Calls the form's intent (with `argument` when the form takes one, UTF-8)
// on the session bus, or the bus at `busAddress`, and waits up to `timeout`
// for the answer: 0 when answered (current-space prints the name), 1 when
// there is no bus, no program to answer, no answer in time, or the answer is
// an error; the reason goes to `io.err`. The bus starts the program when its
// service file says how and none runs. Plain libdbus, in a module of its own
// (lumivast-bus.so) that the executable loads only when no running program
// took the call on its socket (HandOver).
int callIntent(const SubcommandForm& form, const std::string& argument, const IntentIO& io,
               std::chrono::milliseconds timeout = kIntentAnswerTimeout, const std::string& busAddress = {});

} // namespace lumivast
