#pragma once
// One running tray application per user: a lock file held with flock in the
// user's runtime folder (the kernel frees it when the process ends, even after
// a crash) and a local socket beside it, on which a second start asks the
// first to come forward before it ends.
#include "platform/instance_record.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
  public:
    // `key`: the instance key (every "|" is removed to form the file names).
    // `folder`: where the lock file and the socket lie; empty: the user's
    // private runtime folder, else a private folder in the user's cache
    // (DefaultInstanceFolder). Acquire makes it private to the user.
    explicit TSingleInstance(const QString& key, std::filesystem::path folder = {});
    ~TSingleInstance() override; // releases the lock and removes the socket

    // Takes the lock; false when another process holds it (an instance runs).
    // Throws when the folder is no private folder of this user (a link, or a
    // folder of another user) or the lock file cannot be created.
    bool Acquire();

    // In the second process: asks the running instance to come forward.
    // Returns whether it was reached (it may still be starting).
    bool AskFirstToComeForward(int timeoutMs = 1000);

    // In the first process (after Acquire): listens for later starts and calls
    // `onRequest` on this thread for each. Throws when the socket cannot be made.
    void Listen(std::function<void()> onRequest);

    // Whether Listen succeeded and the socket is open.
    bool Listening() const;

    const std::filesystem::path& LockFile() const { return lockFile_; }
    const std::filesystem::path& SocketFile() const { return socketFile_; }

    // The folder of the lock file and the socket when none is given.
    static std::filesystem::path DefaultFolder();

  private:
    std::filesystem::path lockFile_;
    std::filesystem::path socketFile_;
    std::string key_;
    TInstanceRecord record_;
    bool acquired_ = false;
    QLocalServer* server_ = nullptr;
    std::function<void()> onRequest_;
};
