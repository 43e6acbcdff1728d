#pragma once

#include "platform/UniqueFd.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QSocketNotifier;

/// Keeps one copy of the program per user. The copy that holds an `flock` on a file in the data
/// folder runs; the kernel releases the lock when that process ends, however it ends, so a crash
/// never blocks the next start. Beside the lock, a local socket (in the private data folder) on
/// which a later start asks the running copy to show its window. The lock is the data folder's,
/// not the runtime folder's: XDG_RUNTIME_DIR is unset under su and cron. The tray program and the
/// service share it: one user runs one of them.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// What the copy that holds the lock is: it tells a later start on the socket.
    enum class Role { TrayProgram, Service };

    /// `dataFolder` ends in "/" and exists.
    explicit SingleInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the lock. False when another copy holds it; true also when no lock file can be
    /// made at all (a read-only folder), since the program must still run.
    bool acquire();
    /// While the lock is held: listens on the socket for later starts, and answers each with
    /// `role`.
    void listen(Role role);
    /// Asks the copy that holds the lock to show its window (a service has none); gives what
    /// that copy is, or nothing when it cannot be reached. Writes no file.
    std::optional<Role> askRunningCopyToShow() const;

    QString lockFile() const { return m_lockFile; }

signals:
    /// A later start asked for the window.
    void showRequested();

private:
    void acceptRequests();

    const QString m_lockFile;
    const QString m_socketFile;
    UniqueFd m_lock;
    UniqueFd m_listener;
    Role m_role = Role::TrayProgram;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
