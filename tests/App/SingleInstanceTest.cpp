#include "App/Front/HandOver.h"
#include "App/Front/LaunchRoad.h"
#include "App/Doors/SingleInstance.h"
#include "Foundation/VirtualScheduler.h"
#include "tests/support/EndsWithTests.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumivast;

namespace {

// The instance socket's timing as the product defines it, written out so a changed constant fails.
constexpr Duration kReadDeadline = 3s; // for a second launch to send its whole message

class SingleInstanceTest : public test::TempHomeTest {
protected:
    SingleInstanceTest()
    {
        primary.onURL = [this](const QString& url) { received.append(QStringLiteral("url ") + url); };
        primary.onReopen = [this] { received.append(QStringLiteral("reopen")); };
        primary.onSettings = recordSettings();
    }

    // An instance that records as `primary` does, in a private runtime folder of
    // its own; `environment` then leads a launch of the executable to it.
    std::unique_ptr<SingleInstance> runFor(QProcessEnvironment& environment)
    {
        const QString runtime = home.path(QStringLiteral("runtime"));
        EXPECT_EQ(SingleInstance::claimPrivateFolder(runtime), QString());
        auto running = std::make_unique<SingleInstance>(scheduler, SingleInstance::socketPath(runtime));
        running->onURL = primary.onURL;
        running->onReopen = primary.onReopen;
        running->onSettings = primary.onSettings;
        EXPECT_EQ(start(*running), SingleInstance::Role::primary);
        running->startDelivery();
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return running;
    }

    // The running instance's start as the program makes it: the lock the launch took, then the socket.
    static SingleInstance::Role start(SingleInstance& instance, bool listen = true)
    {
        HandOver launch(QFile::encodeName(instance.serverName()).toStdString());
        if (launch.claim(500ms) != HandOver::Claim::held || !instance.adoptLock(launch.takeLock()))
            return SingleInstance::Role::failed;
        return listen ? instance.listen() : SingleInstance::Role::primary;
    }

    // A later launch's side, through the launch's own client.
    HandOver launch() const { return HandOver(QFile::encodeName(name).toStdString()); }
    bool forward(const QStringList& urls, const QString& tab = {}, Duration timeout = HandOver::kAnswerTimeout) const
    {
        std::vector<std::string> texts;
        for (const QString& url : urls)
            texts.push_back(url.toStdString());
        return launch().forwardLaunch(texts, tab.toStdString(), timeout);
    }

    // Records the word; only "Time" names no tab here.
    std::function<bool(const QString&)> recordSettings()
    {
        return [this](const QString& tab) {
            received.append(QStringLiteral("settings ") + tab);
            return tab != QLatin1String("Time");
        };
    }

