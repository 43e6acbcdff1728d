// The engine with pathwarden-origin: real inotify on a temporary folder, and a stand-in for the
// helper on a socket of its own that says what the real one would, so the join, the finding of
// a helper that comes later and the loss of one are seen without root.
#include "platform/UniqueFd.h"
#include "watch/InotifyEventSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr int WaitMs = 10000;

/// Listens where the helper would and answers one client at a time.
class HelperStandIn {
public:
    explicit HelperStandIn(const std::string& path)
        : m_path(path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        m_listening.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        m_ready = ::bind(m_listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(m_listening.get(), 4) == 0;
    }
    ~HelperStandIn() { ::unlink(m_path.c_str()); }

    bool isReady() const { return m_ready; }

    /// Takes the next client and reads its registration.
    std::optional<origin::RegisterRequest> acceptClient()
    {
        pollfd listening{m_listening.get(), POLLIN, 0};
        if (::poll(&listening, 1, WaitMs) != 1) {
            return std::nullopt;
        }
        m_client.reset(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        pollfd client{m_client.get(), POLLIN, 0};
        std::vector<std::uint8_t> buffer(origin::maxMessageSize);
        if (::poll(&client, 1, WaitMs) != 1) {
            return std::nullopt;
        }
        const ssize_t length = ::recv(m_client.get(), buffer.data(), buffer.size(), 0);
        return origin::decodeRequest(std::span(buffer.data(), std::size_t(std::max<ssize_t>(length, 0)))).value;
    }

    void send(const origin::HelperMessage& message)
    {
        const origin::Bytes bytes = origin::encode(message);
        ASSERT_EQ(::send(m_client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }

    void dropClient() { m_client.reset(); }

    /// Takes the next client once its registration has arrived, and leaves that unread.
    bool acceptLeavingRequestUnread()
    {
        pollfd listening{m_listening.get(), POLLIN, 0};
        if (::poll(&listening, 1, WaitMs) != 1) {
            return false;
        }
        m_client.reset(::accept4(m_listening.get(), nullptr, nullptr, SOCK_CLOEXEC));
        pollfd client{m_client.get(), POLLIN, 0};
        return ::poll(&client, 1, WaitMs) == 1;
    }

    /// True when a client is waiting to be taken now.
    bool hasWaitingClient() const
    {
        pollfd listening{m_listening.get(), POLLIN, 0};
        return ::poll(&listening, 1, 0) == 1;
    }

private:
    const std::string m_path;
    UniqueFd m_listening;
    UniqueFd m_client;
    bool m_ready = false;
};

origin::ChangeReport createdBy(const QString& path, std::int32_t pid, const char* executable)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    origin::ChangeReport report;
    report.path = path.toStdString();
    report.kind = origin::ChangeKind::Created;
    report.timeNs = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    report.pid = pid;
    report.uid = ::getuid();
    report.executable = executable;
    report.commandLine = std::string(executable) + '\0';
    return report;
}

class OriginLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_watched = m_folder.path() + QStringLiteral("/watched");
        ASSERT_TRUE(QDir().mkpath(m_watched));
        m_socket = (m_folder.path() + QStringLiteral("/origin.socket")).toStdString();
    }

    /// Starts an event source over the watched folder that asks the helper at `m_socket`.
    void startSource()
    {
        m_source = std::make_unique<InotifyEventSource>(50ms, m_socket);
        QObject::connect(m_source.get(), &EventSource::batchReady, [this](const RawBatch& batch) {
            m_records.insert(m_records.end(), batch.begin(), batch.end());
        });
        QObject::connect(m_source.get(), &EventSource::originStateChanged,
                         [this](const OriginState& state) {
                             m_states.push_back(state.kind);
                             m_whys.push_back(state.why);
                         });
        bool scanned = false;
        QObject::connect(m_source.get(), &EventSource::scanFinished, [&scanned] { scanned = true; });
        ASSERT_TRUE(m_source->start({m_watched}));
        ASSERT_TRUE(QTest::qWaitFor([&scanned] { return scanned; }, WaitMs));
    }

    /// Takes the source's connection and accepts it, as the helper does.
    void acceptSource(HelperStandIn& helper)
    {
        const std::optional<origin::RegisterRequest> request = helper.acceptClient();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->watchPaths, std::vector<std::string>{m_watched.toStdString()});
        const std::size_t statesBefore = m_states.size();
        helper.send(origin::Accepted{});
        ASSERT_TRUE(waitForState(OriginState::Kind::Connected, statesBefore));
    }

    bool waitForState(OriginState::Kind kind, std::size_t after)
    {
        return QTest::qWaitFor([&] { return m_states.size() > after && m_states.back() == kind; }, WaitMs);
    }

