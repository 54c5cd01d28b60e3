#include "App/Doors/LocalAPI.h"

#include "App/Doors/Loopback.h"
#include "App/Doors/UrlIntake.h"
#include "Core/Settings/Settings.h"
#include "Core/Spaces/AppPaths.h"
#include "Foundation/Blanks.h"
#include "Foundation/DataFile.h"
#include "Foundation/Log.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivast {

namespace {

const QByteArray kOK = QByteArrayLiteral("200 OK");
const QByteArray kBadRequest = QByteArrayLiteral("400 Bad Request");
const QByteArray kUnauthorized = QByteArrayLiteral("401 Unauthorized");
const QByteArray kNotFound = QByteArrayLiteral("404 Not Found");

LocalAPI::Response answer(const QByteArray& status, const QByteArray& body)
{
    return {status, body, std::nullopt};
}

LocalAPI::Response notFound()
{
    return answer(kNotFound, QByteArrayLiteral(R"({"error":"not found"})"));
}

// Every later line with a colon, body lines included; the first of a name wins.
QHash<QString, QString> readHeaders(const QStringList& lines)
{
    QHash<QString, QString> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = lines[i].left(colon).toLower();
        if (!headers.contains(name))
            headers.insert(name, trimmedSpacesAndTabs(lines[i].mid(colon + 1)));
    }
    return headers;
}

// A head that another reader could take differently is refused: a line ended by a bare LF
// (this reader would see no headers at all), or a second Host (one reader takes the first,
// another the last).
bool headIsUnambiguous(const QString& request, const QStringList& lines)
{
    const qsizetype end = request.indexOf(QStringLiteral("\r\n\r\n"));
    const QStringView head = QStringView(request).left(end < 0 ? request.size() : end);
    for (qsizetype i = head.indexOf(QLatin1Char('\n')); i >= 0; i = head.indexOf(QLatin1Char('\n'), i + 1)) {
        if (i == 0 || head[i - 1] != QLatin1Char('\r'))
            return false;
    }
    int hosts = 0;
    for (qsizetype i = 1; i < lines.size() && !lines[i].isEmpty(); ++i) {
        if (lines[i].section(QLatin1Char(':'), 0, 0).compare(QLatin1String("host"), Qt::CaseInsensitive) == 0)
            ++hosts;
    }
    return hosts <= 1;
}

// A page elsewhere can rebind its own name to 127.0.0.1; such requests name
// that page's host, which is not ours.
bool isLoopbackHost(const QString& value)
{
    QString host = value;
    QString rest;
    if (value.startsWith(QLatin1Char('['))) {
        const qsizetype close = value.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = value.left(close + 1);
        rest = value.mid(close + 1);
    } else if (const qsizetype colon = value.indexOf(QLatin1Char(':')); colon >= 0) {
        host = value.left(colon);
        rest = value.mid(colon);
    }
    if (!rest.isEmpty()) {
        if (rest[0] != QLatin1Char(':'))
            return false;
        for (qsizetype i = 1; i < rest.size(); ++i) {
            if (rest[i] < QLatin1Char('0') || rest[i] > QLatin1Char('9'))
                return false;
        }
    }
    return host.compare(QLatin1String("127.0.0.1"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QLatin1String("[::1]"), Qt::CaseInsensitive) == 0;
}

// Compares every byte whatever the first difference, so the time taken says
// nothing about how much of a guess was right.
bool equalInConstantTime(const QByteArray& given, const QByteArray& expected)
{
    unsigned difference = given.size() == expected.size() ? 0u : 1u;
    const qsizetype n = expected.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char g = i < given.size() ? given[i] : 0;
        difference |= unsigned(static_cast<unsigned char>(g ^ expected[i]));
    }
    return difference == 0;
}

} // namespace

struct LocalAPI::Connection {
    std::unique_ptr<LoopbackSocket> socket;
    bool delivered = false; // its one read has happened
    Duration acceptedAt{};
    WorkItem deadline;
};

