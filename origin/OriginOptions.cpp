/*
 * Reads command-line arguments into an OriginOptions and holds the help text. Parsing stops at the
 * first argument it does not know, setting error and keeping the options read so far.
 */
#include "origin/OriginOptions.h"

namespace origin {

OriginOptions parseOriginOptions(const std::vector<std::string>& arguments)
{
    OriginOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The value is the next argument, and a later socket option replaces an earlier one. As
        // the last argument, with no value, --socket falls through to the unknown-argument case.
        if (argument == "--socket" && i + 1 < arguments.size()) {
            options.socketPath = arguments[++i];
        } else if (argument.starts_with("--socket=")) {
            // 9 is the length of "--socket=", so "--socket=/run/x" gives "/run/x". An empty value
            // leaves socketPath empty, which means socket activation.
            options.socketPath = argument.substr(9);
        } else if (argument == "--pidfd-fallback") {
            options.forcePidfdFallback = true;
        } else if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
        } else if (argument == "--version") {
            options.showVersion = true;
        } else {
            options.error = "unknown argument: " + argument;
            return options;
        }
    }
    return options;
}

const char* originUsage()
{
    return "Usage: pathwarden-origin [--socket PATH] [--pidfd-fallback]\n"
           "Tells Pathwarden which process changed a watched file (fanotify; needs CAP_SYS_ADMIN,\n"
           "CAP_DAC_READ_SEARCH and CAP_SYS_PTRACE, and CAP_SETUID and CAP_SETGID to check each\n"
           "folder as the client's user).\n"
           "\n"
           "  --socket PATH      listen on PATH (mode 0666) instead of the socket systemd passes\n"
           "  --pidfd-fallback   act as on a kernel without PIDFD_GET_INFO and SO_PEERPIDFD\n"
           "  --help             show this text\n"
           "  --version          show the version\n";
}

} // namespace origin
