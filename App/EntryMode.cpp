#include "App/EntryMode.h"

#include "App/Subcommand.h"
#include "Core/Settings/SettingsTab.h"
#include "Foundation/Printable.h"

#include <QRegularExpression>

namespace lumivast {

std::optional<qint64> parseWholeNumber(const QString& text)
{
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    if (i == text.size())
        return std::nullopt;
    for (int j = i; j < text.size(); ++j) {
        // Only ASCII digits: QChar::isDigit would let other scripts' digits through.
        if (text[j] < QLatin1Char('0') || text[j] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

EntryMode chooseEntryMode(const QStringList& arguments)
{
    EntryMode mode;
    mode.classic = arguments.contains(QStringLiteral("classic"));
    if (arguments.contains(QStringLiteral("--probe"))) {
        mode.kind = EntryMode::Kind::probe;
        return mode;
    }
    const qsizetype at = arguments.indexOf(QStringLiteral("--switch"));
    if (at >= 0 && at + 1 < arguments.size()) {
        if (const auto number = parseWholeNumber(arguments[at + 1])) {
            mode.kind = EntryMode::Kind::switchDesktop;
            mode.desktop = *number;
            return mode;
        }
    }
    if (arguments.contains(QStringLiteral("--capture")))
        mode.kind = EntryMode::Kind::capture;
    return mode;
}

namespace {

bool startsWithScheme(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(argument).hasMatch();
}

} // namespace

QStringList launchURLs(const QStringList& arguments)
{
    QStringList urls;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--settings")) {
            ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) && startsWithScheme(argument))
            urls.append(argument);
    }
    return urls;
}

QString launchSettingsTab(const QStringList& arguments)
{
    const qsizetype at = arguments.indexOf(QStringLiteral("--settings"));
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : QString();
}

QString programUsage()
{
    return Subcommand::usage(
        {
            {QStringLiteral("lumivast [URL ...] [--settings TAB] [--demo]"),
             QStringLiteral("Start Lumivast, or hand the URLs to the one running")},
            {QStringLiteral("lumivast --probe"), QStringLiteral("List the displays and Spaces the program sees")},
            {QStringLiteral("lumivast --switch N [classic]"), QStringLiteral("Switch to Desktop N and check that it took")},
            {QStringLiteral("lumivast --capture"), QStringLiteral("Take a preview of each Space shown and report it")},
            {QStringLiteral("lumivast --version"), QStringLiteral("Print the version")},
            {QStringLiteral("lumivast --help"), QStringLiteral("Print this text")},
        },
        {
            QStringLiteral("URL: a lumivast:// command, such as lumivast://switch/2"),
            QStringLiteral("TAB: the Settings tab to open: general, spaces, windows, profiles, shortcuts, appearance, "
                           "overview, stats (Time), setup or backup"),
            QStringLiteral("--demo: sample Spaces in place of the real ones"),
        });
}

bool wantsHelp(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

std::optional<QString> unknownCommand(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return std::nullopt;
    const QString& first = arguments.first();
    // An empty argument is what a launcher's field code may leave behind.
    if (first.isEmpty() || first.startsWith(QLatin1Char('-')) || startsWithScheme(first)
        || first == QLatin1String("classic") || Subcommand::parse(arguments))
        return std::nullopt;
    return first;
}

namespace {

// Qt's own options, which the program passes on to Qt; with one dash or two.
struct QtOption {
    const char* name;
    bool takesValue; // the next argument
};
constexpr QtOption kQtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"title", true}, {"name", true}, {"style", true},
    {"stylesheet", true}, {"reverse", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
    {"widgetcount", false}, {"testability", false}, {"qmljsdebugger", false},
};

const QtOption* qtOption(const QString& argument)
{
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const bool valueGiven = name.contains(QLatin1Char('='));
    name = name.section(QLatin1Char('='), 0, 0);
    for (const QtOption& option : kQtOptions) {
        if (name == QLatin1String(option.name))
            return valueGiven && option.takesValue ? nullptr : &option;
    }
    return nullptr;
}

} // namespace

std::optional<QString> refusedArguments(const QStringList& arguments)
{
    if (const std::optional<QString> word = unknownCommand(arguments))
        return QStringLiteral("unknown command '%1'").arg(printable(*word));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--settings")) {
            if (i + 1 == arguments.size())
                return QStringLiteral("--settings needs the tab to open");
            if (!settingsTabFromRawValue(arguments[i + 1]))
                return QStringLiteral("no settings tab '%1'").arg(printable(arguments[i + 1]));
            ++i;
            continue;
        }
        if (argument == QLatin1String("--switch")) {
            // A negative desktop is the switch's to refuse, not an option.
            if (i + 1 < arguments.size() && parseWholeNumber(arguments[i + 1]))
                ++i;
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            continue;
        static const QStringList own = {QStringLiteral("--probe"), QStringLiteral("--capture"), QStringLiteral("--demo"),
                                        QStringLiteral("--version"), QStringLiteral("--help"), QStringLiteral("-h")};
        if (own.contains(argument))
            continue;
        if (const QtOption* option = qtOption(argument)) {
            if (option->takesValue)
                ++i;
            continue;
        }
        return QStringLiteral("unknown option '%1'").arg(printable(argument));
    }
    return std::nullopt;
}

} // namespace lumivast