bool LocalAPI::isSilent(const Connection& connection)
{
    if (connection.delivered || !connection.socket)
        return false;
    if (connection.socket->bytesAvailable() > 0)
        return false;
    // Data the event loop has not read yet.
    char byte = 0;
    const auto fd = int(connection.socket->descriptor());
    return fd < 0 || ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

LocalAPI::Response LocalAPI::respond(const QString& request, const SpaceQueries& queries)
{
    const QStringList lines = request.split(QStringLiteral("\r\n"));
    const QStringList words = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2 || !headIsUnambiguous(request, lines))
        return answer(kBadRequest, QByteArrayLiteral(R"({"error":"bad request"})"));
    const QString& method = words[0];
    const QString& target = words[1];
    const QHash<QString, QString> headers = readHeaders(lines);

    if (const auto host = headers.find(QStringLiteral("host")); host != headers.end() && !isLoopbackHost(*host))
        return notFound();
    // Only an origin-form target: anything else could rewrite the authority of the URL built below.
    if (!target.startsWith(QLatin1Char('/')))
        return notFound();
    const QUrl url(QStringLiteral("http://localhost") + target, QUrl::StrictMode);
    const QString path = url.isValid() ? url.path(QUrl::FullyDecoded) : QString();

    if (method == QLatin1String("GET") && path == QLatin1String("/spaces"))
        return answer(kOK, queries.stateJSON());

    if (method == QLatin1String("POST") && path == QLatin1String("/command")) {
        const auto authorization = headers.find(QStringLiteral("authorization"));
        const QString token = queries.apiToken();
        if (authorization == headers.end() || token.isEmpty()
            || !equalInConstantTime(authorization->toUtf8(), QByteArrayLiteral("Bearer ") + token.toUtf8()))
            return answer(kUnauthorized, QByteArrayLiteral(R"({"error":"missing or wrong token"})"));
        std::optional<SpaceCommand> command;
        for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (name == QLatin1String("url")) {
                command = UrlIntake::command(value);
                break;
            }
        }
        if (!command)
            return answer(kBadRequest, QByteArrayLiteral(R"({"error":"unknown command"})"));
        return {kOK, QByteArrayLiteral(R"({"ok":true})"), std::move(command)};
    }
    return notFound();
}

std::optional<LocalAPI::Response> LocalAPI::respondToBytes(const QByteArray& data, const SpaceQueries& queries)
{
    const QByteArray request = data.left(kMaxRequestBytes);
    if (request.isEmpty() || !QByteArrayView(request).isValidUtf8())
        return std::nullopt;
    return respond(QString::fromUtf8(request), queries);
}

QByteArray LocalAPI::reply(const Response& response)
{
    QByteArray bytes;
    bytes.reserve(response.body.size() + 128);
    bytes += "HTTP/1.1 " + response.status + "\r\n";
    bytes += "Content-Type: application/json\r\n";
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    bytes += response.body;
    return bytes;
}

QString LocalAPI::token()
{
    const QString path = AppPaths::file(QStringLiteral("api-token.txt"));
    const DataFile::ReadResult file = DataFile::read(path);
    if (file.status == DataFile::ReadStatus::Read && QByteArrayView(file.bytes).isValidUtf8()) {
        const QString stored = QString::fromUtf8(file.bytes).trimmed();
        if (!stored.isEmpty())
            return stored;
    }
    const QString fresh = QUuid::createUuid().toString(QUuid::Id128);
    // A failed write leaves a token no one else knows: every command is then refused.
    DataFile::write(path, fresh.toUtf8());
    return fresh;
}

void LocalAPI::keepTokenReady()
{
    // Another user's token file (or link) is never taken: token() replaces it with a fresh one.
    token();
    // A file the user wrote with a wider mode would show the token to every user of the machine,
    // wherever the user keeps it through a link of their own.
    const QByteArray path = QFile::encodeName(AppPaths::file(QStringLiteral("api-token.txt")));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
        if (status.st_uid == ::geteuid() && ::fchmod(fd, 0600) == 0)
            qCInfo(lcLocalAPI, "made the token file readable by its owner alone");
        else
            qCWarning(lcLocalAPI, "the token file is readable by others and could not be made private");
    }
    ::close(fd);
}

