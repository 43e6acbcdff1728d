/*
 * Builds the helper's parts in dependency order and runs the client loop on the calling thread
 * until it returns. On return the locals are destroyed in reverse order, watchdog first.
 */
#include "origin/OriginService.h"

#include "origin/AccessChecker.h"
#include "origin/ChangeDispatcher.h"
#include "origin/ClientServer.h"
#include "origin/EventReader.h"
#include "origin/FilesystemMarks.h"
#include "origin/Health.h"
#include "origin/PathResolver.h"
#include "origin/Subscribers.h"
#include "origin/Watchdog.h"

#include <cstdio>
#include <systemd/sd-daemon.h>

namespace origin {

int serve(FanotifyGroup& group, UniqueFd listening, const OriginOptions& options)
{
    Health health;
    PathResolver paths;
    FilesystemMarks marks(group, paths);
    // The program folders are marked for program starts before any client can connect; folders
    // that do not exist are skipped inside markForProgramStarts.
    for (const char* programs : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/bin", "/opt"}) {
        marks.markForProgramStarts(programs);
    }
    Subscribers subscribers;
    AccessChecker access;
    ClientServer server(std::move(listening), marks, subscribers, access, health, options.forcePidfdFallback);
    if (!server.isValid()) {
        std::perror("pathwarden-origin: event loop");
        return 1;
    }
    // The reader and dispatcher are built only once the server is valid; the dispatcher reaches
    // the client loop only through the wake callback.
    EventReader reader(group.fd(), options.forcePidfdFallback, subscribers.outsideFolders(), health);
    const ChangeDispatcher dispatcher(reader, paths, subscribers, access, options.forcePidfdFallback,
                                      [&server] { server.wake(); }, health);
    const Watchdog watchdog(health);
    // READY=1 goes out only after every part exists, and STOPPING=1 goes out after run returns but
    // before the parts are torn down.
    sd_notify(0, "READY=1");
    const int status = server.run();
    sd_notify(0, "STOPPING=1");
    return status;
}

} // namespace origin