    // Runs `work` as a second launch would (its own thread, blocking calls)
    // while this thread serves the running instance's event loop.
    template <typename Work>
    auto asSecondLaunch(Work work) -> decltype(work())
    {
        std::optional<decltype(work())> result;
        std::unique_ptr<QThread> thread(QThread::create([&] { result = work(); }));
        thread->start();
        const QDeadlineTimer deadline(10000);
        while (!thread->isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thread->wait();
        QCoreApplication::processEvents();
        return *result;
    }

    // Serves the running instance's loop until `done` or a few seconds passed.
    template <typename Done>
    static void serveUntil(Done done)
    {
        const QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    VirtualScheduler scheduler;
    const QString name = home.path(QStringLiteral("instance.socket"));
    SingleInstance primary{scheduler, name};
    QStringList received;
};

TEST_F(SingleInstanceTest, ASecondLaunchHandsItsURLsAndReopenToTheRunningOne)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.addLaunchURLs({"lumivast://switch/1"});

    const bool forwarded = asSecondLaunch([this] {
        HandOver second = launch();
        return second.claim() == HandOver::Claim::running
            && second.forwardLaunch({"lumivast://switch/3", "lumivast://rename?name=Caf\u00e9\nline"}) && second.forwardLaunch({});
    });
    EXPECT_TRUE(forwarded);
    // Nothing acts before the program is ready; then the launch's own URL goes first.
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(primary.waitingCount(), 4u);
    primary.startDelivery();
    EXPECT_EQ(received, (QStringList{"url lumivast://switch/1", "url lumivast://switch/3",
                                     QString::fromUtf8("url lumivast://rename?name=Caf\u00e9\nline"), "reopen"}));

    // Once delivering, each message goes straight through.
    received.clear();
    EXPECT_TRUE(asSecondLaunch([this] { return forward({}); }));
    EXPECT_EQ(received, QStringList{"reopen"});
}

TEST_F(SingleInstanceTest, ALaunchsSettingsTabFollowsItsURLsOrTakesThePlaceOfItsReopen)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    const struct {
        QStringList urls;
        QString tab;
        QStringList delivered;
    } rows[] = {
        {{}, "backup", {"settings backup"}},
        {{}, "Time", {"settings Time", "reopen"}}, // names no tab: a reopen as before
        {{"lumivast://switch/2", "lumivast://next"}, "stats",
         {"url lumivast://switch/2", "url lumivast://next", "settings stats"}},
        {{"lumivast://switch/2"}, "Time", {"url lumivast://switch/2", "settings Time"}},
        {{}, {}, {"reopen"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tab.toStdString());
        received.clear();
        EXPECT_TRUE(asSecondLaunch([&] { return forward(row.urls, row.tab); }));
        EXPECT_EQ(received, row.delivered);
    }

    // The line an instance without settings support reads as before: a reopen, or the URL.
    EXPECT_EQ(HandOver::encode({true, {}, "backup"}), "{\"reopen\":true,\"settings\":\"backup\"}\n");
    EXPECT_EQ(HandOver::encode({false, "lumivast://next", "backup"}), "{\"settings\":\"backup\",\"url\":\"lumivast://next\"}\n");
    EXPECT_EQ(HandOver::encode({true, {}, {}}), "{\"reopen\":true}\n");

    // The launch writes its line without Qt; Qt's reader takes back exactly what was sent.
    for (const QString& text : {QStringLiteral("lumivast://note/1?text=\"quoted\" back\\slash"),
                                QStringLiteral("lumivast://rename/2?name=Caf\u00e9 \U0001F600 \u2028"),
                                QStringLiteral("lumivast://note/1?text=a\tb\nc\rd\be\ff") + QChar(1) + QChar(0x1f) + QChar(0x7f)}) {
        SCOPED_TRACE(text.toStdString());
        for (const SingleInstance::Message& message : {SingleInstance::Message{false, text, {}},
                                                       SingleInstance::Message{false, text, text},
                                                       SingleInstance::Message{true, {}, text}}) {
            const QByteArray line = QByteArray::fromStdString(
                HandOver::encode({message.reopen, message.url.toStdString(), message.settings.toStdString()}));
            EXPECT_EQ(SingleInstance::read(line).message, message);
            QJsonObject object = message.reopen ? QJsonObject{{QStringLiteral("reopen"), true}}
                                                : QJsonObject{{QStringLiteral("url"), message.url}};
            object.insert(QStringLiteral("settings"), message.settings);
            if (message.settings.isEmpty())
                object.remove(QStringLiteral("settings"));
            EXPECT_EQ(line, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
        }
    }
}

TEST_F(SingleInstanceTest, NoRunningInstanceMeansTheLaunchBecomesIt)
{
    // Nobody listens: forwarding is not confirmed.
    EXPECT_FALSE(forward({"lumivast://switch/3"}, {}, 200ms));

    // A socket file left by a crashed instance does not stand in the way.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_EQ(start(primary), SingleInstance::Role::primary);
    EXPECT_TRUE(asSecondLaunch([this] { return launch().claim() == HandOver::Claim::running; }));
}

TEST_F(SingleInstanceTest, ALaunchThatHoldsTheLockAlreadyKeepsItInsteadOfClaimingItAgain)
{
    HandOver first = launch();
    ASSERT_EQ(first.claim(), HandOver::Claim::held);
    const int lock = first.takeLock();
    // Another file's descriptor is no claim.
    const int other = ::open(QFile::encodeName(home.path(QStringLiteral("other.lock"))).constData(),
                             O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(primary.adoptLock(other));
    EXPECT_FALSE(primary.adoptLock(-1));
    EXPECT_EQ(primary.listen(), SingleInstance::Role::failed);

    EXPECT_TRUE(primary.adoptLock(lock));
    ASSERT_EQ(primary.listen(), SingleInstance::Role::primary);
    primary.startDelivery();
    // The lock stays held: the next launch finds the program running and hands its URL over.
    EXPECT_TRUE(asSecondLaunch([this] {
        HandOver second = launch();
        return second.claim(500ms) == HandOver::Claim::running && second.forwardLaunch({"lumivast://switch/2"});
    }));
    serveUntil([this] { return !received.isEmpty(); });
    EXPECT_EQ(received, QStringList{"url lumivast://switch/2"});
}

TEST_F(SingleInstanceTest, ALaunchThatComesBeforeTheRunningOneListensIsHandedOverOnceItDoes)
{
    // The launch holds the lock before the program it loads listens.
    ASSERT_EQ(start(primary, false), SingleInstance::Role::primary);
    std::optional<bool> forwarded;
    std::unique_ptr<QThread> late(QThread::create([&] {
        HandOver second = launch();
        forwarded = second.claim(5s) == HandOver::Claim::running && second.forwardLaunch({"lumivast://switch/2"});
    }));
    late->start();
    serveUntil([starting = QDeadlineTimer(300)] { return starting.hasExpired(); });
    EXPECT_FALSE(late->isFinished()); // still asking, not blocked nor running a second instance

    ASSERT_EQ(primary.listen(), SingleInstance::Role::primary);
    primary.startDelivery();
    serveUntil([&] { return late->isFinished() && !received.isEmpty(); });
    late->wait();
    EXPECT_EQ(forwarded, std::optional<bool>(true));
    EXPECT_EQ(received, QStringList{"url lumivast://switch/2"});
}

TEST_F(SingleInstanceTest, MessagesItDoesNotUnderstandAreRefused)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    const QByteArray reply = asSecondLaunch([this] {
        QLocalSocket socket;
        socket.connectToServer(name);
        socket.waitForConnected(2000);
        socket.write("{\"url\": 3}\n");
        socket.waitForBytesWritten(2000);
        socket.waitForReadyRead(2000);
        return socket.readAll();
    });
    EXPECT_EQ(reply, "error\n");

    // An endless line is cut off instead of being buffered without bound.
    const bool aborted = asSecondLaunch([this] {
        QLocalSocket socket;
        socket.connectToServer(name);
        socket.waitForConnected(2000);
        const QByteArray chunk(16 * 1024, 'x');
        for (int i = 0; i < 16 && socket.state() == QLocalSocket::ConnectedState; ++i) {
            socket.write(chunk);
            socket.waitForBytesWritten(2000);
        }
        return socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(2000);
    });
    EXPECT_TRUE(aborted);

    // The limit holds for a line that arrives whole, newline and all.
    const QByteArray oversized = asSecondLaunch([this] {
        QLocalSocket socket;
        socket.connectToServer(name);
        socket.waitForConnected(2000);
        socket.write("{\"url\": \"lumivast://note/1?text=" + QByteArray(70 * 1024, 'x') + "\"}\n");
        socket.waitForBytesWritten(2000);
        socket.waitForReadyRead(2000);
        return socket.readAll();
    });
    EXPECT_EQ(oversized, QByteArray());
    EXPECT_TRUE(received.isEmpty());

    // A line just within the limit is taken.
    const QString longest = QStringLiteral("lumivast://note/1?text=")
        + QString(SingleInstance::maxMessageBytes - 40, QLatin1Char('y'));
    EXPECT_TRUE(asSecondLaunch([&] { return forward({longest}); }));
    EXPECT_EQ(received, QStringList{QStringLiteral("url ") + longest});
}

TEST_F(SingleInstanceTest, AtMostSoManyMessagesWaitForLaunch)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    const bool forwarded = asSecondLaunch([this] {
        bool all = true;
        for (std::size_t i = 0; i < SingleInstance::maxWaitingMessages + 2; ++i)
            all = all && forward({QStringLiteral("lumivast://switch/%1").arg(i)});
        return all;
    });
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(primary.waitingCount(), SingleInstance::maxWaitingMessages);
    primary.startDelivery();
    ASSERT_EQ(std::size_t(received.size()), SingleInstance::maxWaitingMessages);
    EXPECT_EQ(received.front(), "url lumivast://switch/2"); // the oldest went
}

TEST_F(SingleInstanceTest, ALaunchThatCannotReachTheLockHolderNeverTakesOver)
{
    // Another process holds the lock (stopped, or out of descriptors): its
    // socket does not answer, and it must keep it.
    const int holder = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    QFile socketFile(name);
    ASSERT_TRUE(socketFile.open(QIODevice::WriteOnly));
    socketFile.close();

    HandOver late = launch();
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(late.claim(300ms), HandOver::Claim::blocked);
    EXPECT_GE(waited.elapsed(), 300); // it kept asking until its time limit
    EXPECT_EQ(late.problem(), "another Lumivast is running but did not answer within 0.3 s");
    EXPECT_TRUE(QFile::exists(name));

    // Once the holder is gone, its socket file is a leftover and the next launch runs.
    ::close(holder);
    SingleInstance next(scheduler, name);
    EXPECT_EQ(start(next), SingleInstance::Role::primary);
}

TEST_F(SingleInstanceTest, AStoppedInstanceKeepsItsPlaceAndTheLaunchIsNotConfirmed)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    // This thread serves no events meanwhile: the running instance is stopped.
    HandOver late = launch();
    EXPECT_EQ(late.claim(300ms), HandOver::Claim::running);
    EXPECT_FALSE(late.forwardLaunch({"lumivast://switch/2", "lumivast://switch/3"}, {}, 200ms));
    EXPECT_EQ(primary.role(), SingleInstance::Role::primary);
    // Once it runs again it is still reachable.
    primary.startDelivery();
    EXPECT_TRUE(asSecondLaunch([this] { return forward({"lumivast://switch/1"}); }));
    EXPECT_EQ(received.back(), "url lumivast://switch/1");
}

TEST_F(SingleInstanceTest, OnlyAFolderOfThisUsersAloneHoldsTheSocket)
{
    const auto folder = [this](const QString& relative, mode_t mode) {
        const QString path = home.path(relative);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        return path;
    };
    // Made here, or made before with the right owner and mode: used.
    const QString fresh = home.path(QStringLiteral("fresh"));
    EXPECT_EQ(SingleInstance::claimPrivateFolder(fresh), QString());
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(SingleInstance::claimPrivateFolder(fresh), QString());

    EXPECT_TRUE(SingleInstance::claimPrivateFolder(folder("open", 0777)).contains(QStringLiteral("mode is 777")));
    EXPECT_TRUE(SingleInstance::claimPrivateFolder(folder("readable", 0755)).contains(QStringLiteral("mode is 755")));
    ASSERT_TRUE(QFile::link(fresh, home.path(QStringLiteral("link"))));
    EXPECT_EQ(SingleInstance::claimPrivateFolder(home.path(QStringLiteral("link"))), "it is a symbolic link");
    QFile plain(home.path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(SingleInstance::claimPrivateFolder(plain.fileName()), "it is not a folder");
    if (::geteuid() == 0) {
        const QString foreign = folder(QStringLiteral("foreign"), 0700);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_TRUE(SingleInstance::claimPrivateFolder(foreign).contains(QStringLiteral("belongs to user id 65534")));
    }

    // Without a runtime folder, one another user made first at the fallback place is refused, and
    // the program does not stay away for it: it takes a folder in the user's own cache.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray temp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", home.path().toUtf8());
    const QString fallback = home.path(QStringLiteral("lumivast-%1").arg(::geteuid()));
    folder(QStringLiteral("lumivast-%1").arg(::geteuid()), 0777);
    const QString inCache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lumivast/run");
    const SingleInstance::Folder taken = SingleInstance::privateFolder();
    EXPECT_EQ(taken.path, inCache);
    EXPECT_EQ(taken.error, QString());
    EXPECT_EQ(SingleInstance::claimPrivateFolder(inCache), QString());
    EXPECT_EQ(SingleInstance::privateFolder().path, inCache); // found again by the next launch
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    EXPECT_EQ(SingleInstance::privateFolder().path, fallback);
    // A runtime folder that is not private counts as none.
    qputenv("XDG_RUNTIME_DIR", folder(QStringLiteral("shared-runtime"), 0777).toUtf8());
    EXPECT_EQ(SingleInstance::privateFolder().path, fallback);
    // So does one too deep for a socket address.
    const QString deep = home.path(QString(120, QLatin1Char('d')));
    EXPECT_EQ(SingleInstance::claimPrivateFolder(deep), QString());
    qputenv("XDG_RUNTIME_DIR", deep.toUtf8());
    EXPECT_EQ(SingleInstance::privateFolder().path, fallback);
    qputenv("XDG_RUNTIME_DIR", fresh.toUtf8());
    EXPECT_EQ(SingleInstance::privateFolder().path, fresh);
    runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
    temp.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", temp);
}

TEST_F(SingleInstanceTest, TheSocketAndItsLockAreTheUsersAloneWhateverTheUmask)
{
    // The folder is private already; the socket's own bits hold where that folder is not.
    const mode_t umask = ::umask(0);
    const SingleInstance::Role role = start(primary);
    ::umask(umask);
    ASSERT_EQ(role, SingleInstance::Role::primary);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u) << "socket mode " << std::oct << (info.st_mode & 07777);
    ASSERT_EQ(::lstat(QFile::encodeName(name + QStringLiteral(".lock")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "lock mode " << std::oct << (info.st_mode & 07777);
}

TEST_F(SingleInstanceTest, LaunchesOfAnotherUserAreDropped)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    primary.acceptOnlyUser(::geteuid() + 1);
    EXPECT_FALSE(asSecondLaunch([this] { return forward({"lumivast://switch/2"}, {}, 500ms); }));
    EXPECT_TRUE(received.isEmpty());
    EXPECT_EQ(primary.openConnections(), 0u);
}

TEST_F(SingleInstanceTest, IdleConnectionsAreCappedAndClosedAfterTheDeadline)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    const std::size_t extra = 4;
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (std::size_t i = 0; i < SingleInstance::maxConnections + extra; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(name);
        ASSERT_TRUE(idle.back()->waitForConnected(2000));
    }
    const auto closed = [&] {
        return std::size_t(std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        }));
    };
    serveUntil([&] { return closed() == extra; });
    EXPECT_EQ(closed(), extra);
    EXPECT_EQ(primary.openConnections(), SingleInstance::maxConnections);

