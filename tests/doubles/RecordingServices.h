#pragma once

#include "actions/ActionNotices.h"
#include "actions/MatchedEventList.h"
#include "actions/ScreenFlash.h"
#include "actions/SoundPlayer.h"
#include "platform/DesktopLauncher.h"

#include <QList>
#include <QStringList>
#include <QUrl>

/// Records what would be played instead of playing it.
class RecordingSounds final : public SoundPlayer {
public:
    void replaceCurrentSound(const QString& path) override { calls << QStringLiteral("play ") + path; }
    void releaseCurrentSound() override { calls << QStringLiteral("release"); }
    void playSystemSound(SystemSound sound) override
    {
        calls << (sound == SystemSound::Alert ? QStringLiteral("alert sound") : QStringLiteral("message sound"));
    }
    QStringList calls;
};

/// Keeps the lines of matched events, and their origin lines, instead of showing them.
class RecordingEventList final : public MatchedEventList {
public:
    void appendEventLine(const QString& line, const QString& originLine) override
    {
        lines << line;
        originLines << originLine;
    }
    QStringList lines;
    QStringList originLines;
};

/// Records what the actions would tell the user beside the events.
class RecordingNotices final : public ActionNotices {
public:
    void logFileUnwritable(const QString& logFile) override { calls << QStringLiteral("unwritable ") + logFile; }
    void logFileWritable() override { calls << QStringLiteral("writable"); }
    void alertsSkipped(int count) override { calls << QStringLiteral("skipped %1").arg(count); }
    QStringList calls;
};

/// Counts flashes instead of flashing.
class RecordingFlash final : public ScreenFlash {
public:
    void flashScreen() override { ++flashes; }
    int flashes = 0;
};

/// Records what would be opened, launched or started instead of doing it.
class RecordingLauncher final : public DesktopLauncher {
public:
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    EntryLaunch launchDesktopEntry(const QString& path) override
    {
        launchedEntries << path;
        return entryLaunch;
    }
    bool startProgram(const QString& path) override
    {
        startedPrograms << path;
        return true;
    }
    QList<QUrl> opened;
    QStringList launchedEntries;
    QStringList startedPrograms;
    /// What every desktop entry launch reports.
    EntryLaunch entryLaunch = EntryLaunch::Launched;
};
