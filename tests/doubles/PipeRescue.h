#pragma once

#include <QFile>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unistd.h>

/// Watches over code that must not wait on the named pipes at `pipes`. If `finish` has not been
/// called after `limit`, the pipes are opened for writing and closed again until it is, which
/// lets a reader stuck opening one go on: a failing test then fails instead of hanging.
class PipeRescue {
public:
    explicit PipeRescue(QStringList pipes, std::chrono::milliseconds limit = std::chrono::seconds(20))
        : m_thread([this, pipes = std::move(pipes), limit](std::stop_token stop) { watch(pipes, limit, stop); })
    {
    }
    ~PipeRescue() { finish(); }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

    /// Ends the watch; true when the code got there by itself, without a rescue.
    bool finish()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
        return !m_rescued;
    }

private:
    void watch(const QStringList& pipes, std::chrono::milliseconds limit, std::stop_token stop)
    {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, stop, limit, [] { return false; }) || stop.stop_requested()) {
            return;
        }
        m_rescued = true;
        while (!wake.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; }) &&
               !stop.stop_requested()) {
            for (const QString& pipe : pipes) {
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        }
    }

    std::atomic<bool> m_rescued = false;
    std::jthread m_thread;
};