    scheduler.advance(kReadDeadline - 1ms);
    EXPECT_EQ(primary.openConnections(), SingleInstance::maxConnections);
    scheduler.advance(1ms);
    EXPECT_EQ(primary.openConnections(), 0u);
    serveUntil([&] { return closed() == idle.size(); });
    EXPECT_EQ(closed(), idle.size());

    // Room again for a launch.
    EXPECT_TRUE(asSecondLaunch([this] { return forward({"lumivast://switch/2"}); }));
    EXPECT_EQ(received, QStringList{"url lumivast://switch/2"});
}

} // namespace

TEST(HandOverOutcome, AnOutcomeReadsBackWhateverItsTextHolds)
{
    for (const HandOver::Outcome& outcome : {HandOver::Outcome{true, ""}, HandOver::Outcome{true, "Desktop 3"},
                                            HandOver::Outcome{false, "No Space is called a\\nb\nc\\"},
                                            HandOver::Outcome{false, "Caf\u00e9 \"x\"\n\n"}}) {
        const std::string line = HandOver::encodeOutcome(outcome);
        SCOPED_TRACE(line);
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
        EXPECT_EQ(HandOver::decodeOutcome(line), outcome);
    }
    // A receipt, a refusal, a cut-off line and a broken escape are no outcome.
    for (const char* line : {"ok\n", "error\n", "done Desktop 3", "failed a\\x\n", "done a\\\n", ""})
        EXPECT_EQ(HandOver::decodeOutcome(line), std::nullopt) << line;
}

