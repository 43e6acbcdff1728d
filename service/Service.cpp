#include "service/Service.h"

#include "actions/AudioSinkSoundPlayer.h"
#include "core/Clock.h"
#include "engine/Engine.h"
#include "platform/ErrorText.h"
#include "platform/Journal.h"
#include "platform/Locations.h"
#include "platform/ModalTracker.h"
#include "platform/Notifications.h"
#include "platform/SignalNotifier.h"
#include "platform/SingleInstance.h"
#include "service/HeadlessActionRunner.h"
#include "service/JsonLines.h"
#include "service/ServiceReports.h"
#include "watch/InotifyEventSource.h"
#include "watch/Watcher.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>

namespace {

QString listsText(const Engine& engine)
{
    const auto count = [](qsizetype n, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    return QStringLiteral("%1 with %2")
        .arg(count(engine.watchPaths().size(), "watch path", "watch paths"),
             count(engine.rules().size(), "rule", "rules"));
}

/// Says the notices of list files that this run keeps as they are.
void sayKeptFiles(const ListFiles& files, ServiceReports& reports)
{
    // The engine has journaled them; standard error gets them here.
    for (const QString& notice : {files.rulesNotice(), files.watchPathsNotice()}) {
        if (!notice.isEmpty()) {
            reports.print(notice);
        }
    }
}

} // namespace

int runService(const CommandLine& commandLine, int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pathwarden"));
    // Ended on purpose, not by a reader of --json that went away.
    std::signal(SIGPIPE, SIG_IGN);
    SignalNotifier signalNotifier{SIGTERM, SIGINT, SIGHUP};

    const Locations locations = Locations::linux();
    createDataFolder(locations);
    SystemJournal journal;
    ServiceReports reports(journal);
    SingleInstance instance(locations.dataFolder);
    if (!instance.acquire()) {
        // Neither the tray program nor another service is disturbed: nothing is asked of it.
        reports.say(JournalPriority::Warning,
                    QStringLiteral("another copy of Pathwarden runs for this user (the tray program or a service); "
                                   "this service does not start beside it."));
        return 1;
    }
    instance.listen(SingleInstance::Role::Service);

    const SystemClock clock;
    ModalTracker modalTracker;
    AudioSinkSoundPlayer sounds;
    SessionBusNotifications notifications;
    HeadlessActionRunner actions(locations.logFile(), clock, sounds, journal, notifications, reports);
    Engine engine(
        locations,
        EngineServices{clock, modalTracker,
                       inotifyEventSourceFactory(std::chrono::seconds(1), locations.originSocket.toStdString(),
                                                 QFile::encodeName(locations.dataFolder).toStdString()),
                       journal},
        actions, ListFiles::Writes::Never);
    engine.setStatusView(&reports);
    QObject::connect(&engine.watcher(), &Watcher::deliveryEnded, &application, [&actions] { actions.deliveryEnded(); });
    JsonLines jsonLines(stdout);
    if (commandLine.jsonLines) {
        engine.addMatchListener(jsonLines);
    }

    engine.loadLists();
    sayKeptFiles(engine.listFiles(), reports);
    // Said once every folder is watched, not when the scan begins: what is made after it is seen.
    QObject::connect(&engine.watcher(), &Watcher::watchesEstablished, &application, [&] {
        reports.say(JournalPriority::Info, QStringLiteral("the service watches %1.").arg(listsText(engine)));
    });
    engine.watcher().startWatching();
    if (!engine.watcher().isWatching()) {
        // Why is already said; a service that watches nothing must not look healthy.
        reports.say(JournalPriority::Warning, QStringLiteral("the service ends: watching could not start."));
        return 1;
    }
    int status = 0;
    // A service that no longer watches must not look healthy: it ends, and systemd starts it again.
    QObject::connect(&engine.watcher(), &Watcher::watchingFailed, &application, [&] {
        status = 1;
        reports.say(JournalPriority::Warning, QStringLiteral("the service ends: watching stopped."));
        QCoreApplication::exit(status);
    });
    if (commandLine.jsonLines) {
        // The JSON lines are what this run is for: when nobody can read them any more, it ends.
        QObject::connect(&engine.watcher(), &Watcher::deliveryEnded, &application, [&] {
            if (jsonLines.error() != 0 && status == 0) {
                status = 1;
                reports.say(JournalPriority::Warning,
                            QStringLiteral("the JSON lines cannot be written (%1): the service ends.")
                                .arg(QString::fromLocal8Bit(errorText(jsonLines.error()))));
                QCoreApplication::exit(status);
            }
        });
    }
    QObject::connect(&signalNotifier, &SignalNotifier::received, &application, [&](int signalNumber) {
        if (signalNumber != SIGHUP) {
            QCoreApplication::quit();
            return;
        }
        for (const QString& notice : engine.reloadLists()) {
            reports.print(notice);
        }
        reports.say(JournalPriority::Info, QStringLiteral("the rules and watch paths were read again."));
    });
    QCoreApplication::exec();

    engine.watcher().stopWatching();
    sounds.releaseCurrentSound();
    reports.say(JournalPriority::Info, QStringLiteral("the service stopped."));
    return status;
}
