#pragma once

#include <QStringList>

#include <optional>

namespace lumivast {

// What the executable does with its arguments, decided before any
// application object exists.
struct EntryMode {
    enum class Kind { probe, switchDesktop, capture, normal };
    Kind kind = Kind::normal;
    qint64 desktop = 0;   // switchDesktop: the number after "--switch"
    bool classic = false; // "classic" anywhere among the arguments
};

// An optional sign and one or more decimal digits, nothing else, within the
// 64-bit range.
std::optional<qint64> parseWholeNumber(const QString& text);

// `arguments` without the program name. The first matching test wins:
// "--probe", then "--switch" followed by a whole number, then "--capture",
// then the normal start.
EntryMode chooseEntryMode(const QStringList& arguments);

// The arguments of a launch that are URLs (they start with a scheme), in
// order. Options and the value after "--settings" are not. `arguments`
// with the program name.
QStringList launchURLs(const QStringList& arguments);

// The word after the first "--settings" of a launch, as given (empty when
// there is none); whether it names a tab is the program's to judge.
// `arguments` with the program name.
QString launchSettingsTab(const QStringList& arguments);

// What `lumivast --help` prints: the subcommands and the program's own ways in.
QString programUsage();

// "--help" or "-h" among `arguments` (without the program name).
bool wantsHelp(const QStringList& arguments);

// The first argument when it is a word the program does not take: no option,
// no URL, no subcommand and not "classic", as a mistyped subcommand is.
// Such a launch starts nothing. `arguments` without the program name.
std::optional<QString> unknownCommand(const QStringList& arguments);

// Why the program refuses to start with these arguments: a mistyped
// subcommand, an option it does not take (its own or Qt's), or "--settings"
// without one of the settings tabs. Nothing when they are fine. `arguments`
// without the program name.
std::optional<QString> refusedArguments(const QStringList& arguments);

} // namespace lumivast