TEST_F(SingleInstanceTest, ASubcommandsIntentIsAnsweredWithItsOutcomeOnceCarriedOut)
{
    const QString runtime = home.path(QStringLiteral("runtime"));
    ASSERT_EQ(SingleInstance::claimPrivateFolder(runtime), QString());
    SingleInstance running(scheduler, SingleInstance::socketPath(runtime));
    ASSERT_EQ(start(running), SingleInstance::Role::primary);
    const std::string folder = QFile::encodeName(runtime).toStdString();
    QStringList intents;
    SingleInstance::IntentOutcome held;
    running.onIntent = [&](const QString& intent, const QString& argument, SingleInstance::IntentOutcome outcome) {
        intents.append(intent + QLatin1Char(' ') + argument);
        if (intent == u"CurrentSpace")
            outcome(std::nullopt, QStringLiteral("Desktop 2"));
        else if (intent == u"SwitchSpace")
            outcome(QStringLiteral("No Space is called ") + argument, {});
        else if (intent == u"MoveWindow")
            held = std::move(outcome);
        // An outcome that comes later than a hand-over may take.
        if (argument == u"late")
            QTimer::singleShot(0, [&] {
                scheduler.advance(kReadDeadline + 1s);
                held(std::nullopt, {});
            });
        return intent != u"SwitchProfile";
    };
    struct Call {
        std::optional<int> code;
        std::vector<std::string> out, err;
    };
    const auto call = [&](const char* word, const std::string& argument, std::chrono::milliseconds timeout = 2s) {
        return asSecondLaunch([&] {
            Call made;
            made.code = callIntentOverSocket(folder, *subcommandForm(word), argument,
                                             {[&](const std::string& line) { made.out.push_back(line); },
                                              [&](const std::string& line) { made.err.push_back(line); }},
                                             timeout);
            return made;
        });
    };

    // Before the launch is done nothing is carried out: the subcommand is left to the bus.
    EXPECT_EQ(call("current-space", {}).code, std::nullopt);
    EXPECT_TRUE(intents.isEmpty());
    running.startDelivery();

    const Call current = call("current-space", {});
    EXPECT_EQ(current.code, 0);
    EXPECT_EQ(current.out, std::vector<std::string>{"Desktop 2"});
    const Call failed = call("switch-space", "Nope\nat all");
    EXPECT_EQ(failed.code, 1);
    EXPECT_EQ(failed.err, std::vector<std::string>{"lumivast: No Space is called Nope\nat all"});
    EXPECT_TRUE(failed.out.empty());
    // An intent the program does not take here is left to the bus.
    EXPECT_EQ(call("switch-profile", "Work").code, std::nullopt);

    // An outcome that comes later than a hand-over may take is still heard.
    const Call moved = call("move-window", "late");
    EXPECT_EQ(moved.code, 0);
    EXPECT_TRUE(moved.out.empty() && moved.err.empty());

    // One that does not come in time is reported as a bus call's would be.
    const Call unanswered = call("move-window", "4", 300ms);
    EXPECT_EQ(unanswered.code, 1);
    EXPECT_EQ(unanswered.err, std::vector<std::string>{"lumivast: Lumivast did not answer within 0.3 s"});
    EXPECT_EQ(intents, (QStringList{"CurrentSpace ", "SwitchSpace Nope\nat all", "SwitchProfile Work", "MoveWindow late",
                                    "MoveWindow 4"}));
    // An outcome for a caller that went away goes nowhere.
    serveUntil([&] { return running.openConnections() == 0; });
    held(std::nullopt, {});
    scheduler.advance(25s); // how long the running one waits on an intent's outcome
    EXPECT_EQ(running.openConnections(), 0u);
}

