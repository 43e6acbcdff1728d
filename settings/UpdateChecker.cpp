#include "settings/UpdateChecker.h"

#include "settings/SettingsLog.h"

#include <QCoreApplication>

#include <curl/curl.h>

UpdateChecker::UpdateChecker(UpdateServer server, Finished finished)
    : m_server(std::move(server))
    , m_finished(std::move(finished))
    // Before any worker exists: the global set-up is not safe to race with transfers.
    , m_curlReady(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
{
}

UpdateChecker::~UpdateChecker()
{
    stop();
    if (m_curlReady) {
        curl_global_cleanup();
    }
}

bool UpdateChecker::start()
{
    if (m_running || !m_curlReady) {
        return false;
    }
    if (m_worker.joinable()) {
        m_worker.join(); // the last check's worker has already handed its result over
    }
    m_running = true;
    m_worker = std::jthread([this, server = m_server](std::stop_token stop) {
        std::optional<VersionAnnouncement> announcement;
        if (const std::optional<QByteArray> body = fetchVersionFile(server, stop)) {
            announcement = parseVersionFile(*body);
            if (!announcement) {
                qCInfo(lcUpdates) << "the version file does not begin with \"Pathwarden\"";
            }
        }
        if (stop.stop_requested()) {
            return;
        }
        QMetaObject::invokeMethod(
            &m_mainThread,
            [this, announcement] {
                m_running = false;
                m_finished(announcement);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void UpdateChecker::stop()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
    // A result the worker queued before it saw the stop is dropped.
    QCoreApplication::removePostedEvents(&m_mainThread, QEvent::MetaCall);
    m_running = false;
}
