#include "shell/QuitSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler gets no context: the write end of the self-pipe is the one value it may
// reach, and it only ever writes to it.
std::atomic<int> signalWriteFd{-1};

void onQuitSignal(int)
{
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return;
    }
    m_readEnd.reset(fds[0]);
    m_writeEnd.reset(fds[1]);
    signalWriteFd.store(m_writeEnd.get());
    m_notifier = new QSocketNotifier(m_readEnd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::onSignalByte);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
    signalWriteFd.store(-1);
}

void QuitSignals::onSignalByte()
{
    char bytes[16];
    while (::read(m_readEnd.get(), bytes, sizeof bytes) > 0) {
    }
    emit quitRequested();
}