void LocalAPI::withdrawToken()
{
    // Scripts that read the file send the token to whoever holds the port, and may have done so since
    // the last session: that token must not open the API again, nor may one left on disk meanwhile.
    // The next start that serves makes a new one.
    const QString path = AppPaths::file(QStringLiteral("api-token.txt"));
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        qCInfo(lcLocalAPI, "withdrew the access token: the API makes a new one when it serves again");
    else if (errno != ENOENT)
        qCWarning(lcLocalAPI, "could not withdraw the access token (%s)", std::strerror(errno));
}

QByteArray LocalAPI::stateBody()
{
    const DataFile::ReadResult file = DataFile::read(AppPaths::file(QStringLiteral("state.json")));
    if (file.status != DataFile::ReadStatus::Read || !QByteArrayView(file.bytes).isValidUtf8())
        return QByteArrayLiteral("{}");
    return file.bytes;
}

LocalAPI::LocalAPI(Scheduler& scheduler, CommandSink& sink, const SpaceQueries& queries, quint16 port, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_sink(sink)
    , m_queries(queries)
    , m_port(port)
{
}

LocalAPI::~LocalAPI()
{
    stop();
    // Each connection's socket is dropped with it.
    m_connections.clear();
}

quint16 LocalAPI::serverPort() const
{
    return m_v4 ? m_v4->port() : 0;
}

void LocalAPI::refresh()
{
    const bool on = Settings::defaults().boolValue(Settings::Key::localAPI);
    if (on && !m_v4)
        start();
    else if (!on)
        stop();
}

void LocalAPI::start()
{
    std::unique_ptr<LoopbackListener> v4 = LoopbackModule::makeListener();
    std::unique_ptr<LoopbackListener> v6 = LoopbackModule::makeListener();
    if (!v4 || !v6)
        return;
    // The API serves only from the port on every loopback address the machine has: a client whose
    // "localhost" is the address another local user holds would hand that user the token.
    v4->setBacklog(1024); // a burst of connections waits instead of being turned away
    v6->setBacklog(1024);
    const bool heldV4 = v4->listen(false, m_port);
    const bool heldV6 = heldV4 && v6->listen(true, v4->port());
    const LoopbackListener* refused = !heldV4 ? v4.get() : !heldV6 ? v6.get() : nullptr;
    if (refused && refused == v6.get() && refused->failure() == LoopbackListener::Failure::noAddress) {
        qCDebug(lcLocalAPI) << "no IPv6 loopback address; listening on 127.0.0.1 only:" << v6->errorString();
        v6.reset();
        refused = nullptr;
    }
    const bool taken = refused && refused->failure() == LoopbackListener::Failure::portTaken;
    if (refused) {
        const char* address = refused == v4.get() ? "127.0.0.1" : "::1";
        if (taken) {
            qCWarning(lcLocalAPI, "port %hu on %s is taken by another program: the local API is off", m_port, address);
            withdrawToken();
        } else {
            qCWarning(lcLocalAPI, "could not open port %hu on %s (%s): the local API is off", m_port, address,
                      qPrintable(refused->errorString()));
        }
        setPortTaken(taken);
        return;
    }
    v4->onNewConnection = [this, server = v4.get()] { accept(server); };
    m_v4 = std::move(v4);
    if (v6) {
        v6->onNewConnection = [this, server = v6.get()] { accept(server); };
        m_v6 = std::move(v6);
    }
    setPortTaken(false);
    // Scripts read the token from its file, so it is there, and private, while the API listens.
    keepTokenReady();
}

void LocalAPI::setPortTaken(bool taken)
{
    if (taken == m_portTaken)
        return;
    m_portTaken = taken;
    if (onPortTakenChange)
        onPortTakenChange();
}

void LocalAPI::stop()
{
    // Accepted connections are not the listeners' children: they finish.
    m_v6.reset();
    m_v4.reset();
    setPortTaken(false);
}

void LocalAPI::accept(LoopbackListener* server)
{
    while (holds(server)) {
        if (m_connections.size() >= kMaxConnections) {
            // A newcomer waits: the oldest connection silent past its chance makes room at once.
            Connection* idle = evictable();
            if (!idle)
                break;
            drop(idle, false);
        }
        std::unique_ptr<LoopbackSocket> socket = server->nextPendingConnection();
        if (!socket)
            break;
        auto connection = std::make_unique<Connection>();
        Connection* raw = connection.get();
        connection->acceptedAt = m_scheduler.now();
        socket->setReadBufferSize(kMaxRequestBytes);
        socket->onReadyRead = [this, raw] { receive(raw); };
        socket->onDisconnected = [this, raw] { drop(raw); };
        connection->socket = std::move(socket);
        connection->deadline = m_scheduler.after(kRequestTimeout, [this, raw] { drop(raw); });
        m_connections.push_back(std::move(connection));
        if (raw->socket->bytesAvailable() > 0)
            receive(raw);
    }
    if (m_connections.size() >= kMaxConnections)
        makeRoomLater();
}

bool LocalAPI::holds(const LoopbackListener* server) const
{
    return server && (server == m_v4.get() || server == m_v6.get());
}

LocalAPI::Connection* LocalAPI::oldestSilent() const
{
    const auto idle = std::find_if(m_connections.begin(), m_connections.end(), [](const auto& c) { return isSilent(*c); });
    return idle == m_connections.end() ? nullptr : idle->get();
}

bool LocalAPI::someoneWaits() const
{
    // The listeners take a few connections into their own queue while none is taken from it;
    // the rest wait in the system's listen queue.
    return (m_v4 && m_v4->hasPendingConnections()) || (m_v6 && m_v6->hasPendingConnections());
}

LocalAPI::Connection* LocalAPI::evictable() const
{
    // Oldest first, and only once it had its chance: a request accepted in the same batch may not have been read yet.
    Connection* oldest = oldestSilent();
    if (!oldest || !someoneWaits() || m_scheduler.now() - oldest->acceptedAt < kSilentBeforeEviction)
        return nullptr;
    return oldest;
}

void LocalAPI::makeRoomLater()
{
    Connection* oldest = oldestSilent();
    if (!oldest || !someoneWaits()) {
        m_eviction.cancel(); // a newcomer, or a slot that answered, brings this back
        return;
    }
    const Duration wait = std::max(Duration::zero(), oldest->acceptedAt + kSilentBeforeEviction - m_scheduler.now());
    m_eviction = m_scheduler.after(wait, [this] { takeWaiting(); });
}

void LocalAPI::takeWaiting()
{
    if (m_taking)
        return;
    m_taking = true;
    for (LoopbackListener* server : {m_v4.get(), m_v6.get()}) {
        if (server)
            accept(server);
    }
    if (m_connections.size() < kMaxConnections)
        m_eviction.cancel();
    m_taking = false;
}

bool LocalAPI::holds(const Connection* connection) const
{
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [connection](const auto& c) { return c.get() == connection; });
}

void LocalAPI::receive(Connection* connection)
{
    if (!holds(connection) || connection->delivered || !connection->socket)
        return;
    connection->delivered = true;
    connection->deadline.cancel();
    LoopbackSocket* socket = connection->socket.get();
    std::optional<Response> answered = respondToBytes(socket->read(kMaxRequestBytes), m_queries);
    if (!answered) {
        drop(connection);
        return;
    }
    Response response = std::move(*answered);
    // A command returns before any dialog it opens is answered.
    if (response.command)
        m_sink.perform(*response.command);
    socket->write(reply(response));
    connection->deadline = m_scheduler.after(kReplyTimeout, [this, connection] { drop(connection); });
    // Closes once the reply is written; `disconnected` then lets the connection go.
    socket->disconnectFromHost();
}

void LocalAPI::drop(Connection* connection, bool takeNext)
{
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [connection](const auto& c) { return c.get() == connection; });
    if (it == m_connections.end())
        return;
    // Its socket is dropped with it, before a waiting connection takes its place.
    std::unique_ptr<Connection> gone = std::move(*it);
    m_connections.erase(it);
    gone.reset();
    if (takeNext)
        takeWaiting();
}

} // namespace lumivast
