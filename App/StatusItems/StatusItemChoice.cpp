#include "App/StatusItems/StatusItemChoice.h"

#include "App/StatusItems/NotifierStatusItem.h"
#include "Foundation/Log.h"
#include "UI/MenuBar/TrayStatusItem.h"

namespace lumivast {

namespace {

constexpr int kQuestionTimeout = 2000; // ms

} // namespace

std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus)
{
    return createStatusItem(scheduler, bus, NotifierHostQuestion(bus).answer());
}

std::unique_ptr<StatusItem> createStatusItem(Scheduler& scheduler, const QDBusConnection& bus, bool watcherPresent)
{
    if (watcherPresent) {
        auto item = std::make_unique<NotifierStatusItem>(scheduler, bus);
        if (item->start()) {
            qCInfo(lcApp) << "status item: a notifier item on the session bus, as" << item->serviceName();
            return item;
        }
    }
    qCInfo(lcApp) << "status item: a tray icon";
    return std::make_unique<TrayStatusItem>(scheduler);
}

NotifierHostQuestion::NotifierHostQuestion(const QDBusConnection& bus)
{
    if (bus.isConnected())
        m_reply = bus.asyncCall(NotifierStatusItem::watcherQuestion(), kQuestionTimeout);
}

bool NotifierHostQuestion::answer()
{
    if (!m_reply)
        return false;
    m_reply->waitForFinished();
    return NotifierStatusItem::watcherAnswer(m_reply->reply());
}

} // namespace lumivast
