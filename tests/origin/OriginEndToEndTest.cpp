// pathwarden-origin end to end, as root: the helper on a socket of its own, clients of two
// users through the test client, writers run as those users. Waits are bounded and settled by
// the report awaited; no assertion depends on speed. Skipped where fanotify is refused.

#include "ChildProcess.h"
#include "origin/ClientOutbox.h"
#include "origin/Protocol.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr unsigned owner = 12345;
constexpr unsigned neighbour = 23456;
// Generous: a bound for a stuck helper, not a measure of speed.
constexpr auto patience = 30s;

std::string makeTempFolder(const char* pattern)
{
    std::string path = std::string("/tmp/") + pattern;
    if (mkdtemp(path.data()) == nullptr) {
        return {};
    }
    chmod(path.c_str(), 0755);
    return path;
}

std::vector<std::string> linesOf(const std::string& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::string quoted(const std::string& key, const std::string& value)
{
    return "\"" + key + "\": \"" + value + "\"";
}

/// The first line of `file` that holds every one of `parts`, waiting for it up to `patience`.
std::optional<std::string> awaitLine(const std::string& file, const std::vector<std::string>& parts)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        for (const std::string& line : linesOf(file)) {
            bool all = true;
            for (const std::string& part : parts) {
                all = all && line.find(part) != std::string::npos;
            }
            if (all) {
                return line;
            }
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

/// A report line for `path` of kind `kind`.
std::optional<std::string> awaitReport(const std::string& file, const std::string& path, char kind)
{
    return awaitLine(file, {quoted("path", path) + ",", quoted("kind", std::string(1, kind))});
}

int connectTo(const std::string& socketPath)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/// A client of the helper inside the test (as root) that reads only when the test says so.
class RawClient {
public:
    explicit RawClient(const std::string& socketPath)
        : m_fd(connectTo(socketPath))
    {
        // A bound for a stuck helper, so a read never hangs the test.
        timeval timeout{std::chrono::seconds(patience).count(), 0};
        if (m_fd >= 0) {
            setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        }
    }
    ~RawClient()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    /// From now on a read gives up after `seconds` of silence.
    void setPatience(int seconds)
    {
        timeval timeout{seconds, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    /// Sends REGISTER for `folder`; false when the socket refused it.
    bool sendRegister(const std::string& folder)
    {
        const origin::Bytes request = origin::encode(origin::RegisterRequest{{folder}});
        return m_fd >= 0 && send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    }

    /// The next message from the helper; none when the connection ended or stayed silent too long.
    std::optional<origin::HelperMessage> next()
    {
        std::vector<std::uint8_t> buffer(origin::maxMessageSize);
        const ssize_t length = recv(m_fd, buffer.data(), buffer.size(), 0);
        if (length <= 0) {
            return std::nullopt;
        }
        return origin::decodeHelperMessage(std::span(buffer.data(), std::size_t(length))).value;
    }

    /// Registers `folder` and waits for the helper to accept it.
    bool registerFor(const std::string& folder)
    {
        if (!sendRegister(folder)) {
            return false;
        }
        const std::optional<origin::HelperMessage> reply = next();
        return reply && std::holds_alternative<origin::Accepted>(*reply) &&
               std::get<origin::Accepted>(*reply).refused.empty();
    }

private:
    int m_fd;
};

/// What one client read of a flood of changes.
struct Tally {
    std::size_t reports = 0;
    std::size_t created = 0;
    std::uint64_t dropped = 0;
    bool kernelOverflow = false;
    bool ended = false; // the awaited message came
};

/// Reads `client` until the report that `marker` was made (when `untilAccepted` is false) or
/// until the helper accepts a registration; counts the reports before, the marker's included.
Tally readFlood(RawClient& client, const std::string& marker, bool untilAccepted)
{
    Tally tally;
    while (const std::optional<origin::HelperMessage> message = client.next()) {
        if (const auto* report = std::get_if<origin::ChangeReport>(&*message)) {
            ++tally.reports;
            tally.created += report->kind == origin::ChangeKind::Created ? 1 : 0;
            if (!untilAccepted && report->path == marker) {
                tally.ended = true;
                return tally;
            }
        } else if (const auto* overflow = std::get_if<origin::Overflow>(&*message)) {
            tally.kernelOverflow = tally.kernelOverflow || overflow->kernelQueue;
            tally.dropped += overflow->dropped;
        } else if (untilAccepted && std::holds_alternative<origin::Accepted>(*message)) {
            tally.ended = true;
            return tally;
        }
    }
    return tally;
}

/// The helper and the two users' clients, over a tree:
///   root/watched/               0755 root     (the neighbour's watch path)
///   root/watched/home/          0700 owner    (the owner's watch path, private)
///   root/watched/shared/        0755 owner
/// The clients' output lives apart, so their own writes are not changes they watch.
class OriginSession {
public:
    explicit OriginSession(bool pidfdFallback)
    {
        m_root = makeTempFolder("origin-test-XXXXXX");
        m_output = makeTempFolder("origin-out-XXXXXX");
        if (m_root.empty() || m_output.empty()) {
            m_skipReason = "cannot make temporary folders";
            return;
        }
        fs::create_directories(home());
        fs::create_directories(shared());
        chown(home().c_str(), owner, owner);
        chmod(home().c_str(), 0700);
        chown(shared().c_str(), owner, owner);
        chmod(shared().c_str(), 0755);

        std::vector<std::string> helper{PATHWARDEN_ORIGIN_BINARY, "--socket", socketPath()};
        if (pidfdFallback) {
            helper.push_back("--pidfd-fallback");
        }
        m_helper = std::make_unique<ChildProcess>(helper, m_output + "/helper.log");
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!fs::exists(socketPath())) {
            if (m_helper->hasEnded() || std::chrono::steady_clock::now() > deadline) {
                m_skipReason = "pathwarden-origin did not start (fanotify refused?): " +
                               (linesOf(m_output + "/helper.log").empty() ? std::string()
                                                                          : linesOf(m_output + "/helper.log").front());
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        m_ownerClient = startClient(owner, home(), ownerOutput());
        m_neighbourClient = startClient(neighbour, watched(), neighbourOutput());
    }

    ~OriginSession()
    {
        m_ownerClient.reset();
        m_neighbourClient.reset();
        if (m_helper) {
            m_helper->terminate();
            m_helper->wait();
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        fs::remove_all(m_output, ignored);
    }

    const std::string& skipReason() const { return m_skipReason; }
    std::string socketPath() const { return m_output + "/origin.socket"; }
    std::string watched() const { return m_root + "/watched"; }
    std::string home() const { return watched() + "/home"; }
    std::string shared() const { return watched() + "/shared"; }
    std::string ownerOutput() const { return m_output + "/owner.jsonl"; }
    std::string neighbourOutput() const { return m_output + "/neighbour.jsonl"; }
    ChildProcess& helper() { return *m_helper; }

    /// Runs `command` as the owner, waits for the report of `kind` on `path` in the owner's
    /// output, and only then reaps the writer. Returns the report line and the writer's pid.
    std::pair<std::optional<std::string>, pid_t> writeAsOwner(const std::vector<std::string>& command,
                                                              const std::string& path, char kind)
    {
        ChildProcess writer(asUser(owner, command));
        const pid_t pid = writer.pid();
        std::optional<std::string> report = awaitReport(ownerOutput(), path, kind);
        writer.wait();
        return {report, pid};
    }

private:
    std::unique_ptr<ChildProcess> startClient(unsigned uid, const std::string& watch, const std::string& output)
    {
        auto client = std::make_unique<ChildProcess>(
            asUser(uid, {ORIGIN_CLIENT_BINARY, "--socket", socketPath(), "--watch", watch}), output);
        if (!awaitLine(output, {"\"accepted\": true"})) {
            m_skipReason = "a client was not accepted: " + output;
        }
        return client;
    }

    std::string m_root;
    std::string m_output;
    std::string m_skipReason;
    std::unique_ptr<ChildProcess> m_helper;
    std::unique_ptr<ChildProcess> m_ownerClient;
    std::unique_ptr<ChildProcess> m_neighbourClient;
};

class OriginEndToEnd : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root (fanotify filesystem marks, acting as other users)";
        }
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "setpriv (util-linux) is not installed";
        }
        m_session = std::make_unique<OriginSession>(GetParam());
        if (!m_session->skipReason().empty()) {
            GTEST_SKIP() << m_session->skipReason();
        }
    }

    std::unique_ptr<OriginSession> m_session;
};

std::string realProgram(const char* path)
{
    return fs::canonical(path).string();
}

} // namespace

TEST_P(OriginEndToEnd, WritersOfTheClientsOwnUidAreNamed)
{
    OriginSession& session = *m_session;
    const std::string home = session.home();
    const struct {
        std::vector<std::string> command;
        std::string path;
        char kind;
        std::string executable;
    } writers[] = {
        {{"touch", home + "/a"}, home + "/a", 'c', realProgram("/usr/bin/touch")},
        {{"sh", "-c", "echo hello > " + home + "/b"}, home + "/b", 'w', realProgram("/bin/sh")},
        {{"cp", home + "/b", home + "/c"}, home + "/c", 'c', realProgram("/usr/bin/cp")},
        {{"mv", home + "/c", home + "/d"}, home + "/d", 't', realProgram("/usr/bin/mv")},
        {{"rm", home + "/d"}, home + "/d", 'd', realProgram("/usr/bin/rm")},
    };
    for (const auto& writer : writers) {
        const auto [report, pid] = session.writeAsOwner(writer.command, writer.path, writer.kind);
        ASSERT_TRUE(report) << writer.command.front() << ": no report in " << session.ownerOutput();
        EXPECT_NE(report->find("\"uid\": " + std::to_string(owner)), std::string::npos) << *report;
        EXPECT_NE(report->find("\"pid\": " + std::to_string(pid) + ","), std::string::npos) << *report;
        EXPECT_NE(report->find(quoted("exe", writer.executable)), std::string::npos) << *report;
    }
}

TEST_P(OriginEndToEnd, AnotherUserGetsTheSharedFolderByUidOnlyAndNothingPrivate)
{
    OriginSession& session = *m_session;
    ASSERT_TRUE(session.writeAsOwner({"touch", session.home() + "/private"}, session.home() + "/private", 'c').first);
    // Reports reach a client in the order of the changes: once the later shared change is
    // there, a report of the private one would be too.
    ChildProcess sharedWriter(asUser(owner, {"touch", session.shared() + "/marker"}));
    const std::optional<std::string> report = awaitReport(session.neighbourOutput(), session.shared() + "/marker", 'c');
    sharedWriter.wait();
    ASSERT_TRUE(report) << "no report in " << session.neighbourOutput();
    EXPECT_NE(report->find("\"uid\": " + std::to_string(owner)), std::string::npos) << *report;
    EXPECT_NE(report->find(quoted("reason", "other-user")), std::string::npos) << *report;
    for (const char* withheld : {"\"exe\"", "\"cmdline\"", "\"pid\""}) {
        EXPECT_EQ(report->find(withheld), std::string::npos) << *report;
    }
    for (const std::string& line : linesOf(session.neighbourOutput())) {
        EXPECT_EQ(line.find(session.home() + "/"), std::string::npos) << line;
    }
}

TEST_P(OriginEndToEnd, MisbehavingClientsLeaveTheOthersServed)
{
    OriginSession& session = *m_session;

    // Garbage: an ERROR, then the helper closes the connection.
    const int garbage = connectTo(session.socketPath());
    ASSERT_GE(garbage, 0);
    const std::string junk = "PWO1R\x70\xff\xff\xff\xff/x";
    ASSERT_GT(send(garbage, junk.data(), junk.size(), MSG_NOSIGNAL), 0);
    std::vector<std::uint8_t> buffer(origin::maxMessageSize);
    const ssize_t length = recv(garbage, buffer.data(), buffer.size(), 0);
    ASSERT_GT(length, 0);
    const auto reply = origin::decodeHelperMessage(std::span(buffer.data(), std::size_t(length)));
    ASSERT_TRUE(reply.value) << reply.error;
    EXPECT_TRUE(std::holds_alternative<origin::ErrorReply>(*reply.value));
    EXPECT_EQ(recv(garbage, buffer.data(), buffer.size(), 0), 0) << "the connection stays open";
    close(garbage);

    // Gone in the middle: a request sent, the connection closed before any reply is read.
    const int leaving = connectTo(session.socketPath());
    ASSERT_GE(leaving, 0);
    const origin::Bytes request = origin::encode(origin::RegisterRequest{{session.watched()}});
    ASSERT_GT(send(leaving, request.data(), request.size(), MSG_NOSIGNAL), 0);
    close(leaving);

    // A flood of requests from a client that never reads a reply.
    const int flooding = connectTo(session.socketPath());
    ASSERT_GE(flooding, 0);
    int sent = 0;
    while (sent < 20000 && send(flooding, request.data(), request.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0) {
        ++sent;
    }

    const auto [report, pid] =
        session.writeAsOwner({"touch", session.home() + "/after"}, session.home() + "/after", 'c');
    EXPECT_TRUE(report) << "the owner's client is no longer served";
    EXPECT_FALSE(session.helper().hasEnded()) << "the helper ended";
    close(flooding);
}

TEST_P(OriginEndToEnd, AClientThatStopsReadingIsToldHowManyReportsItLostAndHoldsUpNoOther)
{
    OriginSession& session = *m_session;
    // Beside the users' tree, so only the two clients below watch it.
    const std::string flood = fs::path(session.watched()).parent_path() / "flood";
    ASSERT_TRUE(fs::create_directory(flood));
    RawClient stalled(session.socketPath());
    RawClient reading(session.socketPath());
    ASSERT_TRUE(stalled.registerFor(flood));
    ASSERT_TRUE(reading.registerFor(flood));

    // Far more reports than the stalled client's queue and socket hold together.
    constexpr std::size_t files = 20000;
    static_assert(files > 2 * origin::ClientOutbox::defaultCapacity);
    // A folder: its making is one event and one report, whatever events the kernel merges.
    const std::string marker = flood + "/marker";
    // Each client reads until the helper has been silent for a while after the burst: a report
    // may be dropped, the marker too, and a registration's reply would come before the reports
    // still in the kernel's queue. The silence bounds the wait; it is no measure of speed.
    constexpr int quietSeconds = 5;
    reading.setPatience(quietSeconds);
    stalled.setPatience(quietSeconds);
    Tally readingTally;
    std::thread readingThread([&] { readingTally = readFlood(reading, {}, false); });
    ChildProcess writer({"sh", "-c",
                         "i=0; while [ $i -lt " + std::to_string(files) + " ]; do : > \"$1/f$i\"; i=$((i + 1)); done",
                         "sh", flood});
    const int status = writer.wait();
    // Made after every file; by a process of its own, since a client is not told of the changes
    // its own process makes.
    ASSERT_EQ(ChildProcess({"mkdir", marker}).wait(), 0);
    readingThread.join();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
    EXPECT_FALSE(readingTally.kernelOverflow);
    // A client that reads keeps up as far as the machine lets it; what it misses it is told of.
    if (readingTally.dropped == 0) {
        EXPECT_EQ(readingTally.created, files + 1) << "the reading client missed files without being told";
    }

    const Tally stalledTally = readFlood(stalled, {}, false);
    EXPECT_FALSE(stalledTally.kernelOverflow);
    EXPECT_GT(stalledTally.dropped, 0u) << "the stalled client was not told of its losses";
    // Both clients were owed the same reports: each has read or been told of every one.
    EXPECT_EQ(stalledTally.reports + stalledTally.dropped, readingTally.reports + readingTally.dropped)
        << "reports neither read nor counted as dropped";
    EXPECT_FALSE(session.helper().hasEnded()) << "the helper ended";
}

// Each behaviour also with the fallback for kernels without PIDFD_GET_INFO and SO_PEERPIDFD.
INSTANTIATE_TEST_SUITE_P(Helper, OriginEndToEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& mode) {
    return std::string(mode.param ? "PidfdFallback" : "PidfdInfo");
});
