#pragma once

#include "App/Front/IntentCall.h"
#include "Core/Commands/CommandSink.h"
#include "Core/Commands/SpaceQueries.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <expected>
#include <functional>
#include <optional>

namespace lumivast {

// The program on the user's session bus: scripting commands, three read-only
// properties and the intents. The two adaptors only translate: commands go
// to the sink, questions to the queries. The bus tells this object, not its
// adaptors, which call is being answered.
class BusService final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* kServiceName = kBusServiceName;
    static constexpr const char* kObjectPath = kBusObjectPath;
    static constexpr const char* kScriptingInterface = "org.lumivast.Lumivast.Scripting";
    static constexpr const char* kIntentsInterface = kBusIntentsInterface;

    BusService(CommandSink& sink, const SpaceQueries& queries, QObject* parent = nullptr);
    ~BusService() override;

    // Exports the object and takes the name. Without a bus, or with the name
    // taken, logs once and returns false; the program runs on without it.
    bool registerOn(QDBusConnection connection);
    void unregister();
    // The Spaces, their names or the current one may have changed: tells the bus's clients of each
    // read-only property whose value did (PropertiesChanged), and of nothing when none did.
    void refresh();

    // An intent as a subcommand sends it over the single-instance socket:
    // carried out as the Intents interface does, `outcome` called once done
    // with the failure's message, or with nothing and the value
    // (CurrentSpace's name). False for a method the interface does not have.
    using IntentOutcome = std::function<void(const std::optional<QString>& failure, const QString& value)>;
    bool performIntent(const QString& method, const QString& argument, const IntentOutcome& outcome);
    // The command an Intents method with its argument stands for; nothing for CurrentSpace and unknown methods.
    static std::optional<SpaceCommand> intentCommand(QStringView method, const QString& argument);

    // The current Space's name; where there is none, why (no window manager runs, say).
    std::expected<QString, QString> currentSpace() const;

    CommandSink& sink() const { return m_sink; }
    const SpaceQueries& queries() const { return m_queries; }

private:
    // The three properties' values as the bus's clients last learnt them.
    struct Answers {
        QString currentName;
        qlonglong currentNumber = 0;
        QString allNames;
    };
    Answers answers() const;

    CommandSink& m_sink;
    const SpaceQueries& m_queries;
    QDBusConnection m_connection;
    bool m_registered = false;
    Answers m_published;
};

class ScriptingAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumivast.Lumivast.Scripting")
    Q_PROPERTY(QString CurrentSpaceName READ currentSpaceName)
    Q_PROPERTY(qlonglong CurrentSpaceNumber READ currentSpaceNumber)
    Q_PROPERTY(QString SpaceNames READ spaceNames)
public:
    explicit ScriptingAdaptor(BusService* service);

    QString currentSpaceName() const;
    qlonglong currentSpaceNumber() const;
    QString spaceNames() const;

public Q_SLOTS:
    void Switch(const QDBusVariant& space);
    void Next();
    void Previous();
    void Back();
    void Overview();
    void MoveWindow(const QDBusVariant& space);
    void Rename(const QDBusVariant& space, const QVariantMap& arguments);

private:
    BusService& m_service;
};

// The intents answer a call once the command is done, with an error
// (kFailedError, the message the user was shown) when it failed.
class IntentsAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumivast.Lumivast.Intents")
public:
    explicit IntentsAdaptor(BusService* service);

public Q_SLOTS:
    void SwitchSpace(const QString& space);
    void LastSpace();
    void MoveWindow(const QString& space);
    void SwitchProfile(const QString& profile);
    QString CurrentSpace();

public:
    static constexpr const char* kFailedError = "org.lumivast.Lumivast.Error.Failed";

private:
    void performAnswering(const SpaceCommand& command);

    BusService& m_service;
};

} // namespace lumivast