    /// The origins of the first record handed over for `path`, once there is one.
    std::optional<EventOrigins> originsOf(const QString& path)
    {
        const QByteArray bytes = path.toUtf8();
        std::optional<EventOrigins> found;
        [[maybe_unused]] const bool handedOver = QTest::qWaitFor(
            [&] {
                for (const RawRecord& record : m_records) {
                    if (record.path == bytes) {
                        found = record.origins;
                        return true;
                    }
                }
                return false;
            },
            WaitMs);
        return found;
    }

    /// The helper reports the creation of a file, and the file is made.
    void createReported(HelperStandIn& helper, const QString& path, std::int32_t pid, const char* executable)
    {
        helper.send(createdBy(path, pid, executable));
        create(path);
    }

    static void create(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    /// A file made with no report: it carries no origin, and is not held back.
    void expectNoOriginFor(const QString& path)
    {
        create(path);
        const std::optional<EventOrigins> origins = originsOf(path);
        ASSERT_TRUE(origins);
        EXPECT_TRUE(origins->isEmpty());
    }

    QTemporaryDir m_folder;
    QString m_watched;
    std::string m_socket;
    std::unique_ptr<InotifyEventSource> m_source;
    RawBatch m_records;
    std::vector<OriginState::Kind> m_states;
    std::vector<std::string> m_whys;
};

TEST_F(OriginLinkTest, AChangeCarriesTheProcessTheHelperReports)
{
    HelperStandIn helper(m_socket);
    ASSERT_TRUE(helper.isReady());
    startSource();
    acceptSource(helper);

    const QString path = m_watched + QStringLiteral("/download.sh");
    createReported(helper, path, 4242, "/usr/bin/curl");
    const std::optional<EventOrigins> origins = originsOf(path);
    ASSERT_TRUE(origins);
    ASSERT_EQ(origins->size(), 1);
    EXPECT_EQ(origins->at(0).pid, 4242);
    EXPECT_EQ(origins->at(0).executable, "/usr/bin/curl");
    EXPECT_EQ(origins->at(0).arguments(), QList<QByteArray>{"/usr/bin/curl"});
    EXPECT_EQ(origins->at(0).uid, ::getuid());

    expectNoOriginFor(m_watched + QStringLiteral("/unreported"));
}

TEST_F(OriginLinkTest, AHelperStartedLaterIsFoundAndFoundAgainAfterItWentAway)
{
    startSource();
    // Nothing listens yet: events come without origin.
    expectNoOriginFor(m_watched + QStringLiteral("/before"));

    auto helper = std::make_unique<HelperStandIn>(m_socket);
    ASSERT_TRUE(helper->isReady());
    acceptSource(*helper);

    const std::size_t statesBefore = m_states.size();
    helper.reset();
    ASSERT_TRUE(waitForState(OriginState::Kind::Lost, statesBefore));

    helper = std::make_unique<HelperStandIn>(m_socket);
    ASSERT_TRUE(helper->isReady());
    acceptSource(*helper);
    const QString after = m_watched + QStringLiteral("/after");
    createReported(*helper, after, 77, "/usr/bin/cp");
    const std::optional<EventOrigins> origins = originsOf(after);
    ASSERT_TRUE(origins);
    ASSERT_EQ(origins->size(), 1);
    EXPECT_EQ(origins->at(0).executable, "/usr/bin/cp");
}

TEST_F(OriginLinkTest, AHelperThatRefusesIsSaidAndEventsGoOnWithoutOrigin)
{
    HelperStandIn helper(m_socket);
    ASSERT_TRUE(helper.isReady());
    startSource();
    ASSERT_TRUE(helper.acceptClient());
    helper.send(origin::ErrorReply{"too many clients for this uid"});
    ASSERT_TRUE(waitForState(OriginState::Kind::Refused, 0));
    expectNoOriginFor(m_watched + QStringLiteral("/f"));
}

TEST_F(OriginLinkTest, AHelperThatClosesBeforeReadingTheRequestIsSaidWithItsReasonAndNotAskedAgainAtOnce)
{
    const struct {
        std::optional<std::string> reason; // sent before closing, or none
        std::string said;
    } cases[] = {
        // Closed with the request unread: the client reads ECONNRESET before the reason.
        {"client in another mount namespace", "client in another mount namespace"},
        {std::nullopt, "pathwarden-origin closed the connection without accepting the watch paths"},
    };
    for (const auto& each : cases) {
        HelperStandIn helper(m_socket);
        ASSERT_TRUE(helper.isReady());
        m_states.clear();
        m_whys.clear();
        startSource();
        ASSERT_TRUE(helper.acceptLeavingRequestUnread());
        if (each.reason) {
            helper.send(origin::ErrorReply{*each.reason});
        }
        helper.dropClient();
        ASSERT_TRUE(waitForState(OriginState::Kind::Refused, 0)) << each.said;
        EXPECT_EQ(m_whys.back(), each.said);
        // Connecting again at once would be refused again, in a loop: the link waits instead.
        EXPECT_FALSE(helper.hasWaitingClient()) << each.said;
        m_source.reset();
    }
}

} // namespace
