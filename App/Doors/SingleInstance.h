#pragma once

#include "App/Front/HandOver.h"
#include "Foundation/Scheduler.h"
#include "Platform/Defaults/PrivateFolder.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace lumivast {

// The running instance's side of the one-Lumivast-per-user rule (HandOver is
// the launch's). Whoever holds an exclusive lock on a file in the user's
// private folder is the running instance, for as long as it lives; only it
// may remove and recreate the socket next to the lock. The executable's front
// takes the lock and hands it to the program, which adopts it here and
// listens at once: a later launch hands its URLs (or, without any, a request
// to reopen) over that socket and exits. Messages that arrive before the
// program is ready to act on them wait, the first instance's own launch URLs
// ahead of them. The socket is a plain one watched by the event loop, so that
// the running instance loads no network library for it. Main thread.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // primary: the running instance, listening; failed: no lock was adopted, or
    // no socket could be set up, so the program runs without URL intake.
    enum class Role { primary, failed };

    static constexpr std::size_t maxWaitingMessages = 64;
    static constexpr qsizetype maxMessageBytes = qsizetype(HandOver::maxMessageBytes);
    // Connections beyond this are closed at once; a launch sends its one line
    // right after connecting, so a few suffice.
    static constexpr std::size_t maxConnections = 16;
    static constexpr Duration kReadDeadline = 3s;

    using Folder = PrivateFolder::Folder;
    // The private per-user folder the socket lives in (see PrivateFolder).
    static Folder privateFolder();
    static QString claimPrivateFolder(const QString& path);
    static QString socketPath(const QString& folder);

    SingleInstance(Scheduler& scheduler, QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Keeps the lock the launch took (HandOver::takeLock): true when `lock` is
    // this socket's lock; false, with it closed, otherwise (and for -1).
    bool adoptLock(int lock);
    // Opens the socket, under the adopted lock: primary, or failed.
    Role listen();
    Role role() const { return m_role; }
    // Why the role is `failed`.
    const QString& problem() const { return m_problem; }
    const QString& serverName() const { return m_serverName; }

    // Primary: what arrives once delivery has started. A launch's settings
    // word goes to onSettings after its URLs, or in place of its reopen;
    // onSettings answers false when the word names no tab, and a reopen then
    // goes on as one.
    std::function<void(const QString& text)> onURL;
    std::function<void()> onReopen;
    std::function<bool(const QString& tab)> onSettings;
    // Primary, once delivering: a subcommand's intent (a method of the bus's
    // Intents interface) and its argument. Answers false for an intent it
    // does not take (the subcommand then asks on the bus); else calls
    // `outcome` once the intent is carried out, with the failure's message,
    // or with nothing and the intent's value.
    using IntentOutcome = std::function<void(const std::optional<QString>& failure, const QString& value)>;
    std::function<bool(const QString& intent, const QString& argument, IntentOutcome outcome)> onIntent;

    // URLs this instance was launched with; they go first.
    void addLaunchURLs(const QStringList& urls);
    // From now on messages go straight to the callbacks; the waiting ones go now.
    void startDelivery();
    std::size_t waitingCount() const { return m_waiting.size(); }

    // Connections from other launches that are open now.
    std::size_t openConnections() const { return m_connections.size(); }
    // The user whose launches are heard; others are dropped. This process's
    // user unless set.
    void acceptOnlyUser(uid_t user) { m_peerUser = user; }

    // The messages on the socket (see HandOver::Message).
    struct Message {
        bool reopen = false;
        QString url;
        QString settings;
        QString intent;
        QString argument;
        bool operator==(const Message&) const = default;
    };
    // What the bytes received so far on one connection hold: not yet a whole
    // line, a line over the limit (the connection is dropped), or a line,
    // which is a message or not understood (nothing).
    struct Reading {
        enum class State { incomplete, oversized, line } state = State::incomplete;
        std::optional<Message> message;
    };
    static Reading read(const QByteArray& received);

private:
    // Connections are known by a number never used again, so an answer that
    // comes late cannot reach a later connection on the same descriptor.
    using ConnectionId = std::uint64_t;
    struct Connection {
        int fd = -1;
        QSocketNotifier* readable = nullptr;
        QSocketNotifier* writable = nullptr; // while an answer waits to be written whole
        QByteArray buffer;
        QByteArray unsent;
        WorkItem deadline;
        bool answered = false;
    };

    void accept();
    bool peerAllowed(int fd) const;
    void read(ConnectionId id);
    void takeIntent(ConnectionId id, const Message& message);
    // Writes the line and closes the connection once it is written.
    void answer(ConnectionId id, const std::string& line);
    void write(ConnectionId id);
    void close(ConnectionId id);
    void stopListening();
    void receive(Message message);
    void deliver(const Message& message);

    Scheduler& m_scheduler;
    QString m_serverName;
    Role m_role = Role::failed;
    HandOver m_handOver; // checks that an adopted lock is this socket's
    QString m_problem;
    int m_lockFile = -1;
    uid_t m_peerUser;
    int m_listener = -1;
    QSocketNotifier* m_listening = nullptr;
    std::map<ConnectionId, Connection> m_connections;
    ConnectionId m_nextId = 1;
    bool m_refusing = false; // logged once per run of refused connections
    bool m_delivering = false;
    std::vector<Message> m_waiting;
};

} // namespace lumivast
