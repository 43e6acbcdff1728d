/*
 * Carries Unix signals to the main thread through a socket pair. The handler writes each signal's
 * number as one byte, and a notifier on the read end drains the bytes from the event loop and
 * emits `received` once per distinct number.
 */
#include "platform/SignalNotifier.h"

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler gets no context: the write end of the self-pipe is the one value it may
// reach, and it only ever writes the signal's number to it.
std::atomic<int> signalWriteFd{-1};

void onSignal(int signalNumber)
{
    const int fd = signalWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A failed write is dropped. The socket never blocks the handler, and a byte still queued
        // for that signal reports it anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
}

} // namespace

SignalNotifier::SignalNotifier(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent)
    , m_signals(signalNumbers)
{
    int fds[2];
    // Without a pair, no handler is installed and the signals keep what they did before.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        return;
    }
    m_readEnd.reset(fds[0]);
    m_writeEnd.reset(fds[1]);
    signalWriteFd.store(m_writeEnd.get());
    m_notifier = new QSocketNotifier(m_readEnd.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalNotifier::onSignalBytes);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : m_signals) {
        sigaction(signalNumber, &action, nullptr);
    }
}

SignalNotifier::~SignalNotifier()
{
    for (const int signalNumber : m_signals) {
        std::signal(signalNumber, SIG_DFL);
    }
    signalWriteFd.store(-1);
}

void SignalNotifier::onSignalBytes()
{
    unsigned char bytes[16];
    std::vector<int> arrived;
    ssize_t count = 0;
    // The read end never blocks, so the loop stops once the socket is empty. Repeats within one
    // drain count once, in order of first arrival.
    while ((count = ::read(m_readEnd.get(), bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (std::find(arrived.begin(), arrived.end(), bytes[i]) == arrived.end()) {
                arrived.push_back(bytes[i]);
            }
        }
    }
    for (const int signalNumber : arrived) {
        emit received(signalNumber);
    }
}
