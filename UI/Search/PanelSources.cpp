#include "UI/Search/PanelSources.h"

#include "Core/Apps/AppCatalogue.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Core/Switching/KeyNames.h"
#include "Platform/Platform.h"

#include <algorithm>
#include <map>

namespace lumivast {

namespace WindowFinder {

Actions actionsFor(CommandSink& sink)
{
    CommandSink* to = &sink;
    Actions actions;
    actions.go = [to](const SpaceContents::WindowInfo& window) { to->goToWindow(window); };
    actions.bringHere = [to](const SpaceContents::WindowInfo& window) { to->bringWindowHere(window); };
    actions.goToSpace = [to](const Space& space) { to->switchTo(space); };
    return actions;
}

QString hint()
{
    return QStringLiteral("%1 to go there · %2 to bring it here · %3 to close")
        .arg(KeyNames::inApp(Qt::Key_Return), KeyNames::inApp(bringHereKey), KeyNames::inApp(Qt::Key_Escape));
}

std::vector<PanelItem> items(const std::vector<SpaceContents::WindowInfo>& windows, const SpaceSnapshot& snapshot,
                             const SpaceStore& store, const Actions& actions)
{
    const std::vector<Space> spaces = snapshot.allSpaces();
    Platform& platform = Platform::current();
    // One icon per application: its windows share it, and each look-up asks the system.
    std::map<std::int32_t, QImage> icons;
    std::map<QString, QImage> installedIcons;
    std::vector<PanelItem> list;
    for (const SpaceContents::WindowInfo& window : windows) {
        const auto space = std::find_if(spaces.begin(), spaces.end(),
                                        [&](const Space& s) { return s.managedID == window.spaceID; });
        const QString spaceName = space == spaces.end() ? QString() : store.displayName(*space);
        PanelItem item;
        if (window.title.isEmpty()) {
            item.title = window.appName;
            item.subtitle = spaceName;
        } else {
            item.title = window.title;
            item.subtitle = window.appName + QStringLiteral(" · ") + spaceName;
        }
        if (window.pid < 0) {
            // A placeholder (a demo sample's window): no process to raise or to move it, so
            // Return only goes to its Space and Ctrl+Return does the same.
            item.id = (space == spaces.end() ? QString() : space->id) + QLatin1Char('-') + QString::number(window.id);
            if (window.bundleID) {
                auto icon = installedIcons.find(*window.bundleID);
                if (icon == installedIcons.end()) {
                    const auto url = platform.workspace().urlForApplication(*window.bundleID);
                    icon = installedIcons
                               .emplace(*window.bundleID,
                                        url ? platform.runningApplications().iconForFile(url->toLocalFile()) : QImage())
                               .first;
                }
                item.icon = icon->second;
            }
            if (space != spaces.end()) {
                item.primary = [goToSpace = actions.goToSpace, to = *space] {
                    if (!to.isActive && goToSpace)
                        goToSpace(to);
                };
            }
            list.push_back(std::move(item));
            continue;
        }
        item.id = QString::number(window.id);
        auto icon = icons.find(window.pid);
        if (icon == icons.end())
            icon = icons.emplace(window.pid, platform.runningApplications().icon(window.pid)).first;
        item.icon = icon->second;
        item.primary = [go = actions.go, window] {
            if (go)
                go(window);
        };
        item.secondary = [bringHere = actions.bringHere, window] {
            if (bringHere)
                bringHere(window);
        };
        list.push_back(std::move(item));
    }
    return list;
}

void configure(SearchPanelModel& model, bool allSpaces, const SpaceContents& contents, const SpaceWatcher& watcher,
               const SpaceStore& store, Actions actions)
{
    model.placeholder = placeholder;
    model.scopeLabel = scopeLabel;
    model.hint = hint();
    model.opaque = contents.showsSamples();
    model.source = [&contents, &watcher, &store, actions = std::move(actions)](bool all) {
        return items(contents.windows(watcher.snapshot(), all), watcher.snapshot(), store, actions);
    };
    model.setScopeAll(allSpaces);
}

} // namespace WindowFinder

namespace AppLauncher {

QString hint()
{
    return QStringLiteral("%1 to open here · %2 to close").arg(KeyNames::inApp(Qt::Key_Return), KeyNames::inApp(Qt::Key_Escape));
}

std::vector<PanelItem> items(const std::vector<AppCatalogue::Installed>& installed,
                             const std::function<void(const QString&)>& open)
{
    RunningApplications& apps = Platform::current().runningApplications();
    std::vector<PanelItem> list;
    list.reserve(installed.size());
    for (const auto& [path, title] : installed) {
        PanelItem item;
        item.id = path;
        item.title = title;
        item.icon = apps.iconForFile(path);
        item.primary = [open, path] {
            if (open)
                open(path);
        };
        list.push_back(std::move(item));
    }
    return list;
}

void configure(SearchPanelModel& model, const SpaceContents& contents, const SpaceWatcher& watcher, Scheduler& scheduler)
{
    model.placeholder = placeholder;
    model.scopeLabel.reset();
    model.hint = hint();
    model.opaque = contents.showsSamples();
    const auto open = [&contents, &watcher, &scheduler](const QString& path) {
        const Space* current = watcher.snapshot().currentSpace();
        AppCatalogue::openHere(path, contents, current ? std::optional<int>(current->managedID) : std::nullopt, scheduler);
    };
    model.source = [list = items(AppCatalogue::all(), open)](bool) { return list; };
}

} // namespace AppLauncher

} // namespace lumivast
