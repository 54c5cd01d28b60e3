#include "App/Doors/BusService.h"

#include "App/Doors/ScriptingBridge.h"
#include "Foundation/Log.h"
#include "Platform/Platform.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QMetaType>

namespace lumivast {

namespace {

QString text(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

BusService::BusService(CommandSink& sink, const SpaceQueries& queries, QObject* parent)
    : QObject(parent)
    , m_sink(sink)
    , m_queries(queries)
    , m_connection(QString())
{
    // Without the type known first, the methods taking a variant are left out of introspection.
    qRegisterMetaType<QDBusVariant>();
    new ScriptingAdaptor(this);
    new IntentsAdaptor(this);
}

BusService::~BusService()
{
    unregister();
}

bool BusService::registerOn(QDBusConnection connection)
{
    if (m_registered)
        return true;
    if (!connection.isConnected()) {
        qCWarning(lcApp) << "no session bus; scripting commands and intents are off:"
                         << connection.lastError().message();
        return false;
    }
    if (!connection.registerObject(text(kObjectPath), this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcApp) << "could not export the scripting object on the session bus";
        return false;
    }
    if (!connection.registerService(text(kServiceName))) {
        qCWarning(lcApp) << "the session bus name" << kServiceName
                         << "is taken; scripting commands and intents are off:" << connection.lastError().message();
        connection.unregisterObject(text(kObjectPath));
        return false;
    }
    m_connection = connection;
    m_registered = true;
    m_published = answers();
    return true;
}

std::optional<SpaceCommand> BusService::intentCommand(QStringView method, const QString& argument)
{
    if (method == u"SwitchSpace")
        return SpaceCommand::switchTo(ScriptingBridge::ref(argument));
    if (method == u"LastSpace")
        return SpaceCommand::back();
    if (method == u"MoveWindow")
        return SpaceCommand::moveWindow(ScriptingBridge::ref(argument));
    if (method == u"SwitchProfile")
        return SpaceCommand::profile(argument);
    return std::nullopt;
}

bool BusService::performIntent(const QString& method, const QString& argument, const IntentOutcome& outcome)
{
    if (method == u"CurrentSpace") {
        const std::expected<QString, QString> current = currentSpace();
        if (current)
            outcome(std::nullopt, *current);
        else
            outcome(current.error(), {});
        return true;
    }
    const std::optional<SpaceCommand> command = intentCommand(method, argument);
    if (!command)
        return false;
    m_sink.perform(*command, [outcome](const std::optional<QString>& failure) { outcome(failure, {}); });
    return true;
}

std::expected<QString, QString> BusService::currentSpace() const
{
    if (m_queries.snapshot().currentSpace())
        return m_queries.currentName();
    // Without any desktop the reason is what the caller needs, as a switch says it.
    const QString why = Platform::current().parts().whyNoDesktops();
    return std::unexpected(why.isEmpty() ? QStringLiteral("No Space is current just now") : why);
}

BusService::Answers BusService::answers() const
{
    return {m_queries.currentName(), m_queries.currentNumber(), m_queries.allNames()};
}

void BusService::refresh()
{
    if (!m_registered)
        return;
    const Answers now = answers();
    QVariantMap changed;
    if (now.currentName != m_published.currentName)
        changed.insert(QStringLiteral("CurrentSpaceName"), now.currentName);
    if (now.currentNumber != m_published.currentNumber)
        changed.insert(QStringLiteral("CurrentSpaceNumber"), now.currentNumber);
    if (now.allNames != m_published.allNames)
        changed.insert(QStringLiteral("SpaceNames"), now.allNames);
    m_published = now;
    if (changed.isEmpty())
        return;
    QDBusMessage message = QDBusMessage::createSignal(text(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    message << text(kScriptingInterface) << changed << QStringList();
    if (!m_connection.send(message))
        qCWarning(lcApp) << "could not tell the session bus of changed properties:" << m_connection.lastError().message();
}

void BusService::unregister()
{
    if (!m_registered)
        return;
    m_connection.unregisterService(text(kServiceName));
    m_connection.unregisterObject(text(kObjectPath));
    m_registered = false;
}

ScriptingAdaptor::ScriptingAdaptor(BusService* service) : QDBusAbstractAdaptor(service), m_service(*service) {}

QString ScriptingAdaptor::currentSpaceName() const
{
    return m_service.queries().currentName();
}

qlonglong ScriptingAdaptor::currentSpaceNumber() const
{
    return m_service.queries().currentNumber();
}

QString ScriptingAdaptor::spaceNames() const
{
    return m_service.queries().allNames();
}

void ScriptingAdaptor::Switch(const QDBusVariant& space)
{
    m_service.sink().perform(SpaceCommand::switchTo(ScriptingBridge::ref(space.variant())));
}

void ScriptingAdaptor::Next()
{
    m_service.sink().perform(SpaceCommand::step(true));
}

void ScriptingAdaptor::Previous()
{
    m_service.sink().perform(SpaceCommand::step(false));
}

void ScriptingAdaptor::Back()
{
    m_service.sink().perform(SpaceCommand::back());
}

void ScriptingAdaptor::Overview()
{
    m_service.sink().perform(SpaceCommand::overview());
}

void ScriptingAdaptor::MoveWindow(const QDBusVariant& space)
{
    m_service.sink().perform(SpaceCommand::moveWindow(ScriptingBridge::ref(space.variant())));
}

void ScriptingAdaptor::Rename(const QDBusVariant& space, const QVariantMap& arguments)
{
    std::optional<QString> name;
    const QVariant given = arguments.value(QStringLiteral("name"));
    if (given.metaType().id() == QMetaType::QString)
        name = given.toString();
    // Without a name it asks in a dialog, which answers later: the caller gets its answer now.
    m_service.sink().perform(SpaceCommand::rename(ScriptingBridge::ref(space.variant()), name));
}

IntentsAdaptor::IntentsAdaptor(BusService* service) : QDBusAbstractAdaptor(service), m_service(*service) {}

void IntentsAdaptor::performAnswering(const SpaceCommand& command)
{
    if (!m_service.calledFromDBus())
        return m_service.sink().perform(command);
    m_service.setDelayedReply(true);
    const QDBusMessage call = m_service.message();
    m_service.sink().perform(command, [call, bus = m_service.connection()](const std::optional<QString>& failure) {
        bus.send(failure ? call.createErrorReply(QLatin1String(kFailedError), *failure) : call.createReply());
    });
}

void IntentsAdaptor::SwitchSpace(const QString& space)
{
    performAnswering(*BusService::intentCommand(u"SwitchSpace", space));
}

void IntentsAdaptor::LastSpace()
{
    performAnswering(*BusService::intentCommand(u"LastSpace", {}));
}

void IntentsAdaptor::MoveWindow(const QString& space)
{
    performAnswering(*BusService::intentCommand(u"MoveWindow", space));
}

void IntentsAdaptor::SwitchProfile(const QString& profile)
{
    performAnswering(*BusService::intentCommand(u"SwitchProfile", profile));
}

QString IntentsAdaptor::CurrentSpace()
{
    const std::expected<QString, QString> current = m_service.currentSpace();
    if (!current && m_service.calledFromDBus())
        m_service.sendErrorReply(QLatin1String(kFailedError), current.error());
    return current.value_or(QString());
}

} // namespace lumivast
