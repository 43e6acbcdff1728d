#pragma once

// The engine alone in bench/watch_harness, as its own process: it can be paused (SIGSTOP) so the
// kernel queue overflows for real, and run as another user so that folder modes apply to it.

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace harness {

constexpr int WaitMs = 60000;
/// The user the harness runs as when the tests run as root: no account is needed.
constexpr uid_t OtherUid = 4242;

/// The kernel's queue length; never written, as it is machine-wide.
inline int maxQueuedEvents()
{
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    const int fromKernel = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    return fromKernel > 0 ? fromKernel : 16384;
}

inline bool makeEmptyFile(const QString& path)
{
    // mknod gives IN_CREATE alone, with no IN_CLOSE_WRITE: one event per file.
    return ::mknod(QFile::encodeName(path).constData(), S_IFREG | 0644, 0) == 0;
}

inline bool writeFile(const QString& path, const QByteArray& contents = "x\n")
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

/// Waits until process `pid` is stopped by a signal.
inline bool waitUntilStopped(qint64 pid)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < WaitMs) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            const qsizetype afterName = line.lastIndexOf(')');
            if (afterName > 0 && line.mid(afterName + 2, 1) == "T") {
                return true;
            }
        }
        QThread::msleep(5);
    }
    return false;
}

/// The harness and what it printed: one "<Kind> | <path>" line per event, warnings on stderr.
class Harness {
public:
    ~Harness()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished(WaitMs);
        }
    }

    /// Starts the harness over `root` and waits for its initial scan to end.
    bool start(const QString& root) { return startAs(QStringLiteral(WATCH_HARNESS), {}, root); }

    /// Starts the harness over `root` as a user whom folder modes bind: as `OtherUid` when the
    /// tests run as root (from a copy it can read), else as the user running the tests. False
    /// with `whyNot` set when that cannot be done here.
    bool startAsOtherUser(const QString& root, QString& whyNot)
    {
        if (::geteuid() != 0) {
            return start(root);
        }
        const QString setpriv = QStringLiteral("/usr/bin/setpriv");
        if (!QFile::exists(setpriv)) {
            whyNot = QStringLiteral("setpriv (package util-linux) is not installed");
            return false;
        }
        // A build under /root cannot be reached by another user.
        if (!m_copyFolder.isValid() || ::chmod(QFile::encodeName(m_copyFolder.path()).constData(), 0755) != 0) {
            whyNot = QStringLiteral("no folder for a copy of the harness");
            return false;
        }
        const QString copy = m_copyFolder.path() + QStringLiteral("/watch_harness");
        if (!QFile::copy(QStringLiteral(WATCH_HARNESS), copy) ||
            ::chmod(QFile::encodeName(copy).constData(), 0755) != 0) {
            whyNot = QStringLiteral("the harness could not be copied where another user can run it");
            return false;
        }
        const QString uid = QString::number(OtherUid);
        return startAs(setpriv,
                       {QStringLiteral("--reuid"), uid, QStringLiteral("--regid"), uid,
                        QStringLiteral("--clear-groups"), copy},
                       root);
    }

    qint64 pid() const { return m_process.processId(); }

    bool waitForError(const QByteArray& text)
    {
        return waitUntil([&] { return m_error.contains(text); });
    }

    bool waitForLine(const QByteArray& line)
    {
        return waitUntil([&] { return m_output.contains('\n' + line + '\n') || m_output.startsWith(line + '\n'); });
    }

    /// Creates a marker file in `folder` and waits for it: everything before it has been reported.
    bool settle(const QString& folder)
    {
        const QString marker = folder + QStringLiteral("/settle-marker-%1").arg(++m_markers);
        return makeEmptyFile(marker) && waitForLine("Created | " + QFile::encodeName(marker));
    }

    const QByteArray& error() const { return m_error; }
    const QByteArray& output() const { return m_output; }

    /// The kinds reported for each path, in order.
    QHash<QString, QStringList> eventsByPath() const
    {
        QHash<QString, QStringList> events;
        for (const QByteArray& line : m_output.split('\n')) {
            const qsizetype separator = line.indexOf(" | ");
            if (separator > 0) {
                events[QString::fromUtf8(line.mid(separator + 3))].append(QString::fromUtf8(line.left(separator)));
            }
        }
        return events;
    }

private:
    bool startAs(const QString& program, QStringList arguments, const QString& root)
    {
        arguments << QStringLiteral("--latency") << QStringLiteral("0.05") << root;
        m_process.start(program, arguments);
        return m_process.waitForStarted(WaitMs) && waitForError("initial scan finished");
    }

    /// Reads what the harness prints until `done` holds; false when it ends or takes too long.
    bool waitUntil(const std::function<bool()>& done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > WaitMs || m_process.state() == QProcess::NotRunning) {
                return false;
            }
            m_process.waitForReadyRead(100);
            readAvailable();
        }
        return true;
    }

    void readAvailable()
    {
        m_output += m_process.readAllStandardOutput();
        m_error += m_process.readAllStandardError();
    }

    QTemporaryDir m_copyFolder{QStringLiteral("/tmp/pathwarden-harness-XXXXXX")};
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_error;
    int m_markers = 0;
};

} // namespace harness
