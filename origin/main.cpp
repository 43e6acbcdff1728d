// pathwarden-origin: wires the fanotify group, the reader, the dispatcher and the client loop.

#include "Version.h"
#include "origin/FanotifyGroup.h"
#include "origin/ListeningSocket.h"
#include "origin/OriginOptions.h"
#include "origin/OriginService.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

namespace {

/// Closes every descriptor above stderr that whoever started the helper left open, except
/// the socket systemd passes (fd 3): a root helper holds nothing it did not open itself.
void closeInheritedDescriptors(bool keepSystemdSocket)
{
    const unsigned first = keepSystemdSocket ? unsigned(SD_LISTEN_FDS_START) + 1 : 3;
    ::syscall(SYS_close_range, first, UINT_MAX, 0);
}

/// Takes the hard descriptor limit as the soft one (the unit's LimitNOFILE=): the reader sizes
/// its reads to what is left of it.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    using namespace origin;
    const OriginOptions options = parseOriginOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fprintf(stderr, "pathwarden-origin: %s\n%s", options.error.c_str(), originUsage());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(originUsage(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("pathwarden-origin %s\n", ProgramVersion);
        return 0;
    }
    closeInheritedDescriptors(options.socketPath.empty() && sd_listen_fds(0) == 1);
    raiseDescriptorLimit();

    // Blocked before any thread starts, so every thread inherits the mask and only the
    // signalfd of the client loop sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    FanotifyGroup group;
    if (!group.isValid()) {
        std::fprintf(stderr, "pathwarden-origin: fanotify refused: %s\n", group.error().c_str());
        return 1;
    }
    std::string error;
    UniqueFd listening = openListeningSocket(options.socketPath, error);
    if (!listening.isValid()) {
        std::fprintf(stderr, "pathwarden-origin: %s\n", error.c_str());
        return 1;
    }

    return serve(group, std::move(listening), options);
}
