#include "Platform/Defaults/SleepWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace lumivast;

namespace {

// The login manager, played on a connection of its own to the session bus.
class FakeLoginManager {
public:
    FakeLoginManager() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-login1")))
    {
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLoginManager()
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    }
    bool registered() const { return m_registered; }
    void announce(bool sleeping, const QString& path = QStringLiteral("/org/freedesktop/login1"))
    {
        QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

void waitFor(const std::vector<bool>& heard, std::size_t count)
{
    QElapsedTimer waited;
    waited.start();
    while (heard.size() < count && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST(SleepWatchTest, TheLoginManagersSleepAndWakeAreHeardInOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests under dbus-run-session";
    FakeLoginManager manager;
    ASSERT_TRUE(manager.registered());
    std::vector<bool> heard;
    const auto watch = SleepWatch::onConnection(QDBusConnection::sessionBus().name(), [&heard](bool sleeping) {
        heard.push_back(sleeping);
    });
    ASSERT_TRUE(watch->isWatching());

    manager.announce(true, QStringLiteral("/org/freedesktop/login1/other")); // not the manager's object
    manager.announce(true);
    // A real login manager wakes long after it announced the sleep. Sent from a second connection of this very
    // process, two signals in a row were now and then delivered the other way round (1 in about 50 loaded runs),
    // which says nothing of the watch: the wake is sent once the sleep was heard.
    waitFor(heard, 1);
    manager.announce(false);
    waitFor(heard, 2);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(SleepWatchTest, ABusThatCannotBeReachedIsSilent)
{
    const auto watch = SleepWatch::onConnection(QStringLiteral("no-such-connection"), [](bool) { FAIL(); });
    EXPECT_FALSE(watch->isWatching());
}
