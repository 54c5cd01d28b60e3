#pragma once

#include "Platform/Defaults/OwnModule.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace lumivast {

// A TCP connection accepted on a loopback address. Dropping the object drops
// the connection at once; its socket goes later, from the event loop, so a
// callback may drop it. Main thread.
class LoopbackSocket {
public:
    virtual ~LoopbackSocket() = default;
    virtual qintptr descriptor() const = 0;
    // What has been read from the system and not yet taken.
    virtual qint64 bytesAvailable() const = 0;
    // The most the socket takes in from the system before it is read.
    virtual void setReadBufferSize(qint64 bytes) = 0;
    virtual QByteArray read(qint64 maximum) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    // Closes once what was written is sent; onDisconnected follows.
    virtual void disconnectFromHost() = 0;

    std::function<void()> onReadyRead;
    std::function<void()> onDisconnected;
};

// Listens on 127.0.0.1 or ::1. Main thread.
class LoopbackListener {
public:
    // Why the last listen() failed.
    enum class Failure {
        none,
        portTaken, // another socket holds the port on that address
        noAddress, // the machine has no such address (no IPv6 loopback)
        other,
    };

    virtual ~LoopbackListener() = default;
    // How many connections the system holds for it before it takes them.
    virtual void setBacklog(int connections) = 0;
    // On ::1 when `v6`, at `port` (0: a free one).
    virtual bool listen(bool v6, quint16 port) = 0;
    virtual Failure failure() const = 0;
    virtual quint16 port() const = 0;
    virtual QString errorString() const = 0;
    virtual bool hasPendingConnections() const = 0;
    // Nothing when none waits.
    virtual std::unique_ptr<LoopbackSocket> nextPendingConnection() = 0;

    std::function<void()> onNewConnection;
};

// Qt Network, with the Kerberos and proxy libraries it brings, is used only by
// the local HTTP API, which is off by default: it comes with a module of its
// own beside the executable, loaded when the API first listens.
namespace LoopbackModule {

// Its entry: `LoopbackListener* entry()`, a new listener owned by the caller.
inline constexpr ModuleInterface kInterface{"lumivast-loopback.so", "org.lumivast.LoopbackListener", 1};

// A new listener; nothing when the module cannot be loaded, which is logged once.
std::unique_ptr<LoopbackListener> makeListener();
OwnModule& module();

} // namespace LoopbackModule

} // namespace lumivast
