#pragma once

#include "core/EventClassifier.h"
#include "core/FileEventHandler.h"
#include "core/ListFiles.h"
#include "core/RuleMatcher.h"
#include "core/WatchPaths.h"
#include "engine/EngineServices.h"
#include "engine/JournalEntries.h"
#include "platform/Locations.h"
#include "watch/WatchStatusView.h"

#include <memory>

class ActionRunner;
class Watcher;

/// The program without its windows: the rules and watch paths with their files, the matcher,
/// the classifier, the file event handler and the watcher, and the journal entries of every
/// match and warning. The tray program and the service are each built on one.
class Engine final : private WatchStatusView {
public:
    /// `actions` performs what matching rules do; `writes` says whether the list files may be
    /// written.
    Engine(const Locations& locations, EngineServices services, ActionRunner& actions, ListFiles::Writes writes);
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// Reads both lists from their files (the defaults when there are none). A file kept as it is
    /// gets a journal warning; its notice stays in `listFiles()`.
    void loadLists();
    /// Reads both lists again, in place; watching restarts over the new watch paths when they
    /// changed. A file that is there but cannot be read whole leaves its list as it was; what
    /// that is said in the journal is given back.
    QStringList reloadLists();
    /// Saves both lists as they stand (never when writes are not allowed).
    void saveLists();

    /// Where the watch state and warnings are shown besides the journal; none by default.
    void setStatusView(WatchStatusView* view) { m_view = view; }
    /// `listener` hears every match from now on; it must outlive the engine.
    void addMatchListener(MatchListener& listener) { m_fileEvents.addMatchListener(listener); }

    const Locations& locations() const { return m_locations; }
    RuleList& rules() { return m_rules; }
    const RuleList& rules() const { return m_rules; }
    WatchPathList& watchPaths() { return m_watchPaths; }
    const WatchPathList& watchPaths() const { return m_watchPaths; }
    ListFiles& listFiles() { return m_listFiles; }
    Watcher& watcher() { return *m_watcher; }
    Journal& journal() { return m_services.journal; }

private:
    void journalKeptFiles();
    QString keptOnReload(const char* keyword, const QString& list, const QString& path);
    void showWatchState(WatchState state) override;
    void showWarning(const WatchWarning& warning) override;
    void clearWarning() override;
    void showOriginState(const OriginState& state) override;

    const Locations& m_locations;
    const EngineServices m_services;
    ListFiles m_listFiles;
    RuleList m_rules;
    WatchPathList m_watchPaths;
    RuleMatcher m_matcher;
    EventClassifier m_classifier;
    FileEventHandler m_fileEvents;
    MatchJournal m_matchJournal;
    std::unique_ptr<Watcher> m_watcher;
    WatchStatusView* m_view = nullptr;
};
