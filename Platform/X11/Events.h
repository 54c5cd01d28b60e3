#pragma once

#include "Foundation/Lifetime.h"
#include "Platform/Defaults/DockEvents.h"
#include "Platform/Events.h"
#include "Platform/X11/Desktops.h"
#include "Platform/X11/Session.h"
#include "Platform/X11/Symbols.h"

#include <QDateTime>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace lumivast::x11 {

// The desktops requested of one screen that have not been shown yet, in the order sent, so that a step
// asked for meanwhile counts from where they end. The root is read directly and is fresher than the
// count of its change notifications, which the event thread keeps: a change seen on the root may be
// counted only later. Main thread.
class PendingDesktops {
public:
    // How long a requested desktop counts as on its way when the window manager has not shown it yet.
    static constexpr qint64 kPendingMs = 1000;

    // Where the requests on their way end, given the desktop `shown` now; none when nothing is on its way.
    // `changes`: the count of current-desktop notifications, read before `shown` was; `now` in ms, monotonic.
    std::optional<std::uint32_t> target(std::uint32_t shown, std::uint64_t changes, qint64 now);
    // Desktop `index` was asked for, with `shown` and `changes` as read just before.
    void sent(std::uint32_t index, std::uint32_t shown, std::uint64_t changes, qint64 now);
    // The first desktop on its way, when nothing was shown in time; for the log.
    std::optional<std::uint32_t> lapsed() const { return m_lapsed; }

private:
    std::vector<std::uint32_t> m_targets;
    std::uint32_t m_shown = 0; // the desktop shown when the last of them was known to be on its way
    qint64 m_sentAt = 0;       // of the latest
    // The count of notifications that the sending and the landings so far explain.
    std::uint64_t m_changes = 0;
    std::optional<std::uint32_t> m_lapsed;
};

// Posted events on the real desktop. What the Dock would read (a key press
// matching an enabled symbolic hot key, a complete swipe gesture) becomes one
// _NET_CURRENT_DESKTOP request to the window manager, and such a key press is
// consumed: faked into the server it would type into the focused
// application. Other keys to the HID tap, mouse events and warps go through
// XTest and WarpPointer. Main thread.
class X11Events final : public EventPoster {
public:
    X11Events(std::shared_ptr<Session> session, Symbols& symbols);

    std::optional<InputEvent> createEvent() override;
    void post(EventTap tap, const InputEvent& event) override;
    void postToProcess(std::int32_t pid, const InputEvent& event) override;
    std::optional<QByteArray> eventData(const InputEvent& event) override { return EventData::encode(event); }
    std::optional<InputEvent> eventFromData(const QByteArray& data) override { return EventData::decode(data); }
    bool warpPointer(const QPointF& point) override;
    quint32 pressedMouseButtons() override;
    quint64 hostTime() override;

    // What became of each Dock request ("request ...", "ignored ..."), for diagnostics and tests.
    const QStringList& log() const { return m_log; }

private:
    void act(XConnection& x, const DockRequest& request);
    void sendSwipes();
    // Asks the window manager for desktop `index` of `screen`, as one more request on its way; `rows` and
    // `changes` as read just before.
    void send(XConnection& x, const std::vector<Row>& rows, std::uint64_t changes, int screen, std::uint32_t index,
              const QString& cause);
    void fakeKey(XConnection& x, const InputEvent& event);
    void fakeMouse(XConnection& x, const InputEvent& event);

    std::shared_ptr<Session> m_session;
    Symbols& m_symbols;
    DockEventReader m_reader;
    std::set<quint16> m_consumedKeys; // hot-key presses whose release is consumed too
    // Where the requests on their way to `screen` end, given the desktop shown now; none when nothing is on its way.
    // `changes`: the session's count of current-desktop notifications, read before `shown` was.
    std::optional<std::uint32_t> pendingTarget(int screen, std::uint32_t shown, std::uint64_t changes);
    std::map<int, PendingDesktops> m_pending; // by X screen
    // Swipes posted since the last return to the event loop: where they end, by X screen; not asked for yet.
    struct Swipe {
        std::uint32_t index = 0;
        QString cause;
        // As read for the last of them: the event loop comes back within the same moment.
        std::vector<Row> rows;
        std::uint64_t changes = 0;
    };
    std::map<int, Swipe> m_swipes;
    QStringList m_log;
    Lifetime m_lifetime; // posted work outlives this
};

} // namespace lumivast::x11
