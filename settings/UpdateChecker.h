#pragma once

#include "settings/VersionFetch.h"
#include "settings/VersionFile.h"

#include <QObject>

#include <functional>
#include <optional>
#include <thread>

/// Runs one update check at a time on a worker thread: fetches and reads the version file there,
/// then hands the announcement to `finished` on the thread that created the checker (the main
/// thread), so the interface never waits for the network. Holds libcurl's global set-up while it
/// lives; destroying it stops a running check and waits for its worker.
class UpdateChecker {
public:
    /// Called on the main thread when a check ends; nothing when it failed or found no
    /// "Pathwarden" first line.
    using Finished = std::function<void(const std::optional<VersionAnnouncement>&)>;

    UpdateChecker(UpdateServer server, Finished finished);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    /// Starts a check; false, doing nothing, while one is running.
    bool start();
    /// True from `start` until `finished` has been called.
    bool isRunning() const { return m_running; }
    /// Aborts a running check and waits for its worker; `finished` is not called for it.
    void stop();
    /// Points later checks at another server.
    void setServer(UpdateServer server) { m_server = std::move(server); }

private:
    UpdateServer m_server;
    Finished m_finished;
    bool m_curlReady = false;
    bool m_running = false;
    /// Lives on the main thread: the worker's result is queued to it and dropped with it.
    QObject m_mainThread;
    std::jthread m_worker;
};
