// pathwarden-origin end to end, as root: the helper on a socket of its own, run with its unit's
// CapabilityBoundingSet= and LimitNOFILE=, clients of two users through the test client, writers
// run as those users. Waits are bounded and settled by the report awaited (a marker: the report
// of a change made last); no assertion depends on speed or on a spell of silence. Skipped where
// fanotify is refused.

#include "ChildProcess.h"
#include "origin/ClientOutbox.h"
#include "origin/Protocol.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <atomic>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <variant>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr unsigned owner = 12345;
constexpr unsigned neighbour = 23456;
// Generous: a bound for a stuck helper, not a measure of speed. With both cores busy elsewhere a
// flood of 20,000 files takes the helper tens of seconds.
constexpr auto patience = 120s;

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

/// The value of `key=` in the helper's unit file, as the unit gives it to systemd.
std::string unitSetting(const std::string& key)
{
    std::ifstream unit(PATHWARDEN_ORIGIN_UNIT);
    std::string line;
    while (std::getline(unit, line)) {
        if (line.starts_with(key + "=")) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

/// `command` run as its unit runs the helper: with only the capabilities of its
/// CapabilityBoundingSet= (no CAP_KILL among them) and the descriptor limit of its LimitNOFILE=.
std::vector<std::string> underTheUnitsLimits(std::vector<std::string> command)
{
    std::string capabilities = "-all";
    std::istringstream names(unitSetting("CapabilityBoundingSet"));
    std::string name;
    while (names >> name) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        capabilities += ",+" + name.substr(name.starts_with("cap_") ? 4 : 0);
    }
    const std::string descriptors = unitSetting("LimitNOFILE");
    std::vector<std::string> limited{"setpriv", "--bounding-set=" + capabilities, "--",
                                     "prlimit", "--nofile=" + descriptors + ":" + descriptors};
    limited.insert(limited.end(), command.begin(), command.end());
    return limited;
}

/// A loop in sh that makes `count` empty files named f0, f1, … in the folder given as $1.
std::vector<std::string> makeFiles(std::size_t count, const std::string& folder)
{
    return {"sh", "-c",
            "i=0; while [ $i -lt " + std::to_string(count) + " ]; do : > \"$1/f$i\"; i=$((i + 1)); done", "sh",
            folder};
}

std::string quoted(const std::string& key, const std::string& value)
{
    return "\"" + key + "\": \"" + value + "\"";
}

/// The first line of `file` that holds every one of `parts`, as the file is now.
std::optional<std::string> findLine(const std::string& file, const std::vector<std::string>& parts)
{
    for (const std::string& line : linesOf(file)) {
        const bool all = std::ranges::all_of(parts, [&](const std::string& part) { return line.find(part) != std::string::npos; });
        if (all) {
            return line;
        }
    }
    return std::nullopt;
}

/// The first line of `file` that holds every one of `parts`, waiting for it up to `patience`.
std::optional<std::string> awaitLine(const std::string& file, const std::vector<std::string>& parts)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<std::string> line = findLine(file, parts)) {
            return line;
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
        m_helper = std::make_unique<ChildProcess>(underTheUnitsLimits(helper), m_output + "/helper.log");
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
    const std::string& root() const { return m_root; }
    std::string output(const std::string& name) const { return m_output + "/" + name; }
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

namespace {

/// Reads `client` on a thread of its own until the report of a folder whose name begins with
/// `markerPrefix`, while this thread runs `changes` and then makes folders of that name one
/// after another until one is seen. A client whose queue was full may miss a marker, but not one
/// made once its queue drained: every report before the marker seen was read or counted as dropped.
Tally readUntilMarker(RawClient& client, const std::string& markerPrefix, const std::function<void()>& changes = {})
{
    Tally tally;
    std::atomic<bool> seen = false;
    std::thread reading([&] {
        while (const std::optional<origin::HelperMessage> message = client.next()) {
            if (const auto* report = std::get_if<origin::ChangeReport>(&*message)) {
                if (report->path.starts_with(markerPrefix)) {
                    tally.ended = true;
                    break;
                }
                ++tally.reports;
                tally.created += report->kind == origin::ChangeKind::Created ? 1 : 0;
            } else if (const auto* overflow = std::get_if<origin::Overflow>(&*message)) {
                tally.kernelOverflow = tally.kernelOverflow || overflow->kernelQueue;
                tally.dropped += overflow->dropped;
            }
        }
        seen = true;
    });
    if (changes) {
        changes();
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (int marker = 0; !seen && std::chrono::steady_clock::now() < deadline; ++marker) {
        // By a process of its own: a client is not told of the changes its own process makes.
        ChildProcess({"mkdir", markerPrefix + std::to_string(marker)}).wait();
        for (int look = 0; look < 10 && !seen; ++look) {
            std::this_thread::sleep_for(10ms);
        }
    }
    reading.join();
    return tally;
}

/// Forks a child that gets pid `wanted` (the kernel's next pid set through ns_last_pid), runs
/// `work` and exits with what it returns; -1 when the pid could not be had.
template <typename Work> pid_t forkWithPid(pid_t wanted, Work work)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int lastPid = open("/proc/sys/kernel/ns_last_pid", O_WRONLY | O_CLOEXEC);
        if (lastPid < 0) {
            return -1;
        }
        const std::string previous = std::to_string(wanted - 1);
        const bool set = write(lastPid, previous.data(), previous.size()) == ssize_t(previous.size());
        close(lastPid);
        if (!set) {
            return -1;
        }
        const pid_t child = fork();
        if (child == 0) {
            _exit(getpid() == wanted ? work() : 111);
        }
        if (child == wanted) {
            return child;
        }
        waitpid(child, nullptr, 0);
    }
    return -1;
}

/// The filesystem marks of the helper's fanotify group, from its fdinfo.
std::size_t filesystemMarksOf(pid_t helper)
{
    std::size_t marks = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(helper) + "/fd")) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error).string() != "anon_inode:[fanotify]") {
            continue;
        }
        for (const std::string& line :
             linesOf("/proc/" + std::to_string(helper) + "/fdinfo/" + entry.path().filename().string())) {
            marks += line.starts_with("fanotify sdev:") ? 1 : 0;
        }
    }
    return marks;
}

