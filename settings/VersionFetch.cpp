/*
 * Fetches the version file with one libcurl easy handle. Its options set the time limits,
 * https-only protocols and an optional trust file. Two callbacks share one Transfer record: one
 * appends the body under a size cap, the other polls the stop token. After the transfer, the
 * record lets the log tell a too-large body apart from other failures.
 */
#include "settings/VersionFetch.h"

#include "settings/SettingsLog.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>

namespace {

// Shared by both callbacks through their data pointers, it lives on the stack of fetchVersionFile
// for the whole transfer.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    std::stop_token stop;
};

size_t collectBody(char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    // The cap is checked before appending, so the body never exceeds it. For example, with 1048000
    // bytes held, a 1000-byte chunk would reach 1049000, more than 1048576, and is refused.
    if (static_cast<size_t>(transfer.body.size()) + bytes > static_cast<size_t>(MaxVersionFileSize)) {
        transfer.tooLarge = true;
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer.body.append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

int checkStop(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // libcurl calls this at least once a second, also while it waits for an answer.
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

} // namespace

std::optional<QByteArray> fetchVersionFile(const UpdateServer& server, std::stop_token stop)
{
    const std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) {
        qCWarning(lcUpdates) << "curl_easy_init failed";
        return std::nullopt;
    }
    CURL* handle = easy.get();
    // The caller's stop token is moved in, so checkStop sees a stop requested on the worker's
    // jthread.
    Transfer transfer{.body = {}, .tooLarge = false, .stop = std::move(stop)};
    const QByteArray url = server.url.toUtf8();
    const QByteArray caFile = server.caFile.toUtf8();

    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "Mozilla/5.0 Gecko/41.0 Firefox/41.0");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(server.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(server.totalTimeout.count()));
    // Less than one byte a second for the stall time ends the transfer, and so does the overall limit.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // A stall time of zero or less is raised to one second.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, static_cast<long>(server.stallTimeout.count())));
    // Keeps libcurl from using signals, since the transfer runs on a worker thread beside the main
    // one.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // Only https, also after a redirect: a plain-text answer could be forged by anyone on the way.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    if (!caFile.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.constData());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, checkStop);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    // Without this, libcurl never calls checkStop, and a stop request would only be noticed at a
    // time-out.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = curl_easy_perform(handle);
    // An abort by checkStop also lands here, logged with libcurl's own text.
    if (result != CURLE_OK) {
        if (transfer.tooLarge) {
            qCInfo(lcUpdates) << "version file larger than" << MaxVersionFileSize << "bytes";
        } else {
            qCInfo(lcUpdates) << "update check failed:" << curl_easy_strerror(result);
        }
        return std::nullopt;
    }
    // Any completed transfer returns its body, whatever the HTTP status.
    return std::move(transfer.body);
}