TEST_F(SingleInstanceTest, ALinkTooLongToHandOverSaysSoInsteadOfBlamingSilence)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    HandOver second = launch();
    const std::string huge = "lumivast://note/1?text=" + std::string(70 * 1024, 'x');
    EXPECT_FALSE(asSecondLaunch([&] { return second.forwardLaunch({huge}); }));
    EXPECT_TRUE(second.problem().find("71 KB long, more than the 64 KB") != std::string::npos) << second.problem();
    EXPECT_TRUE(second.problem().find("did not answer") == std::string::npos);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(SingleInstanceTest, ALaunchWhoseDeadlinePassesWhileItsURLRunsDoesNotTakeTheProgramDown)
{
    ASSERT_EQ(start(primary), SingleInstance::Role::primary);
    primary.startDelivery();
    primary.onURL = [&](const QString& url) {
        received.append(url);
        // The connection goes while its own signal is on the stack; its socket goes later.
        scheduler.advance(kReadDeadline);
    };
    EXPECT_TRUE(asSecondLaunch([&] { return forward({"lumivast://rename/2"}); }));
    serveUntil([&] { return primary.openConnections() == 0; });
    EXPECT_EQ(received, QStringList{"lumivast://rename/2"});
    EXPECT_EQ(primary.openConnections(), 0u);
}

namespace {

struct LaunchRun {
    int code = -1;
    QString err;
    QString out;
};

// The real executable, run with `arguments` and `environment` while this
// thread serves the running instance's loop.
LaunchRun launchExecutable(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    test::endsWithTests(process);
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), arguments);
    const QDeadlineTimer deadline(20000);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(10);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError()), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

} // namespace