/// How many of the helper's descriptors are open on something below `folder`.
std::size_t descriptorsBelow(pid_t helper, const std::string& folder)
{
    std::size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(helper) + "/fd")) {
        std::error_code error;
        count += fs::read_symlink(entry.path(), error).string().starts_with(folder) ? 1 : 0;
    }
    return count;
}

/// What the owner's client was told of losses so far.
std::uint64_t toldLost(const std::string& output)
{
    std::uint64_t lost = 0;
    for (const std::string& line : linesOf(output)) {
        const std::size_t dropped = line.find("\"dropped\": ");
        if (line.starts_with("{\"overflow\"") && dropped != std::string::npos) {
            lost += std::stoull(line.substr(dropped + 11));
        }
    }
    return lost;
}

} // namespace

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
    int status = -1;
    const Tally readingTally =
        readUntilMarker(reading, flood + "/reading-marker", [&] { status = ChildProcess(makeFiles(files, flood)).wait(); });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed: " << status;
    ASSERT_TRUE(readingTally.ended) << "the reading client got no marker";
    EXPECT_FALSE(readingTally.kernelOverflow);
    // A client that reads keeps up as far as the machine lets it; what it misses it is told of.
    if (readingTally.dropped == 0) {
        EXPECT_EQ(readingTally.created, files) << "the reading client missed files without being told";
    }

    const Tally stalledTally = readUntilMarker(stalled, flood + "/stalled-marker");
    ASSERT_TRUE(stalledTally.ended) << "the stalled client got no marker";
    EXPECT_FALSE(stalledTally.kernelOverflow);
    EXPECT_GT(stalledTally.dropped, 0u) << "the stalled client was not told of its losses";
    // Both clients were owed the same reports of the files: each has read or been told of every
    // one. The stalled client also counts the reading client's markers, read or dropped.
    EXPECT_GE(stalledTally.reports + stalledTally.dropped, readingTally.reports + readingTally.dropped)
        << "reports neither read nor counted as dropped";
    EXPECT_FALSE(session.helper().hasEnded()) << "the helper ended";
}

TEST_P(OriginEndToEnd, AnotherUsersRegistrationsTellNothingOfWhatExists)
{
    OriginSession& session = *m_session;
    const std::string home = session.home(); // the owner's, 0700
    ASSERT_TRUE(fs::create_directory(home + "/secret-project-x"));
    std::ofstream(home + "/diary.txt") << "dear diary";
    // What the neighbour asks about: an existing folder and file, and two names that do not exist.
    const std::vector<std::string> asked{home + "/secret-project-x", home + "/no-such-project", home + "/diary.txt",
                                         home + "/diary.txt/x"};
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const std::string output = session.output("probe" + std::to_string(i) + ".jsonl");
        ChildProcess probe(asUser(neighbour, {ORIGIN_CLIENT_BINARY, "--socket", session.socketPath(), "--watch", asked[i]}),
                           output);
        const std::optional<std::string> reply = awaitLine(output, {"{"});
        ASSERT_TRUE(reply) << "no reply to " << asked[i];
        EXPECT_EQ(*reply, "{\"accepted\": true, \"refused\": []}") << asked[i];
    }
}

