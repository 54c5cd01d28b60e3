#include "App/Program/AppDelegate.h"
#include "App/Doors/BusService.h"
#include "App/Doors/ScriptingBridge.h"
#include "App/Front/IntentCall.h"
#include "Core/Settings/Settings.h"
#include "Platform/Sim/SimWorld.h"
#include "tests/support/EndsWithTests.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/FakeAlertService.h"
#include "tests/support/FakeStatusItem.h"
#include "tests/support/RecordingFront.h"
#include "tests/support/SimWorldTest.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <signal.h>

using namespace lumivast;
using Ref = SpaceCommand::SpaceRef;

TEST(ScriptingBridgeRef, ReadsLooselyTypedArguments)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        QVariant value;
        Ref expected;
    } cases[] = {
        {QVariant(), Ref::current()},
        {QVariant(3), Ref::number(3)},
        {QVariant(0), Ref::current()},
        {QVariant(qlonglong(-2)), Ref::number(-2)},
        {QVariant::fromValue<uchar>(4), Ref::number(4)},
        {QVariant::fromValue<qulonglong>(std::numeric_limits<qulonglong>::max()), Ref::current()},
        {QVariant(2.7), Ref::number(2)},
        {QVariant(-0.5), Ref::current()},
        {QVariant(nan), Ref::current()},
        {QVariant(inf), Ref::current()},
        {QVariant(1e19), Ref::current()},
        {QVariant(QStringLiteral("0")), Ref::number(0)},
        {QVariant(QStringLiteral("+3")), Ref::number(3)},
        {QVariant(QStringLiteral("-2")), Ref::number(-2)},
        {QVariant(QStringLiteral("3 ")), Ref::name(QStringLiteral("3 "))},
        {QVariant(QStringLiteral("99999999999999999999")), Ref::name(QStringLiteral("99999999999999999999"))},
        {QVariant(QStringLiteral("")), Ref::name(QString())},
        {QVariant(QStringLiteral("Mail")), Ref::name(QStringLiteral("Mail"))},
        {QVariant(true), Ref::current()},
        {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/x"))), Ref::current()},
        {QVariant(QVariantList{3}), Ref::current()},
        {QVariant::fromValue(QDBusVariant(QVariant(3))), Ref::current()},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ScriptingBridge::ref(cases[i].value), cases[i].expected);
    }
}

namespace {

class DelegateQueriesTest : public test::SimWorldTest {
protected:
    void launch()
    {
        delegate = std::make_unique<AppDelegate>(scheduler, alerts, statusItem, QStringList{QStringLiteral("lumivast")},
                                                 nullptr, 0);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(500ms);
    }

