#include "App/SingleInstance.h"

#include "Foundation/Log.h"
#include "Platform/Defaults/PrivateFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <sys/socket.h>
#include <unistd.h>

namespace lumivast {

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

QByteArray SingleInstance::encode(const Message& message)
{
    return QByteArray::fromStdString(HandOver::encode({message.reopen, message.url.toStdString(),
                                                       message.settings.toStdString(), message.intent.toStdString(),
                                                       message.argument.toStdString()}));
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
    for (auto& [socket, connection] : m_connections)
        socket->disconnect(this);
    m_connections.clear();
    delete m_server;
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

SingleInstance::Role SingleInstance::start(Duration timeLimit)
{
    const Role role = claim(timeLimit);
    return role == Role::primary ? listen() : role;
}

SingleInstance::Role SingleInstance::claim(Duration timeLimit)
{
    switch (m_handOver.claim(timeLimit)) {
    case HandOver::Claim::held:
        m_lockFile = m_handOver.takeLock();
        m_role = Role::primary;
        break;
    case HandOver::Claim::running:
        m_role = Role::secondary;
        break;
    case HandOver::Claim::blocked:
        m_problem = QString::fromStdString(m_handOver.problem());
        m_role = Role::blocked;
        break;
    }
    return m_role;
}

SingleInstance::Role SingleInstance::listen()
{
    if (m_lockFile < 0)
        return m_role;
    // Under the lock, a socket file can only be one left by an instance that ended.
    QLocalServer::removeServer(m_serverName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverName)) {
        m_problem = QStringLiteral("cannot listen for other launches (%1)").arg(m_server->errorString());
        qCWarning(lcApp).noquote() << m_problem;
        delete m_server;
        m_server = nullptr;
        m_role = Role::failed;
        return m_role;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    m_role = Role::primary;
    return m_role;
}

bool SingleInstance::forwardLaunch(const QStringList& urls, const QString& settingsTab, Duration timeout)
{
    std::vector<std::string> texts;
    for (const QString& url : urls)
        texts.push_back(url.toStdString());
    const bool confirmed = m_handOver.forwardLaunch(texts, settingsTab.toStdString(), timeout);
    m_problem = QString::fromStdString(m_handOver.problem());
    return confirmed;
}

bool SingleInstance::forwardURL(const QString& text, Duration timeout)
{
    return forwardLaunch({text}, {}, timeout);
}

bool SingleInstance::forwardReopen(Duration timeout)
{
    return forwardLaunch({}, {}, timeout);
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerAllowed(socket)) {
            qCWarning(lcApp) << "dropping a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Idle connections must not pile up until descriptors or memory run out.
        if (m_connections.size() >= maxConnections) {
            if (!m_refusing)
                qCWarning(lcApp) << "dropping connections from other launches: too many open";
            m_refusing = true;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_refusing = false;
        socket->setReadBufferSize(maxMessageBytes + 1);
        m_connections[socket].deadline = m_scheduler.after(kReadDeadline, [this, socket] {
            qCDebug(lcApp) << "closing a connection from another launch that stayed open too long";
            close(socket);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { close(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

bool SingleInstance::peerAllowed(QLocalSocket* socket) const
{
    ucred peer {};
    socklen_t size = sizeof peer;
    const qintptr fd = socket->socketDescriptor();
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == m_peerUser;
}

void SingleInstance::close(QLocalSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    m_connections.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SingleInstance::read(QLocalSocket* socket)
{
    const auto it = m_connections.find(socket);
    if (it == m_connections.end() || it->second.answered)
        return;
    QByteArray& buffer = it->second.buffer;
    // Never take in more than one byte past the limit, newline or not.
    buffer += socket->read(maxMessageBytes + 1 - buffer.size());
    const Reading reading = read(buffer);
    if (reading.state == Reading::State::oversized) {
        qCWarning(lcApp) << "dropping an oversized message from another launch";
        close(socket);
        return;
    }
    if (reading.state == Reading::State::incomplete)
        return;
    buffer.clear();
    std::optional<Message> message = reading.message;

    // One message per connection; the deadline stays armed for a peer that does not go.
    it->second.answered = true;
    if (message && !message->intent.isEmpty())
        return takeIntent(socket, *message);
    answer(socket, message ? HandOver::kReceipt : HandOver::kRefusal);
    if (!message) {
        qCWarning(lcApp) << "ignoring a message from another launch that is not understood";
        return;
    }
    receive(std::move(*message));
}

void SingleInstance::answer(QLocalSocket* socket, const std::string& line)
{
    // Closing may happen inside disconnectFromServer; the socket itself goes later, from the event loop.
    socket->write(line.data(), qint64(line.size()));
    socket->flush();
    socket->disconnectFromServer();
}

void SingleInstance::takeIntent(QLocalSocket* socket, const Message& message)
{
    QPointer<SingleInstance> self(this);
    QPointer<QLocalSocket> asking(socket);
    const auto outcome = [self, asking](const std::optional<QString>& failure, const QString& value) {
        if (!self || !asking || !self->m_connections.contains(asking.data()))
            return;
        self->answer(asking, HandOver::encodeOutcome({!failure, (failure ? *failure : value).toStdString()}));
    };
    // The subcommand waits for the outcome as long as it would for the bus's answer.
    m_connections[socket].deadline = m_scheduler.after(kIntentAnswerTimeout, [this, socket] { close(socket); });
    // Refused before the launch is done (as on the bus, which is served from then on) and for an intent not
    // taken here: the subcommand asks on the bus.
    if (!m_delivering || !onIntent || !onIntent(message.intent, message.argument, outcome))
        answer(socket, HandOver::kRefusal);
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
