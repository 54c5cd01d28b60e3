#include "App/Doors/Loopback.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace lumivast {

namespace {

// Runs a copy: the callback may drop the object that holds it.
void call(const std::function<void()>& callback)
{
    if (const std::function<void()> copy = callback)
        copy();
}

class QtLoopbackSocket final : public LoopbackSocket {
public:
    explicit QtLoopbackSocket(QTcpSocket* socket) : m_socket(socket)
    {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { call(onReadyRead); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { call(onDisconnected); });
    }
    ~QtLoopbackSocket() override
    {
        if (!m_socket)
            return;
        QObject::disconnect(m_socket, nullptr, m_socket, nullptr);
        m_socket->abort();
        m_socket->deleteLater();
    }

    qintptr descriptor() const override { return m_socket ? m_socket->socketDescriptor() : -1; }
    qint64 bytesAvailable() const override { return m_socket ? m_socket->bytesAvailable() : 0; }
    void setReadBufferSize(qint64 bytes) override { m_socket->setReadBufferSize(bytes); }
    QByteArray read(qint64 maximum) override { return m_socket ? m_socket->read(maximum) : QByteArray(); }
    void write(const QByteArray& bytes) override
    {
        if (m_socket)
            m_socket->write(bytes);
    }
    void disconnectFromHost() override
    {
        if (m_socket)
            m_socket->disconnectFromHost();
    }

private:
    QPointer<QTcpSocket> m_socket;
};

class QtLoopbackListener final : public LoopbackListener {
public:
    QtLoopbackListener()
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { call(onNewConnection); });
    }

    void setBacklog(int connections) override { m_server.setListenBacklogSize(connections); }
    bool listen(bool v6, quint16 port) override
    {
        return m_server.listen(v6 ? QHostAddress::LocalHostIPv6 : QHostAddress::LocalHost, port);
    }
    Failure failure() const override
    {
        if (m_server.isListening())
            return Failure::none;
        switch (m_server.serverError()) {
        case QAbstractSocket::AddressInUseError:
            return Failure::portTaken;
        case QAbstractSocket::SocketAddressNotAvailableError:
        case QAbstractSocket::UnsupportedSocketOperationError:
            return Failure::noAddress;
        default:
            return Failure::other;
        }
    }
    quint16 port() const override { return m_server.serverPort(); }
    QString errorString() const override { return m_server.errorString(); }
    bool hasPendingConnections() const override { return m_server.hasPendingConnections(); }
    std::unique_ptr<LoopbackSocket> nextPendingConnection() override
    {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            return nullptr;
        // The socket is the wrapper's, not the server's: a connection outlives the listener.
        socket->setParent(nullptr);
        return std::make_unique<QtLoopbackSocket>(socket);
    }

private:
    QTcpServer m_server;
};

} // namespace

} // namespace lumivast

namespace {

lumivast::LoopbackListener* newListener()
{
    return new lumivast::QtLoopbackListener;
}

} // namespace

LUMIVAST_MODULE(lumivast::LoopbackModule::kInterface, newListener);
