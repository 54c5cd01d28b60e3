#include "Platform/Defaults/SleepWatch.h"

#include <QDBusConnection>
#include <QObject>

namespace lumivast {

namespace {

class LoginManagerSleepWatch final : public QObject, public SleepWatch {
    Q_OBJECT
public:
    LoginManagerSleepWatch(const QDBusConnection& bus, Changed changed) : m_bus(bus), m_changed(std::move(changed))
    {
        m_watching = m_bus.isConnected()
            && m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
    }
    ~LoginManagerSleepWatch() override
    {
        if (m_watching)
            m_bus.disconnect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                             QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                             SLOT(prepareForSleep(bool)));
    }

    bool isWatching() const override { return m_watching; }

private Q_SLOTS:
    void prepareForSleep(bool sleeping)
    {
        if (m_changed)
            m_changed(sleeping);
    }

private:
    QDBusConnection m_bus;
    Changed m_changed;
    bool m_watching = false;
};

} // namespace

std::unique_ptr<SleepWatch> SleepWatch::onSystemBus(Changed changed)
{
    return std::make_unique<LoginManagerSleepWatch>(QDBusConnection::systemBus(), std::move(changed));
}

std::unique_ptr<SleepWatch> SleepWatch::onConnection(const QString& connectionName, Changed changed)
{
    return std::make_unique<LoginManagerSleepWatch>(QDBusConnection(connectionName), std::move(changed));
}

} // namespace lumivast

#include "SleepWatch.moc"