TEST_F(SingleInstanceTest, ALaunchHandsOverWithoutOpeningADisplayOrLoadingTheGuiLibraries)
{
    QProcessEnvironment environment;
    const std::unique_ptr<SingleInstance> running = runFor(environment);
    // A launch that built the program would stop here: no display answers, and x11 is insisted on.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("x11"));
    // The dynamic loader names every library it loads.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));

    const LaunchRun url = launchExecutable({QStringLiteral("lumivast://switch/2")}, environment);
    EXPECT_EQ(url.code, 0) << url.err.right(2000).toStdString();
    const LaunchRun reopen = launchExecutable({}, environment);
    EXPECT_EQ(reopen.code, 0) << reopen.err.right(2000).toStdString();
    const LaunchRun settings = launchExecutable({QStringLiteral("--settings"), QStringLiteral("backup")}, environment);
    EXPECT_EQ(settings.code, 0) << settings.err.right(2000).toStdString();
    EXPECT_EQ(received, (QStringList{QStringLiteral("url lumivast://switch/2"), QStringLiteral("reopen"),
                                     QStringLiteral("settings backup")}));
    for (const LaunchRun& run : {url, reopen, settings}) {
        EXPECT_TRUE(run.err.contains(QStringLiteral("libc.so"))) << "the loader's report is missing";
        for (const char* heavy : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6Network.so", "libxcb.so"})
            EXPECT_FALSE(run.err.contains(QLatin1String(heavy))) << heavy << " was loaded to hand a launch over";
    }
    // A URL, a reopen (what a desktop's URL opener or a key runs) and --version load nothing beyond the C
    // library; a sanitizer's runtime brings the C++ library with it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::vector<const char*> beyondC = {"libQt6Core.so"};
#else
    const std::vector<const char*> beyondC = {"libQt6Core.so", "libstdc++.so", "libgcc_s.so", "libm.so"};
#endif
    const LaunchRun version = launchExecutable({QStringLiteral("--version")}, environment);
    for (const LaunchRun& run : {url, reopen, version}) {
        for (const char* heavy : beyondC)
            EXPECT_FALSE(run.err.contains(QLatin1String(heavy))) << heavy << ": " << run.err.right(2000).toStdString();
    }
}

TEST_F(SingleInstanceTest, HelpVersionAndAMistypedCommandNeitherStartNorReachTheRunningOne)
{
    QProcessEnvironment environment;
    const std::unique_ptr<SingleInstance> running = runFor(environment);
    const QString usage = QString::fromStdString(programUsage());

    for (const char* help : {"--help", "-h"}) {
        const LaunchRun run = launchExecutable({QLatin1String(help)}, environment);
        EXPECT_EQ(run.code, 0) << help;
        EXPECT_EQ(run.err, QString()) << help;
        EXPECT_EQ(run.out, usage + QLatin1Char('\n')) << help;
    }
    for (const QStringList& version : {QStringList{"--version"}, QStringList{"lumivast://next", "--version"}}) {
        const LaunchRun run = launchExecutable(version, environment);
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(run.out, QStringLiteral("lumivast " LUMIVAST_VERSION "\n")) << version.join(' ').toStdString();
        EXPECT_EQ(run.err, QString());
    }
    // A subcommand with a word too many or too few: its usage, and nothing is asked of the program.
    for (const QStringList& miscounted : {QStringList{"switch-space", "Mail", "Box"}, QStringList{"current-space", "2"}}) {
        const LaunchRun run = launchExecutable(miscounted, environment);
        EXPECT_EQ(run.code, 2) << miscounted.join(' ').toStdString();
        EXPECT_EQ(run.err, QString::fromStdString(subcommandUsage()) + QLatin1Char('\n'));
        EXPECT_EQ(run.out, QString());
    }
    const struct {
        QStringList arguments;
        QString shown;
    } mistyped[] = {
        {{"swich-space", "2"}, "swich-space"},
        {{"help"}, "help"},
        {{QString::fromUtf8("sw\x1b[2Jitch\u202e"), "lumivast://switch/2"}, "sw\\x1b[2Jitch\\u202e"},
    };
    for (const auto& row : mistyped) {
        const LaunchRun run = launchExecutable(row.arguments, environment);
        EXPECT_EQ(run.code, 2) << row.shown.toStdString();
        EXPECT_EQ(run.out, QString());
        EXPECT_EQ(run.err, QStringLiteral("lumivast: unknown command '%1'\n").arg(row.shown) + usage + QLatin1Char('\n'));
    }
    EXPECT_EQ(received, QStringList{});

    // What launchers pass stays a launch: "classic" first, a URL, an option. A settings word that names no
    // tab, or none, and "--demo=1" are the program's to ignore: they do not keep it from starting.
    for (const QStringList& arguments :
         {QStringList{"classic"}, QStringList{"lumivast://next", "notes.txt"}, QStringList{"--demo", "words"},
          QStringList{"--settings"}, QStringList{"--settings", "Time"}, QStringList{"--settings", "time"},
          QStringList{"--demo=1"}}) {
        const LaunchRun run = launchExecutable(arguments, environment);
        EXPECT_EQ(run.code, 0) << arguments.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
    }
    EXPECT_EQ(received, (QStringList{"reopen", "url lumivast://next", "reopen", "reopen", "settings Time", "reopen",
                                     "settings time", "reopen"}));
}

// A launch that finds another Lumivast holding the lock but cannot hand its link over ends with 1 and says why on
// the error output, whatever the holder does: it never listens (a socket file left over), it listens but never
// answers (stopped), it answers that it did not understand, or it hangs up without a word. Nothing starts.
TEST_F(SingleInstanceTest, AFailedHandOverEndsWithOneAndSaysWhy)
{
    const QString runtime = home.path(QStringLiteral("runtime"));
    ASSERT_EQ(SingleInstance::claimPrivateFolder(runtime), QString());
    const QByteArray socketPath = QFile::encodeName(SingleInstance::socketPath(runtime));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":64999")); // a launch that started would fail here
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const int holder = ::open((socketPath + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    enum class Holder { NeverListens, NeverAnswers, Refuses, HangsUp };
    const struct {
        Holder holder;
        QString why;
    } rows[] = {
        {Holder::NeverListens, "another Lumivast is running but did not answer within 5 s"},
        {Holder::NeverAnswers, "another Lumivast is running but did not answer within 2 s"},
        {Holder::Refuses, "the running Lumivast did not understand what this launch handed over"},
        {Holder::HangsUp, "the running Lumivast closed the connection without taking what this launch handed over"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why.toStdString());
        ::unlink(socketPath.constData());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(std::size_t(socketPath.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // Never listening: the socket file stays, as a holder that stopped listening leaves it.
        if (row.holder != Holder::NeverListens) {
            ASSERT_EQ(::listen(listener, 8), 0);
        }
        std::atomic<bool> done{false};
        std::thread answering([&] {
            if (row.holder != Holder::Refuses && row.holder != Holder::HangsUp)
                return;
            while (!done) {
                pollfd entry{listener, POLLIN, 0};
                if (::poll(&entry, 1, 50) <= 0)
                    continue;
                const int connection = ::accept(listener, nullptr, nullptr);
                if (connection < 0)
                    continue;
                if (row.holder == Holder::Refuses) {
                    // The launch's line, or the end of its first look whether anyone listens.
                    char byte = 0;
                    while (::recv(connection, &byte, 1, 0) == 1 && byte != '\n') {
                    }
                    ::send(connection, HandOver::kRefusal, std::strlen(HandOver::kRefusal), MSG_NOSIGNAL);
                }
                ::close(connection);
            }
        });
        const LaunchRun run = launchExecutable({QStringLiteral("lumivast://switch/2")}, environment);
        done = true;
        answering.join();
        ::close(listener);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.toStdString(), QStringLiteral("lumivast: %1; not starting a second one\n").arg(row.why).toStdString());
        EXPECT_EQ(run.out.toStdString(), "");
    }
    ::close(holder);
}

TEST_F(SingleInstanceTest, AURLGoesThroughASocketOnlyInAFolderOfTheUsersOwn)
{
    // A runtime folder others may read: whoever listens there is not handed a URL (a note's text, say).
    const QString shared = home.path(QStringLiteral("shared-runtime"));
    ASSERT_EQ(SingleInstance::claimPrivateFolder(shared), QString());
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);
    QStringList heardThere;
    SingleInstance there(scheduler, SingleInstance::socketPath(shared));
    there.onURL = [&](const QString& url) { heardThere.append(url); };
    ASSERT_EQ(start(there), SingleInstance::Role::primary);
    there.startDelivery();
    // The running instance listens in the user's own folder under the temporary one.
    const QString temporary = home.path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    SingleInstance running(scheduler,
                           SingleInstance::socketPath(temporary + QStringLiteral("/lumivast-%1").arg(::geteuid())));
    ASSERT_EQ(SingleInstance::claimPrivateFolder(temporary + QStringLiteral("/lumivast-%1").arg(::geteuid())), QString());
    running.onURL = primary.onURL;
    ASSERT_EQ(start(running), SingleInstance::Role::primary);
    running.startDelivery();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), shared);
    environment.insert(QStringLiteral("TMPDIR"), temporary);

    const LaunchRun run = launchExecutable({QStringLiteral("lumivast://note/1?text=secret")}, environment);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(heardThere, QStringList{});
    EXPECT_EQ(received, QStringList{"url lumivast://note/1?text=secret"});
}

