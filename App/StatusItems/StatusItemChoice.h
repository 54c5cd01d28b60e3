#pragma once

#include "Foundation/Scheduler.h"
#include "UI/MenuBar/StatusItem.h"

#include <QDBusConnection>
#include <QDBusPendingCall>

#include <memory>
#include <optional>

namespace lumivast {

// The status item for this session: a notifier item of our own where a
// watcher with a host is on `bus` (those hosts draw the title as a label),
// else the tray icon, which docks into an XEmbed tray. Logs which.
std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus);
// The same where whether a watcher with a host is on `bus` is known already.
std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus, bool watcherPresent);

// Whether `bus` has a notifier watcher with a host, asked from the moment
// this is made without waiting for the reply: the launch goes on meanwhile.
class NotifierHostQuestion final {
public:
    explicit NotifierHostQuestion(const QDBusConnection& bus);
    // Waits for the reply if it has not come yet.
    bool answer();

private:
    std::optional<QDBusPendingCall> m_reply;
};

} // namespace lumivast
