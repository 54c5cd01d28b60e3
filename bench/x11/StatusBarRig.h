#pragma once
// The status item and its menu as the program has them, on the platform installed, for the X11 benches: the
// Spaces watched, their contents read once, no alert shown.
#include "Core/Spaces/SpaceContents.h"
#include "Core/Spaces/SpaceStore.h"
#include "Core/Spaces/SpaceWatcher.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/RecordingFront.h"
#include "UI/Alerts/AlertService.h"
#include "UI/MenuBar/StatusBarController.h"
#include "UI/MenuBar/TrayStatusItem.h"

#include <QString>

namespace lumivast::bench {

class NoAlerts final : public AlertService {
public:
    void dismiss(const Alert&) override {}

protected:
    void show(const Alert&, AlertAnswered answered) override { answered({}); }
};

struct StatusBarRig {
    // The Spaces' names and settings in `spacesFile`.
    explicit StatusBarRig(const QString& spacesFile) : store(clock, spacesFile)
    {
        watcher.start();
        contents.refresh();
        clock.advance(SpaceContents::kPassDelay);
        contents.waitForReading();
        clock.runPending();
    }

    VirtualScheduler clock;
    SpaceWatcher watcher{clock};
    SpaceStore store;
    SpaceContents contents{clock};
    TrayStatusItem tray{clock};
    test::RecordingFront front;
    NoAlerts alerts;
    StatusBarController bar{tray, watcher, store, contents, clock, alerts, front, front};
};

} // namespace lumivast::bench