    test::FakeAlertService alerts;
    test::FakeStatusItem statusItem;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(DelegateQueriesTest, AnswerFromTheWatcherAndCommandsReachTheDispatcher)
{
    install(SimWorld::fromFile(test::fixture(QStringLiteral("worlds/two-displays-fullscreen.json"))));
    launch();
    const SpaceQueries& queries = delegate->queries();
    EXPECT_EQ(queries.currentNumber(), 0); // a full-screen Space is active
    EXPECT_EQ(queries.currentName(), QStringLiteral("Browser"));
    EXPECT_EQ(queries.allNames(), QStringLiteral("Desktop 1\nDesktop 2\nBrowser\nDesktop 3\nDesktop 4\nDesktop 5"));

    QSignalSpy told(delegate.get(), &AppDelegate::spaceAnswersMayHaveChanged);
    delegate->commands().perform(SpaceCommand::rename(Ref::number(2), QStringLiteral("Mail")));
    EXPECT_EQ(queries.allNames(), QStringLiteral("Desktop 1\nMail\nBrowser\nDesktop 3\nDesktop 4\nDesktop 5"));
    EXPECT_GE(told.count(), 1);
}

TEST_F(DelegateQueriesTest, AllNamesAreTheDisplayNamesOneALine)
{
    install(SimWorld::fromFile(test::fixture(QStringLiteral("worlds/three-spaces.json"))));
    launch();
    const std::vector<Space> spaces = delegate->watcher().snapshot().allSpaces();
    ASSERT_EQ(spaces.size(), 3u);
    const char* names[] = {"A", "B", "C"};
    for (std::size_t i = 0; i < 3; ++i)
        delegate->store().setName(QString::fromLatin1(names[i]), spaces[i].id);
    EXPECT_EQ(delegate->queries().allNames(), QStringLiteral("A\nB\nC"));
    EXPECT_EQ(delegate->queries().currentName(), QStringLiteral("A"));
    // Without any Space the questions answer "", 0 and "".
    test::RecordingFront nothing;
    EXPECT_EQ(nothing.currentName(), QString());
    EXPECT_EQ(nothing.currentNumber(), 0);
    EXPECT_EQ(nothing.allNames(), QString());
}

namespace {

// Calls the program's bus object through a second connection, so every call
// really crosses the bus (a call on the same connection would stay in-process).
class BusTest : public ::testing::Test {
protected:
    BusTest()
    {
        // Desktop 1, and Desktop 7 called Mail, the current one.
        DisplaySpaces display{QStringLiteral("Main"), {}, QStringLiteral("S7"), true};
        display.spaces.push_back(Space{QStringLiteral("S1"), 1, display.id, 1, 0, false, std::nullopt, false});
        display.spaces.push_back(Space{QStringLiteral("S7"), 7, display.id, 7, 1, false, std::nullopt, true});
        front.world.displays.push_back(display);
        front.names.insert(QStringLiteral("S7"), QStringLiteral("Mail"));
    }
    ~BusTest() override
    {
        service.unregister();
        QDBusConnection::disconnectFromBus(QStringLiteral("lumivast-test-client"));
    }

    void SetUp() override
    {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests under dbus-run-session";
        ASSERT_TRUE(service.registerOn(QDBusConnection::sessionBus()));
    }

    QDBusConnection client() const
    {
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lumivast-test-client"));
    }

    QDBusMessage call(const char* interface, const char* method, const QVariantList& arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(BusService::kServiceName),
                                                             QLatin1String(BusService::kObjectPath),
                                                             QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        QDBusPendingCallWatcher watcher(client().asyncCall(message));
        EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000)) << method;
        return watcher.reply();
    }

    QDBusMessage property(const char* name) const
    {
        return call("org.freedesktop.DBus.Properties", "Get",
                    {QLatin1String(BusService::kScriptingInterface), QLatin1String(name)});
    }