TEST_P(OriginEndToEnd, AFolderMadeAfterItWasRegisteredIsWatched)
{
    OriginSession& session = *m_session;
    const std::string downloads = session.home() + "/later/Downloads";
    const std::string output = session.output("later.jsonl");
    ChildProcess client(asUser(owner, {ORIGIN_CLIENT_BINARY, "--socket", session.socketPath(), "--watch", downloads}),
                        output);
    ASSERT_TRUE(awaitLine(output, {"{\"accepted\": true, \"refused\": []}"}));
    ASSERT_EQ(ChildProcess(asUser(owner, {"mkdir", "-p", downloads})).wait(), 0);
    ChildProcess writer(asUser(owner, {"touch", downloads + "/new.sh"}));
    const std::optional<std::string> report = awaitReport(output, downloads + "/new.sh", 'c');
    writer.wait();
    ASSERT_TRUE(report) << "no report in " << output;
    EXPECT_NE(report->find(quoted("exe", realProgram("/usr/bin/touch"))), std::string::npos) << *report;
}

TEST_P(OriginEndToEnd, AProgramThatWritesAndThenStartsAnotherIsNamedNotTheOther)
{
    OriginSession& session = *m_session;
    // The owner keeps the helper busy meanwhile, so that its look at /proc comes late.
    ChildProcess busy(asUser(owner, makeFiles(5000, session.shared())));
    const std::string sleep = realProgram("/usr/bin/sleep");
    for (int round = 0; round < 5; ++round) {
        const std::string path = session.home() + "/then-exec" + std::to_string(round);
        ChildProcess writer(asUser(owner, {"sh", "-c", "echo x > \"$1\"; exec " + sleep + " 600", "sh", path}));
        const std::optional<std::string> report = awaitReport(session.ownerOutput(), path, 'c');
        ASSERT_TRUE(report) << "no report in " << session.ownerOutput();
        EXPECT_EQ(report->find(quoted("exe", sleep)), std::string::npos) << *report;
        EXPECT_EQ(report->find("\"cmdline\": [\"" + sleep), std::string::npos) << *report;
        // Named by the program that wrote, or a gap that says the process started another one.
        const bool named = report->find(quoted("exe", realProgram("/bin/sh"))) != std::string::npos;
        const bool programChanged = report->find(quoted("reason", "program-changed")) != std::string::npos;
        EXPECT_TRUE(named || programChanged) << *report;
        EXPECT_NE(report->find("\"pid\": " + std::to_string(writer.pid()) + ","), std::string::npos) << *report;
        writer.terminate();
        writer.wait();
    }
    busy.terminate();
    busy.wait();
}

TEST_P(OriginEndToEnd, AReusedPidIsNotNamedByTheProgramItsFormerProcessRan)
{
    OriginSession& session = *m_session;
    const std::string home = session.home();
    // A program start the helper notes: pid P ran touch.
    const auto [first, pid] = session.writeAsOwner({"touch", home + "/first"}, home + "/first", 'c');
    ASSERT_TRUE(first) << "no report in " << session.ownerOutput();
    ASSERT_NE(first->find(quoted("exe", realProgram("/usr/bin/touch"))), std::string::npos) << *first;

    // Then pid P comes round again, for a process that starts no program: a child of this test
    // that takes the owner's uid, writes and exits, reaped at once or only after its report.
    for (const bool reapedAtOnce : {true, false}) {
        const std::string path = home + (reapedAtOnce ? "/by-reaped" : "/by-unreaped");
        const pid_t child = forkWithPid(pid, [&] {
            if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, owner, owner, owner) != 0 ||
                syscall(SYS_setresuid, owner, owner, owner) != 0) {
                return 112;
            }
            const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            return fd >= 0 && close(fd) == 0 ? 0 : 113;
        });
        if (child < 0) {
            GTEST_SKIP() << "pid " << pid << " could not be had again (ns_last_pid)";
        }
        int status = -1;
        if (reapedAtOnce) {
            waitpid(child, &status, 0);
        }
        const std::optional<std::string> report = awaitReport(session.ownerOutput(), path, 'c');
        if (!reapedAtOnce) {
            waitpid(child, &status, 0);
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed: " << status;
        ASSERT_TRUE(report) << "no report in " << session.ownerOutput();
        EXPECT_EQ(report->find("touch"), std::string::npos) << *report;
    }
}

TEST_P(OriginEndToEnd, AClientRefusedReadsWhy)
{
    OriginSession& session = *m_session;
    std::vector<std::unique_ptr<RawClient>> clients;
    for (std::size_t i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<RawClient>(session.socketPath()));
        ASSERT_TRUE(clients.back()->registerFor(session.watched()));
    }
    // Its request is sent at once and never read (or, when the helper was quicker, cannot be
    // sent any more): the refusal must reach it all the same. A reset is read past, as the
    // protocol asks of clients: the kernel tells it before the messages queued ahead of it.
    RawClient refused(session.socketPath());
    [[maybe_unused]] const bool sent = refused.sendRegister(session.watched());
    std::optional<origin::HelperMessage> reply = refused.next();
    if (!reply && errno == ECONNRESET) {
        reply = refused.next();
    }
    ASSERT_TRUE(reply) << "no reply: " << std::strerror(errno);
    ASSERT_TRUE(std::holds_alternative<origin::ErrorReply>(*reply));
    EXPECT_EQ(std::get<origin::ErrorReply>(*reply).why, "too many clients for this uid");
}