TEST(DiagnosticModes, TheProbeMakesNoApplicationObjectAndLoadsNoWidgets)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("sim"));
    // The dynamic loader names every library it loads.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));

    const LaunchRun probe = launchExecutable({QStringLiteral("--probe")}, environment);
    EXPECT_EQ(probe.code, 0) << probe.err.right(2000).toStdString();
    EXPECT_TRUE(probe.out.startsWith(QStringLiteral("bridge health: "))) << probe.out.toStdString();
    EXPECT_TRUE(probe.err.contains(QStringLiteral("lumivast-diagnostics.so"))) << "the loader's report is missing";
    for (const char* heavy : {"lumivast-program.so", "libQt6Widgets.so", "libQt6Svg.so", "libQt6Network.so"})
        EXPECT_FALSE(probe.err.contains(QLatin1String(heavy))) << heavy << " was loaded for the probe";
}

namespace {

// Where the loader's report says it starts a library whose file name contains `name`; -1 if it does not.
qsizetype startedAt(const QByteArray& report, const char* name)
{
    for (qsizetype at = report.indexOf("calling init: "); at >= 0; at = report.indexOf("calling init: ", at + 1)) {
        const qsizetype end = report.indexOf('\n', at);
        if (report.mid(at, end < 0 ? -1 : end - at).contains(name))
            return at;
    }
    return -1;
}

// The program launched on the simulated desktop with everything of its own in `home`; what it says
// on its error output until `enough` holds of it (or 20 s pass), then it is ended.
QByteArray launchProgramUntil(const QString& home, const std::function<bool(const QByteArray&)>& enough,
                              const QProcessEnvironment& extra = {}, const QStringList& arguments = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.insert(QLatin1String(folder), home);
    environment.insert(QStringLiteral("LUMIVAST_PLATFORM"), QStringLiteral("sim"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(extra);

    QProcess program;
    program.setProcessEnvironment(environment);
    test::endsWithTests(program);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), arguments);
    if (!program.waitForStarted(10000))
        return {};
    QByteArray report;
    const QDeadlineTimer deadline(20000);
    while (!enough(report) && !deadline.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(50);
        report += program.readAllStandardError();
    }
    program.terminate();
    program.waitForFinished(10000);
    return report + program.readAllStandardError();
}

} // namespace

