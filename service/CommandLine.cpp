#include "service/CommandLine.h"

#include "Version.h"

#include <QFile>

namespace {

QString usage()
{
    return QStringLiteral("Usage: pathwarden [--headless [--json] | --check-rules [FILE]]\n"
                          "\n"
                          "Watches folders and performs the actions of the rules that match.\n"
                          "\n"
                          "  (no option)   the tray program with its windows\n"
                          "  --headless    a service without a display: the same rules, watch paths and log\n"
                          "                file; each match is written to the systemd journal. SIGHUP reads\n"
                          "                the rules and watch paths again; SIGTERM or SIGINT ends it.\n"
                          "  --json        with --headless: one JSON object per match on standard output\n"
                          "  --check-rules [FILE]\n"
                          "                checks a rules file (yours when none is named) and says what is\n"
                          "                wrong with each line; status 0 when every rule is usable, 1 if not.\n"
                          "                Takes no lock and writes nothing.\n"
                          "  --help        this text\n"
                          "  --version     the version\n");
}

CommandLine refuse(const QString& why)
{
    return {CommandLine::Mode::Refuse, false, QStringLiteral("pathwarden: %1\n\n").arg(why) + usage(), {}};
}

/// `--check-rules` with at most one file name after it, and nothing else.
CommandLine checkRules(const QByteArrayList& options)
{
    const qsizetype at = options.indexOf("--check-rules");
    const QByteArrayList rest = options.mid(at + 1);
    if (at != 0 || rest.size() > 1 || (rest.size() == 1 && rest.first().startsWith("--"))) {
        return refuse(QStringLiteral("--check-rules takes one rules file at most, and no other option"));
    }
    CommandLine commandLine{CommandLine::Mode::CheckRules, false, {}, {}};
    if (!rest.isEmpty()) {
        commandLine.rulesFile = QFile::decodeName(rest.first());
    }
    return commandLine;
}

} // namespace

CommandLine readCommandLine(const QByteArrayList& arguments)
{
    const QByteArrayList options = arguments.mid(1);
    for (const QByteArray& option : options) {
        if (option == "--help" || option == "-h") {
            return {CommandLine::Mode::Print, false, usage(), {}};
        }
        if (option == "--version") {
            return {CommandLine::Mode::Print,
                    false,
                    QStringLiteral("Pathwarden %1\n").arg(QLatin1String(ProgramVersion)),
                    {}};
        }
    }
    if (options.contains("--check-rules")) {
        return checkRules(options);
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
    return {CommandLine::Mode::Service, json, {}, {}};
}
