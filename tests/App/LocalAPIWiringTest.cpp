#include "App/Program/AppDelegate.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Foundation/DataFile.h"
#include "tests/support/FakeAlertService.h"
#include "tests/support/FakeStatusItem.h"
#include "tests/support/HudReading.h"
#include "tests/support/SimWorldTest.h"
#include "UI/Settings/GeneralPane.h"
#include "UI/Settings/SettingsWindow.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumivast;

namespace {

// Log lines of one category while the capture lives.
class LogCapture {
public:
    LogCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&LogCapture::record); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static QStringList& lines() { return s_lines; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        s_lines.append(QString::number(int(type)) + QLatin1Char(' ') + QLatin1String(context.category)
                       + QLatin1Char(' ') + message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class LocalAPIWiringTest : public test::SimWorldTest {
protected:
    void launch(quint16 port = 0)
    {
        delegate = std::make_unique<AppDelegate>(scheduler, alerts, statusItem, QStringList{QStringLiteral("lumivast")},
                                                 nullptr, port);
        delegate->applicationDidFinishLaunching();
        scheduler.advance(500ms);
    }

    // The whole answer, or nothing when the connection was refused.
    QByteArray request(const QByteArray& text, quint16 port)
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        if (!client.waitForConnected(5000))
            return {};
        QByteArray received;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
        client.write(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
        return received + client.readAll();
    }

    QByteArray switchTo3() const { return switchTo3With(LocalAPI::token()); }
    static QByteArray switchTo3With(const QString& token)
    {
        return "POST /command?url=lumivast%3A%2F%2Fswitch%2F3 HTTP/1.1\r\nHost: 127.0.0.1:57301\r\n"
               "Authorization: Bearer "
            + token.toUtf8() + "\r\n\r\n";
    }

    int currentDesktop() { return delegate->watcher().snapshot().currentSpace()->desktopNumber.value_or(0); }

    test::FakeAlertService alerts;
    test::FakeStatusItem statusItem;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(LocalAPIWiringTest, ListenerFollowsTheSettingAndCommandsReachTheDispatcher)
{
    launch();
    LocalAPI& api = delegate->localAPI();
    EXPECT_FALSE(api.isListening()); // off by default

    Settings::defaults().set(Settings::Key::localAPI, true);
    ASSERT_TRUE(api.isListening());
    const quint16 port = api.serverPort();
    EXPECT_TRUE(request("GET /spaces HTTP/1.1\r\n\r\n", port).startsWith("HTTP/1.1 200 OK\r\n"));
    const QString token = LocalAPI::token();
    EXPECT_TRUE(request(switchTo3(), port).endsWith(R"({"ok":true})"));
    scheduler.advance(1s);
    EXPECT_EQ(currentDesktop(), 3);
    EXPECT_EQ(test::lastHudTitle(delegate->hud()), QStringLiteral("Desktop 3"));

    // An unknown command is refused without a toast.
    const QString before = test::lastHudTitle(delegate->hud());
    EXPECT_TRUE(request("POST /command?url=lumivast://frobnicate HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                            + "\r\n\r\n",
                        port)
                    .endsWith(R"({"error":"unknown command"})"));
    EXPECT_EQ(test::lastHudTitle(delegate->hud()), before);

    Settings::defaults().set(Settings::Key::localAPI, false);
    EXPECT_FALSE(api.isListening());
    EXPECT_EQ(request("GET /spaces HTTP/1.1\r\n\r\n", port), QByteArray());

    Settings::defaults().set(Settings::Key::localAPI, true);
    ASSERT_TRUE(api.isListening());
    EXPECT_EQ(LocalAPI::token(), token);
    delegate->commands().perform(SpaceCommand::switchTo(SpaceCommand::SpaceRef::number(1)));
    scheduler.advance(1s);
    EXPECT_TRUE(request(switchTo3(), api.serverPort()).endsWith(R"({"ok":true})"));
    scheduler.advance(1s);
    EXPECT_EQ(currentDesktop(), 3);
}

// A client whose "localhost" is the address another local user holds would hand that user the token: the
// API serves only from the port on every loopback address, says so as a warning, and offers no token.
// Scripts that read the token file may have sent the token there already: it is withdrawn, no token is
// on disk while the port is held, and the start that serves again refuses what went to that program.
TEST_F(LocalAPIWiringTest, APortHeldOnEitherLoopbackAddressKeepsTheAPIOffUntilItIsFree)
{
    QTcpServer probe;
    const bool hasIPv6 = probe.listen(QHostAddress::LocalHostIPv6, 0);
    probe.close();
    Settings::registerDefaults();
    Settings::defaults().set(Settings::Key::localAPI, true);
    Settings::defaults().set(Settings::Key::didShowOnboarding, true); // its own settings change would retry at once
    const QString tokenFile = AppPaths::file(QStringLiteral("api-token.txt"));
    struct Case {
        QHostAddress::SpecialAddress held;
        const char* name;
        const char* refused; // the address the program finds held
    };
    const Case cases[] = {
        {QHostAddress::LocalHost, "127.0.0.1", "127.0.0.1"},
        {QHostAddress::LocalHostIPv6, "::1", "::1"},
        {QHostAddress::Any, "[::], both stacks", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.held != QHostAddress::LocalHost && !hasIPv6) {
            if (qEnvironmentVariableIsSet("LUMIVAST_TEST_NO_SKIPS"))
                ADD_FAILURE() << "this machine has no IPv6 loopback address";
            continue;
        }
        // The last session's token, which scripts send wherever the port leads.
        const QString old = LocalAPI::token();
        QTcpServer squatter;
        ASSERT_TRUE(squatter.listen(c.held, 0));
        const quint16 port = squatter.serverPort();
        std::optional<LogCapture> log(std::in_place);
        launch(port);
        LocalAPI& api = delegate->localAPI();
        EXPECT_FALSE(api.isListening());
        EXPECT_TRUE(api.portTaken());
        const QString expected = QStringLiteral("%1 lumivast.LocalAPI port %2 on %3 is taken by another program: the local API is off")
                                     .arg(int(QtWarningMsg))
                                     .arg(port)
                                     .arg(QLatin1String(c.refused));
        EXPECT_EQ(LogCapture::lines().count(expected), 1) << LogCapture::lines().join(QLatin1Char('\n')).toStdString();
        log.reset();
        // Nothing listens on the other address either (where the squatter does not hold both).
        if (c.held != QHostAddress::Any) {
            QTcpServer other;
            EXPECT_TRUE(other.listen(c.held == QHostAddress::LocalHost && hasIPv6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port));
            other.close();
        }
        // The settings pane says so and offers no token.
        delegate->settingsWindow().show(SettingsTab::general);
        auto* pane = qobject_cast<GeneralPane*>(delegate->settingsWindow().window()->pane());
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->portTakenCaption()->isVisibleTo(pane));
        EXPECT_FALSE(pane->copyTokenButton()->isVisibleTo(pane));
        EXPECT_FALSE(pane->addressRow()->isVisibleTo(pane));
        // What a script would read now, and send to the program on the port.
        QStringList caught{old};
        const DataFile::ReadResult onDisk = DataFile::read(tokenFile);
        EXPECT_EQ(onDisk.status, DataFile::ReadStatus::Missing) << onDisk.bytes.toStdString();
        if (onDisk.status == DataFile::ReadStatus::Read)
            caught << QString::fromUtf8(onDisk.bytes).trimmed();

        // Once the port is free, the next start serves, and the pane offers the token again.
        squatter.close();
        Settings::defaults().set(Settings::Key::hudEnabled, !Settings::defaults().boolValue(Settings::Key::hudEnabled));
        ASSERT_TRUE(api.isListening());
        EXPECT_FALSE(api.portTaken());
        EXPECT_EQ(api.serverPort(), port);
        EXPECT_TRUE(request("GET /spaces HTTP/1.1\r\n\r\n", port).startsWith("HTTP/1.1 200 OK\r\n"));
        EXPECT_FALSE(pane->portTakenCaption()->isVisibleTo(pane));
        EXPECT_TRUE(pane->copyTokenButton()->isVisibleTo(pane));
        // With a new token, in the file and its form; what was caught is refused.
        const QString fresh = QString::fromUtf8(DataFile::read(tokenFile).bytes);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(fresh).hasMatch()) << fresh.toStdString();
        struct stat status {};
        ASSERT_EQ(::stat(QFile::encodeName(tokenFile).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_FALSE(caught.contains(fresh));
        for (const QString& token : caught)
            EXPECT_TRUE(request(switchTo3With(token), port).startsWith("HTTP/1.1 401 Unauthorized\r\n"));
        EXPECT_TRUE(request(switchTo3With(fresh), port).endsWith(R"({"ok":true})"));
        delegate.reset();
    }
}

TEST_F(LocalAPIWiringTest, ARenameWithoutANameRepliesAtOnceAndItsDialogAnswersAfterTheClientWent)
{
    launch();
    Settings::defaults().set(Settings::Key::localAPI, true);
    LocalAPI& api = delegate->localAPI();
    ASSERT_TRUE(api.isListening());
    alerts.holding = true;
    const QByteArray rename = "POST /command?url=lumivast%3A%2F%2Frename%2F2 HTTP/1.1\r\nAuthorization: Bearer "
        + LocalAPI::token().toUtf8() + "\r\n\r\n";
    // The reply does not wait for the dialog, and the client goes while it is up.
    EXPECT_TRUE(request(rename, api.serverPort()).endsWith(R"({"ok":true})"));
    ASSERT_EQ(alerts.held.size(), 1u);
    EXPECT_EQ(alerts.held.front().first.messageText, QStringLiteral("Rename Space"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return api.connectionCount() == 0; }, 5000));

    alerts.answers = {AlertAnswer{0, QStringLiteral("Mail"), false}};
    EXPECT_EQ(alerts.answerHeld(), 1u);
    const std::vector<Space> spaces = delegate->watcher().snapshot().allSpaces();
    const auto second = std::find_if(spaces.begin(), spaces.end(), [](const Space& s) { return s.desktopNumber == 2; });
    ASSERT_NE(second, spaces.end());
    EXPECT_EQ(delegate->store().displayName(*second), QStringLiteral("Mail"));
    EXPECT_TRUE(request("GET /spaces HTTP/1.1\r\n\r\n", api.serverPort()).startsWith("HTTP/1.1 200 OK\r\n"));
}
