#include "App/Doors/LocalAPI.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Foundation/DataFile.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/RecordingFront.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumivast;
using Ref = SpaceCommand::SpaceRef;

namespace {

// The server's timing as the product defines it, written out so a changed constant fails.
constexpr Duration kRequestTimeout = 5s; // from accepting a connection to its whole request

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

test::RecordingFront readers()
{
    test::RecordingFront queries;
    queries.token = [] { return kToken; };
    queries.state = [] { return QByteArrayLiteral("{\"spaces\":[]}"); };
    return queries;
}

struct Case {
    const char* request;
    const char* status;
    const char* body;
    std::optional<SpaceCommand> command = std::nullopt;
};

} // namespace

TEST(LocalAPIRespond, ReadsRequestsAsTheContractSays)
{
    const char* state = R"({"spaces":[]})";
    const char* notFound = R"({"error":"not found"})";
    const char* unauthorized = R"({"error":"missing or wrong token"})";
    const char* unknown = R"({"error":"unknown command"})";
    const char* ok = R"({"ok":true})";
    const SpaceCommand switch3 = SpaceCommand::switchTo(Ref::number(3));
    const Case cases[] = {
        // Request line.
        {"", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET\r\n/spaces", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET /spaces", "200 OK", state},
        {"GET    /spaces   HTTP/1.1\r\n\r\n", "200 OK", state},
        {"GET /spaces?x=1 HTTP/1.1\r\n\r\n", "200 OK", state},
        {"GET /%73paces HTTP/1.1\r\n\r\n", "200 OK", state},
        // A head other readers could take differently: lines ended by a bare LF, two Hosts.
        {"GET /spaces HTTP/1.1\nHost: evil.example\n\n", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET /spaces HTTP/1.1\r\nHost: localhost\nX: y\r\n\r\n", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET /spaces HTTP/1.1\r\nHost: localhost\r\nhost: evil.example\r\n\r\n", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET /spaces HTTP/1.1\r\nHost: localhost\r\nHOST: 127.0.0.1\r\n\r\n", "400 Bad Request", R"({"error":"bad request"})"},
        {"GET /spaces HTTP/1.1\r\nHost: localhost\r\n\r\nHost: x\nline\n", "200 OK", state}, // the body is not read
        // Method and path match exactly.
        {"get /spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"GET /Spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"GET /spaces/ HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"POST /spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"GET /command HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        // The target must begin with "/": nothing may reshape the URL around it.
        {"GET :57301/spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"GET @x/spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        {"GET http://localhost/spaces HTTP/1.1\r\n\r\n", "404 Not Found", notFound},
        // Host: loopback names with any port and case, or none at all.
        {"GET /spaces HTTP/1.1\r\nHost: 127.0.0.1:57301\r\n\r\n", "200 OK", state},
        {"GET /spaces HTTP/1.1\r\nHost: LocalHost\r\n\r\n", "200 OK", state},
        {"GET /spaces HTTP/1.1\r\nHost: [::1]:8080\r\n\r\n", "200 OK", state},
        {"GET /spaces HTTP/1.1\r\nHost: rebound.example:57301\r\n\r\n", "404 Not Found", notFound},
        {"GET /spaces HTTP/1.1\r\nHost: localhost.example\r\n\r\n", "404 Not Found", notFound},
        {"GET /spaces HTTP/1.1\r\nHost: localhost:80x\r\n\r\n", "404 Not Found", notFound},
        {"POST /command?url=lumivast%3A%2F%2Fswitch%2F3 HTTP/1.1\r\nHost: evil\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef\r\n\r\n",
         "404 Not Found", notFound},
        // The token comes first.
        {"POST /command HTTP/1.1\r\n\r\n", "401 Unauthorized", unauthorized},
        {"POST /command?url=lumivast://switch/3 HTTP/1.1\r\n\r\n", "401 Unauthorized", unauthorized},
        {"POST /command?url=x HTTP/1.1\r\nauthorization: bearer 0123456789abcdef0123456789abcdef\r\n\r\n",
         "401 Unauthorized", unauthorized},
        {"POST /command?url=x HTTP/1.1\r\nAuthorization : Bearer 0123456789abcdef0123456789abcdef\r\n\r\n",
         "401 Unauthorized", unauthorized},
        {"POST /command?url=x HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0123456789abcde\r\n\r\n",
         "401 Unauthorized", unauthorized},
        {"POST /command?url=x HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0123456789abcdef0\r\n\r\n",
         "401 Unauthorized", unauthorized},
        {"POST /command?url=lumivast%3A%2F%2Fswitch%2F3 HTTP/1.1\r\nAuthorization: Bearer wrong\r\n"
         "Authorization: Bearer 0123456789abcdef0123456789abcdef\r\n\r\n",
         "401 Unauthorized", unauthorized},
        // Then the first "url" item, read as the URL scheme reads it.
        {"POST /command?url=lumivast%3A%2F%2Fswitch%2F3 HTTP/1.1\r\nAuthorization: \tBearer "
         "0123456789abcdef0123456789abcdef \r\n\r\n",
         "200 OK", ok, switch3},
        {"POST /command?url=lumivast://switch/3&url=lumivast://back HTTP/1.1\r\n\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef",
         "200 OK", ok, switch3}, // a body line with a colon counts as a header
        {"POST /command?url=lumivast%3A%2F%2Frename%2F2%3Fname%3DMail%2520Box HTTP/1.1\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef\r\n\r\n",
         "200 OK", ok, SpaceCommand::rename(Ref::number(2), QStringLiteral("Mail Box"))},
        {"POST /command HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0123456789abcdef\r\n\r\n", "400 Bad Request",
         unknown},
        {"POST /command?url HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0123456789abcdef\r\n\r\n",
         "400 Bad Request", unknown},
        {"POST /command?URL=lumivast://back HTTP/1.1\r\nAuthorization: Bearer 0123456789abcdef0123456789abcdef\r\n\r\n",
         "400 Bad Request", unknown},
        {"POST /command?url=lumivast://no-such-command HTTP/1.1\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef\r\n\r\n",
         "400 Bad Request", unknown},
        {"POST /command?url=https://example.com/switch/3 HTTP/1.1\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef\r\n\r\n",
         "400 Bad Request", unknown},
        {"POST /command?url=lumivast%3A%2F%2Fswi%20tch HTTP/1.1\r\nAuthorization: Bearer "
         "0123456789abcdef0123456789abcdef\r\n\r\n",
         "400 Bad Request", unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const LocalAPI::Response response = LocalAPI::respond(QString::fromUtf8(c.request), readers());
        EXPECT_EQ(response.status, QByteArray(c.status));
        EXPECT_EQ(response.body, QByteArray(c.body));
        EXPECT_EQ(response.command, c.command);
    }
}

TEST(LocalAPIRespond, ReadsTheTokenOnlyForCommandsAndTheStateOnlyForSpaces)
{
    const test::RecordingFront counting = readers();
    LocalAPI::respond(QStringLiteral("GET /spaces"), counting);
    LocalAPI::respond(QStringLiteral("GET /nothing"), counting);
    EXPECT_EQ(counting.tokenReads, 0);
    EXPECT_EQ(counting.stateReads, 1);
    LocalAPI::respond(QStringLiteral("POST /command"), counting);
    EXPECT_EQ(counting.tokenReads, 1);
    EXPECT_EQ(counting.stateReads, 1);
}

TEST(LocalAPIRespond, ReplyIsExactToTheByte)
{
    const QByteArray body = QStringLiteral("{\"name\":\"Été\"}").toUtf8();
    EXPECT_EQ(LocalAPI::reply({"200 OK", body, std::nullopt}),
              QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 16\r\n"
                         "Connection: close\r\n\r\n{\"name\":\"\xC3\x89t\xC3\xA9\"}"));
}

namespace {

class LocalAPITest : public test::TempHomeTest {
protected:
    LocalAPITest()
    {
        // The files themselves, as the program reads them.
        front.token = &LocalAPI::token;
        front.state = &LocalAPI::stateBody;
        Settings::registerDefaults();
        Settings::defaults().set(Settings::Key::localAPI, true);
        api.refresh();
    }

    static bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

    // Connects, sends the pieces (waiting for the server to answer between
    // them when asked), and returns everything received until the server closed.
    QByteArray exchange(const QList<QByteArray>& pieces, bool waitBetween = false)
    {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, api.serverPort());
        EXPECT_TRUE(client.waitForConnected(5000));
        QByteArray received;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
        for (const QByteArray& piece : pieces) {
            client.write(piece);
            client.flush();
            if (waitBetween)
                waitFor([&] { return !received.isEmpty() || client.state() != QAbstractSocket::ConnectedState; });
        }
        EXPECT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
        received += client.readAll();
        return received;
    }

    static QByteArray wire(const QByteArray& status, const QByteArray& body)
    {
        return LocalAPI::reply({status, body, std::nullopt});
    }

    VirtualScheduler scheduler;
    test::RecordingFront front;
    LocalAPI api{scheduler, front, front, 0};
};

} // namespace

TEST_F(LocalAPITest, ServesTheStateFileBytesOverASocket)
{
    ASSERT_TRUE(api.isListening());
    EXPECT_EQ(exchange({"GET /spaces HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}), wire("200 OK", "{}"));

    const QByteArray state = QStringLiteral("{\n  \"name\": \"Büro — 東京\"\n}").toUtf8();
    ASSERT_TRUE(DataFile::write(AppPaths::file(QStringLiteral("state.json")), state));
    const QByteArray answer = exchange({"GET /spaces HTTP/1.1\r\n\r\n"});
    EXPECT_EQ(answer, wire("200 OK", state));
    EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(state.size()) + "\r\n"));
    EXPECT_GT(state.size(), QString::fromUtf8(state).size());
    EXPECT_EQ(api.connectionCount(), 0u);
}

TEST_F(LocalAPITest, ClosesWithoutAReplyOnInvalidText)
{
    EXPECT_EQ(exchange({"GET /spaces\xC3\x28 HTTP/1.1\r\n\r\n"}), QByteArray());
    EXPECT_EQ(api.connectionCount(), 0u);
}

TEST_F(LocalAPITest, AnswersFromTheFirstPieceAlone)
{

    const QByteArray answer = exchange({"POST /command?url=lumivast%3A%2F%2Fswitch%2F3 HTTP/1.1\r\n",
                                        "Authorization: Bearer " + LocalAPI::token().toUtf8() + "\r\n\r\n"},
                                       true);
    EXPECT_EQ(answer, wire("401 Unauthorized", R"({"error":"missing or wrong token"})"));
    EXPECT_TRUE(front.commands.empty());
}

TEST_F(LocalAPITest, HandsTheCommandOverBeforeReplyingEvenWhenTheListenerStopsMeanwhile)
{
    bool repliedEarly = false;
    front.whilePerforming = [&](const SpaceCommand& command) {
        EXPECT_EQ(command, SpaceCommand::rename(Ref::number(2), std::nullopt));
        // The setting goes off while the command runs.
        Settings::defaults().set(Settings::Key::localAPI, false);
        api.refresh();
        repliedEarly = api.connectionCount() != 1;
    };
    const QByteArray request = "POST /command?url=lumivast://rename/2 HTTP/1.1\r\nAuthorization: Bearer "
        + LocalAPI::token().toUtf8() + "\r\n\r\n";
    EXPECT_EQ(exchange({request}), wire("200 OK", R"({"ok":true})"));
    EXPECT_FALSE(repliedEarly);
    EXPECT_FALSE(api.isListening());
}

TEST_F(LocalAPITest, TokenFileIsTrimmedReplacedWhenBlankAndPrivateFromItsFirstByte)
{
    const QString path = AppPaths::file(QStringLiteral("api-token.txt"));
    ASSERT_TRUE(QFile::remove(path)); // made when the API started listening
    const mode_t previous = ::umask(0);
    const QString made = LocalAPI::token();
    ::umask(previous);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(made).hasMatch()) << made.toStdString();
    struct stat info{};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), made.toUtf8()); // no line end
    file.close();
    EXPECT_EQ(LocalAPI::token(), made);

    ASSERT_TRUE(DataFile::write(path, "  my-own-token\n"));
    EXPECT_EQ(LocalAPI::token(), QStringLiteral("my-own-token"));
    EXPECT_EQ(LocalAPI::respond(QStringLiteral("POST /command?url=lumivast://back\r\nAuthorization: Bearer my-own-token"),
                                front)
                  .status,
              QByteArray("200 OK"));

    ASSERT_TRUE(DataFile::write(path, " \n"));
    const QString replaced = LocalAPI::token();
    EXPECT_EQ(replaced.size(), 32);
    EXPECT_EQ(LocalAPI::token(), replaced);
}

