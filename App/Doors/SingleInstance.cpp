#include "App/Doors/SingleInstance.h"

#include "Foundation/Log.h"
#include "Platform/Defaults/PrivateFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lumivast {

namespace {

// Launches that connect while the loop is busy wait here rather than fail.
constexpr int kListenBacklog = 64;

// A notifier may be the one whose signal is running: it goes from the event loop.
void retire(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

// A listening socket at `path` that only its owner may reach, whatever the
// umask: bound in a private folder of its own beside the path, made 0600 and
// then moved into place. -1 with errno set when it cannot be made.
int listenPrivately(const QByteArray& path)
{
    QByteArray staging = path.left(path.lastIndexOf('/') + 1) + ".listen-XXXXXX";
    if (!::mkdtemp(staging.data()))
        return -1;
    const QByteArray bound = staging + "/s";
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    int fd = -1;
    if (std::size_t(bound.size()) < sizeof address.sun_path && std::size_t(path.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, bound.constData(), std::size_t(bound.size()));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0
            && (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                || ::chmod(bound.constData(), 0600) != 0 || ::listen(fd, kListenBacklog) != 0
                || ::rename(bound.constData(), path.constData()) != 0)) {
            const int error = errno;
            ::close(fd);
            fd = -1;
            errno = error;
        }
    } else {
        errno = ENAMETOOLONG;
    }
    const int error = errno;
    ::unlink(bound.constData());
    ::rmdir(staging.constData());
    errno = error;
    return fd;
}

} // namespace

QString SingleInstance::claimPrivateFolder(const QString& path)
{
    return PrivateFolder::claim(path);
}

SingleInstance::Folder SingleInstance::privateFolder()
{
    return PrivateFolder::find();
}

QString SingleInstance::socketPath(const QString& folder)
{
    return QFile::decodeName(QByteArray::fromStdString(HandOver::socketPath(QFile::encodeName(folder).toStdString())));
}

SingleInstance::Reading SingleInstance::read(const QByteArray& received)
{
    const qsizetype end = received.indexOf('\n');
    if ((end < 0 ? received.size() : end) > maxMessageBytes)
        return {Reading::State::oversized, std::nullopt};
    if (end < 0)
        return {};
    const QJsonObject object = QJsonDocument::fromJson(received.left(end)).object();
    const QString settings = object.value(QStringLiteral("settings")).toString();
    if (const QString intent = object.value(QStringLiteral("intent")).toString(); !intent.isEmpty())
        return {Reading::State::line, Message{false, {}, {}, intent, object.value(QStringLiteral("argument")).toString()}};
    if (object.value(QStringLiteral("reopen")).toBool())
        return {Reading::State::line, Message{true, {}, settings, {}, {}}};
    if (object.value(QStringLiteral("url")).isString())
        return {Reading::State::line, Message{false, object.value(QStringLiteral("url")).toString(), settings, {}, {}}};
    return {Reading::State::line, std::nullopt};
}

SingleInstance::SingleInstance(Scheduler& scheduler, QString serverName, QObject* parent)
    : QObject(parent), m_scheduler(scheduler), m_serverName(std::move(serverName)),
      m_handOver(QFile::encodeName(m_serverName).toStdString()),
      m_peerUser(::geteuid())
{
}