TEST_P(OriginEndToEnd, AFilesystemsMarkAndDescriptorGoWithItsLastClient)
{
    OriginSession& session = *m_session;
    struct stat shm {};
    struct stat tmp {};
    if (stat("/dev/shm", &shm) != 0 || stat(session.root().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "/dev/shm is no filesystem of its own here";
    }
    std::string folder = "/dev/shm/origin-marks-XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const pid_t helper = session.helper().pid();
    const std::size_t before = filesystemMarksOf(helper);
    {
        RawClient first(session.socketPath());
        RawClient second(session.socketPath());
        ASSERT_TRUE(first.registerFor(folder));
        ASSERT_TRUE(second.registerFor(folder));
        EXPECT_EQ(filesystemMarksOf(helper), before + 1);
        EXPECT_EQ(descriptorsBelow(helper, "/dev/shm"), 1u);
    }
    // Gone with the clients, once the helper has seen them go.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while ((filesystemMarksOf(helper) != before || descriptorsBelow(helper, "/dev/shm") != 0) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(filesystemMarksOf(helper), before) << "the mark stayed";
    EXPECT_EQ(descriptorsBelow(helper, "/dev/shm"), 0u) << "a descriptor on the filesystem stayed";
    fs::remove_all(folder);
}

TEST_P(OriginEndToEnd, AnotherUsersFloodNeitherSilencesNorMisnamesTheOwnersWrites)
{
    OriginSession& session = *m_session;
    const struct {
        const char* where;
        std::string flood;
    } cases[] = {
        // In a folder of the neighbour's that its client watches: each event is resolved.
        {"in the neighbour's watched folder", session.watched() + "/neighbour"},
        // Outside every client's folders, on the same filesystem.
        {"outside every client's folder", session.root() + "/outside"},
    };
    int scenario = 0;
    for (const auto& each : cases) {
        ++scenario;
        ASSERT_TRUE(fs::create_directory(each.flood));
        ASSERT_EQ(chown(each.flood.c_str(), neighbour, neighbour), 0);
        const auto pathOf = [&](int i) { return session.home() + "/" + std::to_string(scenario) + "-" + std::to_string(i); };
        ChildProcess flooder(asUser(neighbour, makeFiles(30000, each.flood)));
        // The owner's writes meanwhile, each by a process of its own, left unreaped until the
        // marker, made last, is reported.
        std::vector<std::unique_ptr<ChildProcess>> writers;
        for (int i = 0; i < 30; ++i) {
            writers.push_back(std::make_unique<ChildProcess>(asUser(owner, {"touch", pathOf(i)})));
        }
        flooder.wait();
        // Every write done (the writers exited, still unreaped) before the marker is made.
        for (const std::unique_ptr<ChildProcess>& writer : writers) {
            siginfo_t info{};
            ASSERT_EQ(waitid(P_PID, id_t(writer->pid()), &info, WEXITED | WNOWAIT), 0);
        }
        const std::string marker = pathOf(-1);
        ChildProcess markerWriter(asUser(owner, {"touch", marker}));
        ASSERT_TRUE(awaitReport(session.ownerOutput(), marker, 'c')) << each.where << ": no marker";
        std::uint64_t missing = 0;
        for (int i = 0; i < 30; ++i) {
            // Reported before the marker, or counted as lost: no need to wait.
            const std::optional<std::string> report =
                findLine(session.ownerOutput(), {quoted("path", pathOf(i)) + ",", quoted("kind", "c")});
            if (!report) {
                ++missing;
                continue;
            }
            EXPECT_NE(report->find("\"pid\": " + std::to_string(writers[std::size_t(i)]->pid()) + ","),
                      std::string::npos)
                << each.where << ": " << *report;
            EXPECT_NE(report->find(quoted("exe", realProgram("/usr/bin/touch"))), std::string::npos)
                << each.where << ": " << *report;
        }
        EXPECT_LE(missing, toldLost(session.ownerOutput())) << each.where << ": writes lost without a word";
        EXPECT_FALSE(session.helper().hasEnded()) << "the helper ended";
    }
}

// Each behaviour also with the fallback for kernels without PIDFD_GET_INFO and SO_PEERPIDFD.
INSTANTIATE_TEST_SUITE_P(Helper, OriginEndToEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& mode) {
    return std::string(mode.param ? "PidfdFallback" : "PidfdInfo");
});
