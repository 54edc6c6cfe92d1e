#include "single_instance.h"

#include "platform/instance_record.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <stdexcept>
#include <system_error>

namespace {
// The one message a second start sends.
constexpr char kComeForward[] = "come-forward\n";
} // namespace

std::filesystem::path TSingleInstance::DefaultFolder() {
    return DefaultInstanceFolder();
}

TSingleInstance::TSingleInstance(const QString& key, std::filesystem::path folder) {
    if (folder.empty()) folder = DefaultFolder();
    key_ = key.toStdString();
    lockFile_ = InstanceLockFile(key_, folder);
    socketFile_ = folder / (InstanceRecordName(key_) + ".sock");
}

TSingleInstance::~TSingleInstance() {
    if (server_) {
        server_->close(); // removes the socket file
        delete server_;
    }
    // record_ frees the lock as it goes.
}

bool TSingleInstance::Acquire() {
    try {
        // Another user must not be able to make or enter the folder first and
        // hold the lock: the program would then end as "already running".
        EnsurePrivateFolder(lockFile_.parent_path());
    } catch (const std::exception& e) {
        throw std::runtime_error("Cannot take the instance lock " + lockFile_.string() + ": " + e.what());
    }
    try {
        if (record_.CheckPreviousInstance(0, key_, 1, lockFile_.parent_path())) return false;
    } catch (const std::system_error& e) {
        throw std::runtime_error("Cannot take the instance lock " + lockFile_.string() + ": " +
                                 e.code().message());
    }
    acquired_ = true;
    return true;
}

bool TSingleInstance::AskFirstToComeForward(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketFile_.string()));
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kComeForward);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

void TSingleInstance::Listen(std::function<void()> onRequest) {
    if (!acquired_) throw std::logic_error("Listen without the instance lock");
    onRequest_ = std::move(onRequest);
    server_ = new QLocalServer();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a crashed instance: the lock is ours, so it is stale.
    QLocalServer::removeServer(QString::fromStdString(socketFile_.string()));
    if (!server_->listen(QString::fromStdString(socketFile_.string())))
        throw std::runtime_error("Cannot listen on " + socketFile_.string() + ": " +
                                 server_->errorString().toStdString());
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                const QByteArray line = peer->readAll();
                if (line.startsWith(QByteArray(kComeForward).trimmed()) && onRequest_) onRequest_();
            });
        }
    });
}

bool TSingleInstance::Listening() const {
    return server_ && server_->isListening();
}
