#include "Core/Apps/AppCatalogue.h"

#include "Platform/Platform.h"

#include <QUrl>

#include <QCollator>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <memory>
#include <set>

namespace lumivast::AppCatalogue {

namespace {

constexpr quint16 kKeyCodeN = 45;
constexpr quint64 kCommandFlag = 0x100000;

QString fileName(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

void activate(std::int32_t pid)
{
    Platform::current().runningApplications().activate(pid);
}

} // namespace

void postCommandN(std::int32_t pid)
{
    EventPoster& events = Platform::current().events();
    for (const bool down : {true, false}) {
        auto event = events.createKeyboardEvent(kKeyCodeN, down);
        if (!event)
            continue;
        event->flags = kCommandFlag;
        events.postToProcess(pid, *event);
    }
}

std::vector<Installed> all()
{
    RunningApplications& system = Platform::current().runningApplications();
    std::vector<Installed> apps;
    std::set<QString> seen;
    for (const QString& folder : system.applicationFolders()) {
        const auto entries = system.folderEntries(folder.startsWith(QLatin1Char('~')) ? QDir::homePath() + folder.mid(1) : folder);
        if (!entries)
            continue;
        for (const QString& entry : *entries) {
            std::optional<QString> title = system.applicationTitle(entry);
            if (title && seen.insert(fileName(entry)).second)
                apps.push_back({entry, std::move(*title)});
        }
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(apps.begin(), apps.end(),
                     [&](const Installed& a, const Installed& b) { return collator.compare(a.title, b.title) < 0; });
    return apps;
}

void openHere(const QString& bundlePath, const SpaceContents& contents, std::optional<int> currentSpaceID,
              Scheduler& scheduler)
{
    RunningApplications& system = Platform::current().runningApplications();
    const auto launch = [&] { Platform::current().workspace().openApplication(QUrl::fromLocalFile(bundlePath), {}); };

    const auto bundleID = system.bundleIdentifier(bundlePath);
    if (!bundleID)
        return launch();
    std::optional<RunningApplication> app;
    for (const RunningApplication& running : system.runningApplications()) {
        if (running.bundleID == *bundleID) {
            app = running;
            break;
        }
    }
    if (!app)
        return launch();

    if (currentSpaceID) {
        for (const SpaceContents::WindowInfo& window : contents.windows()) {
            if (window.pid == app->pid && window.spaceID == *currentSpaceID) {
                activate(app->pid);
                return;
            }
        }
    }
    postCommandN(app->pid);
    // Nobody owns this delay: the work item holds itself until it has run.
    auto holder = std::make_shared<WorkItem>();
    *holder = scheduler.after(kActivationDelay, [holder, pid = app->pid] {
        activate(pid);
        WorkItem done = std::move(*holder);
    });
}

} // namespace lumivast::AppCatalogue
