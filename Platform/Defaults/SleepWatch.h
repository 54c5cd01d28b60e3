#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumivast {

// The machine going to sleep and waking again, as the login manager announces
// it (PrepareForSleep of org.freedesktop.login1 on the system bus). Made and
// heard on the main thread; a bus that cannot be reached is silent.
class SleepWatch {
public:
    // `changed(true)` just before the machine sleeps, `changed(false)` once it woke.
    using Changed = std::function<void(bool sleeping)>;

    static std::unique_ptr<SleepWatch> onSystemBus(Changed changed);
    // On the bus of an open connection of that name (tests use a session bus).
    static std::unique_ptr<SleepWatch> onConnection(const QString& connectionName, Changed changed);

    virtual ~SleepWatch() = default;
    // Whether the announcements can arrive at all.
    virtual bool isWatching() const = 0;
};

} // namespace lumivast
