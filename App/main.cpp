#include "App/HandOver.h"
#include "App/IntentCall.h"
#include "App/LaunchMain.h"
#include "Platform/Defaults/OwnExecutable.h"
#include "Platform/Defaults/OwnFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

// The executable itself loads no Qt. The roads users bind to keys end here,
// without any library beyond the C one: a URL handed to the running
// instance (what the desktop's URL opener runs), a subcommand answered by it
// on the same socket, and --version. Everything else goes to modules beside
// the executable, loaded only when needed: lumivast-bus.so (libdbus: a
// subcommand that no running program took, for which the bus may start one),
// lumivast-launch.so (Qt Core: the usage, arguments to refuse, the
// hand-overs this file leaves to it), lumivast-diagnostics.so
// (--probe and --switch, without widgets) and lumivast-program.so (the
// program proper, with Qt's GUI libraries behind it), loaded only when this
// launch must become the running instance or take a preview (--capture).

namespace {

using Arguments = std::vector<std::string_view>;

bool has(const Arguments& arguments, std::string_view word)
{
    return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
}

// A scheme and a colon: what the program takes for a URL.
bool startsWithScheme(std::string_view argument)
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

// Well-formed UTF-8: the program would read anything else with replacement characters.
bool wellFormedUTF8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // How many continuation bytes the lead byte announces; -1 for a byte that leads nothing.
        const int extra = byte < 0x80             ? 0
                          : (byte & 0xe0) == 0xc0 ? 1
                          : (byte & 0xf0) == 0xe0 ? 2
                          : (byte & 0xf8) == 0xf0 ? 3
                                                  : -1;
        if (extra < 0 || text.size() - i <= std::size_t(extra))
            return false;
        std::uint32_t point = extra == 0 ? byte : byte & (0x3f >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xc0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3f);
        }
        constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (point < kLeast[extra] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// A module beside the executable, never found through the current folder.
void* loadModule(const char* file)
{
    const std::string path = lumivast::besideExecutable(file);
    if (path.empty()) {
        std::fprintf(stderr, "lumivast: cannot find its own executable\n");
        return nullptr;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        std::fprintf(stderr, "lumivast: cannot load the program: %s\n", ::dlerror());
    return handle;
}

// The module's entry, or nothing (said on the error output).
template <typename Entry>
Entry moduleEntry(const char* file, const char* entryName)
{
    void* handle = loadModule(file);
    if (!handle)
        return nullptr;
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, entryName));
    if (!entry)
        std::fprintf(stderr, "lumivast: %s is not the program's module\n", file);
    return entry;
}

int runModule(const char* file, const char* entryName, int argc, char* argv[])
{
    const auto entry = moduleEntry<int (*)(int, char*[])>(file, entryName);
    return entry ? entry(argc, argv) : 1;
}

// `heldLock`: the single-instance lock this launch holds already, for the program to keep (-1: none).
int runProgram(int argc, char* argv[], int heldLock = -1)
{
    const auto entry = moduleEntry<int (*)(int, char*[], int)>("lumivast-program.so", "lumivast_program_main");
    return entry ? entry(argc, argv, heldLock) : 1;
}

// The runtime folder, when it is the user's own: where the running instance listens.
const char* ownRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime || !lumivast::ownFolderProblem(runtime).empty())
        return nullptr;
    return runtime;
}

// `lumivast <subcommand> …` with the arguments its form takes, in UTF-8: a
// client of the running program, on its socket or else on the bus. Nothing
// for any other launch.
std::optional<int> callPlainly(const Arguments& arguments, int argc, char* argv[])
{
    const lumivast::SubcommandForm* form = arguments.empty() ? nullptr : lumivast::subcommandForm(arguments.front());
    if (!form || arguments.size() != (form->argument ? 2u : 1u))
        return std::nullopt;
    const std::string argument(form->argument ? arguments[1] : std::string_view());
    if (!wellFormedUTF8(argument))
        return std::nullopt;
    if (const char* runtime = ownRuntimeFolder()) {
        if (const std::optional<int> answered =
                lumivast::callIntentOverSocket(runtime, *form, argument, lumivast::IntentIO::standardStreams()))
            return answered;
    }
    return runModule("lumivast-bus.so", "lumivast_bus_call_main", argc, argv);
}

// A launch with nothing but URLs, or nothing at all, hands them (or a reopen)
// to the running instance here. Nothing when the launch is not that plain, or
// the runtime folder is not the user's own: the launch module then decides.
std::optional<int> handOverPlainly(const Arguments& arguments, int argc, char* argv[])
{
    std::vector<std::string> urls;
    for (const std::string_view argument : arguments) {
        if (argument.starts_with('-') || !startsWithScheme(argument) || !wellFormedUTF8(argument))
            return std::nullopt;
        urls.emplace_back(argument);
    }
    const char* runtime = ownRuntimeFolder();
    if (!runtime)
        return std::nullopt;
    int heldLock = -1;
    if (const std::optional<int> handedOver = lumivast::handOverLaunch(runtime, urls, {}, &heldLock))
        return handedOver;
    return runProgram(argc, argv, heldLock);
}

} // namespace

int main(int argc, char* argv[])
{
    const Arguments arguments(argv + std::min(argc, 1), argv + argc);
    if (const std::optional<int> called = callPlainly(arguments, argc, argv))
        return *called;
    // No subcommand starts with a dash; --help and a subcommand that does not fit are the launch module's.
    if (!arguments.empty() && arguments.front().starts_with('-') && has(arguments, "--version") && !has(arguments, "--help")
        && !has(arguments, "-h")) {
        std::printf("lumivast %s\n", LUMIVAST_VERSION);
        return 0;
    }
    if (const std::optional<int> handedOver = handOverPlainly(arguments, argc, argv))
        return *handedOver;
    const int code = runModule("lumivast-launch.so", "lumivast_launch_main", argc, argv);
    if (code == LUMIVAST_RUN_DIAGNOSTICS)
        return runModule("lumivast-diagnostics.so", "lumivast_diagnostics_main", argc, argv);
    return code == LUMIVAST_RUN_PROGRAM ? runProgram(argc, argv) : code;
}
