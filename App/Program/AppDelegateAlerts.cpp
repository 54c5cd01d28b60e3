#include "App/Program/AppDelegateAlerts.h"

#include "Core/Settings/Settings.h"
#include "Core/Switching/ShortcutManager.h"
#include "Platform/Platform.h"
#include "UI/Alerts/AlertService.h"

#include <QCoreApplication>
#include <QJsonArray>

namespace lumivast::Alerts {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("Alerts", text);
}

} // namespace

void presentDegradedAlert(AlertService& alerts, const QObject* owner, std::function<void()> dismissed)
{
    const SystemParts& parts = Platform::current().parts();
    // Where the system can say why it shows no desktops, that is the news, not its version.
    const QString why = parts.whyNoDesktops();
    alerts.open(Alert{
        .style = Alert::Style::warning,
        .messageText = why.isEmpty() ? tr("This version of %1 is not fully supported").arg(parts.words().system)
                                     : tr("Lumivast cannot read the desktops"),
        .informativeText = why.isEmpty()
            ? tr("Lumivast could not read the Spaces list from the system. It will keep running, but "
                 "space detection may not work.")
            : why + QLatin1Char(' ') + tr("Lumivast will keep running."),
        .buttons = {tr("OK")},
        .dismissal = Alert::Dismissal{0},
    }, owner, [dismissed = std::move(dismissed)](const AlertAnswer&) {
        if (dismissed)
            dismissed();
    });
}

QString shortcutText(OverlayHotKeyPreset preset)
{
    return ShortcutManager::overviewShortcutName(preset);
}

QString onboardingText(const std::optional<QString>& shortcut, const SystemParts& parts, bool inStatusArea)
{
    const SystemParts::Words words = parts.words();
    // Where the desktops cannot be read there is nothing to switch to, and nothing to advise binding.
    const bool desktops = parts.whyNoDesktops().isEmpty();
    // Under a Wayland compositor the program's keys reach it only while an X11 window has the keyboard.
    const bool keysEverywhere = parts.has(SystemParts::Part::keysEverywhere);
    QStringList sentences;
    if (inStatusArea)
        sentences << QStringLiteral("Lumivast lives in your %1.").arg(words.statusArea);
    else
        sentences << QStringLiteral("No %1 shows Lumivast's icon in this session.").arg(words.statusArea);
    // A key the system refused would not open anything.
    if (desktops && shortcut && keysEverywhere)
        sentences << QStringLiteral("Press ") + *shortcut + QStringLiteral(" to open the Space overview.");
    else if (desktops && shortcut)
        sentences << QStringLiteral("Press ") + *shortcut
                + QStringLiteral(" to open the Space overview while a window of an X11 program has the keyboard.");
    else if (desktops && inStatusArea)
        sentences << QStringLiteral("Open the Space overview from its menu.");
    // Without an item there is no menu, and without keys that work everywhere none reaches it from anywhere:
    // what does is what the desktop can run on a key.
    if (desktops && (!inStatusArea || !keysEverywhere))
        sentences << QStringLiteral("To reach it from anywhere, bind commands such as \"lumivast switch-space 2\" or "
                                    "\"xdg-open lumivast://overview\" to keys in the desktop's own keyboard settings.");
    const QString text = sentences.join(QLatin1Char(' '));
    if (!parts.has(SystemParts::Part::permissionPrompts))
        return text;
    return text
        + QStringLiteral("\n\nTwo permissions make it work:\n"
                         "\u2022 Accessibility, to switch spaces.\n"
                         "\u2022 Screen Recording, to capture a preview of each space.\n\n"
                         "%1 will ask for each one now. You can change them later in %2.")
              .arg(words.system, words.systemSettings);
}

void runOnboardingIfNeeded(AlertService& alerts, bool overviewKeyRegistered, const QObject* owner,
                           std::function<void()> done, bool inStatusArea)
{
    UserDefaults& defaults = Settings::defaults();
    if (defaults.boolValue(Settings::Key::didShowOnboarding)) {
        if (done)
            done();
        return;
    }
    defaults.set(Settings::Key::didShowOnboarding, true);

    const SystemParts& parts = Platform::current().parts();
    const bool asks = parts.has(SystemParts::Part::permissionPrompts);
    const std::optional<QString> shortcut =
        overviewKeyRegistered ? std::optional(shortcutText(Settings::overlayHotKey())) : std::nullopt;
    const Alert welcome{
        .style = Alert::Style::standard,
        .messageText = tr("Welcome to Lumivast"),
        .informativeText = onboardingText(shortcut, parts, inStatusArea),
        // Nothing to ask for later where the system has no prompts.
        .buttons = asks ? QStringList{tr("Continue"), tr("Later")} : QStringList{tr("OK")},
        // Only "Continue" asks for the permissions.
        .dismissal = Alert::Dismissal{asks ? 1 : 0},
    };
    alerts.open(welcome, owner, [asks, done = std::move(done)](const AlertAnswer& answer) {
        if (answer.button == 0 && asks) {
            Trust& trust = Platform::current().trust();
            trust.isAccessibilityTrusted(true);
            if (!trust.preflightScreenCaptureAccess())
                trust.requestScreenCaptureAccess();
        }
        if (done)
            done();
    });
}

void reportTakenShortcuts(AlertService& alerts, const QStringList& taken)
{
    // Once for a set of keys: the window manager that holds them holds them at every launch.
    QStringList set = taken;
    set.sort();
    set.removeDuplicates();
    UserDefaults& defaults = Settings::defaults();
    const QStringList reported = defaults.stringList(Settings::Key::reportedTakenShortcuts).value_or(QStringList{});
    if (set == reported)
        return;
    defaults.set(Settings::Key::reportedTakenShortcuts, QJsonArray::fromStringList(set));
    if (set.isEmpty())
        return;
    alerts.open(Alert{
        .style = Alert::Style::warning,
        .messageText = tr("Some shortcuts are taken"),
        .informativeText = tr("Another program already uses these keys: %1. Choose other keys in Settings \u203A Shortcuts.")
                               .arg(taken.join(QStringLiteral(", "))),
        .buttons = {tr("OK")},
        .dismissal = Alert::Dismissal{0},
    }, nullptr, {});
}

} // namespace lumivast::Alerts