SingleInstance::~SingleInstance()
{
    while (!m_connections.empty())
        close(m_connections.begin()->first);
    stopListening();
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

void SingleInstance::stopListening()
{
    retire(m_listening);
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

bool SingleInstance::adoptLock(int lock)
{
    if (m_lockFile >= 0 || !m_handOver.adopt(lock)) {
        m_problem = QStringLiteral("this launch does not hold the lock of %1").arg(m_serverName);
        return false;
    }
    m_lockFile = m_handOver.takeLock();
    return true;
}

SingleInstance::Role SingleInstance::listen()
{
    if (m_lockFile < 0)
        return m_role = Role::failed;
    // Under the lock, a socket file can only be one left by an instance that ended.
    const QByteArray path = QFile::encodeName(m_serverName);
    ::unlink(path.constData());
    stopListening();
    m_listener = listenPrivately(path);
    if (m_listener < 0) {
        m_problem = QStringLiteral("cannot listen for other launches (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        qCWarning(lcApp).noquote() << m_problem;
        m_role = Role::failed;
        return m_role;
    }
    m_listening = new QSocketNotifier(qintptr(m_listener), QSocketNotifier::Read, this);
    connect(m_listening, &QSocketNotifier::activated, this, &SingleInstance::accept);
    m_role = Role::primary;
    return m_role;
}

void SingleInstance::accept()
{
    while (m_listener >= 0) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // none waiting, or out of descriptors: the next launch tries again
        }
        if (!peerAllowed(fd)) {
            qCWarning(lcApp) << "dropping a connection from another user";
            ::close(fd);
            continue;
        }
        // Idle connections must not pile up until descriptors or memory run out.
        if (m_connections.size() >= maxConnections) {
            if (!m_refusing)
                qCWarning(lcApp) << "dropping connections from other launches: too many open";
            m_refusing = true;
            ::close(fd);
            continue;
        }
        m_refusing = false;
        const ConnectionId id = m_nextId++;
        Connection& connection = m_connections[id];
        connection.fd = fd;
        connection.deadline = m_scheduler.after(kReadDeadline, [this, id] {
            qCDebug(lcApp) << "closing a connection from another launch that stayed open too long";
            close(id);
        });
        connection.readable = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(connection.readable, &QSocketNotifier::activated, this, [this, id] { read(id); });
        read(id);
    }
}

bool SingleInstance::peerAllowed(int fd) const
{
    ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == m_peerUser;
}

void SingleInstance::close(ConnectionId id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection connection = std::move(it->second);
    m_connections.erase(it);
    retire(connection.readable);
    retire(connection.writable);
    ::close(connection.fd);
}

void SingleInstance::read(ConnectionId id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& connection = it->second;
    if (connection.answered) {
        // Only the peer's going is still of interest; anything more it sends is not read.
        char scratch[512];
        const ssize_t got = ::recv(connection.fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            close(id);
        return;
    }
    QByteArray& buffer = connection.buffer;
    // Never take in more than one byte past the limit, newline or not.
    const qsizetype room = maxMessageBytes + 1 - buffer.size();
    const qsizetype had = buffer.size();
    buffer.resize(had + room);
    const ssize_t got = ::recv(connection.fd, buffer.data() + had, std::size_t(room), MSG_DONTWAIT);
    buffer.resize(had + std::max<qsizetype>(got, 0));
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close(id);
        return;
    }
    const Reading reading = read(buffer);
    if (reading.state == Reading::State::oversized) {
        qCWarning(lcApp) << "dropping an oversized message from another launch";
        close(id);
        return;
    }
    if (reading.state == Reading::State::incomplete)
        return;
    buffer.clear();
    std::optional<Message> message = reading.message;

    // One message per connection; the deadline stays armed for a peer that does not go.
    connection.answered = true;
    if (message && !message->intent.isEmpty())
        return takeIntent(id, *message);
    answer(id, message ? HandOver::kReceipt : HandOver::kRefusal);
    if (!message) {
        qCWarning(lcApp) << "ignoring a message from another launch that is not understood";
        return;
    }
    receive(std::move(*message));
}

void SingleInstance::answer(ConnectionId id, const std::string& line)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    it->second.unsent = QByteArray::fromStdString(line);
    write(id);
}

void SingleInstance::write(ConnectionId id)
{
    const auto it = m_connections.find(id);
    if (it == m_connections.end())
        return;
    Connection& connection = it->second;
    while (!connection.unsent.isEmpty()) {
        const ssize_t sent = ::send(connection.fd, connection.unsent.constData(), std::size_t(connection.unsent.size()),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!connection.writable) {
                connection.writable = new QSocketNotifier(qintptr(connection.fd), QSocketNotifier::Write, this);
                connect(connection.writable, &QSocketNotifier::activated, this, [this, id] { write(id); });
            }
            return;
        }
        if (sent < 0)
            break; // the peer is gone
        connection.unsent.remove(0, qsizetype(sent));
    }
    close(id);
}

void SingleInstance::takeIntent(ConnectionId id, const Message& message)
{
    QPointer<SingleInstance> self(this);
    const auto outcome = [self, id](const std::optional<QString>& failure, const QString& value) {
        if (!self || !self->m_connections.contains(id))
            return;
        self->answer(id, HandOver::encodeOutcome({!failure, (failure ? *failure : value).toStdString()}));
    };
    // The subcommand waits for the outcome as long as it would for the bus's answer.
    m_connections.at(id).deadline = m_scheduler.after(kIntentAnswerTimeout, [this, id] { close(id); });
    // Refused before the launch is done (as on the bus, which is served from then on) and for an intent not
    // taken here: the subcommand asks on the bus.
    if (!m_delivering || !onIntent || !onIntent(message.intent, message.argument, outcome))
        answer(id, HandOver::kRefusal);
}

void SingleInstance::addLaunchURLs(const QStringList& urls)
{
    std::vector<Message> launch;
    for (const QString& url : urls)
        launch.push_back(Message{false, url, {}, {}, {}});
    m_waiting.insert(m_waiting.begin(), launch.begin(), launch.end());
    if (m_delivering)
        startDelivery();
}

void SingleInstance::receive(Message message)
{
    if (m_delivering) {
        deliver(message);
        return;
    }
    if (m_waiting.size() >= maxWaitingMessages) {
        qCWarning(lcApp) << "too many messages waiting for launch, dropping the oldest";
        m_waiting.erase(m_waiting.begin());
    }
    m_waiting.push_back(std::move(message));
}

void SingleInstance::startDelivery()
{
    m_delivering = true;
    std::vector<Message> waiting;
    waiting.swap(m_waiting);
    for (const Message& message : waiting)
        deliver(message);
}

void SingleInstance::deliver(const Message& message)
{
    const bool settings = !message.settings.isEmpty() && onSettings;
    if (message.reopen) {
        if (settings && onSettings(message.settings))
            return;
        if (onReopen)
            onReopen();
        return;
    }
    if (onURL)
        onURL(message.url);
    if (settings)
        onSettings(message.settings);
}

} // namespace lumivast
