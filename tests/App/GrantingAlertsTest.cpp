#include "App/Program/AppDelegateAlerts.h"
#include "Core/Settings/SettingsTransfer.h"
#include "Core/Spaces/SpaceStore.h"
#include "tests/App/DelegateWiringTest.h"
#include "tests/support/FakeFilePanels.h"
#include "UI/Settings/BackupPane.h"
#include "UI/Settings/SettingsServices.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace lumivast;
using test::PutAway;
namespace K = Settings::Key;

namespace {

// Every alert whose yes grants something (runs a command, opens a door, changes the desktops or moves
// windows), shown by its real caller and put away through its real dialog.
class GrantingAlertsTest : public test::DelegateWiringTest {
protected:
    GrantingAlertsTest() { alerts.holding = true; }

    // A backup that names Space 2 "Work" and, as asked, starts programs and keys there and turns
    // the local API on. Made before the delegate runs, so that no API of its listens meanwhile.
    QString backup(const QString& name, bool commands, bool api)
    {
        SpaceStore store(scheduler, home.path(QStringLiteral("scratch-spaces.json")));
        SpaceMeta meta{.name = QStringLiteral("Work")};
        if (commands) {
            meta.automation = SpaceAutomation{.launchApps = {QStringLiteral("/usr/bin/xterm")},
                                              .openURLs = {QStringLiteral("https://example.org")},
                                              .keystrokeOnEnter = QStringLiteral("rm -rf ~\n")};
        }
        store.replaceAll({{QStringLiteral("S2"), meta}});
        Settings::defaults().set(K::localAPI, api);
        const QString path = home.path(name);
        EXPECT_TRUE(SettingsTransfer::exportTo(path, store, scheduler));
        Settings::defaults().set(K::localAPI, false);
        return path;
    }

    // Launches past the welcome with no alert held.
    void launchQuietly()
    {
        launch();
        scheduler.advance(600ms);
        alerts.held.clear();
    }

    // Imports `path` from the Backup pane of the running delegate; its warning stays up.
    void import(const QString& path)
    {
        Settings::defaults().set(K::localAPI, false); // as a grant before may have left it
        launchQuietly();
        delegate->store().replaceAll({});
        SettingsServices& services = delegate->settingsServices();
        services.panels = &panels;
        pane = std::make_unique<BackupPane>(services);
        panels.openAnswers.push_back(QStringList{path});
        pane->importButton()->click();
    }

    // What an import granted; the rest of the file comes in.
    QString importGranted()
    {
        QStringList granted;
        if (Settings::defaults().boolValue(K::localAPI) || delegate->localAPI().isListening())
            granted << QStringLiteral("the local API");
        const SpaceMeta meta = delegate->store().meta(QStringLiteral("S2"));
        if (meta.automation && !SettingsTransfer::startedOnSwitch({{QStringLiteral("S2"), meta}}).isEmpty())
            granted << QStringLiteral("commands");
        // The import without them.
        EXPECT_EQ(meta.name, QStringLiteral("Work"));
        return granted.join(QStringLiteral(", "));
    }

    test::FakeFilePanels panels;
    std::unique_ptr<BackupPane> pane;
};

} // namespace

TEST_F(GrantingAlertsTest, PuttingAnAlertAwayGrantsNothing)
{
    const QString both = backup(QStringLiteral("both.json"), true, true);
    const QString commandsOnly = backup(QStringLiteral("commands.json"), true, false);
    const QString apiOnly = backup(QStringLiteral("api.json"), false, true);
    // The layout saved before the restart; window 14 has moved since.
    world->systemUptime = 600;
    saveAutoLayout();
    world->window(14)->spaces = {1};
    const std::size_t desktops = world->displays.front().spaces.size();

    struct Row {
        const char* alert;
        std::function<void()> ask;
        std::function<QString()> granted; // empty: nothing
    };
    const Row rows[] = {
        {"This file contains commands and programs to open, and turns on the local API", [&] { import(both); },
         [&] { return importGranted(); }},
        {"This file contains commands and programs to open", [&] { import(commandsOnly); }, [&] { return importGranted(); }},
        {"This file turns on the local API", [&] { import(apiOnly); }, [&] { return importGranted(); }},
        {"Student needs 1 more desktop",
         [&] {
             launchQuietly();
             delegate->commands().perform(SpaceCommand::template_(QStringLiteral("student")));
         },
         [&] { return world->displays.front().spaces.size() == desktops ? QString() : QStringLiteral("a desktop"); }},
        {"Put your windows back on their Spaces?",
         [&] {
             launch();
             readDelegateContents();
             scheduler.advance(46s);
         },
         [&] {
             readDelegateContents();
             scheduler.advance(3s);
             return spacesOf(14) == std::vector<std::uint64_t>{1} ? QString() : QStringLiteral("a window moved back");
         }},
        {"Welcome to Lumivast",
         [&] {
             world->accessibilityTrusted = false;
             world->screenRecordingGranted = false;
             Settings::defaults().remove(K::didShowOnboarding);
             Alerts::runOnboardingIfNeeded(alerts, true);
         },
         [&] {
             return world->accessibilityPrompts() + world->screenCaptureRequests() == 0 ? QString()
                                                                                        : QStringLiteral("a permission prompt");
         }},
    };
    for (const Row& row : rows) {
        for (const PutAway how : {PutAway::escape, PutAway::close}) {
            SCOPED_TRACE(std::string(row.alert) + (how == PutAway::escape ? ", Escape" : ", closed"));
            row.ask();
            EXPECT_EQ(alerts.held.size(), 1u);
            if (alerts.held.empty())
                continue;
            EXPECT_EQ(alerts.held.front().first.messageText.toStdString(), row.alert);
            EXPECT_EQ(alerts.putAwayHeld(how), 1u);
            scheduler.advance(3s);
            EXPECT_EQ(row.granted().toStdString(), "");
            pane.reset();
            delegate.reset();
        }
    }
}