    static QVariant unwrapped(const QDBusMessage& reply)
    {
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    test::RecordingFront front;
    BusService service{front, front};
    std::vector<SpaceCommand>& handed = front.commands;
};

QVariant busVariant(const QVariant& value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

} // namespace

TEST_F(BusTest, ScriptingMethodsHandTheirCommandsOver)
{
    const char* scripting = BusService::kScriptingInterface;
    const struct {
        const char* method;
        QVariantList arguments;
        SpaceCommand expected;
    } cases[] = {
        {"Switch", {busVariant(3)}, SpaceCommand::switchTo(Ref::number(3))},
        {"Switch", {busVariant(0)}, SpaceCommand::switchTo(Ref::current())},
        {"Switch", {busVariant(QStringLiteral("0"))}, SpaceCommand::switchTo(Ref::number(0))},
        {"Switch", {busVariant(2.7)}, SpaceCommand::switchTo(Ref::number(2))},
        {"Switch", {busVariant(true)}, SpaceCommand::switchTo(Ref::current())},
        {"Next", {}, SpaceCommand::step(true)},
        {"Previous", {}, SpaceCommand::step(false)},
        {"Back", {}, SpaceCommand::back()},
        {"Overview", {}, SpaceCommand::overview()},
        {"MoveWindow", {busVariant(QStringLiteral("Mail"))}, SpaceCommand::moveWindow(Ref::name(QStringLiteral("Mail")))},
        {"Rename",
         {busVariant(2), QVariantMap{{QStringLiteral("name"), QStringLiteral("Inbox")}}},
         SpaceCommand::rename(Ref::number(2), QStringLiteral("Inbox"))},
        {"Rename",
         {busVariant(2), QVariantMap{{QStringLiteral("name"), QString()}}},
         SpaceCommand::rename(Ref::number(2), QString())},
        {"Rename", {busVariant(2), QVariantMap{}}, SpaceCommand::rename(Ref::number(2), std::nullopt)},
        {"Rename",
         {busVariant(2), QVariantMap{{QStringLiteral("name"), 5}}},
         SpaceCommand::rename(Ref::number(2), std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        handed.clear();
        const QDBusMessage reply = call(scripting, c.method, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.arguments().isEmpty());
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], c.expected);
    }

    // Only the bus's own errors: a wrong signature reaches nothing.
    handed.clear();
    EXPECT_EQ(call(scripting, "Switch", {3}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(scripting, "Jump").type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(handed.empty());
}

TEST_F(BusTest, PropertiesAreReadOnlyAnswersOfTheHooks)
{
    EXPECT_EQ(unwrapped(property("CurrentSpaceName")), QVariant(QStringLiteral("Mail")));
    const QVariant number = unwrapped(property("CurrentSpaceNumber"));
    EXPECT_EQ(number.metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(number.toLongLong(), 7);
    EXPECT_EQ(unwrapped(property("SpaceNames")), QVariant(QStringLiteral("Desktop 1\nMail")));

    const QDBusMessage set = call("org.freedesktop.DBus.Properties", "Set",
                                  {QLatin1String(BusService::kScriptingInterface), QStringLiteral("SpaceNames"),
                                   busVariant(QStringLiteral("x"))});
    EXPECT_EQ(set.type(), QDBusMessage::ErrorMessage);
}

TEST_F(BusTest, IntentsHandOverTheirTextAndAnswerTheCurrentName)
{
    const char* intents = BusService::kIntentsInterface;
    const struct {
        const char* method;
        QVariantList arguments;
        SpaceCommand expected;
    } cases[] = {
        {"SwitchSpace", {QStringLiteral("2")}, SpaceCommand::switchTo(Ref::number(2))},
        {"SwitchSpace", {QStringLiteral("0")}, SpaceCommand::switchTo(Ref::number(0))},
        {"SwitchSpace", {QStringLiteral("Mail")}, SpaceCommand::switchTo(Ref::name(QStringLiteral("Mail")))},
        {"LastSpace", {}, SpaceCommand::back()},
        {"MoveWindow", {QStringLiteral("3")}, SpaceCommand::moveWindow(Ref::number(3))},
        {"SwitchProfile", {QStringLiteral(" Work  ")}, SpaceCommand::profile(QStringLiteral(" Work  "))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        handed.clear();
        const QDBusMessage reply = call(intents, c.method, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], c.expected);
    }
    const QDBusMessage current = call(intents, "CurrentSpace");
    ASSERT_EQ(current.arguments().size(), 1);
    EXPECT_EQ(current.arguments()[0], QVariant(QStringLiteral("Mail")));

    // A command that failed answers with what the user was told.
    front.failure = QStringLiteral("There is no Desktop 9");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        const QDBusMessage reply = call(intents, c.method, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QLatin1String(IntentsAdaptor::kFailedError));
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("There is no Desktop 9"));
    }
}

TEST_F(BusTest, IntrospectionShowsBothInterfacesWhole)
{
    const QDBusMessage reply = call("org.freedesktop.DBus.Introspectable", "Introspect");
    const QString xml = reply.arguments().value(0).toString();
    for (const char* expected : {
             R"(<interface name="org.lumivast.Lumivast.Scripting">)",
             R"(<method name="Switch">)",
             R"(<arg name="space" type="v" direction="in"/>)",
             R"(<method name="Next">)",
             R"(<method name="Previous">)",
             R"(<method name="Back">)",
             R"(<method name="Overview">)",
             R"(<method name="MoveWindow">)",
             R"(<method name="Rename">)",
             R"(<arg name="arguments" type="a{sv}" direction="in"/>)",
             R"(<property name="CurrentSpaceName" type="s" access="read"/>)",
             R"(<property name="CurrentSpaceNumber" type="x" access="read"/>)",
             R"(<property name="SpaceNames" type="s" access="read"/>)",
             R"(<interface name="org.lumivast.Lumivast.Intents">)",
             R"(<method name="SwitchSpace">)",
             R"(<method name="LastSpace">)",
             R"(<method name="SwitchProfile">)",
             R"(<arg name="profile" type="s" direction="in"/>)",
             R"(<method name="CurrentSpace">)",
             R"(<arg type="s" direction="out"/>)",
         })
        EXPECT_TRUE(xml.contains(QLatin1String(expected))) << expected << "\n" << xml.toStdString();
}

TEST_F(BusTest, ASecondServiceFindsTheNameTakenAndStepsAside)
{
    test::RecordingFront other;
    BusService second(other, other);
    EXPECT_FALSE(second.registerOn(client()));
    EXPECT_EQ(call(BusService::kIntentsInterface, "CurrentSpace").arguments().value(0), QVariant(QStringLiteral("Mail")));
}

namespace {

// What a bus client that watches the properties hears.
class PropertiesListener final : public QObject {
    Q_OBJECT
public:
    explicit PropertiesListener(QDBusConnection connection)
    {
        const bool connected = connection.connect(QLatin1String(BusService::kServiceName), QLatin1String(BusService::kObjectPath),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("PropertiesChanged"), this,
                                                  SLOT(changed(QString, QVariantMap, QStringList)));
        EXPECT_TRUE(connected);
    }
    struct Heard {
        QString interface;
        QVariantMap changed;
        QStringList invalidated;
    };
    std::vector<Heard> heard;
public Q_SLOTS:
    void changed(const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
    {
        heard.push_back({interface, changed, invalidated});
    }
};

} // namespace

TEST_F(BusTest, WatchersHearOfEachPropertyThatChangedAndOfNothingElse)
{
    PropertiesListener listener(client());
    // Signals come in order with replies: once a later call is answered, everything sent before it was heard.
    const auto heardAfter = [&](const std::function<void()>& change) {
        listener.heard.clear();
        change();
        service.refresh();
        (void)property("CurrentSpaceName");
        return listener.heard;
    };
    DisplaySpaces& display = front.world.displays[0];
    const struct {
        const char* what;
        std::function<void()> change;
        QVariantMap expected; // empty: no signal
    } cases[] = {
        {"nothing", [] {}, {}},
        {"the current Space renamed", [&] { front.names.insert("S7", "Inbox"); },
         {{"CurrentSpaceName", "Inbox"}, {"SpaceNames", "Desktop 1\nInbox"}}},
        {"another Space renamed", [&] { front.names.insert("S1", "Code"); }, {{"SpaceNames", "Code\nInbox"}}},
        {"a switch", [&] { display.activeSpaceID = "S1"; },
         {{"CurrentSpaceName", "Code"}, {"CurrentSpaceNumber", qlonglong(1)}}},
        {"the same again", [] {}, {}},
        {"no Space at all", [&] { front.world.displays.clear(); },
         {{"CurrentSpaceName", ""}, {"CurrentSpaceNumber", qlonglong(0)}, {"SpaceNames", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto heard = heardAfter(c.change);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(heard.empty());
            continue;
        }
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].interface, QLatin1String(BusService::kScriptingInterface));
        EXPECT_EQ(heard[0].changed, c.expected);
        EXPECT_TRUE(heard[0].invalidated.isEmpty());
        if (heard[0].changed.contains("CurrentSpaceNumber")) {
            EXPECT_EQ(heard[0].changed.value("CurrentSpaceNumber").metaType().id(), QMetaType::LongLong);
        }
    }
}

namespace {

// An Intents object that takes calls and never answers them.
class SilentIntents final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.lumivast.Lumivast.Intents")
public:
    int calls = 0;
public Q_SLOTS:
    QString CurrentSpace()
    {
        ++calls;
        setDelayedReply(true);
        return {};
    }
};

struct Output {
    QStringList out;
    QStringList err;
    IntentIO io()
    {
        return {[this](const std::string& line) { out.append(QString::fromStdString(line)); },
                [this](const std::string& line) { err.append(QString::fromStdString(line)); }};
    }
};

} // namespace

TEST(SubcommandRun, ReportsNoProgramNoBusAndNoAnswer)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests under dbus-run-session";
    const SubcommandForm& current = *subcommandForm("current-space");
    ASSERT_STREQ(current.method, "CurrentSpace");

    Output nobody;
    EXPECT_EQ(callIntent(current, {}, nobody.io()), 1);
    EXPECT_EQ(nobody.err, QStringList{QStringLiteral("lumivast: Lumivast is not running")});
    EXPECT_TRUE(nobody.out.isEmpty());

    Output noBus;
    EXPECT_EQ(callIntent(current, {}, noBus.io(), kIntentAnswerTimeout, "unix:path=/nonexistent/lumivast-bus"), 1);
    ASSERT_EQ(noBus.err.size(), 1);
    EXPECT_TRUE(noBus.err[0].startsWith(QStringLiteral("lumivast: no session bus"))) << noBus.err[0].toStdString();

    // A program that takes the call and never answers: the wait ends at the limit, and says so.
    SilentIntents silent;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(QLatin1String(BusService::kObjectPath), &silent, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QLatin1String(BusService::kServiceName)));
    Output unanswered;
    EXPECT_EQ(callIntent(current, {}, unanswered.io(), 300ms), 1);
    EXPECT_EQ(unanswered.err, QStringList{QStringLiteral("lumivast: Lumivast did not answer within 0.3 s")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.calls == 1; }, 5000));
    bus.unregisterService(QLatin1String(BusService::kServiceName));
    bus.unregisterObject(QLatin1String(BusService::kObjectPath));
}

