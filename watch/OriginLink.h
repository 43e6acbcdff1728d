#pragma once

#include "origin/Protocol.h"
#include "platform/UniqueFd.h"

#include <chrono>
#include <string>
#include <vector>

/// The engine's connection to pathwarden-origin. It connects when the helper's socket is there,
/// registers the watch paths, and reads the helper's messages without ever blocking. While there
/// is no helper it watches the socket's folder, so that a helper started later, or started again,
/// is found at once; a socket that is there but refuses is tried again now and then.
class OriginLink {
public:
    /// Receives what the helper says; called from `service`.
    class Receiver {
    public:
        virtual ~Receiver() = default;
        virtual void originAccepted(const origin::Accepted& accepted) = 0;
        virtual void originRefused(const std::string& why) = 0;
        virtual void originLost() = 0;
        virtual void originReported(const origin::ChangeReport& report) = 0;
        virtual void originReportsLost(const origin::Overflow& overflow) = 0;
    };

    /// A link to the helper listening at `socketPath` for the folders `watchPaths`; those beyond
    /// the helper's limits carry no origin.
    OriginLink(std::string socketPath, std::vector<std::string> watchPaths, Receiver& receiver);

    /// Connects, or begins waiting for the socket to appear.
    void open();
    /// The descriptors to poll for reading: the connection, and the watch on the socket's folder;
    /// -1 when there is none.
    int connectionDescriptor() const { return m_connection.get(); }
    int folderWatchDescriptor() const { return m_folderWatch.get(); }
    /// How long until the next attempt to connect is due; -1 when none is planned.
    int msUntilRetry() const;
    /// Reads what arrived, follows the socket's folder and connects when it is time.
    void service();
    /// True from the helper's acceptance until the connection ends.
    bool isAccepted() const { return m_accepted; }

private:
    bool connect();
    void disconnect();
    void readMessages();
    /// The helper closed the connection: lost when it had accepted, else refused without reason.
    void connectionEnded();
    void handle(const origin::HelperMessage& message);
    void watchFolder();
    bool socketAppeared();
    void retryIn(std::chrono::milliseconds delay);

    const std::string m_socketPath;
    std::vector<std::string> m_watchPaths;
    /// Watch paths beyond what the helper takes, said as paths without origin when it accepts.
    std::vector<origin::RefusedPath> m_notRegistered;
    Receiver& m_receiver;
    UniqueFd m_connection;
    UniqueFd m_folderWatch;
    bool m_accepted = false;
    bool m_retryPlanned = false;
    std::chrono::steady_clock::time_point m_retryAt;
    std::vector<std::uint8_t> m_buffer;
};