TEST_F(LocalAPITest, TheTokenFileIsThereAndPrivateWhileTheAPIListens)
{
    const QString path = AppPaths::file(QStringLiteral("api-token.txt"));
    const auto mode = [&path] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0u;
    };
    const auto restart = [this] {
        Settings::defaults().set(Settings::Key::localAPI, false);
        api.refresh();
        Settings::defaults().set(Settings::Key::localAPI, true);
        api.refresh();
        ASSERT_TRUE(api.isListening());
    };
    // Before any request or copy: a script can read it at once.
    ASSERT_TRUE(api.isListening());
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(LocalAPI::token().size(), 32);

    // A token the user wrote with a wider mode is kept, and kept to its owner.
    QFile own(path);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write(" my-own-token\n");
    own.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    restart();
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(LocalAPI::token(), QStringLiteral("my-own-token"));

    ASSERT_TRUE(QFile::remove(path));
    restart();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(mode(), 0600u);

    // Kept elsewhere through the user's own link: the file there is made private.
    QTemporaryDir dotfiles;
    const QString kept = dotfiles.filePath("token");
    ASSERT_TRUE(DataFile::write(kept, " linked-token\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0644), 0);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(kept, path));
    restart();
    EXPECT_EQ(mode(), 0600u);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(LocalAPI::token(), QStringLiteral("linked-token"));

    // Another user's token file is never taken: its token would run commands.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(DataFile::write(path, "their-token"));
    if (::chown(QFile::encodeName(path).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    restart();
    EXPECT_EQ(QFileInfo(path).ownerId(), ::geteuid());
    EXPECT_EQ(mode(), 0600u);
    const QString fresh = LocalAPI::token();
    EXPECT_EQ(fresh.size(), 32);
    EXPECT_EQ(DataFile::read(path).bytes, fresh.toUtf8());
}

TEST_F(LocalAPITest, UnusableDataFolderRefusesEveryCommand)
{
    // Root writes through permissions, so the folder's path is made unusable instead.
    const QString folder = AppPaths::supportDirectory();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_NE(LocalAPI::token(), LocalAPI::token());
    for (int i = 0; i < 2; ++i) {
        const QByteArray request = "POST /command?url=lumivast://back HTTP/1.1\r\nAuthorization: Bearer "
            + LocalAPI::token().toUtf8() + "\r\n\r\n";
        EXPECT_EQ(exchange({request}), wire("401 Unauthorized", R"({"error":"missing or wrong token"})"));
    }
}

TEST_F(LocalAPITest, IdleConnectionsCloseAfterFiveSeconds)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, api.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(waitFor([&] { return api.connectionCount() == 1; }));
    scheduler.advance(kRequestTimeout - 1ms);
    EXPECT_EQ(api.connectionCount(), 1u);
    scheduler.advance(1ms);
    EXPECT_EQ(api.connectionCount(), 0u);
    EXPECT_TRUE(waitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(client.readAll(), QByteArray());
}

TEST_F(LocalAPITest, AtTheCapANewcomerReplacesTheOldestIdleConnection)
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    std::size_t most = 0;
    for (std::size_t i = 0; i < LocalAPI::kMaxConnections + 10; ++i) {
        if (i == LocalAPI::kMaxConnections)
            scheduler.advance(25ms);
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, api.serverPort());
        ASSERT_TRUE(client->waitForConnected(5000));
        idle.push_back(std::move(client));
        const std::size_t expected = std::min(i + 1, LocalAPI::kMaxConnections);
        ASSERT_TRUE(waitFor([&] {
            most = std::max(most, api.connectionCount());
            return api.connectionCount() == expected && (i < LocalAPI::kMaxConnections || idle[i - LocalAPI::kMaxConnections]->state() == QAbstractSocket::UnconnectedState);
        })) << i;
    }
    EXPECT_EQ(most, LocalAPI::kMaxConnections);
    // The oldest ten were replaced; a real request still gets through.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(idle[i]->state(), QAbstractSocket::UnconnectedState) << i;
    EXPECT_EQ(idle[10]->state(), QAbstractSocket::ConnectedState);
    scheduler.advance(25ms); // the newest had their chance too
    EXPECT_EQ(exchange({"GET /spaces HTTP/1.1\r\n\r\n"}), wire("200 OK", "{}"));
    EXPECT_LE(api.connectionCount(), LocalAPI::kMaxConnections);
}

// Connections that send nothing, hundreds at once or two hundred a second on and on: a real
// request waits in the listen queue meanwhile and is answered within two seconds.
TEST_F(LocalAPITest, ARealRequestIsAnsweredWithinTwoSecondsUnderAFloodOfIdleConnections)
{
    for (const bool onAndOn : {false, true}) {
        SCOPED_TRACE(onAndOn ? "200 a second" : "300 at once");
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        const auto open = [&](int count) {
            for (int i = 0; i < count; ++i) {
                flood.push_back(std::make_unique<QTcpSocket>());
                flood.back()->connectToHost(QHostAddress::LocalHost, api.serverPort());
            }
        };
        open(300);
        ASSERT_TRUE(waitFor([&] { return flood.back()->state() == QAbstractSocket::ConnectedState; }));
        QTcpSocket client;
        QByteArray received;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { received += client.readAll(); });
        client.connectToHost(QHostAddress::LocalHost, api.serverPort());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write("GET /spaces HTTP/1.1\r\n\r\n");
        client.flush();
        Duration waited{};
        while (client.state() != QAbstractSocket::UnconnectedState && waited < 5s) {
            QTest::qWait(2);
            scheduler.advance(10ms);
            waited += 10ms;
            if (onAndOn)
                open(2);
        }
        received += client.readAll();
        EXPECT_EQ(received, wire("200 OK", "{}"));
        EXPECT_LE(waited, 2s);
        EXPECT_LE(api.connectionCount(), LocalAPI::kMaxConnections);
        flood.clear();
        EXPECT_TRUE(waitFor([&] {
            scheduler.advance(10ms);
            return api.connectionCount() == 0;
        }));
    }
}

