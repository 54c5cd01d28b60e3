// The delegate's side of the settings window: its services, their two hooks,
// and opening the window.

#include "App/Program/AppDelegate.h"

#include "UI/Alerts/AlertService.h"
#include "UI/Alerts/DialogFilePanels.h"

#include <QPointer>

namespace lumivast {

namespace {

// The question before an imported file may bring in what starts programs or lets other programs in.
Alert importConsent(const QStringList& commands, const QStringList& opened)
{
    // The first button is the default, and a dismissal answers with it too: nothing runs or opens
    // unless the user says so.
    Alert alert{.style = Alert::Style::warning, .dismissal = Alert::Dismissal{0}};
    QStringList parts;
    if (!commands.isEmpty())
        parts << QStringLiteral("They would run when you enter or leave a Space:\n\n") + commands.join(QLatin1Char('\n'));
    if (!opened.isEmpty())
        parts << QStringLiteral("It would turn on ") + opened.join(QLatin1Char('\n')) + QLatin1Char('.');
    alert.informativeText = parts.join(QStringLiteral("\n\n"));
    if (opened.isEmpty()) {
        alert.messageText = QStringLiteral("This file contains commands and programs to open");
        alert.buttons = {QStringLiteral("Import Without Commands"), QStringLiteral("Import With Commands")};
    } else if (commands.isEmpty()) {
        alert.messageText = QStringLiteral("This file turns on the local API");
        alert.buttons = {QStringLiteral("Import With the API Off"), QStringLiteral("Import With the API On")};
    } else {
        alert.messageText = QStringLiteral("This file contains commands and programs to open, and turns on the local API");
        alert.buttons = {QStringLiteral("Import Without Them"), QStringLiteral("Import With Them")};
    }
    return alert;
}

} // namespace

SettingsServices& AppDelegate::settingsServices()
{
    if (!m_settingsServices) {
        if (!m_filePanels)
            m_filePanels = std::make_unique<DialogFilePanels>();
        m_settingsServices = std::make_unique<SettingsServices>(m_watcher, m_store, m_tracker, m_thumbnails,
                                                                m_scheduler, *m_filePanels);
    }
    return *m_settingsServices;
}

SettingsWindowController& AppDelegate::settingsWindow()
{
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsWindowController>(settingsServices());
    return *m_settingsWindow;
}

void AppDelegate::wireSettingsWindow()
{
    QPointer<AppDelegate> self(this);
    SettingsServices& services = settingsServices();
    services.shortcutFailures = [self] {
        return self && self->m_shortcuts ? self->m_shortcuts->failures() : QStringList();
    };
    services.onRunSetup = [self](const Space& space) {
        if (self)
            self->commands().setUp(space);
    };
    services.allowImported = [self](const QStringList& commands, const QStringList& opened, std::function<void(bool)> decided) {
        if (!self)
            return decided(false);
        self->m_alerts.open(importConsent(commands, opened), self, [decided = std::move(decided)](const AlertAnswer& answer) {
            decided(answer.button == 1);
        });
    };
    services.apiToken = [] { return LocalAPI::token(); };
    services.apiPortTaken = [self] { return self && self->m_localAPI.portTaken(); };
    m_localAPI.onPortTakenChange = [self] {
        if (self)
            self->settingsServices().apiState.send();
    };
}

void AppDelegate::showSettings(std::optional<SettingsTab> tab, std::optional<QString> spaceID)
{
    settingsWindow().show(tab, std::move(spaceID));
}

} // namespace lumivast
