#pragma once

#include "Foundation/Scheduler.h"
#include "UI/MenuBar/StatusItem.h"

#include <QDBusConnection>

#include <future>
#include <memory>

namespace lumivast {

// The status item for this session: a notifier item of our own where a
// watcher with a host is on `bus` (those hosts draw the title as a label),
// else the tray icon, which docks into an XEmbed tray. Logs which.
std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus);
// The same where whether a watcher with a host is on `bus` is known already.
std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus, bool watcherPresent);

// Whether the session bus has a notifier watcher with a host, asked on a
// thread of its own from the moment this is made: the connection to the bus
// is made there too.
class NotifierHostQuestion final {
public:
    NotifierHostQuestion();
    // Waits for the answer; asked once.
    bool answer();

private:
    std::future<bool> m_answer;
};

} // namespace lumivast
