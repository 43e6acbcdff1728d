// pathwarden-origin: wires the fanotify group, the reader, the dispatcher and the client loop.

#include "Version.h"
#include "origin/AccessChecker.h"
#include "origin/ChangeDispatcher.h"
#include "origin/ClientServer.h"
#include "origin/EventReader.h"
#include "origin/FanotifyGroup.h"
#include "origin/FilesystemMarks.h"
#include "origin/ListeningSocket.h"
#include "origin/OriginOptions.h"
#include "origin/PathResolver.h"
#include "origin/Subscribers.h"

#include <csignal>
#include <cstdio>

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

    PathResolver paths;
    FilesystemMarks marks(group, paths);
    for (const char* programs : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/opt"}) {
        marks.markForProgramStarts(programs);
    }
    Subscribers subscribers;
    ClientServer server(std::move(listening), marks, subscribers, options.forcePidfdFallback);
    if (!server.isValid()) {
        std::perror("pathwarden-origin: event loop");
        return 1;
    }
    AccessChecker access;
    EventReader reader(group.fd(), options.forcePidfdFallback);
    {
        const ChangeDispatcher dispatcher(reader, paths, subscribers, access, options.forcePidfdFallback,
                                          [&server] { server.wake(); });
        server.run();
    }
    return 0;
}
