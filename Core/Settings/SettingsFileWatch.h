#pragma once

#include "Foundation/Scheduler.h"
#include "Platform/FileWatcher.h"

#include <memory>

namespace lumivast {

class UserDefaults;

// Takes up edits of a defaults file made while the program runs (by hand, or by a tool): once the
// file has been quiet for a moment, the store reads it again (UserDefaults::reload), and the
// settings that changed act as if changed in the settings window. The program's own writes read
// back as written and change nothing, so they never come back round. The program writes by
// replacing the file, so the watch is made again on the new one; while there is no file, it is
// looked for now and then. Main thread.
class SettingsFileWatch final {
public:
    // An editor's save is a few writes in a row.
    static constexpr Duration kQuiet = 300ms;
    // How soon the watch is made again on a file that replaced the watched one.
    static constexpr Duration kRewatch = 100ms;
    // How often a missing file is looked for.
    static constexpr Duration kLookAgain = 5000ms;

    SettingsFileWatch(UserDefaults& defaults, Scheduler& scheduler);
    SettingsFileWatch(const SettingsFileWatch&) = delete;
    SettingsFileWatch& operator=(const SettingsFileWatch&) = delete;

    void start();

private:
    void watch();

    UserDefaults& m_defaults;
    Scheduler& m_scheduler;
    std::unique_ptr<FileWatch> m_watch;
    WorkItem m_reading;
    WorkItem m_rewatch;
};

} // namespace lumivast