TEST_F(LocalAPITest, AFloodOfFreshIdleConnectionsDoesNotEvictRequestsAcceptedWithThem)
{
    // Good requests are sent first; idle ones follow at once, past the cap, before anything is read.
    const std::size_t good = 8;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<QByteArray> received(good);
    for (std::size_t i = 0; i < good + LocalAPI::kMaxConnections; ++i) {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, api.serverPort());
        ASSERT_TRUE(client->waitForConnected(5000));
        if (i < good) {
            QObject::connect(client.get(), &QTcpSocket::readyRead, [&received, i, c = client.get()] { received[i] += c->readAll(); });
            client->write("GET /spaces HTTP/1.1\r\n\r\n");
            client->flush();
        }
        clients.push_back(std::move(client));
    }
    ASSERT_TRUE(waitFor([&] {
        return std::all_of(clients.begin(), clients.begin() + good,
                           [](const auto& c) { return c->state() == QAbstractSocket::UnconnectedState; });
    }));
    for (std::size_t i = 0; i < good; ++i)
        EXPECT_EQ(received[i], wire("200 OK", "{}")) << i;
}

TEST_F(LocalAPITest, AClientThatLeavesWhileItsCommandRunsDoesNotTakeTheProgramDown)
{
    // Three ways of leaving: closing, resetting, and shutting only its own side.
    for (const int leaving : {0, 1, 2}) {
        QTcpSocket client;
        bool ran = false;
        front.whilePerforming = [&](const SpaceCommand&) {
            ran = true;
            if (leaving == 0)
                client.close();
            else if (leaving == 1)
                client.abort();
            else
                ::shutdown(int(client.socketDescriptor()), SHUT_WR);
        };
        client.connectToHost(QHostAddress::LocalHost, api.serverPort());
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write("POST /command?url=lumivast://rename/2 HTTP/1.1\r\nAuthorization: Bearer "
                     + LocalAPI::token().toUtf8() + "\r\n\r\n");
        client.flush();
        ASSERT_TRUE(waitFor([&] { return ran; })) << leaving;
        ASSERT_TRUE(waitFor([&] { return api.connectionCount() == 0; })) << leaving;
        client.abort();
    }
    // Still serving.
    EXPECT_EQ(exchange({"GET /spaces HTTP/1.1\r\n\r\n"}), wire("200 OK", "{}"));
}
