#include "service/CommandLine.h"

#include "Version.h"

namespace {

QString usage()
{
    return QStringLiteral("Usage: pathwarden [--headless [--json]]\n"
                          "\n"
                          "Watches folders and performs the actions of the rules that match.\n"
                          "\n"
                          "  (no option)   the tray program with its windows\n"
                          "  --headless    a service without a display: the same rules, watch paths and log\n"
                          "                file; each match is written to the systemd journal. SIGHUP reads\n"
                          "                the rules and watch paths again; SIGTERM or SIGINT ends it.\n"
                          "  --json        with --headless: one JSON object per match on standard output\n"
                          "  --help        this text\n"
                          "  --version     the version\n");
}

CommandLine refuse(const QString& why)
{
    return {CommandLine::Mode::Refuse, false, QStringLiteral("pathwarden: %1\n\n").arg(why) + usage()};
}

} // namespace

CommandLine readCommandLine(const QByteArrayList& arguments)
{
    const QByteArrayList options = arguments.mid(1);
    for (const QByteArray& option : options) {
        if (option == "--help" || option == "-h") {
            return {CommandLine::Mode::Print, false, usage()};
        }
        if (option == "--version") {
            return {CommandLine::Mode::Print, false,
                    QStringLiteral("Pathwarden %1\n").arg(QLatin1String(ProgramVersion))};
        }
    }
    const bool json = options.contains("--json");
    if (!options.contains("--headless")) {
        // The tray program hands what it does not know to Qt (-platform and the like), as always.
        return json ? refuse(QStringLiteral("--json needs --headless")) : CommandLine{};
    }
    for (const QByteArray& option : options) {
        if (option != "--headless" && option != "--json") {
            return refuse(QStringLiteral("unknown option for --headless: %1").arg(QString::fromLocal8Bit(option)));
        }
    }
    return {CommandLine::Mode::Service, json, {}};
}
