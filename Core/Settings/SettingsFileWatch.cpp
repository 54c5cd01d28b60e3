#include "Core/Settings/SettingsFileWatch.h"

#include "Foundation/UserDefaults.h"
#include "Platform/Platform.h"

namespace lumivast {

SettingsFileWatch::SettingsFileWatch(UserDefaults& defaults, Scheduler& scheduler) : m_defaults(defaults), m_scheduler(scheduler) {}

void SettingsFileWatch::start()
{
    if (m_defaults.filePath().isEmpty())
        return;
    watch();
}

void SettingsFileWatch::watch()
{
    m_watch = Platform::current().files().watch(m_defaults.filePath(), m_scheduler, [this](FileEvents events) {
        m_reading = m_scheduler.after(kQuiet, [this] { m_defaults.reload(); });
        if (events & (FileEvent::Delete | FileEvent::Rename))
            m_rewatch = m_scheduler.after(kRewatch, [this] { watch(); });
    });
    if (!m_watch) {
        m_rewatch = m_scheduler.after(kLookAgain, [this] { watch(); });
        return;
    }
    // A file that came while nothing watched it (a new one, or one that replaced the watched file).
    m_reading = m_scheduler.after(kQuiet, [this] { m_defaults.reload(); });
}

} // namespace lumivast
