#include "single_instance.h"

#include "platform/instance_record.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {
// The one message a second start sends.
constexpr char kComeForward[] = "come-forward\n";
} // namespace

std::filesystem::path TSingleInstance::DefaultFolder() {
    return DefaultInstanceFolder();
}

TSingleInstance::TSingleInstance(const QString& key, std::filesystem::path folder) {
    if (folder.empty()) folder = DefaultFolder();
    const std::string stdKey = key.toStdString();
    lockFile_ = InstanceLockFile(stdKey, folder);
    socketFile_ = folder / (InstanceRecordName(stdKey) + ".sock");
}

TSingleInstance::~TSingleInstance() {
    if (server_) {
        server_->close(); // removes the socket file
        delete server_;
    }
    if (lockFd_ >= 0) close(lockFd_); // frees the lock
}

bool TSingleInstance::Acquire() {
    std::error_code ec;
    std::filesystem::create_directories(lockFile_.parent_path(), ec);
    if (!ec && lockFile_.parent_path().filename().string().rfind("brantovel-", 0) == 0)
        std::filesystem::permissions(lockFile_.parent_path(), std::filesystem::perms::owner_all, ec);
    const int fd = open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("Cannot create the instance lock " + lockFile_.string() + ": " +
                                 std::strerror(errno));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        if (err == EWOULDBLOCK) return false;
        throw std::runtime_error("Cannot lock " + lockFile_.string() + ": " + std::strerror(err));
    }
    lockFd_ = fd;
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
    if (lockFd_ < 0) throw std::logic_error("Listen without the instance lock");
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
