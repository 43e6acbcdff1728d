#include "platform/SingleInstance.h"

#include "platform/ErrorText.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "pathwarden.instance", QtWarningMsg)

/// The running copy's answer to a later start: what it is.
constexpr char TrayProgramAnswer = 'T';
constexpr char ServiceAnswer = 'S';
/// How long a later start waits for that answer.
constexpr int AnswerWaitMs = 2000;

/// The address of the socket file at `path`; false when the path does not fit in one.
bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.size() >= qsizetype(sizeof address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return true;
}

} // namespace

SingleInstance::SingleInstance(const QString& dataFolder, QObject* parent)
    : QObject(parent)
    , m_lockFile(dataFolder + QStringLiteral("Pathwarden.lock"))
    , m_socketFile(dataFolder + QStringLiteral("Pathwarden.socket"))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listener.isValid()) {
        ::unlink(QFile::encodeName(m_socketFile).constData());
    }
}

bool SingleInstance::acquire()
{
    // Opening an existing lock file changes nothing in it: a second start writes no file.
    m_lock.reset(
        ::open(QFile::encodeName(m_lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!m_lock.isValid()) {
        const int error = errno;
        qCWarning(lcInstance) << "cannot open" << m_lockFile << "-" << errorText(error).c_str()
                              << "- a second copy of the program would not be noticed";
        return true;
    }
    if (::flock(m_lock.get(), LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    const int error = errno;
    if (error != EWOULDBLOCK) {
        qCWarning(lcInstance) << "cannot lock" << m_lockFile << "-" << errorText(error).c_str();
        return true;
    }
    m_lock.reset();
    return false;
}

void SingleInstance::listen(Role role)
{
    m_role = role;
    sockaddr_un address{};
    if (!socketAddress(m_socketFile, address)) {
        qCInfo(lcInstance) << "the socket path is too long; a later start cannot show this copy's window";
        return;
    }
    // A socket file left by a copy that crashed: the lock says nobody listens on it.
    ::unlink(address.sun_path);
    // Only the user reaches it: the data folder is private (0700).
    UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.isValid() || ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.get(), 8) != 0) {
        const int error = errno;
        qCWarning(lcInstance) << "cannot listen on" << m_socketFile << "-" << errorText(error).c_str();
        return;
    }
    m_listener = std::move(listener);
    m_notifier = std::make_unique<QSocketNotifier>(m_listener.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptRequests);
}

std::optional<SingleInstance::Role> SingleInstance::askRunningCopyToShow() const
{
    sockaddr_un address{};
    if (!socketAddress(m_socketFile, address)) {
        return std::nullopt;
    }
    const UniqueFd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A connection is the request: nothing needs to be said on it.
    if (!client.isValid() || ::connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return std::nullopt;
    }
    // The answer is one byte; a copy that is busy (an alert open) answers when its loop runs
    // again, so no answer in time counts as the tray program.
    pollfd answer{client.get(), POLLIN, 0};
    char role = 0;
    if (::poll(&answer, 1, AnswerWaitMs) == 1 && ::read(client.get(), &role, 1) == 1 && role == ServiceAnswer) {
        return Role::Service;
    }
    return Role::TrayProgram;
}

void SingleInstance::acceptRequests()
{
    bool asked = false;
    for (;;) {
        const UniqueFd connection(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection.isValid()) {
            break;
        }
        // Only the user's own starts count; the folder is private, but root may connect anyway.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid()) {
            asked = true;
            const char answer = m_role == Role::Service ? ServiceAnswer : TrayProgramAnswer;
            [[maybe_unused]] const ssize_t written = ::send(connection.get(), &answer, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
    }
    if (asked) {
        emit showRequested();
    }
}
