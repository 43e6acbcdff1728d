/*
 * Turns the program's arguments into a CommandLine before any application object exists. The cases
 * are tried in a fixed order: --help, -h or --version anywhere wins, then --check-rules, then the
 * split between the tray program, which accepts only Qt's own options from the tables here, and
 * --headless, which accepts only itself and --json. Every rejection becomes a Refuse built by
 * refuse, whose output is the reason followed by the usage text.
 */
#include "service/CommandLine.h"

#include "Version.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace {

/// One of Qt's own command-line options, which the tray program hands to Qt.
struct QtOption {
    // The option's name without its dashes, compared exactly.
    std::string_view name;
    // True when the next argument is the option's value; that argument is passed over unchecked.
    bool takesValue;
};

/// What QGuiApplication, QApplication and the X11 platform plugin read from the command line; Qt
/// takes each with one dash or two. Qt ignores what it does not know, so the check is ours.
constexpr std::array qtOptions{
    QtOption{"platform", true},      QtOption{"platformpluginpath", true}, QtOption{"platformtheme", true},
    QtOption{"plugin", true},        QtOption{"qwindowgeometry", true},    QtOption{"geometry", true},
    QtOption{"qwindowtitle", true},  QtOption{"title", true},              QtOption{"qwindowicon", true},
    QtOption{"icon", true},          QtOption{"session", true},            QtOption{"style", true},
    QtOption{"stylesheet", true},    QtOption{"display", true},            QtOption{"name", true},
    QtOption{"reverse", false},      QtOption{"widgetcount", false},       QtOption{"nograb", false},
    QtOption{"dograb", false},       QtOption{"sync", false},              QtOption{"testability", false},
};
/// Qt's options that take their value after "=" in the same argument.
constexpr std::array qtOptionsWithEquals{std::string_view("style="), std::string_view("stylesheet="),
                                         std::string_view("qmljsdebugger=")};

/// What is wrong with the tray program's arguments, or nothing when each is one of Qt's own
/// options or the value of one.
std::optional<QString> trayArgumentsProblem(const QByteArrayList& options)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QByteArray& option = options.at(i);
        // "--style" and "-style" both give "style". An argument without a leading dash still loses
        // its first byte here, but the test below rejects it before the name is used. "-" and "--"
        // give an empty name and are rejected too.
        const QByteArray name = option.startsWith("--") ? option.mid(2) : option.mid(1);
        const std::string_view bare(name.constData(), static_cast<std::size_t>(name.size()));
        if (!option.startsWith('-') || name.isEmpty()) {
            return QStringLiteral("unexpected argument: %1").arg(QString::fromLocal8Bit(option));
        }
        const auto known = std::find_if(qtOptions.begin(), qtOptions.end(),
                                        [bare](const QtOption& qtOption) { return qtOption.name == bare; });
        if (known != qtOptions.end()) {
            // Consumes the value. With ["-platform", "xcb"], i moves to 1 and the loop goes on at
            // 2. With ["-platform"] alone, i moves to 1, which equals the size, so the option is
            // reported as needing a value.
            if (known->takesValue && ++i >= options.size()) {
                return QStringLiteral("%1 needs a value").arg(QString::fromLocal8Bit(option));
            }
            continue;
        }
        // A prefix test on the name: "-style=fusion" gives "style=fusion", which starts with
        // "style=". substr clamps to a shorter name, so "sty" simply fails the test.
        const bool withEquals =
            std::any_of(qtOptionsWithEquals.begin(), qtOptionsWithEquals.end(),
                        [bare](std::string_view prefix) { return bare.substr(0, prefix.size()) == prefix; });
        if (!withEquals) {
            return QStringLiteral("unknown option: %1").arg(QString::fromLocal8Bit(option));
        }
    }
    return std::nullopt;
}

QString usage()
{
    return QStringLiteral("Usage: pathwarden [--headless [--json] | --check-rules [FILE]]\n"
                          "\n"
                          "Watches folders and performs the actions of the rules that match.\n"
                          "\n"
                          "  (no option)   the tray program with its windows; Qt's own options, such as\n"
                          "                -platform NAME or -style NAME, go to Qt\n"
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

// Refuse with jsonLines false and no rules file. The output starts with "pathwarden: " and the
// reason, then a blank line and the usage.
CommandLine refuse(const QString& why)
{
    return {CommandLine::Mode::Refuse, false, QStringLiteral("pathwarden: %1\n\n").arg(why) + usage(), {}};
}

/// `--check-rules` with at most one file name after it, and nothing else.
CommandLine checkRules(const QByteArrayList& options)
{
    // Indices count from the first option, since the program name is already removed. Any argument
    // before --check-rules therefore gives an index other than 0.
    const qsizetype at = options.indexOf("--check-rules");
    const QByteArrayList rest = options.mid(at + 1);
    // A single following argument that starts with "--", including a second --check-rules, is
    // refused. One that starts with a single dash is taken as a file name.
    if (at != 0 || rest.size() > 1 || (rest.size() == 1 && rest.first().startsWith("--"))) {
        return refuse(QStringLiteral("--check-rules takes one rules file at most, and no other option"));
    }
    CommandLine commandLine{CommandLine::Mode::CheckRules, false, {}, {}};
    if (!rest.isEmpty()) {
        // Decoded with Qt's file-name encoding.
        commandLine.rulesFile = QFile::decodeName(rest.first());
    }
    return commandLine;
}

} // namespace

CommandLine readCommandLine(const QByteArrayList& arguments)
{
    const QByteArrayList options = arguments.mid(1);
    // Help and version are looked for before anything else is validated: "--headless --bogus
    // --help" prints the usage as a Print.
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
    // --check-rules anywhere selects that mode; checkRules then refuses it unless it comes first.
    if (options.contains("--check-rules")) {
        return checkRules(options);
    }
    const bool json = options.contains("--json");
    if (!options.contains("--headless")) {
        if (json) {
            return refuse(QStringLiteral("--json needs --headless"));
        }
        // The tray program hands Qt's own options to Qt (-platform and the like), and only those.
        const std::optional<QString> problem = trayArgumentsProblem(options);
        // A default CommandLine is the tray program.
        return problem ? refuse(*problem) : CommandLine{};
    }
    // Qt's options are refused under --headless; repeated --headless or --json are accepted.
    for (const QByteArray& option : options) {
        if (option != "--headless" && option != "--json") {
            return refuse(QStringLiteral("unknown option for --headless: %1").arg(QString::fromLocal8Bit(option)));
        }
    }
    return {CommandLine::Mode::Service, json, {}, {}};
}