TEST(ProgramLaunch, TheSvgLibraryLoadsWithTheFirstSymbolDrawnNotBeforeTheFirstSnapshot)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The loader names each library as it starts it, on the same output as the program's own lines.
    QProcessEnvironment loaderReport;
    loaderReport.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    const QByteArray report = launchProgramUntil(
        home.path(), [](const QByteArray& said) { return startedAt(said, "libQt6Svg.so") >= 0; }, loaderReport);

    const qsizetype snapshot = report.indexOf("first snapshot handled");
    const qsizetype svg = startedAt(report, "libQt6Svg.so");
    ASSERT_GE(snapshot, 0) << report.right(2000).toStdString();
    // The HUD that shows the current Space draws its symbol right after the first snapshot.
    EXPECT_GE(svg, 0) << "no symbol was drawn: " << report.right(2000).toStdString();
    EXPECT_GT(svg, snapshot) << "the SVG library was loaded before the first snapshot";
}

TEST(ProgramLaunch, WhatKilledWritesLeftIsClearedOnceTheFirstSnapshotIsHandled)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString own = home.filePath(QStringLiteral("Lumivast"));
    ASSERT_TRUE(QDir().mkpath(own));
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto leave = [&own](const QString& name, int minutesAgo) {
        QFile file(own + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write("{\"cut") < 0 || !file.flush())
            return false;
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(leave(QStringLiteral(".spaces.json.lumivast-new-AB12CD"), 5));
    ASSERT_TRUE(leave(QStringLiteral(".profiles.json.lumivast-new-EF34GH"), 0)); // a write that may still be going on

    const QByteArray report = launchProgramUntil(home.path(), [](const QByteArray& said) {
        return said.contains("left by a write that was cut short") && said.contains(" launched");
    });

    const qsizetype snapshot = report.indexOf("first snapshot handled");
    const qsizetype removed = report.indexOf(".spaces.json.lumivast-new-AB12CD");
    ASSERT_GE(snapshot, 0) << report.right(2000).toStdString();
    EXPECT_FALSE(QFile::exists(own + QStringLiteral("/.spaces.json.lumivast-new-AB12CD")));
    EXPECT_TRUE(QFile::exists(own + QStringLiteral("/.profiles.json.lumivast-new-EF34GH")));
    // The Space shows first: clearing is no part of what the launch waits for.
    EXPECT_GT(removed, snapshot) << report.right(2000).toStdString();
}

TEST(ProgramLaunch, ItsOwnURLsAreTakenWhereNoOtherLaunchCanReachIt)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Something no socket can replace stands where the socket goes: the program runs without URL intake.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("lumivast.socket")));

    const QByteArray report = launchProgramUntil(
        home.path(), [](const QByteArray& said) { return said.contains("active Space: \"Desktop 3\""); }, {},
        {QStringLiteral("lumivast://switch/3")});

    EXPECT_TRUE(report.contains("cannot listen for other launches")) << report.right(2000).toStdString();
    EXPECT_TRUE(report.contains("active Space: \"Desktop 3\"")) << report.right(2000).toStdString();
}

namespace {

// A second launch of the executable with `arguments` in the running program's `environment`; its exit code
// and error output.
std::pair<int, QByteArray> launchAgain(const QString& home, const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        environment.insert(QLatin1String(folder), home);
    environment.insert(extra);
    QProcess launch;
    launch.setProcessEnvironment(environment);
    test::endsWithTests(launch);
    launch.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../App/lumivast"), arguments);
    launch.waitForFinished(20000);
    return {launch.exitStatus() == QProcess::NormalExit ? launch.exitCode() : -1, launch.readAllStandardError()};
}

} // namespace

TEST(ProgramLaunch, ARuntimeFolderTooDeepForASocketGivesWayToAShorterPrivateOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // So deep that no socket address holds a path in it.
    const QString runtime = home.filePath(QString(120, QLatin1Char('r')));
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment deep;
    deep.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    deep.insert(QStringLiteral("TMPDIR"), home.path());
    std::optional<std::pair<int, QByteArray>> second;
    const QByteArray report = launchProgramUntil(
        home.path(),
        [&](const QByteArray& said) {
            if (said.contains(" launched") && !second)
                second = launchAgain(home.path(), {QStringLiteral("lumivast://switch/3")}, deep);
            return said.contains("active Space: \"Desktop 3\"");
        },
        deep);

    ASSERT_TRUE(second.has_value()) << report.right(2000).toStdString();
    EXPECT_EQ(second->first, 0) << second->second.toStdString();
    EXPECT_TRUE(report.contains("too long for a socket address")) << report.right(2000).toStdString();
    EXPECT_TRUE(report.contains("active Space: \"Desktop 3\"")) << report.right(2000).toStdString();
    EXPECT_FALSE(report.contains("cannot listen for other launches")) << report.right(2000).toStdString();
}
