#pragma once

#include "Core/Apps/AppCatalogue.h"
#include "Core/Commands/CommandSink.h"
#include "Core/Spaces/SpaceContents.h"
#include "Core/Spaces/SpaceModel.h"
#include "Foundation/Scheduler.h"
#include "UI/Search/SearchPanelModel.h"

#include <QKeyCombination>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace lumivast {

class SpaceStore;
class SpaceWatcher;

// The window finder: the windows of the current Space, or of all Spaces.
namespace WindowFinder {

inline const QString placeholder = QStringLiteral("Search windows by app or title");
inline const QString scopeLabel = QStringLiteral("All Spaces");
// Bringing the highlighted window here.
inline constexpr QKeyCombination bringHereKey(Qt::ControlModifier, Qt::Key_Return);
// "Return to go there · Ctrl+Return to bring it here · Esc to close", with the keys' names as texts give them.
QString hint();

// What a row does.
struct Actions {
    // Return or a click: go to the window (switching to its Space first when needed) and raise it.
    std::function<void(const SpaceContents::WindowInfo&)> go;
    // bringHereKey: bring the window to the current Space.
    std::function<void(const SpaceContents::WindowInfo&)> bringHere;
    // A placeholder's row (no process owns the window): switch to its Space (only asked for one that is not active).
    std::function<void(const Space&)> goToSpace;
};

// The rows' actions as the program runs them: each goes to the command sink.
Actions actionsFor(CommandSink& sink);

// One row per window, in order (SpaceContents::windows(snapshot, allSpaces) gives them).
// A placeholder window (pid below 0: a demo sample's) only goes to its Space:
// there is nothing to raise or bring here, so Ctrl+Return does the same.
std::vector<PanelItem> items(const std::vector<SpaceContents::WindowInfo>& windows, const SpaceSnapshot& snapshot,
                             const SpaceStore& store, const Actions& actions);

// Sets the model's texts and its source (reading the services when it is
// asked), then the scope, so the items come from the new source.
void configure(SearchPanelModel& model, bool allSpaces, const SpaceContents& contents, const SpaceWatcher& watcher,
               const SpaceStore& store, Actions actions);

} // namespace WindowFinder

// The app launcher: the installed applications, opened on the current Space.
namespace AppLauncher {

inline const QString placeholder = QStringLiteral("Open an app on this Space");
// "Return to open here · Esc to close".
QString hint();

// One row per installed application, in order, titled as it is listed; a row runs `open` with its path.
std::vector<PanelItem> items(const std::vector<AppCatalogue::Installed>& installed,
                             const std::function<void(const QString&)>& open);

// Sets the model's texts and a source over the applications installed now
// (listed once, here); a row opens its app on the current Space of the moment.
void configure(SearchPanelModel& model, const SpaceContents& contents, const SpaceWatcher& watcher,
               Scheduler& scheduler);

} // namespace AppLauncher

} // namespace lumivast