namespace {

QString executable()
{
    return test::programExecutable();
}

using test::ProgramRun;

ProgramRun runLumivast(const QStringList& arguments, const QProcessEnvironment& environment)
{
    return test::runProgram(arguments, environment);
}

} // namespace

TEST(SubcommandRun, DrivesTheRunningProgramThroughTheRealExecutable)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests under dbus-run-session";
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    // No runtime folder: the program listens in its own folder under the temporary one, and the subcommands
    // find it there.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The full-screen world, with the Accessibility permission that switching needs.
    QFile fixture(test::fixture(QStringLiteral("worlds/two-displays-fullscreen.json")));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QJsonObject world = QJsonDocument::fromJson(fixture.readAll()).object();
    world[QStringLiteral("permissions")] = QJsonObject{{"accessibility", true}, {"screenRecording", true}};
    QFile worldFile(home.filePath(QStringLiteral("world.json")));
    ASSERT_TRUE(worldFile.open(QIODevice::WriteOnly));
    worldFile.write(QJsonDocument(world).toJson());
    worldFile.close();
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("sim"));
    environment.insert(QStringLiteral("LUMIVAST_WORLD"), worldFile.fileName());

    // A subcommand loads what a bus call needs and no more, no Qt at all: the dynamic loader names what it loads.
    QProcessEnvironment traced = environment;
    traced.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    const ProgramRun missing = runLumivast({QStringLiteral("current-space")}, traced);
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("lumivast: Lumivast is not running"))) << missing.err.right(2000).toStdString();
    EXPECT_TRUE(missing.err.contains(QStringLiteral("libdbus-1.so"))) << "the loader's report is missing";
    for (const char* heavy : {"libQt6Core.so", "libQt6DBus.so", "libQt6Gui.so", "libQt6Widgets.so", "libxcb.so"})
        EXPECT_FALSE(missing.err.contains(QLatin1String(heavy))) << heavy << " was loaded for a bus call";
    const ProgramRun usage = runLumivast({QStringLiteral("switch-space")}, environment);
    EXPECT_EQ(usage.code, 2);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("Desktop number or Space name")));
    // An option the program does not take starts nothing.
    const ProgramRun refused = runLumivast({QStringLiteral("--bogus")}, environment);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("usage: lumivast"))) << refused.err.toStdString();

    QProcess program;
    program.setProcessEnvironment(environment);
    test::endsWithTests(program);
    program.start(executable(), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const auto registered = [] {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(BusService::kServiceName)).value();
    };
    EXPECT_TRUE(QTest::qWaitFor(registered, 20000));

    // The running program answers on its socket: no bus library is loaded. Without its socket at hand the
    // subcommand asks on the bus and hears the same.
    const ProgramRun onTheSocket = runLumivast({QStringLiteral("current-space")}, traced);
    EXPECT_EQ(onTheSocket.out, QStringLiteral("Browser\n"));
    EXPECT_TRUE(onTheSocket.err.contains(QStringLiteral("libc.so"))) << "the loader's report is missing";
    EXPECT_FALSE(onTheSocket.err.contains(QStringLiteral("libdbus-1.so"))) << "the bus was asked while the program listens";
    QTemporaryDir elsewhere;
    QProcessEnvironment onlyTheBus = traced;
    onlyTheBus.insert(QStringLiteral("XDG_RUNTIME_DIR"), elsewhere.path());
    const ProgramRun onTheBus = runLumivast({QStringLiteral("current-space")}, onlyTheBus);
    EXPECT_EQ(onTheBus.out, QStringLiteral("Browser\n"));
    EXPECT_TRUE(onTheBus.err.contains(QStringLiteral("libdbus-1.so")));
    // What failed says so, on the error output, and exits 1.
    const struct {
        QStringList arguments;
        const char* message;
    } failures[] = {
        {{"switch-space", "Nope"}, "lumivast: No Space is called Nope\n"},
        {{"move-window", "9"}, "lumivast: There is no Desktop 9\n"},
        {{"switch-profile", "Nope"}, "lumivast: No profile is called Nope\n"},
    };
    for (const auto& failure : failures) {
        for (const QProcessEnvironment& road : {environment, onlyTheBus}) {
            QProcessEnvironment untraced = road;
            untraced.remove(QStringLiteral("LD_DEBUG"));
            const ProgramRun run = runLumivast(failure.arguments, untraced);
            EXPECT_EQ(run.code, 1) << failure.message;
            // The program's own line first; a loaded machine may add Qt's warnings after it.
            EXPECT_TRUE(run.err.startsWith(QLatin1String(failure.message))) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty());
        }
    }
    // An argument too long to hand over is said to be so, on either road, though the program runs.
    for (const QProcessEnvironment& road : {environment, onlyTheBus}) {
        QProcessEnvironment untraced = road;
        untraced.remove(QStringLiteral("LD_DEBUG"));
        const ProgramRun run = runLumivast({QStringLiteral("switch-space"), QString(70'000, QLatin1Char('a'))}, untraced);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.startsWith(QLatin1String("lumivast: the SPACE is too long: at most 64 KB\n"))) << run.err.left(300).toStdString();
    }
    PropertiesListener listener(QDBusConnection::sessionBus());
    EXPECT_EQ(runLumivast({QStringLiteral("switch-space"), QStringLiteral("3")}, environment).code, 0);
    // The simulated Dock lands the switch a moment later, on the program's own clock.
    QString answer;
    (void)QTest::qWaitFor(
        [&] {
            answer = runLumivast({QStringLiteral("current-space")}, environment).out;
            return answer == QStringLiteral("Desktop 3\n");
        },
        10000);
    EXPECT_EQ(answer, QStringLiteral("Desktop 3\n"));
    // A watcher of the properties heard of the switch.
    const auto heardOfTheSwitch = [&] {
        return std::any_of(listener.heard.begin(), listener.heard.end(), [](const PropertiesListener::Heard& h) {
            return h.changed.value("CurrentSpaceName") == QStringLiteral("Desktop 3")
                && h.changed.value("CurrentSpaceNumber") == QVariant(qlonglong(3));
        });
    };
    EXPECT_TRUE(QTest::qWaitFor(heardOfTheSwitch, 5000));

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(registered());
}

namespace {

// Gone, or ended and waiting for its parent to collect it.
bool hasEnded(pid_t process)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < 2 || state >= line.size() || line.at(state) == 'Z' || line.at(state) == 'X';
}

} // namespace

TEST(SubcommandRun, WithNoProgramRunningTheBusStartsOneThatThenAnswersOnItsSocket)
{
    QTemporaryDir home;
    const QString folder = home.path();
    QFile service(folder + QStringLiteral("/org.lumivast.Lumivast.service"));
    ASSERT_TRUE(service.open(QIODevice::WriteOnly));
    service.write(QStringLiteral("[D-BUS Service]\nName=org.lumivast.Lumivast\nExec=%1\n").arg(executable()).toUtf8());
    service.close();
    QFile config(folder + QStringLiteral("/bus.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The system's session bus, with one more folder of services: ours.
    config.write(QStringLiteral("<busconfig><include>/usr/share/dbus-1/session.conf</include><servicedir>%1</servicedir>"
                                "</busconfig>")
                     .arg(folder)
                     .toUtf8());
    config.close();

    // The bus hands its own environment to the program it starts.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), folder);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("sim"));
    environment.remove(QStringLiteral("LUMIVAST_WORLD"));
    QProcess bus;
    bus.setProcessEnvironment(environment);
    test::endsWithTests(bus);
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 5000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    const ProgramRun started = runLumivast({QStringLiteral("current-space")}, environment);
    EXPECT_EQ(started.code, 0) << started.err.toStdString();
    EXPECT_EQ(started.out, QStringLiteral("Desktop 1\n"));
    QProcessEnvironment traced = environment;
    traced.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    const ProgramRun again = runLumivast({QStringLiteral("current-space")}, traced);
    EXPECT_EQ(again.out, QStringLiteral("Desktop 1\n"));
    EXPECT_FALSE(again.err.contains(QStringLiteral("libdbus-1.so"))) << "the started program does not listen on its socket";

    QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("activation-test"));
    const QDBusReply<uint> pid = client.interface()->servicePid(QLatin1String(BusService::kServiceName));
    EXPECT_TRUE(pid.isValid());
    if (pid.isValid() && pid.value() > 0) {
        ::kill(pid_t(pid.value()), SIGTERM);
        // It is the bus's child, not ours, and writes in its home until it ends: the home goes after it.
        EXPECT_TRUE(QTest::qWaitFor([started = pid_t(pid.value())] { return hasEnded(started); }, 10000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("activation-test"));
    bus.terminate();
    bus.waitForFinished(5000);
}

#include "ScriptingTest.moc"

TEST_F(BusTest, ARenameThatAsksInADialogAnswersTheCallerWhileTheDialogIsUp)
{
    test::FakeAlertService alerts;
    alerts.holding = true;
    front.whilePerforming = [&](const SpaceCommand&) {
        alerts.open(Alert{.messageText = QStringLiteral("Rename Space"), .dismissal = Alert::Dismissal{0}}, nullptr, {});
    };
    // No name, and a name that is no text.
    for (const QVariantMap& arguments : {QVariantMap{}, QVariantMap{{QStringLiteral("name"), 5}}}) {
        QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(BusService::kServiceName), QLatin1String(BusService::kObjectPath),
                                                             QLatin1String(BusService::kScriptingInterface), QStringLiteral("Rename"));
        message.setArguments({busVariant(2), arguments});
        QDBusPendingCallWatcher watcher(client().asyncCall(message, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, 5000));
        EXPECT_EQ(watcher.reply().type(), QDBusMessage::ReplyMessage);
    }
    EXPECT_EQ(alerts.held.size(), 2u);
    EXPECT_EQ(handed, std::vector<SpaceCommand>(2, SpaceCommand::rename(Ref::number(2), std::nullopt)));
}
